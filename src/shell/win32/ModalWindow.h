#pragma once
// Shows a top-level window of the program modally, as a form's ShowModal does: its owner takes
// no input meanwhile, the program's loop serves until the window ends its modal run, and the
// owner is enabled again before the window hides, so that activation returns to it. The window
// is hidden, not destroyed: the program's windows live until it ends.

#include <windows.h>

namespace ferrovane::win32 {

class ModalWindow {
 public:
  // Runs modally until EndModal; returns the result given there (2 when the loop ended because
  // the program quits).
  int ShowModal(HWND window);
  // Ends the modal run with `result` (1 OK, 2 cancel); nothing while the window is not modal.
  void EndModal(int result);
  bool Modal() const { return FModal; }

 private:
  bool FModal = false;
  bool FEnded = false;
  int FResult = 0;
};

}  // namespace ferrovane::win32
