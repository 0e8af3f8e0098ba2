#pragma once
// Runs the built ferrovane-runner (env FERROVANE_RUNNER, else the one this test was built with)
// as a child process.

#include <string>
#include <vector>

namespace ferrovane::test {

struct ProcessResult {
  int exitCode = -1;  // -N when killed by signal N
  std::string out;
  std::string err;
};

std::string RunnerPath();

// Runs the runner with these arguments (already split) and `input` on standard input.
ProcessResult RunRunnerProcess(const std::vector<std::string>& args, const std::string& input = {});

// Sends `signal` to every runner this process started; false when none was running.
bool SignalChildRunners(int signal);

}  // namespace ferrovane::test
