// The main window's remote browser: listing a remote folder into lv1, sorting it by a header
// click, and opening a folder of it by double click or Enter.
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "browser/ListingLog.h"
#include "browser/RemotePath.h"
#include "browser/SortOrder.h"
#include "platform/ProgramFile.h"
#include "shell/TForm1.h"
#include "winscp/LogReading.h"

namespace ferrovane {
namespace {

constexpr int kColumnWidth = 150;

// Hands the list's key presses to the window before the view acts on them.
class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QObject* parent, std::function<bool(int)> onKey)
      : QObject(parent), onKey_(std::move(onKey)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && onKey_(static_cast<QKeyEvent*>(event)->key())) {
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool(int)> onKey_;
};

}  // namespace

void TForm1::BuildRemoteList() {
  lv1Model = new RemoteListModel(this);
  lv1->setModel(lv1Model);
  lv1->setExpandsOnDoubleClick(false);
  QHeaderView* header = lv1->header();
  header->setDefaultSectionSize(kColumnWidth);
  header->setStretchLastSection(false);
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  connect(header, &QHeaderView::sectionClicked, this,
          [this](int column) { RunHandler([this, column] { lv1ColumnClick(column); }); });
  connect(lv1, &QAbstractItemView::doubleClicked, this, [this] {
    if (!ScriptRunActive()) RunHandler([this] { lv1DblClick(); });
  });
  lv1->installEventFilter(new KeyPressFilter(lv1, [this](int key) {
    bool handled = false;
    RunHandler([&] { handled = lv1KeyDown(key); });
    return handled;
  }));
}

void TForm1::ShowRemoteFolder1Click() {
  ShowRemoteFolder();
}

void TForm1::ShowRemoteFolder() {
  BusyCursor busy(FModal);
  // A read script uses no local folder; the program's own folder is passed as the neutral value.
  const std::string programFolder =
      std::filesystem::path(platform::ProgramFilePath()).parent_path().string();
  // The home folder goes as the user typed it: relative to the folder the session starts in.
  if (!CreateAndSaveScript(programFolder, "", HomeFolder, "read", "readdir.txt")) return;
  const int result = RunScript("readdir.txt", kListingLog).result;
  if (result < 0) return;
  const std::string log = ScriptFolder + kListingLog;
  if (result == 0) {
    FillListView(log);
    whereami = ReadCurrentRemoteFolder(log, FModal);
  } else {
    // A failed run may have written no listing at all; what stands at the log's name then is not
    // this run's and is not read. The user is told as for a log without a listing.
    ClearListView();
    remoteFolder.clear();
    whereami.clear();
    FModal.ShowMessage(kNoConnection);
  }
  lv1Model->setColumnTag(RemoteListModel::kSizeColumn, browser::kSortKindInteger);
  SetStatusPanelText(0, "Actual Folder: ");
  SetStatusPanelText(1, QString::fromStdString(whereami));
}

void TForm1::ClearListView() {
  lv1Model->fill({});
  lv1->header()->setSortIndicatorShown(false);  // a new listing shows the log's order
}

void TForm1::FillListView(const std::string& FName) {
  // Emptied first: a log that cannot be read leaves the columns and no rows.
  ClearListView();
  browser::RemoteListing listing = browser::EditAndReadListingLog(FName);
  remoteFolder = listing.destination;
  lv1Model->fill(std::move(listing));
}

void TForm1::EditLogFile(const std::string& logfile) {
  browser::EditLogFile(logfile);
}

void TForm1::lv1ColumnClick(int column) {
  lv1Model->clickColumn(column);
  const browser::SortState& state = lv1Model->sortState();
  QHeaderView* header = lv1->header();
  header->setSortIndicator(state.SortColumn,
                           state.SortDescending != 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
  header->setSortIndicatorShown(true);
}

int TForm1::lv1Compare(int row1, int row2) const {
  return lv1Model->compareRows(row1, row2);
}

void TForm1::lv1DblClick() {
  // With several rows selected, the last one in list order counts.
  int last = -1;
  for (const QModelIndex& index : lv1->selectionModel()->selectedRows()) {
    last = std::max(last, index.row());
  }
  if (last < 0 || lv1Model->entry(last).type != browser::kTypeDirectory) return;
  // Built from the folder the last listing named, never from the status bar's text, which tells
  // other things after a transfer.
  const std::optional<std::string> path = RemoteEntryPath(std::string(lv1Model->entry(last).name));
  if (path) OpenRemoteFolder(*path);
}

void TForm1::OpenRemoteFolder(const std::string& path) {
  if (!CreateAndSaveScript("", "", path, "read", "readfldr.txt")) return;
  const std::string log = ScriptFolder + kListingLog;
  if (RunScript("readfldr.txt", kListingLog).result >= 0) {
    FillListView(log);
    lv1Model->setColumnTag(RemoteListModel::kSizeColumn, browser::kSortKindInteger);
  }
  SetStatusPanelText(1, QString::fromStdString(ReadCurrentRemoteFolder(log, FModal)));
  whereami = StatusPanelText(1).toStdString();
}

void TForm1::RefreshRemoteFolder() {
  if (remoteFolder.empty()) {
    ShowRemoteFolder();
  } else {
    OpenRemoteFolder(remoteFolder);
  }
}

bool TForm1::lv1KeyDown(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (!ScriptRunActive()) lv1DblClick();
    return true;
  }
  if (key == Qt::Key_Backspace) {
    if (ScriptRunActive()) return true;
    for (int row = 0; row < lv1Model->rowCount(); ++row) {
      const browser::RemoteEntry& entry = lv1Model->entry(row);
      if (entry.name == ".." && entry.type == browser::kTypeDirectory) {
        if (const auto path = RemoteEntryPath("..")) OpenRemoteFolder(*path);
        break;
      }
    }
    return true;
  }
  return false;
}

std::optional<std::string> TForm1::RemoteEntryPath(const std::string& name) const {
  return browser::JoinRemotePath(remoteFolder, name);
}

}  // namespace ferrovane
