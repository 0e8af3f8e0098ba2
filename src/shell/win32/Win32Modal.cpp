#include "shell/win32/Win32Modal.h"

#include "platform/win32/Wide.h"
#include "shell/win32/ChoiceDialog.h"
#include "shell/win32/FileDialogs.h"
#include "shell/win32/Win32Ui.h"

namespace ferrovane::win32 {

HWND Win32Modal::Owner() const {
  HWND active = GetActiveWindow();
  return active != nullptr ? active : FOwner;
}

void Win32Modal::ShowMessage(const std::string& text) {
  MessageBoxW(Owner(), platform::ToWide(text).c_str(), platform::ToWide(FTitle).c_str(), MB_OK);
}

int Win32Modal::AskChoice(const std::string& message, const std::vector<std::string>& captions) {
  return ShowChoiceDialog(message, MsgDlgType::Confirmation, {MsgDlgBtn::Yes, MsgDlgBtn::No},
                          captions, Owner());
}

std::optional<std::string> Win32Modal::PickFolder(const std::string& title,
                                                  const std::string& startFolder) {
  return BrowseForFolder(Owner(), title, startFolder);
}

std::vector<std::string> Win32Modal::PickPaths(const FileDialogRequest& request) {
  return ShowFileOpenDialog(Owner(), request);
}

void Win32Modal::BeginBusy() {
  BeginBusyCursor();
}

void Win32Modal::EndBusy() {
  EndBusyCursor();
}

}  // namespace ferrovane::win32
