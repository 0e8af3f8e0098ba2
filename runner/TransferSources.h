#pragma once
// The paths that one source of get or put names. Its last part is a file mask for get and a
// Windows wildcard for put (FileMask.h); the folder part is always literal.

#include <filesystem>
#include <string>
#include <vector>

#include "runner/Backend.h"

namespace ferrovane::runner {

// A resolved remote source. Without wildcards: the one path it names, not looked up here, so a
// missing one fails later like any missing source. With wildcards: the matching entries of its
// folder in name order, maybe none; the folder itself must exist.
std::vector<std::string> ExpandRemoteSource(Backend& backend, const std::string& resolved);

// The same for a local source of put, its last part a Windows wildcard, the folder listed on
// this machine.
std::vector<std::filesystem::path> ExpandLocalSource(const std::filesystem::path& source);

}  // namespace ferrovane::runner
