#include <sys/utsname.h>

#include <cstdlib>

#include "platform/OsVersion.h"

namespace ferrovane::platform {

// Every POSIX system the program builds on is supported; the kernel release gives the numbers.
OsVersion QueryOsVersion() {
  OsVersion v;
  v.platformId = kPlatformWin32Nt;
  v.major = 6;
  utsname info{};
  if (uname(&info) == 0) {
    char* end = nullptr;
    const unsigned long major = std::strtoul(info.release, &end, 10);
    if (major >= 6) v.major = static_cast<unsigned>(major);
    if (end && *end == '.') v.minor = static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10));
  }
  return v;
}

}  // namespace ferrovane::platform
