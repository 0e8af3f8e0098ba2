#include "shell/win32/EventLoop.h"

#include <algorithm>
#include <vector>

#include "watch/WatchThread.h"

namespace ferrovane::win32 {
namespace {

std::vector<HWND>& NavigatedWindows() {
  static std::vector<HWND> windows;
  return windows;
}

HWND gShortcutWindow = nullptr;
HACCEL gShortcuts = nullptr;

void Dispatch(MSG& message) {
  if (gShortcuts != nullptr &&
      (message.hwnd == gShortcutWindow || IsChild(gShortcutWindow, message.hwnd))) {
    if (TranslateAcceleratorW(gShortcutWindow, gShortcuts, &message)) return;
  }
  for (HWND window : NavigatedWindows()) {
    if (IsWindowVisible(window) && IsWindowEnabled(window) &&
        (message.hwnd == window || IsChild(window, message.hwnd)) &&
        IsDialogMessageW(window, &message)) {
      return;
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

HANDLE WakeHandle() {
  return reinterpret_cast<HANDLE>(WatchHandover().WakeHandle());
}

// Waits up to `timeout` ms for input or a hand-over and serves the hand-over at once.
void WaitForWork(DWORD timeout) {
  HANDLE wake = WakeHandle();
  const DWORD woke =
      MsgWaitForMultipleObjectsEx(1, &wake, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (woke == WAIT_OBJECT_0) WatchHandover().Pump();
}

}  // namespace

void AddDialogNavigation(HWND window) {
  NavigatedWindows().push_back(window);
}

void RemoveDialogNavigation(HWND window) {
  auto& windows = NavigatedWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

void SetShortcuts(HWND window, HACCEL shortcuts) {
  gShortcutWindow = window;
  gShortcuts = shortcuts;
}

int RunMessageLoop() {
  for (;;) {
    WaitForWork(INFINITE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
      Dispatch(message);
    }
  }
}

bool ServePendingMessages(std::chrono::milliseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  WatchHandover().Pump();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return true;
    }
    Dispatch(message);
    if (std::chrono::steady_clock::now() >= end) break;
  }
  return false;
}

void RunLoopUntil(const std::function<bool()>& done) {
  while (!done()) {
    WaitForWork(INFINITE);
    MSG message;
    while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      Dispatch(message);
    }
  }
}

}  // namespace ferrovane::win32
