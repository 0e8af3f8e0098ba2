#pragma once
// One line of a script: environment references expanded, then split into parameters.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovane::runner {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Replaces each %NAME% whose NAME is defined with its value, as Windows' ExpandEnvironmentStrings
// does; an undefined name stays as written, and its closing "%" may open the next reference.
std::string ExpandEnvironmentReferences(std::string_view line, const EnvironmentLookup& lookup);

// The process environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Splits at blanks and tabs; double quotes group (also inside a parameter, as in
// -hostkey="a b"), and a doubled quote inside quotes is one literal quote. Throws RunnerError on a
// quote that is never closed.
std::vector<std::string> SplitScriptLine(std::string_view line);

}  // namespace ferrovane::runner
