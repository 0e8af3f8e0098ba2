/*
 * Turns SSH host keys into fingerprints and decides whether a key is one the caller expects. A key
 * enters as base64 text, alone or within a public key line, and is decoded to a blob; its type and
 * bit count are then taken from the blob, not from the text around it. Printing a fingerprint and
 * checking an expected one both hash the whole blob through the same helpers. No state is kept
 * between calls, and the parsing helpers hand out string views that are valid only while the text
 * beneath them lives.
 */
#include "runner/HostKey.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "runner/Md5.h"
#include "runner/RunnerError.h"

namespace ferrovane::runner {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // Trailing whitespace ends the scan with start at the end of the text; without this test it
    // would add an empty word and upset the word counts the callers rely on.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  // The length test must come first: std::equal reads prefix.size() characters of s without
  // checking that they exist.
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Reads one SSH wire-format string (uint32 length, bytes) from the blob.
bool ReadWireString(std::string_view& blob, std::string_view& out) {
  // On failure neither blob nor out is changed. On success out is a view into the blob's memory,
  // and blob has moved on to the next field, so repeated calls walk the fields in order.
  if (blob.size() < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(blob.data());
  const std::uint32_t n = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                          std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
  // Subtracting on the left, after the test above, avoids computing 4 + n before n is known to
  // fit.
  if (blob.size() - 4 < n) return false;
  out = blob.substr(4, n);
  blob.remove_prefix(4 + n);
  return true;
}

// Counts significant bits of a big-endian number: leading zero bytes are dropped, the bytes after
// the first count 8 each, and the first counts up to its highest set bit. The bytes 01 00 01 give
// 2 * 8 + 1 = 17.
int MpintBits(std::string_view mpint) {
  while (!mpint.empty() && mpint.front() == '\0') mpint.remove_prefix(1);
  if (mpint.empty()) return 0;
  int bits = int(mpint.size() - 1) * 8;
  for (auto top = static_cast<unsigned char>(mpint.front()); top != 0; top >>= 1) ++bits;
  return bits;
}

// Returns 0 for an unknown type or a blob cut short. The blob view is this function's own copy, so
// reading fields from it does not move the caller's.
int KeyBits(const std::string& type, std::string_view blob) {
  if (type == "ssh-ed25519" || type == "sk-ssh-ed25519@openssh.com") return 255;
  if (type == "ssh-ed448") return 448;
  if (type.rfind("ecdsa-sha2-nistp", 0) == 0) {
    // The curve's size as the type names it; a server's odd type must not overflow the number.
    int bits = 0;
    // The prefix tested above is 16 characters long, so this points at the first character after
    // it.
    const char* digits = type.c_str() + 16;
    const auto [end, error] = std::from_chars(digits, type.c_str() + type.size(), bits);
    // The whole rest of the type must be one positive number: "nistp384" gives 384, while
    // "nistp384x" stops early and gives 0.
    return error == std::errc() && end == type.c_str() + type.size() && bits > 0 ? bits : 0;
  }
  if (type == "sk-ecdsa-sha2-nistp256@openssh.com") return 256;
  std::string_view name, first, second;
  if (!ReadWireString(blob, name)) return 0;
  if (type == "ssh-rsa" && ReadWireString(blob, first) && ReadWireString(blob, second)) {
    return MpintBits(second);  // e, then n
  }
  if (type == "ssh-dss" && ReadWireString(blob, first)) return MpintBits(first);  // p
  return 0;
}

std::string Base64(const unsigned char* bytes, std::size_t n, int variant) {
  std::string out(sodium_base64_ENCODED_LEN(n, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, variant);
  // The buffer was sized with room for the terminating NUL that libsodium writes; cutting at it
  // keeps the NUL out of later comparisons and messages.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string Sha256Base64(const PublicKey& key, int variant) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(key.blob.data()),
                     key.blob.size());
  return Base64(digest, sizeof digest, variant);
}

std::string Md5Hex(const PublicKey& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : Md5(key.blob)) {
    // The colon goes before every pair but the first, so the 16 bytes of an MD5 become 32 digits
    // and 15 colons, 47 characters.
    if (!out.empty()) out.push_back(':');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

bool BitsMatch(std::string_view written, const PublicKey& key) {
  const std::string bits(written);
  // Digits only, so a sign or stray letter is a mismatch rather than something atoi would skip or
  // stop at.
  if (bits.empty() || bits.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::atoi(bits.c_str());
  // ssh-keygen counts an ed25519 key as 256 bits, WinSCP as 255.
  if (key.bits == 255) return n == 255 || n == 256;
  return n == key.bits;
}

bool ChecksumMatches(std::string_view checksum, const PublicKey& key) {
  if (StartsWithNoCase(checksum, "MD5:")) {
    checksum.remove_prefix(4);
    return EqualNoCase(checksum, Md5Hex(key));
  }
  // Bare MD5 hex is told from base64 by its length of 47 and a colon after the first pair; base64
  // has no colon.
  if (checksum.size() == 47 && checksum.find(':') == 2) return EqualNoCase(checksum, Md5Hex(key));
  if (StartsWithNoCase(checksum, "SHA256:")) checksum.remove_prefix(7);
  while (!checksum.empty() && checksum.back() == '=') checksum.remove_suffix(1);
  // Base64 is case-sensitive; compare without padding.
  return !checksum.empty() &&
         checksum == Sha256Base64(key, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

bool AlternativeMatches(std::string_view alternative, const PublicKey& key) {
  // One word is a checksum alone; three are type, bits and checksum, which must all agree. Any
  // other count matches nothing.
  const std::vector<std::string_view> words = SplitWords(alternative);
  if (words.size() == 1) return ChecksumMatches(words[0], key);
  if (words.size() == 3) {
    return words[0] == key.type && BitsMatch(words[1], key) && ChecksumMatches(words[2], key);
  }
  return false;
}

}  // namespace

PublicKey ParseOpenSshPublicKey(std::string_view line) {
  const std::vector<std::string_view> words = SplitWords(Trim(line));
  if (words.size() < 2) throw RunnerError("The host key is not an OpenSSH public key line.");
  PublicKey key = PublicKeyFromBase64(words[1]);
  // The type is written twice, in the line and inside the blob; a line whose two types differ is
  // refused. Words after the second are ignored as the comment.
  if (key.type != words[0]) throw RunnerError("The host key's type does not match its data.");
  return key;
}

PublicKey PublicKeyFromBase64(std::string_view encoded) {
  // Decoded data is shorter than its base64, so the text's length is room enough; the blob is cut
  // to the real length afterwards.
  std::string blob(encoded.size(), '\0');
  std::size_t length = 0;
  // The first nullptr means no characters are skipped, so embedded whitespace is an error; the
  // last makes libsodium fail unless the whole text was consumed.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(blob.data()), blob.size(), encoded.data(),
                        encoded.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw RunnerError("The host key is not valid base64.");
  }
  blob.resize(length);
  std::string_view rest = blob;
  std::string_view embeddedType;
  if (!ReadWireString(rest, embeddedType) || embeddedType.empty()) {
    throw RunnerError("The host key's data names no key type.");
  }
  PublicKey key;
  // Copied before the blob is moved below, because embeddedType points into the blob.
  key.type = std::string(embeddedType);
  key.bits = KeyBits(key.type, blob);
  key.blob = std::move(blob);
  return key;
}

std::string Sha256Fingerprint(const PublicKey& key) {
  return key.type + " " + std::to_string(key.bits) + " " +
         Sha256Base64(key, sodium_base64_VARIANT_ORIGINAL);
}

std::string Md5Fingerprint(const PublicKey& key) {
  return key.type + " " + std::to_string(key.bits) + " " + Md5Hex(key);
}

bool HostKeyMatches(std::string_view expected, const PublicKey& key) {
  std::size_t start = 0;
  // With <=, an empty value or one ending in ";" yields a last empty alternative, which is
  // skipped. For "a;b" start goes 0, 2, 4 and the loop ends.
  while (start <= expected.size()) {
    std::size_t end = expected.find(';', start);
    if (end == std::string_view::npos) end = expected.size();
    const std::string_view alternative = Trim(expected.substr(start, end - start));
    if (!alternative.empty() && alternative != "*" && AlternativeMatches(alternative, key)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

void VerifyHostKey(const PublicKey& key, std::string_view expected) {
  // Built before either check because both errors show it.
  const std::string actual = "The server's host key fingerprint is " + Sha256Fingerprint(key) + ".";
  if (expected.empty()) {
    throw RunnerError(
        {"Host key wasn't verified!", actual, "Give the expected fingerprint with -hostkey."});
  }
  if (!HostKeyMatches(expected, key)) {
    throw RunnerError({"Host key does not match configured key fingerprint!", actual});
  }
}

}  // namespace ferrovane::runner
