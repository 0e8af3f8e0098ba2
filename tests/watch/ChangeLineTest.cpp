#include "watch/ChangeLine.h"

#include <gtest/gtest.h>

namespace ferrovane {
namespace {

TEST(ChangeLineTest, OneLinePerActionWithFullPaths) {
  struct Case {
    std::int32_t action;
    std::string oldName;
    std::string newName;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {1, "", "a.txt", "created: /w/a.txt"},
      {2, "", "sub/b.txt", "deleted: /w/sub/b.txt"},
      {3, "", "c.txt", "changed: /w/c.txt"},
      {5, "old.txt", "new.txt", "Renamed: /w/old.txt to /w/new.txt"},
      // A placeholder inside a name is text, not a place for the next path.
      {5, "%s.txt", "x%s", "Renamed: /w/%s.txt to /w/x%s"},
      {1, "", "100%s", "created: /w/100%s"},
      // The old name of a rename is told by its new-name record; the empty record tells nothing.
      {4, "", "old.txt", std::nullopt},
      {0, "", "", std::nullopt},
      {6, "", "x", std::nullopt},
      {-1, "", "x", std::nullopt},
  };
  for (const Case& c : cases) {
    TInfoCallBack info;
    info.FAction = c.action;
    info.FDrive = "/w/";
    info.FOldFileName = c.oldName;
    info.FNewFileName = c.newName;
    EXPECT_EQ(ChangeLine(info), c.line) << "action " << c.action << " " << c.newName;
  }
}

}  // namespace
}  // namespace ferrovane
