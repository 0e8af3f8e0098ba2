#include "browser/RemoteList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrovane::browser {
namespace {

RemoteListing Rows() {
  return {"/",
          {
              {"..", "Directory", "-", "2024-01-02", "rwxr-xr-x"},
              {"b10", "File", "10", "2024-01-01", "rw-r--r--"},
              {"B9", "File", "9", "2023-12-31", "r--r--r--"},
              {"a", "File", "0", "2024-01-01", "rw-r--r--"},
              {"img", "Directory", "-", "2023-01-01", "rwx------"},
          },
          nullptr};
}

std::vector<std::string> Column(const RemoteList& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.RowCount(); ++row) {
    texts.emplace_back(ColumnText(list.Entry(row), column));
  }
  return texts;
}

TEST(RemoteListTest, ColumnsAppearWithTheFirstFillAndFillResetsTags) {
  RemoteList list;
  EXPECT_FALSE(list.HasColumns());
  list.Fill(Rows());
  EXPECT_TRUE(list.HasColumns());
  std::vector<std::string> captions;
  for (int c = 0; c < RemoteList::kColumnCount; ++c) {
    captions.emplace_back(RemoteList::ColumnCaption(c));
  }
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Name", "Folder/File", "Size", "Modified", "Permissions"}));
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"..", "b10", "B9", "a", "img"}));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"-", "10", "9", "0", "-"}));

  list.SetColumnTag(RemoteList::kSizeColumn, kSortKindInteger);
  list.Fill(Rows());
  for (int c = 0; c < RemoteList::kColumnCount; ++c) EXPECT_EQ(list.ColumnTag(c), 0);
}

// Whatever column and direction, the rows stand in the order the compare handler defines, and
// every entry keeps its row mapping, both ways.
TEST(RemoteListTest, SortingFollowsTheCompareHandlerAndMapsEntriesToRows) {
  RemoteList list;
  list.Fill(Rows());
  list.SetColumnTag(RemoteList::kSizeColumn, kSortKindInteger);
  for (const int column : {0, 0, 2, 2, 1, 3, 4, 0}) {
    list.ClickColumn(column);
    for (int row = 0; row + 1 < list.RowCount(); ++row) {
      EXPECT_LE(list.CompareRows(row, row + 1), 0) << "column " << column << " row " << row;
    }
    const std::vector<int> rowOf = list.RowsOfEntries();
    for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(rowOf[list.EntryIndex(row)], row);
  }
  // Sizes compare as numbers: "9" before "10", folders ("-") with the empty file.
  list.ClickColumn(2);
  ASSERT_EQ(list.State().SortDescending, 0);
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"-", "0", "-", "9", "10"}));
  // A view that sorts by itself sets the state, so the next click on that column reverses it.
  list.Sort(0, true);
  EXPECT_EQ(Column(list, 0).front(), "img");
  list.ClickColumn(0);
  EXPECT_EQ(list.State().SortDescending, 0);
  EXPECT_EQ(Column(list, 0).front(), "..");
}

}  // namespace
}  // namespace ferrovane::browser
