#include "shell/qt/TForm1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "ScratchMount.h"
#include "ScriptedModal.h"
#include "TempDir.h"

namespace ferrovane {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

const std::string kNoFile =
    "There is no settings file. Please open Tools -> Settings and enter the appropriate values.";
const std::string kMissing =
    "Some settings are missing. Please open Tools -> Settings and enter the appropriate values.";

const std::string kCompleteConnData =
    R"(<ConnData UserName="anna" Password="  pw 1 " HostName="example.org" Port="2222" )"
    R"(HostKey="ssh-ed25519 255 abc=" HomeFolder="site"/>)";
const std::string kCompleteLocal =
    R"(<LocalFolders ScriptFolder="/s/" WinSCPIni="/w/WinSCP.ini" WinSCPEx="/w/runner"/>)";

class TForm1Test : public ::testing::Test {
 protected:
  std::string file() const { return (dir_ / "Ferrovane.xml").string(); }
  void writeSettings(const std::string& body) {
    WriteFile(file(), "<Configuration>" + body + "</Configuration>");
  }
  std::unique_ptr<TForm1> open(platform::OsVersion version = {2, 10, 0}) {
    return std::make_unique<TForm1>(modal_,
                                    TForm1::Environment{file(), [version] { return version; }});
  }
  test::TempDir dir_;
  test::ScriptedModal modal_;
};

TEST_F(TForm1Test, LayoutMenuAndStatusBar) {
  auto form = open();
  form->show();
  EXPECT_EQ(form->windowTitle(), "Ferrovane");
  EXPECT_EQ(form->centralWidget()->size().width(), 786);
  EXPECT_EQ(form->centralWidget()->height() + form->StatusBar1->height(), 784);
  EXPECT_EQ(form->lv1->geometry(), QRect(0, 0, 785, 473));
  EXPECT_EQ(form->Memo1->geometry(), QRect(0, 479, 785, 242));
  EXPECT_EQ(form->lv1->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(form->StatusBar1->height(), 19);
  EXPECT_TRUE(form->StatusPanelText(0).isEmpty());
  EXPECT_TRUE(form->StatusPanelText(1).isEmpty());

  QStringList menus;
  for (QAction* menu : form->menuBar()->actions()) {
    QStringList items;
    for (QAction* item : menu->menu()->actions()) items << item->objectName() + "=" + item->text();
    menus << menu->text() + ": " + items.join(", ");
  }
  EXPECT_EQ(menus, QStringList({
                       "&File: Close1=&Exit",
                       "&Tools: ShowRemoteFolder1=Show &Remote Folder, Download1=&Download, "
                       "Upload1=&Upload, Synchronize1=&Synchronize, Settings1=S&ettings",
                       "&?: Info1=&Info",
                   }));
}

TEST_F(TForm1Test, StartWithoutSettingsFileTellsSoAndKeepsEverythingEmpty) {
  auto form = open();
  EXPECT_EQ(modal_.messages, std::vector<std::string>{kNoFile});
  form->show();
  EXPECT_EQ(form->centralWidget()->width(), 786);
  for (const auto* field :
       {&form->commands().whereami, &form->commands().usrname, &form->commands().pw,
        &form->commands().host, &form->commands().port, &form->commands().hostkey,
        &form->commands().ScriptFolder, &form->commands().HomeFolder, &form->commands().WinSCPIni,
        &form->commands().WinSCPEx}) {
    EXPECT_TRUE(field->empty());
  }
  EXPECT_FALSE(fs::exists(file()));

  form->close();  // closing creates the file with the window size alone
  TXMLConfig saved(file());
  EXPECT_EQ(saved.ReadInteger("Form", "Width", 0), form->frameGeometry().width());
  EXPECT_EQ(saved.ReadInteger("Form", "Height", 0), form->frameGeometry().height());
  EXPECT_EQ(saved.ReadString("ConnData", "UserName", "absent"), "absent");
}

TEST_F(TForm1Test, CompleteSettingsAreLoadedWithThePasswordTrimmed) {
  writeSettings(kCompleteConnData + kCompleteLocal + R"(<Form Width="900" Height="700"/>)");
  auto form = open();
  EXPECT_TRUE(modal_.messages.empty());
  EXPECT_EQ(form->commands().usrname, "anna");
  EXPECT_EQ(form->commands().pw, "pw 1");
  EXPECT_EQ(form->commands().host, "example.org");
  EXPECT_EQ(form->commands().port, "2222");
  EXPECT_EQ(form->commands().hostkey, "ssh-ed25519 255 abc=");
  EXPECT_EQ(form->commands().ScriptFolder, "/s/");
  EXPECT_EQ(form->commands().HomeFolder, "site");
  EXPECT_EQ(form->commands().WinSCPIni, "/w/WinSCP.ini");
  EXPECT_EQ(form->commands().WinSCPEx, "/w/runner");
  EXPECT_TRUE(form->commands().whereami.empty());
  EXPECT_EQ(form->frameGeometry().size(), QSize(900, 700));
}

TEST_F(TForm1Test, MissingSettingsAreToldOnceAndSizesBelowOneIgnored) {
  struct Case {
    const char* name;
    std::string body;
    QSize size;  // 0 means the design value
  };
  const Case cases[] = {
      {"only a user name",
       R"(<ConnData UserName="anna"/><Form Width="0" Height="640"/>)",
       {0, 640}},
      {"blank password",
       R"(<ConnData UserName="a" Password="   " HostName="h" Port="1" HostKey="k" )"
       R"(HomeFolder="f"/>)" +
           kCompleteLocal + R"(<Form Width="-3" Height="-1"/>)",
       {0, 0}},
      {"empty values",
       R"(<ConnData UserName="" Password="" HostName="" Port="" HostKey="" )"
       R"(HomeFolder=""/><LocalFolders/>)",
       {0, 0}},
  };
  for (const Case& c : cases) {
    modal_.messages.clear();
    writeSettings(c.body);
    auto form = open();
    EXPECT_EQ(modal_.messages, std::vector<std::string>{kMissing}) << c.name;
    EXPECT_TRUE(form->commands().pw.empty()) << c.name;
    const QSize design = open()->frameGeometry().size();
    modal_.messages.clear();
    EXPECT_EQ(form->frameGeometry().width(), c.size.width() ? c.size.width() : design.width())
        << c.name;
    EXPECT_EQ(form->frameGeometry().height(), c.size.height() ? c.size.height() : design.height())
        << c.name;
  }
  // The settings that are present are still loaded.
  writeSettings(R"(<ConnData UserName="anna" HostName="h"/>)");
  auto form = open();
  EXPECT_EQ(form->commands().usrname, "anna");
  EXPECT_EQ(form->commands().host, "h");
}

TEST_F(TForm1Test, NonNumericWidthIsReportedAndTheRestOfStartUpSkipped) {
  writeSettings(kCompleteConnData + kCompleteLocal + R"(<Form Width="wide"/>)");
  auto form = open();
  EXPECT_EQ(modal_.messages, std::vector<std::string>{"'wide' is not a valid integer value"});
  EXPECT_TRUE(form->commands().usrname.empty());
  EXPECT_TRUE(form->commands().WinSCPEx.empty());
}

TEST_F(TForm1Test, MalformedFileIsReportedAndNeverOverwritten) {
  const std::string broken = "<Configuration><ConnData UserName=\"a\"></Configuration>";
  WriteFile(file(), broken);
  auto form = open();
  ASSERT_EQ(modal_.messages.size(), 1u);
  EXPECT_NE(modal_.messages[0].find("is not well-formed XML"), std::string::npos)
      << modal_.messages[0];
  EXPECT_EQ(form->commands().MyXML, nullptr);
  EXPECT_TRUE(form->commands().usrname.empty());
  form->close();
  EXPECT_EQ(ReadFile(file()), broken);
  EXPECT_FALSE(fs::exists(file() + ".bak"));
}

TEST_F(TForm1Test, UnreadableFileIsReportedAndNotTakenAsMissingSettings) {
  fs::create_directory(file());
  auto form = open();
  ASSERT_EQ(modal_.messages.size(), 1u);
  EXPECT_EQ(modal_.messages[0].rfind("Cannot read the settings file \"" + file() + "\"", 0), 0u)
      << modal_.messages[0];
  EXPECT_EQ(form->commands().MyXML, nullptr);
  form->show();
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(TForm1Test, FailedSaveAtCloseKeepsTheWindowAndItsStoreAndTheNextCloseRetries) {
  const fs::path folder = dir_ / "gone";
  const std::string settings = (folder / "Ferrovane.xml").string();
  auto form =
      std::make_unique<TForm1>(modal_, TForm1::Environment{settings, [] {
                                                             return platform::OsVersion{2, 10, 0};
                                                           }});
  form->show();
  modal_.messages.clear();

  test::WriteFile(folder, "a file where the folder should be");
  form->Close1->trigger();  // the folder cannot be made: the save fails
  ASSERT_EQ(modal_.messages.size(), 1u);
  EXPECT_NE(modal_.messages[0].find(settings), std::string::npos) << modal_.messages[0];
  EXPECT_TRUE(form->isVisible());
  ASSERT_NE(form->commands().MyXML, nullptr);
  EXPECT_TRUE(form->commands().MyXML->Modified());

  fs::remove(folder);
  fs::create_directory(folder);
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(modal_.messages.size(), 1u);
  EXPECT_EQ(TXMLConfig(settings).ReadInteger("Form", "Width", 0), form->OuterSize().width());
}

// A settings folder that turns read-only, or a disk that fills up, before the close: the error is
// shown naming the file, the old file stays as it was with nothing beside it, and once the fault is
// gone the next close saves.
TEST_F(TForm1Test, ReadOnlyOrFullSettingsFolderAtCloseKeepsTheOldFileAndTheNextCloseSaves) {
  if (const auto why = test::ScratchMount::WhyUnavailable()) GTEST_SKIP() << *why;
  enum class Fault { ReadOnly, Full };
  const struct {
    Fault fault;
    const char* reason;
  } cases[] = {{Fault::ReadOnly, "Read-only file system"},
               {Fault::Full, "No space left on device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::ScratchMount disk(dir_ / c.reason, 256 << 10);
    const std::string settings = (dir_ / c.reason / "Ferrovane.xml").string();
    WriteFile(settings, "<Configuration>" + kCompleteConnData + kCompleteLocal +
                            R"(<Form Width="1" Height="1"/></Configuration>)");
    const std::string old = ReadFile(settings);
    modal_.messages.clear();
    auto form =
        std::make_unique<TForm1>(modal_, TForm1::Environment{settings, [] {
                                                               return platform::OsVersion{2, 10, 0};
                                                             }});
    form->show();
    ASSERT_TRUE(modal_.messages.empty()) << modal_.messages.front();

    c.fault == Fault::ReadOnly ? disk.SetReadOnly(true) : disk.Fill();
    form->Close1->trigger();
    ASSERT_EQ(modal_.messages.size(), 1u);
    EXPECT_NE(modal_.messages[0].find(settings), std::string::npos) << modal_.messages[0];
    EXPECT_NE(modal_.messages[0].find(c.reason), std::string::npos) << modal_.messages[0];
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ReadFile(settings), old);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir_ / c.reason)) {
      beside.push_back(entry.path().filename().string());
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, c.fault == Fault::Full
                          ? (std::vector<std::string>{".filler", "Ferrovane.xml"})
                          : (std::vector<std::string>{"Ferrovane.xml"}));

    c.fault == Fault::ReadOnly ? disk.SetReadOnly(false) : disk.Unfill();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(modal_.messages.size(), 1u);
    EXPECT_EQ(TXMLConfig(settings).ReadInteger("Form", "Width", 0), form->OuterSize().width());
    EXPECT_EQ(TXMLConfig(settings).ReadString("ConnData", "HostName", ""), "example.org");
    form.reset();
  }
}

// The frame arrives only once the window is shown, as under a window manager.
TEST_F(TForm1Test, StoredOuterSizeSurvivesEachRunUnderAFrame) {
  struct Case {
    const char* form;
    QSize outer;  // 0: the design value
  };
  const QMargins frame(4, 30, 6, 5);
  for (const Case& c : {Case{R"(<Form Width="900" Height="700"/>)", {900, 700}},
                        Case{R"(<Form Height="650"/>)", {0, 650}}}) {
    writeSettings(kCompleteConnData + kCompleteLocal + c.form);
    QSize designInner;
    for (int run = 0; run < 3; ++run) {
      auto form = open();
      if (run == 0) designInner = form->size();
      form->SetFrameMarginsSource([frame] { return frame; });
      form->show();
      const QSize expected(c.outer.width() ? c.outer.width() - 10 : designInner.width(),
                           c.outer.height() - 35);
      EXPECT_EQ(form->size(), expected) << c.form << " run " << run;
      form->close();
      TXMLConfig saved(file());
      EXPECT_EQ(saved.ReadInteger("Form", "Height", 0), c.outer.height()) << c.form;
      if (c.outer.width()) {
        EXPECT_EQ(saved.ReadInteger("Form", "Width", 0), c.outer.width());
      }
    }
  }
}

TEST_F(TForm1Test, UnsupportedSystemSaysGoodByeAndOpensNoStore) {
  struct Case {
    platform::OsVersion version;
    bool supported;
  };
  for (const Case c : {Case{{2, 5, 1}, false}, Case{{1, 6, 0}, false}, Case{{2, 6, 0}, true},
                       Case{{2, 10, 0}, true}}) {
    modal_.messages.clear();
    auto form = open(c.version);
    EXPECT_EQ(form->commands().EndRequested(), !c.supported) << c.version.major;
    EXPECT_EQ(form->commands().MyXML == nullptr, !c.supported);
    EXPECT_EQ(modal_.messages.front(),
              c.supported ? kNoFile : "Application requires Windows Vista or newer. Good bye!!");
    EXPECT_EQ(modal_.messages.size(), 1u);
  }
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(TForm1Test, CloseKeepsWhatTheSettingsWindowSaved) {
  writeSettings(kCompleteConnData + kCompleteLocal);
  auto form = open();
  form->resize(640, 480);

  TXMLConfig settingsWindow(file());  // the settings window's own store on the same file
  settingsWindow.WriteString("ConnData", "UserName", "changed");
  settingsWindow.WriteString("ConnData", "Password", "new pw");
  settingsWindow.Save();

  form->close();
  TXMLConfig saved(file());
  EXPECT_EQ(saved.ReadString("ConnData", "UserName", ""), "changed");
  EXPECT_EQ(saved.ReadString("ConnData", "Password", ""), "new pw");
  EXPECT_EQ(saved.ReadInteger("Form", "Width", 0), form->frameGeometry().width());
  EXPECT_EQ(saved.ReadInteger("Form", "Height", 0), form->frameGeometry().height());
  EXPECT_EQ(form->commands().usrname, "anna") << "the running window keeps what it read at start";
  EXPECT_EQ(ReadFile(file()).find("new pw"), std::string::npos);
}

TEST_F(TForm1Test, AnErrorLeavingAHandlerIsShownAndTheProgramRunsOn) {
  auto form = open();
  modal_.messages.clear();
  form->commands().RunHandler([] { throw std::runtime_error("Cannot open file \"x\"."); });
  form->commands().RunHandler([] {});
  EXPECT_EQ(modal_.messages, std::vector<std::string>{"Cannot open file \"x\"."});
  form->Close1->trigger();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace ferrovane
