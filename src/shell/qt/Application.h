#pragma once
#include <QApplication>

#include "modal/Modal.h"

namespace ferrovane {

// The application object. An error that leaves an event handler uncaught is shown with its text
// and the program runs on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}
  void setErrorReport(Modal* modal) { errorReport_ = modal; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Modal* errorReport_ = nullptr;
};

}  // namespace ferrovane
