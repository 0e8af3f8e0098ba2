// The sftp backend against a server tree laid out to harm: links, pipes and devices where a
// transfer's files go or come from, files longer than their size, and part file names that are
// already taken.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "../runner/RunnerCancel.h"
#include "FileTree.h"
#include "SftpFixture.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const fs::path& path) {
  return fs::is_regular_file(fs::symlink_status(path));
}

class SftpHostileTree : public SftpRunner {
 protected:
  void SetUp() override {
    SftpRunner::SetUp();
    if (IsSkipped()) return;
    // A server process stuck on a pipe falls silent: the run fails soon rather than hangs.
    WriteFile(ini_, "[Runner]\nBackend=sftp\nTimeout=2\n");
  }
  std::string Put(const std::string& local, const std::string& remote) const {
    return "put " + Quote(Local(local).string()) + " " + Quote(Remote(remote).string());
  }
  std::string Get(const std::string& remote, const std::string& local) const {
    return "get " + Quote(Remote(remote).string()) + " " + Quote(Local(local).string());
  }
};

// Whatever holds an upload's part file name is removed and the part file made anew, and a link
// under the real name is replaced by the rename: the file elsewhere that a link or a hard link
// leads to keeps its content, and nothing is created where a dangling link points.
TEST_F(SftpHostileTree, WhatHoldsAnUploadsNamesIsReplacedNeverWrittenThrough) {
  MakeFile(Local("new.txt"), "new");
  const struct {
    const char* name;
    const char* at;  // in "dst"
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"link to a file elsewhere at the part name", "data.txt.filepart",
       [&](const fs::path& at) { fs::create_symlink(Remote("elsewhere.txt"), at); }},
      {"dangling link at the part name", "data.txt.filepart",
       [&](const fs::path& at) { fs::create_symlink(Remote("created.txt"), at); }},
      {"hard link to a file elsewhere at the part name", "data.txt.filepart",
       [&](const fs::path& at) { fs::create_hard_link(Remote("elsewhere.txt"), at); }},
      {"pipe at the part name", "data.txt.filepart",
       [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
      {"link to a file elsewhere at the real name", "data.txt",
       [&](const fs::path& at) { fs::create_symlink(Remote("elsewhere.txt"), at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Remote("dst"));
    fs::remove(Remote("created.txt"));
    fs::create_directories(Remote("dst"));
    MakeFile(Remote("elsewhere.txt"), "elsewhere");
    c.plant(Remote("dst") / c.at);
    server_->ChownToAccount(work_);

    const ScriptResult run = Run({Put("new.txt", "dst/data.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(Tree(Remote("dst")), (std::map<std::string, std::string>{{"data.txt", "new"}}));
    EXPECT_TRUE(IsRegularFile(Remote("dst/data.txt")));
    EXPECT_EQ(ReadFile(Remote("elsewhere.txt")), "elsewhere");
    EXPECT_FALSE(fs::exists(Remote("created.txt")));
    server_->KillSessions();
  }
}

// Only regular files are read or replaced: a device or pipe as a source (also behind a link) or
// under the target's name is refused and left as it was, without a wait on it.
TEST_F(SftpHostileTree, DevicesAndPipesAreNeitherSourcesNorTargets) {
  MakeFile(Local("src.txt"), "local");
  const auto pipe = [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); };
  const struct {
    const char* name;
    bool download;
    std::function<void(const fs::path&)> plant;  // at "special" on the server
  } cases[] = {
      {"get from a link to /dev/zero", true,
       [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
      {"get from a pipe", true, pipe},
      {"put onto a pipe", false, pipe},
      {"put onto the null device", false,
       [](const fs::path& at) {
         ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Remote("special"));
    c.plant(Remote("special"));
    server_->ChownToAccount(work_);
    // Stops a download that would go on for ever.
    CancelWhenGrown endless(Local("got.filepart"), 16 << 20);

    const ScriptResult run = Run({c.download ? Get("special", "got") : Put("src.txt", "special")});
    EXPECT_FALSE(endless.Sent()) << "the download went on and on";
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_TRUE(Has(run.log, "Not a regular file.")) << run.log;
    EXPECT_FALSE(IsRegularFile(Remote("special")));
    EXPECT_EQ(Tree(local_), (std::map<std::string, std::string>{{"src.txt", "local"}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Remote("special.filepart"))));
    server_->KillSessions();
  }
}

// Files of /proc list as empty yet have content: a download reads past the listed size, but only
// a little, so a file that grows faster than it is read cannot keep it going.
TEST_F(SftpHostileTree, AFileIsReadALittlePastItsListedSizeAndNoFurther) {
  const std::string symbols = ReadFile("/proc/kallsyms");
  if (symbols.size() < (1u << 20)) GTEST_SKIP() << "no long /proc/kallsyms here";
  const struct {
    const char* file;
    bool whole;  // else refused
  } cases[] = {{"/proc/version", true}, {"/proc/kallsyms", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ScriptResult run = Run({"get " + Quote(c.file) + " " + Quote(Local("got").string())});
    if (c.whole) {
      ASSERT_EQ(run.exitCode, 0) << run.log;
      EXPECT_EQ(ReadFile(Local("got")), ReadFile(c.file));
      EXPECT_FALSE(ReadFile(Local("got")).empty());
    } else {
      EXPECT_EQ(run.exitCode, 1) << run.log;
      EXPECT_TRUE(Has(run.log, "longer than its size")) << run.log;
      EXPECT_TRUE(fs::is_empty(local_));
    }
    fs::remove(Local("got"));
  }
}

// A name of 255 bytes leaves no room for ".filepart": its part file gets a shortened name, which
// may be a file of its own (here the part name of a shorter name). That file stays as it was.
TEST_F(SftpHostileTree, ANameAtTheSystemsLimitArrivesAndLeavesTheShortenedNamesFileAlone) {
  const std::string name = std::string(245, 'n') + "\xC3\xA9" + std::string(4, 'x') + ".bin";
  const std::string shortened = std::string(245, 'n') + ".filepart";
  for (const bool download : {true, false}) {
    SCOPED_TRACE(download ? "get" : "put");
    const fs::path source = (download ? Remote("src") : Local("src")) / name;
    const fs::path target = (download ? Local("dst") : Remote("dst")) / name;
    MakeFile(source, "long named");
    MakeFile(target.parent_path() / shortened, "someone else's");
    server_->ChownToAccount(work_);

    const ScriptResult run = Run({(download ? "get " : "put ") + Quote(source.string()) + " " +
                                  Quote(target.parent_path().string() + "/")});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(
        Tree(target.parent_path()),
        (std::map<std::string, std::string>{{name, "long named"}, {shortened, "someone else's"}}));
  }
}

}  // namespace
}  // namespace ferrovane::test
