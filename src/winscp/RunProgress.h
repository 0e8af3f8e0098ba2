#pragma once
// Follows a run's XML log while the runner writes it, to tell how many files have been
// transferred so far. Each look reads only what was appended since the last one, so following a
// run costs no more than reading its log once.

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrovane {

struct TransferTally {
  std::uint64_t files = 0;  // successful <download> and <upload> elements
  std::uint64_t bytes = 0;  // their sizes
  bool operator==(const TransferTally&) const = default;
};

// "1 file, 512 bytes", "12 files, 3.4 MB": decimal units with one decimal, as file managers show
// sizes.
std::string TallyText(const TransferTally& tally);
// "0:07", "12:34", "1:02:03".
std::string ElapsedTimeText(std::int64_t milliseconds);

class LogFollower {
 public:
  explicit LogFollower(std::string path) : path_(std::move(path)) {}

  // Reads what the log gained since the last look. A log not yet there counts nothing; one that
  // got shorter (replaced) is read again from its start.
  const TransferTally& Poll();
  const TransferTally& tally() const { return tally_; }

 private:
  void TakeBytes(std::string_view bytes);
  void TakeLine(std::string_view line);

  std::string path_;
  std::uint64_t offset_ = 0;
  std::string partial_;  // the start of a line whose end is not written yet
  bool overlong_ = false;
  bool inTransfer_ = false;
  bool succeeded_ = false;
  std::uint64_t size_ = 0;
  TransferTally tally_;
};

}  // namespace ferrovane
