// The sshd fixture itself, checked with OpenSSH's own clients: logins by key and by password, the
// host key it reports, and connections it kills.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FileTree.h"
#include "RunnerIni.h"
#include "SshdServer.h"
#include "TempDir.h"

extern char** environ;

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// A client program with a socket on its standard input (a write after the client has died must
// not raise SIGPIPE) and its output and errors together in one file.
class Client {
 public:
  explicit Client(std::vector<std::string> args, std::vector<std::string> env = {}) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    input_ = sockets[0];
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());  // found before the inherited
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, (io_ / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  }
  ~Client() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(input_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Send(const std::string& text) { send(input_, text.data(), text.size(), MSG_NOSIGNAL); }

  bool WaitForOutput(const std::string& text) const {
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
      if (output().find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Ends the input and waits for the exit code (-N when killed by signal N); killed after 30 s.
  int Finish() {
    shutdown(input_, SHUT_WR);
    int status = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         waitpid(pid_, &status, WNOHANG) == 0; std::this_thread::sleep_for(10ms)) {
      if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  std::string output() const { return ReadFile(io_ / "out"); }

 private:
  TempDir io_;
  pid_t pid_ = -1;
  int input_ = -1;
};

class SshdServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = SshdServer::WhyUnavailable()) GTEST_SKIP() << *why;
    Client keygen({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key()});
    ASSERT_EQ(keygen.Finish(), 0) << keygen.output();
  }

  std::string key() const { return (dir_ / "id").string(); }
  std::string publicKey() const { return ReadFile(dir_ / "id.pub"); }

  // OpenSSH's sftp as the account, trusting only the server's own host key. In batch mode it
  // stops at the first failing command; otherwise it may ask for a password.
  std::vector<std::string> Sftp(const SshdServer& server, std::vector<std::string> extra = {},
                                bool batch = true) const {
    std::vector<std::string> args = {"sftp"};
    if (batch) args.insert(args.end(), {"-b", "-"});
    args.insert(args.end(), {"-P", std::to_string(server.port())});
    return WithOptions(server, args, extra);
  }

  std::vector<std::string> Ssh(const SshdServer& server, std::vector<std::string> extra) const {
    return WithOptions(server, {"ssh", "-T", "-p", std::to_string(server.port())}, extra);
  }

  TempDir dir_;

 private:
  std::vector<std::string> WithOptions(const SshdServer& server, std::vector<std::string> args,
                                       const std::vector<std::string>& extra) const {
    const fs::path knownHosts = dir_ / ("known_hosts-" + std::to_string(server.port()));
    WriteFile(knownHosts,
              "[127.0.0.1]:" + std::to_string(server.port()) + " " + server.hostKey() + "\n");
    args.insert(args.end(), {"-F", "/dev/null", "-o", "StrictHostKeyChecking=yes", "-o",
                             "UserKnownHostsFile=" + knownHosts.string(), "-o",
                             "GlobalKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes"});
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(std::string(SshdServer::kUser) + "@" + server.host());
    return args;
  }
};

TEST_F(SshdServerTest, KeyLoginStartsInHomeAndWritesToHandedOverFiles) {
  SshdServer server({.authorizedKey = publicKey()});
  const fs::path work = server.MakeWorkFolder();
  MakeFile(work / "inbox" / "a.txt", "from root");
  server.ChownToAccount(work / "inbox");
  WriteFile(dir_ / "new.txt", "from sftp");

  Client sftp(Sftp(server, {"-i", key()}));
  // Overwriting a.txt needs the file itself handed over, not only its folder.
  sftp.Send("pwd\nls " + (work / "inbox").string() + "\nput " + (dir_ / "new.txt").string() + " " +
            (work / "inbox" / "a.txt").string() + "\nput " + (dir_ / "new.txt").string() + " " +
            (work / "b.txt").string() + "\n");
  ASSERT_EQ(sftp.Finish(), 0) << sftp.output() << server.log();

  EXPECT_THAT(sftp.output(), HasSubstr("Remote working directory: " + server.home().string()));
  // The listing: the line after the echoed command.
  EXPECT_THAT(sftp.output(), HasSubstr("ls " + (work / "inbox").string() + "\n" +
                                       (work / "inbox" / "a.txt").string()));
  EXPECT_EQ(ReadFile(work / "inbox" / "a.txt"), "from sftp");
  struct stat written {};
  ASSERT_EQ(stat((work / "b.txt").c_str(), &written), 0);
  EXPECT_EQ(written.st_uid, server.uid());
  EXPECT_EQ(written.st_gid, server.gid());

  // The login above checked the served key against hostKey(); these check its fingerprints.
  const std::string independent = Ed25519Fingerprint(server.hostKey());
  const std::string checksum = independent.substr(independent.rfind(' ') + 1);
  EXPECT_EQ(server.fingerprint(), "ssh-ed25519 256 " + checksum);
  EXPECT_EQ(server.sha256(), "SHA256:" + checksum.substr(0, checksum.find('=')));
}

TEST_F(SshdServerTest, KillSessionsEndsOnlyThisServersConnections) {
  SshdServer server({.authorizedKey = publicKey()});
  SshdServer other({.authorizedKey = publicKey()});  // same account, as in parallel tests
  const fs::path work = server.MakeWorkFolder();
  const fs::path otherWork = other.MakeWorkFolder();
  Client killed(Sftp(server, {"-i", key()}));
  Client spared(Sftp(other, {"-i", key()}));
  killed.Send("pwd\n");
  spared.Send("pwd\n");
  ASSERT_TRUE(killed.WaitForOutput("Remote working directory")) << killed.output();
  ASSERT_TRUE(spared.WaitForOutput("Remote working directory")) << spared.output();

  server.KillSessions();

  // sftp's exit code does not tell (a dead connection may end it like the end of its input), and
  // its pwd answers from memory: a new folder shows whether the server still serves it.
  killed.Send("mkdir " + (work / "after").string() + "\n");
  killed.Finish();
  EXPECT_FALSE(fs::exists(work / "after")) << killed.output();
  spared.Send("mkdir " + (otherWork / "after").string() + "\n");
  EXPECT_EQ(spared.Finish(), 0) << spared.output() << other.log();
  EXPECT_TRUE(fs::exists(otherWork / "after"));

  Client again(Sftp(server, {"-i", key()}));
  again.Send("mkdir " + (work / "again").string() + "\n");
  EXPECT_EQ(again.Finish(), 0) << again.output() << server.log();
  EXPECT_TRUE(fs::exists(work / "again"));
}

struct PasswordMode {
  const char* name;
  bool keyboardInteractiveOnly;
  const char* method;   // the one password method the server offers
  const char* offered;  // as ssh lists the methods after a refusal
  const char* logged;   // sshd's log line on success
};

void PrintTo(const PasswordMode& mode, std::ostream* out) {
  *out << mode.name;
}

class PasswordLogin : public SshdServerTest, public ::testing::WithParamInterface<PasswordMode> {};

TEST_P(PasswordLogin, OffersOneMethodThatTakesThePassword) {
  const PasswordMode& mode = GetParam();
  SshdServer::Options options;
  options.keyboardInteractiveOnly = mode.keyboardInteractiveOnly;
  SshdServer server(options);

  Client probe(Ssh(server, {"-o", "BatchMode=yes", "-o", "PreferredAuthentications=none"}));
  EXPECT_NE(probe.Finish(), 0);
  EXPECT_THAT(probe.output(), HasSubstr(std::string("Permission denied (") + mode.offered + ")."));

  // ssh reads passwords only from a terminal or from an askpass program.
  WriteFile(dir_ / "password", std::string(SshdServer::kPassword) + "\n");
  WriteFile(dir_ / "askpass", "#!/bin/sh\nexec cat " + (dir_ / "password").string() + "\n");
  fs::permissions(dir_ / "askpass", fs::perms::owner_all);
  Client sftp(Sftp(server, {"-o", std::string("PreferredAuthentications=") + mode.method},
                   /*batch=*/false),
              {"SSH_ASKPASS=" + (dir_ / "askpass").string(), "SSH_ASKPASS_REQUIRE=force"});
  sftp.Send("pwd\n");
  ASSERT_EQ(sftp.Finish(), 0) << sftp.output() << server.log();
  EXPECT_THAT(sftp.output(), HasSubstr("Remote working directory: " + server.home().string()));
  EXPECT_THAT(server.log(),
              HasSubstr(std::string("Accepted ") + mode.logged + " for " + SshdServer::kUser));
}

INSTANTIATE_TEST_SUITE_P(
    , PasswordLogin,
    ::testing::Values(PasswordMode{"Password", false, "password", "publickey,password", "password"},
                      PasswordMode{"KeyboardInteractivePam", true, "keyboard-interactive",
                                   "publickey,keyboard-interactive", "keyboard-interactive/pam"}),
    [](const ::testing::TestParamInfo<PasswordMode>& info) { return info.param.name; });

}  // namespace
}  // namespace ferrovane::test
