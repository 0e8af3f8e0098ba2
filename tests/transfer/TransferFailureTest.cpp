// What the transfer commands refuse and how their failures read: every refusal message, a wrong
// password, a missing runner, a runner killed mid-run, and one run at a time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <csignal>

#include "HelperProgram.h"
#include "ScopedEnv.h"
#include "ScratchMount.h"
#include "SiteContent.h"
#include "TransferFixture.h"
#include "transfer/TransferTexts.h"

namespace ferrovane::test {
namespace {

using namespace transfer;

enum class Command { Download, Upload, Synchronize };

class TransferFailure : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    if (IsSkipped()) return;
    MakeSite(Remote("site"));
    MakeFile(Local("up/u.txt"), "upload me");
    fs::create_directories(Local("dl"));
  }

  QAction* Action(Command command) const {
    switch (command) {
      case Command::Download:
        return form_->Download1;
      case Command::Upload:
        return form_->Upload1;
      case Command::Synchronize:
        return form_->Synchronize1;
    }
    return nullptr;
  }

  // Selects a valid target, queues the answers a successful command needs, and runs it.
  void RunWithAnswers(Command command) {
    switch (command) {
      case Command::Download:
        Select({"xy"});
        modal_.paths.push_back({Local("dl").string()});
        break;
      case Command::Upload:
        Select({"beta"});
        modal_.choices.push_back(kChoiceFirst);
        modal_.paths.push_back({Local("up/u.txt").string()});
        break;
      case Command::Synchronize:
        Select({"Alpha"});
        modal_.paths.push_back({Local("dl").string()});
        modal_.choices.push_back(kChoiceSecond);
        break;
    }
    Action(command)->trigger();
  }

  static const char* Log(Command command) {
    return command == Command::Download ? "logdlfiles.xml"
           : command == Command::Upload ? "loguplfile.xml"
                                        : "logsync.xml";
  }

  // Nothing of the command arrived on either side.
  void ExpectNothingMoved() {
    EXPECT_FALSE(fs::exists(Local("dl/site/xy")));
    EXPECT_FALSE(fs::exists(Remote("site/beta/u.txt")));
    EXPECT_FALSE(fs::exists(Local("dl/inner.txt")));
  }
};

TEST_F(TransferFailure, RefusalsTellWhyAndStartNothing) {
  static constexpr const char* kQuoted = "say \"hi\".txt";
  static constexpr const char* kQuotedFolder = "say \"hi\"";
  const struct {
    const char* name;
    Command command;
    QStringList selection;  // {"<empty list>"}: the list is not shown yet
    std::string message;
  } cases[] = {
      {"download, empty list", Command::Download, {"<empty list>"}, kDownloadListEmpty},
      {"upload, empty list", Command::Upload, {"<empty list>"}, kTargetListEmpty},
      {"synchronize, empty list", Command::Synchronize, {"<empty list>"}, kTargetListEmpty},
      {"download, no selection", Command::Download, {}, kDownloadNoSelection},
      {"upload, no selection", Command::Upload, {}, kSelectTargetFolder},
      {"synchronize, no selection", Command::Synchronize, {}, kSelectTargetFolder},
      {"upload, a file among the targets", Command::Upload, {"Alpha", "xy"}, kTargetIsFile},
      {"synchronize, a file among the targets",
       Command::Synchronize,
       {"xy", "Alpha"},
       kTargetIsFile},
      {"upload, two folders", Command::Upload, {"Alpha", "beta"}, kSeveralTargets},
      {"synchronize, two folders", Command::Synchronize, {"Alpha", "beta"}, kSeveralTargets},
      {"upload, neither folder nor file", Command::Upload, {"link"}, kSelectTargetFolder},
      {"synchronize, neither folder nor file", Command::Synchronize, {"link"}, kSelectTargetFolder},
      // The target check sees every row, also one whose name no script line can carry.
      {"upload, a file of such a name among the targets",
       Command::Upload,
       {"beta", kQuoted},
       kTargetIsFile},
      {"synchronize, a file of such a name among the targets",
       Command::Synchronize,
       {"beta", kQuoted},
       kTargetIsFile},
      {"upload, a target of such a name",
       Command::Upload,
       {kQuotedFolder},
       kUnusableTarget + std::string("\"") + kQuotedFolder + "\""},
      {"synchronize, a target of such a name",
       Command::Synchronize,
       {kQuotedFolder},
       kUnusableTarget + std::string("\"") + kQuotedFolder + "\""},
  };
  MakeFile(Remote("site") / kQuoted, "a quote");
  fs::create_directory(Remote("site") / kQuotedFolder);
  Open(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modal_.messages.clear();
    const bool emptyList = c.selection == QStringList{"<empty list>"};
    if (emptyList) {
      form_->commands().ClearListView();
    } else {
      if (form_->lv1Model->rowCount() == 0) form_->commands().ShowRemoteFolder();
      Select(c.selection);
    }
    Action(c.command)->trigger();
    EXPECT_EQ(modal_.messages, std::vector<std::string>{c.message});
    // An empty list is shown instead; the user gives the command again.
    if (emptyList) {
      EXPECT_EQ(ListedNames().size(), 10);
    }
    for (const Command command : {Command::Download, Command::Upload, Command::Synchronize}) {
      EXPECT_FALSE(fs::exists(Script(Log(command))));
    }
  }
  EXPECT_TRUE(modal_.questions.empty());
  EXPECT_TRUE(modal_.pathRequests.empty());
}

// Each command against each way a run can fail. Nothing is reported as successful; a runner that
// never started is told by the box naming it and the command adds nothing, one that died says the
// command failed.
TEST_F(TransferFailure, FailedRunsReportFailureAndNeverSuccess) {
  enum class Fault { WrongPassword, RunnerMissing, RunnerKilled };
  const struct {
    Command command;
    std::vector<std::string> failureMessages;  // after a run that did not succeed
    std::vector<std::string> silentMessages;   // when the runner did not start
    const char* panel1;                        // after a run that did not succeed
  } commands[] = {
      {Command::Download,
       {kDownloadChooseFolder, kDownloadFailure},
       {kDownloadChooseFolder},
       kConnectionTerminated},
      {Command::Upload, {kUploadFailure}, {}, kConnectionTerminatedShowAgain},
      {Command::Synchronize, {kSyncRemoteFailure}, {}, kConnectionTerminatedShowAgain},
  };
  Open();
  const std::string runner = form_->commands().WinSCPEx;
  for (const Fault fault : {Fault::WrongPassword, Fault::RunnerMissing, Fault::RunnerKilled}) {
    for (const auto& c : commands) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", " + Log(c.command));
      form_->commands().pw = fault == Fault::WrongPassword ? "wrong" : RunnerSite::kPassword;
      form_->commands().WinSCPEx = fault == Fault::RunnerMissing  ? Local("no-such-runner").string()
                                   : fault == Fault::RunnerKilled ? HelperProgram("child")
                                                                  : runner;
      ScopedEnv dies("FV_CHILD_COMMANDS", "signal " + std::to_string(SIGKILL));
      // A log of an earlier successful run must not speak for this one.
      WriteFile(Script(Log(c.command)), "<result success=\"true\" />\r\n");
      modal_.messages.clear();
      form_->commands().SetStatusPanelText(0, "Actual Folder: ");
      form_->commands().SetStatusPanelText(1, "site");
      RunWithAnswers(c.command);
      if (fault == Fault::RunnerMissing) {
        std::vector<std::string> told = c.silentMessages;
        told.push_back("Cannot start \"" + form_->commands().WinSCPEx +
                       "\": No such file or directory. Please check WinSCP.exe in Tools -> "
                       "Settings.");
        EXPECT_EQ(modal_.messages, told);
        EXPECT_EQ(Panel(1), "site");
      } else {
        EXPECT_EQ(modal_.messages, c.failureMessages);
        EXPECT_EQ(Panel(0), "");
        EXPECT_EQ(Panel(1), c.panel1);
      }
      ExpectNothingMoved();
    }
  }
  form_->commands().pw = RunnerSite::kPassword;
  form_->commands().WinSCPEx = runner;
}

// A script folder the commands cannot write into: each command tells the folder's trouble naming
// it, and nothing runs, moves or changes the list. Where the folder still holds the listing's log
// (it turned read-only after the listing), the message is the one of the script not created, with
// the system's reason.
// Root writes through permissions, so a read-only file system stands in for them there.
TEST_F(TransferFailure, AScriptFolderThatCannotBeWrittenStopsEachCommandBeforeItsRun) {
  Open();
  const QStringList listed = ListedNames();
  const std::string scripts = form_->commands().ScriptFolder;
  const std::string listingLog = ReadFile(Script("logremfldr.xml"));
  struct Case {
    const char* label;
    std::string folder;
    const char* reason;  // the system's words after the script's path; nullptr: no listing log
  };
  WriteFile(Local("not-a-folder"), "a file");
  std::vector<Case> cases = {
      {"a file in its place", Local("not-a-folder").string() + "/", nullptr}};
  std::unique_ptr<ScratchMount> mount;
  if (!ScratchMount::WhyUnavailable()) {
    mount = std::make_unique<ScratchMount>(Local("read-only"), 64 << 10);
    WriteFile(Local("read-only/logremfldr.xml"), listingLog);
    mount->SetReadOnly(true);
    cases.push_back(
        {"a read-only file system", Local("read-only").string() + "/", "Read-only file system"});
  }
  if (::geteuid() != 0) {
    WriteFile(Local("no-write/logremfldr.xml"), listingLog);
    fs::permissions(Local("no-write"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"no write permission", Local("no-write").string() + "/", "Permission denied"});
  }
  for (const Case& c : cases) {
    form_->commands().ScriptFolder = c.folder;
    for (const Command command : {Command::Download, Command::Upload, Command::Synchronize}) {
      SCOPED_TRACE(std::string(c.label) + ", " + Log(command));
      modal_.messages.clear();
      modal_.choices.clear();
      modal_.paths.clear();
      RunWithAnswers(command);
      const auto naming = std::count_if(
          modal_.messages.begin(), modal_.messages.end(),
          [&](const std::string& m) { return m.find(c.folder) != std::string::npos; });
      EXPECT_EQ(naming, 1) << ::testing::PrintToString(modal_.messages);
      if (c.reason != nullptr) {
        ASSERT_FALSE(modal_.messages.empty());
        const std::string& told = modal_.messages.back();
        EXPECT_TRUE(told.starts_with("Error ") && told.ends_with(std::string(": ") + c.reason))
            << told;
      }
      for (const char* outcome : {kDownloadSuccess, kDownloadFailure, kUploadSuccess,
                                  kUploadFailure, kSyncRemoteFailure, kSyncDone}) {
        EXPECT_EQ(std::count(modal_.messages.begin(), modal_.messages.end(), outcome), 0)
            << outcome;
      }
      ExpectNothingMoved();
      EXPECT_EQ(ListedNames(), listed);
    }
    SCOPED_TRACE(std::string(c.label) + ", listing");
    modal_.messages.clear();
    form_->ShowRemoteFolder1->trigger();
    ASSERT_EQ(modal_.messages.size(), 1u);
    EXPECT_TRUE(modal_.messages[0].starts_with("Error ") &&
                modal_.messages[0].find(c.folder) != std::string::npos)
        << modal_.messages[0];
  }
  form_->commands().ScriptFolder = scripts;
  if (::geteuid() != 0) fs::permissions(Local("no-write"), fs::perms::owner_all);
}

// The download folder's disk fills up part-way: the download is told as failed, the earlier file
// of that name is untouched and nothing half-written is left.
TEST_F(TransferFailure, AFullDiskFailsTheDownloadAndKeepsTheEarlierFile) {
  if (const auto why = ScratchMount::WhyUnavailable()) GTEST_SKIP() << *why;
  ScratchMount disk(Local("small"), 256 << 10);
  MakeFile(Local("small/site/big.bin"), "the earlier file");
  WriteFile(Remote("site/big.bin"), std::string(1 << 20, 'b'));
  Open();
  Select({"big.bin"});
  modal_.paths.push_back({Local("small").string()});
  form_->Download1->trigger();
  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadFailure}));
  EXPECT_EQ(Tree(Local("small")), (std::map<std::string, std::string>{
                                      {"site/", ""}, {"site/big.bin", "the earlier file"}}));
}

// While a run waits, no second command starts one: the commands are disabled, and the list's
// double click and Enter open nothing; afterwards everything is enabled again.
TEST_F(TransferFailure, ASecondCommandDoesNotStartWhileARunWaits) {
  Open();
  const QStringList listed = ListedNames();
  form_->commands().WinSCPEx = HelperProgram("child");
  ScopedEnv slow("FV_CHILD_COMMANDS", "sleep 800 exit 0");
  std::vector<bool> enabledDuringRun;
  bool attempted = false;
  // Acts as soon as the run waits, however long the set-up before it takes.
  QTimer attempt;
  QObject::connect(&attempt, &QTimer::timeout, form_.get(), [&] {
    if (!form_->commands().ScriptRunActive() || attempted) return;
    attempted = true;
    for (QAction* action :
         {form_->ShowRemoteFolder1, form_->Download1, form_->Upload1, form_->Synchronize1}) {
      enabledDuringRun.push_back(action->isEnabled());
      action->trigger();
    }
    Select({"Alpha"});
    QTest::keyClick(form_->lv1, Qt::Key_Return);
    emit form_->lv1->doubleClicked(form_->lv1Model->index(1, 0));
  });
  attempt.start(20);
  RunWithAnswers(Command::Download);

  EXPECT_TRUE(attempted);
  EXPECT_EQ(enabledDuringRun, (std::vector<bool>{false, false, false, false}));
  // The one download ran (its stand-in runner writes no log) and nothing else asked or ran.
  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadFailure}));
  EXPECT_EQ(modal_.pathRequests.size(), 1u);
  EXPECT_TRUE(modal_.questions.empty());
  EXPECT_EQ(ListedNames(), listed);
  for (QAction* action :
       {form_->ShowRemoteFolder1, form_->Download1, form_->Upload1, form_->Synchronize1}) {
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  }
  form_->commands().WinSCPEx = RunnerSite::RunnerProgram().value();
}

}  // namespace
}  // namespace ferrovane::test
