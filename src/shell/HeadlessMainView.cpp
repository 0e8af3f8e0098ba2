#include "shell/HeadlessMainView.h"

#include "watch/WatchThread.h"

namespace ferrovane {

void HeadlessMainView::AppendLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) lines_ << line << '\n';
  lines_ << std::flush;
}

void HeadlessMainView::ServeEvents() {
  WatchHandover().Pump();
}

// Kept as given, so that closing stores back the size that was read.
void HeadlessMainView::ApplyOuterSize(std::optional<int> width, std::optional<int> height) {
  if (width) size_.width = *width;
  if (height) size_.height = *height;
}

}  // namespace ferrovane
