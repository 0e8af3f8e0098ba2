#pragma once
// A folder of this machine standing in for the server's file system. Every path is opened
// beneath the root by the kernel (openat2 RESOLVE_BENEATH): ".." past the root, absolute links,
// links that lead outside and mount points inside the root are refused, never followed. A
// hard link inside the root is part of the tree: its file is read like any other, and writing
// replaces the name rather than writing into the file (PartFile.h).

#include "runner/Backend.h"
#include "runner/PartFile.h"
#include "runner/RunnerIni.h"
#include "runner/TransferPace.h"

#include <sys/stat.h>

#include <map>
#include <string_view>

namespace ferrovane::runner {

// Whether the absolute path `path` is `root` or lies below it. False for an empty root.
bool PathIsBeneath(std::string_view path, std::string_view root);

class LocalBackend : public Backend {
 public:
  explicit LocalBackend(RunnerSettings settings);
  ~LocalBackend() override;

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
  void SetBetweenChunks(std::function<void()> call) override {
    pace_.SetBetweenChunks(std::move(call));
  }
  void DownloadFiles(const std::vector<FileDownload>& files, const FileOutcomes& outcomes) override;
  void UploadFiles(const std::vector<FileUpload>& files, const FileOutcomes& outcomes) override;

 private:
  // Opens a resolved remote path beneath the root; links inside the tree are followed.
  // TryOpenBeneath gives -errno on failure, OpenBeneath throws.
  int TryOpenBeneath(const std::string& path, int flags);
  // The same for kernels without openat2: nothing is opened before it is known to be inside.
  int TryOpenBeneathWithoutOpenat2(const char* relative, int flags);
  bool KernelHasOpenat2() const;
  int OpenBeneath(const std::string& path, int flags);
  // The folder that holds a resolved path, as an O_PATH descriptor that the backend keeps, and
  // the last part's name.
  int ParentFolder(const std::string& path, std::string& name);
  // The folder of a local file, kept open for the files of a run that follow it, and the file's
  // name in it. A folder that can't be opened gives AT_FDCWD and the whole path, so whatever
  // uses it fails as it would have without.
  int LocalFolder(const std::filesystem::path& file, std::string& name);
  void ForgetLocalFolder();
  struct RunOfFiles;
  RemoteEntry EntryFromStat(std::string name, const struct stat& st);
  // The part files of the folder that files last went into on each side (PartFile.h).
  const FolderPartFiles& RemoteParts();
  const FolderPartFiles& LocalParts(int folder);
  const std::string& OwnerName(unsigned uid);
  const std::string& GroupName(unsigned gid);

  RunnerSettings settings_;
  TransferPace pace_;
  int rootFd_ = -1;
  int parentFd_ = -1;
  std::string parentPath_;
  dev_t rootDevice_ = 0;
  bool useOpenat2_ = true;
  std::string realRoot_;         // without openat2 only
  std::uint64_t rootMount_ = 0;  // without openat2 only
  std::optional<std::string> remotePartsFolder_;
  FolderPartFiles remoteParts_;
  // Only for the length of one run of files: between two, the folder may have been replaced.
  int localFolderFd_ = -1;
  std::string localFolderPath_;
  std::optional<FolderPartFiles> localParts_;  // of localFolderFd_
  std::map<unsigned, std::string> owners_;
  std::map<unsigned, std::string> groups_;
};

}  // namespace ferrovane::runner
