#pragma once
// The runner's command line: WinSCP's switches /ini=, /log= and /script=, and the runner's own
// tools.

#include <string>
#include <vector>

namespace ferrovane::runner {

struct RunnerArguments {
  enum class Mode { RunScript, Help, HashPassword, NewHostKey, Fingerprint, HostKey };
  Mode mode = Mode::RunScript;
  std::string ini;
  std::string log;
  std::string script;
  std::string server;  // --host-key: HOST[:PORT]
};

// `args` without the program name, already split (by the Windows rules where the caller wrote
// one string). Switch names are case-insensitive; values are taken as they are. Throws RunnerError
// on an unknown switch, a stray argument (such as the second half of a path with a blank that was
// not quoted), a repeated switch or a missing /script=.
RunnerArguments ParseRunnerArguments(const std::vector<std::string>& args);

// The text of --help.
std::string RunnerUsage();

}  // namespace ferrovane::runner
