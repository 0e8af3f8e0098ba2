// fv-child: a stand-in program for process tests.
// With FV_CHILD_DUMP=FILE in its environment it first writes its working folder and then each of
// its arguments, one per line, into FILE (UTF-8); with FV_CHILD_PROBE=PATH as well it adds one
// more line, "present" or "absent", telling whether PATH exists while it runs.
// Then it runs as commands its arguments and after them the blank-separated words of
// FV_CHILD_COMMANDS (for callers that fix the arguments), in order:
//   sleep MS    waits MS milliseconds
//   exit N      ends with exit code N
//   signal N    ends killed by signal N (POSIX)
//   crash       ends as a crashed program does: killed by SIGSEGV on POSIX (no core file), by an
//               unhandled access violation (exit code 0xC0000005) on Windows
//   deaf        ignores SIGTERM from now on (POSIX)
// Any other word is ignored; without "exit" the code is 0. With FV_CHILD_STAMP=FILE it writes the
// monotonic clock's reading in nanoseconds into FILE as the very last thing before it ends.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

[[noreturn]] void End(int code) {
  if (const char* stamp = std::getenv("FV_CHILD_STAMP")) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::ofstream(stamp, std::ios::trunc)
        << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  }
  std::_Exit(code);  // no exit handlers (a sanitizer's leak check) between the stamp and the end
}

#ifdef _WIN32
// Installed just before the crash: the last-chance handler then ends the program with the
// exception's code as its exit code, without Windows' error report box or the debugger wine would
// start (whose crash window waits for a click on a desktop).
LONG WINAPI EndWithoutReport(EXCEPTION_POINTERS*) {
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

[[noreturn]] void Crash() {
#ifdef _WIN32
  SetUnhandledExceptionFilter(&EndWithoutReport);
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  signal(SIGSEGV, SIG_DFL);
  raise(SIGSEGV);
#endif
  std::_Exit(99);  // not reached
}

#ifdef _WIN32
std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}
#endif

std::string WorkingFolder() {
#ifdef _WIN32
  return Utf8(std::filesystem::current_path().wstring());
#else
  return std::filesystem::current_path().string();
#endif
}

// The arguments as the program got them. On Windows they come from the UTF-16 command line:
// the C runtime's argv is in the ANSI code page and would lose what that cannot hold.
std::vector<std::string> Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  std::vector<std::string> words;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) {
    words.push_back(Utf8(wide[i]));
  }
  LocalFree(wide);
  return words;
#else
  return {argv + 1, argv + argc};
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words = Arguments(argc, argv);
  if (const char* dump = std::getenv("FV_CHILD_DUMP")) {
    std::ofstream out(dump, std::ios::binary | std::ios::trunc);
    out << WorkingFolder() << '\n';
    for (const auto& w : words) out << w << '\n';
    if (const char* probe = std::getenv("FV_CHILD_PROBE")) {
      out << (std::filesystem::exists(probe) ? "present" : "absent") << '\n';
    }
  }
  if (const char* commands = std::getenv("FV_CHILD_COMMANDS")) {
    std::istringstream in(commands);
    for (std::string w; in >> w;) words.push_back(w);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& command = words[i];
    if (command == "crash") Crash();
#ifndef _WIN32
    if (command == "deaf") signal(SIGTERM, SIG_IGN);
#endif
    if (i + 1 == words.size()) break;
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
