#include "platform/OwnFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/posix/OwnerChecks.h"

namespace ferrovane::platform {

std::string OpenToOthersReason(const std::string& path, bool stickyFolderAllowed) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  const mode_t forbidden = sticky && stickyFolderAllowed ? 0 : S_IWGRP | S_IWOTH;
  return ForeignOwnerOrModeReason(st, forbidden, "can write to it");
}

std::string ReadOwnFile(const std::string& path) {
  const auto fail = [&](const std::string& why) -> std::string {
    throw std::runtime_error("The file \"" + path + "\" is not read: " + why + ".");
  };
  // Non-blocking: a pipe planted at the name must not hold the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  if (std::string why = ForeignOwnerOrModeReason(st, 0, ""); !why.empty()) return fail(why);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

bool RemoveFile(const std::string& path, std::string& reason) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  reason = std::strerror(errno);
  return false;
}

}  // namespace ferrovane::platform
