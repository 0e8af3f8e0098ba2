#include "shell/qt/QtModal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "shell/qt/ChoiceDialog.h"

namespace ferrovane {
namespace {
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
}  // namespace

void QtModal::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, Q(text), QMessageBox::Ok, parent_);
  box.exec();
}

int QtModal::AskChoice(const std::string& message, const std::vector<std::string>& captions) {
  QStringList list;
  for (const auto& c : captions) list << Q(c);
  return ShowChoiceDialog(Q(message), MsgDlgType::Confirmation, {MsgDlgBtn::Yes, MsgDlgBtn::No},
                          list, parent_);
}

std::optional<std::string> QtModal::PickFolder(const std::string& title,
                                               const std::string& startFolder) {
  // The shell's folder browser: one tree of folders and files, no new-folder button, and the
  // chosen item's full path, whether folder or file. The whole file system is reachable, hidden
  // entries included: a runner's ini file often lives in a hidden folder such as ~/.config.
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("FolderBrowser"));
  dialog.setWindowTitle(Q(title));
  QFileSystemModel model;
  model.setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  model.setReadOnly(true);
  auto* tree = new QTreeView(&dialog);
  tree->setModel(&model);
#ifdef Q_OS_WIN
  // Every drive at the top, as the shell's browser rooted at the desktop offers them.
  model.setRootPath(QString());
  tree->setRootIndex(QModelIndex());
#else
  tree->setRootIndex(model.setRootPath(QStringLiteral("/")));
#endif
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setHeaderHidden(true);
  for (int column = 1; column < model.columnCount(); ++column) tree->hideColumn(column);
  // It opens on the start folder when that is an existing folder, else on the home folder.
  QString start = QDir::cleanPath(QDir::fromNativeSeparators(Q(startFolder)));
  if (startFolder.empty() || !QFileInfo(start).isDir()) start = QDir::homePath();
  if (const QModelIndex at = model.index(start); at.isValid()) {
    tree->setCurrentIndex(at);
    tree->scrollTo(at);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* ok = buttons->button(QDialogButtonBox::Ok);
  const auto update = [tree, ok] { ok->setEnabled(tree->selectionModel()->hasSelection()); };
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, &dialog, update);
  update();
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(tree);
  layout->addWidget(buttons);
  dialog.resize(400, 460);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QModelIndexList chosen = tree->selectionModel()->selectedRows();
  if (chosen.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(model.filePath(chosen.front())).toStdString();
}

namespace {

// "*.*" means every file where the type list comes from (Windows); elsewhere it would hide the
// files without an extension.
QString NameFilter(const FileDialogType& type) {
#ifdef Q_OS_WIN
  const QString mask = Q(type.mask);
#else
  const QString mask = type.mask == "*.*" ? QStringLiteral("*") : Q(type.mask);
#endif
  return QStringLiteral("%1 (%2)").arg(Q(type.name), mask);
}

void SetUp(QFileDialog& dialog, const FileDialogRequest& request) {
  if (request.pickFolders) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (request.multiSelect) {
      // A native folder dialog picks one folder only; Qt's own views can hold several. Only the
      // dialog's file views: its places sidebar is a list view too and picks one place at a time.
      dialog.setOption(QFileDialog::DontUseNativeDialog);
      for (const char* name : {"listView", "treeView"}) {
        if (auto* view = dialog.findChild<QAbstractItemView*>(name)) {
          view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
      }
    }
  } else {
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
  }
  QStringList filters;
  for (const FileDialogType& type : request.types) filters << NameFilter(type);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.fileName.empty()) dialog.selectFile(Q(request.fileName));
}

// The first chosen item that the request does not allow, with the reason; empty when all pass.
QString Refusal(const FileDialogRequest& request, const QStringList& chosen) {
  for (const QString& path : chosen) {
    const QFileInfo info(path);
    if (request.pathMustExist && !info.exists()) {
      return QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(path));
    }
    if (request.noReadOnlyReturn && info.exists() && !info.isWritable()) {
      return QStringLiteral("%1 is read-only. Please choose another.")
          .arg(QDir::toNativeSeparators(path));
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> QtModal::PickPaths(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, Q(request.title), Q(request.startFolder));
  SetUp(dialog, request);
  while (dialog.exec() == QDialog::Accepted) {
    const QStringList chosen = dialog.selectedFiles();
    if (const QString refusal = Refusal(request, chosen); !refusal.isEmpty()) {
      QMessageBox::warning(&dialog, title_, refusal);
      continue;
    }
    std::vector<std::string> picked;
    for (const QString& path : chosen)
      picked.push_back(QDir::toNativeSeparators(path).toStdString());
    return picked;
  }
  return {};
}

void QtModal::BeginBusy() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtModal::EndBusy() {
  QApplication::restoreOverrideCursor();
}

}  // namespace ferrovane
