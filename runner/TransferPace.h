#pragma once
// What a backend does between the chunks of a file it moves: it stops there when the run has been
// cancelled, and, for tests that watch a run's progress or cancel it, it can be held back
// (TestTransferPause in the runner's ini).

#include <cstddef>

namespace ferrovane::runner {

class TransferPace {
 public:
  explicit TransferPace(int pauseMilliseconds = 0) : pauseMilliseconds_(pauseMilliseconds) {}

  // The most to move at once: `usual`, but no more than 64 KiB while pausing, so a test sees a
  // file grow in steps it can count.
  std::size_t Chunk(std::size_t usual) const;

  // Called after each chunk is written. False when the run has been cancelled: the caller fails
  // the transfer.
  [[nodiscard]] bool AfterChunk() const;

 private:
  int pauseMilliseconds_;
};

}  // namespace ferrovane::runner
