// %NAME% references of a script line. Whatever the line, a reference left undefined stays as
// written, and one defined as its own text comes out as written too; a value is not expanded
// again.

#include <algorithm>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "runner/ScriptLine.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::runner::ExpandEnvironmentReferences;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = fuzz::AsText(data, size);

  const auto undefined = [](const std::string&) { return std::optional<std::string>(); };
  FUZZ_CHECK(ExpandEnvironmentReferences(line, undefined) == line);

  // Some names defined, some not, so that an undefined name's closing "%" opens the next one.
  const auto itself = [](const std::string& name) -> std::optional<std::string> {
    if (name.size() % 2 == 1) return std::nullopt;
    return "%" + name + "%";
  };
  FUZZ_CHECK(ExpandEnvironmentReferences(line, itself) == line);

  // Every name defined as a text without "%": each reference expanded takes its two "%" away
  // and every other "%" stays.
  long lookups = 0;
  const auto fixed = [&lookups](const std::string&) -> std::optional<std::string> {
    ++lookups;
    return std::string("v");
  };
  const std::string expanded = ExpandEnvironmentReferences(line, fixed);
  const auto percents = [](std::string_view s) { return std::count(s.begin(), s.end(), '%'); };
  FUZZ_CHECK(percents(expanded) == percents(line) - 2 * lookups);
  return 0;
}
