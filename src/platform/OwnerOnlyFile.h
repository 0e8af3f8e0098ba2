#pragma once
// Files that hold a secret (a script carrying the password), and any file the program writes in
// the script folder, which others may be able to write to: readable by their owner only from the
// moment they exist, and never written through a link found at their name.

#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrovane::platform {

// What WriteOwnerOnlyFile throws: the message names the file; reason() is the system's own words
// ("Read-only file system"), for a caller that names the file itself.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& path, const std::string& reason)
      : std::runtime_error("Cannot write \"" + path + "\": " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// Replaces the file at `path` (UTF-8) with `bytes`. Any old file is removed first and the new one
// is created exclusively with owner-only access, so neither an old file's permissions nor a link
// planted at the path carries over. Throws FileWriteError on failure.
void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes);

}  // namespace ferrovane::platform
