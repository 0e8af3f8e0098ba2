// ferrovane-runner: runs WinSCP scripts against a served folder and writes WinSCP's XML log.

#include <malloc.h>
#include <sodium.h>
#include <sys/prctl.h>

#include <chrono>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "platform/TextFile.h"
#include "runner/Cancellation.h"
#include "runner/CopyTuning.h"
#include "runner/Interpreter.h"
#include "runner/KeyTools.h"
#include "runner/RunnerArguments.h"
#include "runner/RunnerError.h"
#include "runner/Secret.h"
#include "runner/SftpBackend.h"

namespace {

using namespace ferrovane::runner;

FileTime Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  return {seconds.count(),
          std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()};
}

std::string ReadStandardInput() {
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int RunScript(const RunnerArguments& args) {
  std::unique_ptr<XmlLog> log =
      args.log.empty() ? std::make_unique<XmlLog>() : std::make_unique<XmlLog>(args.log, Now());
  std::vector<std::string> lines;
  try {
    lines = ferrovane::platform::ReadTextLines(args.script).lines;
  } catch (const std::exception&) {
    const std::string message = "Cannot read the script file '" + args.script + "'.";
    log->WriteFailure({message});
    log->Finish();
    std::cerr << message << '\n';
    return 1;
  }
  InstallCancellation();
  Interpreter interpreter(*log, args.ini, ProcessEnvironment);
  const bool ok = interpreter.Run(lines);
  WipeStrings(lines);  // the open line holds the password
  log->Finish();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  RestartWithCopySetting(argv);
  // The runner holds passwords: no core dump may write them to disk, and no process of the same
  // user may read them through ptrace or /proc/PID/mem.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // libssh allocates a buffer per packet: kept below the mmap threshold, and the heap not given
  // back after each, they are reused rather than mapped, trimmed and faulted in again each time.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (sodium_init() < 0) {
    std::cerr << "Cannot initialise libsodium.\n";
    return 1;
  }
  try {
    const RunnerArguments args =
        ParseRunnerArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (args.mode) {
      case RunnerArguments::Mode::Help:
        std::cout << RunnerUsage();
        return 0;
      case RunnerArguments::Mode::HashPassword: {
        std::string password = ReadStandardInput();
        const std::string hash = HashPassword(password);
        WipeString(password);
        std::cout << hash << '\n';
        return 0;
      }
      case RunnerArguments::Mode::NewHostKey:
        std::cout << NewHostKeyLine() << '\n';
        return 0;
      case RunnerArguments::Mode::Fingerprint:
        std::cout << FingerprintOfKeyLine(ReadStandardInput()) << '\n';
        return 0;
      case RunnerArguments::Mode::HostKey:
        std::cout << FetchHostKeyFingerprint(args.server, RunnerSettings().timeoutSeconds) << '\n';
        return 0;
      case RunnerArguments::Mode::RunScript:
        return RunScript(args);
    }
  } catch (const RunnerError& e) {
    for (const std::string& line : e.lines()) std::cerr << line << '\n';
    std::cerr << "Try 'ferrovane-runner --help'.\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return 1;
}
