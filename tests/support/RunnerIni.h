#pragma once
// A folder served by ferrovane-runner's local backend, for tests that run the runner (the
// runner's own and end-to-end tests). Needs only libsodium and the standard library.

#include <filesystem>
#include <string>

namespace ferrovane::test {

struct RunnerAccount {
  std::string userName = "demo";
  std::string password = "s3cret pw";
  std::string startFolder = "/";
};

struct RunnerIniFile {
  std::string hostKeyLine;  // "ssh-ed25519 BASE64 comment", as the ini holds it
  std::string fingerprint;  // "ssh-ed25519 255 BASE64=", as the script's -hostkey names it
};

// Writes a runner ini at `iniPath` that serves `root` for `account` with a fresh host key, and
// returns that key and its fingerprint. The password is stored only as a hash (made cheap, as
// test runs open many sessions).
RunnerIniFile WriteRunnerIni(const std::filesystem::path& iniPath,
                             const std::filesystem::path& root, const RunnerAccount& account);

// Sets `key` of the [Runner] section in a runner ini that holds only that section (as
// WriteRunnerIni writes it): the key's line is replaced, or one is added.
void SetRunnerIniValue(const std::filesystem::path& iniPath, const std::string& key,
                       const std::string& value);

// The SHA-256 fingerprint of an OpenSSH ed25519 public key line, in WinSCP's form.
std::string Ed25519Fingerprint(const std::string& hostKeyLine);

}  // namespace ferrovane::test
