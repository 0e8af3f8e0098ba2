// Upload and synchronize end to end: the question, the dialog set-ups, the change lines of the
// script folder, and both sides afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>

#include "SiteContent.h"
#include "TransferFixture.h"
#include "transfer/TransferTexts.h"

namespace ferrovane::test {
namespace {

using namespace transfer;

// Gives each test a remote "site" folder filled by MakeSite before the window opens. The tests
// call Open themselves, so they can prepare local files first.
class UploadSynchronize : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    // GTEST_SKIP in the base SetUp returns from that function alone. Without this check the code
    // would go on to Remote, which dereferences a site_ that was not created.
    if (IsSkipped()) return;
    MakeSite(Remote("site"));
  }
};

// Splits at each line feed and keeps what follows the last one, even when it is empty: "a\nb"
// gives "a" and "b", "a\n" gives "a" and "". Empty text still gives one empty line, so front() on
// the result is valid.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST_F(UploadSynchronize, UploadsFilesIntoASubFolderAndListsThemWithTheChangeLines) {
  const std::vector<std::string> files = {Local("up/u1.txt").string(),
                                          Local("up/u 2 & \xC3\xBC.txt").string(),
                                          Local("up/q*").string(), Local("up/a[1].txt").string()};
  MakeFile(files[0], "one");
  MakeFile(files[1], std::string("two\0\xFF", 5));
  MakeFile(files[2], "star");
  MakeFile(files[3], "brackets");
  // Not chosen: neither a wildcard nor a bracket may reach them.
  MakeFile(Local("up/q1"), "q1");
  MakeFile(Local("up/a1.txt"), "a1");
  Open();
  const QStringList listed = ListedNames();
  Select({"beta"});
  modal_.choices.push_back(kChoiceFirst);
  modal_.paths.push_back(files);
  modal_.onMessage = [&](const std::string&) {
    ServeUntil([&] { return Memo().find("putfiles.txt") != std::string::npos; });
  };
  form_->Upload1->trigger();

  EXPECT_EQ(modal_.questions, std::vector<std::string>{kUploadQuestion});
  EXPECT_EQ(modal_.messages, std::vector<std::string>{kUploadSuccess});
  ASSERT_EQ(modal_.pathRequests.size(), 1u);
  const FileDialogRequest& request = modal_.pathRequests[0];
  EXPECT_EQ(request.title, kUploadFilesTitle);
  EXPECT_FALSE(request.pickFolders || request.pathMustExist);
  EXPECT_TRUE(request.multiSelect && request.noReadOnlyReturn);
  EXPECT_EQ(request.types, (std::vector<FileDialogType>{{kAnyFiles, kAnyMask}}));
  EXPECT_EQ(Tree(Remote("site/beta")),
            (std::map<std::string, std::string>{{"b.txt", "b"},
                                                {"u1.txt", "one"},
                                                {"u 2 & \xC3\xBC.txt", std::string("two\0\xFF", 5)},
                                                {"q*", "star"},
                                                {"a[1].txt", "brackets"}}));
  const std::vector<std::string> memo = Lines(Memo());
  ASSERT_GE(memo.size(), 5u) << Memo();
  EXPECT_EQ(std::vector<std::string>(memo.begin(), memo.begin() + 5),
            (std::vector<std::string>{kFilesForUpload, files[0], files[1], files[2], files[3]}));
  // The script's removal after the run is one of the script folder's changes.
  EXPECT_NE(Memo().find("deleted: " + site_->scriptFolder() + "putfiles.txt"), std::string::npos)
      << Memo();
  EXPECT_EQ(Panel(0), "");
  EXPECT_EQ(Panel(1), kConnectionTerminatedShowAgain);
  EXPECT_EQ(ListedNames(), listed);  // not listed again
  EXPECT_EQ(modal_.busyEntered, 1);
}

TEST_F(UploadSynchronize, UploadsFoldersIntoTheParentWhereTheLastDownloadLeftTheDialog) {
  MakeFile(Local("tree/one/a.txt"), "a");
  MakeFile(Local("tree/two/b/c.bin"), std::string("\0c", 2));
  fs::create_directory(Local("dl"));
  Open();
  // The download opens its dialog in the remembered folder, and leaves it there.
  form_->commands().MyXML->WriteString("LocalFolders", "DLFolder", Local("dl").string());
  Select({"xy"});
  modal_.paths.push_back({});
  form_->Download1->trigger();
  ASSERT_EQ(modal_.messages.back(), kDownloadSuccess);

  modal_.messages.clear();
  form_->Memo1->clear();  // the download's change lines
  Select({".."});
  modal_.choices.push_back(kChoiceSecond);
  modal_.paths.push_back({Local("tree/one").string(), Local("tree/two").string()});
  form_->Upload1->trigger();

  EXPECT_EQ(modal_.messages, std::vector<std::string>{kUploadSuccess});
  ASSERT_EQ(modal_.pathRequests.size(), 2u);
  const FileDialogRequest& request = modal_.pathRequests[1];
  EXPECT_EQ(request.title, kUploadFoldersTitle);
  EXPECT_TRUE(request.pickFolders && request.multiSelect && request.noReadOnlyReturn);
  EXPECT_FALSE(request.pathMustExist);
  EXPECT_EQ(request.types, (std::vector<FileDialogType>{{kAnyFolders, kAnyMask}}));
  EXPECT_EQ(request.startFolder, Local("dl").string());
  EXPECT_EQ(Tree(Remote("one")), Tree(Local("tree/one")));
  EXPECT_EQ(Tree(Remote("two")), Tree(Local("tree/two")));
  EXPECT_EQ(Lines(Memo()).front(), kFilesForUpload);
}

// Both directions, and the question closed by its close box.
TEST_F(UploadSynchronize, SynchronizesInTheDirectionTheAnswerNames) {
  Open();
  const struct {
    const char* name;
    int answer;
    const char* message;  // nullptr: none, and no run
  } cases[] = {
      {"local is the source", kChoiceFirst, kSyncSuccess},
      {"remote is the source (also Escape)", kChoiceSecond, kSyncSuccess},
      {"the close box ends the command", kChoiceClosed, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Local(std::string("sync-") + std::to_string(c.answer));
    MakeFile(folder / "new.txt", "made here");
    fs::remove(Script("logsync.xml"));
    const auto remoteBefore = Tree(Remote("site/Alpha"));
    const auto localBefore = Tree(folder);
    modal_.messages.clear();
    form_->commands().SetStatusPanelText(0, "Actual Folder: ");
    form_->commands().SetStatusPanelText(1, "site");
    Select({"Alpha"});
    modal_.paths.push_back({folder.string()});
    modal_.choices.push_back(c.answer);
    std::string panelsAtMessage;
    modal_.onMessage = [&](const std::string&) { panelsAtMessage = Panel(0) + "|" + Panel(1); };
    form_->Synchronize1->trigger();

    const FileDialogRequest& request = modal_.pathRequests.back();
    EXPECT_EQ(request.title, kSyncTitle);
    EXPECT_TRUE(request.pickFolders && request.noReadOnlyReturn);
    EXPECT_FALSE(request.multiSelect || request.pathMustExist);
    EXPECT_EQ(request.types, (std::vector<FileDialogType>{{kAnyFolders, kAnyMask}}));
    if (c.message == nullptr) {
      EXPECT_TRUE(modal_.messages.empty());
      EXPECT_FALSE(fs::exists(Script("logsync.xml")));
      EXPECT_EQ(Tree(folder), localBefore);
      EXPECT_EQ(Panel(0) + "|" + Panel(1), "Actual Folder: |site");
      continue;
    }
    EXPECT_EQ(modal_.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(panelsAtMessage, std::string(kSyncDone) + "|");
    EXPECT_EQ(Panel(0), kSyncDone);
    EXPECT_EQ(Panel(1), kConnectionTerminatedShowAgain);
    if (c.answer == kChoiceFirst) {
      EXPECT_EQ(ReadFile(Remote("site/Alpha/new.txt")), "made here");
      EXPECT_EQ(Tree(folder), localBefore);
    } else {
      EXPECT_EQ(Tree(Remote("site/Alpha")), remoteBefore);
      for (const auto& [path, content] : remoteBefore) {
        EXPECT_EQ(Tree(folder).at(path), content) << path;
      }
    }
  }
  EXPECT_EQ(modal_.busyEntered, 0);  // a synchronization shows no busy cursor
}

// Upload asks its question first and then opens the dialog; synchronize does it the other way
// round. Stopping each at its first or second step must leave messages, memo and panels untouched.
TEST_F(UploadSynchronize, CancelledDialogsEndTheCommandsQuietly) {
  Open();
  Select({"beta"});
  modal_.choices.push_back(kChoiceFirst);
  modal_.paths.push_back({});
  form_->Upload1->trigger();
  modal_.paths.push_back({});
  form_->Synchronize1->trigger();  // no question follows a cancelled dialog
  modal_.choices.push_back(kChoiceClosed);
  form_->Upload1->trigger();  // and no dialog follows a closed question
  EXPECT_TRUE(modal_.messages.empty());
  // The two uploads asked one question each. The two dialogs came from the first upload and the
  // synchronization.
  EXPECT_EQ(modal_.questions.size(), 2u);
  EXPECT_EQ(modal_.pathRequests.size(), 2u);
  EXPECT_EQ(Memo(), "");
  EXPECT_EQ(Panel(0), "Actual Folder: ");
  EXPECT_EQ(Panel(1), "site");
}

}  // namespace
}  // namespace ferrovane::test
