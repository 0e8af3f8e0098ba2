#include "shell/win32/Taboutfrm.h"

#include <stdexcept>

#include "platform/win32/Wide.h"
#include "shell/AboutText.h"
#include "shell/win32/EventLoop.h"
#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {
namespace {

constexpr wchar_t kClassName[] = L"Taboutfrm";
constexpr int kCloseId = 1;
constexpr int kButtonWidth = 75;

// Sizes a label to its text, lines as they are: the description never wraps or clips, whatever
// the font's widths.
void FitToText(HWND label) {
  const std::wstring text = platform::ToWide(WindowText(label));
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT needed{};
  DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowPos(label, nullptr, 0, 0, needed.right, needed.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Taboutfrm::Taboutfrm(HWND owner) {
  RegisterWindowClass(kClassName, ObjectWindowProc<Taboutfrm>);
  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName, L"aboutfrm",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner,
                  nullptr, GetModuleHandleW(nullptr), this);
  if (FWindow == nullptr) throw std::runtime_error("Cannot create the about window.");
  SetClientSize(FWindow, 329, 167);
  CentreOnScreen(FWindow);
  Label1 =
      CreateChild(FWindow, L"STATIC", "", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 16, 24, 300, 70, 0);
  Closebtn = CreateChild(FWindow, L"BUTTON", "&Close", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0,
                         115, kButtonWidth, 25, kCloseId);
  FormCreate();
  AddDialogNavigation(FWindow);
}

Taboutfrm::~Taboutfrm() {
  RemoveDialogNavigation(FWindow);
  DestroyWindow(FWindow);
}

void Taboutfrm::FormCreate() {
  // Centred on the window's outer width, as the button's left edge is measured from the frame.
  const int outerWidth = OuterSizeOf(FWindow).cx;
  const int buttonWidth = Scale(kButtonWidth);
  RECT button{};
  GetWindowRect(Closebtn, &button);
  POINT top{0, button.top};
  ScreenToClient(FWindow, &top);
  SetWindowPos(Closebtn, nullptr, outerWidth / 2 - buttonWidth / 2, top.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextUtf8(Label1, kAboutText);
  FitToText(Label1);
}

void Taboutfrm::ClosebtnClick() {
  FModal.EndModal(2);
}

LRESULT Taboutfrm::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kCloseId || LOWORD(wParam) == IDCANCEL) ClosebtnClick();
      return 0;
    case WM_CLOSE:
      ClosebtnClick();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ferrovane::win32
