// get, put and synchronize: files on both sides byte for byte, their times, and the log.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "FileTree.h"
#include "RunnerFixture.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The elements of one kind in the log, as (filename, destination) pairs.
std::vector<std::pair<std::string, std::string>> Logged(const std::string& log,
                                                        const char* element) {
  // ASSERT_TRUE needs a function returning void, so a log that is not well-formed XML is recorded
  // as a failure here and the walk goes on over whatever pugixml managed to parse.
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(log.c_str())) << log;
  std::vector<std::pair<std::string, std::string>> found;
  for (const pugi::xml_node node : doc.child("session").children(element)) {
    // Asking for the pairs also asserts that each of these operations succeeded. An element
    // without a result fails as well, since pugixml answers a missing node or attribute with an
    // empty string. For the same reason an element without a destination yields an empty second
    // half.
    EXPECT_EQ(node.child("result").attribute("success").value(), std::string("true"));
    found.emplace_back(node.child("filename").attribute("value").value(),
                       node.child("destination").attribute("value").value());
  }
  return found;
}

// Adds a sample tree to the runner fixture. Since MakeTree takes any root, the same tree can be
// laid on the server side, the local side, or both.
class Transfer : public RunnerFixture {
 protected:
  // A small tree: two levels, a blank and a non-ASCII name, an empty file, known times.
  void MakeTree(const fs::path& root) {
    MakeFile(root / "a.txt", "alpha");
    // The content starts with a NUL, so the length 5 has to be given: built from the bare literal,
    // the string would end at that NUL and be empty. The 0xFF byte is not valid UTF-8, which shows
    // up any treatment of the content as text.
    MakeFile(root / "sub dir/b\xC3\xA4.bin", std::string("\0\x01\xFFzz", 5));
    MakeFile(root / "sub dir/deeper/empty", "");
    // A folder with no file in it can reach the other side only if folders are transferred in
    // their own right, not just as parents of files.
    fs::create_directories(root / "sub dir/empty folder");
    // Times are set after the contents, because writing a file would move its time to now.
    SetModificationTime(root / "a.txt", 1500000000);
    SetModificationTime(root / "sub dir/b\xC3\xA4.bin", 1500000100);
  }
};

TEST_F(Transfer, GetFilesIntoAFolderOrUnderANewName) {
  MakeFile(Site("docs/r\xC3\xA9port 1.txt"), "report");
  MakeFile(Site("docs/q\"uote.txt"), "quote");
  SetModificationTime(Site("docs/r\xC3\xA9port 1.txt"), 1400000000);
  fs::create_directory(Local("into"));

  // The first get takes two sources, one relative and one absolute, into a folder marked by its
  // trailing separator. After the cd the same file is named relative to docs, and a target without
  // a separator becomes the new file name.
  const ScriptResult run = RunSession({
      "get " + Quote("docs/r\xC3\xA9port 1.txt") + " " + Quote("/docs/q\"uote.txt") + " " +
          Quote(LocalFolder("into")),
      "cd docs",
      "get " + Quote("q\"uote.txt") + " " + Quote(Local("renamed.txt").string()),
  });
  ASSERT_EQ(run.exitCode, 0) << run.log;
  EXPECT_EQ(ReadFile(Local("into/r\xC3\xA9port 1.txt")), "report");
  EXPECT_EQ(ReadFile(Local("into/q\"uote.txt")), "quote");
  EXPECT_EQ(ReadFile(Local("renamed.txt")), "quote");
  EXPECT_EQ(ModificationTime(Local("into/r\xC3\xA9port 1.txt")), 1400000000);
  // Server names are logged as absolute paths even where the script gave relative ones, and a
  // folder target is logged with the file name appended.
  EXPECT_EQ(Logged(run.log, "download"),
            (std::vector<std::pair<std::string, std::string>>{
                {"/docs/r\xC3\xA9port 1.txt", Local("into/r\xC3\xA9port 1.txt").string()},
                {"/docs/q\"uote.txt", Local("into/q\"uote.txt").string()},
                {"/docs/q\"uote.txt", Local("renamed.txt").string()}}));
  // The text is matched with its indentation, so this pins the log's layout too; 6 is the length
  // of "report".
  EXPECT_TRUE(Has(run.log, "    <size value=\"6\" />\n    <result success=\"true\" />")) << run.log;
}

TEST_F(Transfer, GetFolderIsRecursiveAndMergesIntoAnExistingFolder) {
  MakeTree(Site("site/img"));
  // kept.txt has no counterpart on the server and must survive the merge, while the old a.txt must
  // be overwritten.
  MakeFile(Local("dl/site/img/kept.txt"), "kept");
  MakeFile(Local("dl/site/img/a.txt"), "old");
  fs::create_directory(Local("fresh"));

  // As the front end writes it: the local folder already made, named without a separator.
  const ScriptResult run = RunSession({"get \"site/img\" " + Quote(Local("dl/site/img").string()),
                                       "get \"/site/img\" " + Quote(LocalFolder("fresh"))});
  ASSERT_EQ(run.exitCode, 0) << run.log;
  std::map<std::string, std::string> expected = Tree(Site("site/img"));
  std::map<std::string, std::string> merged = Tree(Local("dl/site/img"));
  // A count of 1 proves that kept.txt is still there, and taking it out lets the rest be compared
  // with the server's tree as a whole.
  EXPECT_EQ(merged.erase("kept.txt"), 1u);
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(Tree(Local("fresh/img")), expected);
  EXPECT_EQ(ModificationTime(Local("dl/site/img/sub dir/b\xC3\xA4.bin")), 1500000100);
  EXPECT_EQ(Logged(run.log, "download").size(), 6u);  // three files, twice
}

TEST_F(Transfer, PutFilesAndFoldersRecursively) {
  MakeTree(Local("up"));
  MakeFile(Local("one.txt"), "one");
  SetModificationTime(Local("one.txt"), 1300000000);
  fs::create_directories(Site("site/target"));

  // The three puts differ in their targets: a trailing "/" keeps the source's name inside that
  // folder, no "/" gives the file a new name, and the doubled "//" must come out as a single
  // separator in the logged paths below.
  const ScriptResult run = RunSession({
      "option transfer binary",
      "put " + Quote(Local("one.txt").string()) + " " + Quote("site/target/"),
      "put " + Quote(Local("one.txt").string()) + " " + Quote("/site/target/two.txt"),
      "put " + Quote(Local("up").string()) + " " + Quote("site/target//"),
  });
  ASSERT_EQ(run.exitCode, 0) << run.log;
  EXPECT_EQ(ReadFile(Site("site/target/one.txt")), "one");
  EXPECT_EQ(ReadFile(Site("site/target/two.txt")), "one");
  EXPECT_EQ(ModificationTime(Site("site/target/two.txt")), 1300000000);
  EXPECT_EQ(Tree(Site("site/target/up")), Tree(Local("up")));
  EXPECT_EQ(ModificationTime(Site("site/target/up/a.txt")), 1500000000);

  const auto uploads = Logged(run.log, "upload");
  // Five uploads are one.txt twice, under two names, and the three files of the tree. Folders are
  // logged as mkdir elements instead.
  ASSERT_EQ(uploads.size(), 5u);
  EXPECT_EQ(uploads[0],
            std::make_pair(Local("one.txt").string(), std::string("/site/target/one.txt")));
  std::vector<std::string> made;
  for (const auto& [folder, unused] : Logged(run.log, "mkdir")) made.push_back(folder);
  // The order matters: a parent has to exist before its children, and siblings come in name order.
  // site/target is absent because it existed before the run.
  EXPECT_EQ(made, (std::vector<std::string>{"/site/target/up", "/site/target/up/sub dir",
                                            "/site/target/up/sub dir/deeper",
                                            "/site/target/up/sub dir/empty folder"}));

  // Again onto the same names: files are replaced, existing folders merged, nothing new made.
  WriteFile(Local("up/a.txt"), "changed");
  const ScriptResult again = RunSession({"put " + Quote(Local("up").string()) + " site/target/"});
  ASSERT_EQ(again.exitCode, 0) << again.log;
  EXPECT_EQ(ReadFile(Site("site/target/up/a.txt")), "changed");
  EXPECT_TRUE(Logged(again.log, "mkdir").empty());
}

// The names of MakeMaskFolder that a source's last part picks, in the order they move; folders
// end with "/". Escaped names pick only themselves, and a mask that picks nothing does nothing.
struct MaskCase {
  // Only the last part of the source; the tests put the folder in front.
  std::string mask;
  std::vector<std::string> moved;
};
// "x*" expects its matches in byte order: "*" (0x2A), "1", "d", "y". A matched folder brings its
// contents along. "[[]" is a set holding just "[", so the second "]" in "a[[]1].txt" is literal.
// "?" stands for exactly one character, so "?1.txt" takes a1.txt but not a[1].txt.
const MaskCase kGetCases[] = {
    {"x[*]", {"x*"}},
    {"x*", {"x*", "x1.txt", "xdir/", "xdir/inner.txt", "xy"}},
    {"a[[]1].txt", {"a[1].txt"}},
    {"?1.txt", {"a1.txt", "x1.txt"}},
    {"xd[h-j]r", {"xdir/", "xdir/inner.txt"}},
    {"*.none", {}},
};
// put's last part is a Windows wildcard: "[" is a letter, "[*]" and "[?]" the POSIX escapes.
const MaskCase kPutCases[] = {
    {"a[1].txt", {"a[1].txt"}},
    {"x[*]", {"x*"}},
    {"x*", {"x*", "x1.txt", "xdir/", "xdir/inner.txt", "xy"}},
    {"?1.txt", {"a1.txt", "x1.txt"}},
    {"*[1]*", {"a[1].txt"}},
    {"*.none", {}},
};

// Shared by both directions: one folder of awkward names as the source, and one check that
// compares the target and the log with a MaskCase.
class MaskTransfer : public RunnerFixture {
 protected:
  // The names come in pairs that tell a literal reading from a wildcard one: "x*" beside xy, and
  // a[1].txt beside a1.txt, which "a[1].txt" would pick if the brackets were a set.
  static void MakeMaskFolder(const fs::path& root) {
    MakeFile(root / "x*", "star");
    MakeFile(root / "xy", "xy");
    MakeFile(root / "x1.txt", "x1");
    MakeFile(root / "a[1].txt", "bracket");
    MakeFile(root / "a1.txt", "a1");
    MakeFile(root / "xdir/inner.txt", "inner");
  }

  // The target holds exactly the moved entries with their source's bytes, and the log names each
  // file by its real name, in order.
  static void ExpectMoved(const ScriptResult& run, const char* element, const fs::path& from,
                          const std::string& loggedFrom, const fs::path& to, const MaskCase& c) {
    std::map<std::string, std::string> expected;
    std::vector<std::string> logged;
    for (const std::string& name : c.moved) {
      const bool folder = name.back() == '/';
      // Tree lists a folder under its name with a trailing "/" and empty content, so a folder's
      // expected entry has the same form.
      expected[name] = folder ? "" : ReadFile(from / name);
      if (!folder) logged.push_back(loggedFrom + name);
    }
    // Comparing the whole tree also catches entries that should not have moved. The map is sorted
    // by itself, so the order of transfer is checked through the log below.
    EXPECT_EQ(Tree(to), expected) << c.mask;
    std::vector<std::string> names;
    for (const auto& [filename, unused] : Logged(run.log, element)) names.push_back(filename);
    EXPECT_EQ(names, logged) << c.mask;
  }
};

TEST_F(MaskTransfer, GetTakesTheLastPartAsAMask) {
  MakeMaskFolder(Site("f"));
  int n = 0;
  for (const MaskCase& c : kGetCases) {
    // A fresh target for each case, dl1, dl2 and so on, keeps files of earlier cases out of the
    // comparison.
    const std::string to = "dl" + std::to_string(++n);
    fs::create_directory(Local(to));
    const ScriptResult run = RunSession({"get " + Quote("/f/" + c.mask) + " " + LocalFolder(to)});
    ASSERT_EQ(run.exitCode, 0) << c.mask << run.log;
    ExpectMoved(run, "download", Site("f"), "/f/", Local(to), c);
  }
}

// The difference from get shows in "a[1].txt", which picks the file of exactly that name and not
// a1.txt, and in "*[1]*", which would also pick a1.txt and x1.txt if "[1]" were a set.
TEST_F(MaskTransfer, PutTakesTheLastPartAsAWindowsWildcard) {
  MakeMaskFolder(Local("src"));
  int n = 0;
  for (const MaskCase& c : kPutCases) {
    const std::string to = "up" + std::to_string(++n);
    fs::create_directory(Site(to));
    const ScriptResult run =
        RunSession({"put " + Quote(Local("src").string() + "/" + c.mask) + " " + to + "/"});
    // The mask that picks nothing has to exit with 0 as well; ExpectMoved then finds an empty
    // target and no upload elements.
    ASSERT_EQ(run.exitCode, 0) << c.mask << run.log;
    ExpectMoved(run, "upload", Local("src"), Local("src").string() + "/", Site(to), c);
  }
}

TEST_F(Transfer, TransferFailuresAreLoggedAndStopTheScript) {
  MakeFile(Site("f.txt"), "f");
  fs::create_directories(Site("folder"));
  fs::create_directories(Local("folder"));
  MakeFile(Local("f.txt"), "local");
  const std::string local = Local("f.txt").string();
  // Each body is paired with the element that must appear in its log: a transfer element if the
  // transfer was begun and failed, "<failure>" if the command was refused beforehand. A single
  // file aimed at an existing folder without a trailing "/" is taken as a file name and fails,
  // whereas a folder source merges into such a target.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"get f.txt " + Quote(Local("folder").string())}, "<download>"},
      {{"get f.txt " + Quote(Local("missing/x.txt").string())}, "<download>"},
      {{"put " + Quote(local) + " folder"}, "<upload>"},
      {{"put " + Quote(local) + " /missing/x.txt"}, "<upload>"},
      {{"put " + Quote(Local("nothing").string()) + " /"}, "<failure>"},
      {{"get f.txt folder " + Quote(Local("x").string())}, "<failure>"},  // several need a folder
      {{"get f.txt " + Quote(Site("f.txt").string())}, "<download>"},     // onto itself
      {{"put " + Quote(Site("f.txt").string()) + " f.txt"}, "<upload>"},
      // an escaped '?' is no wildcard: "f?txt" is missing
      {{"get f[?]txt " + Quote(LocalFolder("folder"))}, "<failure>"},
      {{"get /none/*.txt " + Quote(LocalFolder("folder"))}, "<failure>"},
      {{"put " + Quote(Local("none/*").string()) + " /"}, "<failure>"},
      // a mask that picks several needs a target folder too
      {{"get /* " + Quote(Local("x").string())}, "<failure>"},
      {{"put " + Quote(Local("*").string()) + " x"}, "<failure>"},
  };
  for (const auto& [body, element] : cases) {
    std::vector<std::string> lines = body;
    // The ls is a probe: its element would appear in the log if the script went on after the
    // failing command.
    lines.push_back("ls");
    const ScriptResult run = RunSession(lines);
    EXPECT_EQ(run.exitCode, 1) << body.front();
    EXPECT_TRUE(Has(run.log, element)) << run.log;
    EXPECT_TRUE(Has(run.log, "<failure>")) << run.log;
    EXPECT_FALSE(Has(run.log, "<ls>")) << run.log;
    if (std::string(element) != "<failure>") {
      EXPECT_TRUE(Has(run.log, "    <result success=\"false\">\n      <message>")) << run.log;
    } else {  // refused before anything moved
      EXPECT_FALSE(Has(run.log, "<download>") || Has(run.log, "<upload>")) << run.log;
    }
  }
  // Two of the cases copy this file onto itself through the other side, which must not empty or
  // change it.
  EXPECT_EQ(ReadFile(Site("f.txt")), "f");
}

TEST_F(Transfer, SynchronizeCopiesOnlyNewAndNewerFilesEachWay) {
  // The same two trees on both sides, then changes on one side.
  MakeTree(Site("s"));
  // Both sides start with a.txt at 1500000000 and b\xC3\xA4.bin at 1500000100. The changes below
  // then move one server file ahead of its local copy and the other behind it.
  MakeTree(Local("l"));
  MakeFile(Site("s/new.txt"), "new");
  MakeFile(Site("s/sub dir/new folder/n.txt"), "n");
  WriteFile(Site("s/a.txt"), "newer remote");
  SetModificationTime(Site("s/a.txt"), 1500000500);
  WriteFile(Site("s/sub dir/b\xC3\xA4.bin"), "older remote");
  SetModificationTime(Site("s/sub dir/b\xC3\xA4.bin"), 1500000000);  // local copy is newer

  const ScriptResult down =
      RunSession({"synchronize local " + Quote(LocalFolder("l")) + " " + Quote("s/")});
  ASSERT_EQ(down.exitCode, 0) << down.log;
  EXPECT_EQ(ReadFile(Local("l/new.txt")), "new");
  EXPECT_EQ(ReadFile(Local("l/sub dir/new folder/n.txt")), "n");
  EXPECT_EQ(ReadFile(Local("l/a.txt")), "newer remote");
  EXPECT_EQ(ModificationTime(Local("l/a.txt")), 1500000500);
  EXPECT_EQ(ReadFile(Local("l/sub dir/b\xC3\xA4.bin")), std::string("\0\x01\xFFzz", 5));
  // The three are new.txt, new folder/n.txt and a.txt, whose server time of 1500000500 is later
  // than the local 1500000000.
  EXPECT_EQ(Logged(down.log, "download").size(), 3u) << down.log;
  EXPECT_TRUE(Logged(down.log, "upload").empty());

  // The other way: only the local file that is newer, and a new local folder.
  MakeFile(Local("l/only local/x.txt"), "x");
  const ScriptResult up =
      RunSession({"cd s", "synchronize remote " + Quote(Local("l").string()) + " ."});
  ASSERT_EQ(up.exitCode, 0) << up.log;
  EXPECT_EQ(ReadFile(Site("s/sub dir/b\xC3\xA4.bin")), std::string("\0\x01\xFFzz", 5));
  EXPECT_EQ(ModificationTime(Site("s/sub dir/b\xC3\xA4.bin")), 1500000100);
  EXPECT_EQ(ReadFile(Site("s/only local/x.txt")), "x");
  EXPECT_EQ(Tree(Site("s")), Tree(Local("l")));
  // The two are the .bin file, 1500000100 against 1500000000 on the server, and x.txt. The files
  // downloaded before must have kept their server times: with the time of their arrival they would
  // count as newer and be uploaded again.
  EXPECT_EQ(Logged(up.log, "upload").size(), 2u) << up.log;
  EXPECT_EQ(Logged(up.log, "mkdir").size(), 1u) << up.log;

  // In step: nothing to copy either way; nothing deleted.
  MakeFile(Site("s/remote only.txt"), "r");
  // The upload pass comes first, while the file that exists only on the server has no local
  // counterpart, so it would show if the pass removed it. The second pass then fetches that one
  // file.
  const ScriptResult still = RunSession({"synchronize remote " + Quote(Local("l").string()) + " s",
                                         "synchronize local " + Quote(Local("l").string()) + " s"});
  ASSERT_EQ(still.exitCode, 0) << still.log;
  EXPECT_TRUE(Logged(still.log, "upload").empty()) << still.log;
  EXPECT_EQ(Logged(still.log, "download").size(), 1u) << still.log;
  EXPECT_TRUE(fs::exists(Site("s/remote only.txt")));
}

TEST_F(Transfer, SynchronizeNeedsBothFolders) {
  fs::create_directories(Site("s"));
  // The first two lines each name one missing folder. In the last two both folders exist, so it is
  // the mode "both" and the -delete switch that have to be refused.
  for (const std::string& line :
       {"synchronize local " + Quote(Local("none").string()) + " s",
        "synchronize remote " + Quote(Local("").string()) + " /none",
        "synchronize both " + Quote(Local("").string()) + " s",
        "synchronize local " + Quote(Local("").string()) + " s -delete"}) {
    EXPECT_EQ(RunSession({line}).exitCode, 1) << line;
  }
}

}  // namespace
}  // namespace ferrovane::test
