#pragma once
// Security attributes that give a new file a protected access list granting the current user
// full access and nobody else anything.

// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace ferrovane::platform {

class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity() {
    const std::wstring sddl = Sddl();
    if (!sddl.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                             sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
      attributes_ = {sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
    }
  }
  ~OwnerOnlySecurity() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  // Nothing when the current user could not be told: the caller must not create the file then.
  SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  static std::wstring Sddl() {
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

  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace ferrovane::platform
