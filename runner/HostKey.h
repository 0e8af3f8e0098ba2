#pragma once
// Server host keys: the OpenSSH one-line public key form, the fingerprints WinSCP prints, and the
// check of a script's -hostkey value against a key.

#include <string>
#include <string_view>

namespace ferrovane::runner {

struct PublicKey {
  std::string type;  // "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
  std::string blob;  // the decoded key blob, what the fingerprints are taken of
  int bits = 0;      // as WinSCP prints it: 255 for ed25519
};

// Parses "TYPE BASE64 [COMMENT]". Throws RunnerError when the line is not such a key.
PublicKey ParseOpenSshPublicKey(std::string_view line);
// The key whose wire-format blob this base64 text holds, its type read from the blob. Throws
// RunnerError when it is not base64 or the blob does not start with a type name.
PublicKey PublicKeyFromBase64(std::string_view encoded);

// "TYPE BITS BASE64=": SHA-256 of the blob in standard base64 with padding.
std::string Sha256Fingerprint(const PublicKey& key);
// "TYPE BITS xx:xx:...:xx": MD5 of the blob in lower-case hex.
std::string Md5Fingerprint(const PublicKey& key);

// Whether one of the ";"-separated alternatives of a -hostkey value names this key. Accepted
// forms: "TYPE BITS CHECKSUM" and "CHECKSUM" alone, where CHECKSUM is the SHA-256 in base64 (with
// or without "=" padding, with or without "SHA256:") or the MD5 as colon-separated hex (with or
// without "MD5:"). A wildcard never matches: an unverified key is never accepted.
bool HostKeyMatches(std::string_view expected, const PublicKey& key);

// The check made before any password is sent: throws RunnerError when `expected` (the -hostkey
// value) is empty or names another key; the message gives the server's key in the form -hostkey
// takes, so it can be compared and pasted.
void VerifyHostKey(const PublicKey& key, std::string_view expected);

}  // namespace ferrovane::runner
