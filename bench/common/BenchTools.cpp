#include "BenchTools.h"

#include <sodium.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ferrovane::bench {

namespace fs = std::filesystem;

int Spawn(const std::vector<std::string>& args, long* peakKiB) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Timed Time(const std::vector<std::string>& args) {
  ::sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::sync();
  Timed timed;
  const auto start = std::chrono::steady_clock::now();
  const int rc = Spawn(args, &timed.peakKiB);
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
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WriteRandom(const fs::path& path, std::size_t bytes) {
  std::vector<unsigned char> block(std::min<std::size_t>(bytes, std::size_t(1) << 24));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
    fs::remove(target);
  }
}

double FreeBytes(const fs::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return 0;
  return double(info.f_bavail) * double(info.f_frsize);
}

}  // namespace ferrovane::bench
