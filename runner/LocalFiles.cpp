/*
 * Looks up, lists and creates files and folders of this machine, keeping no state between calls.
 * Single paths and folder entries both become a LocalEntry through EntryFromStat, so their
 * identities can be compared. Failures are thrown as RunnerError; StatLocal alone gives an empty
 * result for a missing path, which StatExistingLocal turns into an error.
 */
#include "runner/LocalFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

constexpr char kSeparator = '/';

std::string Reason(int error) {
  return std::string(std::strerror(error)) + ".";
}

LocalEntry EntryFromStat(std::string name, const struct stat& st) {
  LocalEntry entry;
  entry.name = std::move(name);
  entry.isFolder = S_ISDIR(st.st_mode);
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.modification = {static_cast<std::int64_t>(st.st_mtim.tv_sec),
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  // Inode numbers repeat across devices, so both are needed: device 5, inode 12 gives "5:12".
  entry.identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return entry;
}

}  // namespace

bool EndsWithLocalSeparator(std::string_view path) {
  return !path.empty() && path.back() == kSeparator;
}

// Stops at one character: "a//" becomes "a", "///" becomes "/".
std::filesystem::path WithoutTrailingSeparator(std::string_view path) {
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  return std::filesystem::path(path);
}

std::optional<LocalEntry> StatLocal(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only ENOENT counts as missing; a path that runs through a regular file (ENOTDIR) throws.
    if (errno == ENOENT) return std::nullopt;
    throw RunnerError({"Can't get attributes of file '" + path.string() + "'.", Reason(errno)});
  }
  return EntryFromStat(path.filename().string(), st);
}

LocalEntry StatExistingLocal(const std::filesystem::path& path) {
  std::optional<LocalEntry> entry = StatLocal(path);
  if (!entry) {
    throw RunnerError(
        {"File or folder '" + path.string() + "' does not exist.", "No such file or directory."});
  }
  return std::move(*entry);
}

std::vector<LocalEntry> ListLocal(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    throw RunnerError({"Error listing directory '" + folder.string() + "'.", Reason(errno)});
  }
  std::vector<LocalEntry> entries;
  struct stat st {};
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    // Flag 0 follows links: a link to a folder is listed as a folder, under the link's own name.
    if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0) {
      // Saved first, because closedir may change errno.
      const int error = errno;
      ::closedir(dir);
      throw RunnerError(
          {"Can't get attributes of file '" + (folder / d->d_name).string() + "'.", Reason(error)});
    }
    entries.push_back(EntryFromStat(d->d_name, st));
  }
  ::closedir(dir);
  // readdir promises no order; names compare by bytes, so "B" precedes "a".
  std::sort(entries.begin(), entries.end(),
            [](const LocalEntry& a, const LocalEntry& b) { return a.name < b.name; });
  return entries;
}

void MakeLocalFolder(const std::filesystem::path& folder) {
  // A folder that already exists fails too (EEXIST); the umask narrows 0777.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    throw RunnerError({"Can't create directory '" + folder.string() + "'.", Reason(errno)});
  }
}

}  // namespace ferrovane::runner
