#pragma once
// What the settings window shows and asks, row by row, and the tests its "Find/Change" applies
// to the paths the user picks. Qt-free, so the window stays a thin shell over it.

#include <array>
#include <string>
#include <string_view>

namespace ferrovane {

// One row of the connection data grid.
struct ConnRow {
  const char* heading;
  const char* key;            // in section ConnData
  const char* prompt;         // shown while the row is edited; identifies the row
  const char* emptyEditText;  // the edit box's text when the value is empty
};

inline constexpr const char* kConnSection = "ConnData";
inline constexpr const char* kLocalSection = "LocalFolders";
inline constexpr int kPasswordRow = 3;
inline constexpr int kPortRow = 5;

// Rows 1 to 7 of the upper grid, in row order.
inline constexpr std::array<ConnRow, 7> kConnRows = {{
    {"Connection Type", "ConnType", "Please enter connection type (SFTP or FTP)", "SFTP"},
    {"User Name", "UserName", "Please enter user name", " "},
    {"Password", "Password", "Please enter password", " "},
    {"Host Name", "HostName", "Please enter host name", " "},
    {"Port", "Port", "Please enter port number", " "},
    {"Host Key", "HostKey",
     "Please enter host key ein. You may copy it in WinSCP in menu Commands->Server and Protocol",
     " "},
    {"Home Folder", "HomeFolder",
     "Please enter name of home directory on web server. Often it is: httpdocs", " "},
}};

// One row of the local files grid.
struct LocalRow {
  const char* heading;
  const char* key;  // in section LocalFolders
};

// Rows 1 to 5 of the lower grid, in row order.
inline constexpr std::array<LocalRow, 5> kLocalRows = {{
    {"WinSCP.exe", "WinSCPEx"},
    {"WinSCP.ini", "WinSCPIni"},
    {"WinSCP.log", "WinSCPLog"},
    {"Script Folder", "ScriptFolder"},
    {"Root of Website Copy", "RootFolder"},
}};

// The row (1 to 7) whose prompt is exactly `prompt`; 0 when none is.
int ConnRowOfPrompt(std::string_view prompt);

// Leading and trailing blanks and control characters removed, as a value is stored.
std::string TrimValue(std::string_view text);

// What a grid shows for a password: a fixed mask that tells only whether one is set.
std::string PasswordMask(std::string_view password);

// The WinSCP.ini row accepts a path holding "WinSCP.ini", letter case included.
bool NamesWinSCPIni(std::string_view path);
// The WinSCP.log row accepts a path holding "winscp.log" in any letter case.
bool NamesWinSCPLog(std::string_view path);

// The folder with exactly one `separator` at its end.
std::string WithOneSeparator(std::string folder, char separator);

}  // namespace ferrovane
