#pragma once
// The runner's helper tools for setting up a served folder: password hashes and host keys.

#include <string>
#include <string_view>

namespace ferrovane::runner {

// A PasswordHash value (libsodium's crypto_pwhash_str). One trailing line break of `password`
// is dropped, so a password file or a piped echo works. Throws RunnerError when out of memory.
std::string HashPassword(std::string_view password);

// A fresh ed25519 public key, "ssh-ed25519 BASE64 ferrovane-runner". The local backend never
// signs anything, so the secret half is not kept.
std::string NewHostKeyLine();

// "ssh-ed25519 255 BASE64=" of an OpenSSH public key line. Throws RunnerError on a bad line.
std::string FingerprintOfKeyLine(std::string_view line);

}  // namespace ferrovane::runner
