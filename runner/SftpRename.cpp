#include "runner/SftpRename.h"

#include <libssh/libssh.h>

#include <cstdint>
#include <memory>

#include "runner/SftpChannel.h"
#include "runner/SftpPacket.h"

namespace ferrovane::runner {
namespace {

constexpr const char* kPosixRename = "posix-rename@openssh.com";

struct AttributesDeleter {
  void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
};

bool ReadExactly(ssh_channel channel, std::string& out, std::size_t length) {
  out.assign(length, '\0');
  return ReceiveAll(channel, out.data(), length);
}

// Sent on the session's channel as libssh sends its own requests. Nothing else is in flight at
// this point, and libssh reads exactly one packet at a time, so the status reply that follows is
// this request's.
int PosixRename(sftp_session sftp, const std::string& from, const std::string& to) {
  const std::uint32_t id = ++sftp->id_counter;  // as libssh numbers its requests
  const std::string packet = PosixRenameRequest(id, from, to);
  if (!SendAll(sftp->channel, packet.data(), packet.size())) return -1;
  std::string length;
  std::string reply;
  if (!ReadExactly(sftp->channel, length, 4)) return -1;
  const std::uint32_t size = sftp_packet::GetU32(length.data());
  // type, id, status code; the message and language tag that follow are not needed.
  if (size < 9 || size > 64 * 1024 || !ReadExactly(sftp->channel, reply, size)) return -1;
  if (static_cast<unsigned char>(reply[0]) != SSH_FXP_STATUS ||
      sftp_packet::GetU32(reply.data() + 1) != id) {
    return -1;
  }
  return static_cast<int>(sftp_packet::GetU32(reply.data() + 5));
}

int StatusOf(sftp_session sftp) {
  return ssh_is_connected(sftp->session) != 0 ? sftp_get_error(sftp) : -1;
}

}  // namespace

bool ServerRenamesReplacing(sftp_session sftp) {
  return sftp_extension_supported(sftp, kPosixRename, "1") != 0;
}

std::string PosixRenameRequest(std::uint32_t id, const std::string& from, const std::string& to) {
  std::string body;
  body += static_cast<char>(SSH_FXP_EXTENDED);
  sftp_packet::AppendU32(body, id);
  sftp_packet::AppendString(body, kPosixRename);
  sftp_packet::AppendString(body, from);
  sftp_packet::AppendString(body, to);
  std::string packet;
  sftp_packet::AppendU32(packet, static_cast<std::uint32_t>(body.size()));
  return packet + body;
}

int RenameReplacing(sftp_session sftp, const std::string& from, const std::string& to) {
  if (ServerRenamesReplacing(sftp)) return PosixRename(sftp, from, to);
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
