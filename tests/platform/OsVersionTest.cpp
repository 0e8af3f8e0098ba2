#include "platform/OsVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ScopedEnv.h"
#include "TempDir.h"
#include "Wine.h"
#include "platform/Process.h"
#include "platform/ProgramFile.h"

namespace ferrovane::platform {
namespace {

// A copy of this program started with FV_OS_VERSION_REPORT=FILE writes what the start-up check
// sees into FILE, "PLATFORM MAJOR MINOR SUPPORTED", and ends before any test runs.
[[maybe_unused]] const bool probeRun = [] {
  const char* report = std::getenv("FV_OS_VERSION_REPORT");
  if (report == nullptr || *report == '\0') return false;
  const OsVersion v = QueryOsVersion();
  std::ofstream(report) << v.platformId << ' ' << v.major << ' ' << v.minor << ' '
                        << IsSupportedVersion(v);
  std::_Exit(0);
}();

TEST(OsVersion, SupportedIsTheNtFamilyFromVistaOn) {
  const struct {
    OsVersion version;
    bool supported;
  } cases[] = {
      {{kPlatformWin32Nt, 6, 0}, true},   // Vista
      {{kPlatformWin32Nt, 6, 2}, true},   // 8, and what later ones tell programs without manifest
      {{kPlatformWin32Nt, 10, 0}, true},  //
      {{kPlatformWin32Nt, 5, 1}, false},  // XP
      {{kPlatformWin32Nt, 5, 2}, false},  // XP x64, Server 2003
      {{1, 4, 90}, false},                // Me, of the 9x family
      {{}, false},                        // the query failed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSupportedVersion(c.version), c.supported)
        << c.version.platformId << " " << c.version.major << "." << c.version.minor;
  }
}

TEST(OsVersion, TheRunningSystemIsSupported) {
  const OsVersion v = QueryOsVersion();
  EXPECT_EQ(v.platformId, kPlatformWin32Nt);
  EXPECT_GE(v.major, 6u);
  EXPECT_TRUE(IsSupportedVersion(v));
}

#ifdef _WIN32
// The Windows version wine reports to programs of one file name while in scope:
// HKCU\Software\Wine\AppDefaults\NAME, value Version. Empty: the prefix's own.
class WineVersionFor {
 public:
  WineVersionFor(const std::wstring& programName, const std::wstring& version)
      : key_(L"Software\\Wine\\AppDefaults\\" + programName) {
    HKEY key = nullptr;
    ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                          nullptr) == ERROR_SUCCESS;
    if (!ok_) return;
    if (!version.empty()) {
      ok_ = RegSetValueExW(
                key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  ~WineVersionFor() { RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }
  WineVersionFor(const WineVersionFor&) = delete;
  WineVersionFor& operator=(const WineVersionFor&) = delete;

  bool ok() const { return ok_; }

 private:
  std::wstring key_;
  bool ok_ = false;
};

// wine reads the version at a program's start, so copies of this program report it; their file
// name of this test's own keeps the setting away from every other program of the prefix.
TEST(OsVersion, AnOldWindowsAsWineReportsItIsRefused) {
  if (!test::RunningUnderWine()) {
    GTEST_SKIP() << "only wine can be told to report another Windows version";
  }
  test::TempDir dir;
  const std::filesystem::path probe = dir / (dir.path().filename().string() + ".exe");
  std::filesystem::copy_file(ProgramFilePath(), probe);
  const std::filesystem::path report = dir / "report.txt";
  test::ScopedEnv reportTo("FV_OS_VERSION_REPORT", report.string());

  const struct {
    std::wstring version;
    std::string start;  // of the report: platform, major, minor
    bool supported;
  } cases[] = {
      {L"", "2 ", true},
      {L"winxp", "2 5 ", false},
      {L"vista", "2 6 0 ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version.begin(), c.version.end()));  // ASCII
    std::filesystem::remove(report);
    {
      WineVersionFor version(probe.filename().wstring(), c.version);
      ASSERT_TRUE(version.ok());
      ASSERT_EQ(RunAndWait("open", probe.string(), "", "", kShowNormal, true, {}), 0);
    }
    const std::string text = test::ReadFile(report);
    EXPECT_TRUE(text.starts_with(c.start)) << text;
    EXPECT_TRUE(text.ends_with(c.supported ? " 1" : " 0")) << text;
  }
}
#endif

}  // namespace
}  // namespace ferrovane::platform
