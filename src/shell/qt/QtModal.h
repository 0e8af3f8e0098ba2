#pragma once
// The modal interface shown with real Qt dialogs.

#include <QString>

#include "modal/Modal.h"

class QWidget;

namespace ferrovane {

class QtModal : public Modal {
 public:
  explicit QtModal(QString title) : title_(std::move(title)) {}
  void setParentWindow(QWidget* parent) { parent_ = parent; }

  void ShowMessage(const std::string& text) override;
  int AskChoice(const std::string& message, const std::vector<std::string>& captions) override;
  std::optional<std::string> PickFolder(const std::string& title,
                                        const std::string& startFolder) override;
  std::vector<std::string> PickPaths(const FileDialogRequest& request) override;
  void BeginBusy() override;
  void EndBusy() override;

 private:
  QString title_;
  QWidget* parent_ = nullptr;
};

}  // namespace ferrovane
