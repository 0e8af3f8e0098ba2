#include "runner/SftpRename.h"

#include <libssh/libssh.h>

#include <cstdint>
#include <memory>

namespace ferrovane::runner {
namespace {

constexpr const char* kPosixRename = "posix-rename@openssh.com";

struct AttributesDeleter {
  void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
};

void PutUint32(std::string& out, std::uint32_t n) {
  out += static_cast<char>(n >> 24);
  out += static_cast<char>(n >> 16);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(n);
}

void PutString(std::string& out, const std::string& text) {
  PutUint32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

std::uint32_t GetUint32(const std::string& in, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(in[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 3]));
}

bool ReadExactly(ssh_channel channel, std::string& out, std::size_t length) {
  out.assign(length, '\0');
  for (std::size_t done = 0; done < length;) {
    const int n =
        ssh_channel_read(channel, out.data() + done, static_cast<std::uint32_t>(length - done), 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Sent on the session's channel as libssh sends its own requests. Nothing else is in flight at
// this point, and libssh reads exactly one packet at a time, so the status reply that follows is
// this request's.
int PosixRename(sftp_session sftp, const std::string& from, const std::string& to) {
  const std::uint32_t id = ++sftp->id_counter;  // as libssh numbers its requests
  std::string body;
  body += static_cast<char>(SSH_FXP_EXTENDED);
  PutUint32(body, id);
  PutString(body, kPosixRename);
  PutString(body, from);
  PutString(body, to);
  std::string packet;
  PutUint32(packet, static_cast<std::uint32_t>(body.size()));
  packet += body;
  if (ssh_channel_write(sftp->channel, packet.data(), static_cast<std::uint32_t>(packet.size())) !=
      static_cast<int>(packet.size())) {
    return -1;
  }
  std::string length;
  std::string reply;
  if (!ReadExactly(sftp->channel, length, 4)) return -1;
  const std::uint32_t size = GetUint32(length, 0);
  // type, id, status code; the message and language tag that follow are not needed.
  if (size < 9 || size > 64 * 1024 || !ReadExactly(sftp->channel, reply, size)) return -1;
  if (static_cast<unsigned char>(reply[0]) != SSH_FXP_STATUS || GetUint32(reply, 1) != id) {
    return -1;
  }
  return static_cast<int>(GetUint32(reply, 5));
}

int StatusOf(sftp_session sftp) {
  return ssh_is_connected(sftp->session) != 0 ? sftp_get_error(sftp) : -1;
}

}  // namespace

int RenameReplacing(sftp_session sftp, const std::string& from, const std::string& to) {
  if (sftp_extension_supported(sftp, kPosixRename, "1") != 0) return PosixRename(sftp, from, to);
  if (sftp_rename(sftp, from.c_str(), to.c_str()) == SSH_OK) return SSH_FX_OK;
  const int refused = StatusOf(sftp);
  // Not atomic: for a moment neither file has the name, and a failed second rename leaves only
  // the part file. Servers without posix-rename leave no better way.
  const std::unique_ptr<sftp_attributes_struct, AttributesDeleter> existing(
      sftp_lstat(sftp, to.c_str()));
  if (!existing) return refused;
  if (sftp_unlink(sftp, to.c_str()) != SSH_OK ||
      sftp_rename(sftp, from.c_str(), to.c_str()) != SSH_OK) {
    return StatusOf(sftp);
  }
  return SSH_FX_OK;
}

}  // namespace ferrovane::runner
