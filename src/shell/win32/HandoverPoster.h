#pragma once
// Serves the watch's hand-over also inside modal loops that are not the program's own
// (MessageBoxW, the file and folder dialogs): a thread-pool wait on the hand-over's wake handle
// posts a message to a message-only window, whose procedure runs the waiting jobs on the main
// thread. The wait fires once and is armed again after each serving, so a raised handle that
// waits for the main thread does not flood the queue.

#include <windows.h>

#include "watch/MainThreadHandover.h"

namespace ferrovane::win32 {

class HandoverPoster {
 public:
  // Create it on the main thread; `handover` must outlive it.
  explicit HandoverPoster(PumpHandover& handover);
  ~HandoverPoster();
  HandoverPoster(const HandoverPoster&) = delete;
  HandoverPoster& operator=(const HandoverPoster&) = delete;

  void AttachWindow(HWND window) { window_ = window; }
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Arm();
  void Disarm();
  static void CALLBACK Fired(void* self, BOOLEAN timedOut);

  PumpHandover& handover_;
  HWND window_ = nullptr;
  HANDLE wait_ = nullptr;
};

}  // namespace ferrovane::win32
