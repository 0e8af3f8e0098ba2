#include "runner/RemotePath.h"

#include <vector>

#include "runner/RunnerError.h"

namespace ferrovane::runner {

std::string ResolveRemotePath(std::string_view currentFolder, std::string_view path) {
  std::string joined;
  if (path.empty() || path.front() != '/') {
    joined.assign(currentFolder);
    joined.push_back('/');
  }
  joined.append(path);

  std::vector<std::string_view> parts;
  const std::string_view all = joined;
  std::size_t i = 0;
  while (i <= all.size()) {
    std::size_t end = all.find('/', i);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view part = all.substr(i, end - i);
    if (part == "..") {
      if (parts.empty()) {
        throw RunnerError("The path '" + std::string(path) + "' leaves the root folder.");
      }
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  if (parts.empty()) return "/";
  std::string resolved;
  for (const std::string_view part : parts) {
    resolved.push_back('/');
    resolved.append(part);
  }
  return resolved;
}

std::string RemoteBaseName(std::string_view resolved) {
  const std::size_t slash = resolved.rfind('/');
  return std::string(slash == std::string_view::npos ? resolved : resolved.substr(slash + 1));
}

std::string RemoteParent(std::string_view resolved) {
  const std::size_t slash = resolved.rfind('/');
  if (slash == 0 || slash == std::string_view::npos) return "/";
  return std::string(resolved.substr(0, slash));
}

std::string RemoteJoin(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool IsListableName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace ferrovane::runner
