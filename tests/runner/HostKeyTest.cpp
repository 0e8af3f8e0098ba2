/*
 * Checks the path from an OpenSSH public key line to a decision about a server's key.
 * ParseOpenSshPublicKey yields the key that the fingerprint functions print and HostKeyMatches
 * compares with the user's text. HostKeyAlgorithmsFor works from that text alone, before there is
 * a key. The MD5 digest is also tested by itself.
 */
#include "runner/HostKey.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "runner/Md5.h"
#include "runner/RunnerError.h"
#include "runner/SshConnection.h"

namespace ferrovane::runner {
namespace {

// Keys with the fingerprints ssh-keygen -l printed for them (SHA256 and -E md5).
const char kEd25519[] =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGWQ4gksY9D6D79Qi5hDUrQw80x4+BQwQRhSOP5r87G8 test";
// 43 base64 characters for 32 bytes, kept without the closing '=' so that the tests can try both
// spellings.
const char kEd25519Sha[] = "yjqQd2Z4jhujxTL/Xq6aUK33lMvWOAXjvj3L5oJvkiE";
const char kEd25519Md5[] = "4f:3c:9e:07:15:f1:d8:3c:49:c9:62:e9:6f:eb:19:cf";
const char kRsa[] =
    "ssh-rsa "
    "AAAAB3NzaC1yc2EAAAADAQABAAABAQDfacjfTFx3h9IruWmmPGbK9kJjBey9jbJWC42NuIRkMI7yZSeBRDo2WDoIk9ujo"
    "FusnPoCIGGHqyx69TpZcuUsArWJkHuUUU5RXHa48J7hLJuVcTPjq5bYphN9idmiJrNo7jV4PwOec5jYRornjNwjDjR28z"
    "6ktNNyZ7DFE0JDQDXxueWdx0f9TIfvQsespyobXx2bZ8aGi+o2Q2bURj1VIG50E06jrEuR3v1qA1NyGT7aTg4QNwoNA4SL"
    "/0JR0TIhaobBBxZHfyRtqDt7MiHBa/lQsN2aOO64xbMnHp61y6yYBEwV372My/WrvCfZOzTZz2usoSVHFjCzxbPRrewv "
    "rsa";

std::string Hex(const std::array<std::uint8_t, 16>& digest) {
  std::string out;
  for (const std::uint8_t b : digest) {
    // Two digits and the terminating zero; %02x keeps a leading zero, so 7 becomes "07".
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

TEST(Md5, MatchesTheReferenceVectors) {
  EXPECT_EQ(Hex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex(Md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
  // 80 characters, more than one 64-byte MD5 block, so state must carry over from one block to the
  // next.
  EXPECT_EQ(Hex(Md5("12345678901234567890123456789012345678901234567890123456789012345678901234"
                    "567890")),
            "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(HostKey, FingerprintsInWinScpForm) {
  const PublicKey ed = ParseOpenSshPublicKey(kEd25519);
  // The SHA-256 form ends in the base64 padding '=', the MD5 form has none, and the key line's
  // trailing "test" appears in neither.
  EXPECT_EQ(Sha256Fingerprint(ed), std::string("ssh-ed25519 255 ") + kEd25519Sha + "=");
  EXPECT_EQ(Md5Fingerprint(ed), std::string("ssh-ed25519 255 ") + kEd25519Md5);
  const PublicKey rsa = ParseOpenSshPublicKey(kRsa);
  EXPECT_EQ(Sha256Fingerprint(rsa), "ssh-rsa 2048 drL+kjHNH+NUhXBWLo+2fegMDCyOB/oZJOvs19asNME=");
}

TEST(HostKey, AcceptsEachFormOfTheRightKeyOnly) {
  const PublicKey key = ParseOpenSshPublicKey(kEd25519);
  const std::string sha = kEd25519Sha, md5 = kEd25519Md5;
  // Type and bit count may be missing, but a type that is given must fit: "ssh-rsa" before the
  // right hash fails. One matching entry in a list split at ';' is enough. The near misses change
  // one character each, and the ^ 0x20 row changes only case, 'y' to 'Y', as base64 is
  // case-sensitive.
  const std::pair<std::string, bool> cases[] = {
      {"ssh-ed25519 255 " + sha + "=", true},
      {"ssh-ed25519 255 " + sha, true},
      {"ssh-ed25519 256 SHA256:" + sha, true},  // ssh-keygen's bit count and prefix
      {sha + "=", true},
      {"SHA256:" + sha, true},
      {"ssh-ed25519 255 " + md5, true},
      {md5, true},
      {"MD5:" + md5, true},
      {"ssh-rsa 2048 xx; ssh-ed25519 255 " + sha + "=", true},
      {"ssh-ed25519 255 " + sha.substr(0, 42) + "A=", false},
      {"ssh-rsa 255 " + sha + "=", false},
      {"ssh-ed25519 255 " + md5.substr(0, 46) + "0", false},
      {"ssh-ed25519 255 " + std::string(1, sha[0] ^ 0x20) + sha.substr(1), false},
      {"*", false},
      {"", false},
      {";", false},
      {"=", false},
  };
  for (const auto& [expected, matches] : cases) {
    EXPECT_EQ(HostKeyMatches(expected, key), matches) << expected;
  }
}

TEST(HostKey, RefusesLinesThatAreNoKey) {
  // The last line is the valid Ed25519 blob under the label ssh-rsa, so only the mismatch between
  // label and blob can refuse it.
  for (const char* line : {"", "ssh-ed25519", "ssh-ed25519 !!!",
                           "ssh-rsa "
                           "AAAAC3NzaC1lZDI1NTE5AAAAIGWQ4gks"
                           "Y9D6D79Qi5hDUrQw80x4+"
                           "BQwQRhSOP5r87G8"}) {
    EXPECT_THROW(ParseOpenSshPublicKey(line), RunnerError) << line;
  }
}

// A server with several host keys is asked for the type whose fingerprint the user has.
TEST(HostKey, AlgorithmsFollowTheTypesTheFingerprintNames) {
  const std::string kRest =
      "ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256";
  const struct {
    const char* expected;
    // Named types come first in the order of the text, each once, then the others in their usual
    // order. ssh-rsa stands for three algorithms, and the one called ssh-rsa is listed only when
    // named. A fingerprint without a type gives an empty string.
    std::string algorithms;
  } cases[] = {
      {"ssh-ed25519 255 AAAA=", "ssh-ed25519," + kRest},
      {"SHA256:AAAA", ""},
      {"ssh-rsa 3072 AAAA=;ssh-ed25519 256 BBBB",
       "rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,"
       "ecdsa-sha2-nistp256"},
      {" ecdsa-sha2-nistp256 256 x ; ecdsa-sha2-nistp256 256 y",
       "ecdsa-sha2-nistp256,ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,rsa-sha2-512,"
       "rsa-sha2-256"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostKeyAlgorithmsFor(c.expected), c.algorithms) << c.expected;
}

}  // namespace
}  // namespace ferrovane::runner
