/*
 * Provides the account the tests run programs as, and home folders that belong to it. The account
 * is looked up by name and created with useradd only if missing; nothing here removes it, so later
 * runs find it again. Changing owners and creating accounts both need root, hence the check in
 * WhyUnavailable.
 */
#include "TestAccount.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "AccountLock.h"

namespace ferrovane::test {
namespace {

constexpr const char* kUseradd = "/usr/sbin/useradd";

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> TestAccount::WhyUnavailable() {
  if (geteuid() != 0) return "needs root: the program runs as an account the test creates";
  if (access(kUseradd, X_OK) != 0) return std::string("no ") + kUseradd;
  return std::nullopt;
}

TestAccount::TestAccount() {
  // Held until the constructor ends, so it spans the lookup, the creation and the second lookup.
  const AccountLock lock;
  if (getpwnam(kName) == nullptr) {
    // No home of its own: each case hands it a temporary one.
    const ProcessResult made = RunChild({kUseradd, "--no-create-home", "--home-dir", "/nonexistent",
                                         "--shell", "/usr/sbin/nologin", kName});
    if (made.exitCode != 0) throw std::runtime_error("useradd failed: " + made.out + made.err);
  }
  // Looked up again because useradd picks the ids.
  const passwd* entry = getpwnam(kName);
  if (entry == nullptr) throw std::runtime_error(std::string("no account ") + kName);
  account_ = {kName, entry->pw_uid, entry->pw_gid};
}

AccountHome::AccountHome(const Account& account) {
  if (mkdir(runtimeFolder().c_str(), 0700) != 0) {
    throw std::runtime_error(SystemError("cannot create " + runtimeFolder().string()));
  }
  // chown does not descend into folders, so the home and the runtime folder inside it are each
  // handed over.
  for (const std::filesystem::path& folder : {dir_.path(), runtimeFolder()}) {
    if (chown(folder.c_str(), account.uid, account.gid) != 0) {
      throw std::runtime_error(SystemError("cannot chown " + folder.string()));
    }
  }
}

}  // namespace ferrovane::test
