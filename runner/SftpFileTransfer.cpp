#include "runner/SftpFileTransfer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#include "runner/ServerSilence.h"

namespace ferrovane::runner {
namespace {

// OpenSSH's sftp-server answers a read with at most 261,120 bytes and drops the connection on a
// write request of 256 KiB or more; both sizes stay below. 64 KiB x 32 reads keep a loopback or
// LAN link busy without holding much memory.
constexpr std::uint32_t kReadChunk = 64 * 1024;
// The SFTP drafts have servers answer reads of 32 KiB whole: a shorter reply is no cap to read by.
constexpr std::uint32_t kSmallestReadChunk = 32 * 1024;
constexpr std::size_t kReadsInFlight = 32;
constexpr std::size_t kWriteChunk = 255 * 1024;

struct Request {
  int id;
  std::uint64_t offset;
  std::uint32_t length;
};

bool WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Starts a read of `length` bytes at `offset`; libssh reads at the file's own offset, which it
// moves on, and back after a short reply, so it is set each time.
int BeginRead(sftp_file file, std::uint64_t offset, std::uint32_t length) {
  if (sftp_seek64(file, offset) < 0) return -1;
  return sftp_async_read_begin(file, length);
}

// Collects the replies still on their way after a failure or an early end: libssh holds each
// until it is asked for.
void Drain(sftp_file file, std::deque<Request>& inFlight, std::vector<char>& buffer) {
  for (const Request& r : inFlight) sftp_async_read(file, buffer.data(), r.length, r.id);
  inFlight.clear();
}

}  // namespace

TransferResult ReadRemoteFile(sftp_file file, std::uint64_t size, int to, std::vector<char>& buffer,
                              const TransferPace& pace) {
  if (buffer.size() < kReadChunk) buffer.resize(std::max<std::size_t>(kReadChunk, kWriteChunk));
  TransferResult result;
  std::deque<Request> inFlight;
  std::uint64_t next = 0;
  std::uint32_t chunk = kReadChunk;
  bool ended = false;
  // One read past the listed size goes out with the others: its end-of-file answer costs no
  // round trip of its own, and a file that has grown a little (or a server that listed no size
  // for a short file) is read on to its real end, up to one read's length past the size.
  bool probing = false;
  const std::uint64_t limit = size > UINT64_MAX - kReadChunk ? UINT64_MAX : size + kReadChunk;
  auto fail = [&](TransferResult::Failure failure) {
    result.failure = failure;
    result.localError = failure == TransferResult::Failure::Local ? errno : 0;
    Drain(file, inFlight, buffer);
    return result;
  };
  // Replies are taken in the order asked, so the local file is written front to back, and each
  // is the next packet on the connection: libssh reads a packet before it looks among those it
  // already holds, so waiting for one it took early would find the connection quiet for good. A
  // short reply (a server that caps its answers) therefore lets the replies on their way go, and
  // the reads start again where it ended, in pieces of the size the server gave.
  while (true) {
    while (!ended && inFlight.size() < kReadsInFlight && (next < size || !probing)) {
      const auto length = static_cast<std::uint32_t>(
          next < size ? std::min<std::uint64_t>(chunk, size - next) : chunk);
      const int id = BeginRead(file, next, length);
      if (id < 0) return fail(TransferResult::Failure::Remote);
      probing = probing || next >= size;
      inFlight.push_back({id, next, length});
      next += length;
    }
    if (inFlight.empty()) return result;
    const Request r = inFlight.front();
    inFlight.pop_front();
    const int n = sftp_async_read(file, buffer.data(), r.length, r.id);
    if (n < 0) return fail(TransferResult::Failure::Remote);
    ServerAnswered();
    if (n == 0) {
      ended = true;
      Drain(file, inFlight, buffer);
      continue;
    }
    if (r.offset >= limit) return fail(TransferResult::Failure::TooLong);
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
      return fail(TransferResult::Failure::Local);
    }
    if (r.offset >= size) {  // longer than listed: read on to the limit, and look past it
      size = limit;
      probing = false;
    }
    result.bytes += static_cast<std::uint64_t>(n);
    if (!pace.AfterChunk()) return fail(TransferResult::Failure::Cancelled);
    if (static_cast<std::uint32_t>(n) < r.length) {
      Drain(file, inFlight, buffer);
      chunk = std::max(static_cast<std::uint32_t>(n), kSmallestReadChunk);
      next = r.offset + static_cast<std::uint64_t>(n);
      probing = false;
    }
  }
}

TransferResult WriteRemoteFile(int from, sftp_file file, std::vector<char>& buffer,
                               const TransferPace& pace) {
  if (buffer.size() < kWriteChunk) buffer.resize(kWriteChunk);
  const std::size_t chunk = pace.Chunk(kWriteChunk);
  TransferResult result;
  while (true) {
    const ssize_t n = ::read(from, buffer.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.failure = TransferResult::Failure::Local;
      result.localError = errno;
      return result;
    }
    if (n == 0) return result;
    if (sftp_write(file, buffer.data(), static_cast<std::size_t>(n)) != n) {
      result.failure = TransferResult::Failure::Remote;
      return result;
    }
    ServerAnswered();
    result.bytes += static_cast<std::uint64_t>(n);
    if (!pace.AfterChunk()) {
      result.failure = TransferResult::Failure::Cancelled;
      return result;
    }
  }
}

}  // namespace ferrovane::runner
