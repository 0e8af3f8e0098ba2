// The real folder browser behind Modal::PickFolder, driven headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "TempDir.h"
#include "WindowFixture.h"
#include "config/TXMLConfig.h"
#include "shell/qt/QtModal.h"

namespace ferrovane::test {
namespace {

// Runs `act` on the browser once it is open; records what it showed.
struct Seen {
  QString title;
  QString root;
  QString current;
  bool okEnabled = false;
};

void WhenOpen(Seen& seen, std::function<void(QDialog&, QTreeView&)> act) {
  QTimer::singleShot(0, [&seen, act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    seen.title = dialog->windowTitle();
    seen.root = model->filePath(tree->rootIndex());
    seen.current = tree->currentIndex().isValid() ? model->filePath(tree->currentIndex()) : "";
    seen.okEnabled =
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::SingleSelection);
    act(*dialog, *tree);
    // A failed step must not leave the test waiting on an open browser.
    if (dialog->isVisible()) dialog->reject();
  });
}

// The item of `path` reached from the tree's root one part at a time, as a user opens folders;
// invalid when a part is not shown.
QModelIndex Reach(QTreeView& tree, const std::filesystem::path& path) {
  auto* model = qobject_cast<QFileSystemModel*>(tree.model());
  QModelIndex at = tree.rootIndex();
  for (const auto& part : path.relative_path()) {
    const QString name = QString::fromStdString(part.string());
    if (model->canFetchMore(at)) model->fetchMore(at);
    tree.expand(at);
    QModelIndex child;
    // The model reads folders on a thread of its own.
    const bool found = QTest::qWaitFor(
        [&] {
          for (int row = 0; row < model->rowCount(at); ++row) {
            if (model->fileName(model->index(row, 0, at)) == name) {
              child = model->index(row, 0, at);
              return true;
            }
          }
          return false;
        },
        5000);
    if (!found) return {};
    at = child;
  }
  return at;
}

TEST(FolderBrowserTest, OpensOnTheStartFolderOrHomeAndReturnsTheChosenItem) {
  TempDir home;
  ScopedEnv homeEnv("HOME", home.path().string());
  std::filesystem::create_directories(home / "sites" / "blog");
  WriteFile(home / "sites" / "WinSCP.ini", "");
  QtModal modal("Ferrovane");
  const QString homeText = QString::fromStdString(home.path().string());

  const struct {
    const char* name;
    std::string start;
    QString expectedCurrent;
    std::string choose;  // relative to home; empty: cancel
    std::optional<std::string> result;
  } cases[] = {
      {"existing start folder, a file chosen", (home / "sites").string(),
       QString::fromStdString((home / "sites").string()), "sites/WinSCP.ini",
       (home / "sites" / "WinSCP.ini").string()},
      {"start that is a file: home instead", (home / "sites" / "WinSCP.ini").string(), homeText,
       "sites/blog", (home / "sites" / "blog").string()},
      {"start that does not exist: home instead", (home / "gone").string(), homeText, "sites",
       (home / "sites").string()},
      {"empty start, cancelled", "", homeText, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    WhenOpen(seen, [&](QDialog& dialog, QTreeView& tree) {
      if (c.choose.empty()) return dialog.reject();
      tree.setCurrentIndex(Reach(tree, home / c.choose));
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(modal.PickFolder("Look for WinSCP.ini", c.start), c.result);
    EXPECT_EQ(seen.title, "Look for WinSCP.ini");
    EXPECT_EQ(seen.root, "/");
    EXPECT_EQ(seen.current, c.expectedCurrent);
    EXPECT_TRUE(seen.okEnabled);
  }
}

// "Find/Change" with the real browser: an ini file in a hidden folder of home and a script folder
// outside home are both reached through the tree and stored.
TEST(FolderBrowserTest, ReachesHiddenFoldersAndFoldersOutsideHome) {
  TempDir home;
  TempDir elsewhere;
  TempDir settings;
  ScopedEnv homeEnv("HOME", home.path().string());
  const std::filesystem::path ini = home / ".config" / "ferrovane" / "WinSCP.ini";
  std::filesystem::create_directories(ini.parent_path());
  WriteFile(ini, "[Runner]\n");
  const std::filesystem::path scripts = elsewhere / "scripts";
  std::filesystem::create_directories(scripts);
  QtModal modal("Ferrovane");
  Tsettingsfrm window(modal, (settings / "Ferrovane.xml").string());
  window.show();

  for (const auto& [row, chosen] : {std::pair{2, ini}, std::pair{4, scripts}}) {
    SCOPED_TRACE(row);
    ClickCell(window.StringGrid2, row, 1);
    Seen seen;
    WhenOpen(seen, [&](QDialog& dialog, QTreeView& tree) {
      const QModelIndex item = Reach(tree, chosen);
      ASSERT_TRUE(item.isValid()) << chosen << " is not shown";
      tree.setCurrentIndex(item);
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window.Button4->click();
    EXPECT_FALSE(seen.title.isEmpty()) << "no browser opened";
  }
  window.Button3->click();
  TXMLConfig stored((settings / "Ferrovane.xml").string());
  EXPECT_EQ(stored.ReadString("LocalFolders", "WinSCPIni", ""), ini.string());
  EXPECT_EQ(stored.ReadString("LocalFolders", "ScriptFolder", ""), scripts.string() + "/");
}

}  // namespace
}  // namespace ferrovane::test
