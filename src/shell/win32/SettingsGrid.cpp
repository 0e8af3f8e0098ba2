#include "shell/win32/SettingsGrid.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/win32/Wide.h"
#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {
namespace {

constexpr int kHeadingWidth = 133;
constexpr int kRowHeight = 24;

std::wstring ItemText(HWND list, int row, int column) {
  std::wstring text(1024, L'\0');
  ListView_GetItemText(list, row, column, text.data(), static_cast<int>(text.size()));
  text.resize(wcslen(text.c_str()));
  return text;
}

}  // namespace

SettingsGrid::~SettingsGrid() {
  // The list shares its image list (LVS_SHAREIMAGELISTS): it is ours to free, after the list.
  if (IsWindow(FList)) DestroyWindow(FList);
  if (FRowHeight != nullptr) ImageList_Destroy(FRowHeight);
}

HWND SettingsGrid::Create(HWND parent, int id, int x, int y, int width, int height,
                          const std::vector<std::string>& headings, const std::string& heading1) {
  FList = CreateChild(parent, WC_LISTVIEWW, "",
                      WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER |
                          LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                      x, y, width, height, id, WS_EX_CLIENTEDGE);
  if (FList == nullptr) return nullptr;
  // Full-row select also makes the list's own hit test find the value column.
  ListView_SetExtendedListViewStyle(FList, LVS_EX_FULLROWSELECT);

  RECT client{};
  GetClientRect(FList, &client);
  const int widths[2] = {Scale(kHeadingWidth),
                         std::max(static_cast<int>(client.right) - Scale(kHeadingWidth), 1)};
  for (int column = 0; column < 2; ++column) {
    LVCOLUMNW columnInfo{};
    columnInfo.mask = LVCF_WIDTH | LVCF_SUBITEM;
    columnInfo.cx = widths[column];
    columnInfo.iSubItem = column;
    ListView_InsertColumn(FList, column, &columnInfo);
  }
  for (std::size_t row = 0; row < headings.size(); ++row) {
    std::wstring text = platform::ToWide(headings[row]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(row);
    item.pszText = text.data();
    ListView_InsertItem(FList, &item);
  }
  std::wstring text = platform::ToWide(heading1);
  ListView_SetItemText(FList, 0, 1, text.data());
  SetRowHeight(Scale(kRowHeight));
  SetWindowSubclass(FList, ListProc, 0, reinterpret_cast<DWORD_PTR>(this));
  Select(1, 1);
  return FList;
}

// A report list makes its rows as high as its small images (plus a padding of its own): an image
// list of blank images sets the height. The padding differs between list versions, so the height
// is measured and the images corrected once.
void SettingsGrid::SetRowHeight(int height) {
  int imageHeight = height - 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    HIMAGELIST images = ImageList_Create(1, imageHeight, ILC_COLOR, 0, 1);
    ListView_SetImageList(FList, images, LVSIL_SMALL);
    if (FRowHeight != nullptr) ImageList_Destroy(FRowHeight);
    FRowHeight = images;
    RECT row{};
    if (!ListView_GetItemRect(FList, 0, &row, LVIR_BOUNDS)) return;
    const int measured = row.bottom - row.top;
    if (measured == height || imageHeight + height - measured < 1) return;
    imageHeight += height - measured;
  }
}

void SettingsGrid::SetValue(int row, const std::string& text) {
  std::wstring wide = platform::ToWide(text);
  ListView_SetItemText(FList, row, 1, wide.data());
}

std::optional<std::pair<int, int>> SettingsGrid::SelectedRows() const {
  std::optional<std::pair<int, int>> rows;
  for (int row = ListView_GetNextItem(FList, 0, LVNI_SELECTED); row > 0;
       row = ListView_GetNextItem(FList, row, LVNI_SELECTED)) {
    if (!rows) rows.emplace(row, row);
    rows->second = row;
  }
  return rows;
}

int SettingsGrid::RowCount() const {
  return ListView_GetItemCount(FList);
}

// The row under client height `y`; -1 below the last.
int SettingsGrid::RowAt(int y) const {
  for (int row = 0; row < RowCount(); ++row) {
    RECT bounds{};
    if (ListView_GetItemRect(FList, row, &bounds, LVIR_BOUNDS) && bounds.top <= y &&
        y < bounds.bottom) {
      return row;
    }
  }
  return -1;
}

int SettingsGrid::FocusedRow() const {
  return std::max(ListView_GetNextItem(FList, -1, LVNI_FOCUSED), 1);
}

void SettingsGrid::Select(int first, int last) {
  const int lastRow = RowCount() - 1;
  if (lastRow < 1) return;
  first = std::clamp(first, 1, lastRow);
  last = std::clamp(last, 1, lastRow);
  FAnchor = first;
  // Row by row rather than "none, then these": no moment without a selection.
  for (int row = 1; row <= lastRow; ++row) {
    const bool inside = std::min(first, last) <= row && row <= std::max(first, last);
    ListView_SetItemState(FList, row, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  ListView_SetItemState(FList, last, LVIS_FOCUSED, LVIS_FOCUSED);
  ListView_EnsureVisible(FList, last, FALSE);
}

void SettingsGrid::Press(int row, bool extend) {
  Select(extend ? FAnchor : row, row);
}

// The moving keys end on a value row; with Shift they extend the selection from its anchor. The
// list's own handling would step onto the heading row.
bool SettingsGrid::KeyDown(WPARAM key) {
  const int lastRow = RowCount() - 1;
  const int current = FocusedRow();
  const int page = std::max(ListView_GetCountPerPage(FList), 1);
  int target = current;
  switch (key) {
    case VK_UP:
      target = current - 1;
      break;
    case VK_DOWN:
      target = current + 1;
      break;
    case VK_PRIOR:
      target = current - page;
      break;
    case VK_NEXT:
      target = current + page;
      break;
    case VK_HOME:
      target = 1;
      break;
    case VK_END:
      target = lastRow;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_SPACE:
      // One column of values, nothing to move to; and the list's Space would collapse the
      // selection, Ctrl+Space empty it.
      return true;
    case 'A':
      if (GetKeyState(VK_CONTROL) >= 0) return false;
      Select(1, lastRow);
      return true;
    default:
      return false;
  }
  target = std::clamp(target, 1, std::max(lastRow, 1));
  Select(GetKeyState(VK_SHIFT) < 0 ? FAnchor : target, target);
  return true;
}

LRESULT SettingsGrid::Notify(const NMHDR& header) {
  switch (header.code) {
    case NM_CUSTOMDRAW:
      return Draw(reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header)));
    case LVN_ITEMCHANGING: {
      // Whatever the list does on its own (select all, a key it handles) stops at the heading row.
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      const bool takes = (change.uChanged & LVIF_STATE) != 0 &&
                         (change.uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) != 0;
      return takes && change.iItem <= 0 ? TRUE : FALSE;
    }
    default:
      return 0;
  }
}

// Each row drawn as a string grid's: the heading column and row on the button face, the value
// cell highlighted when selected, a line at each cell's right and bottom edge.
LRESULT SettingsGrid::Draw(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const int row = static_cast<int>(draw.nmcd.dwItemSpec);
  HDC dc = draw.nmcd.hdc;
  RECT bounds{};
  if (!ListView_GetItemRect(FList, row, &bounds, LVIR_BOUNDS)) return CDRF_DODEFAULT;
  const UINT state = ListView_GetItemState(FList, row, LVIS_SELECTED | LVIS_FOCUSED);
  const bool selected = row > 0 && (state & LVIS_SELECTED) != 0;
  const bool focused = row > 0 && (state & LVIS_FOCUSED) != 0 && GetFocus() == FList;
  HGDIOBJ oldFont =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  int left = bounds.left;
  for (int column = 0; column < 2; ++column) {
    const int right = left + ListView_GetColumnWidth(FList, column);
    const RECT cell{left, bounds.top, right, bounds.bottom};
    RECT inner{cell.left, cell.top, cell.right - 1, cell.bottom - 1};
    const bool fixed = column == 0 || row == 0;
    const bool highlight = !fixed && selected;
    FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &inner,
             GetSysColorBrush(fixed       ? COLOR_BTNFACE
                              : highlight ? COLOR_HIGHLIGHT
                                          : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(fixed       ? COLOR_BTNTEXT
                                 : highlight ? COLOR_HIGHLIGHTTEXT
                                             : COLOR_WINDOWTEXT));
    const std::wstring text = ItemText(FList, row, column);
    RECT textRect{inner.left + Scale(4), inner.top, inner.right - Scale(2), inner.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (column == 1 && focused) DrawFocusRect(dc, &inner);
    left = right;
  }
  SelectObject(dc, oldFont);
  return CDRF_SKIPDEFAULT;
}

LRESULT CALLBACK SettingsGrid::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self) {
  auto* grid = reinterpret_cast<SettingsGrid*>(self);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The list's own click would select the heading row or empty the selection; the heading
      // row and the room below the rows take no click at all.
      const int row = grid->RowAt(GET_Y_LPARAM(lParam));
      if (row <= 0) return 0;
      SetFocus(list);
      grid->Press(row, (wParam & MK_SHIFT) != 0);
      grid->FDragging = true;
      SetCapture(list);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!grid->FDragging) break;
      if ((wParam & MK_LBUTTON) != 0) {
        const int y = GET_Y_LPARAM(lParam);
        int row = grid->RowAt(y);
        if (row < 0) {
          RECT first{};
          ListView_GetItemRect(list, 0, &first, LVIR_BOUNDS);
          row = y < first.top ? 1 : grid->RowCount() - 1;
        }
        grid->Select(grid->FAnchor, row);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!grid->FDragging) break;
      grid->FDragging = false;
      ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      grid->FDragging = false;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      SetFocus(list);
      return 0;
    case WM_KEYDOWN:
      if (grid->KeyDown(wParam)) return 0;
      break;
    case WM_CHAR:
      // No search by typing: the first letters of "Item" would jump onto the heading row.
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(list, ListProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace ferrovane::win32
