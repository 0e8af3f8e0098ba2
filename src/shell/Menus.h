#pragma once
// The main window's menu, one table that every window layer builds its menu from: the captions,
// the object names, and which items run scripts (those wait while a run waits).

#include <array>
#include <span>

namespace ferrovane {

enum class MenuCommand { Close, ShowRemoteFolder, Download, Upload, Synchronize, Settings, Info };

struct MenuItemEntry {
  MenuCommand command;
  const char* name;
  const char* caption;
  bool runsScripts;
};

struct MenuEntry {
  const char* name;
  const char* caption;
  std::span<const MenuItemEntry> items;
};

inline constexpr std::array<MenuItemEntry, 1> kFileMenuItems{{
    {MenuCommand::Close, "Close1", "&Exit", false},
}};
inline constexpr std::array<MenuItemEntry, 5> kToolsMenuItems{{
    {MenuCommand::ShowRemoteFolder, "ShowRemoteFolder1", "Show &Remote Folder", true},
    {MenuCommand::Download, "Download1", "&Download", true},
    {MenuCommand::Upload, "Upload1", "&Upload", true},
    {MenuCommand::Synchronize, "Synchronize1", "&Synchronize", true},
    {MenuCommand::Settings, "Settings1", "S&ettings", false},
}};
inline constexpr std::array<MenuItemEntry, 1> kInfoMenuItems{{
    {MenuCommand::Info, "Info1", "&Info", false},
}};

inline constexpr std::array<MenuEntry, 3> kMainMenu{{
    {"File1", "&File", kFileMenuItems},
    {"ools1", "&Tools", kToolsMenuItems},
    {"N1", "&?", kInfoMenuItems},
}};

}  // namespace ferrovane
