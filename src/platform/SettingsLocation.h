#pragma once
// Where the settings file lives: beside the program (the portable layout) or, for a program
// installed where its user cannot write, in the user's own configuration folder.

#include <functional>
#include <string>

namespace ferrovane::platform {

inline constexpr const char* kUserSettingsName = "Ferrovane.xml";

// The user's configuration folder for this program: "$XDG_CONFIG_HOME/ferrovane" (when set and
// absolute), else "$HOME/.config/ferrovane"; on Windows "%APPDATA%\Ferrovane". Empty when none
// of these is known.
std::string UserSettingsFolder();

// True when the user may create files in `folder`.
bool FolderIsWritable(const std::string& folder);

// The settings file beside `programFilePath` when it exists or its folder is writable (tested by
// `writable`), else `Ferrovane.xml` in `userFolder`. Without a user folder it stays beside.
std::string ChooseSettingsFile(const std::string& programFilePath, const std::string& userFolder,
                               const std::function<bool(const std::string&)>& writable);

// ChooseSettingsFile for the running program and the current user.
std::string SettingsFilePath();

}  // namespace ferrovane::platform
