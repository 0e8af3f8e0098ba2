#pragma once
// Cancelling a runner mid-run as the front end does, by SIGTERM, while RunRunnerScript waits for
// it: a thread watches a file the run writes and signals once the file has grown far enough (or
// once some other sign of the run's progress shows).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "RunnerProcess.h"  // SignalChildRunners

namespace ferrovane::test {

class CancelWhenGrown {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts watching `file`; once it holds at least `bytes`, every runner this process started is
  // sent SIGTERM. Gives up after 30 s, or when asked for Sent().
  CancelWhenGrown(std::filesystem::path file, std::uintmax_t bytes);
  // The same, once `ready` (asked every few milliseconds, from the watching thread) says so.
  explicit CancelWhenGrown(std::function<bool()> ready);
  ~CancelWhenGrown();
  CancelWhenGrown(const CancelWhenGrown&) = delete;
  CancelWhenGrown& operator=(const CancelWhenGrown&) = delete;

  // Stops watching (the run is over, so the file grows no more); when the signal went out, if it
  // did.
  std::optional<Clock::time_point> Sent();

 private:
  std::optional<Clock::time_point> sent_;  // before the thread that sets it
  std::atomic<bool> stop_ = false;
  std::thread watcher_;
};

}  // namespace ferrovane::test
