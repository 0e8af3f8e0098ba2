#pragma once
// Whole messages on the SFTP session's channel, for the requests the runner sends itself:
// libssh's channel calls may move part of what they are asked to.

#include <libssh/libssh.h>

#include <cstddef>

namespace ferrovane::runner {

// False when the channel closed or the connection failed.
bool SendAll(ssh_channel channel, const char* data, std::size_t length);
bool ReceiveAll(ssh_channel channel, char* data, std::size_t length);

}  // namespace ferrovane::runner
