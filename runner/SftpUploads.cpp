/*
 * Uploads a run of files over one SFTP session, moving a small state machine per file as replies
 * come in. SftpPipeline drives it: Start sends a file's first requests, Answered takes in a reply,
 * Feed sends what the file is ready for, and Settle reports how it ended. Data is read from the
 * local file straight into the pipeline's buffer behind a request head and written to a part file,
 * which is renamed once its close and its time are confirmed. CanUploadInFlight must have returned
 * true for the same files before UploadInFlight is called.
 */
#include "runner/SftpUploads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "runner/Cancellation.h"
#include "runner/SftpPacket.h"
#include "runner/SftpPipeline.h"
#include "runner/SftpRename.h"
#include "runner/SftpSizes.h"
#include "runner/SystemFiles.h"
#include "runner/TransferFiles.h"

namespace ferrovane::runner {
namespace {

using namespace sftp_sizes;

// The writes of all files together carry no more than one file's would.
constexpr std::uint64_t kWriteBytesInFlight = kWritesInFlight * std::uint64_t{kWriteChunk};
// Handles are at most 256 bytes long.
constexpr std::size_t kLongestHandle = 256;
// A write request around its data: packet length 4, type 1, id 4, handle length 4, offset 8 and
// data length 4 make 25 bytes, plus the handle itself.
constexpr std::size_t kLongestHead = 25 + kLongestHandle;

class Uploads final : public SftpPipeline {
 public:
  // The size handed to the pipeline is that of the largest write request: 281 + 261,120 = 261,401
  // bytes, still below 256 KiB.
  Uploads(sftp_session sftp, const std::vector<FileUpload>& files, std::vector<char>& buffer,
          const TransferPace& pace, std::function<std::string()> sessionReason)
      : SftpPipeline(sftp, buffer, kLongestHead + kWriteChunk, std::move(sessionReason)),
        files_(files),
        states_(files.size()),
        chunk_(static_cast<std::uint32_t>(pace.Chunk(kWriteChunk))),
        pace_(pace) {}

 private:
  // A file passes through these in order; Failed can follow any of them but Done.
  enum class Step { Opening, Writing, Closing, Complete, Renaming, Done, Failed };
  struct File {
    Step step = Step::Opening;
    std::unique_ptr<Fd> source;
    struct stat st {};
    std::string part;
    std::string handle;
    bool open = false;      // the handle is not yet closed
    bool partMade = false;  // made by this run: removed again on every failure, and only it
    // The target's check and the part file's creation go out together.
    bool checked = false;
    // Like `checked`, this says that the answer is in, not that it was good: the error lists below
    // tell that.
    bool created = false;
    std::vector<std::string> checkError;
    std::vector<std::string> createError;
    // Limits the removal to one try, so a name that stays taken cannot make removing and creating
    // go round forever.
    bool staleRemoved = false;
    std::string refusal;  // why the part file's creation was refused
    // `offset` counts what was sent, `bytes` further down what the server confirmed; `writes` is
    // the number of requests between the two.
    std::uint64_t offset = 0;
    bool atEnd = false;
    std::size_t writes = 0;
    std::uint64_t bytes = 0;
    bool closed = false;
    bool timed = false;
    int renameStatus = 0;
    std::vector<std::string> error;
  };

  const std::string& Remote(std::size_t i) const { return files_[i].remote; }

  // The wording follows the step, so callers build it before GiveUp sets Failed. From Complete on,
  // what can fail is giving the file its real name, hence "create" again.
  std::string What(std::size_t i) const override {
    const Step step = states_[i].step;
    return step == Step::Writing || step == Step::Closing
               ? "Error transferring file '" + Remote(i) + "'."
               : "Can't create file '" + Remote(i) + "'.";
  }

  void Fail(std::size_t i, std::vector<std::string> lines) {
    states_[i].error = std::move(lines);
    GiveUp(i);
  }

  // A second call does nothing, and a file already renamed stays Done.
  void GiveUp(std::size_t i) override {
    File& f = states_[i];
    if (f.step == Step::Failed || f.step == Step::Done) return;
    f.step = Step::Failed;
    f.source.reset();
    Tidy(i);
  }

  // Best effort: a connection that is gone leaves the part file, never a cut-short real file.
  void Tidy(std::size_t i) {
    // The close goes first, as some systems refuse to remove an open file. Clearing both flags
    // keeps a later call from asking again.
    File& f = states_[i];
    if (f.open) SendHandle(SSH_FXP_CLOSE, i, Ask::Close);
    f.open = false;
    if (f.partMade) SendPath(SSH_FXP_REMOVE, f.part, i, Ask::Remove);
    f.partMade = false;
  }

  void SendPath(std::uint8_t type, const std::string& path, std::size_t i, Ask ask) {
    std::string fields;
    sftp_packet::AppendString(fields, path);
    Send(type, fields, {i, ask});
  }

  void SendHandle(std::uint8_t type, std::size_t i, Ask ask) {
    std::string fields;
    sftp_packet::AppendString(fields, states_[i].handle);
    Send(type, fields, {i, ask});
  }

  void SendCreate(std::size_t i) {
    std::string fields;
    sftp_packet::AppendString(fields, states_[i].part);
    // With EXCL a name already taken is refused, so a handle in reply proves that this run made
    // the file and may remove it.
    sftp_packet::AppendU32(fields, SSH_FXF_WRITE | SSH_FXF_CREAT | SSH_FXF_EXCL);
    sftp_packet::AppendU32(fields, SSH_FILEXFER_ATTR_PERMISSIONS);
    sftp_packet::AppendU32(fields, 0666);
    Send(SSH_FXP_OPEN, fields, {i, Ask::Open});
  }

  void Start(std::size_t i) override {
    File& f = states_[i];
    try {
      // Opened before any request goes out: a source that cannot be read leaves nothing on the
      // server to tidy. `st` later supplies the part file's time.
      f.source = std::make_unique<Fd>(OpenLocalSource(files_[i].local, f.st));
    } catch (const RunnerError& e) {
      return Fail(i, e.lines());
    }
    // Dereferenced unchecked: CanUploadInFlight has made sure that every file has a part name.
    f.part = *OwnPartFileName(Remote(i));
    // Followed as a link, as the local backend does; the rename replaces the link itself.
    SendPath(SSH_FXP_STAT, Remote(i), i, Ask::Stat);
    // Tried before anything is removed: a new file then costs one request instead of two.
    SendCreate(i);
  }

  bool Finishing(std::size_t i) const override { return states_[i].step == Step::Renaming; }

  void Answered(const Asked& asked, const Reply& reply) override {
    const std::size_t i = asked.file;
    File& f = states_[i];
    // Counted down before the check for Failed, so the count stays right for a file given up as
    // well.
    if (asked.ask == Ask::Write) --f.writes;
    const std::optional<StatusReply> status =
        reply.type == SSH_FXP_STATUS ? ReadStatus(reply.fields) : std::nullopt;
    if (f.step == Step::Failed) {
      // A part file made for a file given up meanwhile is removed again.
      if (asked.ask == Ask::Open && reply.type == SSH_FXP_HANDLE) {
        f.handle = std::string(sftp_packet::Reader(reply.fields).String());
        f.open = f.partMade = true;
        Tidy(i);
      }
      return;
    }
    const bool ok = status && status->status == SSH_FX_OK;
    const std::string reason = status ? status->reason : std::string(kUnfitReply);
    switch (asked.ask) {
      case Ask::Stat:
        // STAT is asked twice in a file's life: at the start about the target, and after a refused
        // rename to find out why. The step tells which answer this is.
        return f.step == Step::Renaming ? RenameRefused(i, reply) : Checked(i, reply, status);
      case Ask::Open:
        return Created(i, reply, status);
      case Ask::Remove:  // of a stale part file; what stays (a folder) fails the creation
        return SendCreate(i);
      case Ask::Lstat:
        // The second creation failed too. If the part name exists, that is the reason; otherwise
        // the server's own refusal is reported.
        f.createError = {
            "Can't create file '" + Remote(i) + "'.",
            reply.type == SSH_FXP_ATTRS ? StatusReason(SSH_FX_FILE_ALREADY_EXISTS) : f.refusal};
        f.created = true;
        return Opened(i);
      case Ask::Write:
        if (!ok) return Fail(i, {What(i), reason});
        f.bytes += asked.length;
        if (!pace_.AfterChunk()) return Fail(i, {What(i), CancelledMessage()});
        return CloseIfWritten(i);
      case Ask::Close:
        if (!ok) return Fail(i, {What(i), reason});
        f.closed = true;
        return CompleteIfClosed(i);
      case Ask::SetTime:
        if (!ok) return Fail(i, {"Can't set the time of '" + Remote(i) + "'.", reason});
        f.timed = true;
        return CompleteIfClosed(i);
      case Ask::Rename:
        if (ok) {
          f.step = Step::Done;
          return;
        }
        // Without a status there is no code to explain, so the second look at the target is
        // skipped.
        if (!status) return Fail(i, {What(i), reason});
        // OpenSSH tells a folder in the way only as a general failure.
        f.renameStatus = status->status;
        return SendPath(SSH_FXP_STAT, Remote(i), i, Ask::Stat);
      default:
        return Fail(i, {What(i), kUnfitReply});
    }
  }

  // Attributes mean that the target exists and must be of a replaceable type; "no such file" means
  // a new one. Anything else is an error, kept for Opened to report.
  void Checked(std::size_t i, const Reply& reply, const std::optional<StatusReply>& status) {
    File& f = states_[i];
    if (reply.type == SSH_FXP_ATTRS) {
      const std::optional<sftp_attributes_struct> attributes = ReadAttributes(reply.fields);
      if (!attributes) {
        f.checkError = {What(i), kUnfitReply};
      } else {
        try {
          RequireReplaceable(ModeOf(*attributes), Remote(i));
        } catch (const RunnerError& e) {
          f.checkError = e.lines();
        }
      }
    } else if (!status || status->status != SSH_FX_NO_SUCH_FILE) {
      f.checkError = {What(i), status ? status->reason : std::string(kUnfitReply)};
    }
    f.checked = true;
    Opened(i);
  }

  // A first refusal leads to removing the part file and creating it again; a second one to an
  // LSTAT that tells whether the name is still taken.
  void Created(std::size_t i, const Reply& reply, const std::optional<StatusReply>& status) {
    File& f = states_[i];
    if (reply.type == SSH_FXP_HANDLE) {
      sftp_packet::Reader in(reply.fields);
      f.handle = std::string(in.String());
      // Feed builds the request head in a buffer sized for kLongestHandle, so a longer handle must
      // not get through.
      if (!in.ok() || f.handle.size() > kLongestHandle) {
        f.createError = {What(i), kUnfitReply};
      } else {
        f.open = f.partMade = true;
      }
      f.created = true;
      return Opened(i);
    }
    if (!status) {
      f.createError = {What(i), kUnfitReply};
      f.created = true;
      return Opened(i);
    }
    f.refusal = status->reason;
    if (!f.staleRemoved) {
      // NAME.filepart belongs to NAME's transfer: one an earlier run left is removed.
      f.staleRemoved = true;
      return SendPath(SSH_FXP_REMOVE, f.part, i, Ask::Remove);
    }
    // Protocol version 3 tells a name that is taken only as a general failure.
    SendPath(SSH_FXP_LSTAT, f.part, i, Ask::Lstat);
  }

  // Once the target is checked and the part file made, the writing starts.
  void Opened(std::size_t i) {
    File& f = states_[i];
    if (!f.checked || !f.created) return;
    // The target's error wins when both failed, whichever reply came first. If the part file was
    // made, Fail closes and removes it.
    if (!f.checkError.empty()) return Fail(i, f.checkError);
    if (!f.createError.empty()) return Fail(i, f.createError);
    f.step = Step::Writing;
  }

  // Called when the source's end is read and after each confirmed write, as either can come last.
  // An empty file gets here with no write at all.
  void CloseIfWritten(std::size_t i) {
    File& f = states_[i];
    if (f.step != Step::Writing || !f.atEnd || f.writes > 0) return;
    f.step = Step::Closing;
    // Cleared as the close goes out, so that a failure from here on removes the part file without
    // closing the handle twice.
    f.open = false;
    SendHandle(SSH_FXP_CLOSE, i, Ask::Close);
    std::string fields;
    sftp_packet::AppendString(fields, f.part);
    sftp_packet::AppendU32(fields, SSH_FILEXFER_ATTR_ACMODTIME);
    // Protocol version 3 carries whole seconds in 32 bits, so fractions are dropped. The
    // modification time is sent as the access time too.
    const auto seconds = static_cast<std::uint32_t>(f.st.st_mtim.tv_sec);
    sftp_packet::AppendU32(fields, seconds);
    sftp_packet::AppendU32(fields, seconds);
    Send(SSH_FXP_SETSTAT, fields, {i, Ask::SetTime});
  }

  // The two replies may come in either order. Waiting for both keeps a file whose close or time
  // failed from replacing the target.
  void CompleteIfClosed(std::size_t i) {
    File& f = states_[i];
    if (f.step == Step::Closing && f.closed && f.timed) f.step = Step::Complete;
  }

  // Whatever the STAT brought, the file fails; only a folder found under the name changes the
  // reason from the one the rename's status gave.
  void RenameRefused(std::size_t i, const Reply& reply) {
    std::optional<sftp_attributes_struct> existing;
    if (reply.type == SSH_FXP_ATTRS) existing = ReadAttributes(reply.fields);
    const bool folder = existing && S_ISDIR(ModeOf(*existing));
    Fail(i, {What(i), folder ? ErrorText(EISDIR) : StatusReason(states_[i].renameStatus)});
  }

  void Feed(std::size_t i) override {
    File& f = states_[i];
    // A finished file waits here until it is the run's head, which keeps the renames in the run's
    // order.
    if (f.step == Step::Complete && i == head()) {
      f.step = Step::Renaming;
      const std::uint32_t id = NextId();
      const std::string request = PosixRenameRequest(id, f.part, Remote(i));
      SendMade(request.data(), request.size(), id, {i, Ask::Rename});
      return;
    }
    // The 4 are the data's length field. A 4-byte handle gives 25 + 4 = 29, so the data is read in
    // at byte 29.
    const std::size_t headSize = sftp_packet::HandleRequestHeadSize(f.handle) + 4;
    // Room is reckoned for a whole chunk before its real length is known. With 255 KiB chunks,
    // seven out leave room for an eighth (2,088,960 bytes, the limit), but not for a ninth.
    while (f.step == Step::Writing && !f.atEnd &&
           (WriteBytesOut() == 0 || WriteBytesOut() + chunk_ <= kWriteBytesInFlight)) {
      // Each request is made in place: its head, the data's length, then the data read in.
      const ssize_t n = ::read(f.source->get(), Data() + headSize, chunk_);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(
            i, {"Can't read local file '" + files_[i].local.string() + "'.", ErrorText(errno)});
      }
      // Only a read of nothing ends the file; a short read is sent as it is.
      if (n == 0) {
        f.atEnd = true;
        break;
      }
      const auto length = static_cast<std::uint32_t>(n);
      const std::uint32_t id = NextId();
      char* out = Data();
      sftp_packet::PutHandleRequestHead(out, SSH_FXP_WRITE, id, f.handle, f.offset, 4 + length);
      sftp_packet::PutU32(out + headSize - 4, length);
      if (!SendMade(out, headSize + length, id, {i, Ask::Write, f.offset, length})) return;
      // Counted once sent, to match the one that Answered takes off for its reply.
      ++f.writes;
      f.offset += length;
    }
    CloseIfWritten(i);
  }

  // `bytes` is set only for a file that is done and `error` only for one that failed; a pending
  // file leaves both alone.
  Settled Settle(std::size_t i, std::uint64_t& bytes, std::vector<std::string>& error) override {
    File& f = states_[i];
    if (f.step == Step::Failed) {
      error = f.error;
      return Settled::Failed;
    }
    if (f.step != Step::Done) return Settled::Pending;
    f.source.reset();
    bytes = f.bytes;
    return Settled::Done;
  }

  // Held by reference, as is the pace: both must outlive the run.
  const std::vector<FileUpload>& files_;
  std::vector<File> states_;
  std::uint32_t chunk_;
  const TransferPace& pace_;
};

}  // namespace

// One file without a part name of its own rules out the whole run.
bool CanUploadInFlight(sftp_session sftp, const std::vector<FileUpload>& files) {
  return ServerRenamesReplacing(sftp) &&
         std::all_of(files.begin(), files.end(), [](const FileUpload& file) {
           return OwnPartFileName(file.remote).has_value();
         });
}

// The state lives on this call's stack, so nothing of the run is kept once it returns.
void UploadInFlight(sftp_session sftp, const std::vector<FileUpload>& files,
                    const FileOutcomes& outcomes, std::vector<char>& buffer,
                    const TransferPace& pace, std::function<std::string()> sessionReason) {
  Uploads uploads(sftp, files, buffer, pace, std::move(sessionReason));
  uploads.Run(files.size(), outcomes);
}

}  // namespace ferrovane::runner
