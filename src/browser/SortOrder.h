#pragma once
// Sorting the remote list by a column: the sort state that header clicks update and the
// comparison of two entries' texts, integer or text kind, as the list's compare handler defines it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/ListingLog.h"

namespace ferrovane::browser {

// Column tag that makes a column compare as integers; every other tag compares as text.
inline constexpr int kSortKindInteger = 1;

// Lives as long as the list; no listing resets it.
struct SortState {
  int SortColumn = 0;
  // As if the list had been sorted by "Name": the first click on it sorts descending.
  int LastSortColumn = 0;
  int SortDescending = 0;  // 0 ascending, 1 descending
};

// A header click: the same column again flips the direction, another column starts ascending.
void ApplyColumnClick(SortState& state, int column);

// The number a text stands for in an integer column: an optional "+" or "-" followed by one or
// more decimal digits and nothing else (no blanks, no hexadecimal), within the signed 32-bit
// range. Any other text ("-", "", "12a", " 5", "2147483648") reads as 0.
std::int32_t SortInteger(std::string_view text);
std::int32_t SortInteger(std::u16string_view text);

// Integer kind: the sign of a - b (computed without overflow).
int CompareIntegers(std::int32_t a, std::int32_t b);

// Text kind: UTF-16 code units, only "a" to "z" folded to "A" to "Z". The first differing folded
// unit decides (folded a minus folded b); when one text begins the other the shorter goes first.
int CompareText(std::u16string_view a, std::u16string_view b);

// The whole compare handler on two texts of the sorted column: descending swaps a and b.
int CompareForSort(const SortState& state, int tag, std::u16string_view a, std::u16string_view b);

std::u16string Utf8ToUtf16(std::string_view text);

// Column c's text of an entry: 0 name, 1 type, 2 size, 3 modification, 4 permissions.
std::string_view ColumnText(const RemoteEntry& entry, int column);

// The keys of one column for all rows, built once per sort so each comparison only reads them.
class SortKeys {
 public:
  SortKeys(const std::vector<RemoteEntry>& rows, int column, int tag);

  // Compares rows a and b ascending, as CompareForSort does with SortDescending 0.
  int Compare(std::uint32_t a, std::uint32_t b) const {
    return integer_ ? CompareIntegers(numbers_[a], numbers_[b]) : CompareText(Text(a), Text(b));
  }
  std::u16string_view Text(std::uint32_t row) const {
    return {units_.data() + starts_[row], starts_[row + 1] - starts_[row]};
  }

 private:
  bool integer_;
  std::vector<std::int32_t> numbers_;
  std::vector<char16_t> units_;
  std::vector<std::uint32_t> starts_;  // row r's text is units_[starts_[r], starts_[r + 1])
};

// Reorders `order`, a list of indices into `rows`, by state.SortColumn whose column carries `tag`.
// Entries that compare equal keep their places relative to each other.
void SortRowOrder(std::vector<std::uint32_t>& order, const std::vector<RemoteEntry>& rows,
                  const SortState& state, int tag);

// The rows' indices in the order SortRowOrder gives from the rows' own order.
std::vector<std::uint32_t> SortOrder(const std::vector<RemoteEntry>& rows, const SortState& state,
                                     int tag);

}  // namespace ferrovane::browser
