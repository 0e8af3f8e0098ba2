#pragma once
// Local paths are UTF-8 text inside the program. Every path handed to the operating system goes
// through LocalPath: on Windows a std::filesystem::path (or a stream) made from a plain std::string
// reads its bytes in a legacy code page, so a folder named with any letter beyond ASCII would not
// be found.

#include <filesystem>
#include <string>
#include <string_view>

namespace ferrovane::platform {

inline constexpr char kNativeSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

inline std::filesystem::path LocalPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The way back, for messages and for values stored as text.
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace ferrovane::platform
