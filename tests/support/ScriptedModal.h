#pragma once
// Test double of the modal interface: records every message and question, answers from queues.
// An unexpected question (nothing queued) fails the test loudly instead of blocking.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modal/Modal.h"

namespace ferrovane::test {

class ScriptedModal : public Modal {
 public:
  void ShowMessage(const std::string& text) override;
  int AskChoice(const std::string& message, const std::vector<std::string>& captions) override;
  std::optional<std::string> PickFolder(const std::string& title,
                                        const std::string& startFolder) override;
  std::vector<std::string> PickPaths(const FileDialogRequest& request) override;
  void BeginBusy() override;
  void EndBusy() override;

  // Called with each message after it is recorded, while the "box" is open: a real box runs an
  // event loop there, which a test may stand in for.
  std::function<void(const std::string&)> onMessage;

  // Answers, taken in order.
  std::deque<int> choices;
  std::deque<std::optional<std::string>> folders;
  std::deque<std::vector<std::string>> paths;

  // What the command showed or asked.
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::string> folderTitles;
  std::vector<std::string> folderStarts;
  std::vector<FileDialogRequest> pathRequests;
  int busyDepth = 0;    // 0 again once every busy scope has ended
  int busyEntered = 0;  // how often the busy cursor was set
};

}  // namespace ferrovane::test
