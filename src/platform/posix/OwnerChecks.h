#pragma once
// The one rule by which a file or folder counts as the user's own and closed to others, for the
// key file, the settings, the script folder and the logs.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ferrovane::platform {

// Why `st` is not the user's own and closed to others: another user owns it, or it has one of the
// `forbidden` mode bits ("other users `access` (mode 0666)"). Empty when neither.
inline std::string ForeignOwnerOrModeReason(const struct stat& st, mode_t forbidden,
                                            const char* access) {
  if (st.st_uid != geteuid()) {
    return "it is not owned by you but by user id " + std::to_string(st.st_uid);
  }
  if ((st.st_mode & forbidden) == 0) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return std::string("other users ") + access + " (mode " + mode + ")";
}

}  // namespace ferrovane::platform
