#pragma once
// The selected entries of the remote list as the transfer commands use them: the full remote
// paths of the selected folders and files, in list order.

#include <string>
#include <string_view>
#include <vector>

#include "browser/ListingLog.h"

namespace ferrovane::transfer {

struct RemoteSelection {
  // The sources a script can carry: absolute remote paths.
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::vector<std::string> unusable;  // names that are not one path part or no script can carry
  // Every selected folder and file, whatever its name: what makes a target or refuses it.
  std::size_t folderRows = 0;
  std::size_t fileRows = 0;
};

// `selected` in list order; `listedFolder` the folder the listing named. Entries of other kinds
// (links) add nothing.
RemoteSelection CollectRemoteSelection(const std::vector<const browser::RemoteEntry*>& selected,
                                       std::string_view listedFolder);

// The left-out message naming the unusable entries; empty when there are none.
std::string UnusableNamesMessage(const RemoteSelection& selection);

// Why the selection is not one remote target folder (the message to show), or empty text when it
// is: a file among the entries counts before the number of folders, then the folder's name.
std::string RemoteTargetRefusal(const RemoteSelection& selection);

}  // namespace ferrovane::transfer
