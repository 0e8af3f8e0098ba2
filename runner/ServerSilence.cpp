#include "runner/ServerSilence.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <csignal>

namespace ferrovane::runner {
namespace {

// Shared with the signal handler, hence plain process-wide values. One connection at a time.
volatile std::sig_atomic_t g_socket = -1;
volatile std::sig_atomic_t g_fellSilent = 0;
int g_timeoutSeconds = 0;
int g_depth = 0;

void OnAlarm(int /*signal*/) {
  if (g_socket >= 0) {
    g_fellSilent = 1;
    ::shutdown(g_socket, SHUT_RDWR);  // async-signal-safe; the blocked read then sees the end
  }
}

void SetTimer(int seconds) {
  itimerval timer{};
  timer.it_value.tv_sec = seconds;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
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
  SetTimer(timeoutSeconds);
}

ServerWait::~ServerWait() {
  if (--g_depth > 0) return;
  SetTimer(0);
  g_socket = -1;
}

void ServerAnswered() {
  if (g_depth > 0) SetTimer(g_timeoutSeconds);
}

bool ServerFellSilent() {
  return g_fellSilent != 0;
}

}  // namespace ferrovane::runner
