#include <QLabel>
#include <QScreen>
#include <filesystem>

#include "WindowFixture.h"
#include "config/TXMLConfig.h"
#include "config/WinSCPLocation.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

std::string Stored(const std::string& file, const char* section, const char* key) {
  return TXMLConfig(file).ReadString(section, key, "<absent>");
}

QStringList Column(const QTableWidget* grid, int col) {
  QStringList texts;
  for (int row = 0; row < grid->rowCount(); ++row) {
    texts << (grid->item(row, col) ? grid->item(row, col)->text() : QString());
  }
  return texts;
}

TEST_F(SettingsWindowTest, LayoutHeadingsAndFirstSelections) {
  auto w = open();
  EXPECT_EQ(w->windowTitle(), "Ferrovane - Settings");
  EXPECT_EQ(w->size(), QSize(878, 642));
  EXPECT_EQ(w->font().family(), "Tahoma");
  EXPECT_EQ(w->font().pointSize(), 8);
  // The headings keep their boxes, widened where the font needs more room to show the whole text:
  // around the centre for the first, from the left edge for the second.
  const QRect label1 = w->Label1->geometry();
  EXPECT_TRUE(label1.contains(QRect(160, 24, 174, 25))) << label1.x() << "," << label1.width();
  EXPECT_LE(std::abs(label1.center().x() - QRect(160, 24, 174, 25).center().x()), 1);
  EXPECT_GE(label1.width(), w->Label1->sizeHint().width());
  EXPECT_EQ(w->Label1->text(), "Connection Data");
  EXPECT_TRUE(w->Label1->font().bold());
  EXPECT_EQ(w->Label1->font().pixelSize(), 21);
  const QRect label3 = w->Label3->geometry();
  EXPECT_EQ(label3.topLeft(), QPoint(184, 360));
  EXPECT_GE(label3.width(), std::max(218, w->Label3->sizeHint().width()));
  EXPECT_EQ(w->Label3->text(), "Local Files or Folders");
  EXPECT_EQ(w->StringGrid1->geometry(), QRect(32, 64, 553, 217));
  EXPECT_EQ(w->StringGrid2->geometry(), QRect(32, 408, 553, 169));
  EXPECT_EQ(w->Edit1->geometry(), QRect(32, 319, 553, 21));
  EXPECT_EQ(w->Label2->pos(), QPoint(32, 300));
  const struct {
    QPushButton* button;
    const char* caption;
    QRect geometry;
  } buttons[] = {{w->Button1, "&Change", {608, 64, 75, 25}},
                 {w->Button2, "Save", {608, 317, 75, 25}},
                 {w->Button4, "Find/Change", {608, 408, 75, 25}},
                 {w->Button3, "C&lose", {608, 599, 75, 25}}};
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->text(), b.caption);
    EXPECT_EQ(b.button->geometry(), b.geometry) << b.caption;
  }
  EXPECT_TRUE(w->Label2->isHidden());
  EXPECT_TRUE(w->Edit1->isHidden());
  EXPECT_TRUE(w->Edit1->text().isEmpty());
  EXPECT_TRUE(w->Button2->isHidden());

  EXPECT_EQ(Column(w->StringGrid1, 0),
            QStringList({"Item", "Connection Type", "User Name", "Password", "Host Name", "Port",
                         "Host Key", "Home Folder"}));
  EXPECT_EQ(Column(w->StringGrid2, 0),
            QStringList({"File or Folder", "WinSCP.exe", "WinSCP.ini", "WinSCP.log",
                         "Script Folder", "Root of Website Copy"}));
  for (QTableWidget* grid : {w->StringGrid1, w->StringGrid2}) {
    EXPECT_EQ(grid->columnWidth(0), 133);
    EXPECT_EQ(grid->columnWidth(1), 420);
    EXPECT_EQ(grid->rowHeight(1), 24);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    // Headings can be neither selected nor edited, and a click on one changes no selection.
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(grid->item(2, 0)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  }
  EXPECT_EQ(w->StringGrid1->rowCount(), 8);
  EXPECT_EQ(w->StringGrid2->rowCount(), 6);

  // First selections: row 1 above, cell (1, 1) below.
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid1, 1, row), row == 1) << row;
  }
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid2, 1, row), row == 1) << row;
  }
  EXPECT_FALSE(Tsettingsfrm::IsCellSelected(nullptr, 1, 1));
}

TEST_F(SettingsWindowTest, SelectionsAreWholeRowsAboveAndCellRangesBelow) {
  auto w = open();
  SelectRange(w->StringGrid1, 2, 4);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid1, 1, row), row >= 2 && row <= 4) << row;
  }
  SelectRange(w->StringGrid2, 4, 2);  // drawn upwards: the same rectangle
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid2, 1, row), row >= 2 && row <= 4) << row;
    EXPECT_FALSE(Tsettingsfrm::IsCellSelected(w->StringGrid2, 0, row));
  }
  // A click on a row's heading picks that row's value in either grid.
  ClickCell(w->StringGrid1, 6, 0);
  ClickCell(w->StringGrid2, 5, 0);
  for (int row = 1; row < 8; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid1, 1, row), row == 6) << row;
  }
  for (int row = 1; row < 6; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid2, 1, row), row == 5) << row;
  }
}

// The heading row is fixed: a click there, or a double click, leaves the selection as it was, so
// "&Change" and "Find/Change" still act on the row picked before.
TEST_F(SettingsWindowTest, ClicksOnTheHeadingRowKeepTheSelection) {
  writeSettings(R"(<ConnData UserName="anna"/>)");
  auto w = open();
  SelectRange(w->StringGrid1, 2, 3);
  SelectRange(w->StringGrid2, 4, 4);
  for (QTableWidget* grid : {w->StringGrid1, w->StringGrid2}) {
    for (const int col : {0, 1}) {
      ClickCell(grid, 0, col);
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                         grid->visualRect(grid->model()->index(0, col)).center());
    }
  }
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid1, 1, row), row == 2 || row == 3) << row;
  }
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(Tsettingsfrm::IsCellSelected(w->StringGrid2, 1, row), row == 4) << row;
  }
  w->Button1->click();
  EXPECT_EQ(w->Label2->text(), "Please enter password");
  modal_.folders.push_back(std::nullopt);
  w->Button4->click();
  EXPECT_EQ(modal_.folderTitles, std::vector<std::string>{"Determine script folder"});

  // Nor do keys move the selection onto a heading.
  const struct {
    QTableWidget* grid;
    Qt::Key key;
  } keys[] = {{w->StringGrid1, Qt::Key_Up},   {w->StringGrid1, Qt::Key_PageUp},
              {w->StringGrid2, Qt::Key_Up},   {w->StringGrid2, Qt::Key_Left},
              {w->StringGrid2, Qt::Key_Home}, {w->StringGrid2, Qt::Key_PageUp}};
  for (const auto& k : keys) {
    SelectRange(k.grid, 1, 1);
    QTest::keyClick(k.grid, k.key);
    EXPECT_TRUE(Tsettingsfrm::IsCellSelected(k.grid, 1, 1)) << k.key;
  }
}

TEST_F(SettingsWindowTest, ChangeOpensTheEditOfTheLastSelectedRow) {
  writeSettings(R"(<ConnData UserName="anna" Password="s3cret pw" Port="2222"/>)");
  const struct {
    const char* name;
    int top, bottom;  // 0: no click, the first selection
    const char* prompt;
    const char* edit;
    QLineEdit::EchoMode echo;
  } cases[] = {
      {"first selection, empty type", 0, 0, "Please enter connection type (SFTP or FTP)", "SFTP",
       QLineEdit::Normal},
      {"stored user", 2, 2, "Please enter user name", "anna", QLineEdit::Normal},
      {"password, masked", 3, 3, "Please enter password", "s3cret pw", QLineEdit::Password},
      {"rows 2 to 4: host name, empty", 2, 4, "Please enter host name", " ", QLineEdit::Normal},
      {"host key", 6, 6,
       "Please enter host key ein. You may copy it in WinSCP in menu Commands->Server and "
       "Protocol",
       " ", QLineEdit::Normal},
      {"home folder", 7, 7,
       "Please enter name of home directory on web server. Often it is: httpdocs", " ",
       QLineEdit::Normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = open();
    if (c.top) SelectRange(w->StringGrid1, c.top, c.bottom);
    w->Button1->click();
    EXPECT_TRUE(EditOpen(*w));
    EXPECT_EQ(w->Label2->text(), c.prompt);
    EXPECT_EQ(w->Edit1->text(), c.edit);
    EXPECT_EQ(w->Edit1->echoMode(), c.echo);
    EXPECT_EQ(w->Button2->text(), "Save");
  }
}

TEST_F(SettingsWindowTest, SaveShowsAsTypedStoresTrimmedAndRefusesPortsThatAreNoNumbers) {
  const struct {
    int row;
    const char* typed;
    const char* key;
    const char* stored;  // nullptr: refused with "only numbers accepted"
  } cases[] = {
      {5, "22", "Port", "22"},
      {5, " 22", "Port", "22"},
      {5, "+22", "Port", "+22"},
      {5, "-2147483648", "Port", "-2147483648"},
      {5, "22a", "Port", nullptr},
      {5, "", "Port", nullptr},
      {5, "2147483648", "Port", nullptr},
      {5, "22 ", "Port", nullptr},
      {2, "  anna  ", "UserName", "anna"},
      {1, "FTP", "ConnType", "FTP"},
      {4, " host.example  ", "HostName", "host.example"},
      {7, " ", "HomeFolder", "<absent>"},  // the blank saved unchanged adds no key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " <- '" + c.typed + "'");
    fs::remove(file());
    modal_.messages.clear();
    auto w = open();
    Edit(*w, c.row, c.typed);
    if (c.stored) {
      EXPECT_TRUE(modal_.messages.empty());
      EXPECT_FALSE(EditOpen(*w));
      EXPECT_EQ(Tsettingsfrm::CellValue(w->StringGrid1, c.row), c.typed);
      EXPECT_EQ(w->StringGrid1->item(c.row, 1)->text(), c.typed);
      EXPECT_FALSE(fs::exists(file())) << "\"Save\" writes no file";
      w->Button3->click();
      EXPECT_EQ(w->result(), QDialog::Accepted);
      EXPECT_EQ(fs::exists(file()), std::string(c.stored) != "<absent>");
      EXPECT_EQ(Stored(file(), "ConnData", c.key), c.stored);
    } else {
      EXPECT_EQ(modal_.messages, std::vector<std::string>{"only numbers accepted"});
      EXPECT_TRUE(EditOpen(*w));
      EXPECT_TRUE(w->Edit1->text().isEmpty());
      EXPECT_EQ(w->Label2->text(), "Please enter port number");
      EXPECT_TRUE(Tsettingsfrm::CellValue(w->StringGrid1, c.row).isEmpty());
      w->Button3->click();
      EXPECT_FALSE(fs::exists(file()));
    }
  }
}

TEST_F(SettingsWindowTest, PasswordIsMaskedInGridAndEditBoxAndNotWrittenInClear) {
  const QString password = "Pa55 word";
  auto w = open();
  Edit(*w, 3, password);
  const QTableWidgetItem* cell = w->StringGrid1->item(3, 1);
  EXPECT_EQ(Tsettingsfrm::CellValue(w->StringGrid1, 3), password);
  for (const QString& shown : {cell->text(), cell->toolTip(), cell->statusTip(),
                               cell->data(Qt::AccessibleTextRole).toString(),
                               cell->data(Qt::AccessibleDescriptionRole).toString()}) {
    EXPECT_FALSE(shown.contains("Pa55")) << shown.toStdString();
  }
  EXPECT_FALSE(cell->text().isEmpty()) << "the mask shows that a password is set";
  EXPECT_TRUE(w->Edit1->text().isEmpty()) << "no copy left in the hidden edit box";

  // Editing again shows it masked; another row afterwards is not masked.
  w->Button1->click();
  EXPECT_EQ(w->Edit1->echoMode(), QLineEdit::Password);
  EXPECT_NE(w->Edit1->displayText(), password);
  w->Button2->click();
  SelectRange(w->StringGrid1, 2, 2);
  w->Button1->click();
  EXPECT_EQ(w->Edit1->echoMode(), QLineEdit::Normal);

  w->Button3->click();
  EXPECT_EQ(ReadFile(file()).find("Pa55"), std::string::npos);
  EXPECT_EQ(Stored(file(), "ConnData", "Password"), password.toStdString());
}

TEST_F(SettingsWindowTest, OnlyCloseWritesAndOnlyWhenSomethingChangedAndStateOutlivesClosing) {
  writeSettings(R"(<ConnData UserName="anna" HostName="old.example"/>)");
  const std::string original = ReadFile(file());
  const fs::path backup = file() + ".bak";
  auto w = open();
  EXPECT_EQ(Tsettingsfrm::CellValue(w->StringGrid1, 2), "anna");
  EXPECT_EQ(Tsettingsfrm::CellValue(w->StringGrid1, 4), "old.example");

  w->Button3->click();  // nothing changed
  EXPECT_EQ(ReadFile(file()), original);
  EXPECT_FALSE(fs::exists(backup));

  // The close box saves nothing and keeps an edit that is open.
  w->show();
  Edit(*w, 4, "new.example");
  SelectRange(w->StringGrid1, 2, 2);
  w->Button1->click();
  w->close();
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(ReadFile(file()), original);

  // The next opening shows what was left and the open edit; "C&lose" writes both changes.
  w->show();
  EXPECT_TRUE(EditOpen(*w));
  EXPECT_EQ(w->Label2->text(), "Please enter user name");
  EXPECT_EQ(w->StringGrid1->item(4, 1)->text(), "new.example");
  w->Edit1->setText("bob");
  w->Button2->click();
  w->Button3->click();
  EXPECT_EQ(Stored(file(), "ConnData", "HostName"), "new.example");
  EXPECT_EQ(Stored(file(), "ConnData", "UserName"), "bob");
  EXPECT_EQ(ReadFile(backup), original);
}

// Find/Change with the runner looked for on a PATH the test controls (none beside the test).
class FindChangeTest : public SettingsWindowTest {
 protected:
  TempDir bin_;
};

TEST_F(FindChangeTest, WinSCPExeRowFindsTheRunnerOrSaysSoAndOpensNoBrowser) {
  writeSettings(R"(<LocalFolders WinSCPEx="/old/runner"/>)");
  {
    ScopedEnv path("PATH", bin_.path().string());
    auto w = open();
    w->Button4->click();  // the first selection: cell (1, 1)
    EXPECT_EQ(w->StringGrid2->item(1, 1)->text(), "Error: WinSCP.exe not found");
    w->Button3->click();
    EXPECT_EQ(Stored(file(), "LocalFolders", "WinSCPEx"), "/old/runner");
  }
  const std::string runner = (bin_ / kRunnerName).string();
  WriteFile(runner, "#!/bin/sh\n");
  fs::permissions(runner, fs::perms::owner_all);
  {
    ScopedEnv path("PATH", "/nonexistent:" + bin_.path().string());
    auto w = open();
    SelectRange(w->StringGrid2, 1, 1);
    w->Button4->click();
    EXPECT_EQ(w->StringGrid2->item(1, 1)->text().toStdString(), runner);
    w->Button3->click();
    EXPECT_EQ(Stored(file(), "LocalFolders", "WinSCPEx"), runner);
  }
  EXPECT_TRUE(modal_.folderTitles.empty());
  EXPECT_TRUE(modal_.messages.empty());
}

TEST_F(FindChangeTest, IniAndLogRowsTestThePickedPath) {
  const struct {
    int row;
    std::optional<std::string> picked;
    const char* cell;     // expected cell text
    const char* message;  // nullptr: none
    const char* stored;   // the key's value after "C&lose"
  } cases[] = {
      {2, "/w/WinSCP.ini", "/w/WinSCP.ini", nullptr, "/w/WinSCP.ini"},
      {2, "/w/winscp.ini", "WinSCP.ini ?", "WinSCP.ini is not selected", "keep"},
      {2, "/w/WINSCP.INI", "WinSCP.ini ?", "WinSCP.ini is not selected", "keep"},
      {2, std::nullopt, "keep", nullptr, "keep"},
      {3, "/w/WinSCP.log", "/w/WinSCP.log", nullptr, "/w/WinSCP.log"},
      {3, "/w/winscp.log", "/w/winscp.log", nullptr, "/w/winscp.log"},
      {3, "/w/WINSCP.LOG", "/w/WINSCP.LOG", nullptr, "/w/WINSCP.LOG"},
      {3, "/w/WinSCP.ini", "WinSCP.log ?", "WinSCP.log is not selected", "keep"},
      {3, std::nullopt, "keep", nullptr, "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " <- " + c.picked.value_or("(cancelled)"));
    writeSettings(R"(<LocalFolders WinSCPIni="keep" WinSCPLog="keep"/>)");
    modal_ = ScriptedModal();
    modal_.folders = {c.picked};
    auto w = open();
    SelectRange(w->StringGrid2, c.row, c.row);
    w->Button4->click();
    EXPECT_EQ(modal_.folderTitles,
              std::vector<std::string>{c.row == 2 ? "Look for WinSCP.ini" : "Look for WinSCP.log"});
    EXPECT_EQ(modal_.folderStarts, std::vector<std::string>{""});
    EXPECT_EQ(w->StringGrid2->item(c.row, 1)->text(), c.cell);
    EXPECT_EQ(modal_.messages,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    w->Button3->click();
    EXPECT_EQ(Stored(file(), "LocalFolders", c.row == 2 ? "WinSCPIni" : "WinSCPLog"), c.stored);
  }
}

TEST_F(FindChangeTest, RowsTwoToFourOpenThreeBrowsersInOrderSharingThePath) {
  TempDir scripts;
  const std::string scriptsWithSeparator = scripts.withSeparator();
  modal_.folders = {"/w/WinSCP.ini", "/w/logs/WinSCP.log", scriptsWithSeparator};
  auto w = open();
  SelectRange(w->StringGrid2, 2, 4);
  w->Button4->click();
  EXPECT_EQ(modal_.folderTitles,
            (std::vector<std::string>{"Look for WinSCP.ini", "Look for WinSCP.log",
                                      "Determine script folder"}));
  EXPECT_EQ(modal_.folderStarts,
            (std::vector<std::string>{"", "/w/WinSCP.ini", "/w/logs/WinSCP.log"}));
  EXPECT_EQ(w->StringGrid2->item(4, 1)->text().toStdString(), scriptsWithSeparator);

  // Alone, rows 4 and 5 start from nothing; each gets exactly one separator appended.
  modal_.folders = {"/srv/scripts", "/srv/site"};
  modal_.folderStarts.clear();
  SelectRange(w->StringGrid2, 4, 5);
  w->Button4->click();
  EXPECT_EQ(modal_.folderStarts, (std::vector<std::string>{"", "/srv/scripts"}));
  EXPECT_EQ(modal_.folderTitles.back(), "Determine root folder");
  w->Button3->click();
  EXPECT_EQ(Stored(file(), "LocalFolders", "WinSCPIni"), "/w/WinSCP.ini");
  EXPECT_EQ(Stored(file(), "LocalFolders", "WinSCPLog"), "/w/logs/WinSCP.log");
  EXPECT_EQ(Stored(file(), "LocalFolders", "ScriptFolder"), "/srv/scripts/");
  EXPECT_EQ(Stored(file(), "LocalFolders", "RootFolder"), "/srv/site/");
  EXPECT_TRUE(modal_.messages.empty());
}

// A run cut off in the old script folder left its script, with the password, behind; start-up
// looks only in the folder in use, so the change of folder is the last chance to remove it.
TEST_F(FindChangeTest, ChangingTheScriptFolderRemovesStaleScriptsFromThePreviousOne) {
  TempDir previous, next;
  writeSettings(R"(<LocalFolders ScriptFolder=")" + previous.withSeparator() + R"("/>)");
  const std::vector<std::string> scripts = {"readdir.txt", "getfiles.txt", "syncfolders.txt"};
  for (const auto& name : scripts) WriteFile(previous / name, "open sftp://u:secret@h/\r\n");
  WriteFile(previous / "notes.txt", "keep");
  WriteFile(next / "readdir.txt", "a script of the new folder is not stale yet");

  // Picking the folder in use again removes nothing.
  modal_.folders = {previous.path().string()};
  auto w = open();
  SelectRange(w->StringGrid2, 4, 4);
  w->Button4->click();
  for (const auto& name : scripts) EXPECT_TRUE(fs::exists(previous / name)) << name;

  modal_.folders = {next.path().string()};
  w->Button4->click();
  for (const auto& name : scripts) EXPECT_FALSE(fs::exists(previous / name)) << name;
  EXPECT_TRUE(fs::exists(previous / "notes.txt"));
  EXPECT_TRUE(fs::exists(next / "readdir.txt"));
  EXPECT_EQ(w->StringGrid2->item(4, 1)->text().toStdString(), next.withSeparator());
}

TEST_F(SettingsWindowTest, WithoutSettingsFileTheGridsShowHeadingsOnlyAndCloseCreatesIt) {
  auto w = open();
  for (int row = 1; row < 8; ++row) EXPECT_TRUE(w->StringGrid1->item(row, 1)->text().isEmpty());
  for (int row = 1; row < 6; ++row) EXPECT_TRUE(w->StringGrid2->item(row, 1)->text().isEmpty());
  Edit(*w, 5, "2222");
  w->Button3->click();
  EXPECT_EQ(Stored(file(), "ConnData", "Port"), "2222");
}

}  // namespace
}  // namespace ferrovane::test
