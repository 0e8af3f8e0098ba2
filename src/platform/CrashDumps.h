#pragma once
// Keeping the process's memory out of crash dumps: it holds the password in clear while it runs.

namespace ferrovane::platform {

// Called first thing in main. On Linux the process becomes non-dumpable (no core file, no
// ptrace attach by other processes of the user); elsewhere on POSIX the core file size limit
// drops to 0. On Windows no crash box is shown and Windows Error Reporting leaves the heap out of
// any report. Returns whether the system accepted it.
bool KeepOutOfCrashDumps();

}  // namespace ferrovane::platform
