#pragma once
// The client side of a transfer: files of this machine, named by the script's local paths.
// Links are followed, as a client opening a file would.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/Backend.h"

namespace ferrovane::runner {

// Whether a local path names a folder to put things into rather than a new name.
bool EndsWithLocalSeparator(std::string_view path);

// The path without trailing separators ("/" stays "/").
std::filesystem::path WithoutTrailingSeparator(std::string_view path);

struct LocalEntry {
  std::string name;
  bool isFolder = false;
  std::uint64_t size = 0;
  FileTime modification;
  std::string identity;  // device and inode, to notice a link that leads back up the tree
};

// Attributes of a path; nothing when it does not exist. Throws RunnerError on other failures.
std::optional<LocalEntry> StatLocal(const std::filesystem::path& path);

// The same for a path that must exist: a missing one is a missing transfer source.
LocalEntry StatExistingLocal(const std::filesystem::path& path);

// A folder's entries without "." and "..", in name order.
std::vector<LocalEntry> ListLocal(const std::filesystem::path& folder);

// Creates one folder; its parent must exist.
void MakeLocalFolder(const std::filesystem::path& folder);

}  // namespace ferrovane::runner
