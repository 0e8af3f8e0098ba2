// Times ferrovane-runner's local backend against `cp -r` of the same data in the same run: one
// file of 1 GiB and 5,000 files of 4 KiB, each downloaded and uploaded. Each side runs five
// times (alternating, the targets removed between runs); the fastest run of each side counts.
// An argument runs only the cases whose name holds it ("5000x4kib", "1gib", "download").

#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTools.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrovane::bench;

// Printed beside the ratio only; missing it does not change the exit code.
constexpr double kTarget = 1.5;
constexpr int kRounds = 5;

class Bench {
 public:
  explicit Bench(fs::path dir) : dir_(std::move(dir)), runner_(FERROVANE_BUILT_RUNNER) {
    // Clears what an interrupted run left, or a constructor that threw, since the destructor does
    // not run then.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "served-upload");
    password_ = "bench password";
    WriteText(dir_ / "password", password_);
    // The account's hash made the way a user makes one, so a login costs what it really costs.
    const std::string hash =
        Capture("'" + runner_ + "' --hash-password < '" + (dir_ / "password").string() + "'");
    const std::string key = Capture("'" + runner_ + "' --new-host-key");
    // The scripts pin this fingerprint, so it has to be derived from the same key that goes into
    // both ini files.
    fingerprint_ = Capture("echo '" + key + "' | '" + runner_ + "' --fingerprint");
    for (const char* name : {"data", "served-upload"}) {
      WriteText(dir_ / (std::string(name) + ".ini"),
                "[Runner]\nBackend=local\nRoot=" + (dir_ / name).string() +
                    "\nUserName=bench\nPasswordHash=" + hash + "\nHostKey=" + key + "\n");
    }
  }
  ~Bench() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do while an exception is unwinding.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  void Select(std::string filter) { filter_ = std::move(filter); }
  bool Selected(const std::string& name) const { return name.find(filter_) != std::string::npos; }

  // Runner: the script's body on the site of `served`; cp: `cp -r source target`.
  void Compare(const std::string& name, const std::string& served, const std::string& body,
               const fs::path& source, const fs::path& runnerTarget, const fs::path& cpTarget) {
    if (!Selected(name)) return;
    WriteText(dir_ / "script.txt",
              "option batch abort\r\noption confirm off\r\nopen sftp://bench:" + Encode(password_) +
                  "@localhost:22 -hostkey=\"" + fingerprint_ + "\"\r\n" + body +
                  "\r\nclose\r\nexit\r\n");
    double runner = 1e9, cp = 1e9;
    const std::vector<std::string> runnerCommand = {
        runner_, "/ini=" + (dir_ / (served + ".ini")).string(),
        "/log=" + (dir_ / "log.xml").string(), "/script=" + (dir_ / "script.txt").string()};
    const std::vector<std::string> cpCommand = {"cp", "-r", source.string(), cpTarget.string()};
    for (int round = 0; round < kRounds; ++round) {
      // Alternating which side goes first evens out what the other left in the caches.
      for (int side = 0; side < 2; ++side) {
        ClearTarget(runnerTarget);
        ClearTarget(cpTarget);
        if ((side + round) % 2 == 0) {
          runner = std::min(runner, Time(runnerCommand).seconds);
        } else {
          cp = std::min(cp, Time(cpCommand).seconds);
        }
      }
    }
    ClearTarget(runnerTarget);
    ClearTarget(cpTarget);
    std::printf("bench %s: ratio=%.2f target=%.1f (%.3fs vs %.3fs)\n", name.c_str(), runner / cp,
                kTarget, runner, cp);
    std::fflush(stdout);
  }

 private:
  static std::string Encode(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
  }
  fs::path dir_;
  std::string runner_;
  std::string password_;
  std::string fingerprint_;
  std::string filter_;
};

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  const fs::path dir = fs::absolute("runner-bench");
  if (FreeBytes(fs::absolute(".")) < 4.0 * (1 << 30)) {
    std::printf("bench runner-local: not run, less than 4 GiB free beside %s\n",
                dir.string().c_str());
    return 0;
  }
  try {
    Bench bench(dir);
    if (argc > 1) bench.Select(argv[1]);
    if (bench.Selected("runner-local-download-1gib") ||
        bench.Selected("runner-local-upload-1gib")) {
      WriteRandom(bench.Path("data/big.bin"), std::size_t(1) << 30);
    }
    if (bench.Selected("runner-local-download-5000x4kib") ||
        bench.Selected("runner-local-upload-5000x4kib")) {
      WriteRandomTree(bench.Path("data/small"), 10, 500, 4096);
    }
    fs::create_directories(bench.Path("dl-runner"));
    fs::create_directories(bench.Path("dl-cp"));
    fs::create_directories(bench.Path("served-cp"));

    bench.Compare("runner-local-download-1gib", "data",
                  "get \"/big.bin\" \"" + bench.Path("dl-runner").string() + "/\"",
                  bench.Path("data/big.bin"), bench.Path("dl-runner"), bench.Path("dl-cp/big.bin"));
    bench.Compare("runner-local-upload-1gib", "served-upload",
                  "put \"" + bench.Path("data/big.bin").string() + "\" \"/\"",
                  bench.Path("data/big.bin"), bench.Path("served-upload"),
                  bench.Path("served-cp/big.bin"));
    bench.Compare("runner-local-download-5000x4kib", "data",
                  "get \"/small\" \"" + bench.Path("dl-runner").string() + "/\"",
                  bench.Path("data/small"), bench.Path("dl-runner"), bench.Path("dl-cp/small"));
    bench.Compare("runner-local-upload-5000x4kib", "served-upload",
                  "put \"" + bench.Path("data/small").string() + "\" \"/\"",
                  bench.Path("data/small"), bench.Path("served-upload"),
                  bench.Path("served-cp/small"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench runner-local: %s\n", e.what());
    return 1;
  }
  return 0;
}
