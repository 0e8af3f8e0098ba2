#pragma once
// A tree of folder links in which each folder links twice to the next: copied by following
// every link it holds 2^depth files, copied once per real folder only depth + 1.

#include <filesystem>

namespace ferrovane::test {

// Folders root/level0 ... root/level<depth>, each with a file "f" and (but the last) the links
// "a" and "b" to the next one. The links are relative, so the tree may be served.
void MakeLinkTree(const std::filesystem::path& root, int depth);

// The regular files below `root`; links are not followed.
int CountFiles(const std::filesystem::path& root);

}  // namespace ferrovane::test
