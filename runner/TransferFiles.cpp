/*
 * Guards both ends of a file transfer: what is opened for sending and what is about to be replaced
 * must each be a regular file, and a name is found for the part file. One length test,
 * NeedsShortening, splits the part names in two. A name that fits gets the plain suffix, and a
 * stale file under it may be removed. A longer one is cut and then numbered until a create
 * succeeds, with no removal on that path.
 */
#include "runner/TransferFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runner/RunnerError.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {
namespace {

constexpr std::string_view kSuffix = kPartFileSuffix;
constexpr std::size_t kLongestName = 255;  // bytes of one path part, as Linux and most servers
constexpr unsigned kShortenedAttempts = 100;

// The last part of `name`, where it starts.
std::size_t BaseStart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Only the last part counts, not the folders before it. The suffix takes 9 bytes, so a last part
// of 246 bytes still fits and one of 247 does not.
bool NeedsShortening(const std::string& name) {
  return name.size() - BaseStart(name) + kSuffix.size() > kLongestName;
}

// As much of a long name as fits with `mark` and the suffix, cut before a character rather than
// inside one.
std::string ShortenedPartName(const std::string& name, unsigned attempt) {
  const std::string mark = attempt == 0 ? std::string() : "~" + std::to_string(attempt);
  const std::size_t base = BaseStart(name);
  // Attempt 0 keeps 246 bytes; attempt 7, marked "~7", keeps 244. Callers have checked
  // NeedsShortening, so name[base + keep], the first byte dropped, exists. While it is a UTF-8
  // continuation byte the cut would split a character, so it moves back.
  std::size_t keep = kLongestName - kSuffix.size() - mark.size();
  while (keep > 0 && (static_cast<unsigned char>(name[base + keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, base + keep) + mark + std::string(kSuffix);
}

// The first shortened part name that `createExclusively` takes; nothing under one is removed.
std::optional<std::string> CreateShortenedPartFile(
    const std::string& name, const std::function<bool(const std::string&)>& createExclusively) {
  // Tries no mark first, then "~1" to "~99". Long names that start alike are cut to the same part
  // name, and the mark tells them apart.
  for (unsigned attempt = 0; attempt < kShortenedAttempts; ++attempt) {
    std::string part = ShortenedPartName(name, attempt);
    if (createExclusively(part)) return part;
  }
  return std::nullopt;
}

}  // namespace

void RequireRegularSource(mode_t mode, const std::string& shown) {
  if (!S_ISREG(mode)) throw RunnerError({"Can't open '" + shown + "'.", "Not a regular file."});
}

int OpenLocalSource(const std::filesystem::path& file, struct stat& st) {
  return OpenLocalSource(AT_FDCWD, file.string(), file.string(), st);
}

// The caller owns the returned descriptor and must close it. The type is read with fstat from the
// open descriptor, so the check is about the very file that will be read, even if the name is
// given to another one meanwhile.
int OpenLocalSource(int folder, const std::string& name, const std::string& shown,
                    struct stat& st) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // Saved before close, which may change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw RunnerError({"Can't open '" + shown + "'.", ErrorText(error)});
  }
  try {
    RequireRegularSource(st.st_mode, shown);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

void RequireReplaceable(mode_t mode, const std::string& shown) {
  if (S_ISDIR(mode)) throw RunnerError({"Can't create file '" + shown + "'.", ErrorText(EISDIR)});
  if (!S_ISREG(mode)) {
    throw RunnerError({"Can't create file '" + shown + "'.", "Not a regular file."});
  }
}

std::string PartFileName(const std::string& name) {
  return NeedsShortening(name) ? ShortenedPartName(name, 0) : name + std::string(kSuffix);
}

std::optional<std::string> CreatePartFile(
    const std::string& name, const std::function<void(const std::string&)>& removeStale,
    const std::function<bool(const std::string&)>& createExclusively) {
  if (!NeedsShortening(name)) {
    const std::string part = PartFileName(name);
    // Removal comes first, so the create is refused only when something takes the name in between.
    removeStale(part);
    if (createExclusively(part)) return part;
    return std::nullopt;
  }
  return CreateShortenedPartFile(name, createExclusively);
}

std::optional<std::string> CreatePartFileRemovingOnlyWhenTaken(
    const std::string& name, const std::function<void(const std::string&)>& removeStale,
    const std::function<bool(const std::string&)>& createExclusively) {
  if (NeedsShortening(name)) return CreateShortenedPartFile(name, createExclusively);
  const std::string part = PartFileName(name);
  if (createExclusively(part)) return part;
  // The name is taken, so it is cleared and tried once more; a second refusal returns nothing
  // instead of looping.
  removeStale(part);
  if (createExclusively(part)) return part;
  return std::nullopt;
}

std::optional<std::string> OwnPartFileName(const std::string& name) {
  if (NeedsShortening(name)) return std::nullopt;
  return name + std::string(kSuffix);
}

}  // namespace ferrovane::runner
