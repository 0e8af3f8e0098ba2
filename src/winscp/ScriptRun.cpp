#include "winscp/ScriptRun.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/LocalPath.h"
#include "platform/OwnFiles.h"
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

// What keeps `value` from reaching the runner unchanged as the argument `argument`, which the
// command line carries as `written`; nothing when it arrives intact.
const char* Obstacle(std::string_view value, const std::string& argument,
                     const std::string& written) {
  if (value.find('"') != std::string_view::npos) return "it holds a double quote";
  // Windows allows none in a path; a line break ends a command line for some readers of it.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  if (std::any_of(value.begin(), value.end(), control)) {
    return "it holds a control character such as a tab or a line break";
  }
  if (platform::SplitWindowsCommandLine(written) != std::vector<std::string>{argument}) {
    return "the command line would not carry it unchanged";
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> RunnerPathsRefusal(const RunnerPaths& paths) {
  // The fixed script and log names hold nothing the command line could change.
  const std::string script = paths.ScriptFolder + std::string(kScriptNames[0]);
  const struct {
    const char* setting;
    const char* use;
    const std::string& value;
    std::string argument;
    std::string written;
  } checks[] = {
      {"The WinSCP.exe program", "cannot be started as the runner", paths.WinSCPEx, paths.WinSCPEx,
       platform::QuoteWindowsArgument(paths.WinSCPEx)},
      {"The WinSCP.ini file", "cannot be passed to the runner", paths.WinSCPIni,
       "/ini=" + paths.WinSCPIni, Switch("/ini=", paths.WinSCPIni)},
      {"The script folder", "cannot be passed to the runner", paths.ScriptFolder,
       "/script=" + script, Switch("/script=", script)},
  };
  for (const auto& check : checks) {
    if (const char* obstacle = Obstacle(check.value, check.argument, check.written)) {
      return std::string(check.setting) + " \"" + check.value + "\" " + check.use + ": " +
             obstacle + ". Please choose another one in Tools -> Settings.";
    }
  }
  return std::nullopt;
}

std::string BuildParameterString(const RunnerPaths& paths, const std::string& scriptName,
                                 const std::string& logName) {
  return Switch("/ini=", paths.WinSCPIni) + " " + Switch("/log=", paths.ScriptFolder + logName) +
         " " + Switch("/script=", paths.ScriptFolder + scriptName);
}

platform::ProcessOutcome RunScript(const RunnerPaths& paths, const std::string& scriptName,
                                   const std::string& logName,
                                   const std::function<void()>& pumpEvents,
                                   const std::function<bool()>& cancelRequested,
                                   const platform::WaitWake& wake) {
  // Also when the event pump throws: the script must not outlive the run.
  struct RemoveScript {
    std::filesystem::path path;
    ~RemoveScript() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } removeScript{platform::LocalPath(paths.ScriptFolder + scriptName)};
  if (std::optional<std::string> refusal = RunnerPathsRefusal(paths)) {
    platform::ProcessOutcome refused;
    refused.refusal = std::move(*refusal);
    return refused;
  }
  return platform::StartAndWait(
      "open", paths.WinSCPEx, BuildParameterString(paths, scriptName, logName), paths.ScriptFolder,
      platform::kShowNormal, true, pumpEvents, cancelRequested, wake);
}

std::string StartFailureMessage(const RunnerPaths& paths, const platform::ProcessOutcome& run) {
  if (!run.refusal.empty()) return run.refusal;
  std::string reason = run.error.empty() ? std::string("unknown error") : run.error;
  if (reason.back() != '.') reason += '.';
  return "Cannot start \"" + paths.WinSCPEx + "\": " + reason +
         " Please check WinSCP.exe in Tools -> Settings.";
}

std::optional<std::string> RemoveOldLog(const std::string& ScriptFolder,
                                        const std::string& logName) {
  const std::string log = ScriptFolder + logName;
  std::string reason;
  if (platform::RemoveFile(log, reason)) return std::nullopt;
  return "The log \"" + log + "\" of an earlier run cannot be removed: " + reason +
         ". Please choose a script folder of your own in Tools -> Settings.";
}

void RemoveStaleScripts(const std::string& ScriptFolder) {
  for (const auto name : kScriptNames) {
    std::error_code ec;
    std::filesystem::remove(platform::LocalPath(ScriptFolder + std::string(name)), ec);
  }
}

}  // namespace ferrovane
