#include "browser/ListingLog.h"

#ifdef _WIN32
// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/LocalPath.h"

namespace ferrovane::browser {
namespace {

using test::ReadFile;
using test::WriteFile;

// The last line gets its CR LF too, so a log without a final line end has to be built another way.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Leaves session, ls and files open, so it is well-formed only together with kTail; used alone it
// stands for a run that was cut off. The first two lines are also picked by index for the log of a
// failed connection.
const std::vector<std::string> kHead = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<session xmlns="http://winscp.net/schema/session/1.0" name="u@h" start="2024-01-01T00:00:00.000Z">)",
    "  <ls>",
    R"(    <destination value="/home/u" />)",
    "    <files>",
};
// Closes in reverse order what kHead opened; the two have to change together.
const std::vector<std::string> kTail = {
    "    </files>",
    R"(    <result success="true" />)",
    "  </ls>",
    "</session>",
};

std::vector<std::string> Log(std::vector<std::vector<std::string>> entries) {
  std::vector<std::string> lines = kHead;
  for (const auto& entry : entries) lines.insert(lines.end(), entry.begin(), entry.end());
  lines.insert(lines.end(), kTail.begin(), kTail.end());
  return lines;
}

// The old six-line layout of a folder entry.
const std::vector<std::string> kDotSix = {
    "      <file>",
    R"(        <filename value="." />)",
    R"(        <type value="D" />)",
    R"(        <modification value="2024-01-01T00:00:00.000Z" />)",
    R"(        <permissions value="rwxr-xr-x" />)",
    "      </file>",
};
// A current WinSCP adds owner and group: eight lines.
const std::vector<std::string> kDotEight = {
    "      <file>",
    R"(        <filename value="." />)",
    R"(        <type value="D" />)",
    R"(        <modification value="2024-01-01T00:00:00.000Z" />)",
    R"(        <permissions value="rwxr-xr-x" />)",
    R"(        <owner value="u" />)",
    R"(        <group value="g" />)",
    "      </file>",
};
// A server that gives folders a size.
const std::vector<std::string> kDotWithSize = {
    "      <file>",
    R"(        <filename value="." />)",
    R"(        <type value="D" />)",
    R"(        <size value="4096" />)",
    R"(        <modification value="2024-01-01T00:00:00.000Z" />)",
    R"(        <permissions value="rwxr-xr-x" />)",
    "      </file>",
};
// Its name begins with the "." of the entry to be removed, so an edit that matched only the start
// of the name would delete this one as well.
const std::vector<std::string> kParent = {
    "      <file>",
    R"(        <filename value=".." />)",
    R"(        <type value="D" />)",
    R"(        <modification value="2023-12-01T00:00:00.000Z" />)",
    R"(        <permissions value="rwxr-xr-x" />)",
    "      </file>",
};
// Tests replace element 1 to give the entry another name, so the filename line has to stay second.
const std::vector<std::string> kFile = {
    "      <file>",
    R"(        <filename value="a.txt" />)",
    R"(        <type value="-" />)",
    R"(        <size value="12" />)",
    R"(        <modification value="2023-11-01T00:00:00.000Z" />)",
    R"(        <permissions value="rw-r--r--" />)",
    "      </file>",
};

// GoogleTest builds a new fixture for every test, so each one starts with its own folder and no
// log in it.
class EditLogFileTest : public ::testing::Test {
 protected:
  // Writes the log anew before each edit, so one test can call it repeatedly, and returns the raw
  // bytes so that encoding and line ends are compared as well.
  std::string Edit(const std::string& bytes) {
    WriteFile(log_, bytes);
    EditLogFile(logName_);
    return ReadFile(log_);
  }
  // The order of these members matters: log_ is built from dir_, and logName_ from log_.
  test::TempDir dir_;
  std::filesystem::path log_ = dir_ / "logremfldr.xml";
  std::string logName_ = platform::PathText(log_);  // as the program names it: UTF-8
};

// The three variants have 6, 8 and 7 lines. Cutting a fixed number would leave a remainder of one
// of them or eat into the ".." entry that follows.
TEST_F(EditLogFileTest, RemovesExactlyTheDotEntryWhateverItsLength) {
  const std::string expected = Crlf(Log({kParent, kFile}));
  for (const auto& dot : {kDotSix, kDotEight, kDotWithSize}) {
    EXPECT_EQ(Edit(Crlf(Log({dot, kParent, kFile}))), expected) << dot.size() << " lines";
  }
  // The entry may stand anywhere among the others.
  EXPECT_EQ(Edit(Crlf(Log({kParent, kFile, kDotEight}))), expected);
}

TEST_F(EditLogFileTest, LeavesALogWithoutDotEntryAsItWas) {
  const std::string bytes = Crlf(Log({kParent, kFile}));
  EXPECT_EQ(Edit(bytes), bytes);
  // A log that lists nothing: a failed connection.
  const std::string failed =
      Crlf({kHead[0], kHead[1], R"(  <failure>)", "  </failure>", "</session>"});
  EXPECT_EQ(Edit(failed), failed);
}

// With its closing line missing, the extent of the entry is unknown, so the file must come back
// byte for byte. The edit must not throw either, although parsing such an unfinished log does.
TEST_F(EditLogFileTest, DotLineOutsideAnEntryIsNotGuessedAt) {
  // An unfinished log (the run was killed) ends inside the "." entry.
  std::vector<std::string> lines = kHead;
  // The "- 1" drops only the closing file tag; the log breaks off after the permissions line.
  lines.insert(lines.end(), kDotSix.begin(), kDotSix.end() - 1);
  const std::string bytes = Crlf(lines);
  EXPECT_EQ(Edit(bytes), bytes);
}

TEST_F(EditLogFileTest, KeepsTheEncodingAndEndsEveryLineWithCrLf) {
  // The mark stands before the first line and has to survive the edit exactly once.
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(Edit(bom + Crlf(Log({kDotSix, kFile}))), bom + Crlf(Log({kFile})));

  // Whatever ends the lines, they come back ended by CR LF.
  const std::vector<std::string> lines = Log({kDotSix, kFile});
  // Puts `end` after each line except line `odd`, which gets `oddEnd`; with `last` false the final
  // line gets no end at all.
  const auto join = [&](const std::string& end, std::size_t odd, const std::string& oddEnd,
                        bool last) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || last) text += i == odd ? oddEnd : end;
    }
    return text;
  };
  // An index the loop never reaches, so no line gets the odd end.
  const std::size_t none = lines.size();
  for (const std::string& text : {
           join("\n", none, "", true),
           join("\r", none, "", true),
           join("\r\n", 3, "\n", true),
           join("\r\n", 9, "\r", true),
           join("\r\n", none, "", false),
       }) {
    // Holds for the input without a final line end too: the edit adds one. PrintToString makes CR
    // and LF visible in a failure message.
    EXPECT_EQ(Edit(text), Crlf(Log({kFile}))) << ::testing::PrintToString(text.substr(0, 200));
  }

  // UTF-16 little-endian with its byte-order mark; text given in Latin-1 ("\xE9" is "é").
  auto utf16 = [](const std::string& latin1) {
    std::string out = "\xFF\xFE";
    // Latin-1 codes equal the first 256 Unicode code points, so each character becomes its byte
    // followed by a zero byte: E9 turns into E9 00. The braces build a two-character string and so
    // keep the zero.
    for (const char c : latin1) out += std::string{c, '\0'};
    return out;
  };
  std::vector<std::string> accented = kFile;
  accented[1] = "        <filename value=\"\xE9.txt\" />";
  WriteFile(log_, utf16(Crlf(Log({kDotSix, accented}))));
  const RemoteListing listing = EditAndReadListingLog(logName_);
  // The file stays UTF-16 while the listing gives names in UTF-8: E9 00 on disk, C3 A9 in the row.
  EXPECT_EQ(ReadFile(log_), utf16(Crlf(Log({accented}))));
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "\xC3\xA9.txt");
}

// A log without byte-order mark that is no UTF-8 is in the system's legacy code page, and is
// written back in it. 0x80 tells them apart: the euro sign in Windows' code page 1252, a control
// character in Latin-1.
TEST_F(EditLogFileTest, LegacyCodePageLogIsReadAndWrittenBackInIt) {
#ifdef _WIN32
  if (GetACP() != 1252) GTEST_SKIP() << "the bytes are chosen for code page 1252";
  const std::string euro = "\xE2\x82\xAC";
#else
  // Outside Windows the expected reading is Latin-1, where byte 80 is U+0080, written C2 80 in
  // UTF-8.
  const std::string euro = "\xC2\x80";
#endif
  std::vector<std::string> priced = kFile;
  // In UTF-8 the byte 80 can only continue a character, and here none has begun, so the log cannot
  // pass as UTF-8.
  priced[1] = "        <filename value=\"\x80 \xE9.txt\" />";
  WriteFile(log_, Crlf(Log({kDotSix, priced})));
  const RemoteListing listing = EditAndReadListingLog(logName_);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, euro + " \xC3\xA9.txt");
  EXPECT_EQ(ReadFile(log_), Crlf(Log({priced})));
}

// Bytes that are not UTF-8 only in the removed "." entry: the rest is UTF-8, and the rows read
// while editing are those a later read of the edited file gives.
TEST_F(EditLogFileTest, ALogThatIsUtf8OnceTheDotEntryIsGoneReadsAsTheEditedFile) {
  std::vector<std::string> dot = kDotSix;
  // D5 would start a two-byte UTF-8 character, but a quote follows, which makes the log as a whole
  // invalid UTF-8. Judging the encoding before the entry is gone would read the C3 A9 of the other
  // name as two legacy characters.
  dot[4] = "        <permissions value=\"rwx\xD5\" />";
  std::vector<std::string> named = kFile;
  named[1] = "        <filename value=\"caf\xC3\xA9.txt\" />";
  WriteFile(log_, Crlf(Log({dot, named})));
  const RemoteListing listing = EditAndReadListingLog(logName_);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "caf\xC3\xA9.txt");
  EXPECT_EQ(ReadFile(log_), Crlf(Log({named})));
  EXPECT_EQ(ReadListingLog(logName_).entries[0].name, listing.entries[0].name);
}

// Log paths are UTF-8 whatever the letters of their folders.
TEST_F(EditLogFileTest, LogInAFolderNamedWithNonAsciiLettersIsReadAndEdited) {
  const std::filesystem::path folder = dir_.path() / std::filesystem::path(u8"Ünïcødé ü Ω");
  std::filesystem::create_directory(folder);
  const std::filesystem::path log = folder / "logremfldr.xml";
  WriteFile(log, Crlf(Log({kDotEight, kParent, kFile})));
  const std::string name = platform::PathText(log);
  // This read has to come before the edit: it changes nothing and still counts the "." entry,
  // hence three rows here and two afterwards.
  EXPECT_EQ(ReadListingLog(name).entries.size(), 3u);
  EXPECT_EQ(EditAndReadListingLog(name).entries.size(), 2u);
  EXPECT_EQ(ReadFile(log), Crlf(Log({kParent, kFile})));
}

// Whoever can write to the script folder may put a link where the log goes. The edit replaces
// the link with a file of its own and leaves the file behind the link as it was, on the fast path
// (UTF-8) and on the decoding one (Latin-1 here).
// A hard link at the log's path is replaced, not written through. A symbolic link or a pipe there
// was not written by the runner, which replaces whatever holds the log's name: it is not read
// (nor waited on) and nothing is written.
TEST_F(EditLogFileTest, ReplacesAHardLinkAndRefusesWhatTheRunnerCannotHaveWritten) {
  namespace fs = std::filesystem;
  std::vector<std::string> latin1 = kFile;
  latin1[1] = "        <filename value=\"\xE9.txt\" />";
  const std::string victim = platform::PathText(dir_ / "victim.xml");
  using Plant = void (*)(const fs::path& target, const fs::path& link);
  const Plant hardLink = [](const fs::path& t, const fs::path& l) { fs::create_hard_link(t, l); };
  const struct {
    const char* name;
    Plant plant;
    std::vector<std::string> entry;
    const char* refusal;  // nullptr: replaced
  } cases[] = {
#ifndef _WIN32
      {"symbolic link", [](const fs::path& t, const fs::path& l) { fs::create_symlink(t, l); },
       kFile, "it is a symbolic link"},
      {"pipe", [](const fs::path&, const fs::path& l) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); },
       kFile, "it is not a regular file"},
#endif
      {"hard link, UTF-8", hardLink, kFile, nullptr},
      {"hard link, Latin-1", hardLink, latin1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log_);
    const std::string original = Crlf(Log({kDotSix, c.entry}));
    WriteFile(victim, original);
    c.plant(victim, log_);

    if (c.refusal != nullptr) {
      try {
        EditLogFile(logName_);
        ADD_FAILURE() << "read";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(logName_), std::string::npos) << e.what();
      }
      EXPECT_EQ(ReadFile(victim), original);
      continue;
    }
    EditLogFile(logName_);

    EXPECT_EQ(ReadFile(victim), original);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log_)));
    EXPECT_EQ(fs::hard_link_count(log_), 1u);
    EXPECT_EQ(ReadFile(log_), Crlf(Log({c.entry})));
  }
}

TEST(ParseListingLogTest, RowsInLogOrderWithTheirColumns) {
  const std::vector<std::string> folder = {
      "      <file>",
      R"(        <filename value="img" />)",
      R"(        <type value="D" />)",
      R"(        <modification value="2023-10-01T00:00:00.000Z" />)",
      R"(        <permissions value="rwxr-x---" />)",
      "      </file>",
  };
  // Size 0 must be shown as "0" and not as the "-" of a missing size, and the escaped ampersand
  // and quotes in the name have to be decoded.
  const std::vector<std::string> empty = {
      "      <file>",
      R"(        <filename value="zero &amp; &quot;q&quot;" />)",
      R"(        <type value="-" />)",
      R"(        <size value="0" />)",
      R"(        <modification value="m" />)",
      R"(        <permissions value="p" />)",
      "      </file>",
  };
  const std::vector<std::string> link = {
      "      <file>",
      R"(        <filename value="ln" />)",
      R"(        <type value="L" />)",
      R"(        <size value="7" />)",
      R"(        <modification value="t" />)",
      R"(        <permissions value="rwxrwxrwx" />)",
      "      </file>",
  };
  // The type letter is case-sensitive: "d" is not taken for a folder. The absent size,
  // modification and permissions test the defaults.
  const std::vector<std::string> lowerD = {
      "      <file>",
      R"(        <filename value="lower" />)",
      R"(        <type value="d" />)",
      "      </file>",
  };
  const RemoteListing listing =
      ParseListingLog(Crlf(Log({kParent, folder, kFile, empty, link, lowerD})));
  EXPECT_EQ(listing.destination, "/home/u");
  struct Row {
    std::string name, type, size, modification, permissions;
  };
  // "D" gives Directory, "-" gives File, and the other letters here an empty type. A missing size
  // becomes "-", while a missing modification or permissions value stays empty.
  const std::vector<Row> expected = {
      {"..", "Directory", "-", "2023-12-01T00:00:00.000Z", "rwxr-xr-x"},
      {"img", "Directory", "-", "2023-10-01T00:00:00.000Z", "rwxr-x---"},
      {"a.txt", "File", "12", "2023-11-01T00:00:00.000Z", "rw-r--r--"},
      {"zero & \"q\"", "File", "0", "m", "p"},
      {"ln", "", "7", "t", "rwxrwxrwx"},
      {"lower", "", "-", "", ""},
  };
  // Stops the test on a wrong count, because the loop below indexes both lists by the expected
  // size.
  ASSERT_EQ(listing.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RemoteEntry& e = listing.entries[i];
    EXPECT_EQ(
        (std::vector<std::string_view>{e.name, e.type, e.size, e.modification, e.permissions}),
        (std::vector<std::string_view>{expected[i].name, expected[i].type, expected[i].size,
                                       expected[i].modification, expected[i].permissions}))
        << "row " << i;
  }
}

// Well-formed XML without a listing is a valid, empty result; XML that is cut off or empty is an
// error. Callers can thus tell a folder without rows from a log they cannot use.
TEST(ParseListingLogTest, MissingListingGivesNoEntriesAndBrokenXmlThrows) {
  for (const std::string& xml : {
           std::string(R"(<session><failure /></session>)"),
           std::string(R"(<session><ls><destination value="/x" /></ls></session>)"),
       }) {
    EXPECT_TRUE(ParseListingLog(xml).entries.empty()) << xml;
  }
  // A killed run leaves the log unfinished.
  EXPECT_THROW(ParseListingLog(Crlf(kHead)), std::runtime_error);
  EXPECT_THROW(ParseListingLog(""), std::runtime_error);
}

// A reference to character 0 would end the parsed value early and list another entry's name.
TEST(ParseListingLogTest, AReferenceToCharacterZeroIsShownAsAReplacementCharacter) {
  // EF BF BD is U+FFFD in UTF-8. The literals are split before "b" because a hex escape takes all
  // hex digits that follow, so "\xBDb" would be a single escape. The last two cases hold a zero
  // digit but name characters 16 and 10, which must be kept.
  const struct {
    const char* written;
    std::string listed;
  } cases[] = {
      {"a&#0;b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a&#x0;b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a&#x0000;b&#00;",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"a&#x10;b",
       "a\x10"
       "b"},
      {"a&#10;b", "a\nb"},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string(R"(<session><ls><files><file><filename value=")") +
                            c.written + R"(" /></file></files></ls></session>)";
    // Both entry points run through the same cases, so they cannot drift apart in how they treat
    // references.
    const std::function<RemoteListing(std::string_view)> parsers[] = {
        [](std::string_view text) { return ParseListingLog(text); },
        [](std::string_view text) { return ParseListingDocument(text); }};
    for (const auto& parse : parsers) {
      const RemoteListing listing = parse(xml);
      ASSERT_EQ(listing.entries.size(), 1u) << c.written;
      EXPECT_EQ(listing.entries[0].name, c.listed) << c.written;
    }
  }
}

// A missing log is an error for reading and for editing, not an empty listing. For an existing
// one, a single call returns the rows without "." and leaves the file edited to match.
TEST(ReadListingLogTest, MissingFileThrowsAndEditAndReadEditsTheFile) {
  test::TempDir dir;
  const std::string none = platform::PathText(dir / "none.xml");
  EXPECT_THROW(ReadListingLog(none), std::runtime_error);
  EXPECT_THROW(EditLogFile(none), std::runtime_error);

  const auto log = dir / "logremfldr.xml";
  WriteFile(log, Crlf(Log({kDotEight, kParent, kFile})));
  const RemoteListing listing = EditAndReadListingLog(platform::PathText(log));
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].name, "..");
  EXPECT_EQ(ReadFile(log), Crlf(Log({kParent, kFile})));
}

}  // namespace
}  // namespace ferrovane::browser
