/*
 * Checks how a script run is put together and cleaned up: the runner's command line, the run
 * itself, the refusal of paths that the command line cannot carry, and the removal of leftover
 * scripts. Tests that start a process use a fixture which puts a helper program in the runner's
 * place and steers it through environment variables. What happened is then read from the outcome,
 * a dump file and the files left in the script folder. The command line tests start nothing and
 * split the built string again to compare arguments.
 */
#include "winscp/ScriptRun.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HelperProgram.h"
#include "ScopedEnv.h"
#include "ShellErrorBoxes.h"
#include "TempDir.h"
#include "platform/CommandLine.h"
#include "platform/LocalPath.h"

namespace ferrovane {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::ScopedEnv;

// Quotes go round the value after the equals sign, not round the whole argument, as in /log="C:\my
// scripts\logremfldr.xml". Folder and file name are joined without adding anything, so each
// ScriptFolder here ends in its separator.
TEST(BuildParameterString, WritesTheThreeSwitchesAndQuotesOnlyValuesWithBlanks) {
  const struct {
    RunnerPaths paths;
    std::string expected;
  } cases[] = {
      {{"", R"(C:\w\WinSCP.ini)", R"(C:\s\)"},
       R"(/ini=C:\w\WinSCP.ini /log=C:\s\logremfldr.xml /script=C:\s\readdir.txt)"},
      {{"", "/w/WinSCP.ini", "/s/"},
       "/ini=/w/WinSCP.ini /log=/s/logremfldr.xml /script=/s/readdir.txt"},
      {{"", R"(C:\Program Files\WinSCP\WinSCP.ini)", R"(C:\my scripts\)"},
       R"(/ini="C:\Program Files\WinSCP\WinSCP.ini" /log="C:\my scripts\logremfldr.xml" )"
       R"(/script="C:\my scripts\readdir.txt")"},
  };
  for (const auto& c : cases) {
    const std::string parameters = BuildParameterString(c.paths, "readdir.txt", "logremfldr.xml");
    EXPECT_EQ(parameters, c.expected);
    // Whatever the paths hold, the runner gets back exactly three arguments.
    EXPECT_EQ(platform::SplitWindowsCommandLine(parameters),
              (Lines{"/ini=" + c.paths.WinSCPIni, "/log=" + c.paths.ScriptFolder + "logremfldr.xml",
                     "/script=" + c.paths.ScriptFolder + "readdir.txt"}));
  }
}

class ScriptRunTest : public ::testing::Test {
 protected:
  ScriptRunTest() {
    fs::create_directory(folder);
    paths.WinSCPEx = test::HelperProgram("child");
    // Neither this folder nor the file is created. Only the path matters, and its blank must reach
    // the child unchanged.
    paths.WinSCPIni = (tmp / "ini dir" / "WinSCP.ini").string();
    paths.ScriptFolder = platform::PathText(folder) + platform::kNativeSeparator;
  }

  // Script() and Log() follow `folder` at the time of the call. A test that moves `folder` must
  // change paths.ScriptFolder with it, or the run and the checks look in different places.
  fs::path Script() const { return folder / "getfiles.txt"; }
  fs::path Log() const { return folder / "logdlfiles.xml"; }

  // Writes the script anew each time, because a run removes it. The two names must match Script()
  // and Log().
  platform::ProcessOutcome RunOnScript(const std::function<void()>& pump = {}) {
    test::WriteFile(Script(), "open ...\r\n");
    return RunScript(paths, "getfiles.txt", "logdlfiles.xml", pump);
  }

  // `folder` is initialised from `tmp`, so `tmp` has to be declared first.
  test::TempDir tmp;
  fs::path folder = tmp / "script folder";  // a blank, to show the quoting holds
  RunnerPaths paths;
};

TEST_F(ScriptRunTest, StartsTheRunnerInTheScriptFolderOnTheScriptAndLog) {
  const fs::path dump = tmp / "dump.txt";
  ScopedEnv dumpTo("FV_CHILD_DUMP", dump.string());
  ScopedEnv probe("FV_CHILD_PROBE", Script().string());

  ASSERT_EQ(RunOnScript().result, 0);

  std::istringstream in(test::ReadFile(dump));
  Lines seen;
  for (std::string line; std::getline(in, line);) seen.push_back(line);
  // The expected dump is the working directory, the three arguments in order, and the probe's
  // answer that the script existed while the child ran. The directory is compared in canonical
  // form, since the temporary path may contain symbolic links.
  EXPECT_EQ(seen, (Lines{fs::canonical(folder).string(), "/ini=" + paths.WinSCPIni,
                         "/log=" + Log().string(), "/script=" + Script().string(), "present"}));
}

TEST_F(ScriptRunTest, RemovesTheScriptAfterEveryRunAndKeepsTheLog) {
  const struct {
    const char* name;
    std::string commands;
    std::optional<std::string> program;  // replaces the runner
    // A run ended by a signal gives the signal's number negated, so SIGSEGV, 11 on Linux, becomes
    // -11.
    std::int32_t result;
    bool started;
  } cases[] = {
      {"success", "exit 0", {}, 0, true},
      {"the runner reports a failure", "exit 1", {}, 1, true},
#ifndef _WIN32
      {"the runner crashes", "signal " + std::to_string(SIGSEGV), {}, -SIGSEGV, true},
      // -1 both ways: only `started` tells a crash from a runner that never ran
      {"the runner is killed by SIGHUP", "signal " + std::to_string(SIGHUP), {}, -1, true},
#endif
      {"the runner is missing", "", (tmp / "no-such-runner").string(), -1, false},
  };
  // The missing runner's box, which the Windows shell shows and waits on, is closed.
  [[maybe_unused]] test::ShellErrorBoxes boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv commands("FV_CHILD_COMMANDS", c.commands);
    // Set in every round, so that a replacement program does not carry over into the next case.
    paths.WinSCPEx = c.program.value_or(test::HelperProgram("child"));
    // The log gets known text before each run, so finding the same text afterwards shows that the
    // cleanup took the script alone.
    test::WriteFile(Log(), "<session />");

    const platform::ProcessOutcome outcome = RunOnScript();
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.started, c.started);

    EXPECT_FALSE(fs::exists(Script()));
    EXPECT_EQ(test::ReadFile(Log()), "<session />");
  }
}

TEST_F(ScriptRunTest, KeepsTheEventLoopServedWhileTheRunnerWorks) {
  ScopedEnv commands("FV_CHILD_COMMANDS", "sleep 450 exit 0");
  int pumps = 0;
  ASSERT_EQ(RunOnScript([&] { ++pumps; }).result, 0);
  // 450 ms of work with a pump at least every 100 ms.
  EXPECT_GE(pumps, 4);
}

// Paths that the runner's command line cannot carry unchanged are refused; every other one
// reaches the runner exactly as it stands, whichever setting holds it.
TEST(RunnerPathsRefusal, EveryAcceptedPathSplitsBackToItselfAndQuotesAreRefused) {
  // The tab case is an ordinary literal, not a raw one: its \t is a tab character between "C:\tab"
  // and "here\".
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {
      {R"(C:\plain\)", true},
      {R"(C:\with blanks\  two\)", true},
      {R"(C:\trailing backslashes\\\)", true},
      {R"(\\server\share\)", true},
      {"/home/u/\xC3\xBC\xC3\xB1\xC3\xAF \xE2\x82\xAC \xF0\x9F\x98\x80/", true},
      {R"(C:\a"b\)", false},
      {R"(C:\a\"b\)", false},
      {R"(C:\a\\" /script=x\)", false},
      {"\"", false},
      {"C:\\tab\there\\", false},
      {"/new\nline/", false},
      {"/carriage\rreturn/", false},
  };
  const std::string script(kScriptNames[0]);
  const std::string log = kListingLog;
  for (const auto& c : cases) {
    // Each path takes the place of one setting at a time while the other two stay plain, so a
    // refusal can only come from the setting under test.
    for (int role = 0; role < 3; ++role) {
      SCOPED_TRACE(::testing::PrintToString(c.path) + " as setting " + std::to_string(role));
      RunnerPaths paths{"/opt/runner", "/w/WinSCP.ini", "/s/"};
      std::string& setting = role == 0   ? paths.WinSCPEx
                             : role == 1 ? paths.WinSCPIni
                                         : paths.ScriptFolder;
      setting = c.path;
      const std::optional<std::string> refusal = RunnerPathsRefusal(paths);
      EXPECT_EQ(!refusal.has_value(), c.accepted) << refusal.value_or("");
      if (refusal) {
        EXPECT_NE(refusal->find("\"" + c.path + "\""), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find("Tools -> Settings"), std::string::npos) << *refusal;
        continue;
      }
      // Backslashes at the end of a quoted value are the hard case: as the ini path, the three
      // after "trailing backslashes" must be written as six before the closing quote to be read
      // back as three.
      EXPECT_EQ(platform::SplitWindowsCommandLine(BuildParameterString(paths, script, log)),
                (Lines{"/ini=" + paths.WinSCPIni, "/log=" + paths.ScriptFolder + log,
                       "/script=" + paths.ScriptFolder + script}));
    }
  }
  const RunnerPaths quoted{"/opt/runner", "/w/WinSCP.ini", R"(/s/a"b/)"};
  EXPECT_EQ(RunnerPathsRefusal(quoted),
            R"(The script folder "/s/a"b/" cannot be passed to the runner: it holds a double )"
            R"(quote. Please choose another one in Tools -> Settings.)");
}

#ifndef _WIN32  // Windows allows no quote in a file name
TEST_F(ScriptRunTest, APathTheRunnerCannotTakeRunsNothingAndRemovesTheScript) {
  const fs::path quoted = tmp / "a\"b";
  fs::create_directory(quoted);
  folder = quoted;
  paths.ScriptFolder = platform::PathText(quoted) + platform::kNativeSeparator;
  const fs::path dump = tmp / "dump.txt";
  ScopedEnv dumpTo("FV_CHILD_DUMP", dump.string());

  // RunOnScript writes the script before the refusal, so its absence afterwards shows that it was
  // removed, not that it never existed.
  const platform::ProcessOutcome outcome = RunOnScript();

  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(fs::exists(dump)) << "the runner was started";
  EXPECT_FALSE(fs::exists(Script()));
  EXPECT_EQ(StartFailureMessage(paths, outcome), RunnerPathsRefusal(paths));
}
#endif

TEST(RemoveStaleScripts, RemovesTheScriptsOfTheFixedNamesOnly) {
  test::TempDir dir;
  const Lines scripts = {"readdir.txt",    "readfldr.txt", "getfiles.txt",
                         "getfolders.txt", "putfiles.txt", "syncfolders.txt"};
  // readdir.txt.bak begins with a script's name, so it survives only if whole names are compared.
  const Lines others = {"logremfldr.xml", "notes.txt", "readdir.txt.bak"};
  for (const auto& name : scripts) test::WriteFile(dir / name, "open sftp://u:secret@h:22\r\n");
  for (const auto& name : others) test::WriteFile(dir / name, "keep");

  RemoveStaleScripts(dir.withSeparator());

  for (const auto& name : scripts) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
  RemoveStaleScripts((dir / "missing").string() + "/");  // a folder that is gone is no error
}

}  // namespace
}  // namespace ferrovane
