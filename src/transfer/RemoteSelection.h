#pragma once
// The selected entries of the remote list as the transfer commands use them: the full remote
// paths of the selected folders and files, in list order.

#include <string>
#include <string_view>
#include <vector>

#include "browser/ListingLog.h"

namespace ferrovane::transfer {

struct RemoteSelection {
  std::vector<std::string> folders;  // absolute remote paths
  std::vector<std::string> files;
  std::vector<std::string> unusable;  // names that are not one path part or no script can carry
};

// `selected` in list order; `listedFolder` the folder the listing named. Entries of other kinds
// (links) add nothing.
RemoteSelection CollectRemoteSelection(const std::vector<const browser::RemoteEntry*>& selected,
                                       std::string_view listedFolder);

// Why the selection is not one remote target folder (the message to show), or nullptr when it is:
// a file among the entries counts before the number of folders.
const char* RemoteTargetRefusal(const RemoteSelection& selection);

}  // namespace ferrovane::transfer
