#pragma once
// What a session needs from the server side. The local backend serves a folder of this machine;
// an SFTP backend implements the same calls over a connection. Every remote path handed in is
// resolved (RemotePath.h); every failure is a RunnerError whose lines go into the log.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/OpenUrl.h"
#include "runner/RunnerError.h"

namespace ferrovane::runner {

struct FileTime {
  std::int64_t seconds = 0;  // since 1970-01-01 UTC
  std::int64_t nanoseconds = 0;
};

struct RemoteEntry {
  std::string name;
  char type = '-';  // 'D' folder, '-' file, 'L' symbolic link
  std::uint64_t size = 0;
  FileTime modification;
  std::uint32_t permissions = 0;  // the nine rwx bits and the three special ones
  std::string owner;
  std::string group;
  // Identifies a folder across different paths (links), so a recursive transfer can stop at a
  // loop; empty when the backend cannot tell.
  std::string identity;
};

// A file of a run of files that a backend may move several at a time.
struct FileDownload {
  std::string remote;
  RemoteEntry file;  // what Stat or List told of it
  std::filesystem::path local;
};
struct FileUpload {
  std::filesystem::path local;
  std::string remote;
};

// What becomes of each file of a run, told in the run's order: moved, with its bytes, or failed.
// A failure ends the run: its error is thrown once told, and the files after it stay as they were.
struct FileOutcomes {
  std::function<void(std::size_t index, std::uint64_t bytes)> moved;
  std::function<void(std::size_t index, const RunnerError& error)> failed;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Connects and logs in: checks the host key against target.hostKey before the password is
  // sent anywhere. Returns the resolved start folder of the account.
  virtual std::string Open(const OpenTarget& target) = 0;
  virtual void Close() = 0;

  // Attributes of a path; a link that stays inside the served tree is followed. Throws when the
  // path does not exist.
  virtual RemoteEntry Stat(const std::string& path) = 0;
  // The same, but nothing when the path does not exist; other failures still throw.
  virtual std::optional<RemoteEntry> StatIfExists(const std::string& path) = 0;
  // A folder's entries, "." and ".." included, links not followed (type 'L').
  virtual std::vector<RemoteEntry> List(const std::string& folder) = 0;
  // Copies a remote file over a local one (created or replaced) and gives it the remote
  // modification time. `file` is what Stat or List told of it: a backend that asks its server
  // for each round trip may plan the transfer by its size. Returns the bytes copied.
  virtual std::uint64_t Download(const std::string& remoteFile, const RemoteEntry& file,
                                 const std::filesystem::path& localFile) = 0;
  // Copies a local file over a remote one and gives it the local modification time.
  virtual std::uint64_t Upload(const std::filesystem::path& localFile,
                               const std::string& remoteFile) = 0;
  virtual void MakeDirectory(const std::string& folder) = 0;

  // Runs of files, with the outcomes and their order of one Download or Upload per file, which
  // is what these do unless a backend can have several files in flight. A cancelled run stops
  // before the next file.
  // Called between the chunks of every file moved, the last one too.
  virtual void SetBetweenChunks(std::function<void()> call) = 0;

  virtual void DownloadFiles(const std::vector<FileDownload>& files, const FileOutcomes& outcomes);
  virtual void UploadFiles(const std::vector<FileUpload>& files, const FileOutcomes& outcomes);
};

}  // namespace ferrovane::runner
