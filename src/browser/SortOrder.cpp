/*
 * Orders the rows of a listing by one column without moving them: a click updates the sort state,
 * and the sort then rearranges a list of row indices. An integer column is sorted by parsed
 * numbers, a text column by UTF-16 keys built once per sort. Both keep equal rows in their current
 * order, so sorting by one column and then another leaves the first as the tie-breaker. The
 * handler on two single texts follows the same rules without prepared keys.
 */
#include "browser/SortOrder.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "platform/Unicode.h"

namespace ferrovane::browser {
namespace {

// One parser for both text widths. It works in 64 bits and gives up at the first unit that is not
// a digit, so "12a" is 0 rather than 12.
template <typename Char>
std::int32_t ParseSortInteger(std::basic_string_view<Char> text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == Char('+') || text[0] == Char('-'))) {
    negative = text[0] == Char('-');
    i = 1;
  }
  if (i == text.size()) return 0;
  // One past the largest magnitude: 2147483648 is allowed only with a minus sign.
  const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + negative;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const Char c = text[i];
    if (c < Char('0') || c > Char('9')) return 0;
    value = value * 10 + (c - Char('0'));
    // Checked after each digit, so value never exceeds 2147483648 before the next multiplication
    // and 64 bits cannot overflow however long the text is.
    if (value > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Folding upwards decides where the units between the two letter cases go: "_" (95) comes after
// "a", which counts as 65.
char16_t Fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

int SignOf(std::ptrdiff_t d) {
  return (d > 0) - (d < 0);
}

}  // namespace

void ApplyColumnClick(SortState& state, int column) {
  state.SortColumn = column;
  // Compares with the previous column, so it must run before LastSortColumn is overwritten. From
  // the initial state, clicks on columns 0, 0, 2 give 1, 0, 0.
  state.SortDescending = column == state.LastSortColumn ? 1 - state.SortDescending : 0;
  state.LastSortColumn = column;
}

std::int32_t SortInteger(std::string_view text) {
  return ParseSortInteger(text);
}
std::int32_t SortInteger(std::u16string_view text) {
  return ParseSortInteger(text);
}

int CompareIntegers(std::int32_t a, std::int32_t b) {
  return (a > b) - (a < b);
}

int CompareText(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i]);
    const char16_t y = Fold(b[i]);
    if (x != y) return int{x} - int{y};
  }
  return SignOf(static_cast<std::ptrdiff_t>(a.size()) - static_cast<std::ptrdiff_t>(b.size()));
}

int CompareForSort(const SortState& state, int tag, std::u16string_view a, std::u16string_view b) {
  if (state.SortDescending != 0) std::swap(a, b);
  if (tag == kSortKindInteger) return CompareIntegers(SortInteger(a), SortInteger(b));
  return CompareText(a, b);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::vector<char16_t> units;
  units.reserve(text.size());
  platform::AppendUtf16(units, text);
  return {units.begin(), units.end()};
}

std::string_view ColumnText(const RemoteEntry& entry, int column) {
  switch (column) {
    case 0:
      return entry.name;
    case 1:
      return entry.type;
    case 2:
      return entry.size;
    case 3:
      return entry.modification;
    case 4:
      return entry.permissions;
    default:
      throw std::out_of_range("no such column of the remote list: " + std::to_string(column));
  }
}

SortKeys::SortKeys(const std::vector<RemoteEntry>& rows, int column, int tag)
    : integer_(tag == kSortKindInteger) {
  if (integer_) {
    numbers_.reserve(rows.size());
    for (const auto& row : rows) numbers_.push_back(SortInteger(ColumnText(row, column)));
    return;
  }
  std::size_t total = 0;
  for (const auto& row : rows) total += ColumnText(row, column).size();
  units_.reserve(total);
  starts_.reserve(rows.size() + 1);
  for (const auto& row : rows) {
    starts_.push_back(static_cast<std::uint32_t>(units_.size()));
    platform::AppendUtf16(units_, ColumnText(row, column));
  }
  // The extra end offset lets the last row find its length like the others: "ab", "", "c" give 0,
  // 2, 2, 3.
  starts_.push_back(static_cast<std::uint32_t>(units_.size()));
}

void SortRowOrder(std::vector<std::uint32_t>& order, const std::vector<RemoteEntry>& rows,
                  const SortState& state, int tag) {
  if (tag == kSortKindInteger) {
    // Numbers sort as (key, place) pairs side by side in memory: the place keeps equal keys in
    // their order, and descending negates the key in 64 bits so that no value overflows.
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
    keyed.reserve(order.size());
    for (std::uint32_t place = 0; place < order.size(); ++place) {
      const std::int64_t key = SortInteger(ColumnText(rows[order[place]], state.SortColumn));
      keyed.emplace_back(state.SortDescending != 0 ? -key : key, place);
    }
    std::sort(keyed.begin(), keyed.end());
    // Turns places into row indices while order is still intact; writing to order here would
    // overwrite places that are read later.
    for (auto& [key, place] : keyed) key = order[place];
    for (std::size_t i = 0; i < keyed.size(); ++i)
      order[i] = static_cast<std::uint32_t>(keyed[i].first);
    return;
  }
  const SortKeys keys(rows, state.SortColumn, tag);
  if (state.SortDescending != 0) {
    // Swapping the arguments, not reversing an ascending result, keeps equal rows in their order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys.Compare(b, a) < 0; });
  } else {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys.Compare(a, b) < 0; });
  }
}

std::vector<std::uint32_t> SortOrder(const std::vector<RemoteEntry>& rows, const SortState& state,
                                     int tag) {
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0u);
  SortRowOrder(order, rows, state, tag);
  return order;
}

}  // namespace ferrovane::browser
