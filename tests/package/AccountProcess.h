#pragma once
// Starts programs for the package tests: as this process, or as an unprivileged account with the
// environment a login of that account would give, and waits for them.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RunnerProcess.h"

namespace ferrovane::test {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

struct ChildOptions {
  // Drops to this account (needs root). Without it the child runs as this process.
  std::optional<Account> account;
  // The child's whole environment as NAME=VALUE. Without it the child inherits this process's.
  std::optional<std::vector<std::string>> environment;
  std::filesystem::path workingFolder;  // empty: this process's
  std::chrono::seconds timeout{120};
};

// Runs `command` (its first word is searched on PATH unless it holds a '/') with no input and
// returns its exit code and output. A child still running at the time-out is killed (exit code
// -SIGKILL). Throws std::runtime_error when it cannot be started.
ProcessResult RunChild(const std::vector<std::string>& command, const ChildOptions& options = {});

// True when `program` is an executable file in one of PATH's folders.
bool OnPath(const std::string& program);

}  // namespace ferrovane::test
