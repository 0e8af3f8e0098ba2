#include "runner/FileCopy.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "runner/Cancellation.h"
#include "runner/RunnerError.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {
namespace {

// Small enough that a cancelled run stops within a few milliseconds on a local disk.
constexpr std::size_t kChunk = std::size_t(16) << 20;
// What a copy through this process's memory moves at once.
constexpr std::size_t kBuffer = std::size_t(1) << 20;

bool IsUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF;
}

[[noreturn]] void ThrowErrno() {
  throw std::system_error(errno, std::generic_category());
}

void AfterChunk(const TransferPace& pace) {
  if (!pace.AfterChunk()) throw RunnerError(CancelledMessage());
}

std::uint64_t CopyWithBuffer(int from, int to, std::uint64_t done, std::uint64_t size,
                             const TransferPace& pace) {
  std::vector<char> buffer(pace.Chunk(kBuffer));
  while (done < size) {
    const ssize_t n =
        ::read(from, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - done));
    if (n == 0) return done;
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno();
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) ThrowErrno();
    done += std::uint64_t(n);
    AfterChunk(pace);
  }
  return done;
}

// Runs an in-kernel copy call until `size` bytes are done, the source ends, or the call is not
// supported for these files (then the caller falls back to the next way).
template <class Call>
std::uint64_t CopyInKernel(std::uint64_t done, std::uint64_t size, const TransferPace& pace,
                           Call call) {
  while (done < size) {
    const ssize_t n = call(std::size_t(std::min<std::uint64_t>(size - done, pace.Chunk(kChunk))));
    if (n > 0) {
      done += std::uint64_t(n);
      AfterChunk(pace);
      continue;
    }
    if (n == 0) return done;
    if (errno == EINTR) continue;
    if (!IsUnsupported(errno)) ThrowErrno();
    break;
  }
  return done;
}

}  // namespace

std::uint64_t CopyFileData(int from, int to, std::uint64_t size, const TransferPace& pace) {
  // In-kernel copy first (reflinks or page-cache copies, as cp does), then sendfile, then a
  // plain buffer for file systems that support neither.
  std::uint64_t done = CopyInKernel(0, size, pace, [&](std::size_t chunk) {
    return ::copy_file_range(from, nullptr, to, nullptr, chunk, 0);
  });
  if (done == size) return done;
  done = CopyInKernel(done, size, pace,
                      [&](std::size_t chunk) { return ::sendfile(to, from, nullptr, chunk); });
  return done == size ? done : CopyWithBuffer(from, to, done, size, pace);
}

std::uint64_t CopyStep(const TransferPace& pace) {
  return pace.Chunk(std::min(kChunk, kBuffer));
}

}  // namespace ferrovane::runner
