// fv-watch-touch FOLDER: makes changes in FOLDER for watch tests, slowly enough that a caller's
// wait sees each one arrive while this program still runs. It creates a.txt, then b.txt, then
// renames a.txt to c.txt, pausing 300 ms before each step and once more before it ends. Exit code
// 0; 1 when a step fails, 2 without a folder argument.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

void Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

bool Create(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "watch\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fv-watch-touch FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  Pause();
  if (!Create(folder / "a.txt")) return 1;
  Pause();
  if (!Create(folder / "b.txt")) return 1;
  Pause();
  std::error_code error;
  std::filesystem::rename(folder / "a.txt", folder / "c.txt", error);
  if (error) return 1;
  Pause();
  return 0;
}
