#include "shell/win32/Tsettingsfrm.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "config/SettingsRows.h"
#include "platform/Wipe.h"
#include "platform/win32/Wide.h"
#include "shell/SettingsCommands.h"
#include "shell/win32/EventLoop.h"
#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {
namespace {

constexpr wchar_t kClassName[] = L"Tsettingsfrm";
// Clear of IDOK and IDCANCEL: Enter and Escape reach the window as those, never as a button.
constexpr int kGrid1Id = 101;
constexpr int kButton1Id = 102;
constexpr int kEdit1Id = 103;
constexpr int kButton2Id = 104;
constexpr int kGrid2Id = 105;
constexpr int kButton4Id = 106;
constexpr int kButton3Id = 107;
constexpr wchar_t kPasswordChar = 0x25CF;

SIZE TextExtent(HWND window, HFONT font, const std::string& text) {
  const std::wstring wide = platform::ToWide(text);
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  RECT box{};
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return {box.right, box.bottom};
}

// A heading in its box (given at 96 DPI); where the font needs more room than the box gives, the
// label widens around its centre or from its left edge rather than cut its text.
HWND MakeHeading(HWND parent, const std::string& text, int x, int y, int width, int height,
                 bool centred) {
  HWND label = CreateChild(parent, L"STATIC", text,
                           WS_VISIBLE | SS_NOPREFIX | (centred ? SS_CENTER : SS_LEFT), x, y, width,
                           height, 0);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(HeadingFont()), FALSE);
  const SIZE needed = TextExtent(label, HeadingFont(), text);
  const int boxWidth = std::max(Scale(width), static_cast<int>(needed.cx));
  const int left = centred ? Scale(x) + Scale(width) / 2 - boxWidth / 2 : Scale(x);
  SetWindowPos(label, nullptr, left, Scale(y), boxWidth,
               std::max(Scale(height), static_cast<int>(needed.cy)), SWP_NOZORDER);
  return label;
}

HWND MakeButton(HWND parent, const char* caption, int x, int y, int id, DWORD visible) {
  // Plain push buttons only: Enter in the edit box must not press one behind the user's back.
  return CreateChild(parent, L"BUTTON", caption, BS_PUSHBUTTON | WS_TABSTOP | visible, x, y, 75, 25,
                     id);
}

template <class Rows>
std::vector<std::string> Headings(const char* heading0, const Rows& rows) {
  std::vector<std::string> headings{heading0};
  for (const auto& row : rows) headings.emplace_back(row.heading);
  return headings;
}

// Overwrites the edit box's text in place before emptying it, and drops its undo copy: the text
// may be a password.
void WipeEditBox(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  if (length > 0) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    const std::wstring blank(static_cast<std::size_t>(length), L' ');
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(blank.c_str()));
  }
  SetWindowTextW(edit, L"");
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
}

}  // namespace

Tsettingsfrm::Tsettingsfrm(Modal& modal, const std::string& settingsFile, HWND owner) {
  RegisterWindowClass(kClassName, ObjectWindowProc<Tsettingsfrm>);
  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName, L"Ferrovane - Settings",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner,
                  nullptr, GetModuleHandleW(nullptr), this);
  if (FWindow == nullptr) throw std::runtime_error("Cannot create the settings window.");
  SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  SetClientSize(FWindow, 878, 642);
  CentreOnScreen(FWindow);

  // Created in the order Tab moves through them.
  Label1 = MakeHeading(FWindow, "Connection Data", 160, 24, 174, 25, true);
  StringGrid1 =
      FGrid1.Create(FWindow, kGrid1Id, 32, 64, 553, 217, Headings("Item", kConnRows), "Data");
  Button1 = MakeButton(FWindow, "&Change", 608, 64, kButton1Id, WS_VISIBLE);
  Label2 = CreateChild(FWindow, L"STATIC", "", SS_LEFT | SS_NOPREFIX, 32, 300, 553, 17, 0);
  Edit1 = CreateChild(FWindow, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, 32, 319, 553, 21, kEdit1Id,
                      WS_EX_CLIENTEDGE);
  Button2 = MakeButton(FWindow, "Save", 608, 317, kButton2Id, 0);
  Label3 = MakeHeading(FWindow, "Local Files or Folders", 184, 360, 218, 25, false);
  StringGrid2 = FGrid2.Create(FWindow, kGrid2Id, 32, 408, 553, 169,
                              Headings("File or Folder", kLocalRows), "Local File or Folder");
  Button4 = MakeButton(FWindow, "Find/Change", 608, 408, kButton4Id, WS_VISIBLE);
  Button3 = MakeButton(FWindow, "C&lose", 608, 599, kButton3Id, WS_VISIBLE);
  FFocus = StringGrid1;

  try {
    FCommands = std::make_unique<SettingsCommands>(*this, modal, settingsFile);
  } catch (...) {
    // The window must not outlive the object its procedure reaches.
    DestroyWindow(FWindow);
    throw;
  }
  AddDialogNavigation(FWindow);
}

Tsettingsfrm::~Tsettingsfrm() {
  RemoveDialogNavigation(FWindow);
  FCommands.reset();
  if (IsWindow(FWindow)) DestroyWindow(FWindow);
}

int Tsettingsfrm::ShowModal() {
  return FModal.ShowModal(FWindow);
}

// SettingsView

void Tsettingsfrm::SetCell(Grid grid, int row, const std::string& shown) {
  GridOf(grid).SetValue(row, shown);
}

std::optional<std::pair<int, int>> Tsettingsfrm::SelectedRows(Grid grid) const {
  return GridOf(grid).SelectedRows();
}

void Tsettingsfrm::OpenEdit(const std::string& prompt, const std::string& text, bool masked) {
  SetWindowTextUtf8(Label2, prompt);
  const SIZE size = TextExtent(Label2, UiFont(), prompt);
  SetWindowPos(Label2, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(Label2, SW_SHOW);
  SendMessageW(Edit1, EM_SETPASSWORDCHAR, masked ? kPasswordChar : 0, 0);
  std::wstring wide = platform::ToWide(text);
  SetWindowTextW(Edit1, wide.c_str());
  std::fill(wide.begin(), wide.end(), L'\0');
  InvalidateRect(Edit1, nullptr, TRUE);
  ShowWindow(Edit1, SW_SHOW);
  SetWindowTextW(Button2, L"Save");
  ShowWindow(Button2, SW_SHOW);
}

std::string Tsettingsfrm::EditText() const {
  const int length = GetWindowTextLengthW(Edit1);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  wide.resize(
      static_cast<std::size_t>(std::max(GetWindowTextW(Edit1, wide.data(), length + 1), 0)));
  std::string text = platform::ToUtf8(wide);
  // The text may be a password: no copy left behind but the one handed over.
  platform::WipeBytes(wide.data(), wide.size() * sizeof(wchar_t));
  return text;
}

void Tsettingsfrm::ClearEdit() {
  WipeEditBox(Edit1);
}

void Tsettingsfrm::CloseEdit() {
  ShowWindow(Label2, SW_HIDE);
  ShowWindow(Edit1, SW_HIDE);
  ShowWindow(Button2, SW_HIDE);
  // The focus must not stay in a hidden box.
  if (GetFocus() == Edit1 || GetFocus() == Button2) SetFocus(StringGrid1);
  WipeEditBox(Edit1);
  SendMessageW(Edit1, EM_SETPASSWORDCHAR, 0, 0);
}

// Messages

void Tsettingsfrm::OnCommand(int id) {
  if (FCommands == nullptr) return;
  switch (id) {
    case kButton1Id:
      FCommands->Button1Click();
      break;
    case kButton2Id:
      FCommands->Button2Click();
      break;
    case kButton3Id:
      // A failed save throws past EndModal: the window stays open with all it holds.
      FCommands->Button3Click();
      FModal.EndModal(1);
      break;
    case kButton4Id:
      FCommands->Button4Click();
      break;
    case IDCANCEL:
      // Escape: as the close box.
      FModal.EndModal(2);
      break;
    default:
      break;
  }
}

LRESULT Tsettingsfrm::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Buttons report BN_CLICKED (0), and so does Escape's IDCANCEL; the edit box's
      // notifications are no clicks.
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.hwndFrom == StringGrid1 && StringGrid1 != nullptr) return FGrid1.Notify(header);
      if (header.hwndFrom == StringGrid2 && StringGrid2 != nullptr) return FGrid2.Notify(header);
      return 0;
    }
    case WM_ACTIVATE:
      // As a dialog does: the focus returns to the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window, focus)) FFocus = focus;
      } else {
        SetFocus(FFocus != nullptr && IsWindowVisible(FFocus) ? FFocus : StringGrid1);
      }
      return 0;
    case WM_SETCURSOR:
      if (ShowBusyCursor()) return TRUE;
      break;
    case WM_CLOSE:
      // The close box keeps everything as it is and saves nothing.
      FModal.EndModal(2);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ferrovane::win32
