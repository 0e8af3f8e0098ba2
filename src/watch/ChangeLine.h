#pragma once
// The message-pane line of a change record.

#include <optional>
#include <string>

#include "watch/TWFS.h"

namespace ferrovane {

// "created: %s", "deleted: %s", "changed: %s" with FDrive + FNewFileName for the actions 1 to 3;
// "Renamed: %s to %s" with FDrive + FOldFileName and FDrive + FNewFileName for action 5; no line
// for any other action (0, the empty record, and 4, whose rename is told by its action 5).
std::optional<std::string> ChangeLine(const TInfoCallBack& pInfo);

}  // namespace ferrovane
