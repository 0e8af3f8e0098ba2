// The main window's side of the script run: its connection data and paths fill the builders'
// and the run's arguments; its event loop keeps serving while the runner works.
#include <QAction>
#include <QCoreApplication>

#include "shell/TForm1.h"

namespace ferrovane {

ScriptSettings TForm1::CurrentScriptSettings() const {
  return ScriptSettings{usrname, pw, host, port, hostkey, ScriptFolder};
}

RunnerPaths TForm1::CurrentRunnerPaths() const {
  return RunnerPaths{WinSCPEx, WinSCPIni, ScriptFolder};
}

bool TForm1::CreateAndSaveScript(const std::string& LocalFolder, const std::string& FileName,
                                 const std::string& target, const std::string& proc,
                                 const std::string& scname) {
  return ferrovane::CreateAndSaveScript(CurrentScriptSettings(), FModal, LocalFolder, FileName,
                                        target, proc, scname);
}

bool TForm1::CreateScriptMultipleFiles(const std::string& LocalFolder, const std::string& target,
                                       const std::string& proc, const std::string& scname,
                                       const std::vector<std::string>& FileList) {
  return ferrovane::CreateScriptMultipleFiles(CurrentScriptSettings(), FModal, LocalFolder, target,
                                              proc, scname, FileList);
}

bool TForm1::CreateScriptMultipleFolders(const std::string& LocalFolder, const std::string& RemFldr,
                                         const std::string& proc, const std::string& scname,
                                         const std::vector<std::string>& FolderList) {
  return ferrovane::CreateScriptMultipleFolders(CurrentScriptSettings(), FModal, LocalFolder,
                                                RemFldr, proc, scname, FolderList);
}

void TForm1::ServePendingEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

platform::ProcessOutcome TForm1::RunScript(const std::string& scriptName,
                                           const std::string& logName) {
  if (FScriptRunActive) return {};
  // Enabled again on every way out, a throwing event pump included.
  struct RunScope {
    TForm1& form;
    explicit RunScope(TForm1& f) : form(f) {
      form.FScriptRunActive = true;
      form.SetScriptCommandsEnabled(false);
    }
    ~RunScope() {
      form.FScriptRunActive = false;
      form.SetScriptCommandsEnabled(true);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
  } scope(*this);
  return ferrovane::RunScript(CurrentRunnerPaths(), scriptName, logName, ServePendingEvents);
}

void TForm1::SetScriptCommandsEnabled(bool enabled) {
  for (QAction* action : FScriptCommands) action->setEnabled(enabled);
}

}  // namespace ferrovane
