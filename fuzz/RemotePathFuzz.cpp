// Remote paths of a script resolved against the current folder. A resolved path is absolute,
// has no "." or ".." parts and no doubled or trailing "/"; its parent and base name join back to
// it.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "runner/RemotePath.h"
#include "runner/RunnerError.h"

namespace fuzz = ferrovane::fuzz;
using namespace ferrovane::runner;

namespace {

bool IsResolved(const std::string& path) {
  if (path == "/") return true;
  if (path.empty() || path.front() != '/' || path.back() == '/') return false;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::SplitAtNul(fuzz::AsText(data, size));
  std::string folder = "/";
  for (const std::string& path : parts) {
    std::string resolved;
    try {
      resolved = ResolveRemotePath(folder, path);
    } catch (const RunnerError&) {
      continue;  // ".." above the root
    }
    FUZZ_CHECK(IsResolved(resolved));
    FUZZ_CHECK(ResolveRemotePath("/", resolved) == resolved);
    FUZZ_CHECK(ResolveRemotePath(folder, resolved) == resolved);
    if (resolved != "/") {
      FUZZ_CHECK(RemoteJoin(RemoteParent(resolved), RemoteBaseName(resolved)) == resolved);
      FUZZ_CHECK(ResolveRemotePath(resolved, "..") == RemoteParent(resolved));
      FUZZ_CHECK(IsListableName(RemoteBaseName(resolved)));
    }
    // A name from a listing is one entry of the folder, never a way out of it.
    if (IsListableName(path) && path != "." && path != "..") {
      FUZZ_CHECK(ResolveRemotePath(folder, path) == RemoteJoin(folder, path));
      FUZZ_CHECK(RemoteParent(RemoteJoin(folder, path)) == folder);
    }
    folder = resolved;
  }
  return 0;
}
