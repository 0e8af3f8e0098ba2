#include "platform/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ferrovane::platform {

void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  auto fail = [&](int error) { throw FileWriteError(path, std::strerror(error)); };
  if (unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(errno);
  int error = 0;
  // The umask can only take bits away; set the mode exactly so the owner can always read it.
  if (fchmod(fd, 0600) != 0) error = errno;
  while (error == 0 && !bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(path.c_str());
    fail(error);
  }
}

}  // namespace ferrovane::platform
