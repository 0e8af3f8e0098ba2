#include "RunnerSite.h"

#include <cstdlib>
#include <stdexcept>

#include "RunnerIni.h"
#include "config/TXMLConfig.h"

namespace ferrovane::test {

std::optional<std::string> RunnerSite::RunnerProgram() {
  const char* runner = std::getenv("FERROVANE_RUNNER");
  if (runner == nullptr || *runner == '\0') return std::nullopt;
  return std::string(runner);
}

RunnerSite::RunnerSite(const std::string& startFolder) {
  std::filesystem::create_directories(root() / startFolder.substr(1));
  std::filesystem::create_directories(scriptFolder());
  hostKeyFingerprint_ =
      WriteRunnerIni(dir_ / "runner.ini", root(), RunnerAccount{kUser, kPassword, startFolder})
          .fingerprint;
}

void RunnerSite::WriteSettings(const std::string& homeFolder, const std::string& password,
                               const std::string& runner) const {
  TXMLConfig settings(settingsFile());
  settings.WriteString("ConnData", "UserName", kUser);
  settings.WriteString("ConnData", "Password", password);
  settings.WriteString("ConnData", "HostName", "localhost");
  settings.WriteString("ConnData", "Port", "22");
  settings.WriteString("ConnData", "HostKey", hostKeyFingerprint_);
  settings.WriteString("ConnData", "HomeFolder", homeFolder);
  settings.WriteString("LocalFolders", "ScriptFolder", scriptFolder());
  settings.WriteString("LocalFolders", "WinSCPIni", (dir_ / "runner.ini").string());
  settings.WriteString("LocalFolders", "WinSCPEx",
                       runner.empty() ? RunnerProgram().value_or("") : runner);
  settings.Save();
}

}  // namespace ferrovane::test
