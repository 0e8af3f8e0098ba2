// What the transfer commands refuse and how their failures read: every refusal message, a wrong
// password, a missing runner, a runner killed mid-run, and one run at a time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <csignal>

#include "HelperProgram.h"
#include "ScopedEnv.h"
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
  };
  Open(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modal_.messages.clear();
    const bool emptyList = c.selection == QStringList{"<empty list>"};
    if (emptyList) {
      form_->lv1Model->fill({});
    } else {
      if (form_->lv1Model->rowCount() == 0) form_->ShowRemoteFolder();
      Select(c.selection);
    }
    Action(c.command)->trigger();
    EXPECT_EQ(modal_.messages, std::vector<std::string>{c.message});
    // An empty list is shown instead; the user gives the command again.
    if (emptyList) {
      EXPECT_EQ(ListedNames().size(), 8);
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
  const std::string runner = form_->WinSCPEx;
  for (const Fault fault : {Fault::WrongPassword, Fault::RunnerMissing, Fault::RunnerKilled}) {
    for (const auto& c : commands) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", " + Log(c.command));
      form_->pw = fault == Fault::WrongPassword ? "wrong" : RunnerSite::kPassword;
      form_->WinSCPEx = fault == Fault::RunnerMissing  ? Local("no-such-runner").string()
                        : fault == Fault::RunnerKilled ? HelperProgram("child")
                                                       : runner;
      ScopedEnv dies("FV_CHILD_COMMANDS", "signal " + std::to_string(SIGKILL));
      // A log of an earlier successful run must not speak for this one.
      WriteFile(Script(Log(c.command)), "<result success=\"true\" />\r\n");
      modal_.messages.clear();
      form_->SetStatusPanelText(0, "Actual Folder: ");
      form_->SetStatusPanelText(1, "site");
      RunWithAnswers(c.command);
      if (fault == Fault::RunnerMissing) {
        std::vector<std::string> told = c.silentMessages;
        told.push_back("Cannot start \"" + form_->WinSCPEx +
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
  form_->pw = RunnerSite::kPassword;
  form_->WinSCPEx = runner;
}

// While a run waits, no second command starts one: the commands are disabled, and the list's
// double click and Enter open nothing; afterwards everything is enabled again.
TEST_F(TransferFailure, ASecondCommandDoesNotStartWhileARunWaits) {
  Open();
  const QStringList listed = ListedNames();
  form_->WinSCPEx = HelperProgram("child");
  ScopedEnv slow("FV_CHILD_COMMANDS", "sleep 800 exit 0");
  std::vector<bool> enabledDuringRun;
  bool attempted = false;
  // Acts as soon as the run waits, however long the set-up before it takes.
  QTimer attempt;
  QObject::connect(&attempt, &QTimer::timeout, form_.get(), [&] {
    if (!form_->ScriptRunActive() || attempted) return;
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
  form_->WinSCPEx = RunnerSite::RunnerProgram().value();
}

}  // namespace
}  // namespace ferrovane::test
