#include "shell/win32/HandoverPoster.h"

#include <stdexcept>

#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {
namespace {

constexpr UINT kServeHandover = WM_APP + 1;
constexpr wchar_t kClassName[] = L"FerrovaneHandover";

}  // namespace

HandoverPoster::HandoverPoster(PumpHandover& handover) : handover_(handover) {
  RegisterWindowClass(kClassName, ObjectWindowProc<HandoverPoster>);
  CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                  GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) throw std::runtime_error("Cannot create the hand-over window.");
  Arm();
}

HandoverPoster::~HandoverPoster() {
  Disarm();
  DestroyWindow(window_);
}

void HandoverPoster::Arm() {
  RegisterWaitForSingleObject(&wait_, reinterpret_cast<HANDLE>(handover_.WakeHandle()), Fired, this,
                              INFINITE, WT_EXECUTEONLYONCE);
}

void HandoverPoster::Disarm() {
  if (wait_ == nullptr) return;
  // Waits for a callback in progress, so none posts to a window that is gone.
  UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  wait_ = nullptr;
}

void CALLBACK HandoverPoster::Fired(void* self, BOOLEAN /*timedOut*/) {
  PostMessageW(static_cast<HandoverPoster*>(self)->window_, kServeHandover, 0, 0);
}

LRESULT HandoverPoster::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kServeHandover) return DefWindowProcW(window, message, wParam, lParam);
  Disarm();
  // Armed again also when a job throws: the error goes on to the handler that catches it.
  struct Rearm {
    HandoverPoster& poster;
    ~Rearm() { poster.Arm(); }
  } rearm{*this};
  handover_.Pump();
  return 0;
}

}  // namespace ferrovane::win32
