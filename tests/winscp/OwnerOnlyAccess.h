#pragma once
// Windows: whether a file is readable by its owner only, read back from its security descriptor
// (what mode 0600 is on POSIX systems).

#ifdef _WIN32
// <windows.h> first, in a block of its own so that include sorting cannot move it.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace ferrovane::test {

// Why the check is left out under wine.
inline constexpr const char* kWineKeepsNoFileAcl =
    "wine keeps no access control list with a file: it reports one made up from the Unix mode";

// A protected DACL (nothing inherited from the folder) whose one entry grants the current user
// full access.
inline ::testing::AssertionResult IsOwnerOnly(const std::filesystem::path& file) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return ::testing::AssertionFailure() << "no security descriptor for " << file;
  }
  const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, &LocalFree);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
      (control & SE_DACL_PROTECTED) == 0) {
    return ::testing::AssertionFailure() << file << " inherits entries from its folder";
  }
  if (dacl == nullptr || dacl->AceCount != 1) {
    return ::testing::AssertionFailure()
           << file << " has " << (dacl ? dacl->AceCount : 0) << " access entries, not one";
  }
  void* ace = nullptr;
  if (!GetAce(dacl, 0, &ace)) return ::testing::AssertionFailure() << "unreadable entry";
  const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
  if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
      (allowed->Mask & FILE_ALL_ACCESS) != FILE_ALL_ACCESS) {
    return ::testing::AssertionFailure() << file << ": the entry does not grant full access";
  }

  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return ::testing::AssertionFailure() << "no process token";
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  const bool known = size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  if (!known) return ::testing::AssertionFailure() << "no token user";
  PSID self = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  if (!EqualSid(const_cast<DWORD*>(&allowed->SidStart), self)) {
    return ::testing::AssertionFailure() << file << ": the entry is not the current user's";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ferrovane::test
#endif
