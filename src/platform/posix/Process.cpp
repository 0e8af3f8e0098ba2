#include "platform/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/CommandLine.h"

extern char** environ;

namespace ferrovane::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPumpInterval = std::chrono::milliseconds(100);
// A cancelled program gets this long to clean up after SIGTERM before SIGKILL ends it.
constexpr auto kTerminateGrace = std::chrono::seconds(2);

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

std::int32_t DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Reaps the child without blocking. True once it has ended; `result` then holds its outcome.
bool TryReap(pid_t pid, std::int32_t& result) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  result = r == pid ? DecodeStatus(status) : -1;
  return true;
}

// Ends a child on request: SIGTERM first, SIGKILL once the grace has run out.
class Termination {
 public:
  explicit Termination(pid_t pid) : pid_(pid) {}
  bool requested() const { return requested_; }
  void request() {
    if (requested_) return;
    requested_ = true;
    killAt_ = Clock::now() + kTerminateGrace;
    kill(pid_, SIGTERM);
  }
  void enforce() {
    if (requested_ && !killed_ && Clock::now() >= killAt_) {
      killed_ = true;
      kill(pid_, SIGKILL);
    }
  }

 private:
  pid_t pid_;
  bool requested_ = false;
  bool killed_ = false;
  Clock::time_point killAt_{};
};

// Waits for the child, pumping events on a fixed 100 ms beat so that slow pumps do not stretch
// the gaps, and serving the wake whenever it is signalled. A pidfd wakes us the moment the child
// ends; without one (old kernels) a short poll step keeps the delay small.
ProcessOutcome WaitPumping(pid_t pid, const std::function<void()>& pumpEvents,
                           const std::function<bool()>& cancelRequested, const WaitWake& wake) {
  const int pidfd = PidfdOpen(pid);
  auto nextPump = Clock::now() + kPumpInterval;
  std::int32_t result = -1;
  Termination termination(pid);
  while (!TryReap(pid, result)) {
    const auto now = Clock::now();
    termination.enforce();
    if (now >= nextPump) {
      if (pumpEvents) pumpEvents();
      if (cancelRequested && cancelRequested()) termination.request();
      nextPump = std::max(nextPump + kPumpInterval, Clock::now());
      continue;
    }
    auto untilPump = std::chrono::ceil<std::chrono::milliseconds>(nextPump - now).count();
    if (pidfd < 0) untilPump = std::min<long long>(untilPump, 5);
    pollfd fds[2];
    nfds_t count = 0;
    if (pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
    const nfds_t wakeAt = count;
    if (wake.serve) fds[count++] = {static_cast<int>(wake.handle), POLLIN, 0};
    if (poll(fds, count, static_cast<int>(untilPump)) > 0 && wakeAt < count &&
        (fds[wakeAt].revents & POLLIN) != 0) {
      wake.serve();
    }
  }
  if (pidfd >= 0) close(pidfd);
  ProcessOutcome outcome{true, result};
  outcome.cancelled = termination.requested();
  return outcome;
}

ProcessOutcome NotStarted(int error) {
  ProcessOutcome outcome;
  outcome.error = std::strerror(error);
  return outcome;
}

}  // namespace

ProcessOutcome StartAndWait(const std::string& /*verb*/, const std::string& program,
                            const std::string& parameters, const std::string& workingFolder,
                            std::uint16_t /*showCommand*/, bool wait,
                            const std::function<void()>& pumpEvents,
                            const std::function<bool()>& cancelRequested, const WaitWake& wake) {
  if (program.empty()) return NotStarted(ENOENT);
  // The working folder change happens before exec, so a relative program path is resolved here,
  // against the caller's folder, as the Windows shell does.
  std::string file = program;
  const bool hasSlash = program.find('/') != std::string::npos;
  if (hasSlash) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(program, ec);
    if (ec) return NotStarted(ec.value());
    file = absolute.string();
  }

  std::vector<std::string> args = SplitWindowsCommandLine(parameters);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  // Told apart from a missing program: the child's failed change of folder gives the same error.
  if (!workingFolder.empty() && access(workingFolder.c_str(), X_OK) != 0) {
    ProcessOutcome outcome = NotStarted(errno);
    outcome.error = "cannot enter the folder \"" + workingFolder + "\": " + outcome.error;
    return outcome;
  }
  if (!workingFolder.empty()) {
    if (const int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
        rc != 0) {
      return NotStarted(rc);
    }
  }
  // The child starts with default signal handling and nothing blocked, whatever the GUI has set.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int rc =
      hasSlash
          ? posix_spawn(&pid, file.c_str(), &setup.actions, &setup.attr, argv.data(), environ)
          : posix_spawnp(&pid, file.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return NotStarted(rc);

  if (!wait) {
    // Nobody waits for this child; reap it in the background so it does not linger as a zombie.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return {true, 0};
  }
  return WaitPumping(pid, pumpEvents, cancelRequested, wake);
}

}  // namespace ferrovane::platform
