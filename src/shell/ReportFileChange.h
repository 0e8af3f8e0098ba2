#pragma once
// The callback the transfers give to the directory watch: one line per change in the main
// window's message pane.

#include "shell/MainView.h"
#include "watch/TWFS.h"

namespace ferrovane {

// The window whose pane takes the lines; the commands that start a watch name theirs. Main
// thread only, as the watch's callback runs there.
void SetChangeReportView(MainView* view);
// Called by the commands that named `view` when they end: a later line then goes nowhere.
void ForgetChangeReportView(const MainView* view);

// Main thread only; the watch hands every record over before calling it.
void ReportFileChange(TInfoCallBack pInfo);

}  // namespace ferrovane
