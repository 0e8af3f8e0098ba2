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
// may have half-written a log or left the one of an earlier run. The caller removes the old log
// before the run.
RunOutcome ReadRunOutcome(const platform::ProcessOutcome& run, const std::string& logPath);

}  // namespace ferrovane::transfer
