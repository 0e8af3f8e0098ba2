#include "shell/qt/RemoteListModel.h"

#include <QFileIconProvider>
#include <vector>

namespace ferrovane {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

RemoteListModel::RemoteListModel(browser::RemoteList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int RemoteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_.RowCount();
}

int RemoteListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !list_.HasColumns() ? 0 : browser::RemoteList::kColumnCount;
}

QVariant RemoteListModel::data(const QModelIndex& index, int role) const {
  // A view asks this for every shown cell and role on each paint: the roles that show nothing
  // leave first, and the index is checked without a virtual call per question.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole) return {};
  const int row = index.row();
  const int column = index.column();
  if (index.model() != this || row < 0 || row >= list_.RowCount() || column < 0 ||
      column >= columnCount()) {
    return {};
  }
  const browser::RemoteEntry& entry = list_.Entry(row);
  if (role == Qt::DisplayRole) return FromUtf8(browser::ColumnText(entry, column));
  if (column != 0) return {};
  return typeIcon(entry);
}

const QVariant& RemoteListModel::typeIcon(const browser::RemoteEntry& entry) const {
  if (!iconsLoaded_) {
    const QFileIconProvider provider;
    icons_ = {QVariant(provider.icon(QAbstractFileIconProvider::Folder)),
              QVariant(provider.icon(QAbstractFileIconProvider::File))};
    iconsLoaded_ = true;
  }
  return icons_[entry.type == browser::kTypeDirectory ? 0 : 1];
}

QVariant RemoteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= browser::RemoteList::kColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return FromUtf8(browser::RemoteList::ColumnCaption(section));
}

QString RemoteListModel::rowName(int row) const {
  return FromUtf8(list_.Entry(row).name);
}

void RemoteListModel::sort(int column, Qt::SortOrder order) {
  Reorder([&] { list_.Sort(column, order == Qt::DescendingOrder); });
}

void RemoteListModel::Refill(const std::function<void()>& refill) {
  beginResetModel();
  // Reset ends also when the refill throws: the list is then whatever it left.
  struct EndReset {
    RemoteListModel& model;
    ~EndReset() { model.endResetModel(); }
  } end{*this};
  refill();
}

void RemoteListModel::Reorder(const std::function<void()>& reorder) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  // Where each persistent row's entry stands: its entry index, mapped back after sorting.
  std::vector<std::uint32_t> entryOf;
  entryOf.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) entryOf.push_back(list_.EntryIndex(index.row()));
  reorder();
  if (!before.isEmpty()) {
    const std::vector<int> rowOf = list_.RowsOfEntries();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      after.append(index(rowOf[entryOf[static_cast<std::size_t>(i)]], before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace ferrovane
