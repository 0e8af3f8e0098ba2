#pragma once
// Copying between open file descriptors as fast as the kernel allows.

#include <cstdint>

#include "runner/TransferPace.h"

namespace ferrovane::runner {

// Copies `size` bytes (the source's size when it was opened) from the current offset of `from`
// into `to`; less when the source ends sooner. Stopping at the known size rather than at a
// zero-length read saves a system call per file, which counts with many small files. Returns the
// bytes copied; throws std::system_error on failure, and the RunnerError of a cancelled run when
// `pace` says so between chunks.
std::uint64_t CopyFileData(int from, int to, std::uint64_t size, const TransferPace& pace);

// The most CopyFileData moves in one step, between two looks at `pace`: a file no larger goes
// over at once, so nobody can watch it grow.
std::uint64_t CopyStep(const TransferPace& pace);

}  // namespace ferrovane::runner
