#include "runner/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runner/RunnerError.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {

PartFile::PartFile(int folder, const std::string& name, std::string shown,
                   const struct stat* source)
    : folder_(folder), name_(name), shown_(std::move(shown)) {
  // Checked before any byte moves: the rename at the end would otherwise fail on a folder only
  // after the whole transfer, and would replace a source by its own copy without a word.
  struct stat existing {};
  if (::fstatat(folder_, name_.c_str(), &existing, 0) == 0) {
    RequireReplaceable(existing.st_mode, shown_);
    if (source != nullptr && existing.st_dev == source->st_dev &&
        existing.st_ino == source->st_ino) {
      throw RunnerError({"Can't create file '" + shown_ + "'.", "It is the source file."});
    }
  }
  // A new file, never one opened: opening would write through a link (symbolic or hard, to a
  // file anywhere) and would block on a pipe. A folder of that name stays and fails the creation.
  const std::optional<std::string> part = CreatePartFile(
      name_,
      [&](const std::string& stale) {
        if (::unlinkat(folder_, stale.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR &&
            errno != EPERM) {
          throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(errno)});
        }
      },
      [&](const std::string& candidate) {
        fd_ = ::openat(folder_, candidate.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        if (errno == EEXIST) return false;
        throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(errno)});
      });
  if (!part) throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(EEXIST)});
  part_ = *part;
}

PartFile::~PartFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlinkat(folder_, part_.c_str(), 0);
}

void PartFile::Commit() {
  const int fd = fd_;
  fd_ = -1;
  // A failed close can mean the data never reached the disk (NFS, a full quota).
  if (::close(fd) != 0) {
    throw RunnerError({"Error transferring file '" + shown_ + "'.", ErrorText(errno)});
  }
  if (::renameat(folder_, part_.c_str(), folder_, name_.c_str()) != 0) {
    throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(errno)});
  }
  committed_ = true;
}

}  // namespace ferrovane::runner
