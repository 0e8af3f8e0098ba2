#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

#include "HelperProgram.h"
#include "ScopedEnv.h"
#include "ShellErrorBoxes.h"
#include "TempDir.h"
#include "Wine.h"
#include "platform/DirectoryChanges.h"

namespace ferrovane::platform {
namespace {

namespace fs = std::filesystem;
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
  explicit Dump(fs::path file) : file_(std::move(file)), env_("FV_CHILD_DUMP", file_.string()) {}
  std::vector<std::string> lines() const { return Lines(test::ReadFile(file_)); }

 private:
  fs::path file_;
  test::ScopedEnv env_;
};

TEST(RunAndWait, ReturnsTheExitCodeSignedAndANegativeValueForACrashedProgram) {
#ifdef _WIN32
  const std::int32_t crashed = -1073741819;  // 0xC0000005, the access violation, read signed
#else
  const std::int32_t crashed = -SIGSEGV;
#endif
  const struct {
    std::string parameters;
    std::int32_t expected;
  } cases[] = {
      {"", 0},
      {"exit 1", 1},
      {"exit 255", 255},
      {"crash", crashed},
#ifndef _WIN32
      {"signal " + std::to_string(SIGTERM), -SIGTERM},
      {"signal " + std::to_string(SIGKILL), -SIGKILL},
#endif
  };
  for (const auto& c : cases) {
    const ProcessOutcome outcome =
        StartAndWait("open", Child(), c.parameters, {}, kShowNormal, true, {});
    EXPECT_TRUE(outcome.started) << c.parameters;
    EXPECT_EQ(outcome.result, c.expected) << c.parameters;
  }
}

TEST(RunAndWait, GivesMinusOneWhenTheProgramCannotBeStarted) {
  test::TempDir dir;
  [[maybe_unused]] test::ShellErrorBoxes boxes;
  for (const std::string& program : {(dir / "no-such-program").string(),
                                     std::string("fv-no-such-program-on-path"), std::string()}) {
    const ProcessOutcome outcome = StartAndWait("open", program, "", "", kShowNormal, true, {});
    EXPECT_FALSE(outcome.started) << program;
    EXPECT_EQ(outcome.result, -1) << program;
    EXPECT_FALSE(outcome.error.empty()) << program;
    EXPECT_EQ(RunAndWait("open", program, "", "", kShowNormal, true, {}), -1) << program;
  }
}

TEST(RunAndWait, GivesMinusOneWhenTheWorkingFolderIsMissing) {
  if (test::RunningUnderWine()) {
    GTEST_SKIP() << "wine's ShellExecuteExW starts the program in a missing working folder";
  }
  test::TempDir dir;
  [[maybe_unused]] test::ShellErrorBoxes boxes;
  const ProcessOutcome outcome = StartAndWait(
      "open", Child(), "exit 0", (dir / "missing-folder").string(), kShowNormal, true, {});
  EXPECT_FALSE(outcome.started);
  EXPECT_EQ(outcome.result, -1);
#ifndef _WIN32
  // The reason names the folder, so a missing folder is not taken for a missing program.
  EXPECT_NE(outcome.error.find("missing-folder"), std::string::npos) << outcome.error;
#endif
}

// A cancelled wait ends the program: politely first, by force when it does not listen.
TEST(RunAndWait, CancelEndsTheProgramAndForcesOneThatIgnoresTheRequest) {
  struct Case {
    const char* parameters;
    std::int32_t expected;
    milliseconds atLeast;
    milliseconds below;
  } cases[] = {
#ifdef _WIN32
      {"sleep 30000", 1, milliseconds(0), milliseconds(2000)},
#else
      {"sleep 30000", -SIGTERM, milliseconds(0), milliseconds(1500)},
      {"deaf sleep 30000", -SIGKILL, milliseconds(2000), milliseconds(4000)},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    const auto start = Clock::now();
    Clock::time_point cancelledAt{};
    const auto cancel = [&] {
      if (cancelledAt == Clock::time_point{} && Clock::now() - start > milliseconds(300)) {
        cancelledAt = Clock::now();
      }
      return cancelledAt != Clock::time_point{};
    };
    const ProcessOutcome outcome = StartAndWait(
        "open", Child(), c.parameters, {}, kShowNormal, true, [] {}, cancel);
    const auto took = Clock::now() - cancelledAt;
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.result, c.expected);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.below);
  }
  // Without a request nothing is ended.
  const ProcessOutcome quiet = StartAndWait(
      "open", Child(), "sleep 200 exit 4", {}, kShowNormal, true, [] {}, [] { return false; });
  EXPECT_FALSE(quiet.cancelled);
  EXPECT_EQ(quiet.result, 4);
}

#ifdef _WIN32
// The shell's box is the user's only word that the runner is missing: the start must not ask the
// shell to keep quiet.
TEST(RunAndWait, AProgramThatCannotBeStartedIsToldInTheShellsErrorBox) {
  test::TempDir dir;
  test::ShellErrorBoxes boxes;
  EXPECT_EQ(
      RunAndWait("open", (dir / "no-such-program.exe").string(), "", "", kShowNormal, true, {}),
      -1);
  EXPECT_GE(boxes.shown(), 1);
}
#endif

// The program lies in a folder with a blank in its name, as "Program Files" does, and starts in
// it; the arguments arrive as the Windows rules split them, also characters outside any ANSI
// code page.
TEST(RunAndWait, StartsInTheWorkingFolderWithArgumentsSplitByWindowsRules) {
  test::TempDir dir;
  const fs::path work = dir / "work dir";
  fs::create_directory(work);
  fs::path child = Child();
#ifdef _WIN32
  child += ".exe";
#endif
  const fs::path program = work / child.filename();
  fs::copy_file(child, program);
  Dump dump(dir / "dump.txt");

  ASSERT_EQ(RunAndWait("open", program.string(),
                       R"(plain "with blank" /ini="C:\a b\W.ini" a\"b "" Ключ tail)", work.string(),
                       kShowNormal, true, {}),
            0);

  std::vector<std::string> lines = dump.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(fs::equivalent(lines.front(), work)) << lines.front();
  lines.erase(lines.begin());
  const std::vector<std::string> expected = {
      "plain", "with blank", R"(/ini=C:\a b\W.ini)", "a\"b", "", "Ключ", "tail"};
  EXPECT_EQ(lines, expected);
}

TEST(RunAndWait, WithoutWaitingReturnsZeroAtOnce) {
  const auto start = Clock::now();
  EXPECT_EQ(RunAndWait("open", Child(), "sleep 300 exit 3", "", kShowNormal, false, {}), 0);
  EXPECT_LT(Clock::now() - start, milliseconds(250));
}

// The pump stands for the window system's event loop: a timer it serves must keep firing while
// the program runs, also when serving it takes a while (40 ms here), which must not stretch the
// beat. The beat is checked by the number of pumps over the span they cover, with one to spare
// for a loaded machine, and no gap may come near a stall.
TEST(RunAndWait, PumpsEventsAtLeastEvery100MsWhileTheProgramRuns) {
  std::vector<Clock::time_point> pumps;
  const auto pump = [&] {
    pumps.push_back(Clock::now());
    std::this_thread::sleep_for(milliseconds(40));
  };
  EXPECT_EQ(RunChild("sleep 800 exit 4", {}, pump), 4);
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
// clock just before it ends. The steady clock is the system's monotonic one on both platforms,
// so the two processes' readings compare.
class Lateness {
 public:
  Clock::duration Since() const {
    const auto now = Clock::now();
    return now - Clock::time_point(std::chrono::nanoseconds(std::stoll(test::ReadFile(stamp_))));
  }

 private:
  test::TempDir dir_;
  fs::path stamp_ = dir_ / "stamp.txt";
  test::ScopedEnv env_{"FV_CHILD_STAMP", stamp_.string()};
};

Clock::duration Median(std::vector<Clock::duration> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The child started and waited for by the system's own blocking calls.
void RunBlocking(const std::string& child, const std::string& parameters) {
#ifdef _WIN32
  std::wstring line = L"\"" + fs::path(child).wstring() + L"\" " +
                      std::wstring(parameters.begin(), parameters.end());  // ASCII
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
#else
  std::istringstream words(parameters);
  std::vector<std::string> args = {child};
  for (std::string w; words >> w;) args.push_back(w);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
#endif
}

TEST(RunAndWait, NoticesTheEndAtOnce) {
  // The baseline is a plain blocking wait on the same child, taken in turns with RunAndWait, so
  // a loaded machine slows both alike. A loop that looked only every 100 ms would come back
  // about 50 ms later than the baseline.
  Lateness lateness;
  std::vector<Clock::duration> pumped;
  std::vector<Clock::duration> blocking;
  for (int i = 0; i < 7; ++i) {
    const std::string sleep = "sleep " + std::to_string(15 * i);
    ASSERT_EQ(RunChild(sleep, {}, [] {}), 0);
    pumped.push_back(lateness.Since());
    ASSERT_NO_FATAL_FAILURE(RunBlocking(Child(), sleep));
    blocking.push_back(lateness.Since());
  }
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
  };
  EXPECT_LT(Median(pumped), Median(blocking) + milliseconds(25))
      << "median " << ms(Median(pumped)) << " ms against " << ms(Median(blocking)) << " ms";
}

// A worker held until the waiting thread serves it must not wait for the pump's beat. The raises
// fall between the beats, where a wait that served only on its beat would be 50 ms late in the
// median; each is served once, as serving clears it.
TEST(RunAndWait, ServesTheWakeAsSoonAsItIsRaised) {
  WakeSignal signal;
  constexpr int kRaises = 7;
  std::vector<Clock::time_point> raised(kRaises);
  std::vector<Clock::time_point> served;
  const auto start = Clock::now();
  std::jthread worker([&] {
    for (int i = 0; i < kRaises; ++i) {
      std::this_thread::sleep_until(start + milliseconds(30 + 70 * i));
      raised[i] = Clock::now();
      signal.Raise();
    }
  });
  const WaitWake wake{signal.NativeHandle(), [&] {
                        served.push_back(Clock::now());
                        signal.Clear();
                      }};
  EXPECT_EQ(StartAndWait(
                "open", Child(), "sleep 700 exit 2", {}, kShowNormal, true, [] {}, {}, wake)
                .result,
            2);
  worker.join();
  ASSERT_EQ(served.size(), raised.size());
  std::vector<Clock::duration> late;
  for (int i = 0; i < kRaises; ++i) late.push_back(served[i] - raised[i]);
  EXPECT_LT(Median(late), milliseconds(25))
      << "median " << std::chrono::duration_cast<milliseconds>(Median(late)).count() << " ms";
}

}  // namespace
}  // namespace ferrovane::platform
