#include "transfer/RemoteSelection.h"

#include "browser/RemotePath.h"
#include "transfer/TransferTexts.h"
#include "winscp/ScriptBuilder.h"

namespace ferrovane::transfer {

RemoteSelection CollectRemoteSelection(const std::vector<const browser::RemoteEntry*>& selected,
                                       std::string_view listedFolder) {
  RemoteSelection selection;
  for (const browser::RemoteEntry* entry : selected) {
    const bool folder = entry->type == browser::kTypeDirectory;
    if (!folder && entry->type != browser::kTypeFile) continue;
    ++(folder ? selection.folderRows : selection.fileRows);
    auto path = browser::JoinRemotePath(listedFolder, entry->name);
    // A name no script line can carry is left out here, where the user can be told which.
    if (path && ScriptValueRefusal(entry->name) == nullptr) {
      (folder ? selection.folders : selection.files).push_back(std::move(*path));
    } else {
      selection.unusable.emplace_back(entry->name);
    }
  }
  return selection;
}

namespace {

std::string QuotedList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

}  // namespace

std::string UnusableNamesMessage(const RemoteSelection& selection) {
  if (selection.unusable.empty()) return {};
  return kUnusableNames + QuotedList(selection.unusable);
}

std::string RemoteTargetRefusal(const RemoteSelection& selection) {
  if (selection.fileRows > 0) return kTargetIsFile;
  if (selection.folderRows > 1) return kSeveralTargets;
  // Only entries of other kinds (links): there is no folder to work in.
  if (selection.folderRows == 0) return kSelectTargetFolder;
  if (selection.folders.empty()) return kUnusableTarget + QuotedList(selection.unusable);
  return {};
}

}  // namespace ferrovane::transfer
