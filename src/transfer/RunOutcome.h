#pragma once
// What a transfer run came to, from the runner's end and its log.

#include <string>

#include "platform/Process.h"

namespace ferrovane::transfer {

enum class RunOutcome {
  NotRun,     // the runner could not be started: nothing happened
  Failed,     // it ran, but its log reports no success (or it crashed, or wrote no log)
  Succeeded,  // its log reports success
};

// Only the log of this run decides, and only when the runner ended by itself: a crashed runner
// may have half-written a log. The caller removes the old log before the run and checks that it
// is gone; what stands at the name afterwards counts only as a regular file of the user's own,
// never through a link.
RunOutcome ReadRunOutcome(const platform::ProcessOutcome& run, const std::string& logPath);

}  // namespace ferrovane::transfer
