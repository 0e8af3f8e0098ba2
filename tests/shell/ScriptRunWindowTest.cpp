// The window side of a script run: the window stays alive while the runner works, the change
// lines of a running watch arrive during the wait, and a log that cannot be read is reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "HelperProgram.h"
#include "ScopedEnv.h"
#include "ScriptedModal.h"
#include "TempDir.h"
#include "platform/Process.h"
#include "shell/ReportFileChange.h"
#include "shell/qt/TForm1.h"
#include "watch/WatchThread.h"
#include "winscp/LogReading.h"

namespace ferrovane {
namespace {

namespace fs = std::filesystem;

using test::HelperProgram;

class ScriptRunWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm1>(modal_,
                                     TForm1::Environment{(dir_.path() / "absent.xml").string(), [] {
                                                           return platform::OsVersion{2, 10, 0};
                                                         }});
    modal_.messages.clear();           // the missing settings file's notice
    SetChangeReportView(form_.get());  // the pane the watch's lines go to
  }
  void TearDown() override {
    ForgetChangeReportView(form_.get());
    form_.reset();
  }
  test::TempDir dir_;
  test::ScriptedModal modal_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(ScriptRunWindowTest, TimersRunWhileTheRunnerWorks) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(20);
  const std::int32_t result =
      platform::RunAndWait("open", HelperProgram("child"), "sleep 800", "", platform::kShowNormal,
                           true, [this] { form_->ServeEvents(); });
  EXPECT_EQ(result, 0);
  // The wait serves events at least every 100 ms: about 8 times in 800 ms. A loop that is blocked
  // until the end fires the overdue timer once at most.
  EXPECT_GE(ticks, 4);
}

TEST_F(ScriptRunWindowTest, WatchLinesReachTheMessagePaneDuringTheWait) {
  const fs::path watched = dir_.path() / "watched";
  fs::create_directory(watched);
  const std::string drive = watched.string() + "/";
  std::vector<QString> seenDuringWait;
  StartWatch(watched.string(), 1, true, ReportFileChange);
  while (WatchThread != nullptr && !WatchThread->Watching() && !WatchThread->Finished()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::int32_t result =
      platform::RunAndWait("open", HelperProgram("watch-touch"), "\"" + watched.string() + "\"", "",
                           platform::kShowNormal, true, [&] {
                             form_->ServeEvents();
                             seenDuringWait.push_back(form_->Memo1->toPlainText());
                           });
  StopWatch();
  ASSERT_EQ(result, 0);
  ASSERT_FALSE(seenDuringWait.empty());
  const QString expected =
      QString::fromStdString("created: " + drive + "a.txt\n" + "created: " + drive + "b.txt\n" +
                             "Renamed: " + drive + "a.txt to " + drive + "c.txt");
  // The helper pauses before it ends, so the last look inside the wait already has every line.
  EXPECT_EQ(seenDuringWait.back(), expected);
}

// All the change lines of one hand-over of the watch go into the pane with one edit, and so one
// change told to the accessibility bus.
TEST_F(ScriptRunWindowTest, TheLinesOfOneHandOverGoIntoThePaneInOneEdit) {
  int edits = 0;
  QObject::connect(form_->Memo1->document(), &QTextDocument::contentsChange,
                   [&edits](int, int, int) { ++edits; });
  constexpr int kLines = 10000;
  std::thread worker([&] {
    WatchHandover().RunOnMainThread(
        [&] {
          for (int i = 0; i < kLines; ++i) form_->AppendLines({"created: f" + std::to_string(i)});
        },
        std::stop_token{});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (edits == 0 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(form_->Memo1->blockCount(), kLines);
  EXPECT_TRUE(form_->Memo1->toPlainText().endsWith("\ncreated: f9999"));
}

TEST_F(ScriptRunWindowTest, ClosingTheWindowStopsEveryWatch) {
  const fs::path watched = dir_.path() / "w";
  fs::create_directory(watched);
  StartWatch(watched.string(), 1, true, ReportFileChange);
  StartWatch(watched.string(), 1, true, ReportFileChange);  // the first one stays running
  form_->close();
  EXPECT_EQ(RunningWatchCount(), 0u);
  EXPECT_EQ(WatchThread, nullptr);
}

// A script folder that the runner's command line cannot carry is told, naming the setting,
// before anything runs; the script that carries the password is gone all the same.
TEST_F(ScriptRunWindowTest, AScriptFolderHoldingAQuoteIsRefusedBeforeTheRun) {
  const fs::path folder = dir_.path() / "my \"scripts\"";
  fs::create_directory(folder);
  const fs::path dump = dir_.path() / "dump.txt";
  test::ScopedEnv dumpTo("FV_CHILD_DUMP", dump.string());
  form_->commands().WinSCPEx = HelperProgram("child");
  form_->commands().WinSCPIni = (dir_.path() / "WinSCP.ini").string();
  form_->commands().ScriptFolder = folder.string() + "/";
  test::WriteFile(folder / "readdir.txt", "open sftp://u:secret@h/\r\n");

  const platform::ProcessOutcome outcome = form_->commands().RunScript("readdir.txt", kListingLog);

  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(fs::exists(dump)) << "the runner was started";
  EXPECT_FALSE(fs::exists(folder / "readdir.txt"));
  EXPECT_EQ(modal_.messages,
            std::vector<std::string>{"The script folder \"" + form_->commands().ScriptFolder +
                                     "\" cannot be passed to the runner: it holds a double "
                                     "quote. Please choose another one in Tools -> Settings."});
}

TEST_F(ScriptRunWindowTest, AnUnreadableLogIsShownByTheGeneralErrorReport) {
  const std::string log = (dir_.path() / "missing.xml").string();
  form_->commands().RunHandler([&] { (void)LogReportsSuccess(log); });
  ASSERT_EQ(modal_.messages.size(), 1u);
  EXPECT_NE(modal_.messages[0].find("missing.xml"), std::string::npos) << modal_.messages[0];
}

}  // namespace
}  // namespace ferrovane
