#pragma once
// A file of this machine written as NAME.filepart beside its real name and renamed over it only
// when complete, so an interrupted transfer never leaves a cut-short file under the real name: an
// earlier file of that name keeps its content until the new one is whole. A part file that an
// earlier run left behind is simply replaced (TransferFiles.h tells how a part name is taken).
//
// Where the file system allows, a file may instead be written without any name (O_TMPFILE) and
// linked in when complete: nothing half-written is ever seen, a killed run leaves nothing behind,
// and a new file costs no rename. A real name that is taken by then still goes through a part
// name and a rename, as linking never replaces anything.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "runner/TransferFiles.h"

namespace ferrovane::runner {

// The part files one folder held when it was read: read once for the many files that go into
// it, since looking for each file's own would cost a search of the folder per file. Files that
// appear later are no earlier run's.
class FolderPartFiles {
 public:
  FolderPartFiles() = default;
  // Reads `path` in `folder` (a directory descriptor, or AT_FDCWD). A folder that can't be read
  // is taken to hold every name.
  FolderPartFiles(int folder, const std::string& path);
  bool MayHold(const std::string& part) const;
  // False when the read found no part file at all, as most folders have none.
  bool MayHoldAny() const { return !read_ || !parts_.empty(); }

 private:
  bool read_ = false;
  std::unordered_set<std::string> parts_;
};

class PartFile {
 public:
  enum class Naming {
    Visible,  // NAME.filepart while it is written, for whoever watches a transfer grow
    Unnamed,  // no name until complete where the file system allows, else as Visible
  };

  // Creates the part file of `name` in `folder`: a directory descriptor, or
  // AT_FDCWD with a path as `name`. `shown` names the real file in messages. Throws RunnerError
  // when the real name is a folder or is `source` itself (nullptr: no local source); an unnamed
  // file, which goes over in one step, only when it is put in place. `known`, when given, is what
  // a read of the folder found.
  PartFile(int folder, const std::string& name, std::string shown, const struct stat* source,
           Naming naming = Naming::Visible, const FolderPartFiles* known = nullptr);
  // Removes the part file unless Commit() put it in place.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  int fd() const { return fd_; }
  // Closes the part file and renames it over the real name.
  void Commit();

 private:
  // Throws unless what holds the real name now, if anything, may be replaced.
  void CheckReplaceable() const;
  // Takes away what holds a part name that belongs to this file.
  void RemoveStale(const std::string& part) const;
  bool OpenUnnamed(const FolderPartFiles* known);
  void CreateNamed();
  void CommitUnnamed();
  [[noreturn]] void Fail(const std::string& what, int error) const;

  int folder_;
  std::string name_;
  std::string part_;  // empty while the file has no name
  std::string shown_;
  std::optional<std::pair<dev_t, ino_t>> source_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace ferrovane::runner
