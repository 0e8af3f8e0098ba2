#pragma once
// What the settings window's commands need from a window: two grids of values (their first row
// and column are headings) and one edit box with its prompt. The Qt window implements it; a test
// records it.

#include <optional>
#include <string>
#include <utility>

namespace ferrovane {

class SettingsView {
 public:
  enum class Grid { Connection, Local };

  virtual ~SettingsView() = default;

  // Shows `shown` in the value cell of `row` (1 and down).
  virtual void SetCell(Grid grid, int row, const std::string& shown) = 0;
  // The first and last row of the selection rectangle when it takes in the value column; nothing
  // when it does not.
  virtual std::optional<std::pair<int, int>> SelectedRows(Grid grid) const = 0;
  // Shows the prompt and the edit box holding `text` (masked for a password) and "Save".
  virtual void OpenEdit(const std::string& prompt, const std::string& text, bool masked) = 0;
  virtual std::string EditText() const = 0;
  // Empties the edit box and leaves it open.
  virtual void ClearEdit() = 0;
  // Hides prompt, edit box and "Save", leaving no copy of the text in the box.
  virtual void CloseEdit() = 0;
};

}  // namespace ferrovane
