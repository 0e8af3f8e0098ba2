// A script folder that other users can write to, tried with two accounts: the user whose password
// the scripts carry, and another one who plants logs. The folder is refused unless it is the
// user's own and only a sticky one lets others add files; there another's planted log is removed
// before a run, or told when it cannot be, and never read as the run's outcome.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "AsAccount.h"
#include "ScriptedModal.h"
#include "TempDir.h"
#include "browser/ListingLog.h"
#include "transfer/RunOutcome.h"
#include "winscp/LogReading.h"
#include "winscp/ScriptBuilder.h"
#include "winscp/ScriptRun.h"

namespace ferrovane {
namespace {

namespace fs = std::filesystem;

const char* const kSuccessLog = "<session>\r\n  <result success=\"true\" />\r\n</session>\r\n";

class SharedScriptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "two accounts need root to be switched to";
    // The accounts must reach the folders below the test's own.
    fs::permissions(top_.path(), fs::perms(0755));
  }

  // A folder of `owner` with `mode`, made as root.
  std::string Folder(const std::string& name, uid_t owner, unsigned mode) {
    const fs::path folder = top_ / name;
    fs::create_directory(folder);
    EXPECT_EQ(chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(folder.c_str(), mode), 0);
    return folder.string() + "/";
  }

  // Runs `check` as `uid`; an empty report is a pass.
  static void As(uid_t uid, const std::function<std::string()>& check) {
    const auto report = test::AsAccount(uid, check);
    ASSERT_TRUE(report.has_value()) << "cannot switch to user id " << uid;
    EXPECT_EQ(*report, "");
  }

  // What the builder tells the user for a read script in `folder`; empty when it wrote one.
  static std::string BuildRead(const std::string& folder) {
    ScriptSettings settings{"user", "pw", "example.org", "22", "ssh-ed25519 255 AbCd=", folder};
    test::ScriptedModal modal;
    if (CreateAndSaveScript(settings, modal, "", "", "site", "read", "readdir.txt")) {
      return modal.messages.empty() ? "" : "a message: " + modal.messages.front();
    }
    return modal.messages.empty() ? "refused without a message" : modal.messages.front();
  }

  test::TempDir top_;
};

TEST_F(SharedScriptFolder, OnlyTheUsersOwnFolderClosedToOthersOrStickyHoldsScripts) {
  const struct {
    const char* name;
    uid_t owner;
    unsigned mode;
    const char* why;  // nullptr: accepted
  } cases[] = {
      {"own, closed to others", test::kUser, 0700, nullptr},
      {"own, sticky and open to all", test::kUser, 01777, nullptr},
      {"own, open to all", test::kUser, 0777, "other users can write to it (mode 0777)"},
      {"own, open to the group", test::kUser, 0770, "other users can write to it (mode 0770)"},
      {"shared like /tmp: root's, sticky", 0, 01777, "it is not owned by you but by user id 0"},
      {"another user's", test::kOther, 0755, "it is not owned by you but by user id 65533"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Folder("scripts" + std::to_string(++n), c.owner, c.mode);
    As(test::kUser, [&]() -> std::string {
      const std::string told = BuildRead(folder);
      if (c.why == nullptr) return told;
      const std::string expected = "Error 1 when creating script " + folder +
                                   "readdir.txt: the script folder \"" + folder +
                                   "\" is not used, since " + c.why +
                                   ". Please choose a folder of your own in Tools -> Settings.";
      if (told != expected) return "told: " + told;
      if (fs::exists(folder + "readdir.txt")) return "a script was written";
      return "";
    });
  }
}

TEST_F(SharedScriptFolder, LogsPlantedByAnotherUserAreRemovedOrToldAndNeverRead) {
  const std::string folder = Folder("scripts", test::kUser, 01777);
  As(test::kOther, [&]() -> std::string {
    std::ofstream(folder + "logdlfiles.xml") << kSuccessLog;
    std::ofstream(folder + "logsync.xml") << kSuccessLog;
    // A folder that is not empty cannot be removed by the user, sticky folder of theirs or not.
    fs::create_directory(folder + "loguplfile.xml");
    std::ofstream(folder + "loguplfile.xml/inside") << "kept";
    if (mkfifo((folder + "logremfldr.xml").c_str(), 0666) != 0) return "mkfifo failed";
    return "";
  });
  As(test::kUser, [&]() -> std::string {
    std::string report;
    // Had the runner not replaced it, the planted log is no outcome: it is not the user's.
    const platform::ProcessOutcome failedRun{true, 1};
    if (transfer::ReadRunOutcome(failedRun, folder + "logsync.xml") !=
        transfer::RunOutcome::Failed) {
      report += "another user's log was read as the run's\n";
    }
    // In the user's own sticky folder the user may remove another's file.
    if (const auto refusal = RemoveOldLog(folder, "logdlfiles.xml")) report += *refusal + "\n";
    if (fs::exists(folder + "logdlfiles.xml")) report += "the planted log is still there\n";
    const auto refusal = RemoveOldLog(folder, "loguplfile.xml");
    if (!refusal || refusal->find("loguplfile.xml\" of an earlier run cannot be removed: ") ==
                        std::string::npos) {
      report += "what stays at the log's name was not told: " + refusal.value_or("(nothing)");
    }
    // A pipe is not waited on: the reads fail at once.
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { browser::EditAndReadListingLog(folder + "logremfldr.xml"); },
             [&] { LogReportsSuccess(folder + "logremfldr.xml"); }}) {
      try {
        read();
        report += "the pipe was read\n";
      } catch (const std::runtime_error& e) {
        if (std::string(e.what()).find("not a regular file") == std::string::npos) {
          report += std::string("told: ") + e.what() + "\n";
        }
      }
    }
    return report;
  });
}

}  // namespace
}  // namespace ferrovane
