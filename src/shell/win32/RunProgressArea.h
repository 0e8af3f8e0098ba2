#pragma once
// The progress area right of the status panels while a run waits: a busy bar, the files and
// bytes so far, the time since the start, and Cancel. Its controls are children of the status
// bar; Cancel's click reaches the status bar's parent as its command.

#include <windows.h>

#include <string>

#include "shell/MainView.h"

namespace ferrovane::win32 {

class RunProgressArea {
 public:
  static constexpr int kCancelId = 40;

  explicit RunProgressArea(HWND statusBar);

  // The width the area takes at the right of the status bar.
  static int Width();
  // Places the area in the status bar's rectangle `room`.
  void Place(const RECT& room);
  void SetVisible(bool visible);
  void Show(const RunFigures& figures);

  bool Visible() const { return FVisible; }
  std::string FiguresText() const;
  std::string ElapsedText() const;
  bool CancelEnabled() const;
  HWND CancelButton() const { return FCancel; }

 private:
  HWND FBar;
  HWND FFigures;
  HWND FElapsed;
  HWND FCancel;
  bool FVisible = false;
};

}  // namespace ferrovane::win32
