// The C library setting that keeps mid-size copies off `rep movsb`: added to what the variable
// holds, and never added twice, else the runner would start itself again without end.

#include "runner/CopyTuning.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ferrovane::runner {
namespace {

TEST(CopyTuningTest, AddsTheSettingOnceAndKeepsTheUsersOwn) {
  const std::string ours = "glibc.cpu.x86_rep_movsb_threshold=2147483647";
  const struct {
    const char* current;
    std::optional<std::string> expected;
  } cases[] = {
      {nullptr, ours},
      {"", ours},
      {"glibc.malloc.check=3", "glibc.malloc.check=3:" + ours},
      {"glibc.malloc.check=3:glibc.cpu.x86_rep_stosb_threshold=4096",
       "glibc.malloc.check=3:glibc.cpu.x86_rep_stosb_threshold=4096:" + ours},
      {ours.c_str(), std::nullopt},  // the second start
      {"glibc.malloc.check=3:glibc.cpu.x86_rep_movsb_threshold=4096", std::nullopt},
      {"glibc.cpu.x86_rep_movsb_threshold=8192:glibc.malloc.check=3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TunablesWithCopySetting(c.current), c.expected)
        << (c.current != nullptr ? c.current : "(unset)");
  }
}

}  // namespace
}  // namespace ferrovane::runner
