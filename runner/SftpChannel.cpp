/*
 * Loops over libssh's channel calls until the whole message has moved, stepping past each part
 * that went through.
 */
#include "runner/SftpChannel.h"

#include <cstdint>

namespace ferrovane::runner {

bool SendAll(ssh_channel channel, const char* data, std::size_t length) {
  while (length > 0) {
    const int n = ssh_channel_write(channel, data, static_cast<std::uint32_t>(length));
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(ssh_channel channel, char* data, std::size_t length) {
  while (length > 0) {
    const int n = ssh_channel_read(channel, data, static_cast<std::uint32_t>(length), 0);
    // Zero is a failure too: the channel ended before the message was complete.
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace ferrovane::runner
