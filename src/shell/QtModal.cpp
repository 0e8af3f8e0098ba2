#include "shell/QtModal.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "shell/ChoiceDialog.h"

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
  const QString folder = QFileDialog::getExistingDirectory(parent_, Q(title), Q(startFolder));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::vector<std::string> QtModal::PickPaths(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, Q(request.title), Q(request.startFolder));
  if (request.pickFolders) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
  }
  QStringList filters;
  for (const auto& f : request.filters) filters << Q(f);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  std::vector<std::string> picked;
  if (dialog.exec() == QDialog::Accepted) {
    for (const QString& f : dialog.selectedFiles()) picked.push_back(f.toStdString());
  }
  return picked;
}

void QtModal::BeginBusy() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtModal::EndBusy() {
  QApplication::restoreOverrideCursor();
}

}  // namespace ferrovane
