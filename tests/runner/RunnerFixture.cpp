#include "RunnerFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>

#include <cstdio>
#include <stdexcept>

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
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFile(dir_ / "script.txt", text);
  std::filesystem::remove(dir_ / "log.xml");
  const ProcessResult run =
      RunRunnerProcess({"/ini=" + ini_.string(), "/log=" + (dir_ / "log.xml").string(),
                        "/script=" + (dir_ / "script.txt").string()});
  ScriptResult result;
  result.exitCode = run.exitCode;
  result.err = run.err;
  if (std::filesystem::exists(dir_ / "log.xml")) result.log = ReadFile(dir_ / "log.xml");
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

std::string UrlEncode(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out;
}

std::string Quote(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

void SetModificationTime(const std::filesystem::path& path, std::int64_t seconds) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

std::int64_t ModificationTime(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("no file " + path.string());
  return st.st_mtim.tv_sec;
}

}  // namespace ferrovane::test
