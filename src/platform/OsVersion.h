#pragma once
// The operating system's version, and whether the program may run on it.

namespace ferrovane::platform {

struct OsVersion {
  int platformId = 0;  // 2 for the Windows NT family; POSIX systems report 2 as well
  unsigned major = 0;
  unsigned minor = 0;
};

inline constexpr int kPlatformWin32Nt = 2;

OsVersion QueryOsVersion();

// True for the NT family from major version 6 (Vista) on. POSIX systems always qualify.
constexpr bool IsSupportedVersion(const OsVersion& v) {
  return v.platformId == kPlatformWin32Nt && v.major >= 6;
}

}  // namespace ferrovane::platform
