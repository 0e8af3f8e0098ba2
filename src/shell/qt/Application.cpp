#include "shell/qt/Application.h"

#include <exception>

namespace ferrovane {

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (errorReport_ != nullptr) errorReport_->ShowMessage(error.what());
  }
  return false;
}

}  // namespace ferrovane
