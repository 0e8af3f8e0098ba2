/*
 * Prepares a folder that ferrovane-runner can serve as a remote site, and the client settings that
 * lead to it. The constructor creates the folders, has the runner itself make the host key and
 * password hash, and writes runner.ini; WriteSettings then passes on the fingerprint kept from
 * that key. RunnerProgram must have a value before a RunnerSite is built, because RunTool
 * dereferences it.
 */
#include "RunnerSite.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <stdexcept>

#include "config/TXMLConfig.h"

namespace ferrovane::test {
namespace {

// Runs one of the runner's tools with `input` on its standard input; its output's first line.
std::string RunTool(const std::string& option, const std::string& input) {
  QProcess process;
  process.start(QString::fromStdString(*RunnerSite::RunnerProgram()),
                {QString::fromStdString(option)});
  process.write(input.data(), static_cast<qint64>(input.size()));
  // Signals end of input, so a tool that reads its standard input to the end can finish.
  process.closeWriteChannel();
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    throw std::runtime_error("ferrovane-runner " + option +
                             " failed: " + process.readAllStandardError().toStdString());
  }
  // Trimming removes the line end, so a one-line result fits into a single line of runner.ini.
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace

// An empty variable counts as unset, so callers have one case to test before they skip.
std::optional<std::string> RunnerSite::RunnerProgram() {
  const char* runner = std::getenv("FERROVANE_RUNNER");
  if (runner == nullptr || *runner == '\0') return std::nullopt;
  return std::string(runner);
}

RunnerSite::RunnerSite(const std::string& startFolder) {
  // startFolder must begin with "/". Dropping it keeps the path below root(): "/home/u" becomes
  // root()/home/u and "/" root() itself, whereas joining an absolute path would replace root().
  std::filesystem::create_directories(root() / startFolder.substr(1));
  std::filesystem::create_directories(scriptFolder());
  const std::string hostKey = RunTool("--new-host-key", "");
  hostKeyFingerprint_ = RunTool("--fingerprint", hostKey);
  WriteFile(dir_ / "runner.ini", "[Runner]\nBackend=local\nRoot=" + root().string() +
                                     "\nStartFolder=" + startFolder + "\nUserName=" + kUser +
                                     "\nPasswordHash=" + RunTool("--hash-password", kPassword) +
                                     "\nHostKey=" + hostKey + "\n");
}

void RunnerSite::WriteSettings(const std::string& homeFolder, const std::string& password,
                               const std::string& runner) const {
  // The password may differ from kPassword, whose hash stays in runner.ini; that is how a test
  // gets a refused login. An empty `runner` selects the program from the environment.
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
