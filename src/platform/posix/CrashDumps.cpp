#include "platform/CrashDumps.h"

#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace ferrovane::platform {

bool KeepOutOfCrashDumps() {
  // Children get the limit too; the runner they start sees the password in the script as well.
  const rlimit noCore{0, 0};
  bool ok = setrlimit(RLIMIT_CORE, &noCore) == 0;
#ifdef __linux__
  // A core pattern that pipes to a handler ignores the limit; the dumpable flag does not.
  ok = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ok;
#endif
  return ok;
}

}  // namespace ferrovane::platform
