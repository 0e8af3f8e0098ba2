#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/SettingsLocation.h"

namespace ferrovane::platform {

std::string UserSettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is to be ignored: it would depend on the folder the program starts in.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/ferrovane";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/ferrovane";
  return {};
}

bool FolderIsWritable(const std::string& folder) {
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace ferrovane::platform
