#include "winscp/ScriptRun.h"

#include <filesystem>

#include "platform/CommandLine.h"
#include "platform/LocalPath.h"
#include "platform/Process.h"

namespace ferrovane {
namespace {

// The switch's value is quoted, not the whole switch: `/ini="C:\a b\WinSCP.ini"` is how the
// runner expects it and still splits into the one argument `/ini=C:\a b\WinSCP.ini`.
std::string Switch(std::string_view name, const std::string& value) {
  return std::string(name) + (value.find_first_of(" \t\"") == std::string::npos
                                  ? value
                                  : platform::QuoteWindowsArgument(value));
}

}  // namespace

std::string BuildParameterString(const RunnerPaths& paths, const std::string& scriptName,
                                 const std::string& logName) {
  return Switch("/ini=", paths.WinSCPIni) + " " + Switch("/log=", paths.ScriptFolder + logName) +
         " " + Switch("/script=", paths.ScriptFolder + scriptName);
}

platform::ProcessOutcome RunScript(const RunnerPaths& paths, const std::string& scriptName,
                                   const std::string& logName,
                                   const std::function<void()>& pumpEvents,
                                   const std::function<bool()>& cancelRequested) {
  // Also when the event pump throws: the script must not outlive the run.
  struct RemoveScript {
    std::filesystem::path path;
    ~RemoveScript() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } removeScript{platform::LocalPath(paths.ScriptFolder + scriptName)};
  return platform::StartAndWait(
      "open", paths.WinSCPEx, BuildParameterString(paths, scriptName, logName), paths.ScriptFolder,
      platform::kShowNormal, true, pumpEvents, cancelRequested);
}

std::string StartFailureMessage(const RunnerPaths& paths, const platform::ProcessOutcome& run) {
  std::string reason = run.error.empty() ? std::string("unknown error") : run.error;
  if (reason.back() != '.') reason += '.';
  return "Cannot start \"" + paths.WinSCPEx + "\": " + reason +
         " Please check WinSCP.exe in Tools -> Settings.";
}

void RemoveStaleScripts(const std::string& ScriptFolder) {
  for (const auto name : kScriptNames) {
    std::error_code ec;
    std::filesystem::remove(platform::LocalPath(ScriptFolder + std::string(name)), ec);
  }
}

}  // namespace ferrovane
