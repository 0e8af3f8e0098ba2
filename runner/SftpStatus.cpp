#include "runner/SftpStatus.h"

#include <sys/stat.h>

#include "runner/SftpPacket.h"

namespace ferrovane::runner {
namespace {

// Status codes of later protocol versions that libssh's header lacks.
constexpr int kStatusNoSpace = 14;

}  // namespace

std::string GrowsAsReadReason(std::uint64_t listedSize) {
  return "The file is longer than its size of " + std::to_string(listedSize) +
         " bytes (it grows as it is read).";
}

std::string StatusReason(int status) {
  switch (status) {
    case SSH_FX_NO_SUCH_FILE:
      return "No such file or directory.";
    case SSH_FX_PERMISSION_DENIED:
      return "Permission denied.";
    case kStatusNoSpace:
      return "No space left on device.";
    case SSH_FX_FILE_ALREADY_EXISTS:
      return "File already exists.";
    case SSH_FX_OP_UNSUPPORTED:
      return "The server does not support the operation.";
    default:
      return "General failure (the server gave no reason).";
  }
}

std::string StatusReplyReason(int status, const std::string& message) {
  const std::string text = message.substr(0, message.find('\0'));
  // OpenSSH says "Failure" for anything it has no code for (such as a full disk).
  if (text.empty() || (status == SSH_FX_FAILURE && text == "Failure")) return StatusReason(status);
  return text.back() == '.' ? text : text + ".";
}

mode_t ModeOf(const sftp_attributes_struct& a) {
  if ((a.flags & SSH_FILEXFER_ATTR_PERMISSIONS) != 0) return a.permissions & S_IFMT;
  switch (a.type) {
    case SSH_FILEXFER_TYPE_DIRECTORY:
      return S_IFDIR;
    case SSH_FILEXFER_TYPE_SYMLINK:
      return S_IFLNK;
    case SSH_FILEXFER_TYPE_SPECIAL:
      return S_IFIFO;  // some device, pipe or socket
    default:
      return S_IFREG;
  }
}

std::optional<sftp_attributes_struct> ReadAttributes(std::string_view fields) {
  sftp_packet::Reader in(fields);
  sftp_attributes_struct a{};
  a.type = SSH_FILEXFER_TYPE_UNKNOWN;
  a.flags = in.U32();
  if ((a.flags & SSH_FILEXFER_ATTR_SIZE) != 0) a.size = in.U64();
  if ((a.flags & SSH_FILEXFER_ATTR_UIDGID) != 0) {
    a.uid = in.U32();
    a.gid = in.U32();
  }
  if ((a.flags & SSH_FILEXFER_ATTR_PERMISSIONS) != 0) a.permissions = in.U32();
  if ((a.flags & SSH_FILEXFER_ATTR_ACMODTIME) != 0) {
    a.atime = in.U32();
    a.mtime = in.U32();
  }
  if (!in.ok()) return std::nullopt;
  return a;
}

std::optional<StatusReply> ReadStatus(std::string_view fields) {
  sftp_packet::Reader in(fields);
  StatusReply reply;
  reply.status = static_cast<int>(in.U32());
  if (!in.ok()) return std::nullopt;
  // The text is the server's own; one that is cut short is taken as far as it goes.
  const std::string_view text = in.String();
  reply.reason = StatusReplyReason(reply.status, std::string(in.ok() ? text : std::string_view()));
  return reply;
}

}  // namespace ferrovane::runner
