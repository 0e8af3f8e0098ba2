#pragma once
// The runner reads the last part of a get source as a file mask and of a put source as a Windows
// wildcard, so a name holding "*" or "?" (or "[" in a mask) would select other files than the one
// meant. These escape it into a literal name.

#include <string>
#include <string_view>

namespace ferrovane {

// "[" -> "[[]", "*" -> "[*]", "?" -> "[?]" in one pass: the brackets an escape adds stay as they
// are.
std::string EscapeFileMask(std::string_view name);

// A put source's name: "[" is a letter there, and there is no escape in a Windows wildcard. A
// Windows name holds neither "*" nor "?", so it stays unchanged; on POSIX those two become "[*]"
// and "[?]", which the runner reads as the characters themselves.
std::string EscapeWindowsWildcard(std::string_view name);

// `path` with only its last part escaped: what follows the last of `separators` (the folders
// above are read as plain paths).
std::string EscapeLastPartAsMask(std::string_view path, std::string_view separators);
std::string EscapeLastPartAsWildcard(std::string_view path, std::string_view separators);

}  // namespace ferrovane
