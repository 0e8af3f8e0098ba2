#pragma once
// Moving a file's bytes over SFTP with several requests in flight, so a large file moves at the
// speed of the connection rather than of the round trip.

#include <libssh/sftp.h>

#include <cstdint>
#include <vector>

namespace ferrovane::runner {

// How far a transfer got, and which side failed if one did. The caller words the message: only
// it knows the file names, and libssh keeps the server's reason.
struct TransferResult {
  enum class Failure { None, Remote, Local };
  Failure failure = Failure::None;
  int localError = 0;  // errno of a failed local read or write
  std::uint64_t bytes = 0;
};

// Reads `size` bytes (what the listing said) from the start of `file` into the local descriptor
// `to`; fewer when the file has become shorter.
TransferResult ReadRemoteFile(sftp_file file, std::uint64_t size, int to,
                              std::vector<char>& buffer);

// Writes everything `from` holds, from its current offset, to `file` from offset 0.
TransferResult WriteRemoteFile(int from, sftp_file file, std::vector<char>& buffer);

}  // namespace ferrovane::runner
