#include "LinkTree.h"

#include "FileTree.h"

namespace ferrovane::test {

void MakeLinkTree(const std::filesystem::path& root, int depth) {
  for (int level = 0; level <= depth; ++level) {
    const std::filesystem::path folder = root / ("level" + std::to_string(level));
    MakeFile(folder / "f", "file of level " + std::to_string(level));
    if (level == depth) continue;
    const std::string next = "../level" + std::to_string(level + 1);
    std::filesystem::create_directory_symlink(next, folder / "a");
    std::filesystem::create_directory_symlink(next, folder / "b");
  }
}

int CountFiles(const std::filesystem::path& root) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  return files;
}

}  // namespace ferrovane::test
