#pragma once
// What a backend does between the chunks of a file it moves: it stops there when the run has been
// cancelled, and, for tests that watch a run's progress or cancel it, it can be held back
// (TestTransferPause in the runner's ini). The run's other duties get their turn there too,
// however long a transfer takes.

#include <cstddef>
#include <functional>
#include <utility>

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

  // Called by AfterChunk, first.
  void SetBetweenChunks(std::function<void()> call) { betweenChunks_ = std::move(call); }

 private:
  int pauseMilliseconds_;
  std::function<void()> betweenChunks_;
};

}  // namespace ferrovane::runner
