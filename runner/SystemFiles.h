#pragma once
// What both backends need of this machine's files: a descriptor closed on every way out, whole
// writes, and an errno told as a log message line.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace ferrovane::runner {

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes all `length` bytes, from the file's position or at `offset`. False on a failure, with
// errno set.
inline bool WriteAll(int fd, const char* data, std::size_t length, std::int64_t offset = -1) {
  while (length > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, data, length)
                                 : ::pwrite(fd, data, length, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

inline std::string ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "No such file or directory.";
    case EACCES:
    case EPERM:
      return "Permission denied.";
    case EXDEV:
      return "The path leads outside the root folder.";
    case ELOOP:
      return "Too many levels of symbolic links, or a link where none may be.";
    case ENOTDIR:
      return "Not a directory.";
    case EISDIR:
      return "Is a directory.";
    case EEXIST:
      return "File already exists.";
    case ENOSPC:
      return "No space left on device.";
    default:
      return std::string(std::strerror(error)) + ".";
  }
}

}  // namespace ferrovane::runner
