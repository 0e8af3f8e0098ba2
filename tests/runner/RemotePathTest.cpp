#include "runner/RemotePath.h"

#include <gtest/gtest.h>

#include "runner/OpenUrl.h"
#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

TEST(RemotePath, ResolvesAgainstTheCurrentFolder) {
  struct Case {
    std::string current, path, resolved;
  };
  const Case cases[] = {
      {"/", "site", "/site"},
      {"/home", "a/b/", "/home/a/b"},
      {"/home", "/abs", "/abs"},
      {"/home/u", "..", "/home"},
      {"/home/u", "./x/../y", "/home/u/y"},
      {"/a", "b//c", "/a/b/c"},
      {"/a", "", "/a"},
      {"/a", "/", "/"},
      {"/a/b", "../..", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveRemotePath(c.current, c.path), c.resolved) << c.current << " + " << c.path;
  }
}

TEST(RemotePath, NeverLeavesTheRoot) {
  for (const char* path : {"..", "/..", "../x", "/a/../../etc", "x/../../.."}) {
    EXPECT_THROW(ResolveRemotePath("/", path), RunnerError) << path;
  }
}

TEST(OpenUrl, DecodesCredentialsAndReadsHostPortAndKey) {
  const OpenTarget t = ParseOpenParameters(
      {"sftp://us%40er:p%3Aa%25ss%2Bw+d%C3%A4@example.org:2222/", "-hostkey=ssh-ed25519 255 X"});
  EXPECT_EQ(t.user, "us@er");
  EXPECT_EQ(t.password, "p:a%ss+w d\xC3\xA4");
  EXPECT_EQ(t.host, "example.org");
  EXPECT_EQ(t.port, 2222);
  EXPECT_EQ(t.path, "");  // a bare "/" keeps the account's start folder
  EXPECT_EQ(t.hostKey, "ssh-ed25519 255 X");
}

TEST(OpenUrl, RefusesWhatIsNotOneSftpUrl) {
  const std::vector<std::string> cases[] = {
      {},
      {"ftp://u:p@h"},
      {"sftp://u:p@h:0"},
      {"sftp://u:p@h:99999"},
      {"sftp://u:p@h:"},
      {"sftp://u:p@h", "sftp://u:p@h2"},
      {"sftp://u:p@h", "-rawsettings"},
  };
  for (const auto& params : cases) {
    try {
      ParseOpenParameters(params);
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(params);
    } catch (const RunnerError& e) {
      EXPECT_EQ(std::string(e.what()).find("p@"), std::string::npos) << "message shows password";
    }
  }
}

// A hostile server's names must never become a local path outside the target folder.
TEST(RemotePath, ListedNamesWithASlashANulOrNothingAreRefused) {
  const struct {
    std::string name;
    bool listable;
  } cases[] = {
      {"a.txt", true},
      {".hidden", true},
      {"..x", true},
      {"a\\b", true},
      {".", true},
      {"..", true},  // skipped by the transfers, kept by listings
      {"", false},
      {"a/b", false},
      {"/", false},
      {"../etc", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsListableName(c.name), c.listable) << c.name;
}

}  // namespace
}  // namespace ferrovane::runner
