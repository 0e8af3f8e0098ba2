#pragma once
// Sets an environment variable of the test process (and so of its children) for one scope.

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ferrovane::test {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value.c_str());
  }
  // The old value comes back; a variable that was not set is removed again.
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) const {
#ifdef _WIN32
    _putenv_s(name_, value != nullptr ? value : "");  // an empty value removes it
#else
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
#endif
  }

  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace ferrovane::test
