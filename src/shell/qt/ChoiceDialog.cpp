#include "shell/qt/ChoiceDialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <map>

namespace ferrovane {
namespace {

struct ButtonKind {
  MsgDlgBtn kind;
  QMessageBox::StandardButton qt;
  int result;
};

// Standard order and results (the dialog's modal results: 1 OK, 2 Cancel, 3 Abort, ...).
constexpr ButtonKind kButtons[] = {
    {MsgDlgBtn::Yes, QMessageBox::Yes, 6},
    {MsgDlgBtn::No, QMessageBox::No, 7},
    {MsgDlgBtn::OK, QMessageBox::Ok, 1},
    {MsgDlgBtn::Cancel, QMessageBox::Cancel, 2},
    {MsgDlgBtn::Abort, QMessageBox::Abort, 3},
    {MsgDlgBtn::Retry, QMessageBox::Retry, 4},
    {MsgDlgBtn::Ignore, QMessageBox::Ignore, 5},
    {MsgDlgBtn::NoToAll, QMessageBox::NoToAll, 9},
    {MsgDlgBtn::YesToAll, QMessageBox::YesToAll, 10},
    {MsgDlgBtn::Help, QMessageBox::Help, 12},
    {MsgDlgBtn::Close, QMessageBox::Close, 11},
};

constexpr int kCancelResult = 2;

QMessageBox::Icon IconOf(MsgDlgType type) {
  switch (type) {
    case MsgDlgType::Warning:
      return QMessageBox::Warning;
    case MsgDlgType::Error:
      return QMessageBox::Critical;
    case MsgDlgType::Information:
      return QMessageBox::Information;
    case MsgDlgType::Confirmation:
      return QMessageBox::Question;
    case MsgDlgType::Custom:
      break;
  }
  return QMessageBox::NoIcon;
}

QString TitleOf(MsgDlgType type) {
  switch (type) {
    case MsgDlgType::Warning:
      return QObject::tr("Warning");
    case MsgDlgType::Error:
      return QObject::tr("Error");
    case MsgDlgType::Information:
      return QObject::tr("Information");
    case MsgDlgType::Confirmation:
      return QObject::tr("Confirm");
    case MsgDlgType::Custom:
      break;
  }
  return {};
}

// QMessageBox maps its close box to the escape button; the standard dialog answers "cancel" there.
class ChoiceBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool closedByCloseBox = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    closedByCloseBox = true;
    event->accept();
    QDialog::done(kCancelResult);
  }
};

}  // namespace

int ShowChoiceDialog(const QString& Msg, MsgDlgType DlgType, const std::vector<MsgDlgBtn>& Buttons,
                     const QStringList& Captions, QWidget* parent) {
  ChoiceBox box(IconOf(DlgType), TitleOf(DlgType), Msg, QMessageBox::NoButton, parent);
  std::map<QAbstractButton*, int> results;
  qsizetype caption = 0;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* ok = nullptr;
  for (const ButtonKind& kind : kButtons) {
    if (std::find(Buttons.begin(), Buttons.end(), kind.kind) == Buttons.end()) continue;
    QPushButton* button = box.addButton(kind.qt);
    results[button] = kind.result;
    if (caption < Captions.size()) button->setText(Captions[caption++]);
    if (kind.kind == MsgDlgBtn::Yes) yes = button;
    if (kind.kind == MsgDlgBtn::No) no = button;
    if (kind.kind == MsgDlgBtn::Cancel) cancel = button;
    if (kind.kind == MsgDlgBtn::OK) ok = button;
  }
  // Default and cancel buttons as the standard dialog chooses them.
  if (QPushButton* def = ok ? ok : yes) box.setDefaultButton(def);
  if (QPushButton* esc = cancel ? cancel : (no ? no : ok)) box.setEscapeButton(esc);

  box.exec();
  if (box.closedByCloseBox) return kCancelResult;
  const auto found = results.find(box.clickedButton());
  return found == results.end() ? kCancelResult : found->second;
}

}  // namespace ferrovane
