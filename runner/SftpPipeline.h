#pragma once
// Several files in flight on one SFTP session. Requests go out on the session's channel numbered
// as libssh numbers its own, and each reply is matched to its request by its id, so that while
// one file is read or written the next ones are being looked up and opened. A run still ends as
// one file after another would: a file is put in place, and its outcome told, only after every
// file before it; at the first failure the files after it are given up, whatever they had got,
// and left as they were. Every reply is collected before the run returns, so libssh's next
// request finds its own reply first.
//
// A direction (SftpDownloads, SftpUploads) says what each file asks for and what it does with
// the replies; this class keeps the files' order, the replies' matching and the run's end.

#include <libssh/sftp.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runner/Backend.h"
#include "runner/SftpStatus.h"

namespace ferrovane::runner {

class SftpPipeline {
 public:
  SftpPipeline(const SftpPipeline&) = delete;
  SftpPipeline& operator=(const SftpPipeline&) = delete;

  // Moves the run's `count` files, telling each outcome in order; throws the first failure.
  void Run(std::size_t count, const FileOutcomes& outcomes);

 protected:
  // What a request was for.
  enum class Ask : std::uint8_t { Stat, Open, Read, Write, Close, SetTime, Rename, Remove, Lstat };
  struct Asked {
    std::size_t file = 0;
    Ask ask = Ask::Stat;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;  // of a read or a write
  };
  // A reply's type and, but for data, its fields after the id. A data reply's bytes are at
  // Data(), `dataLength` of them, no more than the read asked for. Type 0: a reply that does
  // not fit its request (data for anything but a read, or more than it asked for).
  struct Reply {
    std::uint8_t type = 0;
    std::string_view fields;
    std::uint32_t dataLength = 0;
  };
  enum class Settled { Pending, Done, Failed };

  // `buffer` holds one reply's data, or one write request; `sessionReason` words why the
  // session failed (a lost connection, a silent server, a cancelled run).
  SftpPipeline(sftp_session sftp, std::vector<char>& buffer, std::size_t bufferSize,
               std::function<std::string()> sessionReason);
  virtual ~SftpPipeline() = default;

  // The first files of a run get this far before the run waits for any of them.
  virtual void Start(std::size_t file) = 0;
  // Sends what the file may send now, within what is in flight already.
  virtual void Feed(std::size_t file) = 0;
  // For the first file not yet ended: Done once it is in place (`bytes` moved), Failed with
  // `error` once it failed. Asked again until it is one of them.
  virtual Settled Settle(std::size_t file, std::uint64_t& bytes,
                         std::vector<std::string>& error) = 0;
  // Gives up a file that has not ended: it tidies up what it made, asking no more than that.
  virtual void GiveUp(std::size_t file) = 0;
  // What a message about the file's current step starts with ("Can't open 'x'.").
  virtual std::string What(std::size_t file) const = 0;
  // Whether the file's last step (a rename into place) is on its way: a cancelled run waits
  // for its reply.
  virtual bool Finishing(std::size_t /*file*/) const { return false; }
  // A reply to one of the file's requests.
  virtual void Answered(const Asked& asked, const Reply& reply) = 0;

  // Sends a request of `type` with `fields` after its id. False when the session has failed,
  // which the run then notices.
  bool Send(std::uint8_t type, std::string_view fields, const Asked& asked);
  // Sends a request that the caller made whole at `packet`, with `id` (from NextId()) in it.
  bool SendMade(const char* packet, std::size_t length, std::uint32_t id, const Asked& asked);
  std::uint32_t NextId();
  char* Data() { return buffer_.data(); }
  std::size_t BufferSize() const { return buffer_.size(); }
  // How many bytes the reads or writes in flight ask for or carry.
  std::uint64_t ReadBytesOut() const { return readBytesOut_; }
  std::uint64_t WriteBytesOut() const { return writeBytesOut_; }
  // How many requests of a file are in flight.
  std::size_t InFlight(std::size_t file) const;
  std::size_t head() const { return head_; }

 private:
  // Takes one reply and hands it over. False when the session failed or went out of step.
  bool TakeReply();
  bool Receive(char* data, std::size_t length);
  // Sends the requests that wait. False when the session has failed.
  bool Flush();
  // Takes every reply still on its way.
  void Drain();

  sftp_session sftp_;
  std::vector<char>& buffer_;
  std::function<std::string()> sessionReason_;
  std::unordered_map<std::uint32_t, Asked> pending_;
  std::vector<std::size_t> inFlight_;  // per file
  std::uint64_t readBytesOut_ = 0;
  std::uint64_t writeBytesOut_ = 0;
  std::string fields_;
  std::string gathered_;  // requests not yet sent
  std::size_t head_ = 0;
  std::size_t started_ = 0;
  bool sessionFailed_ = false;
  bool outOfStep_ = false;  // a reply that answers nothing asked, or of no believable length
};

}  // namespace ferrovane::runner
