#pragma once
// Local paths are UTF-8 text inside the program; std::filesystem needs to be told so, or Windows
// would read the bytes in the ANSI code page.

#include <filesystem>
#include <string>
#include <string_view>

namespace ferrovane {

inline constexpr char kNativeSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

inline std::filesystem::path LocalPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace ferrovane
