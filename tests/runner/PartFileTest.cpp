// Files arrive through NAME.filepart: whole under their real name or not at all, also when the
// run is cancelled by SIGTERM mid-file; and the pause that lets a test watch a run's progress.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <future>
#include <thread>

#include "FileTree.h"
#include "RunnerCancel.h"
#include "RunnerFixture.h"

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
// named with as much of it as fits, and the file still arrives under its full name. The
// shortened name may be a file of its own (here the part name of a shorter name): it stays.
TEST_F(PartFiles, ANameAtTheSystemsLimitArrivesAndLeavesTheShortenedNamesFileAlone) {
  const std::string name = std::string(245, 'n') + "\xC3\xA9" + std::string(4, 'x') + ".bin";
  ASSERT_EQ(name.size(), 255u);
  const std::string shortened = std::string(245, 'n') + ".filepart";
  for (const bool download : {true, false}) {
    SCOPED_TRACE(download ? "get" : "put");
    const fs::path source = download ? Site("src") / name : Local("src") / name;
    const fs::path target = download ? Local("dst") / name : Site("dst") / name;
    MakeFile(source, "long named");
    MakeFile(target.parent_path() / shortened, "someone else's");
    const ScriptResult run =
        RunSession({download ? "get \"/src/" + name + "\" " + LocalFolder("") + "dst/"
                             : "put \"" + LocalFolder("") + "src/" + name + "\" /dst/"});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(
        Tree(target.parent_path()),
        (std::map<std::string, std::string>{{name, "long named"}, {shortened, "someone else's"}}));
  }
}

// The front end sends SIGTERM, then SIGKILL 2 s later: the runner must be done before that, with
// its log complete and the earlier file untouched.
TEST_F(PartFiles, ARunCancelledMidFileEndsAtOnceAndKeepsTheEarlierFile) {
  // 16 chunks of 64 KiB at 250 ms each: about 4 s if the cancellation went unnoticed.
  SetRunnerIniValue(ini_, "TestTransferPause", "250");
  const std::string content(1 << 20, 'x');
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    Prepare(d, content);
    CancelWhenGrown cancel(Part(Target(d)), 64 * 1024);
    const ScriptResult run = RunSession({Command(d)});
    const Clock::time_point ended = Clock::now();

    const std::optional<Clock::time_point> sent = cancel.Sent();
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

// What the front end's progress display relies on: the pause holds each 64 KiB back, and a
// finished file is in the log while the run goes on.
TEST_F(PartFiles, APausedRunShowsEachFinishedFileInTheLogAsItGoes) {
  SetRunnerIniValue(ini_, "TestTransferPause", "40");
  MakeFile(Site("src/1 first.txt"), "first");
  MakeFile(Site("src/2 second.bin"), std::string(1 << 20, 'y'));

  const Clock::time_point start = Clock::now();
  std::future<ScriptResult> run = std::async(
      std::launch::async, [this] { return RunSession({"get /src/* " + Quote(LocalFolder(""))}); });
  // While the second file is on its way, the first one's element is already in the file.
  std::string logMeanwhile;
  while (run.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    if (fs::exists(Local("2 second.bin.filepart"))) {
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
