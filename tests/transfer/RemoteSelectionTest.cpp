#include "transfer/RemoteSelection.h"

#include <gtest/gtest.h>

#include "transfer/TransferTexts.h"

namespace ferrovane::transfer {
namespace {

using Paths = std::vector<std::string>;

browser::RemoteEntry Entry(std::string_view name, std::string_view type) {
  browser::RemoteEntry entry;
  entry.name = name;
  entry.type = type;
  return entry;
}

TEST(CollectRemoteSelection, SortsEntriesByKindInListOrderWithAbsolutePaths) {
  const browser::RemoteEntry entries[] = {
      Entry("..", browser::kTypeDirectory),
      Entry("b.txt", browser::kTypeFile),
      Entry("link", ""),
      Entry("Alpha", browser::kTypeDirectory),
      Entry("x*", browser::kTypeFile),
      Entry("a/b", browser::kTypeFile),
      Entry("say \"hi\"", browser::kTypeDirectory),
      Entry("", browser::kTypeDirectory),
  };
  std::vector<const browser::RemoteEntry*> selected;
  for (const auto& e : entries) selected.push_back(&e);
  for (const auto& [listed, prefix] :
       {std::pair{"/", "/"}, std::pair{"/home/u/site", "/home/u/site/"}, std::pair{"", "/"}}) {
    SCOPED_TRACE(listed);
    const RemoteSelection s = CollectRemoteSelection(selected, listed);
    const std::string p = prefix;
    EXPECT_EQ(s.folders, (Paths{p + "..", p + "Alpha"}));
    EXPECT_EQ(s.files, (Paths{p + "b.txt", p + "x*"}));
    // A name that is not one part, or that no script line can carry, never reaches a path.
    EXPECT_EQ(s.unusable, (Paths{"a/b", "say \"hi\"", ""}));
  }
}

TEST(RemoteTargetRefusal, OneFolderAndNoFileIsATarget) {
  const struct {
    Paths folders;
    Paths files;
    const char* refusal;
  } cases[] = {
      {{"/a"}, {}, nullptr},
      {{"/a"}, {"/f"}, kTargetIsFile},  // the file test comes before the count
      {{"/a", "/b"}, {"/f"}, kTargetIsFile},
      {{"/a", "/b"}, {}, kSeveralTargets},
      {{}, {}, kSelectTargetFolder},
  };
  for (const auto& c : cases) {
    RemoteSelection s;
    s.folders = c.folders;
    s.files = c.files;
    EXPECT_STREQ(RemoteTargetRefusal(s), c.refusal);
  }
}

}  // namespace
}  // namespace ferrovane::transfer
