// The about window: its texts and layout, and every way of closing it, each at a new opening.
#include "shell/win32/Taboutfrm.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "DialogDriver.h"
#include "platform/win32/Wide.h"
#include "shell/AboutText.h"
#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {
namespace {

using test::DialogDriver;

RECT ClientRectOf(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The space the label's lines take in its font, unwrapped.
SIZE TextExtent(HWND label) {
  const std::wstring text = platform::ToWide(WindowText(label));
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT needed{};
  DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return {needed.right, needed.bottom};
}

// A top-level window standing for the main window, which the about window disables meanwhile.
class OwnerWindow {
 public:
  OwnerWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~OwnerWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

TEST(AboutWindowTest, ShowsTheDescriptionWithTheCloseButtonCentred) {
  OwnerWindow owner;
  Taboutfrm about(owner.get());
  EXPECT_EQ(WindowText(about.Handle()), "aboutfrm");
  RECT client{};
  GetClientRect(about.Handle(), &client);
  EXPECT_EQ(client.right, Scale(329));
  EXPECT_EQ(client.bottom, Scale(167));
  EXPECT_EQ(WindowText(about.Label1), kAboutText);
  const RECT label = ClientRectOf(about.Label1);
  EXPECT_EQ(label.left, Scale(16));
  EXPECT_EQ(label.top, Scale(24));
  const SIZE text = TextExtent(about.Label1);
  EXPECT_GE(label.right - label.left, text.cx) << "no line wraps";
  EXPECT_GE(label.bottom - label.top, text.cy) << "no line is cut off";
  EXPECT_LE(label.right, client.right) << "inside the window";
  EXPECT_EQ(WindowText(about.Closebtn), "&Close");

  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(about.Label1, WM_GETFONT, 0, 0)), sizeof font,
             &font);
  EXPECT_STREQ(font.lfFaceName, L"Tahoma");
  EXPECT_EQ(font.lfHeight, -MulDiv(8, Scale(96), 72)) << "8 points";

  // Each way of closing at an opening of its own: the button is centred at every one.
  struct Way {
    const char* name;
    std::function<void(HWND)> close;
  };
  const Way ways[] = {
      {"&Close", [&](HWND) { test::ClickButton(about.Closebtn); }},
      {"Alt+C", [](HWND w) { test::PostAltKey(w, L'c'); }},
      {"close box", test::PressCloseBox},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    RECT button{};
    int outerWidth = 0;
    bool ownerDisabled = false;
    DialogDriver driver(
        [&](HWND window) {
          button = ClientRectOf(about.Closebtn);
          outerWidth = OuterSizeOf(window).cx;
          ownerDisabled = !IsWindowEnabled(owner.get());
          way.close(window);
          return true;
        },
        L"Taboutfrm");
    about.ShowModal();
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(IsWindowVisible(about.Handle()));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.get()));
    const int width = button.right - button.left;
    EXPECT_EQ(width, Scale(75));
    EXPECT_EQ(button.bottom - button.top, Scale(25));
    EXPECT_EQ(button.top, Scale(115));
    EXPECT_EQ(button.left, outerWidth / 2 - width / 2) << ": centred on the outer width";
  }
}

}  // namespace
}  // namespace ferrovane::win32
