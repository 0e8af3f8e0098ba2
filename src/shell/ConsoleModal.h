#pragma once
// The modal interface without a screen: messages go to standard error, questions and file
// dialogs are answered as a user closing them would.

#include <ostream>

#include "modal/Modal.h"

namespace ferrovane {

class ConsoleModal : public Modal {
 public:
  explicit ConsoleModal(std::ostream& messages) : messages_(messages) {}

  void ShowMessage(const std::string& text) override;
  int AskChoice(const std::string& message, const std::vector<std::string>& captions) override;
  std::optional<std::string> PickFolder(const std::string& title,
                                        const std::string& startFolder) override;
  std::vector<std::string> PickPaths(const FileDialogRequest& request) override;
  void BeginBusy() override {}
  void EndBusy() override {}

 private:
  std::ostream& messages_;
};

}  // namespace ferrovane
