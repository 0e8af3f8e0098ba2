#include "platform/CrashDumps.h"

#ifdef _WIN32
// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

#include <gtest/gtest.h>

namespace ferrovane::platform {
namespace {

#ifdef _WIN32

TEST(KeepOutOfCrashDumps, ShowsNoCrashBox) {
  const UINT before = GetErrorMode();
  ASSERT_TRUE(KeepOutOfCrashDumps());
  EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0u);
  SetErrorMode(before);
}

#else

// In a child, so the test program itself stays as it was. Exit code: which check failed.
TEST(KeepOutOfCrashDumps, LeavesNoCoreFileAndNoDumpableProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#ifdef __linux__
    if (prctl(PR_GET_DUMPABLE) != 1) _exit(10);  // nothing to show: dumpable from the start
#endif
    if (!KeepOutOfCrashDumps()) _exit(11);
#ifdef __linux__
    if (prctl(PR_GET_DUMPABLE) != 0) _exit(12);
#endif
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

#endif

}  // namespace
}  // namespace ferrovane::platform
