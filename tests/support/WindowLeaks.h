#pragma once
// The main window's share of the leak check: its message pane and both status panels.

#include <QPlainTextEdit>

#include "SecretLeaks.h"
#include "shell/qt/TForm1.h"

namespace ferrovane::test {

inline LeakCheck& WindowTexts(LeakCheck& check, const TForm1& form) {
  check.Text("the message pane", form.MemoText().toStdString());
  for (int panel = 0; panel < 2; ++panel) {
    check.Text("status panel " + std::to_string(panel), form.StatusPanelText(panel).toStdString());
  }
  return check;
}

}  // namespace ferrovane::test
