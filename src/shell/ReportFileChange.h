#pragma once
// The callback the transfers give to the directory watch: one line per change in the main
// window's message pane.

#include "watch/TWFS.h"

namespace ferrovane {

// Main thread only; the watch hands every record over before calling it.
void ReportFileChange(TInfoCallBack pInfo);

}  // namespace ferrovane
