// Times a listing of 100,000 entries into the Win32 main window against a bare parse of the same
// log, both in this one program under wine: the window's FillListView (the log edited and read,
// the rows filled, the virtual list's item count set) and the list's first paint with its text
// requests for the visible rows, against ReadListingLog of the same file into entries.
// `--phases` also prints, on standard error, where the window path's time goes.

// First, in a block of its own: the other system headers need it.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "BigListingLog.h"
#include "browser/ListingLog.h"
#include "modal/Modal.h"
#include "platform/LocalPath.h"
#include "shell/win32/TForm1.h"
#include "shell/win32/Win32Ui.h"

namespace fs = std::filesystem;
namespace browser = ferrovane::browser;
using ferrovane::win32::TForm1;

namespace {

constexpr int kEntries = 100'000;
constexpr int kRuns = 11;
constexpr const char* kName = "win32-list-100k";

// The window path edits the log in place, so every run starts from the same bytes on disk.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + ferrovane::platform::PathText(path));
}

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Start-up without a settings file shows one message; nothing here asks anything.
class SilentModal : public ferrovane::Modal {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  int AskChoice(const std::string&, const std::vector<std::string>&) override {
    return ferrovane::kChoiceClosed;
  }
  std::optional<std::string> PickFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::vector<std::string> PickPaths(const ferrovane::FileDialogRequest&) override { return {}; }
  void BeginBusy() override {}
  void EndBusy() override {}
  std::vector<std::string> messages;
};

// What the window does meanwhile, seen from subclasses of the list and of its parent: the text
// requests (counted always, they show the paint asked for the rows) and, with --phases, the time
// spent in the item-count calls and in the text requests.
struct Probe {
  bool timing = false;
  long long textRequests = 0;
  double itemCountMs = 0;
  double textRequestMs = 0;
};

LRESULT CALLBACK ParentProbe(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             UINT_PTR /*id*/, DWORD_PTR data) {
  auto& probe = *reinterpret_cast<Probe*>(data);
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
    ++probe.textRequests;
    if (probe.timing) {
      const auto start = Clock::now();
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      probe.textRequestMs += MillisSince(start);
      return result;
    }
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK ListProbe(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                           DWORD_PTR data) {
  auto& probe = *reinterpret_cast<Probe*>(data);
  if (probe.timing && message == LVM_SETITEMCOUNT) {
    const auto start = Clock::now();
    const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    probe.itemCountMs += MillisSince(start);
    return result;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

// What waits from the run before is served outside the timed part.
void DrainMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "bench %s: %s\n", kName, text.c_str());
  return 1;
}

int Run(bool phases) {
  const fs::path dir =
      fs::temp_directory_path() / ("ferrovane-bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{dir};
  const fs::path logPath = dir / "logremfldr.xml";
  const std::string log = ferrovane::platform::PathText(logPath);
  const std::string bytes = ferrovane::bench::MakeListingLog(kEntries);

  SilentModal modal;
  ferrovane::win32::SetErrorReport(&modal);
  struct ReportReset {
    ~ReportReset() { ferrovane::win32::SetErrorReport(nullptr); }
  } reportReset;
  // Before the window: its subclasses read the probe until the window is gone.
  Probe probe;
  TForm1 form(modal, {ferrovane::platform::PathText(dir / "Ferrovane.xml")});
  // Seen when wine's desktop process was started without a display: the window comes, its
  // controls do not.
  if (!IsWindow(form.lv1)) return Fail("the main window has no list (is there a display?)");
  form.Show(SW_SHOWNORMAL);
  DrainMessages();
  SetWindowSubclass(form.Handle(), ParentProbe, 1, reinterpret_cast<DWORD_PTR>(&probe));
  SetWindowSubclass(form.lv1, ListProbe, 1, reinterpret_cast<DWORD_PTR>(&probe));
  const std::size_t messagesBefore = modal.messages.size();

  std::vector<double> windowTimes, parseTimes;
  std::vector<double> fillTimes, paintTimes, itemCountTimes, textTimes, editTimes;
  long long textRequestsPerPaint = 0;
  const int runs = phases ? kRuns * 2 : kRuns;
  for (int run = 0; run < runs; ++run) {
    // Odd runs of --phases time the parts; the others are the untouched figure.
    const bool timedParts = phases && run % 2 == 1;
    WriteBytes(logPath, bytes);

    auto start = Clock::now();
    const browser::RemoteListing parsed = browser::ReadListingLog(log);
    const double parseMs = MillisSince(start);
    if (parsed.entries.size() != kEntries + 2) {
      return Fail("the bare parse gave " + std::to_string(parsed.entries.size()) + " entries");
    }

    DrainMessages();
    probe = Probe{};
    probe.timing = timedParts;
    start = Clock::now();
    form.commands().FillListView(log);
    const double fillMs = MillisSince(start);
    const auto paintStart = Clock::now();
    UpdateWindow(form.lv1);
    const double paintMs = MillisSince(paintStart);
    const double windowMs = MillisSince(start);

    const int rows = form.commands().lv1.RowCount();
    if (rows != kEntries + 1 || ListView_GetItemCount(form.lv1) != rows) {
      return Fail("the list shows " + std::to_string(ListView_GetItemCount(form.lv1)) +
                  " rows of " + std::to_string(rows) + ", expected " +
                  std::to_string(kEntries + 1));
    }
    if (probe.textRequests == 0) return Fail("the list was not painted");
    if (modal.messages.size() != messagesBefore) return Fail(modal.messages.back());

    if (timedParts) {
      fillTimes.push_back(fillMs);
      paintTimes.push_back(paintMs);
      itemCountTimes.push_back(probe.itemCountMs);
      textTimes.push_back(probe.textRequestMs);
      textRequestsPerPaint = probe.textRequests;
      WriteBytes(logPath, bytes);
      start = Clock::now();
      const browser::RemoteListing edited = browser::EditAndReadListingLog(log);
      editTimes.push_back(MillisSince(start));
      if (edited.entries.size() != kEntries + 1) return Fail("the edited log lost entries");
    } else {
      windowTimes.push_back(windowMs);
      parseTimes.push_back(parseMs);
    }
  }

  const double window = Median(windowTimes);
  const double parse = Median(parseTimes);
  if (!(parse > 0)) return Fail("the bare parse took no measurable time");
  if (phases) {
    std::fprintf(stderr,
                 "bench %s phases (medians, ms): FillListView %.1f [of it: log edited and read "
                 "alone %.1f, item count %.1f], first paint %.1f [of it: %lld text requests "
                 "%.1f]\n",
                 kName, Median(fillTimes), Median(editTimes), Median(itemCountTimes),
                 Median(paintTimes), textRequestsPerPaint, Median(textTimes));
  }
  std::printf("bench %s: ratio=%.2f target=3.0 (%.1f ms vs %.1f ms)\n", kName, window / parse,
              window, parse);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool phases = false;
  for (int i = 1; i < argc; ++i) phases = phases || std::strcmp(argv[i], "--phases") == 0;
  // As Ferrovane.exe sets them up: the thread's COM apartment and the common controls.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  int result = 1;
  try {
    result = Run(phases);
  } catch (const std::exception& error) {
    result = Fail(error.what());
  }
  CoUninitialize();
  return result;
}
