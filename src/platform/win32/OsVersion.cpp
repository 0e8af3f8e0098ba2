#include <windows.h>

#include "platform/OsVersion.h"

namespace ferrovane::platform {

OsVersion QueryOsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // Deprecated for new code, and exactly the report the version check wants.
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
  const BOOL ok = GetVersionExW(&info);
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = GetVersionExW(&info);
#pragma GCC diagnostic pop
#endif
  if (!ok) return {};
  return OsVersion{static_cast<int>(info.dwPlatformId), info.dwMajorVersion, info.dwMinorVersion};
}

}  // namespace ferrovane::platform
