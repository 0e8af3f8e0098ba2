// fv-child: a stand-in program for process tests.
// With FV_CHILD_DUMP=FILE in its environment it first writes its working folder and then each of
// its arguments, one per line, into FILE; with FV_CHILD_PROBE=PATH as well it adds one more line,
// "present" or "absent", telling whether PATH exists while it runs.
// Then it runs as commands its arguments and after them the blank-separated words of
// FV_CHILD_COMMANDS (for callers that fix the arguments), in order:
//   sleep MS    waits MS milliseconds
//   exit N      ends with exit code N
//   signal N    ends killed by signal N
// Any other word is ignored; without "exit" the code is 0. With FV_CHILD_STAMP=FILE it writes the
// monotonic clock's reading in nanoseconds into FILE as the very last thing before it ends.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void End(int code) {
  if (const char* stamp = std::getenv("FV_CHILD_STAMP")) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::ofstream(stamp, std::ios::trunc)
        << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  }
  _exit(code);  // no exit handlers (a sanitizer's leak check) between the stamp and the end
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (const char* dump = std::getenv("FV_CHILD_DUMP")) {
    std::ofstream out(dump, std::ios::binary | std::ios::trunc);
    out << std::filesystem::current_path().string() << '\n';
    for (const auto& w : words) out << w << '\n';
    if (const char* probe = std::getenv("FV_CHILD_PROBE")) {
      out << (std::filesystem::exists(probe) ? "present" : "absent") << '\n';
    }
  }
  if (const char* commands = std::getenv("FV_CHILD_COMMANDS")) {
    std::istringstream in(commands);
    for (std::string w; in >> w;) words.push_back(w);
  }
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& command = words[i];
    const int value = std::atoi(words[i + 1].c_str());
    if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(value));
      ++i;
    } else if (command == "exit") {
      End(value);
    } else if (command == "signal") {
      signal(value, SIG_DFL);
      raise(value);
      return 99;  // not reached when the signal ends the program
    }
  }
  End(0);
}
