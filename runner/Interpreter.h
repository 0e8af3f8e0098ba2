#pragma once
// Runs a script's commands in order, as WinSCP does in "option batch abort" mode: the first
// command that fails is logged and ends the script.

#include <memory>
#include <string>
#include <vector>

#include "runner/Backend.h"
#include "runner/ScriptLine.h"
#include "runner/XmlLog.h"

namespace ferrovane::runner {

class Interpreter {
 public:
  // `iniPath` is read when a session opens; `environment` serves the %NAME% references.
  Interpreter(XmlLog& log, std::string iniPath, EnvironmentLookup environment);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs the lines until "exit", the end, or the first failure. True when nothing failed.
  bool Run(const std::vector<std::string>& lines);

 private:
  using Params = std::vector<std::string>;

  void Execute(const std::string& command, const Params& params);
  void Option(const Params& params);
  void Open(const Params& params);
  void Cd(const Params& params);
  void Ls(const Params& params);
  void Get(const Params& params);
  void Put(const Params& params);
  void Synchronize(const Params& params);
  void Close(const Params& params);

  Backend& Connected();
  std::string Resolve(const std::string& path) const;

  XmlLog& log_;
  std::string iniPath_;
  EnvironmentLookup environment_;
  std::unique_ptr<Backend> backend_;
  std::string currentFolder_;
  bool exitRequested_ = false;
};

}  // namespace ferrovane::runner
