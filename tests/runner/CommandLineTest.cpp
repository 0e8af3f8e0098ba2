// The runner's command line: WinSCP's switches split by the Windows rules, and its own tools.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "RunnerFixture.h"
#include "platform/CommandLine.h"

namespace ferrovane::test {
namespace {

class CommandLine : public RunnerFixture {
 protected:
  // Script, ini and log in a folder with a blank in its name.
  void WriteFilesWithBlanks() {
    spaced_ = dir_ / "a b";
    std::filesystem::create_directories(spaced_);
    std::filesystem::copy_file(ini_, spaced_ / "runner x.ini");
    std::string script;
    for (const std::string& line : Opening()) script += line + "\r\n";
    WriteFile(spaced_ / "s 1.txt", script + "ls\r\nexit\r\n");
  }
  std::string Param(const std::string& name) const { return (spaced_ / name).string(); }

  std::filesystem::path spaced_;
};

TEST_F(CommandLine, QuotedPathsWithBlanksWork) {
  WriteFilesWithBlanks();
  // As the front end starts it: one parameter string, split by the Windows rules.
  const std::string parameters = "/ini=\"" + Param("runner x.ini") + "\" /log=\"" +
                                 Param("log 1.xml") + "\" /script=\"" + Param("s 1.txt") + "\"";
  const ProcessResult run = RunRunnerProcess(platform::SplitWindowsCommandLine(parameters));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadFile(spaced_ / "log 1.xml").find("<destination value=\"/\" />"), std::string::npos);
}

// The front end quotes each value once by the Windows rules and the command line is split once:
// a value must not be unquoted again. Here a second unquoting would name a decoy folder, whose
// script lists another folder and whose log the test would not find.
TEST_F(CommandLine, AValueIsUnquotedOnceAlsoWithQuotesBlanksAndBackslashesInIt) {
  std::filesystem::create_directories(Site("real"));
  std::filesystem::create_directories(Site("decoy"));
  std::string script;
  for (const std::string& line : Opening()) script += line + "\r\n";
  for (const std::string name : {"q\"uo te\\x\\", "a \\\"b\\\\\" c", "back\\slash only\\"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = dir_ / name;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ini_, folder / "runner.ini");
    WriteFile(folder / "s.txt", script + "ls /real\r\nexit\r\n");
    const std::vector<std::string> again =
        platform::SplitWindowsCommandLine((folder / "s.txt").string());
    if (again.size() == 1 && again.front() != (folder / "s.txt").string()) {
      MakeFile(again.front(), script + "ls /decoy\r\nexit\r\n");
    }
    const std::string parameters =
        "/ini=" + platform::QuoteWindowsArgument((folder / "runner.ini").string()) +
        " /log=" + platform::QuoteWindowsArgument((folder / "log.xml").string()) +
        " /script=" + platform::QuoteWindowsArgument((folder / "s.txt").string());
    const ProcessResult run = RunRunnerProcess(platform::SplitWindowsCommandLine(parameters));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(std::filesystem::exists(folder / "log.xml")) << run.err;
    const std::string log = ReadFile(folder / "log.xml");
    EXPECT_NE(log.find("<destination value=\"/real\" />"), std::string::npos) << log;
  }
}

// The log's folder is the script folder, which others may write to: a link planted under the
// log's name must not turn the log into a write to another file.
TEST_F(CommandLine, TheLogReplacesALinkInItsPlaceAndWritesThroughNone) {
  std::string script;
  for (const std::string& line : Opening()) script += line + "\r\n";
  WriteFile(dir_ / "s.txt", script + "ls\r\nexit\r\n");
  const std::filesystem::path log = dir_ / "run.xml";
  const std::filesystem::path victim = dir_ / "victim.txt";
  for (const bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    WriteFile(victim, "keep me");
    std::filesystem::remove(log);
    if (symbolic) {
      std::filesystem::create_symlink(victim, log);
    } else {
      std::filesystem::create_hard_link(victim, log);
    }
    const ProcessResult run = RunRunnerProcess(
        {"/ini=" + ini_.string(), "/log=" + log.string(), "/script=" + (dir_ / "s.txt").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(std::filesystem::hard_link_count(victim), 1u);
    EXPECT_FALSE(std::filesystem::is_symlink(log));
    EXPECT_NE(ReadFile(log).find("<destination value=\"/\" />"), std::string::npos);
    std::filesystem::remove(victim);
  }
}

TEST_F(CommandLine, BadSwitchesFailLoudlyAndRunNothing) {
  WriteFilesWithBlanks();
  const std::string ini = "/ini=" + ini_.string();
  const std::string log = "/log=" + (dir_ / "log.xml").string();
  const std::string script = "/script=" + Param("s 1.txt");
  const std::vector<std::string> cases[] = {
      // a path with a blank that arrived unquoted
      platform::SplitWindowsCommandLine(ini + " " + log + " /script=" + Param("s 1.txt")),
      {ini, log, script, "/xmllog=x.xml"},
      {ini, log, script, "stray"},
      {ini, log, script, script},
      {ini, log},
      {ini, log, "/script="},
  };
  for (const auto& args : cases) {
    const ProcessResult run = RunRunnerProcess(args);
    EXPECT_EQ(run.exitCode, 1) << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "log.xml")) << ::testing::PrintToString(args);
  }
}

TEST_F(CommandLine, MissingScriptIsAFailureInTheLog) {
  const ProcessResult run =
      RunRunnerProcess({"/ini=" + ini_.string(), "/log=" + (dir_ / "log.xml").string(),
                        "/script=" + (dir_ / "none.txt").string()});
  EXPECT_EQ(run.exitCode, 1);
  const std::string log = ReadFile(dir_ / "log.xml");
  EXPECT_NE(log.find("<failure>"), std::string::npos) << log;
  EXPECT_NE(log.find("</session>"), std::string::npos) << log;
}

TEST(RunnerTools, HelpPrintsUsage) {
  const ProcessResult run = RunRunnerProcess({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("/ini=PATH /log=PATH /script=PATH"), std::string::npos) << run.out;
}

TEST(RunnerTools, HashPasswordMakesAHashOfStandardInput) {
  ASSERT_GE(sodium_init(), 0);
  for (const std::string input : {"pässword 1", "pässword 1\n", "pässword 1\r\n"}) {
    const ProcessResult run = RunRunnerProcess({"--hash-password"}, input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.out.ends_with("\n"));
    const std::string hash = run.out.substr(0, run.out.size() - 1);
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), "pässword 1", 11), 0) << input;
    EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), "pässword 2", 11), 0);
  }
}

TEST(RunnerTools, NewHostKeyAndItsFingerprint) {
  const ProcessResult key = RunRunnerProcess({"--new-host-key"});
  ASSERT_EQ(key.exitCode, 0) << key.err;
  EXPECT_TRUE(key.out.starts_with("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI")) << key.out;
  EXPECT_NE(RunRunnerProcess({"--new-host-key"}).out, key.out);

  const ProcessResult fingerprint = RunRunnerProcess({"--fingerprint"}, key.out);
  ASSERT_EQ(fingerprint.exitCode, 0) << fingerprint.err;
  EXPECT_EQ(fingerprint.out, Ed25519Fingerprint(key.out.substr(0, key.out.size() - 1)) + "\n");

  EXPECT_EQ(RunRunnerProcess({"--fingerprint"}, "not a key\n").exitCode, 1);
}

// The runner holds passwords: it must not be dumpable, so that no core file holds them and no
// process of the same account can read its memory. The kernel hands the files in a process's
// /proc folder (environ, fd, mem) to root while it is not dumpable; run as an unprivileged
// account the runner shows which it is.
TEST(RunnerTools, TheRunnerIsNotDumpable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the runner as another account";
  constexpr uid_t kNobody = 65534;
  const std::string program = RunnerPath();
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input[0], 0);  // --hash-password waits for its standard input to end
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(126);
    }
    ::execl(program.c_str(), program.c_str(), "--hash-password", nullptr);
    ::_exit(127);
  }
  ::close(input[0]);
  ASSERT_GT(pid, 0);
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::filesystem::path exe = std::filesystem::canonical(program);
  // Exec'd, then root-owned once main has run; an account's own process stays its own.
  uid_t owner = kNobody;
  bool started = false;
  for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::chrono::steady_clock::now() < giveUp && owner != 0;
       std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
    std::error_code ec;
    if (std::filesystem::read_symlink(proc + "/exe", ec) != exe) continue;
    started = true;
    struct stat st {};
    if (::stat((proc + "/environ").c_str(), &st) == 0) owner = st.st_uid;
  }
  ::close(input[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(started) << "the runner did not start as account " << kNobody;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(owner, 0u) << "the runner can be dumped";
}

}  // namespace
}  // namespace ferrovane::test
