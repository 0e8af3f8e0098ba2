#pragma once
// Small file systems for fault tests: a disk that fills up, a folder that turns read-only, a folder
// seen at a second place (a bind mount). They are mounted in a mount namespace of this test process
// alone (the programs it starts share it), so nothing shows outside and nothing outlives the
// process. Mounting needs the right to (root); without it the tests that need one skip.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace ferrovane::test {

class ScratchMount {
 public:
  // Enters this process's own mount namespace (once); why that is not possible, or nothing.
  static std::optional<std::string> WhyUnavailable();

  // A tmpfs of `bytes` at `folder`, which is created; unmounted again at destruction.
  ScratchMount(std::filesystem::path folder, std::size_t bytes);
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // Takes up all free space with a filler file: the next write that needs a block fails with
  // "No space left on device".
  void Fill();
  // Frees the space Fill took.
  void Unfill();
  void SetReadOnly(bool readOnly);

 private:
  std::filesystem::path folder_;
  std::filesystem::path filler_;
};

// `source`, a folder, seen also at `folder` (created), on the same file system; unmounted again at
// destruction. Needs ScratchMount::WhyUnavailable() to be empty.
class BindMount {
 public:
  BindMount(const std::filesystem::path& source, std::filesystem::path folder);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace ferrovane::test
