#include "shell/win32/RunProgressArea.h"

#include <commctrl.h>

#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {
namespace {

constexpr int kBarWidth = 50;
constexpr int kFiguresWidth = 120;
constexpr int kElapsedWidth = 40;
constexpr int kCancelWidth = 50;
constexpr int kGap = 6;

}  // namespace

RunProgressArea::RunProgressArea(HWND statusBar)
    : FBar(CreateChild(statusBar, PROGRESS_CLASSW, "", PBS_MARQUEE, 0, 0, kBarWidth, 14, 0)),
      FFigures(CreateChild(statusBar, L"STATIC", "", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0,
                           kFiguresWidth, 16, 0)),
      FElapsed(CreateChild(statusBar, L"STATIC", "", SS_LEFT | SS_CENTERIMAGE, 0, 0, kElapsedWidth,
                           16, 0)),
      FCancel(CreateChild(statusBar, L"BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 0,
                          kCancelWidth, 16, kCancelId)) {}

int RunProgressArea::Width() {
  return Scale(kBarWidth + kFiguresWidth + kElapsedWidth + kCancelWidth + 4 * kGap);
}

void RunProgressArea::Place(const RECT& room) {
  const int height = room.bottom - room.top - 2;
  int x = room.left + Scale(kGap);
  const auto place = [&](HWND control, int width) {
    SetWindowPos(control, nullptr, x, room.top + 1, Scale(width), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    x += Scale(width + kGap);
  };
  place(FBar, kBarWidth);
  place(FFigures, kFiguresWidth);
  place(FElapsed, kElapsedWidth);
  place(FCancel, kCancelWidth);
}

void RunProgressArea::SetVisible(bool visible) {
  FVisible = visible;
  SendMessageW(FBar, PBM_SETMARQUEE, visible ? TRUE : FALSE, 30);
  for (HWND control : {FBar, FFigures, FElapsed, FCancel}) {
    ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
  }
}

void RunProgressArea::Show(const RunFigures& figures) {
  SetWindowTextUtf8(FFigures, figures.figures);
  SetWindowTextUtf8(FElapsed, figures.elapsed);
  EnableWindow(FCancel, figures.cancelling ? FALSE : TRUE);
}

std::string RunProgressArea::FiguresText() const {
  return WindowText(FFigures);
}

std::string RunProgressArea::ElapsedText() const {
  return WindowText(FElapsed);
}

bool RunProgressArea::CancelEnabled() const {
  return IsWindowEnabled(FCancel) != FALSE;
}

}  // namespace ferrovane::win32
