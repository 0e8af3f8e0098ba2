#pragma once
// Read-only look-ups in the Windows registry; elsewhere there is no registry and nothing is found.

#include <optional>
#include <string>

namespace ferrovane::platform {

// True on 64-bit Windows: a 32-bit process asks IsWow64Process (looked up at run time, absent on
// old systems); a native 64-bit build is on 64-bit Windows by construction. False elsewhere.
// Throws std::runtime_error("IsWindows64: bad process handle") when the query fails.
bool IsWindows64();

// The value "DisplayIcon" of WinSCP's uninstall entry under HKEY_LOCAL_MACHINE, read with
// KEY_READ from the Wow6432Node key when `windows64`, else from the plain one. No value when the
// key does not exist; an absent value reads as the empty text.
std::optional<std::string> ReadWinSCPDisplayIcon(bool windows64);

}  // namespace ferrovane::platform
