#pragma once
// A settings view that records what the commands show and answers with a selection the test sets:
// the settings window's commands run without any window.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "shell/SettingsView.h"

namespace ferrovane::test {

class RecordingSettingsView : public SettingsView {
 public:
  void SetCell(Grid grid, int row, const std::string& shown) override {
    cells[{grid, row}] = shown;
  }
  std::optional<std::pair<int, int>> SelectedRows(Grid grid) const override {
    return grid == Grid::Connection ? connectionRows : localRows;
  }
  void OpenEdit(const std::string& shownPrompt, const std::string& shownText,
                bool isMasked) override {
    editOpen = true;
    prompt = shownPrompt;
    text = shownText;
    masked = isMasked;
  }
  std::string EditText() const override { return text; }
  void ClearEdit() override { text.clear(); }
  void CloseEdit() override {
    editOpen = false;
    text.clear();
  }

  std::string Cell(Grid grid, int row) const {
    const auto it = cells.find({grid, row});
    return it == cells.end() ? std::string() : it->second;
  }

  // A window opens with the first value row selected in both grids.
  std::optional<std::pair<int, int>> connectionRows{{1, 1}};
  std::optional<std::pair<int, int>> localRows{{1, 1}};
  std::map<std::pair<Grid, int>, std::string> cells;
  bool editOpen = false;
  std::string prompt;
  std::string text;
  bool masked = false;
};

}  // namespace ferrovane::test
