#include "runner/KeyTools.h"

#include <sodium.h>

#include "runner/HostKey.h"
#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

void AppendWireString(std::string& out, std::string_view bytes) {
  const auto n = static_cast<std::uint32_t>(bytes.size());
  out.push_back(static_cast<char>(n >> 24));
  out.push_back(static_cast<char>(n >> 16));
  out.push_back(static_cast<char>(n >> 8));
  out.push_back(static_cast<char>(n));
  out.append(bytes);
}

// Argon2id with one of OWASP's equivalent minimum settings (9 MiB, four passes). Every
// front-end command is a run with its own login, so this is paid per click; of the equivalent
// settings, the one with the least memory costs least where page faults are slow (virtual
// machines), and libsodium's "interactive" 64 MiB took 0.4 s there.
constexpr unsigned long long kHashPasses = 4;
constexpr std::size_t kHashMemory = std::size_t(9216) << 10;

}  // namespace

std::string HashPassword(std::string_view password) {
  if (password.ends_with('\n')) password.remove_suffix(1);
  if (password.ends_with('\r')) password.remove_suffix(1);
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), kHashPasses, kHashMemory) != 0) {
    throw RunnerError("Not enough memory to hash the password.");
  }
  return hash;
}

std::string NewHostKeyLine() {
  unsigned char publicKey[crypto_sign_ed25519_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_ed25519_SECRETKEYBYTES];
  crypto_sign_ed25519_keypair(publicKey, secretKey);
  sodium_memzero(secretKey, sizeof secretKey);
  std::string blob;
  AppendWireString(blob, "ssh-ed25519");
  AppendWireString(blob,
                   std::string_view(reinterpret_cast<const char*>(publicKey), sizeof publicKey));
  const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
  std::string encoded(sodium_base64_ENCODED_LEN(blob.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), bytes, blob.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(encoded.size() - 1);  // the terminating NUL
  return "ssh-ed25519 " + encoded + " ferrovane-runner";
}

std::string FingerprintOfKeyLine(std::string_view line) {
  return Sha256Fingerprint(ParseOpenSshPublicKey(line));
}

}  // namespace ferrovane::runner
