#include "runner/LocalBackend.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "runner/FileCopy.h"
#include "runner/HostKey.h"
#include "runner/MountId.h"
#include "runner/PartFile.h"
#include "runner/RemotePath.h"
#include "runner/RunnerError.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {
namespace {

FileTime ModificationOf(const struct stat& st) {
  return {static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Without a copy: this is done for every file.
const char* RelativeToRoot(const std::string& path) {
  return path == "/" ? "." : path.c_str() + 1;
}

// The path the kernel has for a descriptor; empty when it cannot tell, or when the object is
// no longer reachable by any path.
std::string DescriptorPath(int fd) {
  std::error_code ec;
  const std::string real =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
  if (ec || real.empty() || real.front() != '/' || real.ends_with(" (deleted)")) return {};
  return real;
}

// A file that goes over in one step can't be watched as it grows: it is written without a name.
// A larger one shows as NAME.filepart meanwhile, for whoever follows a transfer.
PartFile::Naming NamingFor(const struct stat& source, const TransferPace& pace) {
  return static_cast<std::uint64_t>(source.st_size) <= CopyStep(pace) ? PartFile::Naming::Unnamed
                                                                      : PartFile::Naming::Visible;
}

// Writes the source's content into the part file, gives it the source's time, and puts it in
// place.
std::uint64_t CopyContentAndTime(int source, const struct stat& sourceStat, PartFile& target,
                                 const std::string& shownTarget, const TransferPace& pace) {
  std::uint64_t copied = 0;
  try {
    copied =
        CopyFileData(source, target.fd(), static_cast<std::uint64_t>(sourceStat.st_size), pace);
  } catch (const std::system_error& e) {
    throw RunnerError(
        {"Error transferring file '" + shownTarget + "'.", ErrorText(e.code().value())});
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
  if (::futimens(target.fd(), times) != 0) {
    throw RunnerError({"Can't set the time of '" + shownTarget + "'.", ErrorText(errno)});
  }
  target.Commit();
  return copied;
}

}  // namespace

bool PathIsBeneath(std::string_view path, std::string_view root) {
  if (root.empty() || root.front() != '/' || path.empty() || path.front() != '/') return false;
  if (root == "/") return true;
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

LocalBackend::LocalBackend(RunnerSettings settings)
    : settings_(std::move(settings)), pace_(settings_.testTransferPauseMilliseconds) {}

LocalBackend::~LocalBackend() {
  Close();
}

std::string LocalBackend::Open(const OpenTarget& target) {
  // The steps of a real connection, in its order: reach the host and port, verify the host
  // key, and only then hand over the user name and password.
  if (!settings_.hostName.empty() && target.host != settings_.hostName) {
    throw RunnerError({"Network error: Host \"" + target.host + "\" does not exist."});
  }
  if (target.port != settings_.port) {
    throw RunnerError({"Network error: Connection to \"" + target.host + "\" refused."});
  }
  if (settings_.hostKey.empty()) {
    throw RunnerError("The runner settings name no HostKey, so the server cannot be verified.");
  }
  VerifyHostKey(ParseOpenSshPublicKey(settings_.hostKey), target.hostKey);
  const bool userOk = !settings_.userName.empty() && target.user == settings_.userName;
  const bool passwordOk =
      target.hasPassword && !settings_.passwordHash.empty() &&
      crypto_pwhash_str_verify(settings_.passwordHash.c_str(), target.password.data(),
                               target.password.size()) == 0;
  if (!userOk || !passwordOk) throw RunnerError("Authentication failed.");

  Close();
  rootFd_ = ::open(settings_.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat rootStat {};
  if (rootFd_ < 0 || ::fstat(rootFd_, &rootStat) != 0) {
    const int error = errno;
    Close();
    throw RunnerError({"The served folder '" + settings_.root.string() + "' cannot be opened.",
                       ErrorText(error)});
  }
  rootDevice_ = rootStat.st_dev;
  useOpenat2_ = !settings_.testWithoutOpenat2 && KernelHasOpenat2();
  if (!useOpenat2_) {
    // Without openat2 every path is checked against where the root really is and the mount it
    // is on: a root that cannot be told would let every path pass.
    realRoot_ = DescriptorPath(rootFd_);
    const std::optional<std::uint64_t> mount = MountIdOf(rootFd_);
    rootMount_ = mount.value_or(0);
    if (realRoot_.empty() || !mount) {
      Close();
      throw RunnerError("The served folder '" + settings_.root.string() +
                        "' cannot be resolved to a real path and mount.");
    }
  }

  std::string start = ResolveRemotePath("/", settings_.startFolder);
  if (!target.path.empty()) start = ResolveRemotePath(start, target.path);
  const RemoteEntry folder = Stat(start);
  if (folder.type != 'D') throw RunnerError("The start folder '" + start + "' is not a folder.");
  return start;
}

void LocalBackend::Close() {
  if (parentFd_ >= 0) ::close(parentFd_);
  if (rootFd_ >= 0) ::close(rootFd_);
  parentFd_ = -1;
  rootFd_ = -1;
  remotePartsFolder_.reset();
  ForgetLocalFolder();
}

bool LocalBackend::KernelHasOpenat2() const {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  const int fd = static_cast<int>(::syscall(SYS_openat2, rootFd_, ".", &how, sizeof how));
  if (fd >= 0) ::close(fd);
  return fd >= 0 || errno != ENOSYS;
}

int LocalBackend::TryOpenBeneath(const std::string& path, int flags) {
  const char* relative = RelativeToRoot(path);
  if (!useOpenat2_) return TryOpenBeneathWithoutOpenat2(relative, flags);
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // A mount inside the root may hold anything, so it is no way in either.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  int fd = -1;
  do {
    fd = static_cast<int>(::syscall(SYS_openat2, rootFd_, relative, &how, sizeof how));
  } while (fd < 0 && (errno == EAGAIN || errno == EINTR));
  return fd < 0 ? -errno : fd;
}

int LocalBackend::TryOpenBeneathWithoutOpenat2(const char* relative, int flags) {
  // An O_PATH descriptor only finds the object: a device or pipe outside the root is not opened
  // by it. Only once it is known to lie beneath the root, on the root's own mount, is it opened
  // for real, through that descriptor so that it is the very object that was checked. The mount,
  // not only the device: a bind mount shows a folder outside the root with the root's device.
  const int located =
      ::openat(rootFd_, relative, O_PATH | (flags & (O_DIRECTORY | O_NOFOLLOW)) | O_CLOEXEC);
  if (located < 0) return -errno;
  struct stat st {};
  if (::fstat(located, &st) != 0 || st.st_dev != rootDevice_ || MountIdOf(located) != rootMount_ ||
      !PathIsBeneath(DescriptorPath(located), realRoot_)) {
    ::close(located);
    return -EXDEV;
  }
  if ((flags & O_PATH) != 0) return located;
  const std::string reopen = "/proc/self/fd/" + std::to_string(located);
  const int fd = ::open(reopen.c_str(), (flags & ~O_NOFOLLOW) | O_CLOEXEC);
  const int error = errno;
  ::close(located);
  return fd < 0 ? -error : fd;
}

int LocalBackend::OpenBeneath(const std::string& path, int flags) {
  const int fd = TryOpenBeneath(path, flags);
  if (fd < 0) throw RunnerError({"Can't open '" + path + "'.", ErrorText(-fd)});
  return fd;
}

int LocalBackend::ParentFolder(const std::string& path, std::string& name) {
  if (path == "/") throw RunnerError("The root folder cannot be replaced.");
  const std::size_t slash = path.rfind('/');
  name = path.substr(slash + 1);
  const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  // Files of a folder tree arrive folder by folder: keeping the last folder open spares a path
  // resolution per file.
  if (parentFd_ < 0 || parent != parentPath_) {
    const int fd = OpenBeneath(parent, O_PATH | O_DIRECTORY);
    if (parentFd_ >= 0) ::close(parentFd_);
    parentFd_ = fd;
    parentPath_ = parent;
  }
  return parentFd_;
}

const FolderPartFiles& LocalBackend::RemoteParts() {
  if (remotePartsFolder_ != parentPath_) {
    remoteParts_ = FolderPartFiles(parentFd_, ".");
    remotePartsFolder_ = parentPath_;
  }
  return remoteParts_;
}

int LocalBackend::LocalFolder(const std::filesystem::path& file, std::string& name) {
  // Split by hand: std::filesystem parses the whole path into parts for each of its answers.
  const std::string& path = file.native();
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string::npos ? std::string_view(".")
                                  : slash == 0               ? std::string_view("/")
                                               : std::string_view(path).substr(0, slash);
  if (localFolderFd_ < 0 || folder != localFolderPath_) {
    ForgetLocalFolder();
    localFolderPath_ = folder;
    localFolderFd_ = ::open(localFolderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (localFolderFd_ < 0) {
    name = path;
    return AT_FDCWD;
  }
  name.assign(path, slash + 1);  // npos + 1 is 0: the whole name
  return localFolderFd_;
}

void LocalBackend::ForgetLocalFolder() {
  if (localFolderFd_ >= 0) ::close(localFolderFd_);
  localFolderFd_ = -1;
  localParts_.reset();
}

const FolderPartFiles& LocalBackend::LocalParts(int folder) {
  if (!localParts_) localParts_.emplace(folder, ".");
  return *localParts_;
}

const std::string& LocalBackend::OwnerName(unsigned uid) {
  auto it = owners_.find(uid);
  if (it != owners_.end()) return it->second;
  const struct passwd* pw = ::getpwuid(uid);
  return owners_.emplace(uid, pw ? pw->pw_name : std::to_string(uid)).first->second;
}

const std::string& LocalBackend::GroupName(unsigned gid) {
  auto it = groups_.find(gid);
  if (it != groups_.end()) return it->second;
  const struct group* gr = ::getgrgid(gid);
  return groups_.emplace(gid, gr ? gr->gr_name : std::to_string(gid)).first->second;
}

RemoteEntry LocalBackend::EntryFromStat(std::string name, const struct stat& st) {
  RemoteEntry entry;
  entry.name = std::move(name);
  entry.type = S_ISDIR(st.st_mode) ? 'D' : S_ISLNK(st.st_mode) ? 'L' : '-';
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.modification = ModificationOf(st);
  entry.permissions = st.st_mode & 07777;
  entry.owner = OwnerName(st.st_uid);
  entry.group = GroupName(st.st_gid);
  entry.identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return entry;
}

RemoteEntry LocalBackend::Stat(const std::string& path) {
  std::optional<RemoteEntry> entry = StatIfExists(path);
  if (!entry) throw RunnerError({"Can't open '" + path + "'.", ErrorText(ENOENT)});
  return std::move(*entry);
}

std::optional<RemoteEntry> LocalBackend::StatIfExists(const std::string& path) {
  const int opened = TryOpenBeneath(path, O_PATH);
  if (opened == -ENOENT) return std::nullopt;
  if (opened < 0) throw RunnerError({"Can't open '" + path + "'.", ErrorText(-opened)});
  Fd fd(opened);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    throw RunnerError({"Can't get attributes of file '" + path + "'.", ErrorText(errno)});
  }
  return EntryFromStat(RemoteBaseName(path), st);
}

std::vector<RemoteEntry> LocalBackend::List(const std::string& folder) {
  const int fd = OpenBeneath(folder, O_RDONLY | O_DIRECTORY);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    throw RunnerError({"Error listing directory '" + folder + "'.", ErrorText(error)});
  }
  std::vector<RemoteEntry> entries;
  struct stat st {};
  auto addEntry = [&](const char* name, const char* statName) {
    if (::fstatat(fd, statName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      entries.push_back(EntryFromStat(name, st));
    }
  };
  // "." and ".." lead as an SFTP server sends them; the root is its own parent.
  addEntry(".", ".");
  addEntry("..", folder == "/" ? "." : "..");
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    addEntry(d->d_name, d->d_name);
  }
  ::closedir(dir);
  std::sort(entries.begin() + 2, entries.end(),
            [](const RemoteEntry& a, const RemoteEntry& b) { return a.name < b.name; });
  return entries;
}

std::uint64_t LocalBackend::Download(const std::string& remoteFile, const RemoteEntry& /*file*/,
                                     const std::filesystem::path& localFile) {
  // Each file is found from the root again: a folder kept open could be moved out of the tree.
  const Fd source(OpenBeneath(remoteFile, O_RDONLY | O_NONBLOCK));
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) {
    throw RunnerError({"Can't open '" + remoteFile + "'.", ErrorText(errno)});
  }
  RequireRegularSource(st.st_mode, remoteFile);
  std::string name;
  const int folder = LocalFolder(localFile, name);
  const PartFile::Naming naming = NamingFor(st, pace_);
  PartFile target(
      folder, name, localFile.native(), &st, naming,
      naming == PartFile::Naming::Unnamed && folder != AT_FDCWD ? &LocalParts(folder) : nullptr);
  return CopyContentAndTime(source.get(), st, target, localFile.native(), pace_);
}

std::uint64_t LocalBackend::Upload(const std::filesystem::path& localFile,
                                   const std::string& remoteFile) {
  struct stat st {};
  std::string localName;
  const int localParent = LocalFolder(localFile, localName);
  const Fd source(OpenLocalSource(localParent, localName, localFile.native(), st));
  std::string name;
  const int parent = ParentFolder(remoteFile, name);
  // A link in the last place is replaced, never written through: it could lead anywhere.
  const PartFile::Naming naming = NamingFor(st, pace_);
  PartFile target(parent, name, remoteFile, &st, naming,
                  naming == PartFile::Naming::Unnamed ? &RemoteParts() : nullptr);
  return CopyContentAndTime(source.get(), st, target, remoteFile, pace_);
}

// A folder of this machine is kept open only while a run lasts.
struct LocalBackend::RunOfFiles {
  explicit RunOfFiles(LocalBackend& backend) : backend(backend) { backend.ForgetLocalFolder(); }
  ~RunOfFiles() { backend.ForgetLocalFolder(); }
  RunOfFiles(const RunOfFiles&) = delete;
  RunOfFiles& operator=(const RunOfFiles&) = delete;
  LocalBackend& backend;
};

void LocalBackend::DownloadFiles(const std::vector<FileDownload>& files,
                                 const FileOutcomes& outcomes) {
  const RunOfFiles run(*this);
  Backend::DownloadFiles(files, outcomes);
}

void LocalBackend::UploadFiles(const std::vector<FileUpload>& files, const FileOutcomes& outcomes) {
  const RunOfFiles run(*this);
  Backend::UploadFiles(files, outcomes);
}

void LocalBackend::MakeDirectory(const std::string& folder) {
  std::string name;
  const int parent = ParentFolder(folder, name);
  if (::mkdirat(parent, name.c_str(), 0777) != 0) {
    throw RunnerError({"Can't create remote directory '" + folder + "'.", ErrorText(errno)});
  }
}

}  // namespace ferrovane::runner
