#include "runner/SshConnection.h"

#include <cstring>
#include <memory>
#include <vector>

#include "runner/RunnerError.h"
#include "runner/SocketReadAhead.h"

namespace ferrovane::runner {
namespace {

struct KeyDeleter {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};

constexpr const char* kCiphers =
    "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,aes128-ctr,"
    "aes192-ctr,aes256-ctr";

std::string WithStop(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

void Append(std::string& list, std::string_view item) {
  if (item.empty()) return;
  const std::string text(item);
  if (("," + list + ",").find("," + text + ",") != std::string::npos) return;
  if (!list.empty()) list += ',';
  list += text;
}

}  // namespace

SshConnection::SshConnection(const std::string& host, int port, int timeoutSeconds,
                             const std::string& hostKeyTypes)
    : session_(ssh_new()), host_(host) {
  if (session_ == nullptr) throw RunnerError("Cannot create an SSH session.");
  const long timeout = timeoutSeconds;
  const int noDelay = 1;
  const int no = 0;
  // Only what the script says counts: no ~/.ssh/config, no known_hosts (the host key is checked
  // against -hostkey alone). Without TCP_NODELAY every small request waits for the delayed ACK.
  const bool optionsSet =
      ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no) == SSH_OK &&
      ssh_options_set(session_, SSH_OPTIONS_HOST, host.c_str()) == SSH_OK &&
      ssh_options_set(session_, SSH_OPTIONS_PORT, &port) == SSH_OK &&
      ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout) == SSH_OK &&
      ssh_options_set(session_, SSH_OPTIONS_NODELAY, &noDelay) == SSH_OK &&
      ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null") == SSH_OK &&
      ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == SSH_OK;
  // AES-GCM first, as WinSCP puts AES first: with the processors' AES instructions it costs both
  // ends the least, and on loopback or a LAN the server's share of that is what limits a
  // transfer. A list this libssh refuses leaves its own order.
  for (const auto option : {SSH_OPTIONS_CIPHERS_C_S, SSH_OPTIONS_CIPHERS_S_C}) {
    ssh_options_set(session_, option, kCiphers);
  }
  // Only an order of preference: a type this libssh does not know leaves its own order.
  if (!hostKeyTypes.empty()) ssh_options_set(session_, SSH_OPTIONS_HOSTKEYS, hostKeyTypes.c_str());
  if (!optionsSet) {
    const std::string reason = LastError();
    ssh_free(session_);
    throw RunnerError({"Cannot connect to \"" + host + "\".", WithStop(reason)});
  }
  if (ssh_connect(session_) != SSH_OK) {
    const std::string reason = LastError();
    ssh_free(session_);
    throw RunnerError(
        {"Network error: Cannot connect to \"" + host + "\" on port " + std::to_string(port) + ".",
         WithStop(reason)});
  }
  ReadAheadOn(ssh_get_fd(session_));
}

SshConnection::~SshConnection() {
  ssh_disconnect(session_);
  ReadAheadOff();
  ssh_free(session_);
}

std::string SshConnection::LastError() const {
  const char* text = ssh_get_error(session_);
  return text != nullptr ? text : "";
}

bool SshConnection::connected() const {
  return ssh_is_connected(session_) != 0;
}

PublicKey SshConnection::ServerKey() const {
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session_, &raw) != SSH_OK) {
    throw RunnerError({"Cannot read the server's host key.", WithStop(LastError())});
  }
  const std::unique_ptr<ssh_key_struct, KeyDeleter> key(raw);
  char* encoded = nullptr;
  if (ssh_pki_export_pubkey_base64(key.get(), &encoded) != SSH_OK) {
    throw RunnerError("Cannot read the server's host key.");
  }
  const std::string text = encoded;
  ssh_string_free_char(encoded);
  return PublicKeyFromBase64(text);
}

void SshConnection::Authenticate(const std::string& user, const std::string& password) {
  if (ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str()) != SSH_OK) FailAuthentication();
  const int none = ssh_userauth_none(session_, nullptr);
  if (none == SSH_AUTH_SUCCESS) return;
  if (none == SSH_AUTH_ERROR) {
    throw RunnerError(
        {"Network error: Connection to \"" + host_ + "\" lost.", WithStop(LastError())});
  }
  const int methods = ssh_userauth_list(session_, nullptr);
  if ((methods & SSH_AUTH_METHOD_PASSWORD) != 0 && TryPassword(password)) return;
  if ((methods & SSH_AUTH_METHOD_INTERACTIVE) != 0 && TryKeyboardInteractive(password)) return;
  if ((methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE)) == 0) {
    throw RunnerError(
        {"Authentication failed.", "The server offers no password log-in for this account."});
  }
  FailAuthentication();
}

bool SshConnection::TryPassword(const std::string& password) {
  const int rc = ssh_userauth_password(session_, nullptr, password.c_str());
  if (rc == SSH_AUTH_ERROR) FailAuthentication();
  return rc == SSH_AUTH_SUCCESS;
}

bool SshConnection::TryKeyboardInteractive(const std::string& password) {
  bool answered = false;
  int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
  while (rc == SSH_AUTH_INFO) {
    const int prompts = ssh_userauth_kbdint_getnprompts(session_);
    if (prompts > 0) {
      // Only a password is known: a second question (a retry after a wrong password, a one-time
      // code) cannot be answered, and the password is never given as visible text.
      char echo = 0;
      ssh_userauth_kbdint_getprompt(session_, 0, &echo);
      if (prompts > 1 || answered || echo != 0) return false;
      if (ssh_userauth_kbdint_setanswer(session_, 0, password.c_str()) < 0) return false;
      answered = true;
    }
    rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
  }
  if (rc == SSH_AUTH_ERROR) FailAuthentication();
  return rc == SSH_AUTH_SUCCESS;
}

void SshConnection::FailAuthentication() const {
  std::vector<std::string> lines = {"Access denied.", "Authentication failed."};
  if (!connected()) lines.push_back(WithStop(LastError()));
  throw RunnerError(lines);
}

std::string HostKeyAlgorithmsFor(std::string_view expected) {
  std::string algorithms;
  std::size_t start = 0;
  while (start < expected.size()) {
    std::size_t end = expected.find(';', start);
    if (end == std::string_view::npos) end = expected.size();
    std::string_view alternative = expected.substr(start, end - start);
    start = end + 1;
    while (!alternative.empty() && alternative.front() == ' ') alternative.remove_prefix(1);
    const std::size_t blank = alternative.find(' ');
    if (blank == std::string_view::npos) continue;  // a checksum alone names no type
    const std::string_view type = alternative.substr(0, blank);
    if (type == "ssh-rsa") {
      // An RSA key is asked for by its signature algorithms, the SHA-2 ones first.
      Append(algorithms, "rsa-sha2-512");
      Append(algorithms, "rsa-sha2-256");
    }
    Append(algorithms, type);
  }
  if (algorithms.empty()) return algorithms;
  // The rest in libssh's own order, so a server without the named type still shows the key it
  // has, and the user the fingerprint to compare.
  for (const char* known : {"ssh-ed25519", "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp384",
                            "ecdsa-sha2-nistp256", "rsa-sha2-512", "rsa-sha2-256"}) {
    Append(algorithms, known);
  }
  return algorithms;
}

}  // namespace ferrovane::runner
