#include "transfer/RunOutcome.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace ferrovane::transfer {
namespace {

TEST(ReadRunOutcome, OnlyARunnerThatEndedByItselfLetsItsLogDecide) {
  test::TempDir dir;
  const std::string success = (dir / "success.xml").string();
  const std::string failure = (dir / "failure.xml").string();
  const std::string missing = (dir / "missing.xml").string();
  test::WriteFile(success, "<session>\r\n  <result success=\"true\" />\r\n</session>\r\n");
  test::WriteFile(failure, "<session>\r\n  <failure>\r\n</session>\r\n");
  const struct {
    const char* name;
    platform::ProcessOutcome run;
    std::string log;
    RunOutcome expected;
  } cases[] = {
      {"success", {true, 0}, success, RunOutcome::Succeeded},
      {"success with a failing exit code", {true, 1}, success, RunOutcome::Succeeded},
      {"a log without success", {true, 0}, failure, RunOutcome::Failed},
      {"no log written", {true, 0}, missing, RunOutcome::Failed},
      {"killed: its log is not trusted", {true, -9}, success, RunOutcome::Failed},
      {"killed by signal 1 is no failed start", {true, -1}, success, RunOutcome::Failed},
      {"not started", {false, -1}, success, RunOutcome::NotRun},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadRunOutcome(c.run, c.log), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace ferrovane::transfer
