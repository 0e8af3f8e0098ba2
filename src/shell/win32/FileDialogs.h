#pragma once
// The shell's two pickers: the folder browser (SHBrowseForFolderW rooted at the desktop, files
// shown, no new-folder button) and the file-open dialog (IFileOpenDialog, the request's options
// as FOS_* flags). Both return UTF-8 paths.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "modal/Modal.h"

namespace ferrovane::win32 {

// The chosen folder's or file's full path; nothing when cancelled. Opens with `startFolder`
// selected when it is an existing folder.
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& startFolder);

// The chosen paths in the dialog's order; empty when cancelled.
std::vector<std::string> ShowFileOpenDialog(HWND owner, const FileDialogRequest& request);

// The FOS_* options of a request, on top of the dialog's own.
DWORD FileDialogOptions(const FileDialogRequest& request, DWORD own);

}  // namespace ferrovane::win32
