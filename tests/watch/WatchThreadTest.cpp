// The program-wide watch: StartWatch, StopWatch and the stop of every watch at the window's close.
#include "watch/WatchThread.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Recorder.h"
#include "TempDir.h"

namespace ferrovane {
namespace {

using namespace std::chrono_literals;
using test::PumpFor;
using test::PumpUntil;
using test::recorded;

constexpr std::uint32_t kFileNames = platform::kFileNotifyChangeFileName;

class WatchThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { recorded.clear(); }
  void TearDown() override {
    StopAllWatches();
    EXPECT_EQ(RunningWatchCount(), 0u);
  }

  // StartWatch, then wait until its changes are seen.
  TWFS* Start(const std::string& folder) {
    StartWatch(folder, kFileNames, true, test::Record);
    TWFS* watch = WatchThread;
    EXPECT_TRUE(PumpUntil(WatchHandover(), [&] { return watch->Watching() || watch->Finished(); }));
    return watch;
  }

  bool Reported(const std::string& drive, const std::string& name) const {
    for (const auto& info : recorded) {
      if (info.FDrive == drive && info.FNewFileName == name && info.FAction == 1) return true;
    }
    return false;
  }

  test::TempDir dir;
};

TEST_F(WatchThreadTest, StopWatchEndsTheThreadAndIsSafeToRepeat) {
  StopWatch();  // none running: nothing to do
  TWFS* watch = Start(dir.path().string());
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->Watching());
  StopWatch();
  EXPECT_EQ(WatchThread, nullptr);
  StopWatch();
  ASSERT_TRUE(PumpUntil(
      WatchHandover(), [] { return RunningWatchCount() == 0; }, 2s));
  test::WriteFile(dir / "late.txt", "x");
  PumpFor(WatchHandover(), 100ms);
  EXPECT_TRUE(recorded.empty());
}

TEST_F(WatchThreadTest, WatchOfAMissingFolderEndsAndLaterStopsAreSafe) {
  Start((dir / "missing").string());
  ASSERT_TRUE(PumpUntil(
      WatchHandover(), [] { return RunningWatchCount() == 0; }, 2s));
  StopWatch();
  StopWatch();
  EXPECT_EQ(WatchThread, nullptr);
  EXPECT_TRUE(recorded.empty());
}

// A callback that makes ten files while the thread waits for its walk, so that they all arrive in
// the next buffer, and stops the watch at the first of them.
std::filesystem::path touchFolder;

void TouchThenStop(TInfoCallBack pInfo) {
  test::Record(pInfo);
  if (pInfo.FNewFileName == "first") {
    for (int i = 0; i < 10; ++i) test::WriteFile(touchFolder / ("f" + std::to_string(i)), "x");
  } else {
    StopWatch();
  }
}

TEST_F(WatchThreadTest, StopWatchDuringAWalkEndsItAfterTheCurrentRecord) {
  touchFolder = dir.path();
  StartWatch(dir.path().string(), kFileNames, true, TouchThenStop);
  ASSERT_TRUE(PumpUntil(WatchHandover(), [] { return WatchThread->Watching(); }));
  test::WriteFile(dir / "first", "x");
  ASSERT_TRUE(PumpUntil(WatchHandover(), [] { return RunningWatchCount() == 0; }));
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].FNewFileName, "first");
  EXPECT_EQ(recorded[1].FNewFileName, "f0");
}

TEST_F(WatchThreadTest, AnEarlierWatchKeepsReportingUntilEveryWatchIsStopped) {
  test::TempDir second;
  Start(dir.path().string());
  TWFS* later = Start(second.path().string());
  EXPECT_EQ(WatchThread, later);
  test::WriteFile(dir / "one.txt", "x");
  test::WriteFile(second / "two.txt", "x");
  ASSERT_TRUE(PumpUntil(WatchHandover(), [&] {
    return Reported(dir.withSeparator(), "one.txt") && Reported(second.withSeparator(), "two.txt");
  }));
  StopWatch();  // reaches only the later watch
  ASSERT_TRUE(PumpUntil(
      WatchHandover(), [] { return RunningWatchCount() == 1; }, 2s));
  test::WriteFile(dir / "three.txt", "x");
  ASSERT_TRUE(
      PumpUntil(WatchHandover(), [&] { return Reported(dir.withSeparator(), "three.txt"); }));
  StopAllWatches();
  EXPECT_EQ(WatchThread, nullptr);
  EXPECT_EQ(RunningWatchCount(), 0u);
}

TEST_F(WatchThreadTest, StopAllWatchesReturnsWhileAWatchWaitsInAHandOver) {
  Start(dir.path().string());
  test::WriteFile(dir / "a.txt", "x");
  ASSERT_TRUE(WatchHandover().WaitForJob(5s));
  StopAllWatches();  // must not wait for the main thread, which is this one
  EXPECT_EQ(RunningWatchCount(), 0u);
  EXPECT_EQ(WatchHandover().Pump(), 0u);
  EXPECT_TRUE(recorded.empty());
}

}  // namespace
}  // namespace ferrovane
