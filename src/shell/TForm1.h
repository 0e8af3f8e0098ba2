#pragma once
// The main window: menu, the list of the current remote folder, the message pane and the status
// bar. It holds the connection data, the local paths and the current remote folder for the run.

#include <QMainWindow>
#include <QMargins>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/ui/RemoteListModel.h"
#include "config/TXMLConfig.h"
#include "modal/Modal.h"
#include "modal/TFileOpenDialog.h"
#include "platform/OsVersion.h"
#include "transfer/RemoteSelection.h"
#include "transfer/RunOutcome.h"
#include "winscp/ScriptBuilder.h"
#include "winscp/ScriptRun.h"

class QAction;
class QLabel;
class QShortcut;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTreeView;

namespace ferrovane {

class RunProgressArea;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // What the window takes from its surroundings; tests pass their own.
  struct Environment {
    std::string settingsFile;  // empty: the program's default settings file
    std::function<platform::OsVersion()> osVersion = platform::QueryOsVersion;
  };

  TForm1(Modal& modal, Environment environment, QWidget* parent = nullptr);
  ~TForm1() override;

  // The settings file the window reads and writes.
  const std::string& SettingsFile() const { return FEnvironment.settingsFile; }

  // True when start-up decided that the program ends (unsupported system).
  bool EndRequested() const { return FEndRequested; }
  // True when start-up read a settings file holding every setting.
  bool SettingsComplete() const { return FSettingsComplete; }

  QString StatusPanelText(int panel) const;
  void SetStatusPanelText(int panel, const QString& text);

  // Runs an event handler; an error that it does not catch is shown with its text and the
  // program runs on. False when the handler ended with an error.
  bool RunHandler(const std::function<void()>& handler);

  // The window's size with its frame, as the settings store it.
  QSize OuterSize() const;
  // Where the frame's margins come from; by default the frame the window system gives the window.
  // Tests without a window manager give a frame of known size.
  void SetFrameMarginsSource(std::function<QMargins()> source) {
    FFrameMarginsSource = std::move(source);
  }

  Modal& modal() { return FModal; }

  // Controls, with their designer names.
  QTreeView* lv1;
  QPlainTextEdit* Memo1;
  QStatusBar* StatusBar1;
  RunProgressArea* RunProgress1;  // right of the status panels while a run waits
  QMenu* File1;
  QAction* Close1;
  QMenu* ools1;
  QAction* ShowRemoteFolder1;
  QAction* Download1;
  QAction* Upload1;
  QAction* Synchronize1;
  QAction* Settings1;
  QMenu* N1;
  QAction* Info1;

  // Main window state. Read at start-up; only whereami changes afterwards.
  std::unique_ptr<TXMLConfig> MyXML;
  std::string whereami;
  std::string usrname;
  std::string pw;
  std::string host;
  std::string port;
  std::string hostkey;
  std::string ScriptFolder;
  std::string HomeFolder;
  std::string WinSCPIni;
  std::string WinSCPEx;

  // Script run: the builders and the run with this window's connection data and paths.
  ScriptSettings CurrentScriptSettings() const;
  RunnerPaths CurrentRunnerPaths() const;
  bool CreateAndSaveScript(const std::string& LocalFolder, const std::string& FileName,
                           const std::string& target, const std::string& proc,
                           const std::string& scname);
  bool CreateScriptMultipleFiles(const std::string& LocalFolder, const std::string& target,
                                 const std::string& proc, const std::string& scname,
                                 const std::vector<std::string>& FileList);
  bool CreateScriptMultipleFolders(const std::string& LocalFolder, const std::string& RemFldr,
                                   const std::string& proc, const std::string& scname,
                                   const std::vector<std::string>& FolderList);
  // Runs WinSCPEx on ScriptFolder + scriptName, logging to ScriptFolder + logName, with the window
  // serving its events meanwhile; the script is gone afterwards. While it waits, the commands
  // that run scripts are disabled: two runs would write the same scripts and logs. A call made
  // while a run waits starts nothing.
  platform::ProcessOutcome RunScript(const std::string& scriptName, const std::string& logName);
  bool ScriptRunActive() const { return FScriptRunActive; }
  // What the wait of a script run does between its looks at the runner: timers, input, paints
  // and the directory watch's hand-overs all get served.
  static void ServePendingEvents();

  // Remote browser
  // The folder the last listing's log named, absolute ("/" for the root, empty while none is
  // known). Remote paths of scripts are built from it, so they name the listed folder whatever
  // folder the server starts a session in; whereami keeps the shown form without the leading "/".
  std::string remoteFolder;
  RemoteListModel* lv1Model = nullptr;  // the rows of lv1, owned by the window
  void ShowRemoteFolder();
  void FillListView(const std::string& FName);
  void ClearListView();
  void EditLogFile(const std::string& logfile);
  void lv1ColumnClick(int column);
  // Negative when row1 goes before row2 by the current sort state and column tags.
  int lv1Compare(int row1, int row2) const;
  void lv1DblClick();
  // Enter or Return on the list opens the selected folder as a double click does; Backspace
  // opens the folder above as a double click on ".." does.
  bool lv1KeyDown(int key);
  // Lists `path` (absolute) into lv1 as opening a folder does.
  void OpenRemoteFolder(const std::string& path);
  // F5: lists the listed folder again (the home folder while none is listed).
  void RefreshRemoteFolder();
  // The absolute remote path of an entry of the listed folder; empty when the name is not one
  // path part.
  std::optional<std::string> RemoteEntryPath(const std::string& name) const;
  void BuildRemoteList();

  // Transfers
  TFileOpenDialog FileOpenDialog1;  // one dialog for the three commands; its set-up persists
  void Download1Click();
  void Upload1Click();
  void Synchronize1Click();
  // Both stop the directory watch before they return. True when the run's log reports success.
  bool DownloadFolders(const std::vector<std::string>& SL, const std::string& LocDir);
  bool DownloadFiles(const std::vector<std::string>& SL, const std::string& RemFldr,
                     const std::string& LocDir);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void FormCreate();
  void ReadSettings();
  void FormClose();
  QMargins FrameMargins() const;
  // Applies the stored outer size for the frame the window has now.
  void ApplyStoredSize();
  void Close1Click();
  void ShowRemoteFolder1Click();
  void Settings1Click();
  void Info1Click();
  // A menu item whose handler runs through RunHandler. One that runs scripts is not started
  // while a run waits.
  QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption,
                       std::function<void()> handler, bool runsScripts = false);
  void SetScriptCommandsEnabled(bool enabled);
  void ShowRunProgress(bool shown);

  // Steps the transfer commands share.
  bool CheckListAndSelection(const char* emptyListMessage, const char* noSelectionMessage);
  transfer::RemoteSelection ReadRemoteSelection();
  bool CheckRemoteTarget(const transfer::RemoteSelection& selection);
  transfer::RunOutcome RunTransfer(const std::string& scriptName, const std::string& logName);
  struct DownloadRun;
  bool RunDownload(const DownloadRun& run, const std::string& LocDir,
                   const std::function<bool()>& buildScript);

  Modal& FModal;
  Environment FEnvironment;
  QLabel* FPanels[2];
  bool FEndRequested = false;
  bool FSettingsComplete = false;
  // The outer size read at start-up. The frame is known only once the window is shown, so it is
  // applied again while the frame's margins differ from those it was applied for.
  std::optional<int> FStoredWidth;
  std::optional<int> FStoredHeight;
  bool FStoredSizePending = false;
  std::function<QMargins()> FFrameMarginsSource;
  QMargins FSizedForMargins;
  bool FScriptRunActive = false;
  std::vector<QAction*> FScriptCommands;
  QShortcut* FCancelShortcut = nullptr;
};

// Program-wide references to the windows, set at start-up.
extern TForm1* Form1;

}  // namespace ferrovane
