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
using SendCall = ssize_t (*)(int, const void*, std::size_t, int);

// The calls these stand in for: the C library's, or a sanitizer's that stands in for those.
RecvCall SystemRecv() {
  static const auto call = reinterpret_cast<RecvCall>(dlsym(RTLD_NEXT, "recv"));
  return call;
}
PollCall SystemPoll() {
  static const auto call = reinterpret_cast<PollCall>(dlsym(RTLD_NEXT, "poll"));
  return call;
}
SendCall SystemSend() {
  static const auto call = reinterpret_cast<SendCall>(dlsym(RTLD_NEXT, "send"));
  return call;
}

// One connection at a time, on the runner's one thread.
struct ReadAhead {
  int socket = -1;
  std::unique_ptr<char[]> data;
  std::size_t at = 0;
  std::size_t end = 0;
  // A poll found the socket writable and nothing was sent on it since: only sending takes up the
  // room that made it so.
  bool writable = false;

  bool Holds(int fd) const { return socket >= 0 && fd == socket && at < end; }
  // What a poll of the socket can be told without asking the system.
  short Known() const { return static_cast<short>(POLLIN | (writable ? POLLOUT : 0)); }
  void Note(const pollfd* fds, nfds_t count) {
    for (nfds_t i = 0; i < count; ++i) {
      if (socket >= 0 && fds[i].fd == socket && (fds[i].events & POLLOUT) != 0) {
        writable = (fds[i].revents & POLLOUT) != 0;
      }
    }
  }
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

ssize_t Send(int fd, const void* data, std::size_t length, int flags) {
  const SendCall system = SystemSend();
  if (system == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (fd == g_ahead.socket) g_ahead.writable = false;
  return system(fd, data, length, flags);
}

// libssh asks whether its socket is writable on every poll once it has sent anything (it clears
// that wish only on a poll that found the socket writable and not readable), so while bytes are
// held, writability known since the last send is answered too, without a system call.
int Poll(pollfd* fds, nfds_t count, int timeout) {
  const PollCall system = SystemPoll();
  if (system == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  bool held = false;
  bool asksMore = false;  // another descriptor, or more than is known of the socket
  for (nfds_t i = 0; i < count; ++i) {
    if (g_ahead.Holds(fds[i].fd) && (fds[i].events & POLLIN) != 0) {
      held = true;
      asksMore = asksMore || (fds[i].events & ~g_ahead.Known()) != 0;
    } else {
      asksMore = true;
    }
  }
  if (!held) {
    const int ready = system(fds, count, timeout);
    if (ready >= 0) g_ahead.Note(fds, count);
    return ready;
  }
  // What is held is ready now: the rest is only looked at, never waited for.
  int ready = 0;
  if (asksMore) {
    ready = system(fds, count, 0);
    if (ready < 0) return ready;
    g_ahead.Note(fds, count);
  } else {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (!g_ahead.Holds(fds[i].fd) || (fds[i].events & POLLIN) == 0) continue;
    if (fds[i].revents == 0) ++ready;
    fds[i].revents = static_cast<short>(fds[i].revents | (fds[i].events & g_ahead.Known()));
  }
  return ready;
}

}  // namespace

void ReadAheadOn(int socket) {
  if (!g_ahead.data) g_ahead.data = std::make_unique<char[]>(kReadAhead);
  g_ahead.socket = socket;
  g_ahead.at = g_ahead.end = 0;
  g_ahead.writable = false;
}

void ReadAheadOff() {
  g_ahead.socket = -1;
  g_ahead.at = g_ahead.end = 0;
  g_ahead.writable = false;
}

}  // namespace ferrovane::runner

// Found before the C library's by every library of the program, libssh among them.
extern "C" ssize_t recv(int fd, void* buffer, std::size_t length, int flags) {
  return ferrovane::runner::Recv(fd, buffer, length, flags);
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  return ferrovane::runner::Poll(fds, count, timeout);
}

extern "C" ssize_t send(int fd, const void* data, std::size_t length, int flags) {
  return ferrovane::runner::Send(fd, data, length, flags);
}
