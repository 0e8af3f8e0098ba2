// Times a 5,000-file folder download through the main window (the menu's command, its dialogs
// answered by a scripted modal, the watch's change lines in the message pane) against
// ferrovane-runner alone on the same script with the same switches. Once on the offscreen
// platform, where no accessibility bridge exists, and once in a child process under Xvfb with the
// accessibility bus running, as users of screen readers have it. Each side runs five times,
// alternating; the fastest run of each side counts.

#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchTools.h"
#include "RunnerSite.h"
#include "ScriptedModal.h"
#include "TempDir.h"
#include "shell/qt/TForm1.h"
#include "transfer/TransferTexts.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace ferrovane;
using namespace ferrovane::bench;

constexpr double kTarget = 1.3;
constexpr int kRounds = 5;
constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 500;
constexpr int kFiles = kFolders * kFilesPerFolder;
constexpr const char* kScript = "getfolders.txt";  // the download's script for folders
constexpr const char* kLog = "logdlfldrs.xml";
constexpr const char* kA11yChild = "--a11y-child";

// A stack that cannot be brought up: told, and no figure.
struct NoA11y : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// As Time() does before the runner: no side pays for the other's dirty pages.
void Settle() {
  ::sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::sync();
}

// Serves the window's events until `done` holds; false when `seconds` pass first.
bool ServeUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A command's output, run on another thread while the window keeps serving: the bridge must
// answer the bus while the bus is asked about it.
std::string CaptureServing(const std::string& command) {
  auto result = std::async(std::launch::async, [command] { return Capture(command); });
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return result.get();
}

std::size_t FileCount(const fs::path& root) {
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) files += entry.is_regular_file();
  return files;
}

// The accessibility bus of this session, started as a desktop session starts it.
class A11yBus {
 public:
  A11yBus() {
    char launcher[] = "/usr/libexec/at-spi-bus-launcher";
    char immediately[] = "--launch-immediately";
    char* argv[] = {launcher, immediately, nullptr};
    if (posix_spawn(&pid_, launcher, nullptr, nullptr, argv, environ) != 0) {
      throw NoA11y("cannot start /usr/libexec/at-spi-bus-launcher (package at-spi2-core)");
    }
    for (int attempt = 0; attempt < 100 && address_.empty(); ++attempt) {
      try {
        address_ = Capture(
            "dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
            "org.a11y.Bus.GetAddress 2>/dev/null");
      } catch (const std::runtime_error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    address_.erase(0, address_.find_first_not_of(" \t"));
    if (address_.empty()) throw NoA11y("the session bus gives no accessibility bus address");
  }
  ~A11yBus() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  A11yBus(const A11yBus&) = delete;
  A11yBus& operator=(const A11yBus&) = delete;

  // The applications the registry knows; this program once its bridge has registered.
  int RegisteredApplications() const {
    const std::string reply =
        CaptureServing("dbus-send --bus='" + address_ +
                       "' --print-reply=literal --dest=org.a11y.atspi.Registry "
                       "/org/a11y/atspi/accessible/root org.freedesktop.DBus.Properties.Get "
                       "string:org.a11y.atspi.Accessible string:ChildCount 2>/dev/null");
    const std::size_t number = reply.find_last_of(' ');
    return std::atoi(reply.c_str() + (number == std::string::npos ? 0 : number + 1));
  }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

class Download {
 public:
  Download() : runner_(FERROVANE_BUILT_RUNNER) {
    WriteRandomTree(site_.root() / "site" / "big", kFolders, kFilesPerFolder, 4096);
    site_.WriteSettings("site", test::RunnerSite::kPassword, runner_);
    fs::create_directory(target());
    TForm1::Environment environment;
    environment.settingsFile = site_.settingsFile();
    environment.osVersion = [] { return platform::OsVersion{2, 10, 0}; };
    form_ = std::make_unique<TForm1>(modal_, environment);
    form_->show();
    QCoreApplication::processEvents();
    form_->commands().ShowRemoteFolder();
    if (!modal_.messages.empty()) throw std::runtime_error("listing: " + modal_.messages.front());
    int row = 0;
    while (row < form_->lv1Model->rowCount() && form_->lv1Model->rowName(row) != "big") ++row;
    if (row == form_->lv1Model->rowCount()) throw std::runtime_error("no folder 'big' listed");
    form_->lv1->selectionModel()->select(form_->lv1Model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  TForm1& form() { return *form_; }

  // Once untimed: the runner-alone side needs the script, which the command removes after its
  // run, so it is copied while the run waits.
  void Prepare() {
    const fs::path script = form_->commands().ScriptFolder + kScript;
    QTimer copy;
    QObject::connect(&copy, &QTimer::timeout, [&] {
      if (fs::exists(script) && script_.empty()) script_ = test::ReadFile(script);
    });
    copy.start(0);
    Window();
    if (script_.empty()) throw std::runtime_error("the download's script was never seen");
  }

  // The command from the menu to its return, and the pane showing every line it was handed.
  double Window() {
    ClearTarget(target());
    form_->Memo1->clear();
    modal_.messages.clear();
    modal_.paths.push_back({target().string()});
    // A real box runs an event loop while it is open, which serves the watch; this one stays
    // open until the pane has a line for every file.
    bool complete = false;
    modal_.onMessage = [&](const std::string& text) {
      if (text != transfer::kDownloadSuccess) return;
      complete = ServeUntil([&] { return form_->Memo1->blockCount() >= kFiles; }, 60);
    };
    Settle();
    const auto start = std::chrono::steady_clock::now();
    form_->Download1->trigger();
    const QString pane = form_->MemoText();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    modal_.onMessage = nullptr;
    if (modal_.messages.empty() || modal_.messages.back() != transfer::kDownloadSuccess) {
      throw std::runtime_error("the window's download did not succeed");
    }
    Check();
    if (!complete || pane.count(QStringLiteral("created: ")) != kFiles) {
      throw std::runtime_error("the pane has " + std::to_string(form_->Memo1->blockCount()) +
                               " lines for " + std::to_string(kFiles) + " files");
    }
    return ms;
  }

  // The same script, switches and log, run by the runner directly.
  double RunnerAlone() {
    ClearTarget(target());
    // The folder the command makes for the script's target before its run.
    fs::create_directories(target() / "site" / "big");
    const std::string folder = form_->commands().ScriptFolder;
    test::WriteFile(folder + kScript, script_);
    fs::remove(folder + kLog);
    const double ms = Time({runner_, "/ini=" + form_->commands().WinSCPIni, "/log=" + folder + kLog,
                            "/script=" + folder + kScript})
                          .seconds *
                      1000;
    fs::remove(folder + kScript);  // it holds the password
    Check();
    return ms;
  }

 private:
  fs::path target() const { return local_.path() / "dl"; }
  void Check() const {
    const std::size_t files = FileCount(target());
    if (files != std::size_t{kFiles}) {
      throw std::runtime_error("downloaded " + std::to_string(files) + " files");
    }
  }

  std::string runner_;
  test::RunnerSite site_{"/"};
  test::TempDir local_;
  test::ScriptedModal modal_;
  std::unique_ptr<TForm1> form_;
  std::string script_;
};

int Measure(const char* name, const A11yBus* bus) {
  Download download;
  if (bus != nullptr && !ServeUntil([&] { return bus->RegisteredApplications() > 0; }, 10)) {
    throw NoA11y("the window's accessibility bridge never registered on the bus");
  }
  download.Prepare();
  double window = 1e12, alone = 1e12;
  for (int round = 0; round < kRounds; ++round) {
    // Alternating which side goes first evens out what the other left in the caches.
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        window = std::min(window, download.Window());
      } else {
        alone = std::min(alone, download.RunnerAlone());
      }
    }
  }
  std::printf("bench %s: ratio=%.2f target=%.1f (%.0f ms vs %.0f ms)\n", name, window / alone,
              kTarget, window, alone);
  std::fflush(stdout);
  return 0;
}

// This program again, under Xvfb in a session bus of its own, with accessibility on.
int RunA11yChild() {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path log =
      fs::temp_directory_path() / ("ferrovane-bench-a11y-" + std::to_string(getpid()) + ".log");
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_ACCESSIBILITY", "1", 1);
  ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  // The bus daemons talk on stderr; kept aside and shown only when the figure fails.
  const std::string command = "dbus-run-session -- xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                              self + "' " + kA11yChild + " 2>'" + log.string() + "'";
  const int status = std::system(command.c_str());
  const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) {
    std::ifstream in(log);
    std::string line;
    bool told = false;
    while (std::getline(in, line)) {
      if (line.rfind("bench ", 0) == 0) {
        std::fprintf(stderr, "%s\n", line.c_str());
        told = true;
      }
    }
    if (!told) {
      std::fprintf(stderr,
                   "bench gui-download-5000-a11y: not measured, the accessibility stack did not "
                   "start (dbus-run-session, xvfb-run, at-spi2-core); see %s\n",
                   log.string().c_str());
      return 1;
    }
  }
  fs::remove(log);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  const bool child = argc > 1 && std::string(argv[1]) == kA11yChild;
  const char* name = child ? "gui-download-5000-a11y" : "gui-download-5000";
  // Without the bridge's platform the plain figure is one without accessibility, whatever the
  // desktop this is started from has on.
  if (!child) qputenv("QT_QPA_PLATFORM", "offscreen");
  try {
    std::unique_ptr<A11yBus> bus;
    if (child) bus = std::make_unique<A11yBus>();
    int result = 0;
    {
      QApplication app(argc, argv);
      result = Measure(name, bus.get());
    }
    if (!child && RunA11yChild() != 0) result = 1;
    return result;
  } catch (const NoA11y& e) {
    std::fprintf(stderr, "bench %s: not measured, %s\n", name, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench %s: %s\n", name, e.what());
  }
  return 1;
}
