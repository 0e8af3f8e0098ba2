#include "shell/qt/Taboutfrm.h"

#include <QLabel>
#include <QPushButton>

#include "shell/AboutText.h"

namespace ferrovane {

Taboutfrm::Taboutfrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("aboutfrm");
  setFont(QFont("Tahoma", 8));
  resize(329, 167);
  Label1 = new QLabel(this);
  Label1->move(16, 24);
  Closebtn = new QPushButton("&Close", this);
  Closebtn->setGeometry(0, 115, 75, 25);
  connect(Closebtn, &QPushButton::clicked, this, &Taboutfrm::ClosebtnClick);
  FormCreate();
}

void Taboutfrm::FormCreate() {
  Closebtn->move(frameGeometry().width() / 2 - Closebtn->width() / 2, Closebtn->y());
  Label1->setText(kAboutText);
  Label1->adjustSize();
}

void Taboutfrm::ClosebtnClick() {
  close();
}

}  // namespace ferrovane
