#pragma once
// The one leak check of the end-to-end tests: after a command, nothing it left behind (files in
// the script and settings folders, logs, the message pane, the status bar, the messages, and
// whatever the window or the runner printed) may hold the password, in clear or as a script's
// "open" line writes it.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptedModal.h"

namespace ferrovane::test {

// The forms a password can leak in: as typed and percent-encoded as in a session URL.
std::vector<std::string> PasswordForms(std::string_view password);

class LeakCheck {
 public:
  explicit LeakCheck(std::string_view password);

  // Every regular file below `folder` (settings and their .bak, scripts, logs, runner ini).
  LeakCheck& Folder(const std::filesystem::path& folder);
  // `where` names the text in a failure.
  LeakCheck& Text(std::string_view where, std::string_view text);
  LeakCheck& Messages(const ScriptedModal& modal);

 private:
  std::vector<std::string> forms_;
};

// Holds what this process and the programs it starts write to standard output and error from
// construction to Stop(), then writes it on to where it was going. Sanitizer reports bypass it.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Ends the capture (once) and returns what was printed.
  std::string Stop();

 private:
  std::FILE* file_ = nullptr;
  int savedOut_ = -1;
  int savedErr_ = -1;
  std::string printed_;
};

}  // namespace ferrovane::test
