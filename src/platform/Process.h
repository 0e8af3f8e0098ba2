#pragma once
// Starting an outside program and waiting for it while the caller's event loop keeps running.

#include <cstdint>
#include <functional>
#include <string>

namespace ferrovane::platform {

inline constexpr std::uint16_t kShowNormal = 1;  // SW_SHOWNORMAL

// Starts `program` with `parameters` (one string, split by the Windows command-line rules) in
// `workingFolder` (empty: the current one). With `wait`, blocks until the program ends and calls
// `pumpEvents` at least every 100 ms meanwhile; the end is noticed as soon as it happens.
//
// Result: the exit code as a signed 32-bit value (a Windows crash code such as 0xC0000005 is
// negative; on POSIX a program killed by signal N gives -N); 0 when started without waiting;
// -1 when the program could not be started or its exit code could not be read.
//
// `verb` is the shell verb ("open"); `showCommand` a Windows show-window value. Both matter only
// on Windows.
std::int32_t RunAndWait(const std::string& verb, const std::string& program,
                        const std::string& parameters, const std::string& workingFolder,
                        std::uint16_t showCommand, bool wait,
                        const std::function<void()>& pumpEvents);

// RunAndWait's result together with whether the program was started at all: -1 alone cannot
// tell a program that never ran from one that crashed (killed by SIGHUP on POSIX) after it may
// have done half its work.
struct ProcessOutcome {
  ProcessOutcome() = default;
  ProcessOutcome(bool hasStarted, std::int32_t exitResult)
      : started(hasStarted), result(exitResult) {}

  bool started = false;
  std::int32_t result = -1;
  // Not started: the system's reason, and whether the system has already shown it to the user
  // (the Windows shell's own error box).
  std::string error;
  bool errorShown = false;
  // Not started on purpose (before the system was asked): the whole message that tells why.
  std::string refusal;
  // The wait was cancelled and the program ended on request.
  bool cancelled = false;
};

// A handle that the wait watches beside the program, for a worker that is held until the main
// thread has served it: on the pump's beat alone it would fall a whole beat behind the program
// each time. `serve` runs on the waiting thread as soon as the handle is signalled, and clears it
// (a handle still signalled is served again at once).
struct WaitWake {
  std::intptr_t handle = 0;  // POSIX: a descriptor that polls readable; Windows: a waitable handle
  std::function<void()> serve;  // empty: only the program is watched
};

// `cancelRequested` is asked after every pump; once it says yes the program is ended: on POSIX
// SIGTERM, then SIGKILL when it is still running 2 s later; on Windows TerminateProcess.
ProcessOutcome StartAndWait(const std::string& verb, const std::string& program,
                            const std::string& parameters, const std::string& workingFolder,
                            std::uint16_t showCommand, bool wait,
                            const std::function<void()>& pumpEvents,
                            const std::function<bool()>& cancelRequested = {},
                            const WaitWake& wake = {});

}  // namespace ferrovane::platform
