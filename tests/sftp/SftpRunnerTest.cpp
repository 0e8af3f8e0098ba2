// ferrovane-runner's sftp backend against OpenSSH's sshd: the commands, the host key and log-in
// checks, the server's own reasons, a server that goes away, and a folder of many files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../runner/LinkTree.h"
#include "../runner/RunnerCancel.h"
#include "FileTree.h"
#include "RunnerProcess.h"
#include "ScratchMount.h"
#include "SftpFixture.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

TEST_F(SftpRunner, CommandsMoveFilesBothWaysAndKeepTheirTimes) {
  Serve("site/a.txt", "alpha");
  Serve("site/blank & \xC3\xBC.txt", "non-ASCII");
  // A zero byte, a byte above 127 and a line ending, so that any text conversion or early stop
  // would change the content.
  Serve("site/sub/deep/b.bin", std::string("\0\x01\xFF\r\n", 5));
  // Lies next to the files that "*.txt" picks and must stay behind.
  Serve("site/other.log", "not a .txt");
  fs::create_directory_symlink("sub", Remote("site/link"));
  // Needed again because the link was made after the last Serve.
  server_->ChownToAccount(work_);
  SetModificationTime(Remote("site/a.txt"), 1000000000);
  SetModificationTime(Remote("site/sub/deep/b.bin"), 1100000000);
  MakeFile(Local("up/u.txt"), "uploaded");
  SetModificationTime(Local("up/u.txt"), 1200000000);

  // Relative sources count from the folder the "cd" chose. The link is fetched under a name of its
  // own, and what arrives there is a real folder with the content of "sub".
  const ScriptResult run = Run({
      "cd " + Quote(Remote("site").string()),
      "ls",
      "get *.txt " + Quote(LocalInto("")),
      "get sub " + Quote(LocalInto("")),
      "get link " + Quote(Local("via-link").string()),
      "put " + Quote(Local("up").string()) + " " + Quote(Remote("site").string() + "/"),
  });
  ASSERT_EQ(run.exitCode, 0) << run.log << run.err;

  // The listing: ".." leads, a link is a link.
  EXPECT_TRUE(Has(run.log, "<destination value=\"" + Remote("site").string() + "\" />")) << run.log;
  EXPECT_TRUE(Has(run.log, "<filename value=\"link\" />\n        <type value=\"L\" />")) << run.log;
  EXPECT_TRUE(Has(run.log, "<filename value=\"sub\" />\n        <type value=\"D\" />")) << run.log;

  // The local folder also holds "up", the source of the upload, so it belongs to the expected
  // tree. "other.log" must not appear.
  EXPECT_EQ(Tree(local_), (std::map<std::string, std::string>{
                              {"a.txt", "alpha"},
                              {"blank & \xC3\xBC.txt", "non-ASCII"},
                              {"sub/", ""},
                              {"sub/deep/", ""},
                              {"sub/deep/b.bin", std::string("\0\x01\xFF\r\n", 5)},
                              {"via-link/", ""},
                              {"via-link/deep/", ""},
                              {"via-link/deep/b.bin", std::string("\0\x01\xFF\r\n", 5)},
                              {"up/", ""},
                              {"up/u.txt", "uploaded"},
                          }));
  EXPECT_EQ(ReadFile(Remote("site/up/u.txt")), "uploaded");
  EXPECT_EQ(ModificationTime(Local("a.txt")), 1000000000);
  EXPECT_EQ(ModificationTime(Local("sub/deep/b.bin")), 1100000000);
  EXPECT_EQ(ModificationTime(Remote("site/up/u.txt")), 1200000000);
  // Two text files, and "b.bin" twice: once through "sub" and once through the link, in separate
  // commands.
  EXPECT_EQ(Count(run.log, "download"), std::make_pair(4, 4));
  EXPECT_EQ(Count(run.log, "upload"), std::make_pair(1, 1));
  // Only "site/up" on the server is reported; the folders that the downloads made locally are not.
  EXPECT_EQ(Count(run.log, "mkdir"), std::make_pair(1, 1));
}

// A tree of links that doubles at each level is copied once per real folder each way; the
// server's real path tells a folder that was reached by another link already.
TEST_F(SftpRunner, EachRealFolderIsCopiedOnceHoweverManyLinksLeadToIt) {
  constexpr int kDepth = 8;  // 256 copies of the last folder when every link is followed
  MakeLinkTree(Remote("src"), kDepth);
  fs::create_directories(Remote("dst"));
  server_->ChownToAccount(work_);
  // A second tree is built for the upload, so its result does not depend on what the download
  // produced.
  MakeLinkTree(Local("src"), kDepth);
  fs::create_directories(Local("dst"));

  const ScriptResult run = Run({
      "get " + Quote(Remote("src/level0").string()) + " " + Quote(LocalInto("dst")),
      "put " + Quote(Local("src/level0").string()) + " " + Quote(Remote("dst").string() + "/"),
  });
  ASSERT_EQ(run.exitCode, 0) << run.log;
  // One file for each level from 0 to 8, which makes nine; following every link would give
  // hundreds.
  EXPECT_EQ(CountFiles(Local("dst")), kDepth + 1);
  EXPECT_EQ(CountFiles(Remote("dst")), kDepth + 1);
  // Two steps below level 0 is level 2, so the one copy that is made sits on the path through the
  // first links.
  EXPECT_EQ(ReadFile(Local("dst/level0/a/a/f")), "file of level 2");
}

// Both sides start with one file the other lacks and two they share, one of them newer on the
// server and one newer locally. Every content says where it came from, so a wrong copy is easy to
// tell.
TEST_F(SftpRunner, SynchronizeCopiesOnlyWhatIsMissingOrNewer) {
  Serve("s/old-remote.txt", "remote, older");
  Serve("s/new-remote.txt", "remote, newer");
  Serve("s/only-remote.txt", "remote only");
  SetModificationTime(Remote("s/old-remote.txt"), 1000000000);
  SetModificationTime(Remote("s/new-remote.txt"), 1300000000);
  MakeFile(Local("s/old-remote.txt"), "local, newer");
  MakeFile(Local("s/new-remote.txt"), "local, older");
  MakeFile(Local("s/only-local.txt"), "local only");
  SetModificationTime(Local("s/old-remote.txt"), 1300000000);
  SetModificationTime(Local("s/new-remote.txt"), 1000000000);

  // Both directions take the local folder first and the server's second; only the word after
  // "synchronize" says which way the files go.
  const std::string local = Quote(Local("s").string());
  const std::string remote = Quote(Remote("s").string());
  const ScriptResult down = Run({"synchronize local " + local + " " + remote});
  ASSERT_EQ(down.exitCode, 0) << down.log;
  EXPECT_EQ(ReadFile(Local("s/new-remote.txt")), "remote, newer");
  EXPECT_EQ(ReadFile(Local("s/old-remote.txt")), "local, newer");
  EXPECT_EQ(ReadFile(Local("s/only-remote.txt")), "remote only");
  // The newer file and the missing one. "old-remote.txt" is newer locally and stays as it is.
  EXPECT_EQ(Count(down.log, "download"), std::make_pair(2, 2));

  const ScriptResult up = Run({"synchronize remote " + local + " " + remote});
  ASSERT_EQ(up.exitCode, 0) << up.log;
  EXPECT_EQ(ReadFile(Remote("s/old-remote.txt")), "local, newer");
  EXPECT_EQ(ReadFile(Remote("s/only-local.txt")), "local only");
  // Again two, because the downloads kept the server's times: the files just fetched are as old as
  // their originals and are not sent back.
  EXPECT_EQ(Count(up.log, "upload"), std::make_pair(2, 2));
}

// The host key is checked before any password leaves: with a wrong key even the right password
// never reaches the server's log.
TEST_F(SftpRunner, HostKeyAndPasswordAreCheckedInThatOrder) {
  // "SHA256:" is 7 characters long. ssh-keygen writes the Base64 text without its padding, so the
  // full form below adds a "=".
  const std::string base64 = server_->sha256().substr(7);
  const std::string actual =
      "The server's host key fingerprint is ssh-ed25519 255 " + base64 + "=.";
  // A SHA-256 value is 32 bytes, which is 43 Base64 characters and one "=", so this key is well
  // formed and still wrong.
  const std::string otherKey = "ssh-ed25519 255 " + std::string(43, 'A') + "=";
  // With both the key and the password wrong, the message has to be the one about the key, which
  // shows the order of the checks. The last two cases open: the prefix form is taken, and the bit
  // count may be 255 or 256 for the same key.
  const struct {
    const char* name;
    std::string hostKey;
    std::string password;
    std::vector<std::string> messages;  // empty: the session opens
  } cases[] = {
      {"wrong host key",
       otherKey,
       SshdServer::kPassword,
       {"Host key does not match configured key fingerprint!", actual}},
      {"no -hostkey", "", SshdServer::kPassword, {"Host key wasn't verified!", actual}},
      {"wrong host key and wrong password", otherKey, "wrong", {"Host key does not match"}},
      {"a key type the server lacks",
       "ssh-rsa 3072 " + std::string(43, 'A') + "=",
       SshdServer::kPassword,
       {"Host key does not match configured key fingerprint!", actual}},
      {"wrong password", server_->fingerprint(), "wrong", {"Authentication failed."}},
      {"ssh-keygen's SHA256: form", server_->sha256(), SshdServer::kPassword, {}},
      {"ssh-keygen's bit count", "ssh-ed25519 256 " + base64, SshdServer::kPassword, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's log runs on through all the cases, so its length is noted and only what this
    // run adds is searched.
    const std::string logBefore = server_->log();
    const ScriptResult run = Run({"ls"}, c.hostKey, c.password);
    if (c.messages.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.log;
      continue;
    }
    EXPECT_EQ(run.exitCode, 1);
    for (const std::string& message : c.messages) EXPECT_TRUE(Has(run.log, message)) << run.log;
    EXPECT_FALSE(Has(run.log, "success=\"true\"")) << run.log;
    if (Has(c.messages.front(), "Host key")) {
      // sshd writes "password for" both when it accepts and when it rejects a password, so finding
      // neither means that none arrived.
      EXPECT_FALSE(Has(server_->log().substr(logBefore.size()), "password for")) << server_->log();
    }
  }
}

TEST_F(SftpRunner, TheServersReasonsEndTheScriptAndNothingIsReportedDone) {
  // Comes before the changes of owner below, since Serve gives the whole work folder to the
  // account and would undo them.
  Serve("locked/secret.txt", "for root only");
  fs::create_directories(Remote("closed"));
  ::chown(Remote("locked/secret.txt").c_str(), 0, 0);
  ::chmod(Remote("locked/secret.txt").c_str(), 0600);
  ::chown(Remote("closed").c_str(), 0, 0);
  ::chmod(Remote("closed").c_str(), 0755);
  MakeFile(Local("up.txt"), "x");
  MakeFile(Local("folder/f.txt"), "f");
  // Each command fails at a different point, and the element named last is where the server's
  // reason belongs. The missing file fails before a transfer begins, so it has only the general
  // failure. The folder "closed" can be read by the account, but nothing can be created in it.
  const struct {
    const char* name;
    std::string command;
    const char* reason;
    const char* element;
  } cases[] = {
      {"missing file", "get " + Quote(Remote("none.txt").string()) + " " + Quote(LocalInto("")),
       "No such file", "failure"},
      {"unreadable file",
       "get " + Quote(Remote("locked/secret.txt").string()) + " " + Quote(LocalInto("")),
       "Permission denied", "download"},
      {"unwritable folder",
       "put " + Quote(Local("up.txt").string()) + " " + Quote(Remote("closed").string() + "/"),
       "Permission denied", "upload"},
      {"folder in an unwritable folder",
       "put " + Quote(Local("folder").string()) + " " + Quote(Remote("closed").string() + "/"),
       "Permission denied", "mkdir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptResult run = Run({c.command, "ls"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.log, c.reason)) << run.log;
    EXPECT_FALSE(Has(run.log, "success=\"true\"")) << run.log;  // not even the ls after it
    EXPECT_EQ(Count(run.log, c.element).second, 0);
  }
  EXPECT_FALSE(fs::exists(Local("none.txt")));
  // The refused upload must not have left a file behind.
  EXPECT_FALSE(fs::exists(Remote("closed/up.txt")));
}

// A server that goes away mid-transfer, or falls silent: the file's element and the log say
// failure, and the script ends there, soon after the silence began. A run cancelled while it
// waits for a silent server ends well before the time-out, within the 2 s the front end gives it.
// The file under its real name keeps its earlier content; a download's part file is removed (an
// upload's stays on the server that can no longer be told to remove it).
TEST_F(SftpRunner, AServerThatDisappearsOrFallsSilentMidTransferIsAFailure) {
  // The time-out is part of the message expected below, "not answered for 2 seconds".
  WriteFile(ini_, "[Runner]\nBackend=sftp\nTimeout=2\n");
  // Sparse: large enough never to finish before the cut, without filling the disk.
  const auto sparse = [](const fs::path& path) {
    MakeFile(path, "");
    // 4 GiB. The wide type is needed because the shifted value does not fit into an int.
    fs::resize_file(path, std::uintmax_t(4) << 30);
  };
  sparse(Remote("huge.bin"));
  server_->ChownToAccount(work_);
  sparse(Local("huge-up.bin"));
  const std::string get = "get " + Quote(Remote("huge.bin").string()) + " " + Quote(LocalInto(""));
  const std::string put =
      "put " + Quote(Local("huge-up.bin").string()) + " " + Quote(Remote("").string() + "/");
  enum class Cut { Kill, Freeze, FreezeThenCancel };
  const struct {
    const char* name;
    std::string command;
    fs::path target;
    const char* element;
    Cut cut;
    const char* reason;
  } cases[] = {
      {"download, killed", get, Local("huge.bin"), "download", Cut::Kill,
       "Connection to the server"},
      {"upload, killed", put, Remote("huge-up.bin"), "upload", Cut::Kill,
       "Connection to the server"},
      {"download, silent", get, Local("huge.bin"), "download", Cut::Freeze,
       "not answered for 2 seconds"},
      {"upload, silent", put, Remote("huge-up.bin"), "upload", Cut::Freeze,
       "not answered for 2 seconds"},
      {"download, silent, cancelled", get, Local("huge.bin"), "download", Cut::FreezeThenCancel,
       "The transfer was cancelled."},
      {"upload, silent, cancelled", put, Remote("huge-up.bin"), "upload", Cut::FreezeThenCancel,
       "The transfer was cancelled."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path growing = c.target.string() + ".filepart";
    // After a cut upload the part file stays on the server. Left there, it would pass the size
    // check at once, and the next upload would be cut before it had begun.
    fs::remove(growing);
    // The content that must still be there, under the real name, after the transfer has failed.
    MakeFile(c.target, "earlier");
    server_->ChownToAccount(work_);
    std::atomic<bool> cut = false;
    std::optional<std::chrono::steady_clock::time_point> cancelled;
    // Run does not return until the script has ended, so the cut has to come from a second thread
    // that watches the part file grow.
    std::thread cutter([&] {
      // An upper limit, so that the thread ends and can be joined even if the transfer never
      // starts.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      std::error_code ec;
      while (std::chrono::steady_clock::now() < give_up) {
        // Cutting only after 8 MiB makes sure that the transfer is well under way. The calls that
        // take an error code do not throw while the file is still missing; an exception leaving
        // the thread would end the whole test program.
        if (fs::exists(growing, ec) && fs::file_size(growing, ec) > (8u << 20)) {
          c.cut == Cut::Kill ? server_->KillSessions() : server_->FreezeSessions();
          cut = true;
          if (c.cut == Cut::FreezeThenCancel) {
            // Long enough for the runner to be blocked waiting for the server.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The time is noted only if a runner was really signalled; otherwise it stays empty
            // and the assertion below fails.
            if (SignalChildRunners(SIGTERM)) cancelled = std::chrono::steady_clock::now();
          }
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    const ScriptResult run = Run({c.command, "ls"});
    const auto ended = std::chrono::steady_clock::now();
    // Joined before anything else, because a failed ASSERT returns from the test and destroying a
    // thread that was not joined ends the program. It also makes the values set by the thread safe
    // to read.
    cutter.join();
    ASSERT_TRUE(cut) << "the transfer never got going: " << run.log;
    EXPECT_LT(ended - start, std::chrono::seconds(20));
    if (c.cut == Cut::FreezeThenCancel) {
      ASSERT_TRUE(cancelled);
      // The signal comes about 0.3 s into the silence, so the time-out of 2 s would strike some
      // 1.7 s after it. A limit of 1.5 s tells a run that obeyed the signal from one that merely
      // timed out.
      EXPECT_LT(ended - *cancelled, std::chrono::milliseconds(1500));
    }
    EXPECT_EQ(run.exitCode, 1);
    // One transfer begun, none completed.
    EXPECT_EQ(Count(run.log, c.element), std::make_pair(1, 0)) << run.log;
    EXPECT_TRUE(Has(run.log, c.reason)) << run.log;
    EXPECT_FALSE(Has(run.log, "success=\"true\"")) << run.log;
    EXPECT_TRUE(run.log.ends_with("</session>\n")) << run.log;
    // The new bytes went into the part file only, so the target still has its old content.
    EXPECT_EQ(ReadFile(c.target), "earlier");
    // Only for downloads: the runner can remove its own local file even when the server is gone.
    if (std::string(c.element) == "download") {
      EXPECT_FALSE(fs::exists(growing));
    }
    // Frozen sessions would otherwise live on into the next case.
    server_->KillSessions();
  }
}

// One file each way onto an earlier file of that name, with a stale part file beside it. OpenSSH
// refuses a plain rename onto an existing name: the upload must still replace the file.
class SftpPartFiles : public SftpRunner {
 protected:
  // Lets one test body run both ways: source and target swap sides while the names and the checks
  // stay the same.
  struct Direction {
    const char* name;
    bool download;
  };
  static constexpr Direction kDirections[] = {{"get", true}, {"put", false}};

  fs::path Source(const Direction& d) const {
    return d.download ? Remote("src/data.bin") : Local("src/data.bin");
  }
  fs::path Target(const Direction& d) const {
    return d.download ? Local("dst/data.bin") : Remote("dst/data.bin");
  }
  static fs::path Part(const fs::path& target) { return target.string() + ".filepart"; }
  // The target is given as its folder with a trailing "/", so the file keeps the name "data.bin"
  // and meets the earlier one there.
  std::string Command(const Direction& d) const {
    return (d.download ? "get " : "put ") + Quote(Source(d).string()) + " " +
           Quote(Target(d).parent_path().string() + "/");
  }
  // The source, and an older file under the target's name; all on the server is the account's.
  void Prepare(const Direction& d, const std::string& content) {
    MakeFile(Source(d), content);
    // The two times differ, so the time of the file that is found later tells which of the two it
    // is.
    SetModificationTime(Source(d), 1600000000);
    MakeFile(Target(d), "earlier");
    SetModificationTime(Target(d), 1500000000);
    server_->ChownToAccount(work_);
  }
};

TEST_F(SftpPartFiles, AFileArrivesWholeUnderItsNameAndAStalePartFileIsReplaced) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    Prepare(d, "new content");
    // Longer than the new content, so writing over it without emptying it first, or resuming after
    // it, would leave old text in the result.
    MakeFile(Part(Target(d)), "a part file an earlier run left behind, longer than the file");
    // The part file was made after Prepare had handed everything over, so it still has to be given
    // to the account.
    server_->ChownToAccount(work_);

    const ScriptResult run = Run({Command(d)});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // The whole folder is compared, which shows at once that the content is new and that no part
    // file is left.
    EXPECT_EQ(Tree(Target(d).parent_path()),
              (std::map<std::string, std::string>{{"data.bin", "new content"}}));
    EXPECT_EQ(ModificationTime(Target(d)), 1600000000);
    // The part file is a matter inside the runner; the log speaks of the real name only.
    EXPECT_FALSE(Has(run.log, "filepart")) << run.log;
  }
}

// SIGTERM while the server answers: the part file is removed on either side before the runner
// ends, well within the 2 s the front end waits before SIGKILL.
TEST_F(SftpPartFiles, ARunCancelledMidFileEndsAtOnceAndKeepsTheEarlierFile) {
  // The pause is there so that the transfer of 1 MiB is still going on when the signal arrives.
  WriteFile(ini_, "[Runner]\nBackend=sftp\nTestTransferPause=250\n");
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    Prepare(d, std::string(1 << 20, 'x'));
    // Set up before Run, which blocks until the script ends. The signal is due once the part file
    // reaches 65536 bytes, a sixteenth of the whole.
    CancelWhenGrown cancel(Part(Target(d)), 64 * 1024);
    const ScriptResult run = Run({Command(d)});
    const auto ended = CancelWhenGrown::Clock::now();

    const auto sent = cancel.Sent();
    // Empty if the part file never grew that far; the time measured below would then mean nothing.
    ASSERT_TRUE(sent) << "the transfer never got going: " << run.log;
    EXPECT_LT(ended - *sent, std::chrono::milliseconds(1500));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.log.ends_with("</session>\n")) << run.log;
    EXPECT_EQ(Count(run.log, d.download ? "download" : "upload"), std::make_pair(1, 0));
    EXPECT_TRUE(Has(run.log, "<message>The transfer was cancelled.</message>\n  </failure>"))
        << run.log;
    EXPECT_FALSE(Has(run.log, "success=\"true\"")) << run.log;
    // The folder holds the earlier file and nothing else, so the part file was removed on
    // whichever side it lay.
    EXPECT_EQ(Tree(Target(d).parent_path()),
              (std::map<std::string, std::string>{{"data.bin", "earlier"}}));
  }
}

// The local disk fills up part-way through a download: a failure, the earlier file untouched and
// nothing half-written left.
TEST_F(SftpRunner, AFullLocalDiskFailsTheDownloadAndKeepsTheEarlierFile) {
  if (const auto why = ScratchMount::WhyUnavailable()) GTEST_SKIP() << *why;
  // 256 KiB for a file of 1 MiB, so the space runs out about a quarter of the way. The earlier
  // file is written after the mount, since anything put there before would be hidden by it.
  const ScratchMount disk(Local("small"), 256 << 10);
  MakeFile(Local("small/big.bin"), "earlier");
  Serve("big.bin", std::string(1 << 20, 'b'));
  const ScriptResult run =
      Run({"get " + Quote(Remote("big.bin").string()) + " " + Quote(LocalInto("small"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Count(run.log, "download"), std::make_pair(1, 0)) << run.log;
  // The log must give the system's own reason, not just the fact that the transfer failed.
  EXPECT_TRUE(Has(run.log, "No space left on device")) << run.log;
  EXPECT_EQ(Tree(Local("small")), (std::map<std::string, std::string>{{"big.bin", "earlier"}}));
}

// The server's own disk: its sshd must share the mount namespace that the scratch disk lives in,
// so the namespace is entered before the server starts.
class SftpServerDisk : public SftpRunner {
 protected:
  void SetUp() override {
    why_ = ScratchMount::WhyUnavailable();
    SftpRunner::SetUp();
  }
  std::optional<std::string> why_;
};

// The server's disk fills up part-way through an upload, with several writes in flight: the
// server's refusal fails the file, and the earlier file is all that is left. The part file is
// removed over the same session, which works only once every refusal still on its way is taken.
TEST_F(SftpServerDisk, AFullServerDiskFailsTheUploadAndLeavesNoPartFile) {
  if (why_) GTEST_SKIP() << *why_;
  const ScratchMount disk(Remote("small"), 256 << 10);
  MakeFile(Remote("small/big.bin"), "earlier");
  server_->ChownToAccount(work_);
  MakeFile(Local("big.bin"), std::string(4 << 20, 'u'));
  const ScriptResult run = Run(
      {"put " + Quote(Local("big.bin").string()) + " " + Quote(Remote("small").string() + "/")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Count(run.log, "upload"), std::make_pair(1, 0)) << run.log;
  EXPECT_TRUE(Has(run.log, "Error transferring file '" + Remote("small/big.bin").string() + "'."))
      << run.log;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Remote("small"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
  EXPECT_EQ(ReadFile(Remote("small/big.bin")), "earlier");
}

// A folder's files go several at once; the log and the files still tell one file after another.
// The file in the middle that fails ends the run: those before it are in place with their times
// (one onto an earlier file, one beside a stale part file), it keeps its earlier state, and
// none after it arrives. A run cancelled part-way ends with a prefix of the folder in place.
class SftpFileRuns : public SftpPartFiles {
 protected:
  static constexpr int kFiles = 40;
  static constexpr int kFailing = 20;
  static std::string Name(int i) {
    return "f" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  }
  // Small files and a few that take several reads or writes.
  static std::string Content(int i) {
    return i % 7 == 3 ? std::string(300 * 1024 + i, char('a' + i % 26)) : "file " + Name(i);
  }
  fs::path From(const Direction& d) const {
    return d.download ? Remote("src/run") : Local("src/run");
  }
  fs::path To(const Direction& d) const {
    return d.download ? Local("dst/run") : Remote("dst/run");
  }
  std::string Command(const Direction& d) const {
    return (d.download ? "get " : "put ") + Quote(From(d).string()) + " " +
           Quote(To(d).parent_path().string() + "/");
  }
  void Prepare(const Direction& d) {
    fs::remove_all(Remote("src"));
    fs::remove_all(Remote("dst"));
    fs::remove_all(Local("src"));
    fs::remove_all(Local("dst"));
    for (int i = 0; i < kFiles; ++i) {
      MakeFile(From(d) / Name(i), Content(i));
      SetModificationTime(From(d) / Name(i), 1600000000 + i);
    }
    MakeFile(To(d) / Name(5), "earlier");
    MakeFile(To(d) / (Name(7) + ".filepart"), "a stale part file, longer than the file it was for");
    server_->ChownToAccount(work_);
  }
  // The files in place under `To(d)`, each checked against its source.
  int Arrived(const Direction& d) {
    const auto tree = Tree(To(d));
    int arrived = 0;
    while (arrived < kFiles && tree.contains(Name(arrived)) &&
           tree.at(Name(arrived)) == Content(arrived)) {
      EXPECT_EQ(ModificationTime(To(d) / Name(arrived)), 1600000000 + arrived);
      ++arrived;
    }
    for (const auto& [name, content] : tree) {
      EXPECT_FALSE(name.ends_with(".filepart")) << name;
    }
    return arrived;
  }
};

TEST_F(SftpFileRuns, TheFirstFailureEndsTheRunAndTheLogTellsEachFileInOrder) {
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    Prepare(d);
    const fs::path failing = From(d) / Name(kFailing);
    if (d.download) {
      ::chown(failing.c_str(), 0, 0);
      ::chmod(failing.c_str(), 0600);
    } else {
      MakeFile(To(d) / Name(kFailing) / "kept", "a folder in the way");
      server_->ChownToAccount(work_);
    }
    const ScriptResult run = Run({Command(d)});
    EXPECT_EQ(run.exitCode, 1);
    const char* element = d.download ? "download" : "upload";
    EXPECT_EQ(Count(run.log, element), std::make_pair(kFailing + 1, kFailing)) << run.log;
    EXPECT_TRUE(Has(run.log, d.download ? "Permission denied" : "Is a directory")) << run.log;
    std::size_t at = 0;
    for (int i = 0; i <= kFailing; ++i) {
      at = run.log.find((From(d) / Name(i)).string() + "\"", at);
      ASSERT_NE(at, std::string::npos) << "file " << i << " not logged in order: " << run.log;
    }
    EXPECT_EQ(Arrived(d), kFailing);
    const auto tree = Tree(To(d));
    for (int i = kFailing + 1; i < kFiles; ++i) EXPECT_FALSE(tree.contains(Name(i))) << Name(i);
    if (!d.download) {
      EXPECT_EQ(tree.at(Name(kFailing) + "/kept"), "a folder in the way");
    }
  }
}

TEST_F(SftpFileRuns, ARunCancelledPartWayKeepsWhatArrivedBeforeIt) {
  WriteFile(ini_, "[Runner]\nBackend=sftp\nTestTransferPause=40\n");
  for (const Direction& d : kDirections) {
    SCOPED_TRACE(d.name);
    Prepare(d);
    CancelWhenGrown cancel([&] { return fs::exists(To(d) / Name(10)); });
    const ScriptResult run = Run({Command(d)});
    const auto ended = CancelWhenGrown::Clock::now();
    const auto sent = cancel.Sent();
    ASSERT_TRUE(sent) << run.log;
    EXPECT_LT(ended - *sent, std::chrono::milliseconds(1500));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.log, "<message>The transfer was cancelled.</message>")) << run.log;
    const int arrived = Arrived(d);
    EXPECT_GE(arrived, 11);
    EXPECT_LT(arrived, kFiles);
    EXPECT_EQ(Count(run.log, d.download ? "download" : "upload"),
              std::make_pair(arrived + 1, arrived))
        << run.log;
    const auto tree = Tree(To(d));
    for (int i = arrived + 1; i < kFiles; ++i) EXPECT_FALSE(tree.contains(Name(i))) << Name(i);
  }
}

TEST_F(SftpRunner, AFolderOfFiveThousandFilesGoesBothWays) {
  constexpr int kFiles = 5000;
  for (int i = 0; i < kFiles; ++i) {
    MakeFile(Remote("many/f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
  }
  // Called once at the end; Serve would go through the growing folder again for each of the 5000
  // files.
  server_->ChownToAccount(work_);
  const ScriptResult down =
      Run({"get " + Quote(Remote("many").string()) + " " + Quote(LocalInto(""))});
  ASSERT_EQ(down.exitCode, 0) << down.err;
  EXPECT_EQ(Count(down.log, "download"), std::make_pair(kFiles, kFiles));
  const auto local = Tree(Local("many"));
  EXPECT_EQ(local.size(), std::size_t(kFiles));
  // The last file stands for the rest here; the upload below is compared in full.
  EXPECT_EQ(local.at("f4999.txt"), "file 4999");

  // The target has no trailing "/" and does not exist yet, so the folder arrives under the new
  // name "back" and not as "back/many".
  const ScriptResult up =
      Run({"put " + Quote(Local("many").string()) + " " + Quote(Remote("back").string())});
  ASSERT_EQ(up.exitCode, 0) << up.err;
  EXPECT_EQ(Count(up.log, "upload"), std::make_pair(kFiles, kFiles));
  EXPECT_EQ(Tree(Remote("back")), local);
}

TEST_F(SftpRunner, HostKeyToolPrintsTheFingerprintAsTheSettingTakesIt) {
  const ProcessResult shown =
      RunRunnerProcess({"--host-key", server_->host() + ":" + std::to_string(server_->port())});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  // The very form that -hostkey takes, with the padding that ssh-keygen leaves out, and nothing
  // else but the line break.
  EXPECT_EQ(shown.out, "ssh-ed25519 255 " + server_->sha256().substr(7) + "=\n");
  // A port that is no number, port 0, a missing host and a bracket that is never closed. The
  // output must stay empty, so that nobody can mistake an error for a fingerprint.
  for (const std::string bad : {"127.0.0.1:x", "127.0.0.1:0", ":22", "[::1"}) {
    const ProcessResult run = RunRunnerProcess({"--host-key", bad});
    EXPECT_EQ(run.exitCode, 1) << bad;
    EXPECT_TRUE(run.out.empty()) << bad;
  }
}

class KeyboardInteractiveServer : public SftpRunner {
 protected:
  // Turns the plain password method off; the inherited Run then works unchanged against this
  // server.
  SshdServer::Options ServerOptions() const override {
    SshdServer::Options options;
    options.keyboardInteractiveOnly = true;
    return options;
  }
};

// Servers that check passwords through PAM offer only keyboard-interactive.
TEST_F(KeyboardInteractiveServer, ThePasswordAnswersThePrompt) {
  const ScriptResult right = Run({"ls"});
  EXPECT_EQ(right.exitCode, 0) << right.log << server_->log();
  // A wrong answer to the prompt must end in the same message as a wrong password does elsewhere.
  const ScriptResult wrong = Run({"ls"}, server_->fingerprint(), "wrong");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(Has(wrong.log, "Authentication failed.")) << wrong.log;
}

}  // namespace
}  // namespace ferrovane::test
