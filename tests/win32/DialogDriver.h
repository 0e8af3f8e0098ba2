#pragma once
// Acts on a modal dialog of the test thread while the call that shows it runs: a thread timer
// whose messages the dialog's own modal loop dispatches finds the dialog and presses its buttons
// or keys, as a user would. A dialog still open at the time limit is cancelled, with a failure,
// so that a test whose dialog does not react still ends.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Wide.h"

namespace ferrovane::test {

inline std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

inline std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Windows of a class found by an enumeration; the procedures are stdcall on 32-bit Windows, so
// they are plain functions rather than lambdas.
struct WindowSearch {
  const wchar_t* windowClass;
  bool visibleOnly;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  if ((!search.visibleOnly || IsWindowVisible(window)) && ClassOf(window) == search.windowClass) {
    search.found.push_back(window);
  }
  return TRUE;
}

// The visible top-level windows of this thread of a class.
inline std::vector<HWND> ThreadWindows(const wchar_t* windowClass) {
  WindowSearch search{windowClass, true, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The descendants of `parent` of a class, in creation order.
inline std::vector<HWND> ChildWindows(HWND parent, const wchar_t* windowClass) {
  WindowSearch search{windowClass, false, {}};
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Input as it reaches a dialog from the keyboard: posted to the control with the focus, so that
// the dialog's loop sees it first.
inline HWND KeyTarget(HWND dialog) {
  HWND focus = GetFocus();
  return focus != nullptr && (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
}

inline void PostKey(HWND dialog, UINT key) {
  HWND target = KeyTarget(dialog);
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, key, scan | 1);
  PostMessageW(target, WM_KEYUP, key, scan | 1 | (LPARAM{3} << 30));
}

// Alt+letter: the key as the system posts it with Alt held (context bit set).
inline void PostAltKey(HWND dialog, wchar_t letter) {
  HWND target = KeyTarget(dialog);
  const UINT key = static_cast<UINT>(towupper(letter));
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_SYSKEYDOWN, key, scan | 1 | (LPARAM{1} << 29));
  PostMessageW(target, WM_SYSKEYUP, key, scan | 1 | (LPARAM{1} << 29) | (LPARAM{3} << 30));
}

inline void PressCloseBox(HWND dialog) {
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// A click on a button, posted so that what the click starts runs in the dialog's loop.
inline void ClickButton(HWND button) {
  ASSERT_NE(button, nullptr) << "no such button";
  PostMessageW(button, BM_CLICK, 0, 0);
}

inline void ClickButton(HWND dialog, int id) {
  ClickButton(GetDlgItem(dialog, id));
}

class DialogDriver {
 public:
  // Called on each tick with the dialog, once a window of `windowClass` shows, until it returns
  // true; a step may act over several ticks.
  using Step = std::function<bool(HWND dialog)>;

  explicit DialogDriver(Step step, const wchar_t* windowClass = L"#32770",
                        std::chrono::milliseconds limit = std::chrono::seconds(20))
      : step_(std::move(step)),
        windowClass_(windowClass),
        deadline_(std::chrono::steady_clock::now() + limit) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 30, Tick);
  }

  ~DialogDriver() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }

  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // The step has run to its end.
  bool Done() const { return done_; }
  // The dialog that showed.
  HWND Dialog() const { return dialog_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active_ != nullptr) active_->Serve();
  }

  void Serve() {
    if (std::chrono::steady_clock::now() > deadline_) {
      CancelEverything();
      return;
    }
    if (done_ || inStep_) return;
    if (dialog_ == nullptr || !IsWindow(dialog_)) {
      const std::vector<HWND> shown = ThreadWindows(windowClass_);
      if (shown.empty()) return;
      dialog_ = shown.front();
    }
    // A box on top of the dialog (it is disabled meanwhile) is not the dialog's to answer.
    if (!IsWindowEnabled(dialog_) || !IsWindowVisible(dialog_)) return;
    inStep_ = true;
    done_ = step_(dialog_);
    inStep_ = false;
  }

  // Cancels whatever is still open, topmost box first: the test fails and still ends. One close
  // per window, so that none is left queued for the window's next opening; a window that ignores
  // it gets the cancel command a while later.
  void CancelEverything() {
    const auto now = std::chrono::steady_clock::now();
    for (const wchar_t* windowClass : {L"#32770", windowClass_}) {
      for (HWND window : ThreadWindows(windowClass)) {
        if (!IsWindowEnabled(window)) continue;
        const auto sent =
            std::find_if(cancelled_.begin(), cancelled_.end(),
                         [window](const auto& entry) { return entry.first == window; });
        if (sent == cancelled_.end()) {
          ADD_FAILURE() << "still open at the time limit, closed: "
                        << platform::ToUtf8(ClassOf(window)) << " \""
                        << platform::ToUtf8(TextOf(window)) << "\"";
          cancelled_.emplace_back(window, now);
          PostMessageW(window, WM_CLOSE, 0, 0);
        } else if (now - sent->second > std::chrono::seconds(3)) {
          sent->second = now;
          PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
      }
    }
  }

  inline static DialogDriver* active_ = nullptr;
  Step step_;
  const wchar_t* windowClass_;
  std::chrono::steady_clock::time_point deadline_;
  UINT_PTR timer_ = 0;
  HWND dialog_ = nullptr;
  bool done_ = false;
  bool inStep_ = false;
  std::vector<std::pair<HWND, std::chrono::steady_clock::time_point>> cancelled_;
};

}  // namespace ferrovane::test
