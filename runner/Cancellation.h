#pragma once
// Cancelling a run. The front end sends SIGTERM and, 2 s later, SIGKILL. The handler only notes
// the request and hurries a server the runner is waiting for (ServerSilence.h); the work notices
// between chunks and commands and ends as after any failure, so part files are removed and the
// log is closed.

#include <string>

namespace ferrovane::runner {

// Handles SIGTERM and SIGINT as a cancellation from now on.
void InstallCancellation();

bool Cancelled();

// What a cancelled transfer or command fails with.
std::string CancelledMessage();

// Throws the RunnerError of a cancelled run when it has been cancelled.
void ThrowIfCancelled();

// Sleeps, but wakes as soon as the run is cancelled.
void SleepUnlessCancelled(int milliseconds);

}  // namespace ferrovane::runner
