#pragma once
// The status bar's progress area while a script run waits: a busy bar, the files transferred so
// far with their bytes (followed in the run's log), the time since the run started, and a Cancel
// button. Hidden while no run waits.

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "winscp/RunProgress.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace ferrovane {

class RunProgressArea : public QWidget {
  Q_OBJECT
 public:
  explicit RunProgressArea(QWidget* parent);
  ~RunProgressArea() override;

  // Starts following a run logging to `logPath`; the window shows and hides the area.
  void Begin(const std::string& logPath);
  // Takes in what the log gained and the time passed; called on every look at the runner.
  void Refresh();
  void End();

  void RequestCancel();
  bool CancelRequested() const { return FCancelRequested; }

  QString FiguresText() const;
  QString ElapsedText() const;
  QToolButton* CancelButton() const { return FCancel; }

 private:
  QProgressBar* FBar;
  QLabel* FFigures;
  QLabel* FElapsed;
  QToolButton* FCancel;
  QElapsedTimer FClock;
  std::unique_ptr<LogFollower> FLog;
  bool FCancelRequested = false;
};

}  // namespace ferrovane
