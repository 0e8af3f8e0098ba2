#pragma once
// Running a job of a worker thread on the main thread, with the worker blocked until it has run.
// The main thread's event loop learns of a waiting job through a wake-up handle and calls Pump();
// the window layer attaches its notifier to that handle, so no Qt call ever crosses threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>

#include "platform/DirectoryChanges.h"

namespace ferrovane {

class MainThreadHandover {
 public:
  virtual ~MainThreadHandover() = default;

  // Worker thread: runs `job` on the main thread and blocks until it has run there. Returns false
  // without running it when `stop` is requested before the main thread took it up, so that the
  // main thread can stop and join a worker without serving it first.
  virtual bool RunOnMainThread(const std::function<void()>& job, std::stop_token stop) = 0;
};

// The hand-over through a job queue and a wake-up handle, usable with or without an event loop.
class PumpHandover final : public MainThreadHandover {
 public:
  PumpHandover() = default;
  PumpHandover(const PumpHandover&) = delete;
  PumpHandover& operator=(const PumpHandover&) = delete;

  bool RunOnMainThread(const std::function<void()>& job, std::stop_token stop) override;

  // Main thread: runs every waiting job, also those that arrive meanwhile; returns how many ran.
  // An exception from a job releases its worker and then leaves Pump.
  std::size_t Pump();

  // Main thread: waits up to `timeout` until a job waits.
  bool WaitForJob(std::chrono::milliseconds timeout);

  // Main thread: WaitForJob, then Pump.
  std::size_t WaitAndPump(std::chrono::milliseconds timeout);

  // Raised while a job may wait: an eventfd on POSIX, an event handle on Windows.
  std::intptr_t WakeHandle() const { return wake_.NativeHandle(); }

 private:
  struct Job;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Job*> queue_;
  platform::WakeSignal wake_;
};

}  // namespace ferrovane
