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

// The target check sees every selected folder and file, also those whose names no script can
// carry: a file so named still makes the selection no target.
TEST(RemoteTargetRefusal, OneFolderAndNoFileIsATarget) {
  const auto folder = [](std::string_view name) { return Entry(name, browser::kTypeDirectory); };
  const auto file = [](std::string_view name) { return Entry(name, browser::kTypeFile); };
  const std::string unusableTarget = std::string(kUnusableTarget) + "\"say \"hi\"\"";
  const struct {
    std::vector<browser::RemoteEntry> entries;
    std::string refusal;
  } cases[] = {
      {{folder("a")}, ""},
      {{folder("..")}, ""},
      {{folder("a"), Entry("link", "")}, ""},
      {{folder("a"), file("f")}, kTargetIsFile},  // the file test comes before the count
      {{folder("a"), folder("b"), file("f")}, kTargetIsFile},
      {{folder("beta"), file("say \"hi\".txt")}, kTargetIsFile},
      {{folder("beta"), file("line\nbreak")}, kTargetIsFile},
      {{folder("a"), folder("b")}, kSeveralTargets},
      {{folder("a"), folder("say \"hi\"")}, kSeveralTargets},
      {{}, kSelectTargetFolder},
      {{Entry("link", "")}, kSelectTargetFolder},
      {{folder("say \"hi\"")}, unusableTarget},
  };
  for (const auto& c : cases) {
    std::vector<const browser::RemoteEntry*> selected;
    for (const auto& e : c.entries) selected.push_back(&e);
    const RemoteSelection s = CollectRemoteSelection(selected, "/site");
    EXPECT_EQ(RemoteTargetRefusal(s), c.refusal) << (c.entries.empty() ? "" : c.entries[0].name);
  }
}

}  // namespace
}  // namespace ferrovane::transfer
