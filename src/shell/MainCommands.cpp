// The main window's start-up, close and the dispatch of its controls to their commands.
#include "shell/MainCommands.h"

#include <filesystem>

#include "config/SettingsRows.h"
#include "platform/LocalPath.h"
#include "platform/SettingsLocation.h"
#include "platform/Wipe.h"
#include "shell/ReportFileChange.h"
#include "watch/WatchThread.h"

namespace ferrovane {
namespace {

const char* const kNoSettingsFile =
    "There is no settings file. Please open Tools -> Settings and enter the appropriate values.";
const char* const kSettingsMissing =
    "Some settings are missing. Please open Tools -> Settings and enter the appropriate values.";
const char* const kUnsupportedSystem = "Application requires Windows Vista or newer. Good bye!!";

}  // namespace

MainCommands::MainCommands(MainView& view, Modal& modal, Environment environment)
    : FView(view), FModal(modal), FEnvironment(std::move(environment)) {
  if (FEnvironment.settingsFile.empty()) {
    FEnvironment.settingsFile = platform::SettingsFilePath();
  }
  RunHandler([this] { FormCreate(); });
}

MainCommands::~MainCommands() {
  // No watch thread may outlive the commands, least of all one blocked in a hand-over to them.
  StopAllWatches();
  ForgetChangeReportView(&FView);
  platform::WipeString(pw);
}

bool MainCommands::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    FModal.ShowMessage(error.what());
    return false;
  }
}

void MainCommands::FormCreate() {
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

void MainCommands::ReadSettings() {
  std::optional<int> width;
  std::optional<int> height;
  if (const int w = MyXML->ReadInteger("Form", "Width", 0); w > 0) width = w;
  if (const int h = MyXML->ReadInteger("Form", "Height", 0); h > 0) height = h;
  if (width || height) FView.ApplyOuterSize(width, height);

  struct Setting {
    const char* section;
    const char* key;
    std::string MainCommands::*field;
  };
  static const Setting kSettings[] = {
      {"ConnData", "UserName", &MainCommands::usrname},
      {"ConnData", "Password", &MainCommands::pw},
      {"ConnData", "HostName", &MainCommands::host},
      {"ConnData", "Port", &MainCommands::port},
      {"ConnData", "HostKey", &MainCommands::hostkey},
      {"LocalFolders", "ScriptFolder", &MainCommands::ScriptFolder},
      {"ConnData", "HomeFolder", &MainCommands::HomeFolder},
      {"LocalFolders", "WinSCPIni", &MainCommands::WinSCPIni},
      {"LocalFolders", "WinSCPEx", &MainCommands::WinSCPEx},
  };
  bool missing = false;
  for (const Setting& setting : kSettings) {
    std::string stored = MyXML->ReadString(setting.section, setting.key, "");
    std::string value = setting.field == &MainCommands::pw ? TrimValue(stored) : stored;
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

bool MainCommands::Close() {
  StopAllWatches();
  return RunHandler([this] { FormClose(); });
}

void MainCommands::FormClose() {
  if (!MyXML) return;  // no store was opened: nothing of ours may be written
  const OuterSize outer = FView.CurrentOuterSize();
  MyXML->WriteInteger("Form", "Width", outer.width);
  MyXML->WriteInteger("Form", "Height", outer.height);
  MyXML->Save();
  MyXML.reset();
}

void MainCommands::MenuClick(MenuCommand command) {
  if (ScriptRunActive()) return;
  RunHandler([this, command] {
    switch (command) {
      case MenuCommand::ShowRemoteFolder:
        ShowRemoteFolder1Click();
        break;
      case MenuCommand::Download:
        Download1Click();
        break;
      case MenuCommand::Upload:
        Upload1Click();
        break;
      case MenuCommand::Synchronize:
        Synchronize1Click();
        break;
      case MenuCommand::Close:
      case MenuCommand::Settings:
      case MenuCommand::Info:
        // The window's own: closing it, opening another window.
        throw std::logic_error("not a command of the main window's list");
    }
  });
}

void MainCommands::ColumnClick(int column) {
  RunHandler([this, column] { lv1ColumnClick(column); });
}

void MainCommands::ListDoubleClick() {
  if (!ScriptRunActive()) RunHandler([this] { lv1DblClick(); });
}

bool MainCommands::ListKeyDown(ListKey key) {
  bool handled = false;
  RunHandler([&] { handled = lv1KeyDown(key); });
  return handled;
}

void MainCommands::RefreshKey() {
  if (!ScriptRunActive()) RunHandler([this] { RefreshRemoteFolder(); });
}

void MainCommands::SetStatusPanelText(int panel, const std::string& text) {
  FStatus.at(panel) = text;
  FView.SetStatusText(panel, text);
}

void MainCommands::AppendLines(const std::vector<std::string>& lines) {
  FView.AppendLines(lines);
}

}  // namespace ferrovane
