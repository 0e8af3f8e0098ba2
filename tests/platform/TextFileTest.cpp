/*
 * Checks two functions on byte strings: DecodeTextLines, which turns a file's bytes into lines,
 * and IsValidUtf8. Both tests are tables of input and expected result, so a new case is one more
 * row.
 */
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrovane::platform {
namespace {

using Lines = std::vector<std::string>;

TEST(DecodeTextLines, LinesEndAtCrLfOrCrLfAndAFinalEndAddsNoLine) {
  const struct {
    // A std::string rather than a char pointer, since the UTF-16 row holds zero bytes and needs
    // its length of 10 given.
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"\r\r\n\n", {"", "", ""}},
      {"a\r", {"a"}},
      {"a\n\rb", {"a", "", "b"}},
      {"one\rtwo\rthree\r\nfour\n", {"one", "two", "three", "four"}},
      {"\xEF\xBB\xBFx\r\ny", {"x", "y"}},
      {std::string("\xFF\xFEx\0\r\0\n\0y\0", 10), {"x", "y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTextLines(c.bytes).lines, c.lines) << ::testing::PrintToString(c.bytes);
  }
}

// Long runs of ASCII around the bytes that decide, so that a bad byte is seen wherever it falls.
TEST(IsValidUtf8, DecidesByEveryByteWhereverItFalls) {
  const std::string ascii(21, 'a');
  const struct {
    std::string middle;
    bool valid;
  } cases[] = {
      {"", true},
      {"\xC3\xA4", true},          // U+00E4
      {"\xF0\x9F\x98\x80", true},  // U+1F600
      {"\xC3", false},             // cut short
      {"\xC0\xAF", false},         // overlong
      {"\xED\xA0\x80", false},     // a surrogate
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    // Shifting by 0 to 9 letters starts the sequence at each offset modulo 8.
    for (std::size_t before = 0; before <= 9; ++before) {
      const std::string bytes = ascii.substr(0, before) + c.middle + ascii;
      EXPECT_EQ(IsValidUtf8(bytes), c.valid) << ::testing::PrintToString(bytes);
      // The same bytes with nothing after them: a lone C3 now meets the end of input instead of an
      // 'a'.
      EXPECT_EQ(IsValidUtf8(ascii.substr(0, before) + c.middle), c.valid) << before;
    }
  }
}

}  // namespace
}  // namespace ferrovane::platform
