#include "winscp/LogReading.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/OwnFiles.h"
#include "platform/TextFile.h"
#include "platform/Unicode.h"

namespace ferrovane {
namespace {

constexpr std::string_view kDestination = "<destination value=";
constexpr std::string_view kSuccess = "result success=\"true\"";
constexpr std::string_view kFailed = "result success=\"false\"";

// The value of a character reference's name ("amp", "#38", "#x26"); 0 when it is none.
char32_t ReferenceValue(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return 0;
  char32_t cp = 0;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return 0;
    }
    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return cp;
}

// Undoes the escaping the log applies to attribute text; anything that is not a well-formed
// reference stays as it stands.
std::string UnescapeReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t semi = text.find(';', i + 1);
      if (semi != std::string_view::npos) {
        if (const char32_t cp = ReferenceValue(text.substr(i + 1, semi - i - 1)); cp != 0) {
          platform::AppendUtf8(out, cp);
          i = semi;
          continue;
        }
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The characters of `line` from `start` (counted from 0) for `count` characters, stopping at the
// line's end; empty when `count` is not positive or `start` lies beyond the end.
std::string CutCharacters(const std::string& line, long start, long count) {
  std::vector<std::size_t> offsets;  // byte offset of every character, then the line's end
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) offsets.push_back(i);
  }
  const long length = static_cast<long>(offsets.size());
  offsets.push_back(line.size());
  if (count <= 0 || start < 0 || start >= length) return {};
  const long end = std::min(length, start + count);
  return line.substr(
      offsets[static_cast<std::size_t>(start)],
      offsets[static_cast<std::size_t>(end)] - offsets[static_cast<std::size_t>(start)]);
}

long CharacterCount(std::string_view text) {
  long n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

bool HoldsFailureElement(std::string_view line) {
  for (std::size_t at = line.find("<failure"); at != std::string_view::npos;
       at = line.find("<failure", at + 1)) {
    const std::size_t next = at + 8;
    if (next == line.size() || line[next] == '>' || line[next] == '/' || line[next] == ' ' ||
        line[next] == '\t') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ReadCurrentRemoteFolder(const std::string& path, Modal& modal) {
  const auto lines = platform::DecodeTextLines(platform::ReadOwnFile(path)).lines;
  std::string result;
  bool root = false;
  for (const auto& line : lines) {
    if (line.find(kDestination) == std::string::npos) continue;
    // The line is `    <destination value="PATH" />`: L = n + 28 characters, the first quote at
    // p = 24, and PATH without its first character starts at p + 2 and is L - 29 long.
    const long length = CharacterCount(line);
    const std::size_t quote = line.find('"');
    const long p = quote == std::string::npos ? 0 : CharacterCount(line.substr(0, quote)) + 1;
    result = CutCharacters(line, p + 1, length - 29);
    root = CutCharacters(line, p, length - 28) == "/";
  }
  result = UnescapeReferences(result);
  // The root cuts to empty text as a missing connection does; only the latter is an error.
  if (result.empty() && !root) modal.ShowMessage(kNoConnection);
  return result;
}

bool LogReportsSuccess(const std::string& path) {
  bool success = false;
  for (const auto& line : platform::DecodeTextLines(platform::ReadOwnFile(path)).lines) {
    if (line.find(kFailed) != std::string::npos || HoldsFailureElement(line)) return false;
    if (line.find(kSuccess) != std::string::npos) success = true;
  }
  return success;
}

}  // namespace ferrovane
