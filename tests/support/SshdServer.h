#pragma once
// OpenSSH's sshd on 127.0.0.1 for tests that talk SFTP to a real server: a fresh host key, a free
// port and a dedicated local account with a fixed password. Needs root (the account) and Linux
// (/proc). Parallel test processes each run their own sshd but share the one account.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferrovane::test {

class SshdServer {
 public:
  static constexpr const char* kUser = "ferrovane-sftp";
  // A blank and a '#' so that a login only works when the password is passed on unmangled
  // (quoted in scripts, escaped in session URLs).
  static constexpr const char* kPassword = "open sesame#7";

  struct Options {
    // Passwords only through keyboard-interactive, which PAM's pam_unix answers.
    bool keyboardInteractiveOnly = false;
    // An OpenSSH public key line ("ssh-ed25519 AAAA... comment") allowed to log in.
    std::string authorizedKey;
    // Lets sessions run commands besides SFTP, for benchmarks that time a bare channel (`ssh
    // HOST cat FILE`) against this same server.
    bool allowCommands = false;
  };

  // Empty when sshd can be run here, otherwise why not; tests pass it to GTEST_SKIP().
  static std::optional<std::string> WhyUnavailable();

  // Starts sshd and returns once it listens. Throws std::runtime_error with sshd's own output when
  // it does not start.
  explicit SshdServer(Options options);
  // Not `Options options = {}`: Options' member initializers are usable only once this class is
  // complete.
  SshdServer();
  // Stops sshd with every connection it serves, removes the work folders and the private folder.
  ~SshdServer();
  SshdServer(const SshdServer&) = delete;
  SshdServer& operator=(const SshdServer&) = delete;

  std::string host() const { return "127.0.0.1"; }
  int port() const { return port_; }
  // The host key as an OpenSSH public key line without comment: "ssh-ed25519 AAAA...".
  const std::string& hostKey() const { return hostKey_; }
  // WinSCP's form with ssh-keygen's bit count: "ssh-ed25519 256 BASE64=".
  const std::string& fingerprint() const { return fingerprint_; }
  // As ssh-keygen prints it: "SHA256:BASE64" (no padding).
  const std::string& sha256() const { return sha256_; }
  // The account's home folder, where its SFTP sessions start. Not chrooted: remote paths are local
  // paths.
  const std::filesystem::path& home() const { return home_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  // What sshd has logged so far (LogLevel INFO: logins, refusals, errors), for failure messages.
  std::string log() const;

  // A fresh empty folder in home(), owned by the account and removed with the server. Tests work
  // in one of these: the home folder is shared with the other test processes.
  std::filesystem::path MakeWorkFolder();
  // Hands a file or a whole tree (tests create them as root) over to the account.
  void ChownToAccount(const std::filesystem::path& path) const;

  // Kills every connection of this sshd (SIGKILL, as a crash or a cut cable would end them); the
  // listener stays up. Other sshd instances serving the same account are not touched.
  void KillSessions();
  // Stops every connection's processes without ending them: the server falls silent, as a hung
  // server or a cable cut without a reset would. Stop() or KillSessions() ends them.
  void FreezeSessions();
  // Stops the listener and its connections. Idempotent.
  void Stop();

 private:
  void PrepareAccount();
  std::set<pid_t> StopSessionProcesses() const;
  void Launch();
  std::string Config() const;
  std::filesystem::path file(const char* name) const { return dir_ / name; }

  Options options_;
  std::filesystem::path dir_;  // config, host key, authorized_keys, log
  pid_t pid_ = -1;
  int port_ = 0;
  std::string hostKey_;
  std::string fingerprint_;
  std::string sha256_;
  std::filesystem::path home_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::vector<std::filesystem::path> workFolders_;
};

}  // namespace ferrovane::test
