// The runner's read-ahead of its SSH socket: what libssh gets is exactly what the peer sent, in
// order, and a poll says the socket is readable while bytes are held even when the socket itself
// is drained, else libssh would wait for data that has already arrived; and writable only while
// it is, though that is answered from memory until the next send.

#include "runner/SocketReadAhead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace ferrovane::runner {
namespace {

class SocketReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
  void TearDown() override {
    ReadAheadOff();
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
  }
  std::string Sent(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    EXPECT_EQ(::send(ends_[1], bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    return bytes;
  }
  int ends_[2] = {-1, -1};
};

TEST_F(SocketReadAheadTest, HandsOverWhatArrivedInOrderAndSaysReadableWhileAnyIsHeld) {
  ReadAheadOn(ends_[0]);
  const std::string sent = Sent(100 * 1000);
  std::string got;
  char piece[4096];
  while (got.size() < sent.size()) {
    ASSERT_TRUE(Readable(ends_[0])) << "after " << got.size() << " bytes";
    const ssize_t n = ::recv(ends_[0], piece, sizeof piece, 0);
    ASSERT_GT(n, 0);
    got.append(piece, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(Readable(ends_[0]));  // nothing held and nothing on its way: a poll waits again

  // The peer's end is one more descriptor: it is asked of the system, not answered from memory.
  Sent(10);
  char one;
  ASSERT_EQ(::recv(ends_[0], &one, 1, 0), 1);
  pollfd both[2] = {{ends_[0], POLLIN, 0}, {ends_[1], POLLIN, 0}};
  EXPECT_EQ(::poll(both, 2, 0), 1);
  EXPECT_NE(both[0].revents & POLLIN, 0);
  EXPECT_EQ(both[1].revents, 0);
}

TEST_F(SocketReadAheadTest, WhileBytesAreHeldTheSocketIsSaidWritableOnlyWhenItIs) {
  ReadAheadOn(ends_[0]);
  const auto heldAndWritable = [&] {
    pollfd p{ends_[0], POLLIN | POLLOUT, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_NE(p.revents & POLLIN, 0);
    return (p.revents & POLLOUT) != 0;
  };
  Sent(20000);
  char piece[16];
  ASSERT_EQ(::recv(ends_[0], piece, sizeof piece, 0), 16);  // the rest is held now
  EXPECT_TRUE(heldAndWritable());
  EXPECT_TRUE(heldAndWritable());  // the answer kept since the last send

  // Sending until the socket takes no more: the next poll must not go by the kept answer.
  ASSERT_EQ(::fcntl(ends_[0], F_SETFL, ::fcntl(ends_[0], F_GETFL) | O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (::send(ends_[0], block.data(), block.size(), 0) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  EXPECT_FALSE(heldAndWritable());

  // The peer reads it all: room again.
  char sink[65536];
  while (::recv(ends_[1], sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  EXPECT_TRUE(heldAndWritable());
}

TEST_F(SocketReadAheadTest, WhatASocketLeftIsDroppedWhenItsNumberStartsAfresh) {
  ReadAheadOn(ends_[0]);
  Sent(5000);
  char piece[16];
  ASSERT_EQ(::recv(ends_[0], piece, sizeof piece, 0), 16);
  ReadAheadOn(ends_[0]);  // a new connection under the same number
  EXPECT_FALSE(Readable(ends_[0]));
  ReadAheadOff();
  const std::string sent = Sent(3);
  char got[3];
  ASSERT_EQ(::recv(ends_[0], got, sizeof got, 0), 3);  // straight from the socket
  EXPECT_EQ(std::string(got, 3), sent);
}

}  // namespace
}  // namespace ferrovane::runner
