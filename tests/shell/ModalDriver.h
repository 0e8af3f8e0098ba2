#pragma once
// Acts on the next modal window as soon as it is shown, as a user would.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ferrovane::test {

inline void WhenModalShows(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

}  // namespace ferrovane::test
