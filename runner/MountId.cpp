/*
 * Reads the mount ID the kernel reports for an open descriptor under /proc/self/fdinfo; an
 * unreadable file or number gives nothing.
 */
#include "runner/MountId.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrovane::runner {

std::optional<std::uint64_t> MountIdOf(int fd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  constexpr std::string_view kKey = "mnt_id:";
  for (std::string line; std::getline(info, line);) {
    if (!line.starts_with(kKey)) continue;
    // stoull skips the blank after the key; logic_error covers both invalid_argument and
    // out_of_range.
    try {
      return std::stoull(line.substr(kKey.size()));
    } catch (const std::logic_error&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace ferrovane::runner
