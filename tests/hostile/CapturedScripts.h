#pragma once
// The scripts fv-fake-runner copied aside, read as the runner reads them: each line split at
// CR LF, environment references expanded, then split into parameters by the runner's own parser.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferrovane::test {

// One script line as the runner would execute it.
struct ScriptCommand {
  std::string raw;                  // the line as written
  std::vector<std::string> params;  // after expansion and splitting
  bool expanded = false;            // expansion changed the line
};

struct CapturedScript {
  std::string name;  // NNN-NAME as captured
  std::vector<ScriptCommand> commands;
  bool endsWithLineBreak = false;
};

// Every script in `folder`, in the order the runner got them.
std::vector<CapturedScript> ReadCapturedScripts(const std::filesystem::path& folder);

// The text a WinSCP file mask names when it holds no wildcard ("[*]" names "*"); nothing when
// it would match by pattern.
std::optional<std::string> MaskLiteral(const std::string& mask);

// Checks that `script` holds nothing but its opening and closing lines around transfer lines
// whose every parameter stands as built: no line injected or expanded, no extra parameter, each
// local path below `localFolder`. Returns the transfer lines (get, put, cd, ls) in order.
std::vector<ScriptCommand> ExpectOnlyTransfers(const CapturedScript& script,
                                               const std::string& localFolder);

}  // namespace ferrovane::test
