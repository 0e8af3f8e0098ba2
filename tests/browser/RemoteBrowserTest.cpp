// Whole commands of the remote browser in the main window, against ferrovane-runner serving a
// site: listing, header clicks, double click and Enter, and the ways a listing fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <filesystem>

#include "HelperProgram.h"
#include "RunnerSite.h"
#include "ScopedEnv.h"
#include "ScriptedModal.h"
#include "SecretLeaks.h"
#include "TempDir.h"
#include "WindowLeaks.h"
#include "browser/ListingLog.h"
#include "shell/qt/RunProgressArea.h"
#include "shell/qt/TForm1.h"

namespace ferrovane {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

const std::string kNoConnection = "Error: Connection not established.";

// site/ holds two folders and three files of sizes 9, 10 and 0; the runner lists "." and ".."
// first, then the names in byte order.
void MakeSite(const fs::path& site) {
  fs::create_directories(site / "Alpha");
  fs::create_directories(site / "beta");
  WriteFile(site / "Alpha" / "inner.txt", "inner");
  WriteFile(site / "a9.txt", "123456789");
  WriteFile(site / "B10.txt", "0123456789");
  WriteFile(site / "empty.txt", "");
}

const QStringList kSiteNames = {"..", "Alpha", "B10.txt", "a9.txt", "beta", "empty.txt"};

class RemoteBrowserFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::RunnerSite::RunnerProgram()) {
      GTEST_SKIP() << "FERROVANE_RUNNER is not set: ferrovane-runner is not built";
    }
    output_ = std::make_unique<test::CapturedOutput>();
    site_ = std::make_unique<test::RunnerSite>(startFolder());
  }
  // The leak check, over every window the test opened.
  void TearDown() override {
    if (!site_) return;
    test::LeakCheck check(password_);
    for (const auto& form : forms_) test::WindowTexts(check, *form);
    forms_.clear();  // closing saves the settings
    check.Messages(modal_).Folder(site_->folder());
    check.Text("the printed output", output_->Stop());
  }

  // The absolute folder a session starts in.
  virtual std::string startFolder() const = 0;
  // The start folder in the form the status bar shows, with a "/" to join a name to.
  std::string shownPrefix() const {
    return startFolder() == "/" ? std::string() : startFolder().substr(1) + "/";
  }

  // The window stays the fixture's until the leak check after the test.
  TForm1* open(const std::string& homeFolder = "site",
               const std::string& password = test::RunnerSite::kPassword,
               const std::string& runner = "") {
    password_ = password;
    site_->WriteSettings(homeFolder, password, runner);
    TForm1::Environment environment;
    environment.settingsFile = site_->settingsFile();
    environment.osVersion = [] { return platform::OsVersion{2, 10, 0}; };
    TForm1* form = forms_.emplace_back(std::make_unique<TForm1>(modal_, environment)).get();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    return form;
  }

  fs::path siteFolder() const { return site_->root() / startFolder().substr(1) / "site"; }
  fs::path script(const std::string& name) const { return site_->scriptFolder() + name; }
  fs::path listingLog() const { return script("logremfldr.xml"); }

  static QStringList Column(const TForm1& form, int column) {
    QStringList texts;
    for (int row = 0; row < form.lv1Model->rowCount(); ++row) {
      texts << form.lv1Model->data(form.lv1Model->index(row, column)).toString();
    }
    return texts;
  }
  static int RowOf(const TForm1& form, const QString& name) {
    return static_cast<int>(Column(form, 0).indexOf(name));
  }
  static void Select(TForm1& form, const QString& name) {
    const QModelIndex index = form.lv1Model->index(RowOf(form, name), 0);
    ASSERT_TRUE(index.isValid()) << name.toStdString();
    form.lv1->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  static void DoubleClick(TForm1& form, const QString& name) {
    const QRect rect = form.lv1->visualRect(form.lv1Model->index(RowOf(form, name), 0));
    ASSERT_TRUE(rect.isValid()) << name.toStdString();
    // As a user's: press and release, then the double click.
    QTest::mouseClick(form.lv1->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(form.lv1->viewport(), Qt::LeftButton, {}, rect.center());
  }
  static void ClickHeader(TForm1& form, int column) {
    QHeaderView* header = form.lv1->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
  }

  std::unique_ptr<test::CapturedOutput> output_;
  std::unique_ptr<test::RunnerSite> site_;
  std::string password_ = test::RunnerSite::kPassword;
  test::ScriptedModal modal_;
  std::vector<std::unique_ptr<TForm1>> forms_;
};

class RemoteBrowserTest : public RemoteBrowserFixture,
                          public ::testing::WithParamInterface<std::string> {
 protected:
  std::string startFolder() const override { return GetParam(); }
};

TEST_P(RemoteBrowserTest, ListsSortsAndOpensFolders) {
  MakeSite(siteFolder());
  auto form = open();
  form->ShowRemoteFolder1->trigger();

  EXPECT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  EXPECT_EQ(modal_.busyEntered, 1);
  EXPECT_EQ(modal_.busyDepth, 0);
  QStringList captions;
  for (int c = 0; c < form->lv1Model->columnCount(); ++c) {
    captions << form->lv1Model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(form->lv1->header()->sectionSize(c), 150);
    EXPECT_EQ(form->commands().lv1.ColumnTag(c), c == 2 ? 1 : 0) << "column " << c;
  }
  EXPECT_EQ(captions, QStringList({"Name", "Folder/File", "Size", "Modified", "Permissions"}));
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(Column(*form, 1),
            QStringList({"Directory", "Directory", "File", "File", "Directory", "File"}));
  EXPECT_EQ(Column(*form, 2), QStringList({"-", "-", "10", "9", "-", "0"}));
  EXPECT_EQ(Column(*form, 4)[3], "rw-r--r--");
  const std::string shown = shownPrefix() + "site";
  EXPECT_EQ(form->commands().whereami, shown);
  EXPECT_EQ(form->commands().remoteFolder, "/" + shown);
  EXPECT_EQ(form->StatusPanelText(0), "Actual Folder: ");
  EXPECT_EQ(form->StatusPanelText(1).toStdString(), shown);
  EXPECT_FALSE(fs::exists(script("readdir.txt")));
  // The log keeps everything but the folder's own entry, and still reads as a listing.
  const std::string log = ReadFile(listingLog());
  EXPECT_EQ(log.find("<filename value=\".\" />"), std::string::npos);
  EXPECT_EQ(browser::ParseListingLog(log).entries.size(), 6u);

  // Header clicks: "Name" first descends, then alternates; a new column ascends, sizes as numbers.
  ClickHeader(*form, 0);
  EXPECT_EQ(Column(*form, 0),
            QStringList({"empty.txt", "beta", "B10.txt", "Alpha", "a9.txt", ".."}));
  ClickHeader(*form, 0);
  EXPECT_EQ(Column(*form, 0),
            QStringList({"..", "a9.txt", "Alpha", "B10.txt", "beta", "empty.txt"}));
  ClickHeader(*form, 2);
  EXPECT_EQ(Column(*form, 0).mid(4), QStringList({"a9.txt", "B10.txt"}));
  EXPECT_EQ(form->lv1->header()->sortIndicatorSection(), 2);
  EXPECT_EQ(form->lv1->header()->sortIndicatorOrder(), Qt::AscendingOrder);
  for (int row = 0; row + 1 < form->lv1Model->rowCount(); ++row) {
    EXPECT_LE(form->commands().lv1Compare(row, row + 1), 0) << "row " << row;
  }

  // The double click builds the path from the listed folder, not from the status bar's text.
  form->commands().SetStatusPanelText(1, "Connection terminated");
  DoubleClick(*form, "Alpha");
  EXPECT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  EXPECT_EQ(Column(*form, 0), QStringList({"..", "inner.txt"}));
  EXPECT_EQ(form->commands().whereami, shown + "/Alpha");
  EXPECT_EQ(form->StatusPanelText(1).toStdString(), shown + "/Alpha");
  EXPECT_EQ(form->StatusPanelText(0), "Actual Folder: ");
  EXPECT_EQ(form->commands().lv1.ColumnTag(2), 1);
  EXPECT_EQ(modal_.busyEntered, 1);
  EXPECT_FALSE(fs::exists(script("readfldr.txt")));
  EXPECT_FALSE(form->lv1->header()->isSortIndicatorShown());

  // The sort state lives on: "Size" clicked again now descends.
  ClickHeader(*form, 2);
  EXPECT_EQ(form->commands().lv1.State().SortDescending, 1);

  // Enter on ".." goes back up.
  Select(*form, "..");
  QTest::keyClick(form->lv1, Qt::Key_Return);
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, shown);
  EXPECT_EQ(form->commands().remoteFolder, "/" + shown);

  // A file, or nothing selected, opens nothing.
  const std::string before = ReadFile(listingLog());
  DoubleClick(*form, "a9.txt");
  form->lv1->clearSelection();
  QTest::keyClick(form->lv1, Qt::Key_Enter);
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(ReadFile(listingLog()), before);
  EXPECT_TRUE(modal_.messages.empty());

  // Of several selected rows the last one in list order counts.
  Select(*form, "beta");
  form->lv1->selectionModel()->select(form->lv1Model->index(RowOf(*form, "Alpha"), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(form->lv1, Qt::Key_Return);
  EXPECT_EQ(form->commands().whereami, shown + "/beta");
  EXPECT_EQ(Column(*form, 0), QStringList({".."}));

  // A double click on ".." goes back up too.
  DoubleClick(*form, "..");
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, shown);
}

TEST_P(RemoteBrowserTest, BackspaceGoesUpF5ListsAgainCtrlASelectsAll) {
  MakeSite(siteFolder());
  auto form = open();
  const std::string shown = shownPrefix() + "site";

  // F5 before any listing lists the home folder.
  form->activateWindow();
  form->lv1->setFocus();
  QTest::keyClick(form->lv1, Qt::Key_F5);
  ASSERT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, shown);

  // Ctrl+A selects every row.
  QTest::keyClick(form->lv1, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form->lv1->selectionModel()->selectedRows().size(), kSiteNames.size());

  // F5 lists the folder shown, not the home folder, and shows what changed there.
  DoubleClick(*form, "Alpha");
  ASSERT_EQ(form->commands().whereami, shown + "/Alpha");
  WriteFile(siteFolder() / "Alpha" / "new.txt", "new");
  QTest::keyClick(form->lv1, Qt::Key_F5);
  EXPECT_EQ(Column(*form, 0), QStringList({"..", "inner.txt", "new.txt"}));
  EXPECT_EQ(form->commands().whereami, shown + "/Alpha");

  // Backspace goes up as ".." does, whatever row is selected.
  Select(*form, "inner.txt");
  QTest::keyClick(form->lv1, Qt::Key_Backspace);
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, shown);
  EXPECT_EQ(form->commands().remoteFolder, "/" + shown);
  EXPECT_TRUE(modal_.messages.empty());

  // Rows carry the theme's folder and file icons.
  const auto icon = [&](const QString& name) {
    return form->lv1Model->data(form->lv1Model->index(RowOf(*form, name), 0), Qt::DecorationRole)
        .value<QIcon>()
        .cacheKey();
  };
  EXPECT_EQ(icon("Alpha"), icon("beta"));
  EXPECT_EQ(icon("a9.txt"), icon("B10.txt"));
  EXPECT_NE(icon("Alpha"), icon("a9.txt"));
}

TEST_P(RemoteBrowserTest, EscapeEndsAWaitingRunAndTheListStaysAsItWas) {
  MakeSite(siteFolder());
  auto form = open();
  form->commands().ShowRemoteFolder();
  ASSERT_EQ(Column(*form, 0), kSiteNames);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));

  // A runner that would take half a minute.
  form->commands().WinSCPEx = test::HelperProgram("child");
  test::ScopedEnv slow("FV_CHILD_COMMANDS", "sleep 30000");
  const QSize size = form->size();
  QTimer::singleShot(400, form, [&] {
    EXPECT_TRUE(form->RunProgress1->isVisible());
    // The area fits beside the panels: the window keeps its size.
    EXPECT_EQ(form->size(), size);
    EXPECT_LE(form->RunProgress1->geometry().right(), form->StatusBar1->width());
    QTest::keyClick(form, Qt::Key_Escape);
  });
  const auto start = std::chrono::steady_clock::now();
  QTest::keyClick(form->lv1, Qt::Key_F5);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(form->RunProgress1->isVisible());
  EXPECT_EQ(form->size(), size);
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, shownPrefix() + "site");
  EXPECT_TRUE(modal_.messages.empty());
  EXPECT_FALSE(fs::exists(script("readfldr.txt")));
}

TEST_P(RemoteBrowserTest, WrongPasswordEmptiesTheListAndTellsNoConnection) {
  MakeSite(siteFolder());
  auto form = open("site", "wrong");
  form->commands().whereami = "before";
  form->commands().ShowRemoteFolder();
  EXPECT_EQ(modal_.messages, std::vector<std::string>{kNoConnection});
  EXPECT_EQ(form->lv1Model->columnCount(), 5);
  EXPECT_EQ(form->lv1Model->rowCount(), 0);
  EXPECT_EQ(form->commands().whereami, "");
  EXPECT_EQ(form->StatusPanelText(0), "Actual Folder: ");
  EXPECT_EQ(form->StatusPanelText(1), "");
  EXPECT_EQ(modal_.busyDepth, 0);
  EXPECT_FALSE(fs::exists(script("readdir.txt")));
}

// A runner that failed may have written no log (it refuses one that another user planted): the
// listing log is believed only after a run that ended well.
TEST_P(RemoteBrowserTest, AFailedRunHasNoListingWhateverStandsAtTheLogsName) {
  MakeSite(siteFolder());
  auto form = open();
  form->commands().ShowRemoteFolder();
  ASSERT_EQ(Column(*form, 0), kSiteNames);
  const std::string listed = test::ReadFile(script("logremfldr.xml"));
  form->commands().WinSCPEx = test::HelperProgram("child");
  test::ScopedEnv failing("FV_CHILD_COMMANDS", "exit 1");
  form->commands().ShowRemoteFolder();
  EXPECT_EQ(modal_.messages, std::vector<std::string>{kNoConnection});
  EXPECT_EQ(form->lv1Model->rowCount(), 0);
  EXPECT_EQ(form->commands().whereami, "");
  EXPECT_EQ(form->commands().remoteFolder, "");
  EXPECT_EQ(form->StatusPanelText(0), "Actual Folder: ");
  EXPECT_EQ(form->StatusPanelText(1), "");
  EXPECT_EQ(test::ReadFile(script("logremfldr.xml")), listed) << "the runner's to replace";
}

TEST_P(RemoteBrowserTest, MissingRunnerLeavesEverythingAsItWas) {
  MakeSite(siteFolder());
  auto form = open();
  form->commands().ShowRemoteFolder();
  ASSERT_EQ(Column(*form, 0), kSiteNames);
  form->commands().WinSCPEx = (fs::path(site_->scriptFolder()) / "no-such-runner").string();
  fs::remove_all(siteFolder() / "beta");
  form->commands().ShowRemoteFolder();
  Select(*form, "Alpha");
  form->commands().lv1DblClick();
  // Each failed start is told once, naming the program and the system's reason.
  const std::string told = "Cannot start \"" + form->commands().WinSCPEx +
                           "\": No such file or directory. Please check WinSCP.exe in Tools -> "
                           "Settings.";
  EXPECT_EQ(modal_.messages, std::vector<std::string>(2, told));
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, shownPrefix() + "site");
  EXPECT_EQ(form->StatusPanelText(1).toStdString(), shownPrefix() + "site");
  EXPECT_EQ(modal_.busyDepth, 0);
  EXPECT_FALSE(fs::exists(script("readdir.txt")));
  EXPECT_FALSE(fs::exists(script("readfldr.txt")));
}

INSTANTIATE_TEST_SUITE_P(StartFolders, RemoteBrowserTest, ::testing::Values("/", "/home/u"),
                         [](const auto& info) {
                           return info.param == "/" ? std::string("Root") : "Home";
                         });

// The remote root: whereami is empty, yet a double click reaches "/NAME".
class RootStartTest : public RemoteBrowserFixture {
 protected:
  std::string startFolder() const override { return "/"; }
};

TEST_F(RootStartTest, RootListingThenDoubleClick) {
  MakeSite(site_->root() / "site");
  auto form = open("/");
  form->commands().ShowRemoteFolder();
  // Being in the root is no failed connection: nothing is told.
  EXPECT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  EXPECT_EQ(Column(*form, 0), QStringList({"..", "site"}));
  EXPECT_EQ(form->commands().whereami, "");
  EXPECT_EQ(form->commands().remoteFolder, "/");
  DoubleClick(*form, "site");
  EXPECT_EQ(Column(*form, 0), kSiteNames);
  EXPECT_EQ(form->commands().whereami, "site");
}

// A log that is not well-formed XML (a run killed halfway): the error goes to the general
// report, the list is left with its columns and no rows, the folder state stays.
TEST(FillListViewTest, UnfinishedLogLeavesColumnsAndNoRows) {
  test::TempDir dir;
  test::ScriptedModal modal;
  TForm1::Environment environment;
  environment.settingsFile = (dir / "Ferrovane.xml").string();
  environment.osVersion = [] { return platform::OsVersion{2, 10, 0}; };
  TForm1 form(modal, environment);
  const fs::path log = dir / "logremfldr.xml";
  WriteFile(log, "<?xml version=\"1.0\"?>\r\n<session>\r\n  <ls>\r\n    <files>\r\n");
  form.commands().whereami = "site";
  form.commands().remoteFolder = "/site";
  modal.messages.clear();
  form.commands().RunHandler([&] { form.commands().FillListView(log.string()); });
  ASSERT_EQ(modal.messages.size(), 1u);
  EXPECT_NE(modal.messages[0].find("logremfldr.xml"), std::string::npos) << modal.messages[0];
  EXPECT_EQ(form.lv1Model->columnCount(), 5);
  EXPECT_EQ(form.lv1Model->rowCount(), 0);
  EXPECT_EQ(form.commands().whereami, "site");
  EXPECT_EQ(form.commands().remoteFolder, "/site");
}

}  // namespace
}  // namespace ferrovane
