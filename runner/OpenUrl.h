#pragma once
// The parameters of an "open" command: sftp://USER:PASSWORD@HOST:PORT/PATH and its switches.

#include <string>
#include <string_view>
#include <vector>

namespace ferrovane::runner {

struct OpenTarget {
  std::string user;
  std::string password;
  bool hasPassword = false;
  std::string host;
  int port = 22;
  std::string path;     // folder to start in; empty for the account's start folder
  std::string hostKey;  // the -hostkey value; empty when none was given
};

// Decodes %XX sequences (bytes, so UTF-8 comes out as written) and, in user and password, "+" as
// a blank. A "%" not followed by two hex digits stays as it is.
std::string DecodeUrlPart(std::string_view text, bool plusIsBlank = true);

// Parses the parameters after the word "open". Throws RunnerError with a message that never
// repeats the password.
OpenTarget ParseOpenParameters(const std::vector<std::string>& params);

}  // namespace ferrovane::runner
