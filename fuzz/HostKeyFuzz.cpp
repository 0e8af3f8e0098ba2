// Host keys: the OpenSSH key line, the key blob, and the -hostkey forms checked against a key.
// Every form a fingerprint is printed in must match its own key.

#include <sodium.h>

#include <string>

#include "FuzzSupport.h"
#include "runner/HostKey.h"
#include "runner/RunnerError.h"

namespace fuzz = ferrovane::fuzz;
using namespace ferrovane::runner;

namespace {

std::string Base64(std::string_view bytes, int variant) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.find('\0'));
  return out;
}

// A type name a -hostkey value can hold as one word (real ones are such).
bool IsPlainWord(std::string_view type) {
  for (const char c : type) {
    if (c <= ' ' || c > '~' || c == ';') return false;
  }
  return true;
}

void CheckFingerprintsMatch(const PublicKey& key) {
  const std::string sha = Sha256Fingerprint(key);
  const std::string md5 = Md5Fingerprint(key);
  const std::string shaSum = sha.substr(sha.rfind(' ') + 1);
  const std::string md5Sum = md5.substr(md5.rfind(' ') + 1);
  FUZZ_CHECK(HostKeyMatches(shaSum, key));
  FUZZ_CHECK(HostKeyMatches("SHA256:" + shaSum.substr(0, shaSum.find('=')), key));
  FUZZ_CHECK(HostKeyMatches(md5Sum, key));
  FUZZ_CHECK(HostKeyMatches("MD5:" + md5Sum, key));
  FUZZ_CHECK(HostKeyMatches("* ; x;" + shaSum, key));
  FUZZ_CHECK(!HostKeyMatches("*", key));
  if (IsPlainWord(key.type)) {
    FUZZ_CHECK(HostKeyMatches(sha, key));
    FUZZ_CHECK(HostKeyMatches(md5, key));
    // What the refusal tells the user is a value that is then accepted.
    try {
      VerifyHostKey(key, "");
      FUZZ_CHECK(!"an empty -hostkey accepted");
    } catch (const RunnerError& error) {
      const std::string& told = error.lines().at(1);
      const std::string prefix = "The server's host key fingerprint is ";
      FUZZ_CHECK(told.starts_with(prefix) && told.ends_with("."));
      VerifyHostKey(key, told.substr(prefix.size(), told.size() - prefix.size() - 1));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = sodium_init() >= 0;
  FUZZ_CHECK(ready);
  const std::string_view text = fuzz::AsText(data, size);

  // The input as a key line, and as a -hostkey value against a fixed key.
  try {
    const PublicKey key = ParseOpenSshPublicKey(text);
    CheckFingerprintsMatch(key);
  } catch (const RunnerError&) {
  }
  static const PublicKey fixed = ParseOpenSshPublicKey(
      "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGWQ4gksY9D6D79Qi5hDUrQw80x4+BQwQRhSOP5r87G8");
  const bool matched = HostKeyMatches(text, fixed);
  if (text.find('*') == std::string_view::npos && matched) {
    FUZZ_CHECK(HostKeyMatches(std::string(text) + ";*", fixed));
  }

  // The input as a key blob: encoded and read back, it is the same key.
  try {
    const PublicKey key = PublicKeyFromBase64(Base64(text, sodium_base64_VARIANT_ORIGINAL));
    FUZZ_CHECK(key.blob == text);
    CheckFingerprintsMatch(key);
  } catch (const RunnerError&) {
  }
  return 0;
}
