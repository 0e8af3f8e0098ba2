#include "SshdServer.h"

// The SFTP tests are built only where the runner is, which excludes Windows.
#ifndef _WIN32

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "AccountLock.h"
#include "TempDir.h"

extern char** environ;

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSshd = "/usr/sbin/sshd";  // sshd refuses to start by a relative path
constexpr const char* kUseradd = "/usr/sbin/useradd";
constexpr const char* kChpasswd = "/usr/sbin/chpasswd";
constexpr auto kStartTimeout = 10s;
constexpr int kLaunchAttempts = 5;

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Runs a program (searched on PATH unless absolute) with `input` on its standard input and returns
// its standard output and error together. Throws unless it exits with 0.
std::string Run(const std::vector<std::string>& command, const std::string& input = {}) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error(SystemError("pipe"));
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    throw std::runtime_error(SystemError("pipe"));
  }
  // The input goes into the pipe before the program starts, so no write can meet a closed pipe
  // (SIGPIPE). The short inputs here fit the pipe's buffer.
  const bool written = write(in[1], input.data(), input.size()) == ssize_t(input.size());
  close(in[1]);

  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = -1;
  const int spawned =
      written ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) : EPIPE;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot run " + Join(command) + ": " + std::strerror(spawned));
  }

  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(Join(command) + " failed (wait status " + std::to_string(status) +
                             "): " + output);
  }
  return output;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

int PickFreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(SystemError("socket"));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
  close(fd);
  if (!ok) throw std::runtime_error(SystemError("no free port on 127.0.0.1"));
  return ntohs(addr.sin_port);
}

struct ProcessInfo {
  pid_t parent = 0;
  char state = '?';
};

std::map<pid_t, ProcessInfo> ReadProcesses() {
  std::map<pid_t, ProcessInfo> processes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;  // gone meanwhile
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    ProcessInfo info;
    rest >> info.state >> info.parent;
    processes[pid_t(std::stoi(name))] = info;
  }
  return processes;
}

std::vector<pid_t> Descendants(pid_t root, const std::map<pid_t, ProcessInfo>& processes) {
  std::vector<pid_t> found = {root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, info] : processes) {
      if (info.parent == found[i]) found.push_back(pid);
    }
  }
  found.erase(found.begin());
  return found;
}

// Whether process `pid` holds a socket listening on 127.0.0.1:port. A plain connect would also
// succeed when a parallel test's sshd got the port first and ours is about to fail on it.
bool ListensOn(pid_t pid, int port) {
  std::ifstream table("/proc/net/tcp");
  std::set<std::string> inodes;
  std::string line;
  std::getline(table, line);  // heading
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (local == wanted && state == "0A") inodes.insert("socket:[" + inode + "]");
  }
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (inodes.count(fs::read_symlink(fd.path(), ec).string()) != 0) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> SshdServer::WhyUnavailable() {
  if (geteuid() != 0) return "needs root: the server logs in to a local account it creates";
  for (const char* program : {kSshd, kUseradd, kChpasswd}) {
    if (access(program, X_OK) != 0) return std::string("no ") + program;
  }
  if (!OnPath("ssh-keygen")) return "no ssh-keygen on PATH";
  return std::nullopt;
}

SshdServer::SshdServer(Options options) : options_(std::move(options)) {
  if (const auto why = WhyUnavailable()) throw std::runtime_error(*why);
  PrepareAccount();
  std::string pattern = (fs::temp_directory_path() / "ferrovane-sshd-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(SystemError("mkdtemp"));
  dir_ = pattern;
  try {
    // sshd reads authorized_keys as the account.
    fs::permissions(dir_, fs::perms(0755));
    Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", file("host_key")});
    std::istringstream publicKey(ReadFile(file("host_key.pub")));
    std::string type, blob;
    publicKey >> type >> blob;
    hostKey_ = type + " " + blob;
    // "256 SHA256:BASE64 comment (ED25519)"
    std::istringstream listed(Run({"ssh-keygen", "-lf", file("host_key.pub")}));
    std::string bits;
    listed >> bits >> sha256_;
    if (bits.empty() || sha256_.rfind("SHA256:", 0) != 0) {
      throw std::runtime_error("unexpected ssh-keygen -l output: " + listed.str());
    }
    std::string checksum = sha256_.substr(sha256_.find(':') + 1);
    checksum.append((4 - checksum.size() % 4) % 4, '=');
    fingerprint_ = type + " " + bits + " " + checksum;

    if (!options_.authorizedKey.empty()) {
      WriteFile(file("authorized_keys"), options_.authorizedKey + "\n");
    }
    // sshd confines its unprivileged half there and refuses to start without it.
    if (mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error(SystemError("cannot create /run/sshd"));
    }
    Launch();
  } catch (...) {
    Stop();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    throw;
  }
}

SshdServer::SshdServer() : SshdServer(Options{}) {}

SshdServer::~SshdServer() {
  Stop();
  std::error_code ignored;
  for (const fs::path& folder : workFolders_) fs::remove_all(folder, ignored);
  fs::remove_all(dir_, ignored);
}

void SshdServer::PrepareAccount() {
  const AccountLock lock;
  if (getpwnam(kUser) == nullptr) Run({kUseradd, "-m", "-s", "/bin/sh", kUser});
  Run({kChpasswd}, std::string(kUser) + ":" + kPassword + "\n");
  const passwd* account = getpwnam(kUser);
  if (account == nullptr) throw std::runtime_error(std::string("no account ") + kUser);
  uid_ = account->pw_uid;
  gid_ = account->pw_gid;
  home_ = account->pw_dir;
  fs::create_directories(home_);
  if (chown(home_.c_str(), uid_, gid_) != 0) {
    throw std::runtime_error(SystemError("cannot chown " + home_.string()));
  }
}

std::string SshdServer::Config() const {
  const bool kbd = options_.keyboardInteractiveOnly;
  std::ostringstream config;
  config << "ListenAddress 127.0.0.1\n"
         << "Port " << port_ << "\n"
         << "HostKey " << file("host_key").string() << "\n"
         << "PidFile none\n"
         // With PAM, pam_unix asks for the password by keyboard-interactive; without it sshd
         // checks /etc/shadow itself for the password method.
         << "UsePAM " << (kbd ? "yes" : "no") << "\n"
         << "PasswordAuthentication " << (kbd ? "no" : "yes") << "\n"
         << "KbdInteractiveAuthentication " << (kbd ? "yes" : "no") << "\n"
         << "PubkeyAuthentication yes\n"
         << "AuthorizedKeysFile " << file("authorized_keys").string() << "\n"
         << "StrictModes no\n"  // the key file lies in root's temporary folder
         << "AllowUsers " << kUser << "\n"
         << "PermitRootLogin no\n"
         << "Subsystem sftp internal-sftp\n"
         << (options_.allowCommands ? "" : "ForceCommand internal-sftp\n")
         // Benchmarks and parallel transfers open many connections at once.
         << "MaxStartups 100:30:200\n"
         << "MaxSessions 50\n"
         << "LogLevel INFO\n";
  return config.str();
}

void SshdServer::Launch() {
  const std::string config = file("sshd_config").string();
  for (int attempt = 1; attempt <= kLaunchAttempts; ++attempt) {
    port_ = PickFreePort();
    WriteFile(config, Config());
    std::vector<std::string> args = {kSshd, "-D", "-e", "-f", config};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int logFd =
        open(file("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) throw std::runtime_error(SystemError("cannot create sshd's log"));
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullFd < 0) {
      close(logFd);
      throw std::runtime_error(SystemError("cannot open /dev/null"));
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies takes the listener with it. The signal comes when the forking thread
      // ends, so servers are started from a thread that outlives them.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      dup2(nullFd, 0);
      dup2(logFd, 1);
      dup2(logFd, 2);
      // A client's pipe left open in sshd would keep that client from ever seeing end of input.
      close_range(3, ~0U, 0);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(logFd);
    close(nullFd);
    if (pid_ < 0) throw std::runtime_error(SystemError("fork"));

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (ListensOn(pid_, port_)) return;
      if (std::chrono::steady_clock::now() > deadline) {
        Stop();
        throw std::runtime_error("sshd did not listen on port " + std::to_string(port_) +
                                 " within 10 s: " + log());
      }
      std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
    // Another process took the port between our look-up and sshd's bind: try another.
    if (log().find("Address already in use") == std::string::npos || attempt == kLaunchAttempts) {
      throw std::runtime_error("sshd did not start (wait status " + std::to_string(status) +
                               "): " + log());
    }
  }
}

std::string SshdServer::log() const {
  try {
    return ReadFile(file("log"));
  } catch (const std::exception& e) {
    return e.what();
  }
}

fs::path SshdServer::MakeWorkFolder() {
  std::string pattern = (home_ / "work-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(SystemError("mkdtemp"));
  workFolders_.push_back(pattern);
  ChownToAccount(pattern);
  return pattern;
}

void SshdServer::ChownToAccount(const fs::path& path) const {
  auto hand = [this](const fs::path& p) {
    if (lchown(p.c_str(), uid_, gid_) != 0) {
      throw std::runtime_error(SystemError("cannot chown " + p.string()));
    }
  };
  hand(path);
  if (fs::is_directory(fs::symlink_status(path))) {
    for (const auto& entry : fs::recursive_directory_iterator(path)) hand(entry.path());
  }
}

std::set<pid_t> SshdServer::StopSessionProcesses() const {
  // Each connection runs in a session of its own (sshd calls setsid), so only the parent links
  // find them. Stop them all before killing any: a killed parent hands its children to init,
  // out of reach, and a stopped one forks no more.
  std::set<pid_t> stopped;
  for (bool more = true; more;) {
    more = false;
    for (const pid_t pid : Descendants(pid_, ReadProcesses())) {
      if (stopped.insert(pid).second) {
        kill(pid, SIGSTOP);
        more = true;
      }
    }
  }
  return stopped;
}

void SshdServer::FreezeSessions() {
  if (pid_ > 0) StopSessionProcesses();
}

void SshdServer::KillSessions() {
  if (pid_ <= 0) return;
  const std::set<pid_t> stopped = StopSessionProcesses();
  for (const pid_t pid : stopped) kill(pid, SIGKILL);

  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (bool alive = true; alive && std::chrono::steady_clock::now() < deadline;) {
    const auto processes = ReadProcesses();
    alive = false;
    for (const pid_t pid : stopped) {
      const auto found = processes.find(pid);
      alive = alive || (found != processes.end() && found->second.state != 'Z');
    }
    if (alive) std::this_thread::sleep_for(5ms);
  }
}

void SshdServer::Stop() {
  if (pid_ <= 0) return;
  // Stopped, the listener accepts no new connection while the current ones are killed; once it
  // has exited its connections could no longer be found.
  kill(pid_, SIGSTOP);
  KillSessions();
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace ferrovane::test

#endif
