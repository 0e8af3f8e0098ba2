/*
 * Runs scripts through the sftp backend against an sshd started for the test, and reads the XML
 * log they leave. SetUp makes the server, its work folder and the ini file, which Run then needs.
 * Run wraps the caller's commands in an open and a close and checks the results for the password.
 */
#include "SftpFixture.h"

#include <pugixml.hpp>

#include "FileTree.h"
#include "SecretLeaks.h"

namespace ferrovane::test {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::pair<int, int> Count(const std::string& log, const char* element) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(log.c_str())) << log;
  int all = 0;
  int succeeded = 0;
  for (const pugi::xml_node node : doc.child("session").children(element)) {
    ++all;
    if (node.child("result").attribute("success").as_bool()) ++succeeded;
  }
  return {all, succeeded};
}

void SftpRunner::SetUp() {
  // GTEST_SKIP returns from this SetUp alone and leaves server_ null, so an override has to check
  // IsSkipped() before going on.
  if (const auto why = SshdServer::WhyUnavailable()) GTEST_SKIP() << *why;
  server_ = std::make_unique<SshdServer>(ServerOptions());
  work_ = server_->MakeWorkFolder();
  fs::create_directory(local_);
  WriteFile(ini_, "[Runner]\nBackend=sftp\n");
}

std::string SftpRunner::OpenLine(const std::string& hostKey, const std::string& password) const {
  // Encoded because a ":", "@" or "/" in the password would otherwise split the URL in the wrong
  // place.
  std::string line = "open sftp://" + std::string(SshdServer::kUser) + ":" + UrlEncode(password) +
                     "@" + server_->host() + ":" + std::to_string(server_->port());
  if (!hostKey.empty()) line += " -hostkey=" + Quote(hostKey);
  return line;
}

ScriptResult SftpRunner::Run(const std::vector<std::string>& body, const std::string& hostKey,
                             const std::string& password) {
  std::vector<std::string> lines = {"option batch abort", "option confirm off",
                                    OpenLine(hostKey, password)};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), {"close", "exit"});
  ScriptResult result = RunRunnerScript(dir_.path(), ini_, lines);
  LeakCheck(password).Text("the runner's log", result.log).Text("its output", result.err);
  return result;
}

fs::path SftpRunner::Serve(const std::string& relative, const std::string& content) {
  MakeFile(Remote(relative), content);
  server_->ChownToAccount(work_);
  return Remote(relative);
}

}  // namespace ferrovane::test
