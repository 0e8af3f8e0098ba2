/*
 * Two independent left-to-right passes turn a script line into parameters: one replaces
 * environment references through the lookup passed in, the other is a small state machine that
 * splits at blanks outside quotes. Neither keeps state between calls.
 */
#include "runner/ScriptLine.h"

#include <cstdlib>

#include "runner/RunnerError.h"

namespace ferrovane::runner {

std::string ExpandEnvironmentReferences(std::string_view line, const EnvironmentLookup& lookup) {
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t open = line.find('%', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = line.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(line, i, open - i);
    const std::string name(line.substr(open + 1, close - open - 1));
    std::optional<std::string> value;
    if (!name.empty()) value = lookup(name);
    if (value) {
      // The value goes straight to the output and is not scanned again, so a "%" inside it stays
      // literal.
      out += *value;
      i = close + 1;
    } else {
      // With only B defined, "%A%B%" first yields "%A" and resumes at the second "%", which then
      // opens %B%. An empty name is never looked up, so "%%" stays "%%".
      out += '%';
      out.append(name);
      i = close;  // the closing "%" may begin the next reference
    }
  }
  out.append(line.substr(i));
  return out;
}

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

std::vector<std::string> SplitScriptLine(std::string_view line) {
  std::vector<std::string> params;
  std::string current;
  bool inParam = false;
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuotes) {
      if (c != '"') {
        current.push_back(c);
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        current.push_back('"');
        ++i;
      } else {
        inQuotes = false;
      }
    } else if (c == '"') {
      inQuotes = true;
      // Set at the quote itself, so that "" yields an empty parameter instead of none.
      inParam = true;
    } else if (c == ' ' || c == '\t') {
      if (inParam) params.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it must be emptied before reuse.
      current.clear();
      inParam = false;
    } else {
      current.push_back(c);
      inParam = true;
    }
  }
  if (inQuotes) throw RunnerError("A double quote is not closed.");
  if (inParam) params.push_back(std::move(current));
  return params;
}

}  // namespace ferrovane::runner
