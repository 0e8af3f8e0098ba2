/*
 * Carries out remote file operations over one libssh SFTP session and turns failures into
 * RunnerErrors that carry a reason. Open must come first: it connects, checks the host key, logs
 * in and starts the session in sftp_ that the other operations use, and Close tears it all down.
 * Requests run under a ServerWait, so a silent server ends a blocking call, and Reason then works
 * out which cause to report. Single transfers fill a part file that takes the real name only once
 * complete. Batches of two or more files can go to the in-flight pipelines instead, sharing
 * buffer_ and pace_ with the single transfers.
 */
#include "runner/SftpBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runner/Cancellation.h"
#include "runner/PartFile.h"
#include "runner/RemotePath.h"
#include "runner/RunnerError.h"
#include "runner/SftpDownloads.h"
#include "runner/SftpFileTransfer.h"
#include "runner/SftpRename.h"
#include "runner/SftpStatus.h"
#include "runner/SftpUploads.h"
#include "runner/SystemFiles.h"
#include "runner/TransferFiles.h"

namespace ferrovane::runner {
namespace {

// libssh hands over ownership of the attributes it returns, so wrapping each result frees it when
// a later step throws as well.
struct AttributesDeleter {
  void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
};
using Attributes = std::unique_ptr<sftp_attributes_struct, AttributesDeleter>;

// Closing a directory asks the server and waits for its reply. In List the ServerWait is declared
// before the handle, so it is still alive when this runs.
struct DirDeleter {
  void operator()(sftp_dir d) const { sftp_closedir(d); }
};

// A remote file handle that is closed on every way out; Close() reports whether the server
// accepted the close (for a written file, whether the data is really there).
class RemoteFile {
 public:
  // Takes ownership of the handle. Null is allowed, so the result of a failed sftp_open can be
  // wrapped first and tested through get().
  explicit RemoteFile(sftp_file file) : file_(file) {}
  ~RemoteFile() {
    if (file_ != nullptr) sftp_close(file_);
  }
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;
  sftp_file get() const { return file_; }
  // sftp_close frees the handle even when it fails, so the pointer is cleared either way and the
  // destructor won't close it twice. A second call returns true without asking the server: only
  // the first result means anything.
  bool Close() {
    if (file_ == nullptr) return true;
    const int rc = sftp_close(file_);
    file_ = nullptr;
    return rc == SSH_NO_ERROR;
  }

 private:
  sftp_file file_;
};

// 'L' comes up only for attributes that were not followed, as in a folder listing; sftp_stat
// describes what a link points to. Pipes and devices count as '-' too, so '-' alone does not prove
// a regular file.
char TypeOf(const sftp_attributes_struct& a) {
  const mode_t mode = ModeOf(a);
  return S_ISDIR(mode) ? 'D' : S_ISLNK(mode) ? 'L' : '-';
}

// HOST, HOST:PORT or [ADDRESS]:PORT.
std::pair<std::string, int> SplitHostAndPort(const std::string& text) {
  std::string host = text;
  std::string port;
  // "[::1]:2222" has its bracket at index 4: the host is the three characters "::1" and the port
  // starts at index 6.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) throw RunnerError("'" + text + "' is not HOST[:PORT].");
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') throw RunnerError("'" + text + "' is not HOST[:PORT].");
      port = text.substr(close + 2);
    }
  } else if (const std::size_t colon = text.rfind(':');
             colon != std::string::npos && text.find(':') == colon) {
    // Reached only when the text has a single colon. "host:2222" is split, while a bare "::1"
    // stays whole as the host and keeps port 22.
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  int number = 22;
  if (!port.empty()) {
    // The length and digit tests run first, so std::stoi sees one to five digits and can't throw.
    // "65536" passes them and fails on the range; "+22" fails on its sign.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
      throw RunnerError("'" + port + "' is not a port number.");
    }
    number = std::stoi(port);
  }
  if (host.empty()) throw RunnerError("'" + text + "' names no host.");
  return {host, number};
}

}  // namespace

// pace_ reads settings_, not the parameter, which has been moved from by then. This relies on
// settings_ being declared before pace_ in the class.
SftpBackend::SftpBackend(RunnerSettings settings)
    : settings_(std::move(settings)), pace_(settings_.testTransferPauseMilliseconds) {}

SftpBackend::~SftpBackend() {
  // sftp_ is a plain pointer that no member destructor would free, and it has to go before
  // connection_ does.
  SftpBackend::Close();
}

std::string SftpBackend::Open(const OpenTarget& target) {
  Close();
  // The constructor gets the time-out itself, because the ServerWait below needs the socket of a
  // connection that already exists.
  connection_ = std::make_unique<SshConnection>(target.host, target.port, settings_.timeoutSeconds,
                                                HostKeyAlgorithmsFor(target.hostKey));
  const ServerWait wait = Waiting();
  VerifyHostKey(connection_->ServerKey(), target.hostKey);
  // No copy of the password: the caller wipes the one it holds.
  connection_->Authenticate(target.user, target.password);

  // A throw from here on leaves connection_ and sftp_ set; the next Open, Close or the destructor
  // releases them.
  sftp_ = sftp_new(connection_->session());
  if (sftp_ == nullptr || sftp_init(sftp_) != SSH_OK) {
    throw RunnerError(
        {"Cannot start the SFTP subsystem on the server.", connection_->LastError() + "."});
  }
  // Straight after the login "." is the folder the server puts the user in, so it serves as the
  // base for a relative start path.
  const std::string home = Canonical(".");
  const std::string start = target.path.empty() ? home : ResolveRemotePath(home, target.path);
  // A missing path already throws inside Stat, so this catches only things that exist but are not
  // folders. A link to a folder passes, since the stat follows it.
  if (Stat(start).type != 'D')
    throw RunnerError("The start folder '" + start + "' is not a folder.");
  return start;
}

void SftpBackend::Close() {
  if (!connection_) return;
  // Saying goodbye waits for the server too, and must not hang on one that fell silent.
  const ServerWait wait = Waiting();
  // The SFTP session runs on a channel of the SSH session, so it is freed first. `wait` lives
  // until the function returns, so the disconnect in reset() is still timed.
  if (sftp_ != nullptr) sftp_free(sftp_);
  sftp_ = nullptr;
  connection_.reset();
}

// Needs a connection_. Waits may nest, as when List calls Canonical: only the outermost one arms
// and stops the timer, the inner ones just count.
ServerWait SftpBackend::Waiting() const {
  return ServerWait(ssh_get_fd(connection_->session()), settings_.timeoutSeconds);
}

// The order of the tests matters: a socket shut down for silence also looks like a lost
// connection, so silence is asked about first. The last part reads the session's latest error, so
// this must be called before another request overwrites it.
std::string SftpBackend::Reason() const {
  // A cancelled run may have cut the connection itself: that is not the server's doing.
  if (Cancelled()) return CancelledMessage();
  if (ServerFellSilent()) {
    return "Network error: The server has not answered for " +
           std::to_string(settings_.timeoutSeconds) + " seconds.";
  }
  if (!connection_->connected()) {
    std::string text = "Network error: Connection to the server was lost.";
    const std::string detail = connection_->LastError();
    if (!detail.empty()) text += " " + detail + (detail.back() == '.' ? "" : ".");
    return text;
  }
  const int status = sftp_get_error(sftp_);
  // libssh keeps a status reply's own text as "sftp server: TEXT".
  std::string text = connection_->LastError();
  const std::string prefix = "sftp server: ";
  // "sftp server: Permission denied" becomes "Permission denied.". A reply without text leaves the
  // bare prefix, fails the size test and is explained by its status code below; the same test
  // keeps text.back() valid.
  if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size()) {
    text.erase(0, prefix.size());
    // OpenSSH says "Failure" for anything it has no code for (such as a full disk).
    if (status == SSH_FX_FAILURE && text == "Failure") return StatusReason(status);
    return text.back() == '.' ? text : text + ".";
  }
  if (status != SSH_FX_OK) return StatusReason(status);
  // No status was recorded, so the session's own text is all there is; without one the general
  // failure stands in.
  return text.empty() ? StatusReason(SSH_FX_FAILURE) : text + ".";
}

void SftpBackend::Fail(const std::string& what) const {
  throw RunnerError({what, Reason()});
}

void SftpBackend::FailTransfer(const std::string& what, const TransferResult& result) const {
  // A cancelled run may have cut the connection itself, and a reply may have come meanwhile.
  if (result.failure != TransferResult::Failure::Remote || result.status == 0 || Cancelled()) {
    // There is no usable status in `result`, so Reason looks at the cancellation, the connection
    // and the session's last error instead.
    Fail(what);
  }
  throw RunnerError({what, StatusReplyReason(result.status, result.message)});
}

std::string SftpBackend::Canonical(const std::string& path) {
  const ServerWait wait = Waiting();
  char* real = sftp_canonicalize_path(sftp_, path.c_str());
  if (real == nullptr) Fail("Can't get the real path of '" + path + "'.");
  std::string result = real;
  // The text has been copied, and the check below may throw, so libssh's string is freed first.
  ssh_string_free_char(real);
  // Callers take the result as an absolute path: Open resolves the start folder against it, and
  // List builds the identities of subfolders on it.
  if (result.empty() || result.front() != '/') {
    throw RunnerError("The server gave '" + result + "' as the real path of '" + path + "'.");
  }
  return ResolveRemotePath("/", result);
}

// The name comes from the caller because attributes from sftp_stat carry none. The identity stays
// unset here; StatIfExists and List fill it in for folders.
RemoteEntry SftpBackend::EntryFrom(const sftp_attributes_struct& a, std::string name) const {
  RemoteEntry entry;
  entry.name = std::move(name);
  entry.type = TypeOf(a);
  entry.size = a.size;
  // mtime64 stays zero when the server sent only the 32-bit time, which is then used.
  entry.modification.seconds = a.mtime64 != 0 ? static_cast<std::int64_t>(a.mtime64) : a.mtime;
  // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
  entry.permissions = a.permissions & 07777;
  // Servers may send only numbers; uid 1000 then shows as "1000".
  entry.owner = a.owner != nullptr ? a.owner : std::to_string(a.uid);
  entry.group = a.group != nullptr ? a.group : std::to_string(a.gid);
  return entry;
}

// Only a missing file has to be turned into an error here; the other failures already throw from
// StatIfExists.
RemoteEntry SftpBackend::Stat(const std::string& path) {
  std::optional<RemoteEntry> entry = StatIfExists(path);
  if (!entry) throw RunnerError({"Can't open '" + path + "'.", StatusReason(SSH_FX_NO_SUCH_FILE)});
  return std::move(*entry);
}

std::optional<RemoteEntry> SftpBackend::StatIfExists(const std::string& path) {
  const ServerWait wait = Waiting();
  const Attributes attributes(sftp_stat(sftp_, path.c_str()));
  if (!attributes) {
    // The connection is tested first: after a loss, the error code could be left over from an
    // earlier request and make the file look missing.
    if (connection_->connected() && sftp_get_error(sftp_) == SSH_FX_NO_SUCH_FILE) return {};
    Fail("Can't get attributes of file '" + path + "'.");
  }
  RemoteEntry entry = EntryFrom(*attributes, RemoteBaseName(path));
  // A folder is known by its real path, so a link that leads back up the tree is noticed.
  if (entry.type == 'D') entry.identity = Canonical(path);
  return entry;
}

std::vector<RemoteEntry> SftpBackend::List(const std::string& folder) {
  const ServerWait wait = Waiting();
  const std::string identity = Canonical(folder);
  const std::unique_ptr<sftp_dir_struct, DirDeleter> dir(sftp_opendir(sftp_, folder.c_str()));
  if (!dir) Fail("Error listing directory '" + folder + "'.");
  std::vector<RemoteEntry> entries;
  std::vector<RemoteEntry> dots;
  // A null entry ends the loop both at the end of the folder and on an error; sftp_dir_eof tells
  // the two apart afterwards.
  while (const Attributes a{sftp_readdir(sftp_, dir.get())}) {
    // The whole listing runs under one ServerWait, so without this a long one would time out
    // although the server keeps answering.
    ServerAnswered();
    // libssh hands names over as C strings: a NUL inside one already ends it there.
    const std::string name = a->name != nullptr ? a->name : "";
    // One bad name fails the whole listing instead of being skipped, since names are joined into
    // paths.
    if (!IsListableName(name)) {
      throw RunnerError({"Error listing directory '" + folder + "'.",
                         "The server sent an invalid file name '" + name + "'."});
    }
    RemoteEntry entry = EntryFrom(*a, name);
    // Joined to the parent's real path, which saves a request for each subfolder. A link has type
    // 'L' here and gets no identity.
    if (entry.type == 'D') entry.identity = RemoteJoin(identity, name);
    (name == "." || name == ".." ? dots : entries).push_back(std::move(entry));
  }
  if (sftp_dir_eof(dir.get()) == 0) Fail("Error listing directory '" + folder + "'.");
  // "." and ".." lead, as the local backend lists them; the rest in name order.
  std::sort(dots.begin(), dots.end(),
            [](const RemoteEntry& a, const RemoteEntry& b) { return a.name < b.name; });
  // Compares bytes, whatever the locale: "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const RemoteEntry& a, const RemoteEntry& b) { return a.name < b.name; });
  entries.insert(entries.begin(), std::make_move_iterator(dots.begin()),
                 std::make_move_iterator(dots.end()));
  return entries;
}

// The listed entry is ignored: size and time come from a fresh stat, as the file may have changed
// since the listing.
std::uint64_t SftpBackend::Download(const std::string& remoteFile, const RemoteEntry& /*listed*/,
                                    const std::filesystem::path& localFile) {
  const ServerWait wait = Waiting();
  // Asked before the open: the server's process would block opening a pipe, and a device
  // (/dev/zero) may never end. The size is the one when the reading starts.
  const Attributes attributes(sftp_stat(sftp_, remoteFile.c_str()));
  if (!attributes) Fail("Can't open '" + remoteFile + "'.");
  RequireRegularSource(ModeOf(*attributes), remoteFile);
  const RemoteEntry file = EntryFrom(*attributes, RemoteBaseName(remoteFile));
  RemoteFile source(sftp_open(sftp_, remoteFile.c_str(), O_RDONLY, 0));
  if (source.get() == nullptr) Fail("Can't open '" + remoteFile + "'.");
  PartFile target(AT_FDCWD, localFile.string(), localFile.string(), nullptr);
  const TransferResult result =
      ReadRemoteFile(source.get(), file.size, target.fd(), buffer_, pace_);
  // Local failures are sorted out first, because their reason is a local error number and not
  // anything the server said.
  if (result.failure == TransferResult::Failure::Local) {
    throw RunnerError(
        {"Can't write to local file '" + localFile.string() + "'.", ErrorText(result.localError)});
  }
  if (result.failure == TransferResult::Failure::TooLong) {
    throw RunnerError(
        {"Error transferring file '" + remoteFile + "'.", GrowsAsReadReason(file.size)});
  }
  if (result.failure != TransferResult::Failure::None) {
    FailTransfer("Error transferring file '" + remoteFile + "'.", result);
  }
  source.Close();  // a read-only handle: nothing is lost when the close fails
  // The time is set after the last write, which would change it again, and before Commit, so the
  // file appears under its real name with its final time. UTIME_OMIT leaves the access time alone.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {file.modification.seconds, 0}};
  if (::futimens(target.fd(), times) != 0) {
    throw RunnerError({"Can't set the time of '" + localFile.string() + "'.", ErrorText(errno)});
  }
  target.Commit();
  return result.bytes;
}

std::uint64_t SftpBackend::Upload(const std::filesystem::path& localFile,
                                  const std::string& remoteFile) {
  const ServerWait wait = Waiting();
  struct stat st {};
  // `st` has to be filled here: its modification time is put on the remote file further down.
  const Fd source(OpenLocalSource(localFile, st));
  RequireReplaceableTarget(remoteFile);
  sftp_file created = nullptr;
  const std::string part = CreateRemotePartFile(remoteFile, created);
  // Made by this run: removed again on every failure, and only it.
  RemoteFile target(created);
  // Starts only once the part file exists, so an earlier failure has nothing to remove.
  try {
    const TransferResult result = WriteRemoteFile(source.get(), target.get(), buffer_, pace_);
    if (result.failure == TransferResult::Failure::Local) {
      throw RunnerError(
          {"Can't read local file '" + localFile.string() + "'.", ErrorText(result.localError)});
    }
    if (result.failure != TransferResult::Failure::None) {
      FailTransfer("Error transferring file '" + remoteFile + "'.", result);
    }
    // Closed before the rename, so a write error that the server reports only now still keeps the
    // part file from replacing the real one.
    if (!target.Close()) Fail("Error transferring file '" + remoteFile + "'.");
    sftp_attributes_struct times{};
    // The flag makes the times the only attributes sent. The protocol carries both in one field
    // group, so the access time gets the modification time too.
    times.flags = SSH_FILEXFER_ATTR_ACMODTIME;
    times.atime = times.mtime = static_cast<std::uint32_t>(st.st_mtim.tv_sec);
    if (sftp_setstat(sftp_, part.c_str(), &times) != SSH_OK) {
      Fail("Can't set the time of '" + remoteFile + "'.");
    }
    PutInPlace(part, remoteFile);
    return result.bytes;
  } catch (const RunnerError&) {
    // Best effort: a connection that is gone leaves the part file, never a cut-short real file.
    target.Close();
    sftp_unlink(sftp_, part.c_str());
    // The reason was put into the exception before the clean-up, so errors of the close or the
    // unlink can't replace it.
    throw;
  }
}

void SftpBackend::RequireReplaceableTarget(const std::string& remoteFile) {
  // Followed as a link, as the local backend does; the rename replaces the link itself.
  const Attributes existing(sftp_stat(sftp_, remoteFile.c_str()));
  if (existing) return RequireReplaceable(ModeOf(*existing), remoteFile);
  // Only a clear "no such file" on a live connection means the name is free. Any other error, such
  // as a denied permission, stops the upload before a part file is made.
  if (!connection_->connected() || sftp_get_error(sftp_) != SSH_FX_NO_SUCH_FILE) {
    Fail("Can't create file '" + remoteFile + "'.");
  }
}

std::string SftpBackend::CreateRemotePartFile(const std::string& remoteFile, sftp_file& handle) {
  const std::optional<std::string> part = CreatePartFile(
      remoteFile,
      // What stays (a folder) fails the creation.
      [&](const std::string& stale) { sftp_unlink(sftp_, stale.c_str()); },
      [&](const std::string& candidate) {
        // O_EXCL makes the open fail on a name that exists instead of opening that file. With 0666
        // the server's own mask decides the final permissions.
        handle = sftp_open(sftp_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (handle != nullptr) return true;
        // Protocol version 3 tells a name that is taken only as a general failure.
        const std::string reason = Reason();
        // lstat also finds a link that points nowhere, which still occupies the name. `reason` was
        // fetched beforehand because this request overwrites the session's last error. Returning
        // false reports the name as taken; if nothing is there, the creation failed for the reason
        // given.
        if (connection_->connected() && Attributes(sftp_lstat(sftp_, candidate.c_str()))) {
          return false;
        }
        throw RunnerError({"Can't create file '" + remoteFile + "'.", reason});
      });
  if (!part) {
    throw RunnerError(
        {"Can't create file '" + remoteFile + "'.", StatusReason(SSH_FX_FILE_ALREADY_EXISTS)});
  }
  return *part;
}

void SftpBackend::PutInPlace(const std::string& part, const std::string& remoteFile) {
  const int status = RenameReplacing(sftp_, part, remoteFile);
  if (status == SSH_FX_OK) return;
  // A negative value is not a status from the server, so Reason looks for the cause.
  if (status < 0) Fail("Can't create file '" + remoteFile + "'.");
  // OpenSSH tells a folder in the way only as a general failure.
  const Attributes existing(sftp_stat(sftp_, remoteFile.c_str()));
  // If the stat fails as well, `existing` is null and the rename's own status is reported.
  const bool folder = existing && TypeOf(*existing) == 'D';
  throw RunnerError({"Can't create file '" + remoteFile + "'.",
                     folder ? ErrorText(EISDIR) : StatusReason(status)});
}

void SftpBackend::DownloadFiles(const std::vector<FileDownload>& files,
                                const FileOutcomes& outcomes) {
  // With fewer than two files there is nothing to overlap, so the base class handles them.
  if (files.size() < 2) return Backend::DownloadFiles(files, outcomes);
  const ServerWait wait = Waiting();
  // Reason goes in as a callback so that it is worked out when a failure happens, not now.
  DownloadInFlight(sftp_, files, outcomes, buffer_, pace_, [this] { return Reason(); });
}

void SftpBackend::UploadFiles(const std::vector<FileUpload>& files, const FileOutcomes& outcomes) {
  // CanUploadInFlight is asked only when there are at least two files.
  if (files.size() < 2 || !CanUploadInFlight(sftp_, files)) {
    return Backend::UploadFiles(files, outcomes);
  }
  const ServerWait wait = Waiting();
  UploadInFlight(sftp_, files, outcomes, buffer_, pace_, [this] { return Reason(); });
}

void SftpBackend::MakeDirectory(const std::string& folder) {
  const ServerWait wait = Waiting();
  // The server's mask narrows 0777. A folder that already exists is a failure here too.
  if (sftp_mkdir(sftp_, folder.c_str(), 0777) != SSH_OK) {
    Fail("Can't create remote directory '" + folder + "'.");
  }
}

// Never logs in: the server's key is known once the connection is set up, so no user or password
// is needed.
std::string FetchHostKeyFingerprint(const std::string& hostAndPort, int timeoutSeconds) {
  const auto [host, port] = SplitHostAndPort(hostAndPort);
  const SshConnection connection(host, port, timeoutSeconds);
  return Sha256Fingerprint(connection.ServerKey());
}

}  // namespace ferrovane::runner
