#pragma once
// A main view without a screen, for `--check`: no rows are ever selected, message lines go to a
// stream, and the wait of a run serves only the watch's hand-overs.

#include <ostream>

#include "shell/MainView.h"

namespace ferrovane {

class HeadlessMainView : public MainView {
 public:
  explicit HeadlessMainView(std::ostream& lines) : lines_(lines) {}

  void ResetList(const std::function<void()>& refill) override { refill(); }
  void SortList(const std::function<void()>& reorder) override { reorder(); }
  std::vector<int> SelectedRows() const override { return {}; }
  void AppendLines(const std::vector<std::string>& lines) override;
  void SetStatusText(int /*panel*/, const std::string& /*text*/) override {}
  void RunBegins() override {}
  void ShowRunProgress(const RunFigures& /*figures*/) override {}
  void RunEnds() override {}
  void ServeEvents() override;
  void ApplyOuterSize(std::optional<int> width, std::optional<int> height) override;
  OuterSize CurrentOuterSize() const override { return size_; }

 private:
  std::ostream& lines_;
  OuterSize size_{kMainClientWidth, kMainClientHeight};
};

}  // namespace ferrovane
