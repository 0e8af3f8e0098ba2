/*
 * Collects the records a watch hands to its callback and serves the hand-over for a limited time,
 * so that the callback gets to run on the test's thread.
 */
#include "Recorder.h"

#include "watch/ChangeLine.h"

namespace ferrovane::test {

std::vector<TInfoCallBack> recorded;

void Record(TInfoCallBack pInfo) {
  recorded.push_back(std::move(pInfo));
}

std::vector<std::string> RecordedLines() {
  std::vector<std::string> lines;
  for (const TInfoCallBack& info : recorded) {
    // Some records give no line, such as the old name of a rename, so there can be fewer lines
    // than records.
    if (auto line = ChangeLine(info)) lines.push_back(*line);
  }
  return lines;
}

bool PumpUntil(PumpHandover& handover, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Short waits let the condition and the deadline be looked at again when no job arrives.
    handover.WaitAndPump(std::chrono::milliseconds(20));
  }
  return true;
}

void PumpFor(PumpHandover& handover, std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    handover.WaitAndPump(std::chrono::milliseconds(10));
  }
}

}  // namespace ferrovane::test
