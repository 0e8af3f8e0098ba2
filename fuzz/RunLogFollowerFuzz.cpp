// Following a run's log while it grows: however the writer's pieces fall, the tally at the end is
// the tally of reading the finished log at once.

#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "winscp/RunProgress.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::LogFollower;
using ferrovane::TransferTally;

namespace {

TransferTally ReadAtOnce(const std::string& file, std::string_view log) {
  fuzz::WriteScratch(file, log);
  LogFollower follower(file);
  return follower.Poll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = fuzz::ScratchPath("follow.log");
  // The first eight bytes choose the pieces, the rest is the log.
  std::uint64_t seed = 0;
  const std::size_t seedSize = std::min<std::size_t>(size, sizeof seed);
  if (seedSize > 0) std::memcpy(&seed, data, seedSize);
  const std::string_view log = fuzz::AsText(data + seedSize, size - seedSize);
  fuzz::Dice dice(seed);

  const TransferTally whole = ReadAtOnce(file, log);

  fuzz::WriteScratch(file, "");
  LogFollower follower(file);
  FUZZ_CHECK(follower.Poll() == TransferTally{});
  const std::size_t largest = std::max<std::size_t>(log.size() / 4, 1);
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t piece = std::min(dice.Between1And(largest), log.size() - at);
    fuzz::AppendScratch(file, log.substr(at, piece));
    at += piece;
    const TransferTally seen = follower.Poll();
    FUZZ_CHECK(seen.files <= whole.files);
  }
  FUZZ_CHECK(follower.Poll() == whole);

  // A log replaced by a shorter one is read again from its start.
  if (!log.empty()) {
    const std::string_view shorter = log.substr(0, dice.Next() % log.size());
    const TransferTally expected = ReadAtOnce(file, shorter);
    fuzz::WriteScratch(file, log);
    LogFollower again(file);
    again.Poll();
    fuzz::WriteScratch(file, shorter);
    FUZZ_CHECK(again.Poll() == expected);
  }
  return 0;
}
