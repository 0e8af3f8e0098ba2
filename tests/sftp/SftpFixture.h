#pragma once
// An sshd of its own per test, a work folder on it, a local folder, and scripts run against them
// by ferrovane-runner's sftp backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RunnerScript.h"
#include "SshdServer.h"
#include "TempDir.h"

namespace ferrovane::test {

bool Has(const std::string& text, const std::string& part);

// How many elements of this name the log holds, and how many of them succeeded.
std::pair<int, int> Count(const std::string& log, const char* element);

class SftpRunner : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual SshdServer::Options ServerOptions() const { return {}; }

  std::string OpenLine(const std::string& hostKey, const std::string& password) const;
  ScriptResult Run(const std::vector<std::string>& body, const std::string& hostKey,
                   const std::string& password = SshdServer::kPassword);
  ScriptResult Run(const std::vector<std::string>& body) {
    return Run(body, server_->fingerprint());
  }

  // A file on the server, owned by the account like everything it uploads.
  std::filesystem::path Serve(const std::string& relative, const std::string& content);
  std::filesystem::path Remote(const std::string& relative) const { return work_ / relative; }
  std::filesystem::path Local(const std::string& relative) const { return local_ / relative; }
  std::string LocalInto(const std::string& relative) const {
    return Local(relative).string() + "/";
  }

  std::unique_ptr<SshdServer> server_;
  std::filesystem::path work_;
  TempDir dir_;
  std::filesystem::path local_ = dir_ / "local";
  std::filesystem::path ini_ = dir_ / "runner.ini";
};

}  // namespace ferrovane::test
