/*
 * Runs a command in a forked child and collects its exit status and output. RunChild prepares the
 * output files, the argument list and the environment in the parent, and the child then only
 * rewires its descriptors, changes account and folder, and executes the program. The parent polls
 * until the child ends or the time-out passes, and reads the two files afterwards. Files rather
 * than pipes mean that a child with much output never blocks on a reader.
 */
#include "AccountProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TempDir.h"

extern char** environ;

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

// The pointers lead into the strings of `words`, so that vector must outlive the result and stay
// unchanged. The null at the end is what exec takes as the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec only async-signal-safe calls: everything is prepared beforehand.
[[noreturn]] void BecomeChild(char* const* argv, char* const* envp, const ChildOptions& options,
                              int out, int err) {
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
  if (options.account) {
    // Groups first: once the user is changed they can no longer be.
    if (setgroups(0, nullptr) != 0 || setgid(options.account->gid) != 0 ||
        setuid(options.account->uid) != 0) {
      _exit(126);
    }
  }
  // Done after the account change, so the account itself must be able to enter the folder.
  if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(126);
  // The search uses the PATH of this process, not the one in envp. Exec returns only on failure,
  // which the parent sees as exit code 127, not as an exception.
  execvpe(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

ProcessResult RunChild(const std::vector<std::string>& command, const ChildOptions& options) {
  TempDir io;  // root's own: the child writes through descriptors it inherits
  const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0 || err < 0) {
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    throw std::runtime_error("cannot create the output files of " + command.front());
  }
  std::vector<std::string> args = command;
  std::vector<std::string> environment;
  if (options.environment) {
    environment = *options.environment;
  } else {
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  }
  const std::vector<char*> argv = Pointers(args);
  const std::vector<char*> envp = Pointers(environment);

  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 clears close-on-exec on the copies 1 and 2 only.
    BecomeChild(argv.data(), envp.data(), options, out, err);
  }
  // Saved at once, since the close calls may overwrite errno.
  const int forkError = errno;
  close(out);
  close(err);
  if (pid < 0) {
    throw std::runtime_error("cannot start " + command.front() + ": " + std::strerror(forkError));
  }

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The wait collects the killed child, so no zombie stays and status holds how it ended.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ProcessResult result;
  // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives -9.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  result.out = ReadFile(io / "out");
  result.err = ReadFile(io / "err");
  return result;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace ferrovane::test
