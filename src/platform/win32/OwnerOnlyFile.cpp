#include "platform/OwnerOnlyFile.h"

// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

#include <sddl.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/win32/Wide.h"

namespace ferrovane::platform {
namespace {

// A protected DACL that grants full access to the current user and to nobody else.
std::wstring OwnerOnlySddl() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  std::wstring sddl;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LPWSTR sid = nullptr;
    if (ConvertSidToStringSidW(user->User.Sid, &sid)) {
      sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return sddl;
}

}  // namespace

void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  const std::wstring wide = ToWide(path);
  const auto fail = [&] { throw std::runtime_error("Cannot write \"" + path + "\"."); };
  if (!DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) fail();

  const std::wstring sddl = OwnerOnlySddl();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                          sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    fail();
  }
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) fail();
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  if (!ok) {
    DeleteFileW(wide.c_str());
    fail();
  }
}

}  // namespace ferrovane::platform
