#pragma once
// The commands' tests against a stand-in runner (fv-fake-runner): a settings file that points
// the commands at it, the prepared log and exit code of the next run, and copies of every script
// it was given. Core only, so the same fixture serves the command tests on Linux and under wine
// and the Win32 window's tests.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScopedEnv.h"

namespace ferrovane::test {

// WinSCP's log of a user anna: the header, a listing's file entry, a whole listing and a single
// transfer.
extern const std::string kLogHeader;
std::string LogEntry(const std::string& name, const std::string& type, const std::string& size);
std::string ListingLog(const std::string& destination, const std::string& entries);
std::string TransferredLog(const char* element, const std::string& name);
// The line of a listing script that names the folder.
std::string CdLine(const std::string& script);

class StandInRunner {
 public:
  // Below `folder`: scripts/, local/, and the settings file `settingsFile`, complete and naming
  // the stand-in as the runner.
  StandInRunner(const std::filesystem::path& folder, const std::string& settingsFile);

  // The next run writes `log` and ends with `exitCode`.
  void NextRun(const std::string& log, int exitCode = 0);
  // The scripts the runner was given so far, in order.
  std::vector<std::string> Scripts() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path scriptsSeen_;
  ScopedEnv seen_;
  std::unique_ptr<ScopedEnv> log_;
  std::unique_ptr<ScopedEnv> exit_;
  int prepared_ = 0;
};

}  // namespace ferrovane::test
