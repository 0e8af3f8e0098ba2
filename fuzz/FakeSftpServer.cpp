#include "FakeSftpServer.h"

#include <arpa/inet.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <libssh/sftp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "FuzzSupport.h"

namespace ferrovane::fuzz {
namespace {

constexpr std::uint8_t kReplyTypes[8] = {
    SSH_FXP_STATUS, SSH_FXP_HANDLE,  SSH_FXP_DATA,           SSH_FXP_NAME,
    SSH_FXP_ATTRS,  SSH_FXP_VERSION, SSH_FXP_EXTENDED_REPLY, 0};
constexpr std::uint8_t kRaw = 0xE0;
// How long the client may stay silent before it is taken to wait for more than it got. Long
// enough for the client's own work between two requests, short enough to keep inputs fast.
constexpr int kIdleMilliseconds = 5;
// A blocked call of the server's own gives up after this: the client has long given up then.
constexpr int kSessionTimeoutSeconds = 5;
constexpr int kLongWaitMilliseconds = 1000 * kSessionTimeoutSeconds;
// The client's requests are small (its uploads are); anything larger is not a request.
constexpr std::uint32_t kLongestRequest = 1 << 20;

void PutUint32(std::string& out, std::uint32_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(n >> shift);
}

std::uint32_t GetUint32(const std::string& in, std::size_t at) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(in[at + i]);
  return n;
}

struct Record {
  bool raw = false;
  std::uint8_t type = 0;
  std::string_view payload;
};

class Records {
 public:
  explicit Records(std::string_view input) : rest_(input) {}
  bool Next(Record& record) {
    if (rest_.empty()) return false;
    const auto head = static_cast<std::uint8_t>(rest_[0]);
    std::size_t length = 0;
    for (std::size_t i = 1; i < 3 && i < rest_.size(); ++i) {
      length = length << 8 | static_cast<unsigned char>(rest_[i]);
    }
    rest_.remove_prefix(std::min<std::size_t>(3, rest_.size()));
    record.raw = (head & kRaw) == kRaw;
    record.type = kReplyTypes[head & 7];
    record.payload = rest_.substr(0, length);
    rest_.remove_prefix(record.payload.size());
    return true;
  }

 private:
  std::string_view rest_;
};

struct Request {
  std::uint8_t type = 0;
  std::uint32_t id = 0;
};

bool WriteAll(ssh_channel channel, std::string_view bytes) {
  return ssh_channel_write(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
         static_cast<int>(bytes.size());
}

bool Send(ssh_channel channel, const Record& record, const Request& request) {
  if (record.raw) return WriteAll(channel, record.payload);
  const bool hasId = request.type != SSH_FXP_INIT;
  std::string packet;
  PutUint32(packet, static_cast<std::uint32_t>(1 + (hasId ? 4 : 0) + record.payload.size()));
  packet += static_cast<char>(record.type);
  if (hasId) PutUint32(packet, request.id);
  packet += record.payload;
  return WriteAll(channel, packet);
}

enum class Read { Request, Idle, Closed };

// Reads `out` full; `firstWait` is how long the first byte may take, the rest comes at once.
Read ReadFull(ssh_channel channel, std::string& out, std::size_t length, int firstWait) {
  out.assign(length, '\0');
  for (std::size_t done = 0; done < length;) {
    const int wait = done == 0 ? firstWait : kLongWaitMilliseconds;
    const int n = ssh_channel_read_timeout(channel, out.data() + done,
                                           static_cast<std::uint32_t>(length - done), 0, wait);
    if (n < 0 || (n == 0 && (done > 0 || ssh_channel_is_eof(channel) != 0 ||
                             ssh_channel_is_open(channel) == 0))) {
      return Read::Closed;
    }
    if (n == 0) return Read::Idle;
    done += static_cast<std::size_t>(n);
  }
  return Read::Request;
}

Read ReadRequest(ssh_channel channel, Request& request, int firstWait) {
  std::string head;
  const Read got = ReadFull(channel, head, 4, firstWait);
  if (got != Read::Request) return got;
  const std::uint32_t length = GetUint32(head, 0);
  std::string body;
  if (length == 0 || length > kLongestRequest ||
      ReadFull(channel, body, length, kLongWaitMilliseconds) != Read::Request) {
    return Read::Closed;
  }
  request.type = static_cast<std::uint8_t>(body[0]);
  request.id = body.size() >= 5 ? GetUint32(body, 1) : 0;
  return Read::Request;
}

// Answers requests from the records until they run out or the client goes. Only after a raw
// record can the client be waiting for more than it got; until then every request has had its
// answer, and a silent client is left to itself.
void ServeSftp(ssh_channel channel, Records& records, std::atomic<bool>& sentRaw) {
  Request last;
  Record record;
  auto send = [&](const Request& request) {
    if (!records.Next(record)) return false;
    if (record.raw) sentRaw = true;
    return Send(channel, record, request);
  };
  while (true) {
    Request request;
    const Read got =
        ReadRequest(channel, request, sentRaw ? kIdleMilliseconds : kLongWaitMilliseconds);
    if (got == Read::Closed) return;
    if (got == Read::Idle) {
      if (!send(last)) return;
      continue;
    }
    last = request;
    do {
      if (!send(request)) return;
    } while (record.raw);
  }
}

// Password log-in, one session channel and its "sftp" subsystem; everything else gets libssh's
// refusal.
struct Setup {
  ssh_server_callbacks_struct server{};
  ssh_channel_callbacks_struct channel{};
  ssh_channel opened = nullptr;
  bool sftp = false;
};

int CheckPassword(ssh_session /*session*/, const char* user, const char* password,
                  void* /*userdata*/) {
  return std::strcmp(user, FakeSftpServer::kUser) == 0 &&
                 std::strcmp(password, FakeSftpServer::kPassword) == 0
             ? SSH_AUTH_SUCCESS
             : SSH_AUTH_DENIED;
}

int StartSubsystem(ssh_session /*session*/, ssh_channel /*channel*/, const char* subsystem,
                   void* userdata) {
  auto* setup = static_cast<Setup*>(userdata);
  setup->sftp = std::strcmp(subsystem, "sftp") == 0;
  return setup->sftp ? 0 : 1;
}

ssh_channel OpenSession(ssh_session session, void* userdata) {
  auto* setup = static_cast<Setup*>(userdata);
  if (setup->opened != nullptr) return nullptr;
  setup->opened = ssh_channel_new(session);
  if (setup->opened != nullptr) ssh_set_channel_callbacks(setup->opened, &setup->channel);
  return setup->opened;
}

// Handles the client's messages until `done` holds or the session ends or times out.
template <typename Done>
void Poll(ssh_session session, Done done) {
  ssh_event event = ssh_event_new();
  ssh_event_add_session(event, session);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kSessionTimeoutSeconds);
  while (!done() && ssh_is_connected(session) != 0 && std::chrono::steady_clock::now() < deadline) {
    if (ssh_event_dopoll(event, 100) == SSH_ERROR) break;
  }
  ssh_event_remove_session(event, session);
  ssh_event_free(event);
}

void ServeConnection(ssh_bind bind, int socket, std::string_view replies,
                     std::atomic<bool>& sentRaw) {
  ssh_session session = ssh_new();
  const long timeout = kSessionTimeoutSeconds;
  ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout);
  FUZZ_CHECK(ssh_bind_accept_fd(bind, session, socket) == SSH_OK);
  Setup setup;
  ssh_callbacks_init(&setup.server);
  setup.server.userdata = &setup;
  setup.server.auth_password_function = CheckPassword;
  setup.server.channel_open_request_session_function = OpenSession;
  ssh_set_server_callbacks(session, &setup.server);
  ssh_callbacks_init(&setup.channel);
  setup.channel.userdata = &setup;
  setup.channel.channel_subsystem_request_function = StartSubsystem;
  ssh_set_auth_methods(session, SSH_AUTH_METHOD_PASSWORD);

  if (ssh_handle_key_exchange(session) == SSH_OK) {
    Poll(session, [&] { return setup.sftp; });
    if (setup.sftp) {
      Records records(replies);
      ServeSftp(setup.opened, records, sentRaw);
      ssh_channel_send_eof(setup.opened);
      ssh_channel_close(setup.opened);
      // The client goes on with a closed channel on a live connection until it says goodbye.
      Poll(session, [] { return false; });
    }
  }
  ssh_disconnect(session);
  ssh_free(session);  // closes the socket and frees the channel
}

}  // namespace

FakeSftpServer& FakeSftpServer::Instance() {
  static FakeSftpServer* const server = new FakeSftpServer();
  return *server;
}

FakeSftpServer::FakeSftpServer() {
  ssh_key key = nullptr;
  FUZZ_CHECK(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) == SSH_OK);
  char* base64 = nullptr;
  FUZZ_CHECK(ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK);
  hostKey_ = base64;
  ssh_string_free_char(base64);
  ssh_bind bind = ssh_bind_new();
  FUZZ_CHECK(bind != nullptr);
  // The bind owns the key from here on.
  FUZZ_CHECK(ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) == SSH_OK);
  bind_ = bind;

  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  FUZZ_CHECK(listener_ >= 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  FUZZ_CHECK(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0);
  FUZZ_CHECK(::listen(listener_, 8) == 0);
  FUZZ_CHECK(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0);
  port_ = ntohs(address.sin_port);
  std::thread([this] { Run(); }).detach();
}

void FakeSftpServer::Expect(std::string_view replies) {
  const std::lock_guard<std::mutex> lock(mutex_);
  replies_.assign(replies);
  ++expected_;
}

void FakeSftpServer::AwaitEnd() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Bounded, so that a client that never reached the server cannot stall the run.
  changed_.wait_for(lock, std::chrono::seconds(2 * kSessionTimeoutSeconds),
                    [this] { return ended_ == expected_; });
}

void FakeSftpServer::Run() {
  // The runner's silence timer is a process-wide SIGALRM: it is the client's, not this thread's.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  while (true) {
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string replies;
    std::uint64_t serving = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      replies = replies_;
      serving = expected_;
    }
    sentRaw_ = false;
    ServeConnection(static_cast<ssh_bind>(bind_), socket, replies, sentRaw_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = serving;
    }
    changed_.notify_all();
  }
}

}  // namespace ferrovane::fuzz
