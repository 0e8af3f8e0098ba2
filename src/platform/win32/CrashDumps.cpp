#include "platform/CrashDumps.h"

// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

// From kernel32; mingw-w64's werapi.h does not compile on its own and lacks the flag's name
// (WER_FAULT_REPORTING_FLAG_NOHEAP).
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);

namespace ferrovane::platform {
namespace {

constexpr DWORD kReportWithoutHeap = 1;

}  // namespace

bool KeepOutOfCrashDumps() {
  // No crash box that waits for the user while the process, and the password in it, lives on.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // Reports still go out, but without the heap, where every copy of the password lives.
  // Excluding the program entirely would be a lasting per-user registry change.
  return SUCCEEDED(WerSetFlags(kReportWithoutHeap));
}

}  // namespace ferrovane::platform
