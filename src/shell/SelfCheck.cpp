/*
 * Drives an existing TForm1 through one home folder listing, printing what it finds; the status
 * starts at 1 and turns 0 only when rows arrived.
 */
#include "shell/SelfCheck.h"

#include "config/WinSCPLocation.h"
#include "shell/TForm1.h"

namespace ferrovane {

int RunSelfCheck(TForm1& form, std::ostream& out) {
  out << "settings: " << form.SettingsFile() << '\n';
  const auto runner = FindWinSCPExe();
  out << "runner: " << (runner ? *runner : std::string("not found")) << '\n' << std::flush;
  int status = 1;
  if (form.SettingsComplete()) {
    form.RunHandler([&form] { form.ShowRemoteFolder(); });
    out << "folder: " << form.whereami << '\n';
    for (int row = 0; row < form.lv1Model->rowCount(); ++row) {
      out << "entry: " << form.lv1Model->entry(row).name << '\n';
    }
    out << std::flush;
    if (form.lv1Model->rowCount() > 0) status = 0;
  }
  // A close refused because saving the settings failed turns even a good listing into 1.
  if (!form.close()) status = 1;
  return status;
}

}  // namespace ferrovane
