#pragma once
// File operations that must not lose data.

#include <string>
#include <string_view>

namespace ferrovane::platform {

// Copies a file over an existing one (keeping the source's permissions). False when it failed.
bool CopyFileReplacing(const std::string& from, const std::string& to);

// Replaces the file's content atomically: the bytes go to a temporary file beside it, which is
// flushed to disk and renamed over the file. On failure the old file is untouched, the temporary
// file is removed, and std::runtime_error tells why. The file is readable by its owner only,
// also where an old one was open to others.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace ferrovane::platform
