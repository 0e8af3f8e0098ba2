#pragma once
// The Qt model over the commands' remote list: one table model reading the rows where they are,
// so a folder of 100,000 entries costs no object per row. The list changes only inside Refill
// and Reorder, which tell the views as Qt wants it told.

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <functional>

#include "browser/RemoteList.h"

namespace ferrovane {

class RemoteListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RemoteListModel(browser::RemoteList& list, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // For views that sort by themselves: the list sorts by `column` in `order`.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Runs `refill`, which replaces the list's rows, as one reset of the model.
  void Refill(const std::function<void()>& refill);
  // Runs `reorder`, which sorts the list; selection and current item follow their entries.
  void Reorder(const std::function<void()>& reorder);

  const browser::RemoteList& list() const { return list_; }
  QString rowName(int row) const;

 private:
  // The desktop theme's folder and file icons, looked up once and kept as the variants data()
  // returns: a row's icon is a copy of one of them, so 100,000 rows cost no look-up and no
  // conversion each.
  const QVariant& typeIcon(const browser::RemoteEntry& entry) const;

  browser::RemoteList& list_;
  mutable std::array<QVariant, 2> icons_;
  mutable bool iconsLoaded_ = false;
};

}  // namespace ferrovane
