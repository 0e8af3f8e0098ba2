#pragma once
// Drives the settings window as a user would: clicks into grid cells, typing, button clicks.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <string>

#include "ScopedEnv.h"
#include "ScriptedModal.h"
#include "TempDir.h"
#include "shell/qt/Tsettingsfrm.h"

namespace ferrovane::test {

inline void ClickCell(QTableWidget* grid, int row, int col, Qt::KeyboardModifiers mods = {}) {
  const QRect cell = grid->visualRect(grid->model()->index(row, col));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, cell.center());
}

// Clicks the first cell and shift-clicks the last: a contiguous range.
inline void SelectRange(QTableWidget* grid, int top, int bottom, int col = 1) {
  ClickCell(grid, top, col);
  if (bottom != top) ClickCell(grid, bottom, col, Qt::ShiftModifier);
}

class SettingsWindowTest : public ::testing::Test {
 protected:
  std::string file() const { return (dir_ / "Ferrovane.xml").string(); }
  void writeSettings(const std::string& body) {
    WriteFile(file(), "<Configuration>" + body + "</Configuration>");
  }
  std::unique_ptr<Tsettingsfrm> open() {
    auto window = std::make_unique<Tsettingsfrm>(modal_, file());
    window->show();
    return window;
  }
  // "&Change" on the given rows of the upper grid, then the typed text replaces the edit box's.
  static void Edit(Tsettingsfrm& w, int row, const QString& typed) {
    SelectRange(w.StringGrid1, row, row);
    w.Button1->click();
    w.Edit1->clear();
    QTest::keyClicks(w.Edit1, typed);
    w.Button2->click();
  }
  static bool EditOpen(const Tsettingsfrm& w) {
    return !w.Label2->isHidden() && !w.Edit1->isHidden() && !w.Button2->isHidden();
  }

  TempDir dir_;
  ScriptedModal modal_;
};

}  // namespace ferrovane::test
