#include <windows.h>

#include "platform/OsVersion.h"

namespace ferrovane::platform {

OsVersion QueryOsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma warning(suppress : 4996)
  if (!GetVersionExW(&info)) return {};
  return OsVersion{static_cast<int>(info.dwPlatformId), info.dwMajorVersion, info.dwMinorVersion};
}

}  // namespace ferrovane::platform
