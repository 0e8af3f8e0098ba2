// The window tests' main: the thread's COM apartment (file dialogs, folder browser) and the
// common controls, as Ferrovane.exe sets them up, and the hand-over served in foreign modal loops.
#include <windows.h>
// The system headers below build on windows.h.
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "shell/win32/HandoverPoster.h"
#include "watch/WatchThread.h"

namespace {

// A main window that goes posts the quit of the program; the next test starts without it.
class DropQuitAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  ferrovane::win32::HandoverPoster handover(ferrovane::WatchHandover());
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new DropQuitAfterEachTest);
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
