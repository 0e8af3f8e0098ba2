#pragma once
// Program-wide references to the windows, set at start-up and cleared when the program ends, and
// the menu's way to show the two secondary windows.

namespace ferrovane::win32 {

class TForm1;
class Taboutfrm;
class Tsettingsfrm;

extern TForm1* Form1;
extern Taboutfrm* aboutfrm;
extern Tsettingsfrm* settingsfrm;

// Modal; nothing when the window was not created.
void ShowAboutWindow();
void ShowSettingsWindow();

}  // namespace ferrovane::win32
