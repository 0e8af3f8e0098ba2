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
  bool started = false;
  std::int32_t result = -1;
};

ProcessOutcome StartAndWait(const std::string& verb, const std::string& program,
                            const std::string& parameters, const std::string& workingFolder,
                            std::uint16_t showCommand, bool wait,
                            const std::function<void()>& pumpEvents);

}  // namespace ferrovane::platform
