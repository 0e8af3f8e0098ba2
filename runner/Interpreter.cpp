/*
 * Runs script lines in order against at most one open session and stops at the first failure. Each
 * line has its environment references expanded, is split into parameters and goes by its
 * lower-cased first word to one method. The methods share the backend and the current folder: open
 * sets both, cd moves the folder, and close drops the backend. A failing command throws
 * RunnerError, which Run writes to the log and to stderr before it returns false.
 */
#include "runner/Interpreter.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "runner/Cancellation.h"
#include "runner/LocalBackend.h"
#include "runner/OpenUrl.h"
#include "runner/RemotePath.h"
#include "runner/RunnerError.h"
#include "runner/RunnerIni.h"
#include "runner/Secret.h"
#include "runner/SftpBackend.h"

namespace ferrovane::runner {
namespace {

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, so bytes from 0x80 up must pass as unsigned
  // char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Both bounds are inclusive: 1 and 1 demand exactly one parameter, 0 and 1 make it optional.
void RequireCount(const std::string& command, std::size_t count, std::size_t least,
                  std::size_t most) {
  if (count < least) throw RunnerError("Missing parameter for command '" + command + "'.");
  if (count > most) throw RunnerError("Too many parameters for command '" + command + "'.");
}

std::unique_ptr<Backend> MakeBackend(const RunnerSettings& settings, const std::string& iniPath) {
  const std::string kind = Lower(settings.backend);
  if (kind == "local") {
    if (settings.root.empty()) {
      throw RunnerError("The runner settings file '" + iniPath + "' names no Root folder.");
    }
    return std::make_unique<LocalBackend>(settings);
  }
  if (kind == "sftp") return std::make_unique<SftpBackend>(settings);
  throw RunnerError("The runner settings file '" + iniPath + "' names an unknown Backend '" +
                    settings.backend + "'.");
}

}  // namespace

Interpreter::Interpreter(XmlLog& log, std::string iniPath, EnvironmentLookup environment)
    : log_(log), iniPath_(std::move(iniPath)), environment_(std::move(environment)) {}

Interpreter::~Interpreter() = default;

bool Interpreter::Run(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Declared outside the try block so that the handler can still wipe them when a step throws
    // halfway.
    std::string expanded;
    Params params;
    try {
      // Tested before expansion, so a reference inside a comment line is never looked up.
      const std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      expanded = ExpandEnvironmentReferences(line, environment_);
      params = SplitScriptLine(expanded);
      WipeString(expanded);
      if (params.empty()) continue;
      ThrowIfCancelled();
      const std::string command = Lower(params.front());
      // The counts the commands check exclude the command word: "cd /data" arrives as one
      // parameter.
      params.erase(params.begin());
      Execute(command, params);
      WipeStrings(params);
    } catch (const RunnerError& e) {
      WipeString(expanded);
      WipeStrings(params);
      log_.WriteFailure(e.lines());
      for (const std::string& message : e.lines()) std::cerr << message << '\n';
      return false;
    }
    // Lines after exit are not run, and the script still counts as successful.
    if (exitRequested_) break;
  }
  return true;
}

void Interpreter::Execute(const std::string& command, const Params& params) {
  if (command == "option") return Option(params);
  if (command == "open") return Open(params);
  if (command == "cd") return Cd(params);
  if (command == "ls") return Ls(params);
  if (command == "get") return Get(params);
  if (command == "put") return Put(params);
  if (command == "synchronize") return Synchronize(params);
  if (command == "close") return Close(params);
  if (command == "exit") {
    // An exit with parameters fails here, before the flag is set.
    RequireCount(command, params.size(), 0, 0);
    exitRequested_ = true;
    return;
  }
  // Only the command word is repeated: the rest of a line may hold a password.
  throw RunnerError("Unknown command '" + command + "'.");
}

// Stores nothing. Name and value are compared in lower case, so "option Batch ABORT" passes, while
// "option batch continue" ends the script.
void Interpreter::Option(const Params& params) {
  RequireCount("option", params.size(), 2, 2);
  const std::string name = Lower(params[0]);
  const std::string value = Lower(params[1]);
  // The runner always works as these settings say; anything else would be a promise it breaks.
  const bool accepted = (name == "batch" && value == "abort") ||
                        (name == "confirm" && value == "off") ||
                        (name == "transfer" && value == "binary");
  if (!accepted) {
    throw RunnerError("The option '" + params[0] + " " + params[1] + "' is not supported.");
  }
}

void Interpreter::Open(const Params& params) {
  if (backend_) throw RunnerError("A session is already open.");
  // Must be declared before the guard below: locals are destroyed in reverse order, so the
  // password is wiped while its string still exists, on a throw too.
  OpenTarget target = ParseOpenParameters(params);
  struct WipePassword {
    std::string& password;
    ~WipePassword() { WipeString(password); }
  } wipe{target.password};
  // Begun before the settings are read, so a bad settings file or a refused login is logged after
  // the session's start.
  log_.BeginSession(target.user + "@" + target.host);
  std::unique_ptr<Backend> backend = MakeBackend(ReadRunnerSettings(iniPath_), iniPath_);
  // A transfer that takes long still lets the log show what went before it.
  backend->SetBetweenChunks([this] { log_.FlushIfDue(); });
  currentFolder_ = backend->Open(target);
  // Kept only once Open has succeeded; after a throw there is still no session.
  backend_ = std::move(backend);
}

Backend& Interpreter::Connected() {
  if (!backend_) throw RunnerError("No session.");
  return *backend_;
}

std::string Interpreter::Resolve(const std::string& path) const {
  return ResolveRemotePath(currentFolder_, path);
}

void Interpreter::Cd(const Params& params) {
  RequireCount("cd", params.size(), 1, 1);
  Backend& backend = Connected();
  const std::string folder = Resolve(params[0]);
  if (backend.Stat(folder).type != 'D') {
    throw RunnerError("'" + folder + "' is not a folder.");
  }
  // Reached only when Stat found a folder, so a failed cd leaves the current folder unchanged.
  currentFolder_ = folder;
}

void Interpreter::Ls(const Params& params) {
  RequireCount("ls", params.size(), 0, 1);
  Backend& backend = Connected();
  const std::string folder = params.empty() ? currentFolder_ : Resolve(params[0]);
  std::vector<RemoteEntry> entries;
  try {
    entries = backend.List(folder);
  } catch (const RunnerError& e) {
    // No destination line: a folder that could not be listed is not where the session is.
    log_.WriteFailedOperation("ls", {}, e.lines());
    // Rethrown so that Run ends the script.
    throw;
  }
  log_.WriteListing(folder, entries);
}

void Interpreter::Close(const Params& params) {
  RequireCount("close", params.size(), 0, 0);
  // Without a session this throws. If the backend's own Close throws, the session stays set.
  Connected().Close();
  backend_.reset();
}

}  // namespace ferrovane::runner
