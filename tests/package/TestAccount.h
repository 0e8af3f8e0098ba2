#pragma once
// The unprivileged account that the package tests run the unpacked program as, and home folders
// of its own for each case.

#include <filesystem>
#include <optional>
#include <string>

#include "AccountProcess.h"
#include "TempDir.h"

namespace ferrovane::test {

class TestAccount {
 public:
  static constexpr const char* kName = "ferrovane-pkg";

  // Empty when the account can be used here, otherwise why not; tests pass it to GTEST_SKIP().
  static std::optional<std::string> WhyUnavailable();

  // Creates the account when it is missing. Throws std::runtime_error when that fails.
  TestAccount();

  const Account& account() const { return account_; }

 private:
  Account account_;
};

// A fresh home folder owned by the account (mode 0700), removed with everything in it.
class AccountHome {
 public:
  explicit AccountHome(const Account& account);
  const std::filesystem::path& path() const { return dir_.path(); }
  // For XDG_RUNTIME_DIR, which a login sets: without it Qt falls back on a folder in /tmp that
  // outlives the test.
  std::filesystem::path runtimeFolder() const { return dir_ / "run"; }

 private:
  TempDir dir_;
};

}  // namespace ferrovane::test
