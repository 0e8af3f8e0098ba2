/*
 * Feeds hand-made buffers to WalkChangeRecords and compares the records its callback receives with
 * the expected ones. Collect appends them to a shared list, which is emptied before each test but
 * not between two walks of one test, so a test can check several buffers together. The last test
 * covers the separator at the end of a watched folder's name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ChangeBuffer.h"
#include "watch/TWFS.h"

namespace ferrovane {
namespace {

using test::MakeChangeBuffer;
using test::RawRecord;

std::vector<TInfoCallBack> walked;

void Collect(TInfoCallBack pInfo) {
  walked.push_back(std::move(pInfo));
}

struct Seen {
  std::int32_t action;
  std::string newName;
  std::string oldName;
};

class WalkChangeRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { walked.clear(); }

  // The walk gets the fixture's oldFileName, which lasts from one call to the next. That carries
  // an old name into a later buffer; each test starts with it empty, as GoogleTest builds a new
  // fixture object.
  void Walk(const std::vector<std::uint8_t>& buffer, bool terminated = false) {
    const std::atomic<bool> flag{terminated};
    WalkChangeRecords(buffer, drive, oldFileName, flag, Collect);
  }

  void ExpectWalked(const std::vector<Seen>& expected) {
    // The assertion leaves this function when the counts differ, so the loop cannot index past the
    // end of walked.
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      EXPECT_EQ(walked[i].FAction, expected[i].action);
      EXPECT_EQ(walked[i].FNewFileName, expected[i].newName);
      EXPECT_EQ(walked[i].FDrive, drive);
      // The old name is compared for action 5 alone; in the other expected rows the empty string
      // is just a filler.
      if (walked[i].FAction == 5) {
        EXPECT_EQ(walked[i].FOldFileName, expected[i].oldName);
      }
    }
  }

  const std::string drive = "/watched/";
  std::string oldFileName;
};

// Besides the order, this covers the trimming of blanks and control characters around a name, and
// the conversion from UTF-16 to UTF-8, including U+1F600, which takes two UTF-16 units.
TEST_F(WalkChangeRecordsTest, HandsEveryRecordOverInBufferOrder) {
  Walk(MakeChangeBuffer({{1, u"a.txt"},
                         {3, u"sub/longer name.dat"},
                         {2, u"b"},
                         {1, u" \tpadded.txt\r\n"},
                         {1, u"\u00e4\u20ac\U0001F600.txt"},
                         {4, u"old.txt"},
                         {5, u"new.txt"},
                         {2, u"new.txt"}}));
  ExpectWalked({{1, "a.txt", ""},
                {3, "sub/longer name.dat", ""},
                {2, "b", ""},
                {1, "padded.txt", ""},
                {1, "\u00e4\u20ac\U0001F600.txt", ""},
                {4, "old.txt", ""},
                {5, "new.txt", "old.txt"},
                {2, "new.txt", ""}});
}

TEST_F(WalkChangeRecordsTest, OldNameReachesTheNewNameInALaterBuffer) {
  Walk(MakeChangeBuffer({{1, u"x"}, {4, u"before.txt"}}));
  Walk(MakeChangeBuffer({{5, u"after.txt"}}));
  ExpectWalked({{1, "x", ""}, {4, "before.txt", ""}, {5, "after.txt", "before.txt"}});
}

TEST_F(WalkChangeRecordsTest, NewNameWithoutEarlierOldNameHasEmptyOldName) {
  Walk(MakeChangeBuffer({{5, u"after.txt"}}));
  ExpectWalked({{5, "after.txt", ""}});
}

// A next offset of 0 ends the walk, but only after the record holding it was handed over; hence
// one record with action 0 and no name.
TEST_F(WalkChangeRecordsTest, ZeroFilledBufferGivesOneEmptyRecord) {
  Walk(MakeChangeBuffer({}));
  ExpectWalked({{0, "", ""}});
}

// The flag is set before the walk begins, yet the first record is still delivered: the stop takes
// effect between records.
TEST_F(WalkChangeRecordsTest, TerminatedWalkEndsAfterTheFirstRecord) {
  Walk(MakeChangeBuffer({{1, u"first"}, {1, u"second"}, {1, u"third"}}), true);
  ExpectWalked({{1, "first", ""}});
}

TEST_F(WalkChangeRecordsTest, OffsetsPastTheBufferEndTheWalk) {
  // A next offset beyond the end, and a name length beyond the end: the walk stays inside.
  auto buffer = MakeChangeBuffer({{1, u"a"}, {1, u"b"}});
  // These are the low bytes of the first record's next offset, lowest first, so it becomes 0xFFF0,
  // or 65520. The record "b" is then not reached.
  buffer[0] = 0xF0;
  buffer[1] = 0xFF;
  Walk(buffer);
  auto tail = MakeChangeBuffer({{1, u"a"}});
  // Bytes 8 and 9 belong to the name length, which becomes 0xFFFF, or 65535 bytes, instead of 2.
  tail[8] = 0xFF;
  tail[9] = 0xFF;
  Walk(tail);
  // One record from each walk: the damaged field does not keep the record itself from being
  // delivered.
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_EQ(walked[0].FNewFileName, "a");
  EXPECT_EQ(walked[1].FNewFileName, "a");  // the zero bytes after it are trimmed
}

TEST(WatchedFolderNameTest, EndsWithExactlyOneSeparator) {
  const std::pair<std::string, std::string> cases[] = {
#ifdef _WIN32
      {"C:\\data\\in", "C:\\data\\in\\"},
      {"C:\\data\\in\\", "C:\\data\\in\\"},
      {"C:\\data\\in\\\\", "C:\\data\\in\\"},
      // Either separator ends a Windows path; the one added is the native one.
      {"C:/data/in/", "C:/data/in\\"},
      {"C:\\data\\in/\\", "C:\\data\\in\\"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share", "\\\\server\\share\\"},
#else
      {"/data/in", "/data/in/"},
      {"/data/in/", "/data/in/"},
      {"/data/in//", "/data/in/"},
      {"/", "/"},
      // A backslash is a character of a POSIX name, not a separator.
      {"/data/in\\", "/data/in\\/"},
#endif
  };
  // Missing separators are added and repeated ones reduced to one, while a root such as "/" must
  // stay as it is.
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(WatchedFolderName(given), expected) << given;
  }
}

}  // namespace
}  // namespace ferrovane
