#pragma once
// Running a script through ferrovane-runner as Ferrovane does: a script file, an XML log, an ini.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ferrovane::test {

struct ScriptResult {
  int exitCode = -1;
  std::string log;  // the XML log as text
  std::string err;
};

// Writes `lines` (CR LF ended) as DIR/script.txt and runs it with /ini=INI, logging to
// DIR/log.xml.
ScriptResult RunRunnerScript(const std::filesystem::path& dir, const std::filesystem::path& ini,
                             const std::vector<std::string>& lines);

// %-encodes every byte outside letters, digits and "-._~", as a session URL needs.
std::string UrlEncode(const std::string& text);
// A quoted script parameter: doubled quotes inside.
std::string Quote(const std::string& value);

// Sets the modification time (seconds since 1970) of a file or folder.
void SetModificationTime(const std::filesystem::path& path, std::int64_t seconds);
std::int64_t ModificationTime(const std::filesystem::path& path);

}  // namespace ferrovane::test
