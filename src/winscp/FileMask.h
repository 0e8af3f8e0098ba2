#pragma once
// The runner reads the last part of every get/put source as a file mask, so a name holding "*",
// "?" or "[" would select other files than the one meant. These escape it into a literal mask.

#include <string>
#include <string_view>

namespace ferrovane {

// "[" -> "[[]", "*" -> "[*]", "?" -> "[?]" in one pass: the brackets an escape adds stay as they
// are.
std::string EscapeFileMask(std::string_view name);

// `path` with only its last part escaped: what follows the last of `separators` (the folders
// above are read as plain paths).
std::string EscapeLastPartAsMask(std::string_view path, std::string_view separators);

}  // namespace ferrovane
