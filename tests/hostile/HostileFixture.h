#pragma once
// The main window on a runner site, with every script the runner gets copied aside by
// fv-fake-runner: in front of the real runner, or alone serving logs the test prepares. Downloads
// go into the local folder "dl"; nothing may appear beside it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../transfer/TransferFixture.h"
#include "CapturedScripts.h"
#include "ScopedEnv.h"

namespace ferrovane::test {

class HostileFixture : public TransferFixture {
 protected:
  void SetUp() override;

  // Opens the window with fv-fake-runner as its runner; `realRunner`: it hands every run on to
  // ferrovane-runner, else it writes the log that ServeLog names.
  void OpenThrough(bool realRunner, bool list);
  // The log the fake runner writes for the runs that follow.
  void ServeLog(const std::string& bytes);

  std::string Dl() const { return Local("dl").string(); }
  // The local side but the download folder, and the download folder.
  std::map<std::string, std::string> TreeBesideDl() const;
  // Empties the download folder and the captured scripts before the next case.
  void ResetCase();
  // The names of the listed rows, as the entries hold them (UTF-8 bytes).
  std::vector<std::string> ListedEntryNames() const;
  // Selects the one row of this entry name; false when no row has it.
  bool SelectEntry(const std::string& name);
  std::vector<CapturedScript> Scripts() const { return ReadCapturedScripts(captured_.path()); }

  TempDir captured_;
  TempDir logs_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace ferrovane::test
