#include "shell/qt/ChoiceDialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace ferrovane {
namespace {

QMessageBox::StandardButton QtButtonOf(MsgDlgBtn kind) {
  switch (kind) {
    case MsgDlgBtn::Yes:
      return QMessageBox::Yes;
    case MsgDlgBtn::No:
      return QMessageBox::No;
    case MsgDlgBtn::OK:
      return QMessageBox::Ok;
    case MsgDlgBtn::Cancel:
      return QMessageBox::Cancel;
    case MsgDlgBtn::Abort:
      return QMessageBox::Abort;
    case MsgDlgBtn::Retry:
      return QMessageBox::Retry;
    case MsgDlgBtn::Ignore:
      return QMessageBox::Ignore;
    case MsgDlgBtn::NoToAll:
      return QMessageBox::NoToAll;
    case MsgDlgBtn::YesToAll:
      return QMessageBox::YesToAll;
    case MsgDlgBtn::Help:
      return QMessageBox::Help;
    case MsgDlgBtn::Close:
      break;
  }
  return QMessageBox::Close;
}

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

// QMessageBox maps its close box to the escape button; the standard dialog answers "cancel" there.
class ChoiceBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool closedByCloseBox = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    closedByCloseBox = true;
    event->accept();
    QDialog::done(kChoiceCancelResult);
  }
};

}  // namespace

int ShowChoiceDialog(const QString& Msg, MsgDlgType DlgType, const std::vector<MsgDlgBtn>& Buttons,
                     const QStringList& Captions, QWidget* parent) {
  ChoiceBox box(IconOf(DlgType), QString::fromUtf8(ChoiceDialogTitle(DlgType)), Msg,
                QMessageBox::NoButton, parent);
  std::vector<std::string> captions;
  for (const QString& caption : Captions) captions.push_back(caption.toStdString());
  std::map<QAbstractButton*, int> results;
  for (const ChoiceButton& made : ChoiceButtons(Buttons, captions)) {
    QPushButton* button = box.addButton(QtButtonOf(made.kind));
    button->setText(QString::fromStdString(made.caption));
    results[button] = made.result;
    if (made.isDefault) box.setDefaultButton(button);
    if (made.isCancel) box.setEscapeButton(button);
  }
  box.exec();
  if (box.closedByCloseBox) return kChoiceCancelResult;
  const auto found = results.find(box.clickedButton());
  return found == results.end() ? kChoiceCancelResult : found->second;
}

}  // namespace ferrovane
