#pragma once
// The Windows shell's error boxes in tests that start a program that cannot be started.

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string_view>
#include <thread>
#endif

namespace ferrovane::test {

#ifdef _WIN32
// When it cannot start a program, the Windows shell says so in a message box that waits for a
// click. While in scope, every such box of this process is closed and counted, so that no test
// waits for a click that never comes.
class ShellErrorBoxes {
 public:
  ShellErrorBoxes()
      : watcher_([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
            EnumWindows(&CloseBox, reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  int shown() const { return shown_.load(); }

 private:
  static BOOL CALLBACK CloseBox(HWND window, LPARAM self) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (process == GetCurrentProcessId() && std::wstring_view(className) == L"#32770") {
      PostMessageW(window, WM_CLOSE, 0, 0);
      ++reinterpret_cast<ShellErrorBoxes*>(self)->shown_;
    }
    return TRUE;
  }

  std::atomic<int> shown_{0};
  std::jthread watcher_;  // last: stopped and joined before the counter goes
};
#else
class ShellErrorBoxes {};  // the shell's boxes are a Windows matter
#endif

}  // namespace ferrovane::test
