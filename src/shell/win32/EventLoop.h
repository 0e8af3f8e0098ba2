#pragma once
// The program's message loop, in the shape of MsgWaitForMultipleObjects + IsDialogMessage: it
// waits for input or for the watch's hand-over, gives keys to the windows that navigate like
// dialogs (Tab, access keys) and to the main window's shortcuts, and dispatches the rest. The
// main loop, the wait of a script run and a modal window's loop are this one loop.

#include <windows.h>

#include <chrono>
#include <functional>

namespace ferrovane::win32 {

// A top-level window whose controls are navigated with Tab and access keys.
void AddDialogNavigation(HWND window);
void RemoveDialogNavigation(HWND window);

// The main window's keyboard shortcuts, translated before the keys reach a control.
void SetShortcuts(HWND window, HACCEL shortcuts);

// Serves messages until WM_QUIT; returns its exit code.
int RunMessageLoop();

// Serves what waits, for at most `budget`; returns early when nothing is left to serve. A WM_QUIT
// met here is posted again for the outer loop, and true is returned.
bool ServePendingMessages(std::chrono::milliseconds budget);

// Serves messages until `done` says so (checked after each message) or WM_QUIT arrives, which is
// then posted again for the outer loop.
void RunLoopUntil(const std::function<bool()>& done);

}  // namespace ferrovane::win32
