#include "winscp/FileMask.h"

namespace ferrovane {
namespace {

std::string Escape(std::string_view name, std::string_view special) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (special.find(c) != std::string_view::npos) {
      out.push_back('[');
      out.push_back(c);
      out.push_back(']');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string EscapeLastPart(std::string_view path, std::string_view separators,
                           std::string (*escape)(std::string_view)) {
  const std::size_t cut = path.find_last_of(separators);
  const std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
  return std::string(path.substr(0, start)) + escape(path.substr(start));
}

}  // namespace

std::string EscapeFileMask(std::string_view name) {
  return Escape(name, "[*?");
}

std::string EscapeWindowsWildcard(std::string_view name) {
#ifdef _WIN32
  return std::string(name);
#else
  return Escape(name, "*?");
#endif
}

std::string EscapeLastPartAsMask(std::string_view path, std::string_view separators) {
  return EscapeLastPart(path, separators, EscapeFileMask);
}

std::string EscapeLastPartAsWildcard(std::string_view path, std::string_view separators) {
  return EscapeLastPart(path, separators, EscapeWindowsWildcard);
}

}  // namespace ferrovane
