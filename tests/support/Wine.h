#pragma once
// Whether the test runs under wine, for the few cases wine cannot show as Windows does: those are
// skipped under wine only, with the reason in the skip message.

#ifdef _WIN32
#include <windows.h>
#endif

namespace ferrovane::test {

inline bool RunningUnderWine() {
#ifdef _WIN32
  // wine's ntdll exports its version; Windows' does not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace ferrovane::test
