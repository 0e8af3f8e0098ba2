// The walk over a buffer of FILE_NOTIFY_INFORMATION records (written by Windows, or by the
// inotify translation), and the message line of each record. The input is two buffers in a row,
// so that a rename's old name may come from the buffer before.

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/TextFile.h"
#include "watch/ChangeLine.h"
#include "watch/TWFS.h"

namespace fuzz = ferrovane::fuzz;
using ferrovane::TInfoCallBack;

namespace {

const std::string kDrive = "/watched/";

std::vector<TInfoCallBack> records;

void Record(TInfoCallBack info) {
  records.push_back(std::move(info));
}

std::size_t Walk(std::span<const std::uint8_t> buffer, std::string& oldFileName, bool stop) {
  records.clear();
  const std::atomic<bool> terminated{stop};
  ferrovane::WalkChangeRecords(buffer, kDrive, oldFileName, terminated, Record);
  return records.size();
}

bool IsTrimmed(const std::string& name) {
  return name.empty() || (static_cast<unsigned char>(name.front()) > 0x20 &&
                          static_cast<unsigned char>(name.back()) > 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  std::string carried;  // the old name of the last rename, as the walk keeps it
  std::string lastOld;  // the same, as seen from the records
  for (const auto buffer : {input.subspan(0, split), input.subspan(split)}) {
    std::string before = carried;
    Walk(buffer, carried, false);
    FUZZ_CHECK(records.empty() == (buffer.size() < 12));
    for (const TInfoCallBack& info : records) {
      FUZZ_CHECK(info.FDrive == kDrive);
      FUZZ_CHECK(ferrovane::platform::IsValidUtf8(info.FNewFileName) &&
                 IsTrimmed(info.FNewFileName));
      if (info.FAction == 4) lastOld = info.FNewFileName;
      if (info.FAction == 5) FUZZ_CHECK(info.FOldFileName == lastOld);

      const std::optional<std::string> line = ferrovane::ChangeLine(info);
      const std::string path = kDrive + info.FNewFileName;
      switch (info.FAction) {
        case 1:
          FUZZ_CHECK(line == "created: " + path);
          break;
        case 2:
          FUZZ_CHECK(line == "deleted: " + path);
          break;
        case 3:
          FUZZ_CHECK(line == "changed: " + path);
          break;
        case 5:
          FUZZ_CHECK(line == "Renamed: " + kDrive + info.FOldFileName + " to " + path);
          break;
        default:
          FUZZ_CHECK(!line);
      }
    }
    FUZZ_CHECK(carried == lastOld);

    // A walk told to stop ends after the record it is on.
    std::string ignored = before;
    FUZZ_CHECK(Walk(buffer, ignored, true) == (buffer.size() < 12 ? 0 : 1));
  }
  return 0;
}
