#include "runner/FileMask.h"

#include <algorithm>

#include "platform/Unicode.h"

namespace ferrovane::runner {
namespace {

// Bytes that are not valid UTF-8 get values above every code point, one for each byte value, so
// they still match only themselves.
constexpr char32_t kRawByteBase = 0x110000;

std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    if (const std::optional<platform::Utf8Char> c = platform::DecodeUtf8(text)) {
      out.push_back(c->cp);
      text.remove_prefix(c->length);
    } else {
      out.push_back(kRawByteBase + static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    }
  }
  return out;
}

// Where the set opened at `open` closes; 0 when it never does. A ']' right after the '[' belongs
// to the set, so "[]]" is a set of ']'.
std::size_t SetEnd(const std::vector<char32_t>& chars, std::size_t open) {
  for (std::size_t i = open + 2; i < chars.size(); ++i) {
    if (chars[i] == ']') return i;
  }
  return 0;
}

void Append(std::string& out, char32_t c) {
  if (c >= kRawByteBase) {
    out.push_back(static_cast<char>(c - kRawByteBase));
  } else {
    platform::AppendUtf8(out, c);
  }
}

}  // namespace

bool FileMask::Element::MatchesOne(char32_t c) const {
  switch (kind) {
    case Kind::Character:
      return c == character;
    case Kind::AnyOne:
      return true;
    case Kind::Set:
      return std::any_of(ranges.begin(), ranges.end(),
                         [c](const auto& range) { return range.first <= c && c <= range.second; });
    case Kind::AnyRun:
      break;
  }
  return false;
}

FileMask::FileMask(std::string_view mask, Syntax syntax) {
  const std::vector<char32_t> chars = Decode(mask);
  std::string plain;
  bool wild = false;
  const auto addCharacter = [&](char32_t c) {
    elements_.push_back({Element::Kind::Character, c, {}});
    Append(plain, c);
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == '*' || c == '?') {
      elements_.push_back({c == '*' ? Element::Kind::AnyRun : Element::Kind::AnyOne, 0, {}});
      wild = true;
      continue;
    }
    if (syntax == Syntax::WindowsWildcard) {
      if (c == '[' && i + 2 < chars.size() && (chars[i + 1] == '*' || chars[i + 1] == '?') &&
          chars[i + 2] == ']') {
        addCharacter(chars[i + 1]);
        i += 2;
      } else {
        addCharacter(c);
      }
      continue;
    }
    const std::size_t close = c == '[' ? SetEnd(chars, i) : 0;
    if (close == 0) {
      addCharacter(c);
      continue;
    }
    Element set{Element::Kind::Set, 0, {}};
    for (std::size_t m = i + 1; m < close;) {
      if (close - m >= 3 && chars[m + 1] == '-') {
        set.ranges.emplace_back(chars[m], chars[m + 2]);
        m += 3;
      } else {
        set.ranges.emplace_back(chars[m], chars[m]);
        ++m;
      }
    }
    i = close;
    if (set.ranges.size() == 1 && set.ranges[0].first == set.ranges[0].second) {
      addCharacter(set.ranges[0].first);  // an escape
    } else {
      elements_.push_back(std::move(set));
      wild = true;
    }
  }
  if (!wild) plainName_ = std::move(plain);
}

bool FileMask::Matches(std::string_view name) const {
  if (name == "." || name == "..") return false;
  const std::vector<char32_t> chars = Decode(name);
  // Greedy with a step back to the last '*': it takes one more character each time what follows
  // it fails to match.
  std::size_t e = 0;
  std::size_t c = 0;
  std::size_t starElement = elements_.size();
  std::size_t starChar = 0;
  while (c < chars.size()) {
    if (e < elements_.size() && elements_[e].kind == Element::Kind::AnyRun) {
      starElement = e++;
      starChar = c;
    } else if (e < elements_.size() && elements_[e].MatchesOne(chars[c])) {
      ++e;
      ++c;
    } else if (starElement < elements_.size()) {
      e = starElement + 1;
      c = ++starChar;
    } else {
      return false;
    }
  }
  while (e < elements_.size() && elements_[e].kind == Element::Kind::AnyRun) ++e;
  return e == elements_.size();
}

}  // namespace ferrovane::runner
