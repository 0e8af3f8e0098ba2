#include "platform/FileOps.h"

// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

#include <stdexcept>

#include "platform/win32/OwnerOnlySecurity.h"
#include "platform/win32/Wide.h"

namespace ferrovane::platform {

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  return CopyFileW(ToWide(from).c_str(), ToWide(to).c_str(), FALSE) != 0;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = ToWide(path);
  const std::wstring temp = target + L".tmp";
  const auto fail = [&] { throw std::runtime_error("Cannot write \"" + path + "\"."); };
  // The file is its owner's alone from the start, whatever access an old one had (a file left
  // open to others must not stay so).
  OwnerOnlySecurity ownerOnly;
  if (ownerOnly.get() == nullptr) fail();
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, ownerOnly.get(), CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail();
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    fail();
  }
}

}  // namespace ferrovane::platform
