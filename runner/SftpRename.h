#pragma once
// Renaming over an existing file on an SFTP server. Protocol version 3, which OpenSSH speaks,
// refuses a rename onto an existing name, and libssh 0.10's sftp_rename asks for overwriting only
// from version 4 on; OpenSSH offers posix-rename@openssh.com for that, which libssh 0.10 has no
// call for, so the request is made here.

#include <libssh/sftp.h>

#include <cstdint>
#include <string>

namespace ferrovane::runner {

// Renames `from` to `to`, replacing a file of that name: atomically with posix-rename where the
// server offers it, otherwise by a plain rename and, when `to` exists, removing it and renaming
// again. Returns SSH_FX_OK, the server's status code, or -1 when the connection failed.
int RenameReplacing(sftp_session sftp, const std::string& from, const std::string& to);

// Whether the server offers posix-rename, which replaces a file of the new name in one step.
bool ServerRenamesReplacing(sftp_session sftp);

// The whole posix-rename request numbered `id`, for a caller that sends requests itself.
std::string PosixRenameRequest(std::uint32_t id, const std::string& from, const std::string& to);

}  // namespace ferrovane::runner
