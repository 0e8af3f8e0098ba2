/*
 * Checks the text helpers of the XML log by comparing fixed inputs with the exact output expected.
 */
#include "runner/XmlLog.h"

#include <gtest/gtest.h>

namespace ferrovane::runner {
namespace {

TEST(XmlLog, EscapesValuesSoTheLogStaysReadable) {
  const std::pair<std::string, std::string> cases[] = {
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'"},
      {"tab\tcr\rnul", "tab&#x09;cr&#x0D;nul"},
      {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"bad\xFFx\xC3", "bad\xEF\xBF\xBDx\xEF\xBF\xBD"},  // not UTF-8: replacement characters
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong "/"
  };
  for (const auto& [raw, escaped] : cases) EXPECT_EQ(XmlEscape(raw), escaped) << raw;
}

TEST(XmlLog, FormatsTimesAndPermissionsAsWinScpDoes) {
  EXPECT_EQ(FormatTimestamp({0, 0}), "1970-01-01T00:00:00.000Z");
  // Nanoseconds are cut off, not rounded: 987.654 ms becomes .987.
  EXPECT_EQ(FormatTimestamp({1620284889, 987654321}), "2021-05-06T07:08:09.987Z");
  // A set-id or sticky bit takes the place of an execute letter: 04755 shows "s", while 02644
  // shows a capital "S" because the group has no execute bit.
  const std::pair<std::uint32_t, const char*> modes[] = {
      {0755, "rwxr-xr-x"},  {0640, "rw-r-----"},  {04755, "rwsr-xr-x"},
      {02644, "rw-r-Sr--"}, {01777, "rwxrwxrwt"}, {0, "---------"},
  };
  for (const auto& [mode, text] : modes) EXPECT_EQ(FormatPermissions(mode), text) << mode;
}

}  // namespace
}  // namespace ferrovane::runner
