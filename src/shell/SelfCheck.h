#pragma once
// `Ferrovane --check`: start-up and one listing without showing the window, for a user (or an
// installer's test) who wants to know which settings file and runner are in use and whether the
// site can be listed.

#include <ostream>

namespace ferrovane {

class TForm1;

// Prints "settings: FILE" and "runner: PATH" (or "runner: not found"); with complete settings
// lists the home folder and prints "folder: SHOWN" and one "entry: NAME" per row. The window is
// closed afterwards as a user closes it. Returns the exit status: 0 when rows were listed.
int RunSelfCheck(TForm1& form, std::ostream& out);

}  // namespace ferrovane
