#include "runner/ServerSilence.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>

namespace ferrovane::runner {
namespace {

constexpr int kHurriedMilliseconds = 500;

// Shared with the signal handlers, hence plain process-wide values. One connection at a time.
volatile std::sig_atomic_t g_socket = -1;
volatile std::sig_atomic_t g_fellSilent = 0;
volatile std::sig_atomic_t g_hurried = 0;
int g_timeoutSeconds = 0;
int g_depth = 0;
// When the server last answered: an answer only notes the time (thousands of them a second would
// otherwise each re-arm the timer), and the alarm, once it rings, looks at it.
std::atomic<long long> g_lastAnswerMs = 0;
static_assert(std::atomic<long long>::is_always_lock_free, "read in a signal handler");

long long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// setitimer is a plain system call on Linux, so the hurry may arm it from a signal handler.
void SetTimer(int milliseconds) {
  itimerval timer{};
  timer.it_value.tv_sec = milliseconds / 1000;
  timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnAlarm(int /*signal*/) {
  if (g_socket < 0) return;
  if (g_hurried == 0) {
    const long long silent = NowMs() - g_lastAnswerMs.load(std::memory_order_relaxed);
    const long long limit = g_timeoutSeconds * 1000LL;
    if (silent < limit) {
      SetTimer(static_cast<int>(std::max(1LL, limit - silent)));
      return;
    }
  }
  g_fellSilent = 1;
  ::shutdown(g_socket, SHUT_RDWR);  // async-signal-safe; the blocked read then sees the end
}

void RestartTimer() {
  SetTimer(g_hurried != 0 ? kHurriedMilliseconds : g_timeoutSeconds * 1000);
}

}  // namespace

ServerWait::ServerWait(int socket, int timeoutSeconds) {
  if (g_depth++ > 0) return;  // an outer wait already watches this connection
  struct sigaction action {};
  action.sa_handler = OnAlarm;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  g_socket = socket;
  g_fellSilent = 0;
  g_timeoutSeconds = timeoutSeconds;
  g_lastAnswerMs.store(NowMs(), std::memory_order_relaxed);
  RestartTimer();
}

ServerWait::~ServerWait() {
  if (--g_depth > 0) return;
  g_socket = -1;
  SetTimer(0);
}

void ServerAnswered() {
  if (g_depth > 0 && g_hurried == 0) g_lastAnswerMs.store(NowMs(), std::memory_order_relaxed);
}

bool ServerFellSilent() {
  return g_fellSilent != 0;
}

void HurryServerWaits() {
  g_hurried = 1;
  // Only while a wait lives is the alarm's handler in place and a timer wanted.
  if (g_socket >= 0) SetTimer(kHurriedMilliseconds);
}

}  // namespace ferrovane::runner
