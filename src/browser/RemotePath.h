#pragma once
// Remote paths for scripts. They are absolute, so that they name the same folder whatever folder
// the server starts a session in; the folder a listing names is absolute already.

#include <optional>
#include <string>
#include <string_view>

namespace ferrovane::browser {

// The folder with a leading "/" (the current-folder text without it, "site/img", becomes
// "/site/img"; empty text is the root "/") and without a trailing one, but for the root.
std::string AbsoluteRemoteFolder(std::string_view folder);

// Whether a listed name is exactly one path part: not empty, no "/", no NUL, CR or LF (a script
// line cannot carry a line break). "." and ".." are parts.
bool IsSingleRemoteName(std::string_view name);

// The absolute path of entry `name` in `folder`: "/" + "a" gives "/a", "/home/u" + "a" gives
// "/home/u/a". Empty when the name is not a single path part, so that it cannot reach elsewhere.
std::optional<std::string> JoinRemotePath(std::string_view folder, std::string_view name);

}  // namespace ferrovane::browser
