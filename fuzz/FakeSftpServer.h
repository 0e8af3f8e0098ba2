#pragma once
// An SSH server in the fuzz process for the SFTP backend's target: it logs the client in, opens the
// "sftp" subsystem and answers each request with the next reply record of the input. Loopback
// TCP, an ed25519 host key made at start; one thread, one connection at a time.
//
// The replies are a sequence of records: a head byte, a payload length (two bytes, big-endian;
// cut short where the input ends) and the payload.
//   head >= 0xE0  raw: the payload goes out as it is, packet length and request id included, and
//                 the request stays unanswered, so the next record answers it too. One head in
//                 eight: most replies had better reach libssh's parsers whole.
//   otherwise     the packet length, a reply type chosen by head & 7 (the seven a server sends,
//                 and one no client knows) and the request's id are put in front of the payload;
//                 SSH_FXP_INIT has no id: the version comes from the payload.
// Once a raw record went out, a client that sends nothing may be waiting for more than it got (a
// raw record that said it was longer than it is): the next record goes out unasked. When the
// records run out, the channel is closed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace ferrovane::fuzz {

class FakeSftpServer {
 public:
  static constexpr const char* kUser = "fuzz";
  static constexpr const char* kPassword = "Fuzz\x01Password";

  // Started on first use, never stopped: the fuzzer's inputs share it.
  static FakeSftpServer& Instance();

  int port() const { return port_; }
  // The host key's public blob in base64, as a key line holds it.
  const std::string& hostKeyBase64() const { return hostKey_; }

  // The replies for the next connection.
  void Expect(std::string_view replies);
  // Waits until the connection that took the replies of the last Expect has ended.
  void AwaitEnd();
  // Whether the current connection has had a raw record. Until one, every request the client
  // made had its answer the moment it was read: a client that finds the server silent then
  // waits for a reply it never asked for, or one it already took.
  bool sentRaw() const { return sentRaw_; }

 private:
  FakeSftpServer();
  void Run();

  int listener_ = -1;
  int port_ = 0;
  std::string hostKey_;
  void* bind_ = nullptr;  // ssh_bind; libssh stays out of the header
  std::atomic<bool> sentRaw_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string replies_;
  std::uint64_t expected_ = 0;  // Expect calls so far
  std::uint64_t ended_ = 0;     // the Expect call whose connection ended last
};

}  // namespace ferrovane::fuzz
