/*
 * Builds absolute remote paths from text alone; a join refuses a name that is not one path part
 * before it touches the folder.
 */
#include "browser/RemotePath.h"

namespace ferrovane::browser {

std::string AbsoluteRemoteFolder(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  std::string result;
  result.reserve(folder.size() + 1);
  if (!folder.starts_with('/')) result.push_back('/');
  result.append(folder);
  return result.empty() ? "/" : result;
}

bool IsSingleRemoteName(std::string_view name) {
  // The length 4 keeps the NUL and what follows it in the set; a plain literal would end after the
  // slash.
  return !name.empty() && name.find_first_of(std::string_view("/\0\r\n", 4)) == name.npos;
}

std::optional<std::string> JoinRemotePath(std::string_view folder, std::string_view name) {
  if (!IsSingleRemoteName(name)) return std::nullopt;
  std::string path = AbsoluteRemoteFolder(folder);
  if (path != "/") path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace ferrovane::browser
