#pragma once
// The rows of the remote list, toolkit-free: the listing's entries in one vector and the order
// they are shown in, the columns' sort kinds and the sort state that header clicks change. A
// folder of 100,000 entries costs one vector and no object per row; sorting reorders a list of
// indices, the entries stay where the listing put them. Window layers show it through an adapter.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "browser/ListingLog.h"
#include "browser/SortOrder.h"

namespace ferrovane::browser {

class RemoteList {
 public:
  static constexpr int kColumnCount = 5;
  static constexpr int kSizeColumn = 2;

  // "Name", "Folder/File", "Size", "Modified", "Permissions".
  static std::string_view ColumnCaption(int column);

  // Replaces every row, in the listing's order, and sets every column's tag to 0. The sort state
  // stays as it is: a new listing shows the log's order. Throws std::length_error for more rows
  // than an int counts.
  void Fill(RemoteListing listing);
  // The list has no columns before its first fill.
  bool HasColumns() const { return hasColumns_; }
  int RowCount() const { return static_cast<int>(order_.size()); }

  // The sort kind of a column (kSortKindInteger compares numbers).
  int ColumnTag(int column) const;
  void SetColumnTag(int column, int tag);

  const SortState& State() const { return sortState_; }
  // A click on the header of `column`: updates the sort state as the click does, then sorts.
  void ClickColumn(int column);
  // Sorts by `column` in the given direction and makes that the state, so a following header
  // click on the same column reverses it (for views that sort by themselves).
  void Sort(int column, bool descending);
  // Reorders the rows by the current sort state; rows that compare equal keep their order.
  void SortRows();
  // The compare handler on two rows: negative when row a goes before row b by the current sort
  // state and the sorted column's tag. SortRows gives the order this defines.
  int CompareRows(int a, int b) const;

  const RemoteEntry& Entry(int row) const;
  // Which of the listing's entries row `row` shows; stable across sorts, so a view can keep its
  // selection on the same entries.
  std::uint32_t EntryIndex(int row) const { return order_.at(static_cast<std::size_t>(row)); }
  // The row that shows entry `index` now (the inverse of EntryIndex for every row).
  std::vector<int> RowsOfEntries() const;

 private:
  RemoteListing listing_;
  std::vector<std::uint32_t> order_;  // row r shows listing_.entries[order_[r]]
  std::array<int, kColumnCount> tags_{};
  bool hasColumns_ = false;
  SortState sortState_;
};

}  // namespace ferrovane::browser
