#pragma once
// The rows of the remote list: one table model over the listing's entries, so that a folder of
// 100,000 entries costs one vector and no object per row. Sorting reorders a list of indices;
// the entries stay where the listing put them.

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <cstdint>
#include <vector>

#include "browser/ListingLog.h"
#include "browser/SortOrder.h"

namespace ferrovane {

class RemoteListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 5;
  static constexpr int kSizeColumn = 2;

  explicit RemoteListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Replaces every row in one reset, in the listing's order, and sets every column's tag to 0.
  // The sort state stays as it is: a new listing shows the log's order. The list has no columns
  // before its first fill.
  void fill(browser::RemoteListing listing);

  // The sort kind of a column (browser::kSortKindInteger compares numbers).
  int columnTag(int column) const;
  void setColumnTag(int column, int tag);

  const browser::SortState& sortState() const { return sortState_; }

  // A click on the header of `column`: updates the sort state as the click does, then sorts.
  void clickColumn(int column);
  // Reorders the rows by the current sort state; rows that compare equal keep their order.
  void sortRows();
  // For views that sort by themselves: sorts by `column` in `order` and makes that the state, so
  // a following header click on the same column reverses it.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // The compare handler on two rows: negative when row a goes before row b by the current sort
  // state and the sorted column's tag. sortRows gives the order this defines.
  int compareRows(int a, int b) const;

  const browser::RemoteEntry& entry(int row) const;
  QString rowName(int row) const;
  QString rowType(int row) const;

 private:
  // The desktop theme's folder and file icons, looked up once: a row's icon is a copy of one of
  // them, so 100,000 rows cost no look-up each.
  const QIcon& typeIcon(const browser::RemoteEntry& entry) const;

  mutable std::array<QIcon, 2> icons_;
  mutable bool iconsLoaded_ = false;
  browser::RemoteListing listing_;
  std::vector<std::uint32_t> order_;  // row r shows listing_.entries[order_[r]]
  std::array<int, kColumnCount> tags_{};
  bool hasColumns_ = false;
  browser::SortState sortState_;
};

}  // namespace ferrovane
