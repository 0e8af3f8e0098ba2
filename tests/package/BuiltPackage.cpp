#include "BuiltPackage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "AccountProcess.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

std::string Describe(const std::string& step, const ProcessResult& result) {
  return step + " failed (exit code " + std::to_string(result.exitCode) + "):\n" + result.out +
         result.err;
}

// cpack's install step writes install_manifest.txt into the build folder, whatever folder the
// package goes to: runs on the same build (make package, this test) take turns on the config.
class ConfigLock {
 public:
  explicit ConfigLock(const fs::path& config) : fd_(open(config.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      throw std::runtime_error("cannot open " + config.string() + ": " + std::strerror(errno));
    }
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~ConfigLock() { close(fd_); }
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

 private:
  int fd_;
};

}  // namespace

BuiltPackage::BuiltPackage() {
  const fs::path output = work_ / "cpack";
  {
    ConfigLock lock(FERROVANE_CPACK_CONFIG);
    // -B keeps the staging tree and the package out of the build folder.
    ChildOptions options;
    options.workingFolder = work_.path();
    const ProcessResult made = RunChild(
        {FERROVANE_CPACK, "-G", "DEB", "--config", FERROVANE_CPACK_CONFIG, "-B", output}, options);
    if (made.exitCode != 0) throw std::runtime_error(Describe("cpack", made));
  }
  for (const auto& entry : fs::directory_iterator(output)) {
    if (entry.path().extension() != ".deb") continue;
    if (!deb_.empty())
      throw std::runtime_error("cpack made more than one package in " + output.string());
    deb_ = entry.path();
  }
  if (deb_.empty()) throw std::runtime_error("cpack made no package in " + output.string());

  fs::permissions(unpacked_.path(), fs::perms(0755));
  const ProcessResult unpacked = RunChild({"dpkg-deb", "-x", deb_, unpacked_.path()});
  if (unpacked.exitCode != 0) throw std::runtime_error(Describe("dpkg-deb -x", unpacked));
}

}  // namespace ferrovane::test
