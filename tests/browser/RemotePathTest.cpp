/*
 * Checks by table how remote paths are built: AbsoluteRemoteFolder gives one leading slash and
 * drops a trailing one, and JoinRemotePath appends a single name or returns nullopt.
 */
#include "browser/RemotePath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ferrovane::browser {
namespace {

TEST(RemotePathTest, AbsoluteFolderFromEitherForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "/"},
      {"/", "/"},
      {"site/img", "/site/img"},
      {"/home/u", "/home/u"},
      {"home/u/", "/home/u"},
      {"a b", "/a b"},
  };
  for (const auto& [folder, expected] : cases) {
    EXPECT_EQ(AbsoluteRemoteFolder(folder), expected) << '"' << folder << '"';
  }
}

TEST(RemotePathTest, JoinsOnlySingleNames) {
  struct Case {
    std::string folder, name;
    std::optional<std::string> path;
  };
  // ".." is joined as it stands, not resolved. The NUL case passes its length of 3, since a string
  // built from the bare literal would end at "a" and be a valid name.
  const Case cases[] = {
      {"/", "a", "/a"},
      {"", "a", "/a"},
      {"/home/u", "img", "/home/u/img"},
      {"/home/u", "..", "/home/u/.."},
      {"/home/u", "a b", "/home/u/a b"},
      {"/home/u", "", std::nullopt},
      {"/home/u", "a/b", std::nullopt},
      {"/home/u", "/etc", std::nullopt},
      {"/home/u", "a\nb", std::nullopt},
      {"/home/u", "a\rb", std::nullopt},
      {"/home/u", std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinRemotePath(c.folder, c.name), c.path) << c.folder << " + " << c.name;
  }
}

}  // namespace
}  // namespace ferrovane::browser
