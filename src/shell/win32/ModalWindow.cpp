#include "shell/win32/ModalWindow.h"

#include "shell/win32/EventLoop.h"

namespace ferrovane::win32 {

int ModalWindow::ShowModal(HWND window) {
  HWND owner = GetWindow(window, GW_OWNER);
  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  FModal = true;
  FEnded = false;
  FResult = 2;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  RunLoopUntil([this] { return FEnded; });
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  ShowWindow(window, SW_HIDE);
  if (owner != nullptr) SetForegroundWindow(owner);
  FModal = false;
  return FResult;
}

void ModalWindow::EndModal(int result) {
  if (!FModal) return;
  FResult = result;
  FEnded = true;
}

}  // namespace ferrovane::win32
