#include "runner/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "runner/RunnerError.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {

std::string PartFileName(const std::string& name) {
  constexpr std::string_view kSuffix = ".filepart";
  // A name near the system's limit of 255 bytes keeps as much of itself as fits with the
  // suffix, cut before a character rather than inside one.
  constexpr std::size_t kLongestName = 255;
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::size_t keep = name.size() - base;
  if (keep + kSuffix.size() > kLongestName) {
    keep = kLongestName - kSuffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[base + keep]) & 0xC0) == 0x80) --keep;
  }
  return name.substr(0, base + keep) + std::string(kSuffix);
}

PartFile::PartFile(int folder, const std::string& name, std::string shown,
                   const struct stat* source)
    : folder_(folder), name_(name), part_(PartFileName(name)), shown_(std::move(shown)) {
  // Checked before any byte moves: the rename at the end would otherwise fail on a folder only
  // after the whole transfer, and would replace a source by its own copy without a word.
  struct stat existing {};
  if (::fstatat(folder_, name_.c_str(), &existing, 0) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(EISDIR)});
    }
    // A pipe, device or socket under the name is no file to replace (think of /dev/null).
    if (!S_ISREG(existing.st_mode)) {
      throw RunnerError({"Can't create file '" + shown_ + "'.", "Not a regular file."});
    }
    if (source != nullptr && existing.st_dev == source->st_dev &&
        existing.st_ino == source->st_ino) {
      throw RunnerError({"Can't create file '" + shown_ + "'.", "It is the source file."});
    }
  }
  // Whatever holds the part file's name is removed and a new file made in its place: opening
  // it would write through a link (symbolic or hard, to a file anywhere) and would block on a
  // pipe. A folder of that name stays and fails the creation.
  if (::unlinkat(folder_, part_.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR &&
      errno != EPERM) {
    throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(errno)});
  }
  fd_ =
      ::openat(folder_, part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) throw RunnerError({"Can't create file '" + shown_ + "'.", ErrorText(errno)});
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
