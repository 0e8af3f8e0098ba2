#pragma once
// The served site of the transfer tests: folders, names with blanks, "&", non-ASCII letters and
// a mask character, a binary file, and a link (an entry of neither kind).

#include <filesystem>

#include "TempDir.h"

namespace ferrovane::test {

inline const char* const kNaive = "na\xC3\xAFve.txt";

inline void MakeSite(const std::filesystem::path& site) {
  namespace fs = std::filesystem;
  fs::create_directories(site / "Alpha" / "deep");
  fs::create_directories(site / "beta");
  WriteFile(site / "Alpha" / "inner.txt", "inner");
  WriteFile(site / "Alpha" / "deep" / "d.bin", std::string("\0\x01\xFF\r\n", 5));
  WriteFile(site / "beta" / "b.txt", "b");
  WriteFile(site / "a b & c.txt", "blank and ampersand");
  WriteFile(site / kNaive, "non-ASCII");
  WriteFile(site / "x*", "the star itself");
  WriteFile(site / "xy", "matched by x* as a mask");
  fs::create_directory_symlink("Alpha", site / "link");
}

}  // namespace ferrovane::test
