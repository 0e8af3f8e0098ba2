#include "transfer/RunOutcome.h"

#include <filesystem>
#include <stdexcept>

#include "platform/LocalPath.h"
#include "winscp/LogReading.h"

namespace ferrovane::transfer {

RunOutcome ReadRunOutcome(const platform::ProcessOutcome& run, const std::string& logPath) {
  if (!run.started) return RunOutcome::NotRun;
  if (run.result < 0) return RunOutcome::Failed;
  std::error_code ec;
  if (!std::filesystem::exists(platform::LocalPath(logPath), ec)) return RunOutcome::Failed;
  try {
    return LogReportsSuccess(logPath) ? RunOutcome::Succeeded : RunOutcome::Failed;
  } catch (const std::runtime_error&) {
    // Not a regular file of the user's own: the runner refused to write through what another
    // user planted at the name after the old log was removed.
    return RunOutcome::Failed;
  }
}

}  // namespace ferrovane::transfer
