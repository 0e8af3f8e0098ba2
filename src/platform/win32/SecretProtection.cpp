#include "platform/SecretProtection.h"

#include <windows.h>
#include <dpapi.h>
#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace ferrovane::platform {
namespace {

std::string ToBase64(const BYTE* data, DWORD size) {
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

std::string ProtectSecret(std::string_view clear) {
  DATA_BLOB in{static_cast<DWORD>(clear.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Ferrovane", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out)) {
    throw std::runtime_error("The password cannot be protected.");
  }
  std::string text = std::string(kProtectedMarker) + ToBase64(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return text;
}

std::optional<std::string> UnprotectSecret(std::string_view stored) {
  if (!IsProtected(stored)) return std::nullopt;
  const std::string_view text = stored.substr(kProtectedMarker.size());
  std::vector<BYTE> bytes(text.size());
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  DATA_BLOB in{static_cast<DWORD>(length), bytes.data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    return std::nullopt;
  }
  std::string clear(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return clear;
}

}  // namespace ferrovane::platform
