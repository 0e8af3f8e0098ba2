#include "shell/win32/Windows.h"

#include "shell/win32/Taboutfrm.h"
#include "shell/win32/Tsettingsfrm.h"

namespace ferrovane::win32 {

TForm1* Form1 = nullptr;
Taboutfrm* aboutfrm = nullptr;
Tsettingsfrm* settingsfrm = nullptr;

void ShowAboutWindow() {
  if (aboutfrm != nullptr) aboutfrm->ShowModal();
}

void ShowSettingsWindow() {
  if (settingsfrm != nullptr) settingsfrm->ShowModal();
}

}  // namespace ferrovane::win32
