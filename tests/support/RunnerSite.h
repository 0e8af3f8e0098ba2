#pragma once
// A site served by ferrovane-runner's local backend for whole-command tests: a folder tree
// standing in for the server, the runner's ini (password hash, host key, start folder) and a
// settings file that points the main window at both.

#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"

namespace ferrovane::test {

// What the main window's settings file says about a site.
struct SiteSettings {
  std::string user;
  std::string password;
  std::string host = "localhost";
  int port = 22;
  std::string hostKey;
  std::string homeFolder;
  std::string scriptFolder;
  std::string runnerIni;
  std::string runner;  // empty: the built runner
};
void WriteSiteSettings(const std::string& settingsFile, const SiteSettings& site);

class RunnerSite {
 public:
  static constexpr const char* kUser = "anna";
  static constexpr const char* kPassword = "s3cret pw";

  // The runner named by FERROVANE_RUNNER; nothing when it is not built.
  static std::optional<std::string> RunnerProgram();

  // `startFolder` is the absolute remote folder a session starts in.
  explicit RunnerSite(const std::string& startFolder = "/");

  // Everything of the site: the served tree, scripts, logs, settings and the runner's ini.
  std::filesystem::path folder() const { return dir_.path(); }
  // The served folder that stands for the remote path "/".
  std::filesystem::path root() const { return dir_ / "root"; }
  std::string scriptFolder() const { return dir_.withSeparator() + "scripts/"; }
  std::string settingsFile() const { return (dir_ / "Ferrovane.xml").string(); }
  std::filesystem::path runnerIni() const { return dir_ / "runner.ini"; }

  // Makes the runner pause this long after each chunk (64 KiB at most) of every file it moves,
  // so a test can watch a run's progress and cancel it; 0 turns the pause off.
  void SetTestTransferPause(int milliseconds) const;

  // Writes the main window's settings for this site; `runner` empty: the built runner.
  void WriteSettings(const std::string& homeFolder, const std::string& password = kPassword,
                     const std::string& runner = "") const;

 private:
  TempDir dir_;
  std::string hostKeyFingerprint_;
};

}  // namespace ferrovane::test
