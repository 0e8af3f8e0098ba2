#pragma once
// How the SFTP backend words what a server told: status codes and replies as the log's reasons,
// attributes as a file's type.

#include <libssh/sftp.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovane::runner {

// What a reply that does not fit its request fails with.
inline constexpr const char* kUnfitReply = "The server's reply does not fit the request.";

// Why a file read past its listed size (by more than the slack) fails.
std::string GrowsAsReadReason(std::uint64_t listedSize);

// A status code's reason, for a server that gave none of its own.
std::string StatusReason(int status);

// A status reply's reason, worded as one that libssh kept is worded. libssh hands texts over as C
// strings, so a NUL ends one here too.
std::string StatusReplyReason(int status, const std::string& message);

// The type bits of st_mode. A server that tells neither permissions nor a type leaves only a
// guess, a regular file: its reads stay bounded by its size all the same.
mode_t ModeOf(const sftp_attributes_struct& a);

// The attributes of an attributes reply (protocol version 3): size, permissions and times where
// given, names and extensions left out. Nothing when they run past the reply's end.
std::optional<sftp_attributes_struct> ReadAttributes(std::string_view fields);

// A status reply's code and reason. Nothing when it is cut short before its code.
struct StatusReply {
  int status = 0;
  std::string reason;  // worded by StatusReplyReason
};
std::optional<StatusReply> ReadStatus(std::string_view fields);

}  // namespace ferrovane::runner
