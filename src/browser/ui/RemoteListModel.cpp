/*
 * Shows a listing to Qt views as a table whose rows pass through a list of entry indices. Filling
 * stores the listing and resets that list to the listing's order; header clicks and view sorting
 * set the shared sort state, then rearrange only the indices. Lookups by row go through the same
 * list, so displayed text, names and comparisons follow the current order. Column tags have to be
 * set after a fill and before the sort that needs them, since filling clears them.
 */
#include "browser/ui/RemoteListModel.h"

#include <QFileIconProvider>

#include <limits>
#include <numeric>
#include <stdexcept>

namespace ferrovane {
namespace {

const std::array<const char*, RemoteListModel::kColumnCount> kCaptions = {
    "Name", "Folder/File", "Size", "Modified", "Permissions"};

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

RemoteListModel::RemoteListModel(QObject* parent) : QAbstractTableModel(parent) {}

int RemoteListModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int RemoteListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !hasColumns_ ? 0 : kColumnCount;
}

QVariant RemoteListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  if (role == Qt::DecorationRole && index.column() == 0) return typeIcon(entry(index.row()));
  if (role != Qt::DisplayRole) return {};
  return FromUtf8(browser::ColumnText(entry(index.row()), index.column()));
}

const QIcon& RemoteListModel::typeIcon(const browser::RemoteEntry& entry) const {
  // Looked up on the first icon request rather than in the constructor; the fields are mutable
  // because data is const.
  if (!iconsLoaded_) {
    const QFileIconProvider provider;
    icons_ = {provider.icon(QAbstractFileIconProvider::Folder),
              provider.icon(QAbstractFileIconProvider::File)};
    iconsLoaded_ = true;
  }
  return icons_[entry.type == browser::kTypeDirectory ? 0 : 1];
}

QVariant RemoteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromLatin1(kCaptions[static_cast<std::size_t>(section)]);
}

void RemoteListModel::fill(browser::RemoteListing listing) {
  // Qt counts rows in int. Checked before the reset begins, so that a throw leaves the old rows in
  // place and no reset open.
  if (listing.entries.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("too many entries for the remote list");
  }
  beginResetModel();
  listing_ = std::move(listing);
  order_.resize(listing_.entries.size());
  std::iota(order_.begin(), order_.end(), 0u);
  tags_.fill(0);
  hasColumns_ = true;
  endResetModel();
}

int RemoteListModel::columnTag(int column) const {
  return tags_.at(static_cast<std::size_t>(column));
}

void RemoteListModel::setColumnTag(int column, int tag) {
  tags_.at(static_cast<std::size_t>(column)) = tag;
}

void RemoteListModel::clickColumn(int column) {
  if (column < 0 || column >= kColumnCount) return;
  browser::ApplyColumnClick(sortState_, column);
  sortRows();
}

void RemoteListModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  // The direction is given here, so the state is set directly instead of going through the click
  // rule, which picks its own.
  sortState_.SortColumn = column;
  sortState_.LastSortColumn = column;
  sortState_.SortDescending = order == Qt::DescendingOrder ? 1 : 0;
  sortRows();
}

void RemoteListModel::sortRows() {
  const int column = sortState_.SortColumn;
  if (column < 0 || column >= kColumnCount) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read after the signal, since views and selection models may create persistent indexes in
  // response to it.
  const QModelIndexList before = persistentIndexList();
  // Where each persistent row's entry stands: its entry index, mapped back after sorting.
  std::vector<std::uint32_t> entryOf;
  entryOf.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) {
    entryOf.push_back(order_[static_cast<std::size_t>(index.row())]);
  }
  browser::SortRowOrder(order_, listing_.entries, sortState_,
                        tags_[static_cast<std::size_t>(column)]);
  // Selection and current item follow their entries.
  if (!before.isEmpty()) {
    // The inverse of order_: with order_ {2, 0, 1} it is {1, 2, 0}, so an index that showed entry
    // 0 moves to row 1.
    std::vector<int> rowOf(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row) {
      rowOf[order_[row]] = static_cast<int>(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      after.append(index(rowOf[entryOf[static_cast<std::size_t>(i)]], before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int RemoteListModel::compareRows(int a, int b) const {
  const int column = sortState_.SortColumn;
  return browser::CompareForSort(sortState_, columnTag(column),
                                 browser::Utf8ToUtf16(browser::ColumnText(entry(a), column)),
                                 browser::Utf8ToUtf16(browser::ColumnText(entry(b), column)));
}

const browser::RemoteEntry& RemoteListModel::entry(int row) const {
  // at() throws for a row out of range; a negative row turns into a huge index and is caught too.
  return listing_.entries[order_.at(static_cast<std::size_t>(row))];
}

QString RemoteListModel::rowName(int row) const {
  return FromUtf8(entry(row).name);
}

QString RemoteListModel::rowType(int row) const {
  return FromUtf8(entry(row).type);
}

}  // namespace ferrovane
