#include "RunnerCancel.h"

#include <csignal>

#include "RunnerProcess.h"

namespace ferrovane::test {

namespace fs = std::filesystem;

CancelWhenGrown::CancelWhenGrown(fs::path file, std::uintmax_t bytes)
    : CancelWhenGrown([file = std::move(file), bytes] {
        std::error_code ec;
        return fs::exists(file, ec) && fs::file_size(file, ec) >= bytes && !ec;
      }) {}

CancelWhenGrown::CancelWhenGrown(std::function<bool()> ready)
    : watcher_([this, ready = std::move(ready)] {
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while (!stop_ && Clock::now() < giveUp) {
          if (ready() && SignalChildRunners(SIGTERM)) {
            sent_ = Clock::now();
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }) {}

CancelWhenGrown::~CancelWhenGrown() {
  Sent();
}

std::optional<CancelWhenGrown::Clock::time_point> CancelWhenGrown::Sent() {
  stop_ = true;
  if (watcher_.joinable()) watcher_.join();
  return sent_;
}

}  // namespace ferrovane::test
