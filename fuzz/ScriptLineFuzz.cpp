// A script line split into parameters, and parameters quoted into a line that splits back into
// them.

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "runner/RunnerError.h"
#include "runner/ScriptLine.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::runner::RunnerError;
using ferrovane::runner::SplitScriptLine;

namespace {

// Each parameter in double quotes, a quote inside doubled: the form a script writer uses.
std::string Quoted(const std::vector<std::string>& params) {
  std::string line;
  for (const std::string& param : params) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (const char c : param) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);

  const std::vector<std::string> params = fuzz::SplitAtNul(text);
  FUZZ_CHECK(SplitScriptLine(Quoted(params)) == params);

  std::vector<std::string> split;
  try {
    split = SplitScriptLine(text);
  } catch (const RunnerError&) {
    // Only an unclosed quote is refused: the line holds an odd number of quotes.
    FUZZ_CHECK(std::count(text.begin(), text.end(), '"') % 2 == 1);
    return 0;
  }
  FUZZ_CHECK(std::count(text.begin(), text.end(), '"') % 2 == 0);
  // Without quotes, blanks and tabs only separate.
  if (text.find('"') == std::string_view::npos) {
    for (const std::string& param : split) {
      FUZZ_CHECK(!param.empty() && param.find_first_of(" \t") == std::string::npos);
    }
  }
  FUZZ_CHECK(SplitScriptLine(Quoted(split)) == split);
  return 0;
}
