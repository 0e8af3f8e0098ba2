#include "runner/TransferSources.h"

#include <algorithm>

#include "runner/FileMask.h"
#include "runner/LocalFiles.h"
#include "runner/RemotePath.h"

namespace ferrovane::runner {

std::vector<std::string> ExpandRemoteSource(Backend& backend, const std::string& resolved) {
  const FileMask mask(RemoteBaseName(resolved));
  const std::string folder = RemoteParent(resolved);
  if (mask.PlainName()) return {ResolveRemotePath(folder, *mask.PlainName())};
  // Listing a missing folder fails as opening a missing source does.
  std::vector<std::string> paths;
  for (const RemoteEntry& entry : backend.List(folder)) {
    if (mask.Matches(entry.name)) paths.push_back(RemoteJoin(folder, entry.name));
  }
  // A server need not list in order.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::filesystem::path> ExpandLocalSource(const std::filesystem::path& source) {
  const FileMask mask(source.filename().string(), FileMask::Syntax::WindowsWildcard);
  // Only the last part is replaced, so the rest stays as written, also in the log.
  std::filesystem::path path = source;
  if (mask.PlainName()) return {path.replace_filename(*mask.PlainName())};
  const std::filesystem::path folder = source.has_parent_path() ? source.parent_path() : ".";
  StatExistingLocal(folder);
  std::vector<std::filesystem::path> paths;
  for (const LocalEntry& entry : ListLocal(folder)) {
    if (mask.Matches(entry.name)) paths.push_back(path.replace_filename(entry.name));
  }
  return paths;
}

}  // namespace ferrovane::runner
