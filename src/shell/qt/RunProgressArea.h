#pragma once
// The status bar's progress area while a script run waits: a busy bar, the files transferred so
// far with their bytes, the time since the run started, and a Cancel button. Hidden while no run
// waits; the commands give it its texts.

#include <QWidget>
#include <functional>

#include "shell/MainView.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace ferrovane {

class RunProgressArea : public QWidget {
  Q_OBJECT
 public:
  // `onCancel` runs when the Cancel button is clicked.
  RunProgressArea(QWidget* parent, std::function<void()> onCancel);

  void Show(const RunFigures& figures);

  QString FiguresText() const;
  QString ElapsedText() const;
  QToolButton* CancelButton() const { return FCancel; }

 private:
  QProgressBar* FBar;
  QLabel* FFigures;
  QLabel* FElapsed;
  QToolButton* FCancel;
};

}  // namespace ferrovane
