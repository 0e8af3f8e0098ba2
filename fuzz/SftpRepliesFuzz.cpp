// The SFTP backend against a server whose every reply comes from the input (FakeSftpServer.h
// tells how the input is cut into replies). A session's calls either fail with a RunnerError or
// give results that hold whatever the server said; a download never leaves a part file, nor a
// changed local file when it fails.

#include <sys/stat.h>
#include <sys/time.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeSftpServer.h"
#include "FuzzSupport.h"
#include "runner/HostKey.h"
#include "runner/PartFile.h"
#include "runner/RemotePath.h"
#include "runner/RunnerError.h"
#include "runner/RunnerIni.h"
#include "runner/ServerSilence.h"
#include "runner/SftpBackend.h"

namespace fuzz = ferrovane::fuzz;
using namespace ferrovane::runner;

namespace {

constexpr std::string_view kEarlier = "what the local file held before";
constexpr std::string_view kUploaded = "uploaded by the fuzz target\n";

// libFuzzer's -timeout runs on SIGALRM and ITIMER_REAL, which the backend's silence timer takes
// over while it waits for the server; given back after each input, a loop that runs away outside
// those waits is still caught.
class AlarmKeeper {
 public:
  AlarmKeeper() {
    ::sigaction(SIGALRM, nullptr, &action_);
    ::getitimer(ITIMER_REAL, &timer_);
  }
  ~AlarmKeeper() {
    ::sigaction(SIGALRM, &action_, nullptr);
    ::setitimer(ITIMER_REAL, &timer_, nullptr);
  }
  AlarmKeeper(const AlarmKeeper&) = delete;
  AlarmKeeper& operator=(const AlarmKeeper&) = delete;

 private:
  struct sigaction action_ {};
  itimerval timer_{};
};

bool IsResolved(const std::string& path) {
  if (path == "/") return true;
  if (path.empty() || path.front() != '/' || path.back() == '/') return false;
  return (path + "/").find("//") == std::string::npos &&
         (path + "/").find("/./") == std::string::npos &&
         (path + "/").find("/../") == std::string::npos;
}

class Session {
 public:
  Session(SftpBackend& backend, bool passwordInInput)
      : backend_(backend), passwordInInput_(passwordInInput) {}

  // Runs `step`; a RunnerError is the expected failure, but its lines never give the password
  // away (unless the server's own text, the input, holds it), and it is never a silent server
  // while the fake one has answered every request (FakeSftpServer::sentRaw).
  template <typename Step>
  bool Try(Step step) {
    try {
      step();
      return true;
    } catch (const RunnerError& error) {
      for (const std::string& line : error.lines()) {
        FUZZ_CHECK(passwordInInput_ || line.find(fuzz::FakeSftpServer::kPassword) == line.npos);
      }
      FUZZ_CHECK(fuzz::FakeSftpServer::Instance().sentRaw() || !ServerFellSilent());
      return false;
    }
  }

  void Run() {
    std::string start;
    if (!Try([&] { start = backend_.Open(Target()); })) return;
    FUZZ_CHECK(IsResolved(start));
    Try([&] { CheckListing(backend_.List(start)); });

    const std::string remoteFile = RemoteJoin(start, "file");
    RemoteEntry file;
    file.size = 5;  // what a download plans with when the stat failed
    Try([&] { file = backend_.Stat(remoteFile); });
    Try([&] { backend_.StatIfExists(RemoteJoin(start, "gone")); });
    Download(remoteFile, file);
    Try([&] {
      const std::string local = fuzz::ScratchPath("upload");
      fuzz::WriteScratch(local, kUploaded);
      FUZZ_CHECK(backend_.Upload(local, RemoteJoin(start, "up.txt")) == kUploaded.size());
    });
    Try([&] { backend_.MakeDirectory(RemoteJoin(start, "new")); });
  }

 private:
  static OpenTarget Target() {
    static const std::string fingerprint =
        Sha256Fingerprint(PublicKeyFromBase64(fuzz::FakeSftpServer::Instance().hostKeyBase64()));
    OpenTarget target;
    target.user = fuzz::FakeSftpServer::kUser;
    target.password = fuzz::FakeSftpServer::kPassword;
    target.hasPassword = true;
    target.host = "127.0.0.1";
    target.port = fuzz::FakeSftpServer::Instance().port();
    target.hostKey = fingerprint;
    return target;
  }

  // "." and ".." first, the rest in name order; every name one a local folder can hold.
  static void CheckListing(const std::vector<RemoteEntry>& entries) {
    bool pastDots = false;
    const std::string* previous = nullptr;
    for (const RemoteEntry& entry : entries) {
      const std::string& name = entry.name;
      FUZZ_CHECK(!name.empty() && name.find('/') == name.npos && name.find('\0') == name.npos);
      const bool dot = name == "." || name == "..";
      FUZZ_CHECK(!(dot && pastDots));
      if (dot) continue;
      pastDots = true;
      FUZZ_CHECK(previous == nullptr || *previous <= name);
      previous = &name;
    }
  }

  void Download(const std::string& remoteFile, const RemoteEntry& file) {
    const std::string local = fuzz::ScratchPath("download");
    fuzz::WriteScratch(local, kEarlier);
    std::uint64_t bytes = 0;
    if (Try([&] { bytes = backend_.Download(remoteFile, file, local); })) {
      struct stat st {};
      FUZZ_CHECK(::lstat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode));
      FUZZ_CHECK(static_cast<std::uint64_t>(st.st_size) == bytes);
    } else {
      FUZZ_CHECK(fuzz::ReadScratch(local) == kEarlier);
    }
    FUZZ_CHECK(!std::filesystem::exists(PartFileName(local)));
  }

  SftpBackend& backend_;
  bool passwordInInput_;
};

}  // namespace

// libssh 0.10 leaks on some malformed replies (sftp_open keeps a HANDLE reply whose handle it
// cannot read). libssh has no frame pointers, so a leak's stack ends in it and only the module
// tells those apart; this code's own allocations are still checked, and the libssh objects the
// backend holds are freed by owners of their own.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libssh.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FakeSftpServer& server = fuzz::FakeSftpServer::Instance();
  const std::string_view input = fuzz::AsText(data, size);
  const AlarmKeeper alarm;
  server.Expect(input);
  {
    RunnerSettings settings;
    // The fake server is never slow: a wait this long is the client's own doing, and costs the
    // input no more than this.
    settings.timeoutSeconds = 2;
    SftpBackend backend(settings);
    Session(backend, input.find(fuzz::FakeSftpServer::kPassword) != input.npos).Run();
    backend.Close();
  }
  // The next input's connection must not meet this one's replies.
  server.AwaitEnd();
  return 0;
}
