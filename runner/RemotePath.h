#pragma once
// Remote paths always use "/". A resolved path is absolute, has no "." or ".." parts and no
// doubled or trailing "/" ("/" alone is the root of the served tree).

#include <string>
#include <string_view>

namespace ferrovane::runner {

// Resolves a script's path against the current folder. Throws RunnerError when ".." would
// leave the root: nothing outside the served tree can be named.
std::string ResolveRemotePath(std::string_view currentFolder, std::string_view path);

// Last part of a resolved path ("" for the root).
std::string RemoteBaseName(std::string_view resolved);

// The folder that holds a resolved path ("/" for the root itself).
std::string RemoteParent(std::string_view resolved);

// Whether a name from a server's folder listing can be an entry of that folder: not empty, no "/"
// and no NUL. A name that fails could, joined to a local folder, name a place outside it.
bool IsListableName(std::string_view name);

// A resolved folder and one entry name.
std::string RemoteJoin(std::string_view folder, std::string_view name);

}  // namespace ferrovane::runner
