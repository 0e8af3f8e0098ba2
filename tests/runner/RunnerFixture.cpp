#include "RunnerFixture.h"

#include "SecretLeaks.h"

namespace ferrovane::test {

void RunnerFixture::SetUp() {
  site_ = dir_ / "site";
  local_ = dir_ / "local";
  ini_ = dir_ / "runner.ini";
  std::filesystem::create_directories(site_);
  std::filesystem::create_directories(local_);
  UseAccount(RunnerAccount{});
}

void RunnerFixture::UseAccount(const RunnerAccount& account) {
  account_ = account;
  key_ = WriteRunnerIni(ini_, site_, account_);
}

std::vector<std::string> RunnerFixture::Opening() const {
  return {"option batch abort", "option confirm off",
          "open sftp://" + UrlEncode(account_.userName) + ":" + UrlEncode(account_.password) +
              "@localhost:22 -hostkey=\"" + key_.fingerprint + "\""};
}

ScriptResult RunnerFixture::RunScript(const std::vector<std::string>& lines) {
  ScriptResult result = RunRunnerScript(dir_.path(), ini_, lines);
  LeakCheck(account_.password).Text("the runner's log", result.log).Text("its output", result.err);
  return result;
}

ScriptResult RunnerFixture::RunSession(const std::vector<std::string>& body) {
  std::vector<std::string> lines = Opening();
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("close");
  lines.push_back("exit");
  return RunScript(lines);
}

std::string RunnerFixture::LocalFolder(const std::string& relative) const {
  return (local_ / relative).string() + "/";
}

}  // namespace ferrovane::test
