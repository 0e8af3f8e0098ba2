/*
 * Runs commands as child processes, times them, captures their output and makes the test data they
 * work on. A timed run goes through Spawn, which starts the program directly and waits for it;
 * Capture goes through a shell instead, so its text may use quotes, pipes and redirection.
 * Failures of a timed run, a capture or a write are thrown as std::runtime_error, while Spawn
 * itself returns -1 and FreeBytes 0. The random data comes from libsodium, so the caller must run
 * sodium_init first.
 */
#include "BenchTools.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ferrovane::bench {

namespace fs = std::filesystem;

namespace {

// The peak resident memory of a running process's own image. wait4's figure would not do: a
// child made by posix_spawn shares its parent's memory until exec, and that peak counts too.
long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line reads like "VmHWM:   5120 kB": 6 skips the label, and atol skips the blanks and
    // stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  // A child that has exited but is not yet reaped has no such line, so this 0 must go through the
  // caller's max to keep earlier samples.
  return 0;
}

}  // namespace

int Spawn(const std::vector<std::string>& args, long* peakKiB) {
  // argv needs writable char pointers, and they point into these copies, which must stay unchanged
  // until the spawn.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // What the programs print (sftp's progress lines) is not part of the measurement.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (peakKiB == nullptr) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Sampled until the end: the image's own high-water mark only grows.
    *peakKiB = 0;
    // WNOHANG gives 0 while the child still runs; the call that ends the loop has also reaped it
    // and filled status.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      *peakKiB = std::max(*peakKiB, PeakKiB(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Timed Time(const std::vector<std::string>& args, bool samplePeak) {
  ::sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::sync();
  Timed timed;
  const auto start = std::chrono::steady_clock::now();
  const int rc = Spawn(args, samplePeak ? &timed.peakKiB : nullptr);
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0) throw std::runtime_error("failed: " + args[0] + " " + args.back());
  return timed;
}

std::string Capture(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // The exit status is known only here, so output already read is dropped when the command fails.
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Streams do not throw by default; the flush brings out a failed open as well as a failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WriteRandom(const fs::path& path, std::size_t bytes) {
  std::vector<unsigned char> block(std::min<std::size_t>(bytes, std::size_t(1) << 24));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // With 40 MiB the blocks are 16, 16 and 8 MiB: the last write is cut to bytes - done, and done
  // then passes the end. Zero bytes leave an empty file.
  for (std::size_t done = 0; done < bytes; done += block.size()) {
    randombytes_buf(block.data(), block.size());
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(std::min(block.size(), bytes - done)));
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WriteRandomTree(const fs::path& root, int folders, int files, std::size_t bytes) {
  for (int folder = 0; folder < folders; ++folder) {
    const fs::path sub = root / ("f" + std::to_string(folder));
    fs::create_directories(sub);
    for (int file = 0; file < files; ++file) {
      WriteRandom(sub / (std::to_string(file) + ".bin"), bytes);
    }
  }
}

void ClearTarget(const fs::path& target) {
  if (fs::is_directory(target)) {
    for (const auto& entry : fs::directory_iterator(target)) fs::remove_all(entry.path());
  } else {
    // A target that does not exist yet is no error: remove just returns false.
    fs::remove(target);
  }
}

double FreeBytes(const fs::path& path) {
  struct statvfs info {};
  // Reporting 0 makes callers that need a minimum skip their run.
  if (::statvfs(path.c_str(), &info) != 0) return 0;
  return double(info.f_bavail) * double(info.f_frsize);
}

}  // namespace ferrovane::bench
