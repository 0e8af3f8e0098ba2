#include "runner/FileMask.h"

#include <gtest/gtest.h>

namespace ferrovane::runner {
namespace {

TEST(FileMask, MatchesNames) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      // escapes: a set of one character is that character, also a special one
      {"x[*]", "x*", true},
      {"x[*]", "xy", false},
      {"a[?]", "a?", true},
      {"a[?]", "ab", false},
      {"a[[]1].txt", "a[1].txt", true},
      {"a[[]1].txt", "a1.txt", false},
      {"x]", "x]", true},
      {"[]]", "]", true},
      // '*' at the start, in the middle and at the end, none or many characters
      {"*.txt", "x1.txt", true},
      {"*.txt", ".txt", true},
      {"*.txt", "x1.txt.bak", false},
      {"a*c", "abcbc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbd", false},
      {"x*", "x", true},
      {"x*", "yx", false},
      {"**", "anything", true},
      // '?' is exactly one character, a whole UTF-8 one
      {"x?", "xy", true},
      {"x?", "x", false},
      {"x?", "xyz", false},
      {"r?port", "r\xC3\xA9port", true},
      {"?", "\xE2\x82\xAC", true},
      {"?", "\xF0\x9F\x98\x80", true},
      {"??", "\xC3\xA4", false},
      {"?", "\xFF", true},  // not UTF-8: one byte, one character
      {"\xFF", "\xFE", false},
      {"\xC3\xA4*", "\xC3\xA4x", true},
      // sets and ranges, case-sensitive
      {"[xyz]", "y", true},
      {"[xyz]", "w", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[a-c]x", "Bx", false},
      {"[a-]", "-", true},
      {"[\xC3\xA0-\xC3\xA4]", "\xC3\xA1", true},
      {"[\xC3\xA0-\xC3\xA4]", "a", false},
      {"A*", "a1", false},
      // an unclosed '[' is itself; what follows still counts
      {"a[b", "a[b", true},
      {"a[b", "ab", false},
      {"a[*", "a[xyz", true},
      {"[", "[", true},
      {"a[]", "a[]", true},
      // the folder and its parent are never entries
      {"*", ".", false},
      {".*", "..", false},
      {".*", ".hidden", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileMask(c.mask).Matches(c.name), c.matches) << c.mask << " vs " << c.name;
  }
}

TEST(FileMask, PlainNameOnlyWithoutWildcards) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"x[*]", "x*"},
      {"a[[]1].txt", "a[1].txt"},
      {"[?][[]]", "?[]"},
      {"a[b", "a[b"},
      {"r\xC3\xA9[p]ort\xFF", "r\xC3\xA9port\xFF"},
      {"", ""},
      {"x*", std::nullopt},
      {"x?", std::nullopt},
      {"[ab]", std::nullopt},
      {"[a-b]", std::nullopt},
      {"a[*", std::nullopt},
  };
  for (const auto& [mask, plain] : cases) {
    EXPECT_EQ(FileMask(mask).PlainName(), plain) << mask;
  }
}

// put's sources: '*' and '?' are wildcards, "[*]" and "[?]" their escapes, every other '[' a
// letter of the name.
TEST(FileMask, WindowsWildcardTakesBracketsLiterally) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"a[1].txt", "a[1].txt", true},
      {"a[1].txt", "a1.txt", false},
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
      {"[a-c]x", "bx", false},
      {"a[[]1].txt", "a[1].txt", false},
      {"a[[]1].txt", "a[[]1].txt", true},
      {"x[*]", "x*", true},
      {"x[*]", "xy", false},
      {"a[?]", "a?", true},
      {"a[?]", "ab", false},
      {"[[*]]", "[*]", true},
      {"[*", "[xyz", true},
      {"*[1]*", "a[1].txt", true},
      {"*[1]*", "a1.txt", false},
      {"r?port", "r\xC3\xA9port", true},
      {"*", ".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileMask(c.mask, FileMask::Syntax::WindowsWildcard).Matches(c.name), c.matches)
        << c.mask << " vs " << c.name;
  }
  const std::pair<const char*, std::optional<std::string>> plain[] = {
      {"a[1].txt", "a[1].txt"}, {"x[*]", "x*"},       {"[[?]]", "[?]"},
      {"[ab]", "[ab]"},         {"a*", std::nullopt}, {"a?", std::nullopt},
  };
  for (const auto& [mask, name] : plain) {
    EXPECT_EQ(FileMask(mask, FileMask::Syntax::WindowsWildcard).PlainName(), name) << mask;
  }
}

}  // namespace
}  // namespace ferrovane::runner
