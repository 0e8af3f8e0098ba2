// fv-watch-touch FOLDER: makes changes in FOLDER for watch tests, slowly enough that a caller's
// wait sees each one arrive while this program still runs. It creates a.txt, then b.txt, then
// renames a.txt to c.txt, pausing 300 ms before each step and once more before it ends. Exit code
// 0; 1 when a step fails, 2 without a folder argument.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

// The folder argument. On Windows it comes from the UTF-16 command line: the C runtime's argv is
// in the ANSI code page and would lose what that cannot hold.
std::filesystem::path FolderArgument([[maybe_unused]] char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::filesystem::path folder = wide != nullptr && count > 1 ? wide[1] : L"";
  LocalFree(wide);
  return folder;
#else
  return argv[1];
#endif
}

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
  const std::filesystem::path folder = FolderArgument(argv);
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
