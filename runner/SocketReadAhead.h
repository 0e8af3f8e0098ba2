#pragma once
// Reads the SSH connection's socket in large pieces. libssh reads its socket 4 KiB at a time,
// each read after a poll of its own: half a million system calls for a 1 GiB download, which
// cost the runner more than decrypting it. While a connection is read ahead, this runner's own
// `recv` and `poll` (the ones libssh calls) take up to 256 KiB from the socket at once and hand
// it to libssh from memory, reporting the socket readable while any of it is left, and writable
// while nothing was sent on it since a poll found it so (its own `send` notes each send). Every
// other descriptor, and this one with other flags, goes straight to the system's calls.

namespace ferrovane::runner {

// From now on `socket` is read ahead; what an earlier socket left unread is dropped.
void ReadAheadOn(int socket);
// Before the socket is closed, so that its number, reused, starts afresh.
void ReadAheadOff();

}  // namespace ferrovane::runner
