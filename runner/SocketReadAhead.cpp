#include "runner/SocketReadAhead.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

namespace ferrovane::runner {
namespace {

constexpr std::size_t kReadAhead = 256 * 1024;

using RecvCall = ssize_t (*)(int, void*, std::size_t, int);
using PollCall = int (*)(pollfd*, nfds_t, int);

// The calls these stand in for: the C library's, or a sanitizer's that stands in for those.
RecvCall SystemRecv() {
  static const auto call = reinterpret_cast<RecvCall>(dlsym(RTLD_NEXT, "recv"));
  return call;
}
PollCall SystemPoll() {
  static const auto call = reinterpret_cast<PollCall>(dlsym(RTLD_NEXT, "poll"));
  return call;
}

// One connection at a time, on the runner's one thread.
struct ReadAhead {
  int socket = -1;
  std::unique_ptr<char[]> data;
  std::size_t at = 0;
  std::size_t end = 0;

  bool Holds(int fd) const { return socket >= 0 && fd == socket && at < end; }
};
ReadAhead g_ahead;

ssize_t Recv(int fd, void* buffer, std::size_t length, int flags) {
  const RecvCall system = SystemRecv();
  if (system == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (fd != g_ahead.socket || g_ahead.socket < 0 || flags != 0 || length == 0) {
    return system(fd, buffer, length, flags);
  }
  if (g_ahead.at == g_ahead.end) {
    const ssize_t n = system(fd, g_ahead.data.get(), kReadAhead, 0);
    if (n <= 0) return n;
    g_ahead.at = 0;
    g_ahead.end = static_cast<std::size_t>(n);
  }
  const std::size_t n = std::min(length, g_ahead.end - g_ahead.at);
  std::memcpy(buffer, g_ahead.data.get() + g_ahead.at, n);
  g_ahead.at += n;
  return static_cast<ssize_t>(n);
}

int Poll(pollfd* fds, nfds_t count, int timeout) {
  const PollCall system = SystemPoll();
  if (system == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  bool held = false;
  bool asksMore = false;  // another descriptor, or more than whether the socket is readable
  for (nfds_t i = 0; i < count; ++i) {
    if (g_ahead.Holds(fds[i].fd) && (fds[i].events & POLLIN) != 0) {
      held = true;
      asksMore = asksMore || (fds[i].events & ~POLLIN) != 0;
    } else {
      asksMore = true;
    }
  }
  if (!held) return system(fds, count, timeout);
  // What is held is ready now: the rest is only looked at, never waited for.
  int ready = 0;
  if (asksMore) {
    ready = system(fds, count, 0);
    if (ready < 0) return ready;
  } else {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (!g_ahead.Holds(fds[i].fd) || (fds[i].events & POLLIN) == 0) continue;
    if (fds[i].revents == 0) ++ready;
    fds[i].revents = static_cast<short>(fds[i].revents | POLLIN);
  }
  return ready;
}

}  // namespace

void ReadAheadOn(int socket) {
  if (!g_ahead.data) g_ahead.data = std::make_unique<char[]>(kReadAhead);
  g_ahead.socket = socket;
  g_ahead.at = g_ahead.end = 0;
}

void ReadAheadOff() {
  g_ahead.socket = -1;
  g_ahead.at = g_ahead.end = 0;
}

}  // namespace ferrovane::runner

// Found before the C library's by every library of the program, libssh among them.
extern "C" ssize_t recv(int fd, void* buffer, std::size_t length, int flags) {
  return ferrovane::runner::Recv(fd, buffer, length, flags);
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  return ferrovane::runner::Poll(fds, count, timeout);
}
