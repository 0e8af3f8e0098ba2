#include "transfer/RemoteSelection.h"

#include "browser/RemotePath.h"
#include "transfer/TransferTexts.h"
#include "winscp/ScriptBuilder.h"

namespace ferrovane::transfer {

RemoteSelection CollectRemoteSelection(const std::vector<const browser::RemoteEntry*>& selected,
                                       std::string_view listedFolder) {
  RemoteSelection selection;
  for (const browser::RemoteEntry* entry : selected) {
    std::vector<std::string>* list = entry->type == browser::kTypeDirectory ? &selection.folders
                                     : entry->type == browser::kTypeFile    ? &selection.files
                                                                            : nullptr;
    if (list == nullptr) continue;
    auto path = browser::JoinRemotePath(listedFolder, entry->name);
    // A name no script line can carry is left out here, where the user can be told which.
    if (path && ScriptValueRefusal(entry->name) == nullptr) {
      list->push_back(std::move(*path));
    } else {
      selection.unusable.emplace_back(entry->name);
    }
  }
  return selection;
}

const char* RemoteTargetRefusal(const RemoteSelection& selection) {
  if (!selection.files.empty()) return kTargetIsFile;
  if (selection.folders.size() > 1) return kSeveralTargets;
  // Only entries of other kinds (links) or unusable names: there is no folder to work in.
  if (selection.folders.empty()) return kSelectTargetFolder;
  return nullptr;
}

}  // namespace ferrovane::transfer
