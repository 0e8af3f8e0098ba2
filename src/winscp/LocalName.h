#pragma once
// Remote names that become local paths in a download. A listed name is the server's word, so each
// part must stay one plain part of the local path: never the folder itself, the one above, or a
// path of its own. The Windows rules are a parameter so that either platform's can be checked
// anywhere.

#include <string_view>

#include "platform/LocalPath.h"

namespace ferrovane {

inline constexpr bool kWindowsPathRules = platform::kNativeSeparator == '\\';

// Not "", "." or "..", and without "/"; under the Windows rules also without "\" (a separator
// there too) or ":" (a drive, or an alternate data stream).
bool IsPlainLocalName(std::string_view name, bool windowsRules = kWindowsPathRules);

// Every "/"-separated part of `remotePath` is plain; the leading "/" of an absolute path is not a
// part.
bool HasOnlyPlainLocalNames(std::string_view remotePath, bool windowsRules = kWindowsPathRules);

// The folder part of a local path, trailing separator kept: up to the last "/" or, under the
// Windows rules, "\" or drive colon. Empty when there is none. Windows accepts "/" as well, and
// local folders may come with either.
std::string_view LocalFolderPart(std::string_view path, bool windowsRules = kWindowsPathRules);

}  // namespace ferrovane
