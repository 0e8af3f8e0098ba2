#pragma once
// A two-column grid of the settings window on a report list view: row 0 and column 0 are fixed
// headings drawn like a string grid's fixed cells, column 1 holds the values. Only value rows can
// be selected, always as one run of adjacent rows: a click picks a row, shift-click or a drag
// extends from the row clicked first. A click on the heading row, or a key that would move onto
// it, leaves the selection as it was, so the buttons beside the grid still act on it.

#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ferrovane::win32 {

class SettingsGrid {
 public:
  SettingsGrid() = default;
  ~SettingsGrid();
  SettingsGrid(const SettingsGrid&) = delete;
  SettingsGrid& operator=(const SettingsGrid&) = delete;

  // Makes the grid at a place given at 96 DPI: `headings` has one text per row, row 0 first;
  // `heading1` is the value column's heading. Row 1 starts selected.
  HWND Create(HWND parent, int id, int x, int y, int width, int height,
              const std::vector<std::string>& headings, const std::string& heading1);
  HWND Handle() const { return FList; }

  void SetValue(int row, const std::string& text);
  // The first and last selected value row.
  std::optional<std::pair<int, int>> SelectedRows() const;
  // Selects rows first..last (either order, clamped to the value rows); `last` gets the focus.
  void Select(int first, int last);

  // The parent passes its notifications from the grid on: custom draw, and item changes, which
  // are refused when they would select or focus the heading row.
  LRESULT Notify(const NMHDR& header);

 private:
  int RowCount() const;
  int RowAt(int y) const;
  int FocusedRow() const;
  void SetRowHeight(int height);
  void Press(int row, bool extend);
  bool KeyDown(WPARAM key);
  LRESULT Draw(NMLVCUSTOMDRAW& draw) const;
  static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR self);

  HWND FList = nullptr;
  HIMAGELIST FRowHeight = nullptr;
  int FAnchor = 1;  // the row a shift-click or a drag extends from
  bool FDragging = false;
};

}  // namespace ferrovane::win32
