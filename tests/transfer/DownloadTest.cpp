// Download end to end: the folder dialog, the remembered folder, one run for the folders and one
// for the files, the watch, and the files on both sides afterwards.
#include <gtest/gtest.h>

#include <QAction>

#include "SiteContent.h"
#include "TransferFixture.h"
#include "transfer/TransferTexts.h"
#include "watch/WatchThread.h"

namespace ferrovane::test {
namespace {

using namespace transfer;

class Download : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    if (IsSkipped()) return;
    MakeSite(Remote("site"));
    fs::create_directory(Local("dl"));
  }
  std::string Dl() const { return Local("dl").string(); }
  std::string StoredFolder() const {
    return form_->commands().MyXML->ReadString("LocalFolders", "DLFolder", "");
  }
};

TEST_F(Download, FilesWithAwkwardNamesGoIntoTheChosenFolderAndItIsRemembered) {
  Open();
  Select({"a b & c.txt", kNaive, "x*"});
  modal_.paths.push_back({Dl()});
  bool watchReported = false;
  modal_.onMessage = [&](const std::string& text) {
    if (text != kDownloadSuccess) return;
    ServeUntil([&] { return Memo().find("x*") != std::string::npos; });
    watchReported = Memo().find("created: " + Dl() + "/site/x*") != std::string::npos;
  };
  form_->Download1->trigger();

  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess}));
  ASSERT_EQ(modal_.pathRequests.size(), 1u);
  const FileDialogRequest& request = modal_.pathRequests[0];
  EXPECT_TRUE(request.pickFolders && request.multiSelect && request.pathMustExist &&
              request.noReadOnlyReturn);
  EXPECT_EQ(request.title, "");
  EXPECT_EQ(request.startFolder, "");
  EXPECT_EQ(request.fileName, "");
  // The remote folder is rebuilt below the chosen one; "x*" came alone, not as a mask.
  EXPECT_EQ(Tree(Local("dl")),
            (std::map<std::string, std::string>{{"site/", ""},
                                                {"site/a b & c.txt", "blank and ampersand"},
                                                {std::string("site/") + kNaive, "non-ASCII"},
                                                {"site/x*", "the star itself"}}));
  EXPECT_EQ(StoredFolder(), Dl());
  EXPECT_EQ(Panel(0), "Actual Folder: ");
  EXPECT_EQ(Panel(1), kConnectionTerminated);
  EXPECT_EQ(modal_.busyEntered, 1);
  EXPECT_TRUE(watchReported) << Memo();
  EXPECT_FALSE(fs::exists(Script("getfiles.txt")));

  // Cancelled the next time: the remembered folder serves, and stays as it is.
  fs::remove_all(Local("dl/site"));
  Select({"xy"});
  modal_.paths.push_back({});
  form_->Download1->trigger();
  ASSERT_EQ(modal_.pathRequests.size(), 2u);
  EXPECT_EQ(modal_.pathRequests[1].startFolder, Dl());
  EXPECT_EQ(modal_.messages.back(), kDownloadSuccess);
  EXPECT_EQ(ReadFile(Local("dl/site/xy")), "matched by x* as a mask");
  EXPECT_EQ(StoredFolder(), Dl());
}

TEST_F(Download, FoldersAndFilesTakeTwoRunsAndTheWatchEndsWithTheFirst) {
  Open();
  Select({"beta", "a b & c.txt", "Alpha"});
  modal_.paths.push_back({Dl(), Local("ignored").string()});  // of several folders the first
  std::vector<bool> watchAtMessage;
  std::vector<std::string> panel0AtMessage;
  modal_.onMessage = [&](const std::string&) {
    watchAtMessage.push_back(WatchThread != nullptr);
    panel0AtMessage.push_back(Panel(0));
  };
  form_->Download1->trigger();

  EXPECT_EQ(modal_.messages,
            (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess, kDownloadSuccess}));
  EXPECT_EQ(watchAtMessage, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(panel0AtMessage[2], "");  // the folder run emptied it; the file run leaves it
  EXPECT_EQ(Tree(Local("dl/site/Alpha")), Tree(Remote("site/Alpha")));
  EXPECT_EQ(Tree(Local("dl/site/beta")), Tree(Remote("site/beta")));
  EXPECT_EQ(ReadFile(Local("dl/site/a b & c.txt")), "blank and ampersand");
  EXPECT_EQ(Panel(0), "");
  EXPECT_EQ(Panel(1), kConnectionTerminated);
  EXPECT_EQ(modal_.busyEntered, 2);
  EXPECT_EQ(StoredFolder(), Dl());
}

// Selections that lead to no download, each with what the user is told; nothing is written
// outside the chosen folder.
TEST_F(Download, SelectionsThatDownloadNothing) {
  Open();
  const std::string site = Dl() + "/site";
  const struct {
    const char* name;
    QStringList selection;
    std::vector<std::string> folderAnswer;  // empty: cancelled
    std::vector<std::string> messages;
    bool runs;
    const char* existing = nullptr;  // a folder below "dl" made beforehand
  } cases[] = {
      {"a folder that exists locally",
       {"Alpha"},
       {Dl()},
       {kDownloadChooseFolder, site + "/Alpha already exists! Please use Synchronize!",
        kDownloadFailure},
       true,
       "site/Alpha"},
      // The rebuilt "site/.." is the chosen folder, also before "site" exists there.
      {"the parent entry",
       {".."},
       {Dl()},
       {kDownloadChooseFolder, site + "/.. already exists! Please use Synchronize!",
        kDownloadFailure},
       true},
      {"the parent entry, the listed folder downloaded before",
       {".."},
       {Dl()},
       {kDownloadChooseFolder, site + "/.. already exists! Please use Synchronize!",
        kDownloadFailure},
       true,
       "site"},
      {"a link only: the folder is still asked for and kept",
       {"link"},
       {Dl()},
       {kDownloadChooseFolder},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Local("dl"));
    fs::create_directories(Local("dl"));
    if (c.existing) fs::create_directories(Local("dl") / c.existing);
    const auto before = Tree(Local("dl"));
    modal_.messages.clear();
    form_->commands().SetStatusPanelText(1, "site");
    Select(c.selection);
    modal_.paths.push_back(c.folderAnswer);
    form_->Download1->trigger();
    EXPECT_EQ(modal_.messages, c.messages);
    EXPECT_EQ(Tree(Local("dl")), before);
    EXPECT_EQ(Tree(Local()).size(), before.size() + 1) << "written beside the chosen folder";
    EXPECT_EQ(Panel(1), c.runs ? kConnectionTerminated : "site");
    EXPECT_EQ(StoredFolder(), Dl());
  }
}

// Cancelled with no folder remembered: no watch and no run on an empty folder.
TEST_F(Download, CancelledWithNoRememberedFolderEndsWithAMessage) {
  Open();
  Select({"xy"});
  modal_.paths.push_back({});
  form_->Download1->trigger();
  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadNoFolder}));
  EXPECT_FALSE(fs::exists(Script("logdlfiles.xml")));
  EXPECT_EQ(RunningWatchCount(), 0u);
  EXPECT_EQ(StoredFolder(), "");
  EXPECT_EQ(Panel(1), "site");
}

}  // namespace
}  // namespace ferrovane::test
