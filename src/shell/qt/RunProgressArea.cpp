#include "shell/qt/RunProgressArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace ferrovane {
namespace {

constexpr int kBarWidth = 50;
constexpr int kFiguresWidth = 110;
constexpr int kElapsedWidth = 40;

}  // namespace

RunProgressArea::RunProgressArea(QWidget* parent, std::function<void()> onCancel)
    : QWidget(parent) {
  setObjectName("RunProgress");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  FBar = new QProgressBar(this);
  FBar->setObjectName("RunProgressBar");
  FBar->setRange(0, 0);  // busy: how much is left is not known
  FBar->setTextVisible(false);
  FBar->setFixedWidth(kBarWidth);
  FFigures = new QLabel(this);
  FFigures->setObjectName("RunProgressFigures");
  FFigures->setMinimumWidth(kFiguresWidth);
  FElapsed = new QLabel(this);
  FElapsed->setObjectName("RunProgressElapsed");
  FElapsed->setMinimumWidth(kElapsedWidth);
  FCancel = new QToolButton(this);
  FCancel->setObjectName("RunProgressCancel");
  FCancel->setText("Cancel");
  FCancel->setToolTip("End the running transfer (Esc)");
  FCancel->setAutoRaise(true);
  layout->addWidget(FBar);
  layout->addWidget(FFigures);
  layout->addWidget(FElapsed);
  layout->addWidget(FCancel);
  connect(FCancel, &QToolButton::clicked, this, std::move(onCancel));
  hide();
}

void RunProgressArea::Show(const RunFigures& figures) {
  FFigures->setText(QString::fromStdString(figures.figures));
  FElapsed->setText(QString::fromStdString(figures.elapsed));
  FCancel->setEnabled(!figures.cancelling);
}

QString RunProgressArea::FiguresText() const {
  return FFigures->text();
}

QString RunProgressArea::ElapsedText() const {
  return FElapsed->text();
}

}  // namespace ferrovane
