// The main window's transfer commands: download, upload and synchronize between the listed remote
// folder and this machine. Each handler reads like the steps a user sees; the steps they share
// (checking the list, collecting the selection, the run and its outcome) are the functions at the
// top.
#include "platform/DirectoryChanges.h"
#include "shell/MainCommands.h"
#include "shell/ReportFileChange.h"
#include "transfer/TransferTexts.h"
#include "watch/WatchThread.h"
#include "winscp/LocalName.h"
#include "winscp/LogReading.h"

namespace ferrovane {

using namespace transfer;

// What tells one download run from the other.
struct MainCommands::DownloadRun {
  const char* script;
  const char* log;
  bool emptiesActualFolderPanel;  // panel 0 after success
};

bool MainCommands::CheckListAndSelection(const char* emptyListMessage,
                                         const char* noSelectionMessage) {
  if (lv1.RowCount() == 0) {
    FModal.ShowMessage(emptyListMessage);
    ShowRemoteFolder();
    return false;
  }
  if (FView.SelectedRows().empty()) {
    FModal.ShowMessage(noSelectionMessage);
    return false;
  }
  return true;
}

transfer::RemoteSelection MainCommands::ReadRemoteSelection() {
  whereami = ReadCurrentRemoteFolder(ScriptFolder + kListingLog, FModal);
  const std::vector<int> rows = FView.SelectedRows();
  std::vector<const browser::RemoteEntry*> selected;
  selected.reserve(rows.size());
  for (const int row : rows) selected.push_back(&lv1.Entry(row));
  // The paths name the folder the list shows, as the browser's do; whereami keeps the shown form.
  return CollectRemoteSelection(selected, remoteFolder);
}

bool MainCommands::CheckRemoteTarget(const transfer::RemoteSelection& selection) {
  const std::string refusal = RemoteTargetRefusal(selection);
  if (!refusal.empty()) FModal.ShowMessage(refusal);
  return refusal.empty();
}

transfer::RunOutcome MainCommands::RunTransfer(const std::string& scriptName,
                                               const std::string& logName) {
  // The log of an earlier run, or another user's file at its name, must not speak for this one.
  if (const std::optional<std::string> refusal = RemoveOldLog(ScriptFolder, logName)) {
    FModal.ShowMessage(*refusal);
    return RunOutcome::NotRun;
  }
  return ReadRunOutcome(RunScript(scriptName, logName), ScriptFolder + logName);
}

void MainCommands::StartChangeWatch(const std::string& folder) {
  // The watch's lines go to this window's message pane.
  SetChangeReportView(&FView);
  StartWatch(folder, platform::kFileNotifyChangeFileName, true, ReportFileChange);
}

// Download

void MainCommands::Download1Click() {
  if (!CheckListAndSelection(kDownloadListEmpty, kDownloadNoSelection)) return;
  const RemoteSelection selection = ReadRemoteSelection();
  if (const std::string leftOut = UnusableNamesMessage(selection); !leftOut.empty()) {
    FModal.ShowMessage(leftOut);
  }
  FModal.ShowMessage(kDownloadChooseFolder);
  std::string localFolder = MyXML->ReadString("LocalFolders", "DLFolder", "");
  FileOpenDialog1.Options =
      fdoPickFolders | fdoAllowMultiSelect | fdoPathMustExist | fdoNoReadOnlyReturn;
  FileOpenDialog1.DefaultFolder = localFolder;
  FileOpenDialog1.Title.clear();
  FileOpenDialog1.FileName.clear();
  if (FileOpenDialog1.Execute(FModal)) {
    localFolder = FileOpenDialog1.FileName;  // of several folders, the first
    MyXML->WriteString("LocalFolders", "DLFolder", localFolder);
  }
  // Without a folder the downloads would land below the file system's root.
  if (localFolder.empty()) {
    FModal.ShowMessage(kDownloadNoFolder);
    return;
  }
  StartChangeWatch(localFolder);
  if (!selection.folders.empty()) DownloadFolders(selection.folders, localFolder);
  if (!selection.files.empty()) DownloadFiles(selection.files, HomeFolder, localFolder);
  if (selection.folders.empty() && selection.files.empty()) StopWatch();
}

bool MainCommands::DownloadFolders(const std::vector<std::string>& SL, const std::string& LocDir) {
  static const DownloadRun kFolders{"getfolders.txt", "logdlfldrs.xml", true};
  return RunDownload(kFolders, LocDir, [&] {
    return CreateScriptMultipleFolders(LocDir, HomeFolder, "get", kFolders.script, SL);
  });
}

bool MainCommands::DownloadFiles(const std::vector<std::string>& SL, const std::string& RemFldr,
                                 const std::string& LocDir) {
  static const DownloadRun kFiles{"getfiles.txt", "logdlfiles.xml", false};
  return RunDownload(kFiles, LocDir, [&] {
    return CreateScriptMultipleFiles(LocDir, RemFldr, "get", kFiles.script, SL);
  });
}

bool MainCommands::RunDownload(const DownloadRun& run, const std::string& LocDir,
                               const std::function<bool()>& buildScript) {
  RunOutcome outcome = RunOutcome::NotRun;
  {
    // The busy cursor stays while the outcome's message is open.
    BusyCursor busy(FModal);
    if (!LocDir.empty() && buildScript()) outcome = RunTransfer(run.script, run.log);
    if (outcome == RunOutcome::Succeeded) {
      FModal.ShowMessage(kDownloadSuccess);
      if (run.emptiesActualFolderPanel) {
        SetStatusPanelText(0, "");
        SetStatusPanelText(1, "");
      }
    } else if (outcome == RunOutcome::Failed) {
      FModal.ShowMessage(kDownloadFailure);
      SetStatusPanelText(0, "");
      SetStatusPanelText(1, "");
    }
  }
  if (outcome != RunOutcome::NotRun) SetStatusPanelText(1, kConnectionTerminated);
  StopWatch();
  return outcome == RunOutcome::Succeeded;
}

// Upload

void MainCommands::Upload1Click() {
  if (!CheckListAndSelection(kTargetListEmpty, kSelectTargetFolder)) return;
  const RemoteSelection selection = ReadRemoteSelection();
  if (!CheckRemoteTarget(selection)) return;
  const std::string& target = selection.folders.front();

  const int answer = FModal.AskChoice(kUploadQuestion, {kUploadFiles, kUploadFolders});
  if (answer != kChoiceFirst && answer != kChoiceSecond) return;
  const bool folders = answer == kChoiceSecond;
  FileOpenDialog1.Title = folders ? kUploadFoldersTitle : kUploadFilesTitle;
  FileOpenDialog1.FileName.clear();
  FileOpenDialog1.Options = folders ? fdoPickFolders | fdoAllowMultiSelect | fdoNoReadOnlyReturn
                                    : fdoAllowMultiSelect | fdoNoReadOnlyReturn;
  FileOpenDialog1.FileTypes = {{folders ? kAnyFolders : kAnyFiles, kAnyMask}};
  if (!FileOpenDialog1.Execute(FModal)) return;
  const std::vector<std::string> chosen = FileOpenDialog1.Files;
  const std::string localFolder(LocalFolderPart(FileOpenDialog1.FileName));

  std::vector<std::string> lines{kFilesForUpload};
  lines.insert(lines.end(), chosen.begin(), chosen.end());
  AppendLines(lines);

  BusyCursor busy(FModal);
  const bool built =
      folders ? CreateScriptMultipleFolders(localFolder, target, "put", "putfiles.txt", chosen)
              : CreateScriptMultipleFiles(localFolder, target, "put", "putfiles.txt", chosen);
  if (!built) return;
  StartChangeWatch(ScriptFolder);
  const RunOutcome outcome = RunTransfer("putfiles.txt", "loguplfile.xml");
  if (outcome != RunOutcome::NotRun) {
    FModal.ShowMessage(outcome == RunOutcome::Succeeded ? kUploadSuccess : kUploadFailure);
    SetStatusPanelText(0, "");
    SetStatusPanelText(1, kConnectionTerminatedShowAgain);
  }
  StopWatch();
}

// Synchronize

void MainCommands::Synchronize1Click() {
  if (!CheckListAndSelection(kTargetListEmpty, kSelectTargetFolder)) return;
  const RemoteSelection selection = ReadRemoteSelection();
  if (!CheckRemoteTarget(selection)) return;

  FileOpenDialog1.Title = kSyncTitle;
  FileOpenDialog1.FileName.clear();
  FileOpenDialog1.Options = fdoPickFolders | fdoNoReadOnlyReturn;
  FileOpenDialog1.FileTypes = {{kAnyFolders, kAnyMask}};
  if (!FileOpenDialog1.Execute(FModal)) return;

  const int answer = FModal.AskChoice(kSyncQuestion, {kSyncLocal, kSyncRemote});
  if (answer != kChoiceFirst && answer != kChoiceSecond) return;
  const bool fromLocal = answer == kChoiceFirst;  // the answer names the source folder

  const std::string remote = selection.folders.front() + "/";
  const std::string local = FileOpenDialog1.FileName;
  if (!CreateAndSaveScript(local, fromLocal ? kSyncLocal : kSyncRemote, remote, "synchronize",
                           "syncfolders.txt")) {
    return;
  }
  const RunOutcome outcome = RunTransfer("syncfolders.txt", "logsync.xml");
  if (outcome == RunOutcome::NotRun) return;
  FView.ServeEvents();
  SetStatusPanelText(0, kSyncWorking);
  if (outcome == RunOutcome::Succeeded) {
    FView.ServeEvents();
    SetStatusPanelText(0, kSyncDone);
    SetStatusPanelText(1, "");
    FModal.ShowMessage(kSyncSuccess);
  } else {
    FModal.ShowMessage(fromLocal ? kSyncLocalFailure : kSyncRemoteFailure);
    SetStatusPanelText(0, "");
  }
  SetStatusPanelText(1, kConnectionTerminatedShowAgain);
}

}  // namespace ferrovane
