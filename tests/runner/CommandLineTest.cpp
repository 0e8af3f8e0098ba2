// The runner's command line: WinSCP's switches split by the Windows rules, and its own tools.

#include <gtest/gtest.h>
#include <sodium.h>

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

  // A caller that hands the values over with their quotes still names the same files.
  std::filesystem::remove(spaced_ / "log 1.xml");
  const ProcessResult quoted = RunRunnerProcess({"/ini=\"" + Param("runner x.ini") + "\"",
                                                 "/LOG=\"" + Param("log 1.xml") + "\"",
                                                 "/script=\"" + Param("s 1.txt") + "\""});
  EXPECT_EQ(quoted.exitCode, 0) << quoted.err;
  EXPECT_TRUE(std::filesystem::exists(spaced_ / "log 1.xml"));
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

}  // namespace
}  // namespace ferrovane::test
