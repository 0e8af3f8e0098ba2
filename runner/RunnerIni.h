#pragma once
// The runner's own settings, section [Runner] of the file given with /ini=.

#include <filesystem>
#include <string>

namespace ferrovane::runner {

struct RunnerSettings {
  std::string backend = "sftp";  // without an ini file the runner talks to a real server
  std::filesystem::path root;    // local backend: the folder that stands in for the server
  std::string startFolder = "/";
  std::string userName;
  std::string passwordHash;  // crypto_pwhash_str form
  std::string hostKey;       // OpenSSH one-line public key
  std::string hostName;      // when set, the only host name the local backend answers to
  int port = 22;
  int timeoutSeconds = 15;  // sftp backend: how long a silent server is waited for
  // For tests that watch or cancel a run: a pause after each chunk (64 KiB at most) of a file.
  int testTransferPauseMilliseconds = 0;
  // For tests of the local backend's way on kernels without openat2 (before 5.6).
  bool testWithoutOpenat2 = false;
};

// Reads the file. A missing file (or "nul") gives the defaults. Throws RunnerError when the file
// exists but cannot be read or parsed. A relative Root is taken from the ini file's folder.
RunnerSettings ReadRunnerSettings(const std::string& iniPath);

}  // namespace ferrovane::runner
