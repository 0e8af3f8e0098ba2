#include "platform/FileOps.h"

#include <windows.h>

#include <stdexcept>

#include "platform/win32/Wide.h"

namespace ferrovane::platform {

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  return CopyFileW(ToWide(from).c_str(), ToWide(to).c_str(), FALSE) != 0;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = ToWide(path);
  const std::wstring temp = target + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("Cannot write \"" + path + "\".");
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    throw std::runtime_error("Cannot write \"" + path + "\".");
  }
}

}  // namespace ferrovane::platform
