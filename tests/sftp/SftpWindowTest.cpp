// The main window's commands against OpenSSH's sshd through ferrovane-runner's sftp backend:
// list, open folders, download, upload and synchronize, with both sides checked afterwards.

#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <map>
#include <memory>

#include "../transfer/SiteContent.h"
#include "FileTree.h"
#include "RunnerScript.h"
#include "RunnerSite.h"
#include "ScriptedModal.h"
#include "SecretLeaks.h"
#include "SshdServer.h"
#include "TempDir.h"
#include "WindowLeaks.h"
#include "shell/qt/TForm1.h"
#include "transfer/TransferTexts.h"
#include "watch/WatchThread.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;
using namespace transfer;

// Each test gets its own sshd, a site folder on it and a main window set up to reach that site.
// Tests queue the answers to dialogs in modal_ before they trigger a command, then compare the
// messages it collected and the files on both sides.
class SftpWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp here, but gtest still calls TearDown, which therefore has to cope
    // with a fixture that was never filled.
    if (const auto why = SshdServer::WhyUnavailable()) GTEST_SKIP() << *why;
    if (!RunnerSite::RunnerProgram()) GTEST_SKIP() << "ferrovane-runner is not built";
    output_ = std::make_unique<CapturedOutput>();
    server_ = std::make_unique<SshdServer>();
    site_ = server_->MakeWorkFolder() / "site";
    MakeSite(site_);
    server_->ChownToAccount(site_.parent_path());
    SetModificationTime(site_ / "a b & c.txt", 1000000000);
    fs::create_directories(dir_ / "scripts");
    fs::create_directories(dir_ / "local");
    WriteFile(dir_ / "WinSCP.ini", "[Runner]\nBackend=sftp\n");
    WriteSiteSettings(
        (dir_ / "Ferrovane.xml").string(),
        SiteSettings{SshdServer::kUser, SshdServer::kPassword, server_->host(), server_->port(),
                     server_->fingerprint(), site_.string(), dir_.withSeparator() + "scripts/",
                     (dir_ / "WinSCP.ini").string(), ""});
    TForm1::Environment environment;
    environment.settingsFile = (dir_ / "Ferrovane.xml").string();
    environment.osVersion = [] { return platform::OsVersion{2, 10, 0}; };
    form_ = std::make_unique<TForm1>(modal_, environment);
  }
  void TearDown() override {
    // form_ is the last thing SetUp creates, so a null here means that SetUp stopped early and
    // there is no window or output to check.
    if (!form_) return;
    EXPECT_EQ(WatchThread, nullptr) << "a watch was left running";
    // The order matters: the window's texts are read while it still exists, the folder is searched
    // after closing so that the settings just saved are covered, and the output is stopped last so
    // that anything printed on closing is searched too.
    LeakCheck check(SshdServer::kPassword);
    WindowTexts(check, *form_).Messages(modal_);
    form_.reset();  // closing saves the settings
    check.Folder(dir_.path());
    check.Text("the printed output", output_->Stop());
  }

  QStringList ListedNames() const {
    QStringList names;
    for (int row = 0; row < form_->lv1Model->rowCount(); ++row) {
      names << form_->lv1Model->rowName(row);
    }
    return names;
  }
  // Replaces the selection; each name adds its whole row, and the last one becomes the current
  // row. An unknown name gives row -1 and fails the test, but the assertion leaves only this
  // helper, not the calling test.
  void Select(const QStringList& names) {
    QItemSelectionModel* selection = form_->lv1->selectionModel();
    selection->clearSelection();
    for (const QString& name : names) {
      const int row = static_cast<int>(ListedNames().indexOf(name));
      ASSERT_GE(row, 0) << name.toStdString();
      selection->setCurrentIndex(form_->lv1Model->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  void Open(const QString& name) {
    Select({name});
    form_->commands().lv1DblClick();
  }
  fs::path Local(const std::string& relative) const { return dir_ / "local" / relative; }

  std::unique_ptr<CapturedOutput> output_;  // first: it outlives the server and the window
  std::unique_ptr<SshdServer> server_;
  fs::path site_;
  TempDir dir_;
  // Declared before form_, which is constructed with it: members are destroyed in reverse order,
  // so the window goes first.
  ScriptedModal modal_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(SftpWindow, ListsOpensFoldersAndMovesFilesBothWays) {
  form_->commands().ShowRemoteFolder();
  ASSERT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  EXPECT_EQ(ListedNames(), (QStringList{"..", "Alpha", "a b & c.txt", "beta", "link",
                                        QString::fromUtf8(kNaive), "x*", "xy"}));

  Open("Alpha");
  EXPECT_EQ(ListedNames(), (QStringList{"..", "deep", "inner.txt"}));
  // Finding "beta" again shows that ".." led back to the site folder, since Alpha's own listing
  // has no such entry.
  Open("..");
  ASSERT_TRUE(ListedNames().contains("beta"));
  EXPECT_TRUE(modal_.messages.empty());

  // Download: a folder and a file into a chosen local folder.
  Select({"beta", "a b & c.txt"});
  modal_.paths.push_back({Local("").string()});
  form_->Download1->trigger();
  // The folder prompt comes once, followed by one result for each of the two selected entries.
  EXPECT_EQ(modal_.messages,
            (std::vector<std::string>{kDownloadChooseFolder, kDownloadSuccess, kDownloadSuccess}));
  // The remote folder's path is rebuilt below the chosen one.
  const fs::path got = Local("") / site_.relative_path();
  EXPECT_EQ(ReadFile(got / "beta/b.txt"), "b");
  EXPECT_EQ(ReadFile(got / "a b & c.txt"), "blank and ampersand");
  EXPECT_EQ(ModificationTime(got / "a b & c.txt"), 1000000000);

  // Upload: a file into the selected remote folder.
  MakeFile(Local("up/new & \xC3\xBC.txt"), "uploaded");
  // The whole message list is compared after each command, so what the previous one left must go
  // first.
  modal_.messages.clear();
  Select({"beta"});
  modal_.choices.push_back(kChoiceFirst);
  modal_.paths.push_back({Local("up/new & \xC3\xBC.txt").string()});
  form_->Upload1->trigger();
  EXPECT_EQ(modal_.messages, std::vector<std::string>{kUploadSuccess});
  EXPECT_EQ(ReadFile(site_ / "beta/new & \xC3\xBC.txt"), "uploaded");

  // Synchronize, local as the source: what is missing on the server goes up.
  MakeFile(Local("sync/only-here.txt"), "made here");
  modal_.messages.clear();
  Select({"Alpha"});
  modal_.paths.push_back({Local("sync").string()});
  modal_.choices.push_back(kChoiceFirst);
  form_->Synchronize1->trigger();
  EXPECT_EQ(modal_.messages, std::vector<std::string>{kSyncSuccess});
  EXPECT_EQ(ReadFile(site_ / "Alpha/only-here.txt"), "made here");
  // inner.txt has no counterpart in the local folder, yet it stays: synchronizing adds files here
  // and deletes nothing on the server.
  EXPECT_EQ(ReadFile(site_ / "Alpha/inner.txt"), "inner");
}

// The server goes away part-way through a download: the command reports its failure, and the
// earlier file of that name keeps its content with nothing half-written beside it.
TEST_F(SftpWindow, AServerGoneMidDownloadIsAFailureAndKeepsTheEarlierFile) {
  {
    // Sparse: large enough to be cut off mid-transfer, cheap to make.
    std::ofstream big(site_ / "big.bin", std::ios::binary);
    // Seeking to offset 268435455 and writing one byte gives a file of exactly 256 MiB. The
    // enclosing block closes the stream, so the size is final before the folder is listed.
    big.seekp((256 << 20) - 1);
    big.put('\0');
  }
  server_->ChownToAccount(site_.parent_path());
  // relative_path() drops the leading slash: joining an absolute path with "/" would discard the
  // local folder. For example, /srv/site becomes srv/site below the chosen folder.
  const fs::path target = Local("") / site_.relative_path() / "big.bin";
  MakeFile(target, "the earlier file");
  form_->commands().ShowRemoteFolder();
  ASSERT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  Select({"big.bin"});
  modal_.paths.push_back({Local("").string()});
  bool cut = false;
  QTimer watch;
  // Runs from the event loop while the download is under way. The part file must have passed 4
  // MiB, which proves that data was flowing, and the flag limits the cut to one.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::error_code ec;
    const fs::path part = target.string() + ".filepart";
    if (!cut && fs::exists(part, ec) && fs::file_size(part, ec) > (4u << 20)) {
      server_->KillSessions();
      cut = true;
    }
  });
  // Must start before the trigger, because the download's outcome is already checked right after
  // that call returns.
  watch.start(5);
  form_->Download1->trigger();

  // Without this, a download that finished before the cut would be judged as if the server had
  // gone away.
  ASSERT_TRUE(cut) << "the download ended before the server could be cut off";
  EXPECT_EQ(modal_.messages, (std::vector<std::string>{kDownloadChooseFolder, kDownloadFailure}));
  // Comparing the whole folder also proves that the .filepart file is gone, not only that big.bin
  // is unchanged.
  EXPECT_EQ(Tree(target.parent_path()),
            (std::map<std::string, std::string>{{"big.bin", "the earlier file"}}));
}

}  // namespace
}  // namespace ferrovane::test
