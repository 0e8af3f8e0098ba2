#include "runner/SftpFileTransfer.h"

#include <libssh/libssh.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#include "runner/ServerSilence.h"
#include "runner/SftpChannel.h"
#include "runner/SftpPacket.h"
#include "runner/SftpSizes.h"
#include "runner/SftpStatus.h"
#include "runner/SystemFiles.h"

namespace ferrovane::runner {
namespace {

using sftp_packet::GetU32;
using sftp_packet::PutU32;

using namespace sftp_sizes;

// A status reply is a code and two short texts.
constexpr std::uint32_t kLongestStatus = 64 * 1024;

struct Request {
  std::uint32_t id;
  std::uint64_t offset;
  std::uint32_t length;
};

// Writes each reply to the local file as it comes; the buffer holds one reply.
class LocalWriter {
 public:
  LocalWriter(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {}

  // Where the next reply goes.
  char* Next() { return buffer_.data(); }

  // Writes the `length` bytes at Next(). False once a write has failed, with errno set.
  bool Write(std::size_t length) {
    if (WriteAll(fd_, buffer_.data(), length)) return true;
    error_ = errno;
    return false;
  }

  // False when a write failed, with errno set.
  bool Finish() const {
    if (error_ == 0) return true;
    errno = error_;
    return false;
  }

 private:
  int fd_;
  std::vector<char>& buffer_;
  int error_ = 0;
};

// What came back for one request.
struct Answer {
  bool data = false;  // a data reply of `length` bytes, else a status reply
  std::uint32_t length = 0;
  std::uint32_t status = SSH_FX_OK;
  std::string message;
};

// The file's requests and replies on the SFTP session's channel.
class Wire {
 public:
  enum class Got { Answer, Lost, Unfit };

  explicit Wire(sftp_file file)
      : sftp_(file->sftp),
        handle_(static_cast<const char*>(ssh_string_data(file->handle)),
                ssh_string_len(file->handle)) {}

  std::size_t HeadSize() const { return sftp_packet::HandleRequestHeadSize(handle_); }

  // Fills in a request's head at `out`, `rest` bytes to follow it; returns its id.
  std::uint32_t Head(char* out, std::uint8_t type, std::uint64_t offset, std::size_t rest) {
    const std::uint32_t id = ++sftp_->id_counter;  // as libssh numbers its own
    sftp_packet::PutHandleRequestHead(out, type, id, handle_, offset, rest);
    return id;
  }

  bool Send(const char* data, std::size_t length) { return SendAll(sftp_->channel, data, length); }

  // Takes the next reply, which must answer `r`: a read's data goes to `into` (room for
  // r.length bytes). A reply that does not fit is still taken whole where its length is
  // believable, so the replies after it can be.
  Got Take(const Request& r, bool isRead, char* into, std::size_t room, Answer& answer) {
    char head[9];
    if (!Receive(head, sizeof head)) return Got::Lost;
    const std::uint32_t length = GetU32(head);
    const auto type = static_cast<std::uint8_t>(head[4]);
    // Past the id: a data reply's length and its data, or a status reply.
    if (length < 5 || length - 5 > std::max<std::size_t>(room + 4, kLongestStatus)) {
      synced_ = false;
      return Got::Unfit;
    }
    std::uint32_t rest = length - 5;
    const bool ours = GetU32(head + 5) == r.id;
    if (ours && isRead && type == SSH_FXP_DATA && rest >= 4) {
      char size[4];
      if (!Receive(size, sizeof size)) return Got::Lost;
      rest -= 4;
      if (GetU32(size) == rest && rest <= r.length) {
        if (!Receive(into, rest)) return Got::Lost;
        answer = Answer{true, rest, SSH_FX_OK, {}};
        return Got::Answer;
      }
    } else if (ours && type == SSH_FXP_STATUS && rest >= 4 && rest <= kLongestStatus) {
      status_.resize(rest);
      if (!Receive(status_.data(), rest)) return Got::Lost;
      answer = Answer{false, 0, GetU32(status_.data()), {}};
      // The text is the server's own; one that is cut short is taken as far as it goes.
      if (rest >= 8) {
        const std::size_t text = std::min<std::size_t>(GetU32(status_.data() + 4), rest - 8);
        answer.message.assign(status_.data() + 8, text);
      }
      return Got::Answer;
    }
    return Skip(into, room, rest) ? Got::Unfit : Got::Lost;
  }

  // Takes the replies still on their way after a failure or an early end, so that libssh's next
  // request finds its own reply first.
  void Drain(std::deque<Request>& inFlight, bool isRead, char* into, std::size_t room) {
    Answer ignored;
    while (synced_ && !inFlight.empty()) {
      if (Take(inFlight.front(), isRead, into, room, ignored) == Got::Lost) synced_ = false;
      inFlight.pop_front();
    }
    inFlight.clear();
  }

 private:
  bool Receive(char* data, std::size_t length) {
    if (ReceiveAll(sftp_->channel, data, length)) return true;
    synced_ = false;  // the channel closed, or the connection failed
    return false;
  }

  bool Skip(char* scratch, std::size_t room, std::size_t length) {
    while (length > 0) {
      const std::size_t piece = std::min(length, room);
      if (!Receive(scratch, piece)) return false;
      length -= piece;
    }
    return true;
  }

  sftp_session sftp_;
  std::string handle_;
  std::vector<char> status_;
  bool synced_ = true;
};

}  // namespace

TransferResult ReadRemoteFile(sftp_file file, std::uint64_t size, int to, std::vector<char>& buffer,
                              const TransferPace& pace) {
  Wire wire(file);
  if (buffer.size() < kReadChunk) buffer.resize(kReadChunk);
  LocalWriter writer(to, buffer);
  TransferResult result;
  std::deque<Request> inFlight;
  std::uint64_t next = 0;
  std::uint32_t chunk = static_cast<std::uint32_t>(pace.Chunk(kReadChunk));
  bool ended = false;
  // One read past the listed size goes out with the others: its end-of-file answer costs no
  // round trip of its own, and a file that has grown a little (or a server that listed no size
  // for a short file) is read on to its real end, up to kSlack past the size.
  bool probing = false;
  const std::uint64_t limit = size > UINT64_MAX - kSlack ? UINT64_MAX : size + kSlack;
  const std::size_t requestSize = wire.HeadSize() + 4;
  std::vector<char> batch;
  const auto drain = [&] { wire.Drain(inFlight, true, writer.Next(), kReadChunk); };
  const auto fail = [&](TransferResult::Failure failure) {
    result.failure = failure;
    result.localError = failure == TransferResult::Failure::Local ? errno : 0;
    drain();
    writer.Finish();
    return result;
  };
  // Replies are taken in the order asked, as servers send them, so the local file is written
  // front to back. A short reply (a server that caps its answers) lets the replies on their way
  // go, and the reads start again where it ended, in pieces of the size the server gave.
  while (true) {
    if (inFlight.size() + kReadsSentTogether <= kReadsInFlight) {
      batch.clear();
      while (!ended && inFlight.size() < kReadsInFlight && (next < size || !probing)) {
        const auto length = static_cast<std::uint32_t>(
            next < size ? std::min<std::uint64_t>(chunk, size - next) : std::min(chunk, kSlack));
        const std::size_t at = batch.size();
        batch.resize(at + requestSize);
        const std::uint32_t id = wire.Head(batch.data() + at, SSH_FXP_READ, next, 4);
        PutU32(batch.data() + at + wire.HeadSize(), length);
        probing = probing || next >= size;
        inFlight.push_back({id, next, length});
        next += length;
      }
      if (!batch.empty() && !wire.Send(batch.data(), batch.size())) {
        return fail(TransferResult::Failure::Remote);
      }
    }
    if (inFlight.empty()) {
      if (!writer.Finish()) return fail(TransferResult::Failure::Local);
      return result;
    }
    const Request r = inFlight.front();
    inFlight.pop_front();
    Answer answer;
    const Wire::Got got = wire.Take(r, true, writer.Next(), kReadChunk, answer);
    if (got != Wire::Got::Answer) {
      if (got == Wire::Got::Unfit) {
        result.status = SSH_FX_BAD_MESSAGE;
        result.message = kUnfitReply;
      }
      return fail(TransferResult::Failure::Remote);
    }
    ServerAnswered();
    if (!answer.data && answer.status != SSH_FX_EOF) {
      result.status = static_cast<int>(answer.status);
      result.message = answer.message;
      return fail(TransferResult::Failure::Remote);
    }
    const std::uint32_t n = answer.length;
    if (n == 0) {
      ended = true;
      drain();
      continue;
    }
    if (r.offset >= limit) return fail(TransferResult::Failure::TooLong);
    if (!writer.Write(n)) return fail(TransferResult::Failure::Local);
    if (r.offset >= size) {  // longer than listed: read on to the limit, and look past it
      size = limit;
      probing = false;
    }
    result.bytes += n;
    if (!pace.AfterChunk()) return fail(TransferResult::Failure::Cancelled);
    if (n < r.length) {
      drain();
      chunk = std::max(n, kSmallestReadChunk);
      next = r.offset + n;
      probing = false;
    }
  }
}

TransferResult WriteRemoteFile(int from, sftp_file file, std::vector<char>& buffer,
                               const TransferPace& pace) {
  Wire wire(file);
  const std::size_t chunk = pace.Chunk(kWriteChunk);
  // Each request is made in place: its head, the data's length, then the data read in after it.
  const std::size_t head = wire.HeadSize() + 4;
  if (buffer.size() < head + chunk) buffer.resize(head + chunk);
  TransferResult result;
  std::deque<Request> inFlight;
  std::uint64_t offset = 0;
  bool atEnd = false;
  const auto fail = [&](TransferResult::Failure failure, int localError = 0) {
    result.failure = failure;
    result.localError = localError;
    wire.Drain(inFlight, false, buffer.data(), buffer.size());
    return result;
  };
  while (true) {
    while (!atEnd && inFlight.size() < kWritesInFlight) {
      const ssize_t n = ::read(from, buffer.data() + head, chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(TransferResult::Failure::Local, errno);
      }
      if (n == 0) {
        atEnd = true;
        break;
      }
      const auto length = static_cast<std::uint32_t>(n);
      const std::uint32_t id = wire.Head(buffer.data(), SSH_FXP_WRITE, offset, 4 + length);
      PutU32(buffer.data() + head - 4, length);
      if (!wire.Send(buffer.data(), head + length)) return fail(TransferResult::Failure::Remote);
      inFlight.push_back({id, offset, length});
      offset += length;
    }
    if (inFlight.empty()) return result;
    const Request r = inFlight.front();
    inFlight.pop_front();
    Answer answer;
    const Wire::Got got = wire.Take(r, false, buffer.data(), buffer.size(), answer);
    if (got == Wire::Got::Unfit || (got == Wire::Got::Answer && answer.status != SSH_FX_OK)) {
      result.status =
          got == Wire::Got::Unfit ? SSH_FX_BAD_MESSAGE : static_cast<int>(answer.status);
      result.message = got == Wire::Got::Unfit ? kUnfitReply : answer.message;
    }
    if (got != Wire::Got::Answer || answer.status != SSH_FX_OK) {
      return fail(TransferResult::Failure::Remote);
    }
    ServerAnswered();
    result.bytes += r.length;
    if (!pace.AfterChunk()) return fail(TransferResult::Failure::Cancelled);
  }
}

}  // namespace ferrovane::runner
