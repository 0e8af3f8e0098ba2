#pragma once
// A served site, a local folder and a way to run scripts against them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileTree.h"
#include "RunnerIni.h"
#include "RunnerProcess.h"
#include "RunnerScript.h"
#include "TempDir.h"

namespace ferrovane::test {

class RunnerFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Rewrites the ini for another account; the host key changes with it.
  void UseAccount(const RunnerAccount& account);

  // The opening lines Ferrovane writes, with user and password %-encoded.
  std::vector<std::string> Opening() const;
  // Runs these lines (CR LF ended) and returns the exit code and the log.
  ScriptResult RunScript(const std::vector<std::string>& lines);
  // Opening lines, then `body`, then close and exit.
  ScriptResult RunSession(const std::vector<std::string>& body);

  std::filesystem::path Site(const std::string& relative) const { return site_ / relative; }
  std::filesystem::path Local(const std::string& relative) const { return local_ / relative; }
  // A local path with the separator at the end, meaning "into this folder".
  std::string LocalFolder(const std::string& relative) const;

  TempDir dir_;
  std::filesystem::path site_;
  std::filesystem::path local_;
  std::filesystem::path ini_;
  RunnerAccount account_;
  RunnerIniFile key_;
};

}  // namespace ferrovane::test
