// Times ferrovane-runner's sftp backend against OpenSSH's own client (`sftp -b`) on loopback, both
// talking to one OpenSSH sshd in the same run: one file of 1 GiB and 5,000 files of 4 KiB, each
// downloaded and uploaded. `cp` of the same data is the floor. Both clients keep modification
// times (the runner always does, as WinSCP does; sftp is given -p), so both do the same work.
// The 1 GiB files are also timed against the bare SSH channel (`ssh HOST cat`, same sshd and
// cipher), which is what SFTP's own protocol costs on top of. Each client runs five times,
// alternating; the fastest run counts. Arguments, if any, pick the cases whose names hold one.

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "RunnerScript.h"
#include "SshdServer.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrovane::bench;
using ferrovane::test::SshdServer;

// Against `sftp -b`: a big file as fast as OpenSSH's client; many small files in half its time,
// since the runner keeps several files in flight where sftp waits for each.
constexpr double kBigFileTarget = 1.0;
constexpr double kSmallFilesTarget = 0.5;
constexpr double kChannelTarget = 1.15;
constexpr double kPeakLimitMiB = 32;
constexpr int kRounds = 5;
// The cipher that both ssh and libssh pick first between these two; said outright so that the
// channel's figure cannot drift to another one.
constexpr const char* kCipher = "aes128-gcm@openssh.com";

// Folders add 0 to the sum, so the small tree counts as 5,000 although it also holds its
// subfolders.
std::size_t FilesBelow(const fs::path& root) {
  std::size_t n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) n += entry.is_regular_file();
  return n;
}

struct Case {
  std::string name;
  double target;             // of the runner against sftp
  std::string runnerBody;    // script lines after the open line
  std::string opensshBatch;  // sftp -b commands
  std::vector<std::string> cp;
  // Runner's, sftp's and cp's: emptied before each run, and afterwards they must hold `files`.
  std::vector<fs::path> targets;
  std::size_t files;
  // The same bytes through a bare SSH channel, with a name for its figure; none when empty. Its
  // target, if any, is emptied likewise and must hold one file afterwards.
  std::string channelName;
  std::string channelCommand;  // for `sh -c`, after the ssh command line
  fs::path channelTarget;
};

class Bench {
 public:
  Bench() : server_(Options(dir_)) {
    remote_ = server_.MakeWorkFolder();
    // OpenSSH looks up a host on a port other than 22 as "[host]:port", so the entry has to be
    // written in that form.
    WriteText(dir_ / "known_hosts", "[" + server_.host() + "]:" + std::to_string(server_.port()) +
                                        " " + server_.hostKey() + "\n");
    WriteText(dir_ / "runner.ini", "[Runner]\nBackend=sftp\n");
  }

  fs::path Local(const std::string& name) const { return dir_ / name; }
  fs::path Remote(const std::string& name) const { return remote_ / name; }
  // Folders and files this process makes below remote_ belong to its own user, so they are handed
  // to the server's account before a client works on them.
  void HandOver() { server_.ChownToAccount(remote_); }

  // `ssh` logged in as the test account, the host key checked, for `sh -c`.
  std::string SshCommand() const {
    return "exec ssh -q -T -c " + std::string(kCipher) + " -i '" + (dir_ / "client_key").string() +
           "' -o UserKnownHostsFile='" + (dir_ / "known_hosts").string() +
           "' -o StrictHostKeyChecking=yes -o BatchMode=yes -p " + std::to_string(server_.port()) +
           " " + SshdServer::kUser + "@" + server_.host() + " ";
  }

  void Compare(const Case& c) {
    WriteText(dir_ / "script.txt", "option batch abort\r\noption confirm off\r\nopen sftp://" +
                                       std::string(SshdServer::kUser) + ":" +
                                       ferrovane::test::UrlEncode(SshdServer::kPassword) + "@" +
                                       server_.host() + ":" + std::to_string(server_.port()) +
                                       " -hostkey=\"" + server_.fingerprint() + "\"\r\n" +
                                       c.runnerBody + "\r\nclose\r\nexit\r\n");
    WriteText(dir_ / "batch.txt", c.opensshBatch + "\n");
    const std::vector<std::string> runner = {
        FERROVANE_BUILT_RUNNER, "/ini=" + (dir_ / "runner.ini").string(),
        "/log=" + (dir_ / "log.xml").string(), "/script=" + (dir_ / "script.txt").string()};
    const std::vector<std::string> openssh = {
        "sftp",
        "-q",
        "-b",
        (dir_ / "batch.txt").string(),
        "-i",
        (dir_ / "client_key").string(),
        "-o",
        "UserKnownHostsFile=" + (dir_ / "known_hosts").string(),
        "-o",
        "StrictHostKeyChecking=yes",
        "-o",
        "BatchMode=yes",
        "-P",
        std::to_string(server_.port()),
        std::string(SshdServer::kUser) + "@" + server_.host()};
    const std::vector<std::string> channel = {"sh", "-c", SshCommand() + c.channelCommand};
    Timed best[4] = {{1e9, 0}, {1e9, 0}, {1e9, 0}, {1e9, 0}};
    const std::vector<std::string>* commands[4] = {&runner, &openssh, &c.cp, &channel};
    const int sides = c.channelName.empty() ? 3 : 4;
    const auto clear = [&] {
      for (const fs::path& target : c.targets) ClearTarget(target);
      if (!c.channelTarget.empty()) ClearTarget(c.channelTarget);
    };
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < sides; ++i) {
        const int side = (i + round) % sides;  // each takes every place in the order in turn
        clear();
        HandOver();
        const Timed run = Time(*commands[side], side != 2);
        const fs::path target = side < 3 ? c.targets[side] : c.channelTarget;
        const std::size_t expected = side < 3 ? c.files : 1;
        if (!target.empty()) {
          if (const std::size_t n = FilesBelow(target); n != expected) {
            throw std::runtime_error(c.name + ": a run left " + std::to_string(n) + " files in " +
                                     target.string());
          }
        }
        if (run.seconds < best[side].seconds) best[side] = run;
      }
    }
    clear();
    std::printf("bench %s: ratio=%.2f target=%.2f (%.3fs vs %.3fs; cp %.3fs)\n", c.name.c_str(),
                best[0].seconds / best[1].seconds, c.target, best[0].seconds, best[1].seconds,
                best[2].seconds);
    std::printf(
        "  peak memory of the fastest runs: runner %.1f MiB, sftp %.1f MiB (its ssh apart)\n",
        best[0].peakKiB / 1024.0, best[1].peakKiB / 1024.0);
    if (sides == 4) {
      std::printf("bench %s: ratio=%.2f target=%.2f (%.3f s vs %.3f s)\n", c.channelName.c_str(),
                  best[0].seconds / best[3].seconds, kChannelTarget, best[0].seconds,
                  best[3].seconds);
    }
    // The memory figure is the runner's peak against the most it may hold.
    std::printf("bench %s-runner-peak-memory: ratio=%.2f target=1.00 (%.1f MiB vs %.0f MiB)\n",
                c.name.c_str(), best[0].peakKiB / 1024.0 / kPeakLimitMiB, best[0].peakKiB / 1024.0,
                kPeakLimitMiB);
    std::fflush(stdout);
  }

 private:
  static SshdServer::Options Options(const ferrovane::test::TempDir& dir) {
    Capture("ssh-keygen -q -t ed25519 -N '' -f '" + (dir / "client_key").string() + "'");
    SshdServer::Options options;
    options.authorizedKey = Capture("cat '" + (dir / "client_key.pub").string() + "'");
    options.allowCommands = true;  // for the bare channel's figures
    return options;
  }

  // Must stay declared before server_: members are built in this order, and Options writes the key
  // into dir_ first. On destruction the server goes before the folder.
  ferrovane::test::TempDir dir_;
  SshdServer server_;
  fs::path remote_;
};

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  if (const auto why = SshdServer::WhyUnavailable()) {
    std::printf("bench sftp: not run, %s\n", why->c_str());
    return 0;
  }
  for (const fs::path& place : {fs::temp_directory_path(), fs::path("/home")}) {
    if (FreeBytes(place) < 4.0 * (1 << 30)) {
      std::printf("bench sftp: not run, less than 4 GiB free in %s\n", place.string().c_str());
      return 0;
    }
  }
  try {
    Bench bench;
    for (const char* folder : {"data", "dl-runner", "dl-openssh", "dl-cp", "up-cp"}) {
      fs::create_directories(bench.Local(folder));
    }
    for (const char* folder : {"up-runner", "up-openssh", "up-channel"})
      fs::create_directories(bench.Remote(folder));
    WriteRandom(bench.Local("data/big.bin"), std::size_t(1) << 30);
    WriteRandomTree(bench.Local("data/small"), 10, 500, 4096);
    fs::copy(bench.Local("data"), bench.Remote("data"), fs::copy_options::recursive);
    bench.HandOver();

    const auto q = [](const fs::path& path) { return "\"" + path.string() + "\""; };
    const std::string localData = bench.Local("data").string();
    const std::vector<Case> cases = {
        {"sftp-download-1gib",
         kBigFileTarget,
         "get " + q(bench.Remote("data/big.bin")) + " " + q(bench.Local("dl-runner")) + "/",
         "get -p " + q(bench.Remote("data/big.bin")) + " " + q(bench.Local("dl-openssh")) + "/",
         {"cp", "-p", localData + "/big.bin", bench.Local("dl-cp").string() + "/"},
         {bench.Local("dl-runner"), bench.Local("dl-openssh"), bench.Local("dl-cp")},
         1,
         "sftp-1g-download-vs-channel",
         "cat '" + bench.Remote("data/big.bin").string() + "' >/dev/null",
         {}},
        {"sftp-upload-1gib",
         kBigFileTarget,
         "put " + q(bench.Local("data/big.bin")) + " " + q(bench.Remote("up-runner")) + "/",
         "put -p " + q(bench.Local("data/big.bin")) + " " + q(bench.Remote("up-openssh")) + "/",
         {"cp", "-p", localData + "/big.bin", bench.Local("up-cp").string() + "/"},
         {bench.Remote("up-runner"), bench.Remote("up-openssh"), bench.Local("up-cp")},
         1,
         "sftp-1g-upload-vs-channel",
         "\"cat > '" + bench.Remote("up-channel/big.bin").string() + "'\" <'" + localData +
             "/big.bin'",
         bench.Remote("up-channel")},
        {"sftp-download-5000x4kib",
         kSmallFilesTarget,
         "get " + q(bench.Remote("data/small")) + " " + q(bench.Local("dl-runner")) + "/",
         "get -pr " + q(bench.Remote("data/small")) + " " + q(bench.Local("dl-openssh")) + "/",
         {"cp", "-pr", localData + "/small", bench.Local("dl-cp").string() + "/"},
         {bench.Local("dl-runner"), bench.Local("dl-openssh"), bench.Local("dl-cp")},
         5000,
         {},
         {},
         {}},
        {"sftp-upload-5000x4kib",
         kSmallFilesTarget,
         "put " + q(bench.Local("data/small")) + " " + q(bench.Remote("up-runner")) + "/",
         "put -pr " + q(bench.Local("data/small")) + " " + q(bench.Remote("up-openssh")) + "/",
         {"cp", "-pr", localData + "/small", bench.Local("up-cp").string() + "/"},
         {bench.Remote("up-runner"), bench.Remote("up-openssh"), bench.Local("up-cp")},
         5000,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
      const bool picked = argc < 2 || std::any_of(argv + 1, argv + argc, [&](const char* word) {
                            return c.name.find(word) != std::string::npos;
                          });
      if (picked) bench.Compare(c);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench sftp: %s\n", e.what());
    return 1;
  }
  return 0;
}
