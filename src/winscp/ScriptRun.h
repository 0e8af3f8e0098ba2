#pragma once
// Running the runner on a script: one fixed command line, wait with the window alive, and the
// script (it carries the password) removed afterwards whatever happened.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Process.h"

namespace ferrovane {

// Where the runner and its files are.
struct RunnerPaths {
  std::string WinSCPEx;      // the runner program
  std::string WinSCPIni;     // its configuration file
  std::string ScriptFolder;  // scripts and logs; ends with the native separator
};

// The fixed script names of every operation.
inline constexpr std::array<std::string_view, 6> kScriptNames = {"readdir.txt",  "readfldr.txt",
                                                                 "getfiles.txt", "getfolders.txt",
                                                                 "putfiles.txt", "syncfolders.txt"};

// The log of the last listing: the folder and entries the list shows, read by every command.
inline constexpr const char* kListingLog = "logremfldr.xml";

// "/ini=INI /log=FOLDER+LOG /script=FOLDER+SCRIPT"; a path with a blank is quoted by the Windows
// command-line rules, any other is written as it stands.
std::string BuildParameterString(const RunnerPaths& paths, const std::string& scriptName,
                                 const std::string& logName);

// Why the runner cannot be started with these paths, as the message the user sees (it names the
// setting to change); nothing when it can. A path is refused when it holds a double quote or a
// control character (a tab, a line break), or when its switch would not split back to exactly
// itself: the runner must get every path as it stands.
std::optional<std::string> RunnerPathsRefusal(const RunnerPaths& paths);

// Runs the runner on ScriptFolder + scriptName with the log ScriptFolder + logName in the script
// folder (nothing is started when RunnerPathsRefusal refuses the paths: the outcome's refusal
// tells why), calling `pumpEvents` at
// least every 100 ms while it runs, then deletes the script. Returns whether the runner started and
// RunAndWait's result: negative when the runner did not run, crashed, or its exit code is unknown.
// `cancelRequested`, asked after every pump, ends the runner once it says yes; `wake` is served
// whenever it is signalled while the runner runs.
platform::ProcessOutcome RunScript(const RunnerPaths& paths, const std::string& scriptName,
                                   const std::string& logName,
                                   const std::function<void()>& pumpEvents,
                                   const std::function<bool()>& cancelRequested = {},
                                   const platform::WaitWake& wake = {});

// What the user is told when the runner could not be started at all: the run's refusal, else the
// program and the system's reason.
std::string StartFailureMessage(const RunnerPaths& paths, const platform::ProcessOutcome& run);

// Removes the log of an earlier run at ScriptFolder + logName, so that what is read after the
// next run can only be that run's. The message to show when something stays there (another
// user's file in a shared folder); nothing when the name is free.
std::optional<std::string> RemoveOldLog(const std::string& ScriptFolder,
                                        const std::string& logName);

// Removes scripts of the fixed names left in the folder by a run that never finished.
void RemoveStaleScripts(const std::string& ScriptFolder);

}  // namespace ferrovane
