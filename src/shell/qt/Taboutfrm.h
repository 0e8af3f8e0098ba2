#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace ferrovane {

// The about window: a short description and a centred close button.
class Taboutfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Taboutfrm(QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* Closebtn;

 private:
  void FormCreate();
  void ClosebtnClick();
};

}  // namespace ferrovane
