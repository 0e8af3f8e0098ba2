#pragma once
// The main window's one file dialog. Its title, options, type list and start folder stay set
// between uses, so a command that does not set one gets what the previous command left.

#include <cstdint>
#include <string>
#include <vector>

#include "modal/Modal.h"

namespace ferrovane {

enum TFileDialogOption : std::uint32_t {
  fdoPickFolders = 1u << 0,
  fdoAllowMultiSelect = 1u << 1,
  fdoPathMustExist = 1u << 2,
  fdoNoReadOnlyReturn = 1u << 3,
};
using TFileDialogOptions = std::uint32_t;

class TFileOpenDialog {
 public:
  std::string Title;
  TFileDialogOptions Options = 0;
  std::vector<FileDialogType> FileTypes;
  std::string DefaultFolder;       // where the dialog opens; empty: its own choice
  std::string FileName;            // the name box before, the first chosen path after Execute
  std::vector<std::string> Files;  // every chosen path, in the dialog's order

  // Shows the dialog through `modal`. True when the user confirmed a choice; FileName and Files
  // then hold it. A cancel leaves both as they were.
  bool Execute(Modal& modal);

  FileDialogRequest Request() const;
};

}  // namespace ferrovane
