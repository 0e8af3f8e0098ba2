// The Windows command-line rules: a line split into arguments, and arguments quoted into a line
// that splits back into them.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CommandLine.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::platform::QuoteWindowsArgument;
using ferrovane::platform::SplitWindowsCommandLine;

namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += QuoteWindowsArgument(arg);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  // Arguments of any bytes (the input cut at NULs) come back unchanged.
  const std::vector<std::string> args = fuzz::SplitAtNul(text);
  FUZZ_CHECK(SplitWindowsCommandLine(Joined(args)) == args);

  // The arguments a line gives are given again by their quoted form.
  const std::vector<std::string> split = SplitWindowsCommandLine(text);
  FUZZ_CHECK(SplitWindowsCommandLine(Joined(split)) == split);
  return 0;
}
