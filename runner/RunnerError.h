#pragma once
// A failed command. Its lines become the <message> elements of the log, first line first.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferrovane::runner {

class RunnerError : public std::runtime_error {
 public:
  explicit RunnerError(std::string line) : RunnerError(std::vector<std::string>{std::move(line)}) {}
  RunnerError(std::initializer_list<std::string> lines)
      : RunnerError(std::vector<std::string>(lines)) {}
  explicit RunnerError(std::vector<std::string> lines)
      : std::runtime_error(lines.empty() ? std::string() : lines.front()),
        lines_(std::move(lines)) {}

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace ferrovane::runner
