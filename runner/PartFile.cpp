#include "runner/PartFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "runner/RunnerError.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {
namespace {

// How an unnamed file is linked where linking the descriptor itself is refused.
std::string DescriptorLink(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool CanLinkDescriptors() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// Links the file of `fd` in as `name`; -1 with errno on failure. The descriptor itself
// (AT_EMPTY_PATH) spares a walk through /proc per file, and Linux allows it from 6.10 for a file
// this process opened; before, it takes CAP_DAC_READ_SEARCH and fails as ENOENT, so the link goes
// through /proc/self/fd, then and from then on.
int LinkDescriptor(int fd, int folder, const char* name) {
  static bool direct = true;
  if (direct) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return -1;
  }
  // ENOENT may also mean that the folder is gone: then this fails as well and proves nothing.
  if (::linkat(AT_FDCWD, DescriptorLink(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW) != 0) {
    return -1;
  }
  direct = false;
  return 0;
}

// Beyond this many entries a folder is not read through: a file or two into a large folder would
// cost more than the searches spared.
constexpr std::size_t kMostEntriesRead = 4096;

std::string BaseName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The folder that `name` (a last part, or a path) goes into.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : name.substr(0, slash);
}

}  // namespace

FolderPartFiles::FolderPartFiles(int folder, const std::string& path) {
  const int fd = ::openat(folder, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  errno = 0;
  std::size_t entries = 0;
  const dirent* d = nullptr;
  while (entries++ < kMostEntriesRead && (d = ::readdir(dir)) != nullptr) {
    const std::string_view entry = d->d_name;
    if (entry.ends_with(kPartFileSuffix)) parts_.emplace(entry);
  }
  read_ = d == nullptr && errno == 0;
  ::closedir(dir);
}

bool FolderPartFiles::MayHold(const std::string& part) const {
  return !read_ || parts_.contains(part);
}

PartFile::PartFile(int folder, const std::string& name, std::string shown,
                   const struct stat* source, Naming naming, const FolderPartFiles* known)
    : folder_(folder), name_(name), shown_(std::move(shown)) {
  if (source != nullptr) source_.emplace(source->st_dev, source->st_ino);
  if (naming == Naming::Unnamed && OpenUnnamed(known)) return;
  // Checked before any byte moves: the rename at the end would otherwise fail on a folder only
  // after the whole transfer, and would replace a source by its own copy without a word.
  CheckReplaceable();
  CreateNamed();
}

PartFile::~PartFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !part_.empty()) ::unlinkat(folder_, part_.c_str(), 0);
}

void PartFile::Fail(const std::string& what, int error) const {
  throw RunnerError({what + " '" + shown_ + "'.", ErrorText(error)});
}

void PartFile::CheckReplaceable() const {
  // Followed as a link: a link to a folder is as much in the way as the folder.
  struct stat existing {};
  if (::fstatat(folder_, name_.c_str(), &existing, 0) != 0) return;
  RequireReplaceable(existing.st_mode, shown_);
  if (source_ && existing.st_dev == source_->first && existing.st_ino == source_->second) {
    throw RunnerError({"Can't create file '" + shown_ + "'.", "It is the source file."});
  }
}

void PartFile::RemoveStale(const std::string& part) const {
  // A folder of that name stays and fails the creation; so does one of another owner in a
  // sticky folder.
  if (::unlinkat(folder_, part.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR &&
      errno != EPERM) {
    Fail("Can't create file", errno);
  }
}

bool PartFile::OpenUnnamed(const FolderPartFiles* known) {
  if (!CanLinkDescriptors()) return false;
  // Any failure here (O_TMPFILE refused by the file system, or the folder missing) is left to
  // the named way, which tells it as it always has.
  fd_ = ::openat(folder_, FolderOf(name_).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  // Never in this file's way, yet an earlier run's part file belongs to this name and goes.
  if (known != nullptr && !known->MayHoldAny()) return true;
  const std::optional<std::string> stale = OwnPartFileName(name_);
  if (stale && (known == nullptr || known->MayHold(BaseName(*stale)))) {
    try {
      RemoveStale(*stale);
    } catch (...) {
      ::close(fd_);
      fd_ = -1;
      throw;
    }
  }
  return true;
}

void PartFile::CreateNamed() {
  // A new file, never one opened: opening would write through a link (symbolic or hard, to a
  // file anywhere) and would block on a pipe. The name is free as a rule, so the exclusive
  // create comes first and a stale file is removed only when it refused.
  const std::optional<std::string> part = CreatePartFileRemovingOnlyWhenTaken(
      name_, [&](const std::string& stale) { RemoveStale(stale); },
      [&](const std::string& candidate) {
        fd_ = ::openat(folder_, candidate.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) Fail("Can't create file", errno);
        return false;
      });
  if (!part) Fail("Can't create file", EEXIST);
  part_ = *part;
}

void PartFile::Commit() {
  if (part_.empty()) return CommitUnnamed();
  const int fd = fd_;
  fd_ = -1;
  // A failed close can mean the data never reached the disk (NFS, a full quota).
  if (::close(fd) != 0) Fail("Error transferring file", errno);
  if (::renameat(folder_, part_.c_str(), folder_, name_.c_str()) != 0) {
    Fail("Can't create file", errno);
  }
  committed_ = true;
}

void PartFile::CommitUnnamed() {
  if (LinkDescriptor(fd_, folder_, name_.c_str()) == 0) {
    // Nothing held the name. The close can still fail (see Commit): then the file goes again,
    // if the name still is this file's.
    struct stat linked {};
    const bool known = ::fstat(fd_, &linked) == 0;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      const int error = errno;
      struct stat now {};
      if (known && ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
          now.st_dev == linked.st_dev && now.st_ino == linked.st_ino) {
        ::unlinkat(folder_, name_.c_str(), 0);
      }
      Fail("Error transferring file", error);
    }
    committed_ = true;
    return;
  }
  if (errno != EEXIST) Fail("Can't create file", errno);
  // Something holds the name (a file, a link, or what may not be replaced): linking never
  // replaces, so the file takes a part name and is renamed over it like a named one.
  CheckReplaceable();
  const std::optional<std::string> part = CreatePartFileRemovingOnlyWhenTaken(
      name_, [&](const std::string& stale) { RemoveStale(stale); },
      [&](const std::string& candidate) {
        if (LinkDescriptor(fd_, folder_, candidate.c_str()) == 0) return true;
        if (errno != EEXIST) Fail("Can't create file", errno);
        return false;
      });
  if (!part) Fail("Can't create file", EEXIST);
  part_ = *part;
  Commit();
}

}  // namespace ferrovane::runner
