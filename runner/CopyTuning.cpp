#include "runner/CopyTuning.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/ProgramFile.h"

namespace ferrovane::runner {
namespace {

constexpr std::string_view kName = "glibc.cpu.x86_rep_movsb_threshold";
// Above the largest copy that would take `rep movsb`: the C library's own vector copy up to its
// threshold for non-temporal stores, and those stores beyond it, as later versions do on Zen.
constexpr const char* kValue = "2147483647";

}  // namespace

std::optional<std::string> TunablesWithCopySetting(const char* current) {
  const std::string setting = std::string(kName) + "=" + kValue;
  if (current == nullptr || *current == '\0') return setting;
  // Settings are name=value pairs separated by colons.
  const std::string_view value = current;
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t end = std::min(value.find(':', at), value.size());
    const std::string_view pair = value.substr(at, end - at);
    if (pair.starts_with(kName) && pair.substr(kName.size()).starts_with('=')) {
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::string(value) + ":" + setting;
}

void RestartWithCopySetting(char** argv) {
#if defined(__x86_64__) && defined(__GLIBC__)
  __builtin_cpu_init();
  if (!__builtin_cpu_is("amd")) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> tunables = TunablesWithCopySetting(current);
  if (!tunables) return;  // set already: this is the second start, or the user chose a value
  const std::string self = platform::ProgramFilePath();
  if (self.empty()) return;
  const std::string before = current != nullptr ? current : "";
  if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) return;
  execv(self.c_str(), argv);
  // Not started again: the environment as it was, for anything the runner itself starts.
  if (current != nullptr) {
    setenv("GLIBC_TUNABLES", before.c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
#else
  (void)argv;
#endif
}

}  // namespace ferrovane::runner
