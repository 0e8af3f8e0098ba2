#include "runner/RunnerArguments.h"

#include <strings.h>

#include "runner/RunnerError.h"

namespace ferrovane::runner {

RunnerArguments ParseRunnerArguments(const std::vector<std::string>& args) {
  RunnerArguments result;
  if (args.size() == 1) {
    const std::string& only = args.front();
    if (only == "--help" || only == "-h" || only == "/?") {
      result.mode = RunnerArguments::Mode::Help;
    } else if (only == "--hash-password") {
      result.mode = RunnerArguments::Mode::HashPassword;
    } else if (only == "--new-host-key") {
      result.mode = RunnerArguments::Mode::NewHostKey;
    } else if (only == "--fingerprint") {
      result.mode = RunnerArguments::Mode::Fingerprint;
    }
    if (result.mode != RunnerArguments::Mode::RunScript) return result;
  }
  if (!args.empty() && args.front() == "--host-key") {
    if (args.size() != 2) throw RunnerError("--host-key takes one HOST[:PORT].");
    result.mode = RunnerArguments::Mode::HostKey;
    result.server = args[1];
    return result;
  }
  for (const std::string& arg : args) {
    const std::size_t eq = arg.find('=');
    if (arg.empty() || arg.front() != '/' || eq == std::string::npos) {
      throw RunnerError("Unexpected argument '" + arg +
                        "'. A path with blanks must be quoted: /script=\"C:\\a b\\s.txt\".");
    }
    const std::string name = arg.substr(1, eq - 1);
    std::string* slot = strcasecmp(name.c_str(), "ini") == 0      ? &result.ini
                        : strcasecmp(name.c_str(), "log") == 0    ? &result.log
                        : strcasecmp(name.c_str(), "script") == 0 ? &result.script
                                                                  : nullptr;
    if (!slot) throw RunnerError("Unknown switch '/" + name + "'.");
    if (!slot->empty()) throw RunnerError("The switch '/" + name + "' is given twice.");
    // Taken as it is: the command line was split once already, and a quote left in a value is
    // part of the path (a folder may be named with one).
    *slot = arg.substr(eq + 1);
    if (slot->empty()) throw RunnerError("The switch '/" + name + "' has no value.");
  }
  if (result.script.empty()) throw RunnerError("No script given: use /script=PATH.");
  return result;
}

std::string RunnerUsage() {
  return "Usage: ferrovane-runner /ini=PATH /log=PATH /script=PATH\n"
         "Runs a WinSCP script and writes WinSCP's XML log.\n"
         "  /ini=PATH     runner settings, section [Runner]: Backend=sftp (the default, also\n"
         "                without the file) connects to the server the script opens, with\n"
         "                an optional Timeout in seconds (15); Backend=local serves a folder\n"
         "                of this machine instead (Root, StartFolder, UserName,\n"
         "                PasswordHash, HostKey; optional HostName, Port)\n"
         "  /log=PATH     XML log to write\n"
         "  /script=PATH  script to run\n"
         "Values with blanks are quoted by the Windows command-line rules.\n"
         "Exit code 0 when every command succeeded, 1 otherwise.\n"
         "\n"
         "Tools:\n"
         "  --hash-password  reads a password on standard input, prints a PasswordHash value\n"
         "  --new-host-key   prints a new ed25519 public key in OpenSSH one-line form\n"
         "  --fingerprint    reads such a key line on standard input, prints its SHA-256\n"
         "                   fingerprint as -hostkey takes it\n"
         "  --host-key HOST[:PORT]\n"
         "                   connects to an SSH server and prints its host key's\n"
         "                   fingerprint as -hostkey takes it (compare it with the one your\n"
         "                   administrator gave you before you trust it)\n"
         "  --help           prints this text\n";
}

}  // namespace ferrovane::runner
