#pragma once
// The main window on a site served by ferrovane-runner, listed and ready for a transfer command;
// a local folder beside it. After every test the leak check runs: nothing left in the site's
// folders or the local one, the message pane, the status bar, the messages or the printed output
// may hold the password.

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "FileTree.h"
#include "RunnerSite.h"
#include "ScriptedModal.h"
#include "SecretLeaks.h"
#include "TempDir.h"
#include "shell/qt/TForm1.h"

namespace ferrovane::test {

namespace fs = std::filesystem;

class TransferFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings (home folder "site") and opens the window; `list`: shows the home folder.
  void Open(bool list = true, const std::string& password = RunnerSite::kPassword,
            const std::string& runner = "");

  fs::path Remote(const std::string& relative = "") const { return site_->root() / relative; }
  fs::path Local(const std::string& relative = "") const { return local_.path() / relative; }
  fs::path Script(const std::string& name) const { return site_->scriptFolder() + name; }

  // Selects exactly the rows of these names (in any order of the call).
  void Select(const QStringList& names);
  QStringList ListedNames() const;
  std::string Memo() const;
  std::string Panel(int panel) const;
  // Serves the window's events until `done` holds or five seconds have passed, as an open message
  // box's own event loop would: the watch's change lines arrive there.
  static void ServeUntil(const std::function<bool()>& done);

  std::unique_ptr<CapturedOutput> output_;  // first: it outlives the window and the site
  std::unique_ptr<RunnerSite> site_;
  std::string password_ = RunnerSite::kPassword;  // the one the settings were written with
  TempDir local_;
  ScriptedModal modal_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace ferrovane::test
