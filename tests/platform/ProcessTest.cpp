#include "platform/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HelperProgram.h"
#include "TempDir.h"

extern char** environ;

namespace ferrovane::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string Child() {
  return test::HelperProgram("child");
}

std::int32_t RunChild(const std::string& parameters, const std::string& folder = {},
                      const std::function<void()>& pump = {}) {
  return RunAndWait("open", Child(), parameters, folder, kShowNormal, true, pump);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Points the child's dump at a file for one test.
class Dump {
 public:
  explicit Dump(std::filesystem::path file) : file_(std::move(file)) {
    setenv("FV_CHILD_DUMP", file_.c_str(), 1);
  }
  ~Dump() { unsetenv("FV_CHILD_DUMP"); }
  std::vector<std::string> lines() const { return Lines(test::ReadFile(file_)); }

 private:
  std::filesystem::path file_;
};

TEST(RunAndWait, ReturnsTheExitCodeSignedAndANegativeValueForAKilledProgram) {
  const struct {
    std::string parameters;
    std::int32_t expected;
  } cases[] = {
      {"", 0},
      {"exit 1", 1},
      {"exit 255", 255},
      {"signal " + std::to_string(SIGTERM), -SIGTERM},
      {"signal " + std::to_string(SIGKILL), -SIGKILL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunChild(c.parameters), c.expected) << c.parameters;
  }
}

TEST(RunAndWait, GivesMinusOneWhenTheProgramCannotBeStarted) {
  test::TempDir dir;
  EXPECT_EQ(RunAndWait("open", (dir / "no-such-program").string(), "", "", kShowNormal, true, {}),
            -1);
  EXPECT_EQ(RunAndWait("open", "fv-no-such-program-on-path", "", "", kShowNormal, true, {}), -1);
  EXPECT_EQ(RunAndWait("open", "", "", "", kShowNormal, true, {}), -1);
  EXPECT_EQ(RunChild("exit 0", (dir / "missing-folder").string()), -1);
}

TEST(RunAndWait, StartsInTheWorkingFolderWithArgumentsSplitByWindowsRules) {
  test::TempDir dir;
  const auto work = dir / "work dir";
  std::filesystem::create_directory(work);
  Dump dump(dir / "dump.txt");

  ASSERT_EQ(RunChild(R"(plain "with blank" /ini="C:\a b\W.ini" a\"b "" tail)", work.string()), 0);

  const std::vector<std::string> expected = {std::filesystem::canonical(work).string(),
                                             "plain",
                                             "with blank",
                                             R"(/ini=C:\a b\W.ini)",
                                             "a\"b",
                                             "",
                                             "tail"};
  EXPECT_EQ(dump.lines(), expected);
}

TEST(RunAndWait, WithoutWaitingReturnsZeroAtOnce) {
  const auto start = Clock::now();
  EXPECT_EQ(RunAndWait("open", Child(), "sleep 300 exit 3", "", kShowNormal, false, {}), 0);
  EXPECT_LT(Clock::now() - start, milliseconds(250));
}

// The pump stands for the window system's event loop: a timer it serves must keep firing while
// the program runs. The beat is checked by the number of pumps over the span they cover, with one
// to spare for a loaded machine, and no gap may come near a stall.
TEST(RunAndWait, PumpsEventsAtLeastEvery100MsWhileTheProgramRuns) {
  std::vector<Clock::time_point> pumps;
  EXPECT_EQ(RunChild("sleep 600 exit 4", {}, [&] { pumps.push_back(Clock::now()); }), 4);
  const auto end = Clock::now();

  ASSERT_FALSE(pumps.empty());
  pumps.push_back(end);
  const auto span = pumps.back() - pumps.front();
  EXPECT_GE(static_cast<long>(pumps.size()) - 2, span / milliseconds(100) - 1)
      << "pumps over " << std::chrono::duration_cast<milliseconds>(span).count() << " ms";
  for (std::size_t i = 1; i < pumps.size(); ++i) {
    EXPECT_LE(pumps[i] - pumps[i - 1], milliseconds(250)) << "gap " << i;
  }
}

// How long after the child's last moment the caller got control back: the child stamps the
// clock just before it ends.
class Lateness {
 public:
  Lateness() { setenv("FV_CHILD_STAMP", stamp_.c_str(), 1); }
  ~Lateness() { unsetenv("FV_CHILD_STAMP"); }
  Clock::duration Since() const {
    const auto now = Clock::now();
    return now - Clock::time_point(std::chrono::nanoseconds(std::stoll(test::ReadFile(stamp_))));
  }

 private:
  test::TempDir dir_;
  std::filesystem::path stamp_ = dir_ / "stamp.txt";
};

Clock::duration Median(std::vector<Clock::duration> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

TEST(RunAndWait, NoticesTheEndAtOnce) {
  // The baseline is a plain blocking wait on the same child, taken in turns with RunAndWait, so
  // a loaded machine slows both alike. A loop that looked only every 100 ms would come back
  // about 50 ms later than the baseline.
  Lateness lateness;
  std::vector<Clock::duration> pumped;
  std::vector<Clock::duration> blocking;
  for (int i = 0; i < 7; ++i) {
    const std::string sleep = std::to_string(15 * i);
    ASSERT_EQ(RunChild("sleep " + sleep, {}, [] {}), 0);
    pumped.push_back(lateness.Since());

    const std::string child = Child();
    std::vector<std::string> args = {child, "sleep", sleep};
    std::vector<char*> argv = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    blocking.push_back(lateness.Since());
  }
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
  };
  EXPECT_LT(Median(pumped), Median(blocking) + milliseconds(25))
      << "median " << ms(Median(pumped)) << " ms against " << ms(Median(blocking)) << " ms";
}

}  // namespace
}  // namespace ferrovane::platform
