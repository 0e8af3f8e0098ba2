// fv-fake-runner: stands in for ferrovane-runner, taking its switches /ini=, /log= and /script=
// (case-insensitive, as separate arguments).
// With FV_FAKE_SCRIPTS=FOLDER it first copies the script into FOLDER as NNN-NAME (NNN counting
// the files already there), so a test sees every script although the caller deletes it after the
// run. Then:
//   FV_FAKE_EXEC=PROGRAM  replaces itself by PROGRAM with the same arguments (POSIX), or
//   FV_FAKE_LOG=FILE      writes FILE's bytes as the log, and ends with the exit code
//                         FV_FAKE_EXIT (0 when unset).
// With FV_FAKE_SLEEP=MS it first waits MS milliseconds, as a runner at work does.
// Without either it writes no log.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// The value of `/name=VALUE` among the arguments; empty when absent.
std::string SwitchValue(int argc, char** argv, std::string_view name) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() <= name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size(); ++k) {
      const char c = arg[k] >= 'A' && arg[k] <= 'Z' ? static_cast<char>(arg[k] + 32) : arg[k];
      same = same && c == name[k];
    }
    if (same) return std::string(arg.substr(name.size()));
  }
  return {};
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CopyScriptAside(const std::string& script, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::size_t count = 0;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) {
    ++count;
  }
  std::string number = std::to_string(count);
  number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
  std::ofstream(folder / (number + "-" + fs::path(script).filename().string()), std::ios::binary)
      << Slurp(script);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string script = SwitchValue(argc, argv, "/script=");
  if (const char* folder = std::getenv("FV_FAKE_SCRIPTS"); folder && !script.empty()) {
    CopyScriptAside(script, folder);
  }
#ifndef _WIN32
  if (const char* program = std::getenv("FV_FAKE_EXEC")) {
    argv[0] = const_cast<char*>(program);
    execv(program, argv);
    return 127;
  }
#endif
  if (const char* ms = std::getenv("FV_FAKE_SLEEP")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
  }
  const std::string log = SwitchValue(argc, argv, "/log=");
  if (const char* prepared = std::getenv("FV_FAKE_LOG"); prepared && !log.empty()) {
    std::ofstream(log, std::ios::binary | std::ios::trunc) << Slurp(prepared);
  }
  const char* code = std::getenv("FV_FAKE_EXIT");
  return code ? std::atoi(code) : 0;
}
