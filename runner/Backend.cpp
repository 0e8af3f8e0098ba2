#include "runner/Backend.h"

#include "runner/Cancellation.h"

namespace ferrovane::runner {
namespace {

// `move(i)` for each of `count` files in turn, each outcome told as it comes.
template <typename Move>
void MoveEach(std::size_t count, const FileOutcomes& outcomes, const Move& move) {
  for (std::size_t i = 0; i < count; ++i) {
    ThrowIfCancelled();  // a folder of many small files stops between two of them
    std::uint64_t bytes = 0;
    try {
      bytes = move(i);
    } catch (const RunnerError& e) {
      outcomes.failed(i, e);
      throw;
    }
    outcomes.moved(i, bytes);
  }
}

}  // namespace

void Backend::DownloadFiles(const std::vector<FileDownload>& files, const FileOutcomes& outcomes) {
  MoveEach(files.size(), outcomes,
           [&](std::size_t i) { return Download(files[i].remote, files[i].file, files[i].local); });
}

void Backend::UploadFiles(const std::vector<FileUpload>& files, const FileOutcomes& outcomes) {
  MoveEach(files.size(), outcomes,
           [&](std::size_t i) { return Upload(files[i].local, files[i].remote); });
}

}  // namespace ferrovane::runner
