/*
 * Checks the ordering rules of the file list from the bottom up: comparing two texts, reading a
 * number from a cell, combining both by column kind and direction, and turning clicks into a sort
 * state. The last test runs these rules together over whole rows. The tests are tables of cases
 * walked by one loop, and their messages print the inputs so that a failing row can be found. No
 * state is shared between them.
 */
#include "browser/SortOrder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ferrovane::browser {
namespace {

// Comparators are judged by sign, not by size, so a result of -7 becomes 0 - 1 = -1 and a result
// of 3 becomes 1 - 0 = 1.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

TEST(CompareTextTest, FoldsOnlyAsciiLettersAndComparesCodeUnits) {
  struct Case {
    std::u16string a, b;
    int sign;
  };
  const Case cases[] = {
      {u"readme", u"README", 0},
      {u"a", u"B", -1},
      {u"Zeta", u"alpha", 1},
      // Letters fold to capitals, so "_" (after "Z", before "a") sorts after every letter.
      {u"_", u"a", 1},
      {u"_", u"Z", 1},
      // No folding outside a-z: "é" (U+00E9) and "É" (U+00C9) differ.
      {u"\u00E9", u"\u00C9", 1},
      {u"\u00E9", u"E", 1},
      {u"ab", u"abc", -1},
      {u"abc", u"AB", 1},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"10", u"9", -1},
      // UTF-16 code units, not code points: a surrogate (U+D83D) is below U+FF5E.
      {u"\U0001F600", u"\uFF5E", -1},
  };
  for (const Case& c : cases) {
    // The message narrows each UTF-16 unit to one char. Letters outside ASCII come out garbled
    // there, which affects the printed text but not the comparison.
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign)
        << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
  }
}

// Text that is not wholly a number in range counts as 0 instead of raising an error: "2147483647"
// is kept, while "2147483648" is one too large and gives 0. One leading sign is accepted, a blank
// is not.
TEST(SortIntegerTest, ReadsSignedThirtyTwoBitDecimalElseZero) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"9", 9},
      {"10", 10},
      {"+5", 5},
      {"-7", -7},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", 0},
      {"4000000000", 0},
      {"99999999999999999999", 0},
      {"-", 0},
      {"", 0},
      {"+", 0},
      {"12a", 0},
      {" 5", 0},
      {"0x10", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SortInteger(c.text), c.value) << '"' << c.text << '"';
    // The UTF-16 overload has to agree with the UTF-8 one on the same text, so both run over one
    // table.
    EXPECT_EQ(SortInteger(Utf8ToUtf16(c.text)), c.value) << '"' << c.text << "\" as UTF-16";
  }
}

TEST(CompareForSortTest, IntegerAndTextKindsAndDescendingSwap) {
  struct Case {
    int tag;
    int descending;
    std::u16string a, b;
    int sign;
  };
  // The tag picks the comparison. As integers 9 is below 10, but as text "9" follows "10" because
  // "9" is greater than "1". A tag of 5 behaves like 0, as text. Descending turns the sign round
  // and leaves a tie at 0.
  const Case cases[] = {
      {kSortKindInteger, 0, u"9", u"10", -1},
      {kSortKindInteger, 1, u"9", u"10", 1},
      {kSortKindInteger, 0, u"-", u"0", 0},
      {kSortKindInteger, 0, u"", u"-", 0},
      {kSortKindInteger, 0, u"2147483648", u"0", 0},
      {kSortKindInteger, 0, u"2147483648", u"1", -1},
      // A plain subtraction would overflow here and give the wrong sign.
      {kSortKindInteger, 0, u"2147483647", u"-5", 1},
      {kSortKindInteger, 0, u"-2147483648", u"1", -1},
      {0, 0, u"9", u"10", 1},
      {0, 1, u"9", u"10", -1},
      {0, 1, u"abc", u"ABC", 0},
      {5, 0, u"b", u"a", 1},
  };
  for (const Case& c : cases) {
    const SortState state{2, 2, c.descending};
    EXPECT_EQ(Sign(CompareForSort(state, c.tag, c.a, c.b)), c.sign)
        << "tag " << c.tag << " descending " << c.descending << ": "
        << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
  }
}

// Trace for the clicks 2, 2, 3: the first sorts column 2 ascending, the second turns it to
// descending, and the third moves to column 3, which starts ascending again whatever the direction
// was before.
TEST(ColumnClickTest, FirstNameClickDescendsSameColumnAlternatesNewColumnAscends) {
  struct Case {
    std::vector<int> clicks;
    int column;
    int descending;
  };
  const Case cases[] = {
      {{0}, 0, 1},  // as if already sorted by "Name"
      {{0, 0}, 0, 0},    {{0, 0, 0}, 0, 1}, {{2}, 2, 0},    {{2, 2}, 2, 1},       {{2, 2, 2}, 2, 0},
      {{2, 2, 3}, 3, 0}, {{2, 3, 3}, 3, 1}, {{1, 0}, 0, 0}, {{4, 4, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    // The fresh state must count as column 0 ascending. Otherwise a first click on column 0 would
    // not give descending.
    SortState state;
    for (const int column : c.clicks) ApplyColumnClick(state, column);
    EXPECT_EQ(state.SortColumn, c.column) << ::testing::PrintToString(c.clicks);
    EXPECT_EQ(state.LastSortColumn, c.column) << ::testing::PrintToString(c.clicks);
    EXPECT_EQ(state.SortDescending, c.descending) << ::testing::PrintToString(c.clicks);
  }
}

// SortOrder returns row indices, not rows, so this looks the names up in that order to make the
// expected lists readable.
std::vector<std::string> Names(const std::vector<RemoteEntry>& rows,
                               const std::vector<std::uint32_t>& order) {
  std::vector<std::string> names;
  for (const std::uint32_t i : order) names.emplace_back(rows[i].name);
  return names;
}

TEST(SortOrderTest, OrdersRowsByTheColumnKindAndDirection) {
  const std::vector<RemoteEntry> rows = {
      {"..", "Directory", "-", "2024-01-02", "rwx"},
      {"b10", "File", "10", "2024-01-01", "rw-"},
      {"B9", "File", "9", "2023-12-31", "r--"},
      {"\xC3\xA9t\xC3\xA9", "File", "2147483648", "2024-01-03", "rw-"},  // "été"
      {"a", "File", "0", "2024-01-01", "rw-"},
      {"\xEF\xBD\x9E", "File", "1", "x", "x"},      // U+FF5E
      {"\xF0\x9F\x98\x80", "File", "2", "x", "x"},  // U+1F600, a surrogate pair
  };
  struct Case {
    int column, tag, descending;
    std::vector<std::string> names;
  };
  const std::string ete = "\xC3\xA9t\xC3\xA9", tilde = "\xEF\xBD\x9E", smile = "\xF0\x9F\x98\x80";
  // Descending is not the ascending list read backwards. The rows "..", "été" and "a" tie at 0 and
  // stay in input order both ways. The ".." row has no fixed place either: by name descending it
  // comes last. UTF-8 byte order would put U+FF5E before U+1F600, while the expected order is the
  // reverse.
  const Case cases[] = {
      // "1" sorts before "9": "b10" before "B9".
      {0, 0, 0, {"..", "a", "b10", "B9", ete, smile, tilde}},
      {0, 0, 1, {tilde, smile, ete, "B9", "b10", "a", ".."}},
      // "-", "0" and the too-large size all count as 0 and keep their order among themselves.
      {2, kSortKindInteger, 0, {"..", ete, "a", tilde, smile, "B9", "b10"}},
      {2, kSortKindInteger, 1, {"b10", "B9", smile, tilde, "..", ete, "a"}},
      {2, 0, 0, {"..", "a", tilde, "b10", smile, ete, "B9"}},
      {3, 0, 0, {"B9", "b10", "a", "..", ete, tilde, smile}},
  };
  for (const Case& c : cases) {
    const SortState state{c.column, c.column, c.descending};
    EXPECT_EQ(Names(rows, SortOrder(rows, state, c.tag)), c.names)
        << "column " << c.column << " tag " << c.tag << " descending " << c.descending;
  }
}

}  // namespace
}  // namespace ferrovane::browser
