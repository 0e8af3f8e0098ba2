#pragma once
// One SSH connection made with libssh: reaching the server, reading its host key, logging in.

#include <libssh/libssh.h>

#include <string>

#include "runner/HostKey.h"

namespace ferrovane::runner {

class SshConnection {
 public:
  // Connects and completes the key exchange; `hostKeyTypes` ("" for libssh's own order) is the
  // order of host key types to ask for. Gives up after `timeoutSeconds` of silence. Throws
  // RunnerError naming the host and libssh's reason.
  SshConnection(const std::string& host, int port, int timeoutSeconds,
                const std::string& hostKeyTypes = "");
  ~SshConnection();
  SshConnection(const SshConnection&) = delete;
  SshConnection& operator=(const SshConnection&) = delete;

  // The key the server proved it holds in the key exchange.
  PublicKey ServerKey() const;

  // Logs in by "password" or, where the server offers only that, by "keyboard-interactive"
  // answering the one password prompt. Throws RunnerError when the server refuses.
  void Authenticate(const std::string& user, const std::string& password);

  ssh_session session() const { return session_; }
  // libssh's reason for the last failure.
  std::string LastError() const;
  bool connected() const;

 private:
  bool TryPassword(const std::string& password);
  bool TryKeyboardInteractive(const std::string& password);
  [[noreturn]] void FailAuthentication() const;

  ssh_session session_ = nullptr;
  std::string host_;
};

// The host key algorithms to ask a server for: first those that the types named in a -hostkey
// value ("TYPE BITS CHECKSUM", ";" between alternatives) stand for, then the usual ones; "" when it
// names no type. A server with several keys must be asked for the one whose fingerprint the user
// has.
std::string HostKeyAlgorithmsFor(std::string_view expected);

}  // namespace ferrovane::runner
