#pragma once
// `Ferrovane --check`: start-up and one listing without showing the window, for a user (or an
// installer's test) who wants to know which settings file and runner are in use and whether the
// site can be listed.

#include <ostream>
#include <string>
#include <string_view>

namespace ferrovane {

class MainCommands;

// A server's name as it may reach a terminal: control characters (C0, DEL and C1) are written as
// escapes ("\x1b", "\r", "\n", "\t"), and a backslash doubled, so that no name moves the cursor,
// colours the screen or forges a line of its own.
std::string TerminalText(std::string_view text);

// Prints "settings: FILE" and "runner: PATH" (or "runner: not found"); with complete settings
// lists the home folder and prints "folder: SHOWN" and one "entry: NAME" per row, both as
// TerminalText. The commands are closed afterwards as a user closes the window. Returns the exit
// status: 0 when rows were listed.
int RunSelfCheck(MainCommands& commands, std::ostream& out);

}  // namespace ferrovane
