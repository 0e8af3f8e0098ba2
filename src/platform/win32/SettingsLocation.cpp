// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/SettingsLocation.h"
#include "platform/win32/Wide.h"

namespace ferrovane::platform {

std::string UserSettingsFolder() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || appData[0] == L'\0') return {};
  return ToUtf8(std::wstring(appData) + L"\\Ferrovane");
}

// Access checks cannot tell: a folder under Program Files passes them and still refuses a
// standard user's new file. Creating (and removing) one is the answer that counts.
bool FolderIsWritable(const std::string& folder) {
  wchar_t probe[MAX_PATH];
  if (GetTempFileNameW(ToWide(folder).c_str(), L"fv", 0, probe) == 0) return false;
  DeleteFileW(probe);
  return true;
}

}  // namespace ferrovane::platform
