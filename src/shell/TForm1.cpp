#include "shell/TForm1.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "config/SettingsRows.h"
#include "config/ui/Tsettingsfrm.h"
#include "platform/LocalPath.h"
#include "platform/SettingsLocation.h"
#include "platform/Wipe.h"
#include "shell/RunProgressArea.h"
#include "shell/Taboutfrm.h"
#include "shell/Windows.h"
#include "watch/WatchThread.h"
#include "watch/ui/HandoverNotifier.h"

namespace ferrovane {

TForm1* Form1 = nullptr;

namespace {

constexpr int kClientWidth = 786;
constexpr int kClientHeight = 784;
constexpr int kStatusHeight = 19;
constexpr int kPanel0Width = 100;
constexpr int kPanel1Width = 500;
// The status bar's margins and the gaps between its widgets.
constexpr int kStatusSlack = 24;

const char* const kNoSettingsFile =
    "There is no settings file. Please open Tools -> Settings and enter the appropriate values.";
const char* const kSettingsMissing =
    "Some settings are missing. Please open Tools -> Settings and enter the appropriate values.";
const char* const kUnsupportedSystem = "Application requires Windows Vista or newer. Good bye!!";

}  // namespace

TForm1::TForm1(Modal& modal, Environment environment, QWidget* parent)
    : QMainWindow(parent), FModal(modal), FEnvironment(std::move(environment)) {
  if (FEnvironment.settingsFile.empty()) {
    FEnvironment.settingsFile = platform::SettingsFilePath();
  }
  setFont(QFont("Tahoma", 8));
  BuildControls();
  BuildMenu();
  // Change records of the directory watch reach the window through its event queue, so both the
  // message loop and the wait of a script run serve them.
  new HandoverNotifier(WatchHandover(), this);
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1() {
  StopAllWatches();
  platform::WipeString(pw);
}

void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  // Fixed places: the list and the pane keep their place and size when the window is resized.
  lv1 = new QTreeView(client);
  lv1->setObjectName("lv1");
  lv1->setGeometry(0, 0, 785, 473);
  lv1->setRootIsDecorated(false);
  lv1->setUniformRowHeights(true);
  lv1->setItemsExpandable(false);
  lv1->setAllColumnsShowFocus(true);
  BuildRemoteList();
  Memo1 = new QPlainTextEdit(client);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(0, 479, 785, 242);
  Memo1->setReadOnly(true);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(kStatusHeight);
  StatusBar1->setSizeGripEnabled(false);
  const int widths[2] = {kPanel0Width, kPanel1Width};
  for (int i = 0; i < 2; ++i) {
    FPanels[i] = new QLabel(StatusBar1);
    FPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    FPanels[i]->setFixedWidth(widths[i]);
    StatusBar1->addWidget(FPanels[i]);
  }
  RunProgress1 = new RunProgressArea(StatusBar1);
  RunProgress1->setFixedHeight(kStatusHeight - 2);
  StatusBar1->addWidget(RunProgress1);
  setStatusBar(StatusBar1);

  // Escape ends a waiting run; it means nothing otherwise, so it is live only then.
  FCancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  FCancelShortcut->setEnabled(false);
  connect(FCancelShortcut, &QShortcut::activated, this, [this] { RunProgress1->RequestCancel(); });
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(refresh, &QShortcut::activated, this, [this] {
    if (!FScriptRunActive) RunHandler([this] { RefreshRemoteFolder(); });
  });
}

void TForm1::BuildMenu() {
  File1 = menuBar()->addMenu("&File");
  File1->setObjectName("File1");
  Close1 = AddMenuItem(File1, "Close1", "&Exit", [this] { Close1Click(); });
  ools1 = menuBar()->addMenu("&Tools");
  ools1->setObjectName("ools1");
  ShowRemoteFolder1 = AddMenuItem(
      ools1, "ShowRemoteFolder1", "Show &Remote Folder", [this] { ShowRemoteFolder1Click(); },
      true);
  Download1 = AddMenuItem(
      ools1, "Download1", "&Download", [this] { Download1Click(); }, true);
  Upload1 = AddMenuItem(
      ools1, "Upload1", "&Upload", [this] { Upload1Click(); }, true);
  Synchronize1 = AddMenuItem(
      ools1, "Synchronize1", "&Synchronize", [this] { Synchronize1Click(); }, true);
  Settings1 = AddMenuItem(ools1, "Settings1", "S&ettings", [this] { Settings1Click(); });
  N1 = menuBar()->addMenu("&?");
  N1->setObjectName("N1");
  Info1 = AddMenuItem(N1, "Info1", "&Info", [this] { Info1Click(); });
}

QAction* TForm1::AddMenuItem(QMenu* menu, const char* name, const char* caption,
                             std::function<void()> handler, bool runsScripts) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, handler = std::move(handler), runsScripts] {
    if (!(runsScripts && FScriptRunActive)) RunHandler(handler);
  });
  if (runsScripts) FScriptCommands.push_back(action);
  return action;
}

bool TForm1::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    FModal.ShowMessage(error.what());
    return false;
  }
}

QMargins TForm1::FrameMargins() const {
  if (FFrameMarginsSource) return FFrameMarginsSource();
  const QRect frame = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

QSize TForm1::OuterSize() const {
  return size().grownBy(FrameMargins());
}

void TForm1::ApplyStoredSize() {
  if (!FStoredSizePending) return;
  const QMargins margins = FrameMargins();
  FSizedForMargins = margins;
  // Once applied for a real frame it is done: a later change of the frame (a maximized window
  // may lose it) is the user's doing.
  if (!margins.isNull()) FStoredSizePending = false;
  resize(FStoredWidth ? *FStoredWidth - margins.left() - margins.right() : width(),
         FStoredHeight ? *FStoredHeight - margins.top() - margins.bottom() : height());
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ApplyStoredSize();
}

// A window manager may frame the window only after it is shown; the frame's arrival moves it.
void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (FStoredSizePending && isVisible() && FrameMargins() != FSizedForMargins) ApplyStoredSize();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (FStoredSizePending && isVisible() && FrameMargins() != FSizedForMargins) ApplyStoredSize();
}

void TForm1::ShowRunProgress(bool shown) {
  // The area takes its room from the second panel rather than widening the window.
  int panel1 = kPanel1Width;
  if (shown) {
    const int room = width() - kPanel0Width - kPanel1Width - kStatusSlack;
    const int need = RunProgress1->sizeHint().width();
    if (need > room) panel1 = std::max(kPanel0Width, kPanel1Width - (need - room));
  }
  FPanels[1]->setFixedWidth(panel1);
  RunProgress1->setVisible(shown);
}

QString TForm1::StatusPanelText(int panel) const {
  return FPanels[panel]->text();
}

void TForm1::SetStatusPanelText(int panel, const QString& text) {
  FPanels[panel]->setText(text);
}

void TForm1::FormCreate() {
  setWindowTitle("Ferrovane");
  lv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  if (!platform::IsSupportedVersion(FEnvironment.osVersion())) {
    FModal.ShowMessage(kUnsupportedSystem);
    FEndRequested = true;
    return;
  }
  MyXML = std::make_unique<TXMLConfig>(FEnvironment.settingsFile);
  if (!std::filesystem::exists(platform::LocalPath(FEnvironment.settingsFile))) {
    FModal.ShowMessage(kNoSettingsFile);
    return;
  }
  ReadSettings();
  // A run cut off before it could delete its script leaves the password behind.
  if (!ScriptFolder.empty()) RemoveStaleScripts(ScriptFolder);
}

void TForm1::ReadSettings() {
  if (const int w = MyXML->ReadInteger("Form", "Width", 0); w > 0) FStoredWidth = w;
  if (const int h = MyXML->ReadInteger("Form", "Height", 0); h > 0) FStoredHeight = h;
  FStoredSizePending = FStoredWidth || FStoredHeight;
  ApplyStoredSize();

  struct Setting {
    const char* section;
    const char* key;
    std::string TForm1::*field;
  };
  static const Setting kSettings[] = {
      {"ConnData", "UserName", &TForm1::usrname},
      {"ConnData", "Password", &TForm1::pw},
      {"ConnData", "HostName", &TForm1::host},
      {"ConnData", "Port", &TForm1::port},
      {"ConnData", "HostKey", &TForm1::hostkey},
      {"LocalFolders", "ScriptFolder", &TForm1::ScriptFolder},
      {"ConnData", "HomeFolder", &TForm1::HomeFolder},
      {"LocalFolders", "WinSCPIni", &TForm1::WinSCPIni},
      {"LocalFolders", "WinSCPEx", &TForm1::WinSCPEx},
  };
  bool missing = false;
  for (const Setting& setting : kSettings) {
    std::string stored = MyXML->ReadString(setting.section, setting.key, "");
    std::string value = setting.field == &TForm1::pw ? TrimValue(stored) : stored;
    // No copy of the password outlives this loop but the field's own.
    platform::WipeString(stored);
    if (value.empty()) {
      missing = true;
    } else {
      (this->*setting.field).swap(value);
    }
    platform::WipeString(value);
  }
  FSettingsComplete = !missing;
  if (missing) FModal.ShowMessage(kSettingsMissing);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // No watch thread may outlive the window, least of all one blocked in a hand-over to it.
  StopAllWatches();
  // A failed save keeps the window and its store, so the changes are not lost and the next close
  // tries again.
  if (RunHandler([this] { FormClose(); })) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm1::FormClose() {
  if (!MyXML) return;  // no store was opened: nothing of ours may be written
  const QSize outer = OuterSize();
  MyXML->WriteInteger("Form", "Width", outer.width());
  MyXML->WriteInteger("Form", "Height", outer.height());
  MyXML->Save();
  MyXML.reset();
}

void TForm1::Close1Click() {
  close();
}

void TForm1::Settings1Click() {
  // The main window keeps the values it read at start-up; what is changed there counts from the
  // next start.
  if (settingsfrm != nullptr) settingsfrm->exec();
}

void TForm1::Info1Click() {
  if (aboutfrm != nullptr) aboutfrm->exec();
}

}  // namespace ferrovane
