#pragma once
// The sizes of the SFTP backend's reads and writes, for one file and for several in flight.

#include <cstddef>
#include <cstdint>

namespace ferrovane::runner::sftp_sizes {

// OpenSSH's sftp-server answers a read with at most 261,120 bytes and drops the connection on a
// write request of 256 KiB or more; both sizes stay below. Reads of that cap cost the server a
// quarter of the requests that 64 KiB ones do, and that server work is what a fast link waits for.
inline constexpr std::uint32_t kReadChunk = 255 * 1024;
inline constexpr std::uint32_t kWriteChunk = 255 * 1024;
// How far past its listed size a file is read before it counts as one that grows without end; the
// one read past the size asks for this much.
inline constexpr std::uint32_t kSlack = 64 * 1024;
// The SFTP drafts have servers answer reads of 32 KiB whole: a shorter reply is no cap to read by.
inline constexpr std::uint32_t kSmallestReadChunk = 32 * 1024;
// 4 MiB asked for at once: more than the channel's window lets travel, so the server never waits
// for a request. The answers wait in the server and the kernel, not here.
inline constexpr std::size_t kReadsInFlight = 16;
// A file's reads go out four at a time, in one message of the channel: a quarter of the packets
// and system calls at either end, and still 3 MiB asked for meanwhile.
inline constexpr std::size_t kReadsSentTogether = 4;
// 2 MiB on their way: OpenSSH's window for a session channel.
inline constexpr std::size_t kWritesInFlight = 8;

}  // namespace ferrovane::runner::sftp_sizes
