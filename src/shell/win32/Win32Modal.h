#pragma once
// The modal interface in Win32: MessageBoxW with the program's box title, the two-answer
// question, the shell's folder browser rooted at the desktop, the file-open dialog, and the
// busy cursor. Each dialog is owned by the window set as owner (the main window).

#include <windows.h>

#include <string>

#include "modal/Modal.h"

namespace ferrovane::win32 {

class Win32Modal : public Modal {
 public:
  explicit Win32Modal(std::string title) : FTitle(std::move(title)) {}

  void SetOwner(HWND owner) { FOwner = owner; }

  void ShowMessage(const std::string& text) override;
  int AskChoice(const std::string& message, const std::vector<std::string>& captions) override;
  std::optional<std::string> PickFolder(const std::string& title,
                                        const std::string& startFolder) override;
  std::vector<std::string> PickPaths(const FileDialogRequest& request) override;
  void BeginBusy() override;
  void EndBusy() override;

 private:
  // The owner of a box: the active window of the program when it has one (a settings window's
  // message belongs to it), else the main window.
  HWND Owner() const;

  std::string FTitle;
  HWND FOwner = nullptr;
};

}  // namespace ferrovane::win32
