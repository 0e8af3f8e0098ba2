#include "RunnerCancel.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "RunnerProcess.h"

namespace ferrovane::test {

namespace fs = std::filesystem;

// The runner processes are told by their parent and their program file.
bool SignalChildRunners(int signal) {
  std::error_code ec;
  const fs::path runner = fs::canonical(RunnerPath(), ec);
  bool sent = false;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "PID (COMM) STATE PPID ...": COMM may hold blanks and parentheses, so read after the last
    // ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent != ::getpid() || fs::read_symlink(entry.path() / "exe", ec) != runner) continue;
    sent = ::kill(static_cast<pid_t>(std::atol(name.c_str())), signal) == 0 || sent;
  }
  return sent;
}

CancelWhenGrown::CancelWhenGrown(fs::path file, std::uintmax_t bytes)
    : watcher_([this, file = std::move(file), bytes] {
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        std::error_code ec;
        while (Clock::now() < giveUp) {
          if (fs::exists(file, ec) && fs::file_size(file, ec) >= bytes && !ec &&
              SignalChildRunners(SIGTERM)) {
            sent_ = Clock::now();
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }) {}

CancelWhenGrown::~CancelWhenGrown() {
  if (watcher_.joinable()) watcher_.join();
}

std::optional<CancelWhenGrown::Clock::time_point> CancelWhenGrown::Sent() {
  if (watcher_.joinable()) watcher_.join();
  return sent_;
}

}  // namespace ferrovane::test
