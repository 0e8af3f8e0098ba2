#pragma once
// A real SFTP server reached over SSH with libssh. The host key is checked against the script's
// -hostkey before the password is sent; the server's own reasons become the failure messages.

#include <libssh/sftp.h>

#include <memory>
#include <vector>

#include "runner/Backend.h"
#include "runner/RunnerIni.h"
#include "runner/ServerSilence.h"
#include "runner/SftpFileTransfer.h"
#include "runner/SshConnection.h"
#include "runner/TransferPace.h"

namespace ferrovane::runner {

class SftpBackend : public Backend {
 public:
  explicit SftpBackend(RunnerSettings settings);
  ~SftpBackend() override;

  std::string Open(const OpenTarget& target) override;
  void Close() override;
  RemoteEntry Stat(const std::string& path) override;
  std::optional<RemoteEntry> StatIfExists(const std::string& path) override;
  std::vector<RemoteEntry> List(const std::string& folder) override;
  std::uint64_t Download(const std::string& remoteFile, const RemoteEntry& file,
                         const std::filesystem::path& localFile) override;
  std::uint64_t Upload(const std::filesystem::path& localFile,
                       const std::string& remoteFile) override;
  void MakeDirectory(const std::string& folder) override;
  // Several files in flight, where a run has more than one.
  void SetBetweenChunks(std::function<void()> call) override {
    pace_.SetBetweenChunks(std::move(call));
  }
  void DownloadFiles(const std::vector<FileDownload>& files, const FileOutcomes& outcomes) override;
  void UploadFiles(const std::vector<FileUpload>& files, const FileOutcomes& outcomes) override;

 private:
  // Throws a RunnerError: `what` failed, and the server's (or the connection's) reason.
  [[noreturn]] void Fail(const std::string& what) const;
  // Throws for a transfer that failed on the server's side: its status reply's reason, if it
  // gave one.
  [[noreturn]] void FailTransfer(const std::string& what, const TransferResult& result) const;
  std::string Reason() const;
  // Arms the time-out for a silent server while it lives.
  ServerWait Waiting() const;
  std::string Canonical(const std::string& path);
  RemoteEntry EntryFrom(const sftp_attributes_struct& attributes, std::string name) const;
  // Throws unless the upload's target name holds nothing or a regular file.
  void RequireReplaceableTarget(const std::string& remoteFile);
  // Makes the upload's part file anew, never opening one that exists: returns its name and sets
  // `handle` to it open for writing.
  std::string CreateRemotePartFile(const std::string& remoteFile, sftp_file& handle);
  // Renames a complete part file over the real name, replacing what is there.
  void PutInPlace(const std::string& part, const std::string& remoteFile);

  RunnerSettings settings_;
  TransferPace pace_;
  std::unique_ptr<SshConnection> connection_;
  sftp_session sftp_ = nullptr;
  std::vector<char> buffer_;  // one transfer at a time: reused, so large files cost no mallocs
};

// The server's host key fingerprint in the form -hostkey takes, for --host-key. `hostAndPort` is
// HOST, HOST:PORT or [IPV6]:PORT.
std::string FetchHostKeyFingerprint(const std::string& hostAndPort, int timeoutSeconds);

}  // namespace ferrovane::runner
