// The runner's command line. A run's paths, written into one parameter string by the Windows
// rules (the form WinSCP takes) and split again, are read back unchanged.

#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CommandLine.h"
#include "runner/RunnerArguments.h"
#include "runner/RunnerError.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::platform::QuoteWindowsArgument;
using ferrovane::platform::SplitWindowsCommandLine;
using namespace ferrovane::runner;

namespace {

// The switches of a run as one string; names in any case.
std::string CommandLine(const RunnerArguments& parsed) {
  std::string line;
  for (const auto& [name, value] :
       {std::pair{"/Log=", &parsed.log}, {"/SCRIPT=", &parsed.script}, {"/ini=", &parsed.ini}}) {
    if (value->empty()) continue;
    if (!line.empty()) line += ' ';
    line += QuoteWindowsArgument(name + *value);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  for (const std::vector<std::string>& args :
       {fuzz::SplitAtNul(text), SplitWindowsCommandLine(text)}) {
    RunnerArguments parsed;
    try {
      parsed = ParseRunnerArguments(args);
    } catch (const RunnerError&) {
      continue;
    }
    if (parsed.mode != RunnerArguments::Mode::RunScript) continue;
    FUZZ_CHECK(!parsed.script.empty());
    const RunnerArguments again =
        ParseRunnerArguments(SplitWindowsCommandLine(CommandLine(parsed)));
    FUZZ_CHECK(again.mode == RunnerArguments::Mode::RunScript);
    FUZZ_CHECK(again.script == parsed.script && again.log == parsed.log && again.ini == parsed.ini);
  }
  return 0;
}
