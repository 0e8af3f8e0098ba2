// Files arrive through NAME.filepart, or unnamed until complete: whole under their real name or
// not at all, also when the run is cancelled by SIGTERM mid-file or the disk fills up, and never
// written through a link; and the pause that lets a test watch a run's progress.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "FileTree.h"
#include "RunnerCancel.h"
#include "RunnerFixture.h"
#include "ScratchMount.h"
#include "runner/PartFile.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One file moved each way, by each command that moves files. The source is "src/data.bin" on its
// side, the target "dst/data.bin" on the other.
struct Direction {
  const char* name;
  bool download;
  std::string command;  // {L} the local folder, with a separator at the end
};

class PartFiles : public RunnerFixture {
 protected:
  fs::path Source(const Direction& d) const {
    return d.download ? Site("src/data.bin") : Local("src/data.bin");
  }
  fs::path Target(const Direction& d) const {
    return d.download ? Local("dst/data.bin") : Site("dst/data.bin");
  }
  static fs::path Part(const fs::path& target) { return target.string() + ".filepart"; }

  std::string Command(const Direction& d) const {
    std::string command = d.command;
    const std::size_t at = command.find("{L}");
    if (at != std::string::npos) command.replace(at, 3, LocalFolder(""));
    return command;
  }

  // The source, and an older file under the target's name.
  void Prepare(const Direction& d, const std::string& content) {
    MakeFile(Source(d), content);
    SetModificationTime(Source(d), 1600000000);
    MakeFile(Target(d), "earlier");
    SetModificationTime(Target(d), 1500000000);
  }
};

const Direction kDirections[] = {
    {"get", true, "get /src/data.bin {L}dst/"},
    {"put", false, "put {L}src/data.bin /dst/"},
    {"synchronize local", true, "synchronize local {L}dst /src"},
    {"synchronize remote", false, "synchronize remote {L}src /dst"},
};

TEST_F(PartFiles, AFileArrivesWholeUnderItsNameAndAStalePartFileIsReplaced) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    Prepare(d, "new content");
    WriteFile(Part(Target(d)), "a part file an earlier run left behind, longer than the file");

    const ScriptResult run = RunSession({Command(d)});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(Tree(Target(d).parent_path()),
              (std::map<std::string, std::string>{{"data.bin", "new content"}}));
    EXPECT_EQ(ModificationTime(Target(d)), 1600000000);
    // The log names the real file, never the part file.
    EXPECT_TRUE(Has(run.log, "dst/data.bin\" />")) << run.log;
    EXPECT_FALSE(Has(run.log, "filepart")) << run.log;
  }
}

// A name of 255 bytes, the system's limit, leaves no room for the suffix: its part file is
// named with as much of it as fits, and the file still arrives under its full name, also over an
// earlier file of that name. The shortened name may be a file of its own (here the part name of a
// shorter name): it stays.
TEST_F(PartFiles, ANameAtTheSystemsLimitArrivesAndLeavesTheShortenedNamesFileAlone) {
  SetRunnerIniValue(ini_, "TestTransferPause", "1");  // 64 KiB steps
  const std::string name = std::string(245, 'n') + "\xC3\xA9" + std::string(4, 'x') + ".bin";
  ASSERT_EQ(name.size(), 255u);
  const std::string shortened = std::string(245, 'n') + ".filepart";
  // Written unnamed, and through a part file.
  for (const std::size_t size : {std::size_t(10), std::size_t(256) << 10}) {
    for (const bool earlier : {false, true}) {
      for (const bool download : {true, false}) {
        SCOPED_TRACE(std::string(download ? "get " : "put ") + std::to_string(size) +
                     (earlier ? " bytes over an earlier file" : " bytes"));
        const fs::path source = download ? Site("src") / name : Local("src") / name;
        const fs::path target = download ? Local("dst") / name : Site("dst") / name;
        fs::remove_all(target.parent_path());
        const std::string content(size, 'l');
        MakeFile(source, content);
        MakeFile(target.parent_path() / shortened, "someone else's");
        if (earlier) MakeFile(target, "earlier");
        const ScriptResult run =
            RunSession({download ? "get \"/src/" + name + "\" " + LocalFolder("") + "dst/"
                                 : "put \"" + LocalFolder("") + "src/" + name + "\" /dst/"});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(Tree(target.parent_path()), (std::map<std::string, std::string>{
                                                  {name, content}, {shortened, "someone else's"}}));
      }
    }
  }
}

// Whether some process holds a file in `folder` that has no name yet (O_TMPFILE), which the
// kernel shows as "FOLDER/#INODE (deleted)".
bool SomeoneWritesUnnamedIn(const fs::path& folder) {
  const std::string prefix = folder.string() + "/#";
  std::error_code ec;
  for (fs::directory_iterator process("/proc", ec), end; !ec && process != end;
       process.increment(ec)) {
    std::error_code fdError;
    for (fs::directory_iterator fd(process->path() / "fd", fdError); !fdError && fd != end;
         fd.increment(fdError)) {
      std::error_code linkError;
      const std::string target = fs::read_symlink(fd->path(), linkError).string();
      if (!linkError && target.starts_with(prefix) && target.ends_with(" (deleted)")) return true;
    }
  }
  return false;
}

bool FileSystemHasUnnamedFiles(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The front end sends SIGTERM, then SIGKILL 2 s later: the runner must be done before that, with
// its log complete and the earlier file untouched; both for a file written as NAME.filepart and
// for one small enough to go over in one step, which is written without a name.
TEST_F(PartFiles, ARunCancelledMidFileEndsAtOnceAndKeepsTheEarlierFile) {
  // 64 KiB steps at 250 ms each: 16 of them, about 4 s, if the cancellation went unnoticed.
  SetRunnerIniValue(ini_, "TestTransferPause", "250");
  struct Case {
    const char* name;
    std::size_t size;
    bool unnamed;  // else the run is cancelled once NAME.filepart has grown
  };
  const Case cases[] = {{"named part file", 1 << 20, false}, {"unnamed file", 4096, true}};
  for (const Case& c : cases) {
    for (const Direction& d : kDirections) {
      SCOPED_TRACE(std::string(c.name) + ", " + d.name);
      Prepare(d, std::string(c.size, 'x'));
      const fs::path folder = fs::canonical(Target(d).parent_path());
      if (c.unnamed && !FileSystemHasUnnamedFiles(folder)) {
        std::cout << "no O_TMPFILE at " << folder << ": not tested\n";
        continue;
      }
      std::optional<CancelWhenGrown> cancel;
      if (c.unnamed) {
        cancel.emplace([folder] { return SomeoneWritesUnnamedIn(folder); });
      } else {
        cancel.emplace(Part(Target(d)), 64 * 1024);
      }
      const ScriptResult run = RunSession({Command(d)});
      const Clock::time_point ended = Clock::now();

      const std::optional<Clock::time_point> sent = cancel->Sent();
      ASSERT_TRUE(sent) << "the transfer never got going: " << run.log;
      EXPECT_LT(ended - *sent, std::chrono::milliseconds(1500));
      EXPECT_EQ(run.exitCode, 1) << "not ended by its own hand";
      pugi::xml_document log;
      ASSERT_TRUE(log.load_string(run.log.c_str())) << run.log;
      EXPECT_TRUE(run.log.ends_with("</session>\n")) << run.log;
      EXPECT_TRUE(Has(log.child("session").child("failure").child_value("message"), "cancelled"))
          << run.log;
      EXPECT_FALSE(Has(run.log, "success=\"true\"")) << run.log;
      EXPECT_EQ(Tree(Target(d).parent_path()),
                (std::map<std::string, std::string>{{"data.bin", "earlier"}}));
      EXPECT_EQ(ModificationTime(Target(d)), 1500000000);
    }
  }
}

// A full disk fails the transfer, and the earlier file stays as it was, on either way of writing.
TEST_F(PartFiles, AFullDiskFailsTheTransferAndKeepsTheEarlierFile) {
  if (const auto why = ScratchMount::WhyUnavailable()) GTEST_SKIP() << *why;
  for (const std::size_t size : {std::size_t(4096), std::size_t(4) << 20}) {
    for (const bool download : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (download ? " bytes, get" : " bytes, put"));
      // The served folder as a whole, as one inside it is not part of it.
      const fs::path mounted = download ? Local("dst") : site_;
      const fs::path target = mounted / "data.bin";
      MakeFile(download ? Site("src/data.bin") : Local("src/data.bin"), std::string(size, 'n'));
      ScratchMount disk(mounted, 1 << 20);
      MakeFile(target, "earlier");
      SetModificationTime(target, 1500000000);
      disk.Fill();

      const ScriptResult run =
          RunSession({download ? "get /src/data.bin " + LocalFolder("dst")
                               : "put " + Local("src/data.bin").string() + " /"});
      EXPECT_EQ(run.exitCode, 1) << run.log;
      EXPECT_TRUE(Has(run.log, "No space left on device.")) << run.log;
      EXPECT_EQ(ReadFile(target), "earlier");
      EXPECT_EQ(ModificationTime(target), 1500000000);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(mounted)) {
        names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{".filler", "data.bin"}));
    }
  }
}

// Whatever lies under the target's name or its part name, the new file replaces it and nothing
// is written through it: a link (symbolic or hard) could lead to any file, a dangling one to
// where a new file would appear.
TEST_F(PartFiles, ALinkUnderTheTargetOrPartNameIsReplacedNotWrittenThrough) {
  SetRunnerIniValue(ini_, "TestTransferPause", "1");  // 64 KiB steps
  const fs::path outside = dir_ / "outside.txt";
  const fs::path nowhere = dir_ / "nowhere.txt";
  struct Plant {
    const char* name;
    const char* at;
    void (*make)(const fs::path& outside, const fs::path& nowhere, const fs::path& at);
  };
  const Plant plants[] = {
      {"link to a file elsewhere", "data.bin",
       [](const fs::path& o, const fs::path&, const fs::path& at) { fs::create_symlink(o, at); }},
      {"dangling link", "data.bin",
       [](const fs::path&, const fs::path& n, const fs::path& at) { fs::create_symlink(n, at); }},
      {"hard link to a file elsewhere", "data.bin",
       [](const fs::path& o, const fs::path&, const fs::path& at) { fs::create_hard_link(o, at); }},
      {"link to a file elsewhere at the part name", "data.bin.filepart",
       [](const fs::path& o, const fs::path&, const fs::path& at) { fs::create_symlink(o, at); }},
      {"dangling link at the part name", "data.bin.filepart",
       [](const fs::path&, const fs::path& n, const fs::path& at) { fs::create_symlink(n, at); }},
      {"hard link at the part name", "data.bin.filepart",
       [](const fs::path& o, const fs::path&, const fs::path& at) { fs::create_hard_link(o, at); }},
  };
  // One file that goes over in one step (written unnamed) and one that does not.
  for (const std::size_t size : {std::size_t(100), std::size_t(256) << 10}) {
    const std::string content(size, 'n');
    for (const bool download : {true, false}) {
      for (const Plant& p : plants) {
        SCOPED_TRACE(std::string(p.name) + (download ? ", get " : ", put ") + std::to_string(size) +
                     " bytes");
        const fs::path folder = download ? Local("dst") : Site("dst");
        fs::remove_all(folder);
        fs::create_directories(folder);
        MakeFile(download ? Site("src/data.bin") : Local("src/data.bin"), content);
        WriteFile(outside, "outside");
        fs::remove(nowhere);
        p.make(outside, nowhere, folder / p.at);

        const ScriptResult run =
            RunSession({download ? "get /src/data.bin " + LocalFolder("dst")
                                 : "put " + Local("src/data.bin").string() + " /dst/"});
        EXPECT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(ReadFile(outside), "outside");
        EXPECT_EQ(fs::hard_link_count(outside), 1u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "data.bin")));
        EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"data.bin", content}}));
      }
    }
  }
}

// What one read of a folder tells of the part files in it; a folder too large to read through
// tells nothing, so each file's own part name is looked for.
TEST(FolderPartFiles, TellsWhichPartNamesAFolderMayHold) {
  const TempDir dir;
  struct Case {
    const char* name;
    std::size_t others;  // files beside x.filepart, if it is there
    bool withPart;
    bool mayHoldX;
    bool mayHoldY;
  };
  const Case cases[] = {
      {"empty", 0, false, false, false},
      {"a part file among a few", 3, true, true, false},
      {"a part file among very many", 5000, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir.path() / c.name;
    fs::create_directories(folder);
    for (std::size_t i = 0; i < c.others; ++i) WriteFile(folder / std::to_string(i), "");
    if (c.withPart) WriteFile(folder / "x.filepart", "");
    const runner::FolderPartFiles parts(AT_FDCWD, folder.string());
    EXPECT_EQ(parts.MayHold("x.filepart"), c.mayHoldX);
    EXPECT_EQ(parts.MayHold("y.filepart"), c.mayHoldY);
  }
  EXPECT_TRUE(
      runner::FolderPartFiles(AT_FDCWD, (dir.path() / "missing").string()).MayHold("x.filepart"));
}

// What the front end's progress display relies on: the pause holds each 64 KiB back, and a
// finished file is in the log while the run goes on, well within the 100 ms between two looks.
TEST_F(PartFiles, APausedRunShowsEachFinishedFileInTheLogAsItGoes) {
  SetRunnerIniValue(ini_, "TestTransferPause", "40");
  MakeFile(Site("src/1 first.txt"), "first");
  MakeFile(Site("src/2 second.bin"), std::string(1 << 20, 'y'));

  const Clock::time_point start = Clock::now();
  std::future<ScriptResult> run = std::async(
      std::launch::async, [this] { return RunSession({"get /src/* " + Quote(LocalFolder(""))}); });
  // From a little after the second file got going, the first one's element is in the file.
  std::optional<Clock::time_point> secondStarted;
  std::string logMeanwhile;
  while (run.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    if (!fs::exists(Local("2 second.bin.filepart"))) continue;
    if (!secondStarted) secondStarted = Clock::now();
    if (Clock::now() - *secondStarted >= std::chrono::milliseconds(80)) {
      logMeanwhile = ReadFile(dir_ / "log.xml");
      break;
    }
  }
  const ScriptResult done = run.get();
  ASSERT_EQ(done.exitCode, 0) << done.log;
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(16 * 40));
  EXPECT_TRUE(Has(logMeanwhile, "<filename value=\"/src/1 first.txt\" />")) << logMeanwhile;
  EXPECT_FALSE(Has(logMeanwhile, "2 second.bin")) << logMeanwhile;
  EXPECT_EQ(ReadFile(Local("2 second.bin")), std::string(1 << 20, 'y'));
}

}  // namespace
}  // namespace ferrovane::test
