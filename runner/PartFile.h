#pragma once
// A file of this machine written as NAME.filepart beside its real name and renamed over it only
// when complete, so an interrupted transfer never leaves a cut-short file under the real name: an
// earlier file of that name keeps its content until the new one is whole. A part file that an
// earlier run left behind is simply replaced (TransferFiles.h tells how a part name is taken).

#include <sys/stat.h>

#include <string>

#include "runner/TransferFiles.h"

namespace ferrovane::runner {

class PartFile {
 public:
  // Creates the part file of `name` in `folder`: a directory descriptor, or
  // AT_FDCWD with a path as `name`. `shown` names the real file in messages. Throws RunnerError
  // when the real name is a folder or is `source` itself (nullptr: no local source).
  PartFile(int folder, const std::string& name, std::string shown, const struct stat* source);
  // Removes the part file unless Commit() put it in place.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  int fd() const { return fd_; }
  // Closes the part file and renames it over the real name.
  void Commit();

 private:
  int folder_;
  std::string name_;
  std::string part_;
  std::string shown_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace ferrovane::runner
