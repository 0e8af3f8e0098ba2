#pragma once
// What both backends check and do around a file they move: only regular files are read or
// replaced, and the part file a file is written under is taken fresh.
//
// NAME.filepart belongs to NAME's transfer: one an earlier run left is removed and made anew. A
// name too long for the suffix gets a shortened part name, and that may be a file of its own (the
// part name of a shorter NAME, or a file its owner named so): nothing under a shortened name is
// removed; the first of a few that is free is taken.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovane::runner {

// Throws unless `mode` (st_mode's type bits) is a regular file's: a pipe blocks its reader and a
// device may never end. `shown` names the source in the message.
void RequireRegularSource(mode_t mode, const std::string& shown);

// Opens a file of this machine to be sent and tells its attributes; throws unless it is a regular
// file. Opened without waiting, which a pipe would do for a writer.
int OpenLocalSource(const std::filesystem::path& file, struct stat& st);
// The same for `name` in `folder` (a directory descriptor, or AT_FDCWD with a path), which
// messages call `shown`.
int OpenLocalSource(int folder, const std::string& name, const std::string& shown, struct stat& st);

// Throws unless `mode`, of what holds a target's name, is a regular file's: a folder or a
// device, pipe or socket is nothing to replace (think of /dev/null).
void RequireReplaceable(mode_t mode, const std::string& shown);

// What ends every part file's name.
inline constexpr std::string_view kPartFileSuffix = ".filepart";

// The name a file is written under until it is complete.
std::string PartFileName(const std::string& name);

// Makes the part file of `name` (a path, or a last part) and returns its name, or nothing when
// every name tried was taken. `removeStale` takes away whatever holds NAME.filepart;
// `createExclusively` makes a new file of the name it is given, false when the name is taken
// (other failures throw).
std::optional<std::string> CreatePartFile(
    const std::string& name, const std::function<void(const std::string&)>& removeStale,
    const std::function<bool(const std::string&)>& createExclusively);

// The same, but the part name is tried before anything is removed, and `removeStale` is called
// only when it is taken: where a refused create costs no more than a removal (this machine's
// files), a new file then costs one call instead of two.
std::optional<std::string> CreatePartFileRemovingOnlyWhenTaken(
    const std::string& name, const std::function<void(const std::string&)>& removeStale,
    const std::function<bool(const std::string&)>& createExclusively);

// The part name of `name` that an earlier run may have left and that belongs to it, so may be
// removed; nothing for a shortened part name, which may be another file's.
std::optional<std::string> OwnPartFileName(const std::string& name);

}  // namespace ferrovane::runner
