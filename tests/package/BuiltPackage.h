#pragma once
// The Debian package that cpack makes from this build, in a temporary folder, and the tree it
// unpacks to.

#include <filesystem>

#include "TempDir.h"

namespace ferrovane::test {

class BuiltPackage {
 public:
  // Runs cpack with the build's CPackConfig.cmake, then dpkg-deb -x. Throws std::runtime_error
  // with the failing step's output.
  BuiltPackage();

  const std::filesystem::path& deb() const { return deb_; }
  // The unpacked tree (usr/bin/...): root's, readable by everyone, as an installed package is.
  const std::filesystem::path& root() const { return unpacked_.path(); }

 private:
  TempDir work_;
  TempDir unpacked_;
  std::filesystem::path deb_;
};

}  // namespace ferrovane::test
