#pragma once
// Whole folder trees for comparing both sides of a transfer.

#include <filesystem>
#include <map>
#include <string>

namespace ferrovane::test {

// WriteFile with the folders above it created first.
void MakeFile(const std::filesystem::path& path, const std::string& bytes);

// Every file below `root` with its content, by path relative to root; folders end with "/".
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

}  // namespace ferrovane::test
