#include "watch/WatchThread.h"

#include <memory>
#include <vector>

namespace ferrovane {

TWFS* WatchThread = nullptr;

namespace {

// The watches are released before the hand-over that they may wait in.
struct Watches {
  PumpHandover handover;
  std::vector<std::unique_ptr<TWFS>> all;
  ~Watches() { all.clear(); }
};

Watches& TheWatches() {
  static Watches watches;
  return watches;
}

// Joining an ended thread does not wait, so the main thread still never waits for a watch.
void ReleaseEndedWatches() {
  std::erase_if(TheWatches().all, [](const std::unique_ptr<TWFS>& watch) {
    if (!watch->Finished()) return false;
    if (WatchThread == watch.get()) WatchThread = nullptr;
    return true;
  });
}

}  // namespace

PumpHandover& WatchHandover() {
  return TheWatches().handover;
}

void StartWatch(const std::string& folder, std::uint32_t filter, bool subtree,
                TWatchFileSystemCallBack callback) {
  ReleaseEndedWatches();
  auto& watches = TheWatches();
  watches.all.push_back(
      std::make_unique<TWFS>(folder, filter, subtree, callback, watches.handover));
  WatchThread = watches.all.back().get();
}

void StopWatch() {
  if (WatchThread != nullptr) {
    TWFS* watch = WatchThread;
    WatchThread = nullptr;
    watch->Terminate();
  }
  ReleaseEndedWatches();
}

void StopAllWatches() {
  WatchThread = nullptr;
  auto& all = TheWatches().all;
  for (auto& watch : all) watch->Terminate();
  all.clear();
}

std::size_t RunningWatchCount() {
  std::size_t running = 0;
  for (const auto& watch : TheWatches().all) {
    if (!watch->Finished()) ++running;
  }
  return running;
}

}  // namespace ferrovane
