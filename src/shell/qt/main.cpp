// Program entry: the main window first (it reads the settings), then the about and the settings
// windows; the message loop runs until the main window is closed. `--check` runs start-up and a
// listing with a headless view and prints what it found.

#include <QCommandLineParser>
#include <QIcon>
#include <exception>
#include <iostream>
#include <memory>

#include "platform/CrashDumps.h"
#include "platform/ProgramFile.h"
#include "shell/ConsoleModal.h"
#include "shell/HeadlessMainView.h"
#include "shell/MainCommands.h"
#include "shell/SelfCheck.h"
#include "shell/qt/Application.h"
#include "shell/qt/QtModal.h"
#include "shell/qt/TForm1.h"
#include "shell/qt/Taboutfrm.h"
#include "shell/qt/Tsettingsfrm.h"
#include "shell/qt/Windows.h"

int main(int argc, char** argv) {
  using namespace ferrovane;
  // Before anything reads the password.
  platform::KeepOutOfCrashDumps();
  Application app(argc, argv);
  // The installed desktop entry and icon; a portable copy without them shows the default icon.
  QGuiApplication::setDesktopFileName("ferrovane");
  QApplication::setWindowIcon(QIcon::fromTheme("ferrovane"));
  QCommandLineParser parser;
  parser.setApplicationDescription("Browse one SFTP server and move files to and from it.");
  parser.addHelpOption();
  const QCommandLineOption check(
      "check", "Print the settings file and runner in use, list the home folder, and exit.");
  parser.addOption(check);
  parser.process(app);

  if (parser.isSet(check)) {
    ConsoleModal modal(std::cerr);
    app.setErrorReport(&modal);
    HeadlessMainView view(std::cerr);
    MainCommands commands(view, modal, MainCommands::Environment{});
    if (commands.EndRequested()) return 1;
    return RunSelfCheck(commands, std::cout);
  }

  QtModal modal(QString::fromStdString(platform::MessageBoxTitle(platform::ProgramFilePath())));
  app.setErrorReport(&modal);

  TForm1 form(modal, TForm1::Environment{});
  Form1 = &form;
  modal.setParentWindow(&form);
  if (form.commands().EndRequested()) return 1;

  Taboutfrm about(&form);
  aboutfrm = &about;

  // A second store on the same file; it writes only what the user changes there.
  std::unique_ptr<Tsettingsfrm> settings;
  try {
    settings = std::make_unique<Tsettingsfrm>(modal, form.commands().SettingsFile(), &form);
    settingsfrm = settings.get();
  } catch (const std::exception& error) {
    modal.ShowMessage(error.what());
  }

  form.show();
  const int result = QApplication::exec();
  settingsfrm = nullptr;
  aboutfrm = nullptr;
  Form1 = nullptr;
  return result;
}
