#include "runner/SftpDownloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

#include "runner/Cancellation.h"
#include "runner/PartFile.h"
#include "runner/SftpPacket.h"
#include "runner/SftpPipeline.h"
#include "runner/SftpSizes.h"
#include "runner/SftpStatus.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {
namespace {

using namespace sftp_sizes;

// The reads of all files together ask for no more than one file's would.
constexpr std::uint64_t kReadBytesInFlight = kReadsInFlight * std::uint64_t{kReadChunk};
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

class Downloads final : public SftpPipeline {
 public:
  Downloads(sftp_session sftp, const std::vector<FileDownload>& files, std::vector<char>& buffer,
            const TransferPace& pace, std::function<std::string()> sessionReason)
      : SftpPipeline(sftp, buffer, kReadChunk, std::move(sessionReason)),
        files_(files),
        states_(files.size()),
        chunk_(static_cast<std::uint32_t>(pace.Chunk(kReadChunk))),
        pace_(pace) {}

 private:
  enum class Step { Stat, Open, Read, Complete, Failed };
  struct File {
    Step step = Step::Stat;
    std::string handle;
    bool open = false;  // the handle is not yet closed
    std::unique_ptr<PartFile> target;
    std::uint64_t listedSize = 0;  // when the reading starts
    std::int64_t modification = 0;
    // The reads go up to `end` (the size, or the limit once the file has grown past it), then
    // one goes past it to find the end of the file, at `eof` once found.
    std::uint64_t end = 0;
    std::uint64_t limit = 0;
    std::uint64_t next = 0;
    bool probed = false;
    std::uint64_t eof = kUnknown;
    std::uint64_t written = 0;  // where the furthest data written ends
    std::uint32_t chunk = kReadChunk;
    // What short replies left out, asked for again.
    std::deque<std::pair<std::uint64_t, std::uint32_t>> gaps;
    std::size_t reads = 0;
    std::vector<std::string> error;
  };

  std::string Remote(std::size_t i) const { return files_[i].remote; }

  std::string What(std::size_t i) const override {
    const Step step = states_[i].step;
    return step == Step::Stat || step == Step::Open
               ? "Can't open '" + Remote(i) + "'."
               : "Error transferring file '" + Remote(i) + "'.";
  }

  void Fail(std::size_t i, std::vector<std::string> lines) {
    File& f = states_[i];
    f.error = std::move(lines);
    GiveUp(i);
  }

  void GiveUp(std::size_t i) override {
    File& f = states_[i];
    if (f.step == Step::Failed) return;
    f.step = Step::Failed;
    f.gaps.clear();
    Close(i);
    f.target.reset();  // its part file goes; what is still in flight for it is ignored
  }

  void Close(std::size_t i) {
    File& f = states_[i];
    if (!f.open) return;
    f.open = false;
    std::string fields;
    sftp_packet::AppendString(fields, f.handle);
    Send(SSH_FXP_CLOSE, fields, {i, Ask::Close});
  }

  void Start(std::size_t i) override {
    std::string fields;
    sftp_packet::AppendString(fields, Remote(i));
    // Asked before the open: the server's process would block opening a pipe, and a device
    // (/dev/zero) may never end. The size is the one when the reading starts.
    Send(SSH_FXP_STAT, fields, {i, Ask::Stat});
  }

  void Answered(const Asked& asked, const Reply& reply) override {
    const std::size_t i = asked.file;
    File& f = states_[i];
    if (asked.ask == Ask::Read) --f.reads;
    if (asked.ask == Ask::Close || f.step == Step::Failed) {
      // A handle opened for a file given up meanwhile is closed again.
      if (asked.ask == Ask::Open && reply.type == SSH_FXP_HANDLE) {
        f.handle = std::string(sftp_packet::Reader(reply.fields).String());
        f.open = true;
        Close(i);
      }
      return;
    }
    const std::optional<StatusReply> status =
        reply.type == SSH_FXP_STATUS ? ReadStatus(reply.fields) : std::nullopt;
    switch (asked.ask) {
      case Ask::Stat:
        if (reply.type == SSH_FXP_ATTRS) return Opened(i, ReadAttributes(reply.fields));
        break;
      case Ask::Open:
        if (reply.type == SSH_FXP_HANDLE) return Reading(i, reply.fields);
        break;
      case Ask::Read:
        if (reply.type == SSH_FXP_DATA) return Arrived(i, asked, reply.dataLength);
        if (status && status->status == SSH_FX_EOF) {
          f.eof = std::min(f.eof, asked.offset);
          return CompleteIfRead(i);
        }
        break;
      default:
        break;
    }
    Fail(i, {What(i), status ? status->reason : std::string(kUnfitReply)});
  }

  void Opened(std::size_t i, const std::optional<sftp_attributes_struct>& attributes) {
    File& f = states_[i];
    if (!attributes) return Fail(i, {What(i), kUnfitReply});
    if (!S_ISREG(ModeOf(*attributes))) return Fail(i, {What(i), "Not a regular file."});
    f.listedSize = attributes->size;
    f.modification = attributes->mtime;
    f.end = f.listedSize;
    f.limit = f.listedSize > kUnknown - kSlack ? kUnknown : f.listedSize + kSlack;
    f.chunk = chunk_;
    std::string fields;
    sftp_packet::AppendString(fields, Remote(i));
    sftp_packet::AppendU32(fields, SSH_FXF_READ);
    sftp_packet::AppendU32(fields, 0);  // no attributes
    f.step = Step::Open;
    Send(SSH_FXP_OPEN, fields, {i, Ask::Open});
  }

  void Reading(std::size_t i, std::string_view fields) {
    File& f = states_[i];
    sftp_packet::Reader in(fields);
    f.handle = std::string(in.String());
    if (!in.ok()) return Fail(i, {What(i), kUnfitReply});
    f.open = true;
    const std::string local = files_[i].local.string();
    // A file that comes in one reply can't be watched as it grows: it is written without a name.
    const bool whole = f.listedSize <= f.chunk;
    try {
      f.target =
          std::make_unique<PartFile>(AT_FDCWD, local, local, nullptr,
                                     whole ? PartFile::Naming::Unnamed : PartFile::Naming::Visible,
                                     whole ? &KnownPartFiles(files_[i].local) : nullptr);
    } catch (const RunnerError& e) {
      return Fail(i, e.lines());
    }
    f.step = Step::Read;
  }

  // The part files of the folder most files of a run go into, read once.
  const FolderPartFiles& KnownPartFiles(const std::filesystem::path& local) {
    const std::string folder = local.parent_path().string();
    if (!known_ || knownFolder_ != folder) {
      known_ = FolderPartFiles(AT_FDCWD, folder.empty() ? "." : folder);
      knownFolder_ = folder;
    }
    return *known_;
  }

  void Arrived(std::size_t i, const Asked& asked, std::uint32_t n) {
    File& f = states_[i];
    if (n == 0) {
      f.eof = std::min(f.eof, asked.offset);
      return CompleteIfRead(i);
    }
    if (asked.offset >= f.limit) {
      return Fail(i, {What(i), GrowsAsReadReason(f.listedSize)});
    }
    if (!WriteAll(f.target->fd(), Data(), n, static_cast<std::int64_t>(asked.offset))) {
      return Fail(
          i, {"Can't write to local file '" + files_[i].local.string() + "'.", ErrorText(errno)});
    }
    f.written = std::max(f.written, asked.offset + n);
    if (asked.offset >= f.end && f.end < f.limit) {
      // Longer than listed: read on to the limit, and look past it.
      f.end = f.limit;
      f.probed = false;
    }
    if (n < asked.length) {
      f.gaps.emplace_back(asked.offset + n, asked.length - n);
      // A server that caps its answers is asked in pieces of the size it gave.
      if (asked.offset + n < f.end) f.chunk = std::max(n, kSmallestReadChunk);
    }
    if (!pace_.AfterChunk()) return Fail(i, {What(i), CancelledMessage()});
    CompleteIfRead(i);
  }

  // Once the end has been found and nothing before it is missing, the file is whole.
  void CompleteIfRead(std::size_t i) {
    File& f = states_[i];
    if (f.step != Step::Read || f.eof == kUnknown || f.reads > 0) return;
    if (std::any_of(f.gaps.begin(), f.gaps.end(),
                    [&](const auto& gap) { return gap.first < f.eof; }))
      return;
    f.step = Step::Complete;
    Close(i);  // a read-only handle: nothing is lost when the close fails
  }

  void Feed(std::size_t i) override {
    File& f = states_[i];
    while (f.step == Step::Read &&
           (ReadBytesOut() == 0 || ReadBytesOut() + f.chunk <= kReadBytesInFlight)) {
      std::uint64_t offset = 0;
      std::uint32_t length = 0;
      if (!f.gaps.empty()) {
        auto& gap = f.gaps.front();
        offset = gap.first;
        length = std::min(gap.second, f.chunk);
        gap.first += length;
        gap.second -= length;
        if (gap.second == 0) f.gaps.pop_front();
        if (offset >= f.eof) continue;
      } else if (f.next < f.end && f.next < f.eof) {
        offset = f.next;
        length = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.chunk, f.end - f.next));
      } else if (!f.probed && f.eof == kUnknown) {
        // One read past the size goes out with the others: its end-of-file answer costs no
        // round trip of its own, and a file that has grown a little is read on to its end.
        offset = f.next;
        length = std::min(f.chunk, kSlack);
        f.probed = true;
      } else {
        return;
      }
      if (offset == f.next) f.next += length;
      std::string fields;
      sftp_packet::AppendString(fields, f.handle);
      sftp_packet::AppendU64(fields, offset);
      sftp_packet::AppendU32(fields, length);
      if (!Send(SSH_FXP_READ, fields, {i, Ask::Read, offset, length})) return;
      ++f.reads;
    }
  }

  Settled Settle(std::size_t i, std::uint64_t& bytes, std::vector<std::string>& error) override {
    File& f = states_[i];
    if (f.step == Step::Failed) {
      error = f.error;
      return Settled::Failed;
    }
    if (f.step != Step::Complete) return Settled::Pending;
    const std::string local = files_[i].local.string();
    // Written past an end found before it: the file shrank and grew again while read.
    if (f.written > f.eof && ::ftruncate(f.target->fd(), static_cast<off_t>(f.eof)) != 0) {
      Fail(i, {"Can't write to local file '" + local + "'.", ErrorText(errno)});
      return Settle(i, bytes, error);
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, {f.modification, 0}};
    try {
      if (::futimens(f.target->fd(), times) != 0) {
        throw RunnerError({"Can't set the time of '" + local + "'.", ErrorText(errno)});
      }
      f.target->Commit();
    } catch (const RunnerError& e) {
      Fail(i, e.lines());
      return Settle(i, bytes, error);
    }
    f.target.reset();
    bytes = f.eof;
    return Settled::Done;
  }

  const std::vector<FileDownload>& files_;
  std::vector<File> states_;
  std::uint32_t chunk_;
  const TransferPace& pace_;
  std::string knownFolder_;
  std::optional<FolderPartFiles> known_;
};

}  // namespace

void DownloadInFlight(sftp_session sftp, const std::vector<FileDownload>& files,
                      const FileOutcomes& outcomes, std::vector<char>& buffer,
                      const TransferPace& pace, std::function<std::string()> sessionReason) {
  Downloads downloads(sftp, files, buffer, pace, std::move(sessionReason));
  downloads.Run(files.size(), outcomes);
}

}  // namespace ferrovane::runner
