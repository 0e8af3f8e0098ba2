#pragma once
// The main window: menu, the list of the current remote folder, the message pane and the status
// bar. It holds the connection data, the local paths and the current remote folder for the run.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "config/TXMLConfig.h"
#include "platform/OsVersion.h"
#include "shell/Modal.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTreeView;

namespace ferrovane {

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

  // True when start-up decided that the program ends (unsupported system).
  bool EndRequested() const { return FEndRequested; }

  QString StatusPanelText(int panel) const;
  void SetStatusPanelText(int panel, const QString& text);

  // Runs an event handler; an error that it does not catch is shown with its text and the
  // program runs on.
  void RunHandler(const std::function<void()>& handler);

  Modal& modal() { return FModal; }

  // Controls, with their designer names.
  QTreeView* lv1;
  QPlainTextEdit* Memo1;
  QStatusBar* StatusBar1;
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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void FormCreate();
  void ReadSettings();
  void FormClose();
  void Close1Click();
  void ShowRemoteFolder1Click();
  void Settings1Click();
  void Info1Click();

  Modal& FModal;
  Environment FEnvironment;
  QLabel* FPanels[2];
  bool FEndRequested = false;
};

// Program-wide references to the windows, set at start-up.
extern TForm1* Form1;

}  // namespace ferrovane
