#include "shell/ReportFileChange.h"

#include "watch/ChangeLine.h"

namespace ferrovane {
namespace {

// The watch's callback is a plain function, so the pane it writes to is kept here.
MainView* gReportView = nullptr;

}  // namespace

void SetChangeReportView(MainView* view) {
  gReportView = view;
}

void ForgetChangeReportView(const MainView* view) {
  if (gReportView == view) gReportView = nullptr;
}

void ReportFileChange(TInfoCallBack pInfo) {
  if (gReportView == nullptr) return;
  if (const std::optional<std::string> line = ChangeLine(pInfo)) {
    gReportView->AppendLines({*line});
  }
}

}  // namespace ferrovane
