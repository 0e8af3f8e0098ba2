// A served tree or local folder laid out to harm: links that multiply a tree, pipes, devices and
// sockets where files go, hard links to files elsewhere, and mounts inside the served folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "FileTree.h"
#include "LinkTree.h"
#include "RunnerFixture.h"
#include "ScratchMount.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every transfer direction, each onto "dst" from "src" of the other side.
struct Direction {
  const char* name;
  bool download;
  std::string command;  // {L} the local folder, with a separator at the end
};
const Direction kDirections[] = {
    {"get", true, "get /src/level0 {L}dst/"},
    {"synchronize local", true, "synchronize local {L}dst /src"},
    {"put", false, "put {L}src/level0 /dst/"},
    {"synchronize remote", false, "synchronize remote {L}src /dst"},
};

class HostileTree : public RunnerFixture {
 protected:
  std::string Command(std::string command) const {
    const std::size_t at = command.find("{L}");
    if (at != std::string::npos) command.replace(at, 3, LocalFolder(""));
    return command;
  }
};

TEST_F(HostileTree, EachRealFolderIsCopiedOnceHoweverManyLinksLeadToIt) {
  constexpr int kDepth = 8;  // 256 copies of the last folder when every link is followed
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    const fs::path source = d.download ? Site("src") : Local("src");
    const fs::path target = d.download ? Local("dst") : Site("dst");
    fs::remove_all(source);
    fs::remove_all(target);
    MakeLinkTree(source, kDepth);
    fs::create_directories(target);

    const ScriptResult run = RunSession({Command(d.command)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CountFiles(target), kDepth + 1);
    EXPECT_EQ(ReadFile(target / "level0/f"), "file of level 0");
  }
}

// Opens every FIFO it was given for reading if the run is still going after a while, so that a
// runner blocked opening one for writing gets free and the test fails rather than hangs.
class FifoRescue {
 public:
  explicit FifoRescue(std::vector<fs::path> fifos)
      : fifos_(std::move(fifos)), thread_([this] {
          std::unique_lock lock(mutex_);
          if (done_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
          rescued_ = true;
          for (const fs::path& fifo : fifos_) {
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) readers_.push_back(fd);
          }
        }) {}
  ~FifoRescue() {
    Stop();
    for (const int fd : readers_) ::close(fd);
  }
  // True when the run had to be rescued.
  bool Stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return rescued_;
  }

 private:
  std::vector<fs::path> fifos_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool rescued_ = false;
  std::vector<int> readers_;
  std::thread thread_;
};

// A pipe under the part file's name (left as a trap, or by a crashed writer) is replaced like
// any stale part file, never opened: opening a pipe for writing waits for a reader for ever.
TEST_F(HostileTree, APipeUnderThePartFileNameIsReplacedNotOpened) {
  MakeFile(Site("src/data.bin"), "remote");
  MakeFile(Local("src/data.bin"), "local");
  fs::create_directories(Site("dst"));
  fs::create_directories(Local("dst"));
  ASSERT_EQ(::mkfifo(Site("dst/data.bin.filepart").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(Local("dst/data.bin.filepart").c_str(), 0666), 0);

  FifoRescue rescue({Site("dst/data.bin.filepart"), Local("dst/data.bin.filepart")});
  const ScriptResult run =
      RunSession({Command("put {L}src/data.bin /dst/"), Command("get /src/data.bin {L}dst/")});
  EXPECT_FALSE(rescue.Stop()) << "the runner waited on a pipe";
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_EQ(Tree(Site("dst")), (std::map<std::string, std::string>{{"data.bin", "local"}}));
  EXPECT_EQ(Tree(Local("dst")), (std::map<std::string, std::string>{{"data.bin", "remote"}}));
}

// Makes a special file of this kind at `path`; false when this system does not allow it.
bool MakeSpecial(const std::string& kind, const fs::path& path) {
  if (kind == "pipe") return ::mkfifo(path.c_str(), 0666) == 0;
  if (kind == "device") {  // the null device: writing to it loses the file without a word
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Neither a source nor a target may be anything but a file (or a folder): a transfer onto a
// device, pipe or socket is refused and leaves it as it was, and one from a pipe is refused.
TEST_F(HostileTree, PipesDevicesAndSocketsAreNeitherTargetsNorSources) {
  MakeFile(Site("src/data.bin"), "remote");
  MakeFile(Local("src/data.bin"), "local");
  for (const std::string kind : {"pipe", "device", "socket"}) {
    SCOPED_TRACE(kind);
    for (const bool download : {true, false}) {
      const fs::path target = download ? Local("dst/data.bin") : Site("dst/data.bin");
      fs::remove_all(target.parent_path());
      fs::create_directories(target.parent_path());
      if (!MakeSpecial(kind, target)) {
        std::cout << "no " << kind << " here: not tested\n";
        continue;
      }
      FifoRescue rescue({target});
      const ScriptResult run = RunSession({Command(
          download ? "get /src/data.bin {L}dst/data.bin" : "put {L}src/data.bin /dst/data.bin")});
      EXPECT_FALSE(rescue.Stop()) << "the runner waited on a pipe";
      EXPECT_EQ(run.exitCode, 1) << run.log;
      EXPECT_TRUE(Has(run.log, "Not a regular file.")) << run.log;
      struct stat st {};
      ASSERT_EQ(::lstat(target.c_str(), &st), 0);
      EXPECT_FALSE(S_ISREG(st.st_mode)) << "replaced";
      EXPECT_FALSE(fs::exists(target.string() + ".filepart"));
    }
  }
  for (const bool download : {true, false}) {
    const fs::path source = download ? Site("pipe") : Local("pipe");
    ASSERT_EQ(::mkfifo(source.c_str(), 0666), 0);
    FifoRescue rescue({source});
    const ScriptResult run = RunSession({Command(download ? "get /pipe {L}" : "put {L}pipe /")});
    EXPECT_FALSE(rescue.Stop()) << "the runner waited on a pipe";
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_TRUE(Has(run.log, "Not a regular file.")) << run.log;
  }
}

// The served tree's containment, by openat2 and by the way for kernels without it.
class LinksAndMounts : public HostileTree, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    HostileTree::SetUp();
    if (GetParam()) SetRunnerIniValue(ini_, "TestWithoutOpenat2", "1");
  }
};

INSTANTIATE_TEST_SUITE_P(Openat2AndWithout, LinksAndMounts, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fallback" : "Openat2"; });

// A hard link in the served tree is the same file as one outside it: a transfer onto its name,
// or onto a part file's name, puts a new file there and leaves the other one alone.
TEST_P(LinksAndMounts, WritingOntoAHardLinkNeverReachesTheFileOutside) {
  const fs::path outside = dir_ / "outside.txt";
  MakeFile(outside, "outside");
  fs::create_directories(Site("dst"));
  fs::create_hard_link(outside, Site("dst/named.txt"));
  fs::create_hard_link(outside, Site("dst/part.txt.filepart"));
  MakeFile(Local("new.txt"), "new");
  for (const std::string line : {"put {L}new.txt /dst/named.txt", "put {L}new.txt /dst/part.txt",
                                 "synchronize remote {L} /dst"}) {
    const ScriptResult run = RunSession({Command(line)});
    EXPECT_EQ(run.exitCode, 0) << line << run.log;
  }
  EXPECT_EQ(ReadFile(outside), "outside");
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
  EXPECT_EQ(ReadFile(Site("dst/named.txt")), "new");
  EXPECT_EQ(ReadFile(Site("dst/part.txt")), "new");
}

// A file system mounted inside the served folder is not part of it (it may be anything), nor is
// a bind mount, also one of the served folder's own file system that shows a folder outside it.
TEST_P(LinksAndMounts, AMountInsideTheRootIsNotEntered) {
  if (const auto why = ScratchMount::WhyUnavailable()) GTEST_SKIP() << *why;
  MakeFile(Local("up.txt"), "up");
  for (const bool bind : {false, true}) {
    SCOPED_TRACE(bind ? "bind mount" : "tmpfs");
    std::optional<ScratchMount> tmpfs;
    std::optional<BindMount> bound;
    if (bind) {
      MakeFile(dir_ / "outside/inside.txt", "on the mount");
      bound.emplace(dir_ / "outside", Site("mnt"));
    } else {
      tmpfs.emplace(Site("mnt"), 1 << 20);
      MakeFile(Site("mnt/inside.txt"), "on the mount");
    }
    for (const std::string& line :
         {std::string("cd mnt"), std::string("ls /mnt"), Command("get /mnt/inside.txt {L}"),
          Command("get /mnt {L}copy"), Command("put {L}up.txt /mnt/")}) {
      const ScriptResult run = RunSession({line});
      EXPECT_EQ(run.exitCode, 1) << line << run.log;
      EXPECT_TRUE(Has(run.log, "<failure>")) << run.log;
    }
    EXPECT_FALSE(fs::exists(Local("inside.txt")));
    EXPECT_FALSE(fs::exists(Local("copy/inside.txt")));
    EXPECT_FALSE(fs::exists(Site("mnt/up.txt")));
  }
}

}  // namespace
}  // namespace ferrovane::test
