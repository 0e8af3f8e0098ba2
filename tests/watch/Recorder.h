#pragma once
// What the watch tests' callback received. The callback runs on the main thread only, so the
// records need no lock: the test thread is the main thread that serves the hand-over.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "watch/MainThreadHandover.h"
#include "watch/TWFS.h"

namespace ferrovane::test {

extern std::vector<TInfoCallBack> recorded;

void Record(TInfoCallBack pInfo);

// The lines the recorded records give, in order.
std::vector<std::string> RecordedLines();

// Serves `handover` until `done` holds or `limit` has passed; returns `done()`.
bool PumpUntil(PumpHandover& handover, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Serves `handover` for `span`, to give changes that should not come a chance to arrive.
void PumpFor(PumpHandover& handover, std::chrono::milliseconds span);

}  // namespace ferrovane::test
