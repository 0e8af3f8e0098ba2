#pragma once
// Moving a file's bytes over SFTP with several requests in flight, so a large file moves at the
// speed of the connection rather than of the round trip.
//
// The read and write requests and their replies go straight over the session's channel rather
// than through libssh's SFTP calls: those read a reply in 4 KiB pieces, each a trip through its
// event loop, and have no writes in flight at all. libssh has no request of its own outstanding
// while these run, and every reply to one of theirs is taken before they return, so its SFTP
// session carries on from where they leave it.

#include <libssh/sftp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner/TransferPace.h"

namespace ferrovane::runner {

// How far a transfer got, and which side failed if one did. The caller words the message: only
// it knows the file names.
struct TransferResult {
  // TooLong: the file went on past its size and the slack allowed beyond it.
  enum class Failure { None, Remote, Local, Cancelled, TooLong };
  Failure failure = Failure::None;
  int localError = 0;  // errno of a failed local read or write
  // A Remote failure that the server told (a status reply, or one that made no sense): its code
  // and its own text. 0 when the connection itself failed, which libssh can tell more about.
  int status = 0;
  std::string message;
  std::uint64_t bytes = 0;
};

// Reads `file` from its start to its end into the local descriptor `to`. `size` is what the
// server said: the reads up to it go out at once, and the end is found without a round trip of
// its own when the size was right. A file may be longer than its size (one that grew, or of
// /proc, which lists as empty), but by 64 KiB at most: one that grows without end (or a device
// behind a regular file's name) stops there.
// `pace` is asked after each reply is written.
TransferResult ReadRemoteFile(sftp_file file, std::uint64_t size, int to, std::vector<char>& buffer,
                              const TransferPace& pace);

// Writes everything `from` holds, from its current offset, to `file` from offset 0. `pace` is
// asked after each write the server has confirmed.
TransferResult WriteRemoteFile(int from, sftp_file file, std::vector<char>& buffer,
                               const TransferPace& pace);

}  // namespace ferrovane::runner
