#pragma once
// Which mount a file lies on. A bind mount shows a folder of a file system at a second place with
// the same device number: only the mount tells the two places apart.

#include <cstdint>
#include <optional>

namespace ferrovane::runner {

// The mount id of a descriptor's file, from /proc/self/fdinfo (Linux 3.15 on, before statx knew
// it); nothing when the kernel does not tell.
std::optional<std::uint64_t> MountIdOf(int fd);

}  // namespace ferrovane::runner
