#pragma once
// Per-user protection of secrets stored in files: only the same user on the same machine can read
// them back. Windows uses its data protection API; POSIX systems use libsodium's secretbox with a
// per-user key kept in "$XDG_CONFIG_HOME/ferrovane/secret.key" (else ~/.config/...), mode 0600.
// A key file that is a symbolic link, belongs to another account or gives others any access is
// refused with std::runtime_error naming the file and the fault.

#include <optional>
#include <string>
#include <string_view>

namespace ferrovane::platform {

// The marker that starts every protected value; text without it is a clear value.
inline constexpr std::string_view kProtectedMarker = "ferrovane-secret:v1:";

bool IsProtected(std::string_view stored);

// Protects the clear text; the result starts with kProtectedMarker. Throws std::runtime_error
// when the per-user key is not available.
std::string ProtectSecret(std::string_view clear);

// The clear text of a protected value; no value when it cannot be unprotected (another user's
// key, a damaged value).
std::optional<std::string> UnprotectSecret(std::string_view stored);

}  // namespace ferrovane::platform
