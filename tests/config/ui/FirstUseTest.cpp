// A first start without a settings file: everything entered in the settings window, "C&lose", and
// the next start of the main window lists the remote folder through the runner.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <filesystem>

#include "RunnerIni.h"
#include "RunnerSite.h"
#include "SecretLeaks.h"
#include "WindowFixture.h"
#include "WindowLeaks.h"
#include "shell/qt/TForm1.h"

namespace ferrovane::test {
namespace {

namespace fs = std::filesystem;

TEST_F(SettingsWindowTest, FirstStartToAListingThroughTheSettingsWindowAlone) {
  const std::optional<std::string> runner = RunnerSite::RunnerProgram();
  if (!runner) GTEST_SKIP() << "FERROVANE_RUNNER is not set: ferrovane-runner is not built";
  // The server side: a served folder and the runner's ini, named as WinSCP's is.
  const fs::path root = dir_ / "served";
  WriteFile((fs::create_directories(root / "site"), root / "site" / "hello.txt"), "hi");
  const std::string ini = (dir_ / "WinSCP.ini").string();
  const RunnerIniFile server = WriteRunnerIni(ini, root, RunnerAccount{"anna", "pass word", "/"});
  fs::create_directories(dir_ / "scripts");
  ScopedEnv path("PATH", fs::path(*runner).parent_path().string());
  CapturedOutput output;

  TForm1::Environment environment;
  environment.settingsFile = file();
  environment.osVersion = [] { return platform::OsVersion{2, 10, 0}; };
  {
    TForm1 first(modal_, environment);
    ASSERT_EQ(modal_.messages.size(), 1u);  // there is no settings file yet
    auto w = open();
    const std::pair<int, const char*> rows[] = {
        {2, "anna"}, {3, "pass word"}, {4, "localhost"}, {5, "22"}, {7, "/site"}};
    for (const auto& [row, value] : rows) Edit(*w, row, value);
    Edit(*w, 6, QString::fromStdString(server.fingerprint));
    SelectRange(w->StringGrid2, 1, 4);
    modal_.folders = {ini, (dir_ / "WinSCP.log").string(), (dir_ / "scripts").string()};
    w->Button4->click();
    w->Button3->click();
    first.close();  // its own store saves the window size, keeping what the settings window wrote
  }
  modal_.messages.clear();
  TForm1 next(modal_, environment);
  EXPECT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  next.commands().ShowRemoteFolder();
  EXPECT_TRUE(modal_.messages.empty()) << modal_.messages.front();
  ASSERT_EQ(next.lv1Model->rowCount(), 2);
  EXPECT_EQ(next.lv1Model->rowName(1), "hello.txt");
  EXPECT_EQ(next.commands().whereami, "site");
  // The password reached the settings file only protected, and nothing else holds it.
  LeakCheck check("pass word");
  WindowTexts(check, next).Messages(modal_).Folder(dir_.path());
  check.Text("the printed output", output.Stop());
}

}  // namespace
}  // namespace ferrovane::test
