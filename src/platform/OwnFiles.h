#pragma once
// What decides which program runs or who receives the password (the settings file, the script
// folder) and what tells a run's outcome (its log) must be the user's own: another user who could
// write there could name their own program, plant a log that reports a success, or swap a script.

#include <string>

namespace ferrovane::platform {

// Why `path` is open to others: it is owned by another user, or its group or others may write to
// it (a folder with the sticky bit may allow that when `stickyFolderAllowed`: there no one can
// remove or rename another's files). Empty when it is closed to others, and when it cannot be
// looked at (missing): reading or writing it tells that trouble in its own words. A link is
// followed: what counts is the file or folder it leads to.
std::string OpenToOthersReason(const std::string& path, bool stickyFolderAllowed);

// The bytes of a file this user's own program wrote (a runner's log). A link at the name is not
// followed and a pipe is not waited on: anything but a regular file of this user's throws
// std::runtime_error naming the file and why.
std::string ReadOwnFile(const std::string& path);

// Removes the file at `path` (not one a link leads to); true when nothing is there afterwards.
// `reason` gets the system's words when something stays.
bool RemoveFile(const std::string& path, std::string& reason);

}  // namespace ferrovane::platform
