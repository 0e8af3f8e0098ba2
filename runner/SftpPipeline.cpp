#include "runner/SftpPipeline.h"

#include <stdexcept>

#include "runner/Cancellation.h"
#include "runner/ServerSilence.h"
#include "runner/SftpChannel.h"
#include "runner/SftpPacket.h"

namespace ferrovane::runner {
namespace {

// Enough to keep the server busy between two files' round trips, few enough to be cheap to give
// up: each holds a handle on the server and a file here.
constexpr std::size_t kFilesInFlight = 16;
// Requests up to this size wait in one buffer and go out together when the run waits for a
// reply: one SSH packet, one encryption and one system call for many of them. Larger ones (an
// upload's writes) go out as they are, after what waits.
constexpr std::size_t kGatheredRequest = 16 * 1024;
constexpr std::size_t kGatheredBytes = 64 * 1024;
// Anything but data: a status reply, a handle, attributes.
constexpr std::uint32_t kLongestFields = 64 * 1024;

}  // namespace

SftpPipeline::SftpPipeline(sftp_session sftp, std::vector<char>& buffer, std::size_t bufferSize,
                           std::function<std::string()> sessionReason)
    : sftp_(sftp), buffer_(buffer), sessionReason_(std::move(sessionReason)) {
  if (buffer_.size() < bufferSize) buffer_.resize(bufferSize);
}

std::uint32_t SftpPipeline::NextId() {
  return ++sftp_->id_counter;  // as libssh numbers its own
}

bool SftpPipeline::Send(std::uint8_t type, std::string_view fields, const Asked& asked) {
  const std::uint32_t id = NextId();
  std::string packet;
  packet.reserve(9 + fields.size());
  sftp_packet::AppendU32(packet, static_cast<std::uint32_t>(5 + fields.size()));
  packet += static_cast<char>(type);
  sftp_packet::AppendU32(packet, id);
  packet.append(fields);
  return SendMade(packet.data(), packet.size(), id, asked);
}

bool SftpPipeline::SendMade(const char* packet, std::size_t length, std::uint32_t id,
                            const Asked& asked) {
  if (sessionFailed_) return false;
  if (length <= kGatheredRequest) {
    gathered_.append(packet, length);
    if (gathered_.size() >= kGatheredBytes && !Flush()) return false;
  } else if (!Flush() || !SendAll(sftp_->channel, packet, length)) {
    sessionFailed_ = true;
    return false;
  }
  pending_.emplace(id, asked);
  ++inFlight_.at(asked.file);
  if (asked.ask == Ask::Read) readBytesOut_ += asked.length;
  if (asked.ask == Ask::Write) writeBytesOut_ += asked.length;
  return true;
}

bool SftpPipeline::Flush() {
  if (gathered_.empty() || sessionFailed_) return !sessionFailed_;
  if (!SendAll(sftp_->channel, gathered_.data(), gathered_.size())) sessionFailed_ = true;
  gathered_.clear();
  return !sessionFailed_;
}

std::size_t SftpPipeline::InFlight(std::size_t file) const {
  return inFlight_.at(file);
}

bool SftpPipeline::Receive(char* data, std::size_t length) {
  if (!Flush()) return false;
  if (ReceiveAll(sftp_->channel, data, length)) return true;
  sessionFailed_ = true;
  return false;
}

bool SftpPipeline::TakeReply() {
  char head[9];
  if (!Receive(head, sizeof head)) return false;
  const std::uint32_t length = sftp_packet::GetU32(head);
  const auto found = pending_.find(sftp_packet::GetU32(head + 5));
  if (length < 5 || found == pending_.end()) {
    outOfStep_ = sessionFailed_ = true;  // nothing after it can be trusted to answer anything
    return false;
  }
  const Asked asked = found->second;
  pending_.erase(found);
  --inFlight_.at(asked.file);
  if (asked.ask == Ask::Read) readBytesOut_ -= asked.length;
  if (asked.ask == Ask::Write) writeBytesOut_ -= asked.length;
  ServerAnswered();

  Reply reply;
  reply.type = static_cast<std::uint8_t>(head[4]);
  std::uint32_t rest = length - 5;
  if (reply.type == SSH_FXP_DATA && asked.ask == Ask::Read && rest >= 4) {
    char size[4];
    if (!Receive(size, sizeof size)) return false;
    rest -= 4;
    if (sftp_packet::GetU32(size) == rest && rest <= asked.length && rest <= buffer_.size()) {
      if (!Receive(buffer_.data(), rest)) return false;
      reply.dataLength = rest;
      Answered(asked, reply);
      return true;
    }
    reply.type = 0;  // a reply that does not fit its request
  } else if (reply.type == SSH_FXP_DATA) {
    reply.type = 0;
  }
  if (rest > kLongestFields && rest > buffer_.size()) {
    outOfStep_ = sessionFailed_ = true;
    return false;
  }
  fields_.resize(rest);
  if (!Receive(fields_.data(), rest)) return false;
  reply.fields = fields_;
  Answered(asked, reply);
  return true;
}

void SftpPipeline::Drain() {
  while (!pending_.empty() && !sessionFailed_) {
    if (!TakeReply()) return;
  }
}

void SftpPipeline::Run(std::size_t count, const FileOutcomes& outcomes) {
  inFlight_.assign(count, 0);
  const auto end = [&](std::vector<std::string> lines) {
    const RunnerError failure(std::move(lines));
    outcomes.failed(head_, failure);
    for (std::size_t i = head_; i < started_; ++i) GiveUp(i);
    Drain();
    throw failure;
  };
  std::vector<std::string> error;
  while (true) {
    const bool cancelled = Cancelled();
    bool moved = false;
    while (head_ < started_) {
      std::uint64_t bytes = 0;
      const Settled settled = Settle(head_, bytes, error);
      if (settled == Settled::Pending) break;
      if (settled == Settled::Failed) end(error);
      outcomes.moved(head_++, bytes);
      moved = true;
    }
    if (head_ == count) {
      Drain();
      return;
    }
    if (sessionFailed_) {
      end({What(head_), outOfStep_ ? std::string(kUnfitReply) : sessionReason_()});
    }
    // A cancelled run ends as a transfer cut short does, at the first file not yet in place; one
    // whose last step is on its way may be in place already, and its reply tells.
    if (cancelled && !Finishing(head_)) end({What(head_), CancelledMessage()});
    const std::size_t startedBefore = started_;
    if (!cancelled) {
      // The first file's requests go first: the files after it wait for its last step.
      for (std::size_t i = head_; i < started_ && !sessionFailed_; ++i) Feed(i);
      while (started_ < count && started_ - head_ < kFilesInFlight && !sessionFailed_) {
        Start(started_++);
      }
    }
    if (pending_.empty()) {
      // A file may fail before it asks anything (its local file unreadable).
      if (moved || started_ != startedBefore) continue;
      throw std::logic_error("a run of files waits for no reply");
    }
    // Every reply that is here already is taken before anything more is asked: what they
    // release then goes out together.
    do {
      if (!TakeReply()) break;
    } while (!pending_.empty() && ssh_channel_poll(sftp_->channel, 0) > 0);
  }
}

}  // namespace ferrovane::runner
