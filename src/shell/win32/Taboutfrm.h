#pragma once
// The about window: a short description of the program and "&Close". Created once at start-up,
// shown modally by "&Info" any number of times.

#include <windows.h>

#include "shell/win32/ModalWindow.h"

namespace ferrovane::win32 {

class Taboutfrm {
 public:
  explicit Taboutfrm(HWND owner);
  ~Taboutfrm();
  Taboutfrm(const Taboutfrm&) = delete;
  Taboutfrm& operator=(const Taboutfrm&) = delete;

  int ShowModal() { return FModal.ShowModal(FWindow); }
  HWND Handle() const { return FWindow; }

  HWND Label1 = nullptr;
  HWND Closebtn = nullptr;

  void AttachWindow(HWND window) { FWindow = window; }
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void FormCreate();
  void ClosebtnClick();

  HWND FWindow = nullptr;
  ModalWindow FModal;
};

}  // namespace ferrovane::win32
