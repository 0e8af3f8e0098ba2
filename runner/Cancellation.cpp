#include "runner/Cancellation.h"

#include <csignal>
#include <ctime>

#include "runner/RunnerError.h"
#include "runner/ServerSilence.h"

namespace ferrovane::runner {
namespace {

volatile std::sig_atomic_t g_cancelled = 0;

// A signal that arrives between the check and the sleep is seen at the next slice.
constexpr int kSleepSliceMilliseconds = 20;

void OnCancel(int /*signal*/) {
  g_cancelled = 1;
  HurryServerWaits();
}

}  // namespace

void InstallCancellation() {
  struct sigaction action {};
  action.sa_handler = OnCancel;
  action.sa_flags = 0;  // no SA_RESTART: a sleep or a wait ends early and the flag is looked at
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

bool Cancelled() {
  return g_cancelled != 0;
}

std::string CancelledMessage() {
  return "The transfer was cancelled.";
}

void ThrowIfCancelled() {
  if (Cancelled()) throw RunnerError(CancelledMessage());
}

void SleepUnlessCancelled(int milliseconds) {
  while (milliseconds > 0 && !Cancelled()) {
    const int slice =
        milliseconds < kSleepSliceMilliseconds ? milliseconds : kSleepSliceMilliseconds;
    const timespec pause{0, static_cast<long>(slice) * 1000000};
    ::nanosleep(&pause, nullptr);
    milliseconds -= slice;
  }
}

}  // namespace ferrovane::runner
