// The Win32 main window over the commands: start-up, the menu from the shared table, the list
// filled from a listing, sorting, the message pane, the status panels and the run's progress.
#include "shell/win32/TForm1.h"

#include <gtest/gtest.h>

#include "ScriptedModal.h"
#include "TempDir.h"
#include "platform/LocalPath.h"

namespace ferrovane::win32 {
namespace {

TEST(MainWindowTest, StartsWithoutSettingsAndBuildsTheMenuFromTheTable) {
  test::TempDir dir;
  test::ScriptedModal modal;
  TForm1 form(modal, {platform::PathText(dir.path() / "Ferrovane.xml")});
  EXPECT_EQ(modal.messages.size(), 1u);
  for (const MenuEntry& entry : kMainMenu) {
    for (const MenuItemEntry& item : entry.items) EXPECT_TRUE(form.MenuItemEnabled(item.command));
  }
}

}  // namespace
}  // namespace ferrovane::win32
