#pragma once
// Where the script runner is installed: on Windows WinSCP's uninstall entry in the registry names
// WinSCP.exe; elsewhere the program's own runner, ferrovane-runner, is looked for.

#include <optional>
#include <string>

namespace ferrovane {

inline constexpr const char* kRunnerName = "ferrovane-runner";

// The runner beside `programFile`, else the first one in a folder of `pathList` (the PATH's
// form: folders separated by ':'); only executable regular files count.
std::optional<std::string> FindRunner(const std::string& programFile, const std::string& pathList);

// WinSCP.exe as the settings window's "Find/Change" looks it up: the registry on Windows, the
// runner beside this program or on the PATH elsewhere. No value when it is not installed.
std::optional<std::string> FindWinSCPExe();

}  // namespace ferrovane
