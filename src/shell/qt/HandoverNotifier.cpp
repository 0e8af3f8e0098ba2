#include "shell/qt/HandoverNotifier.h"

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace ferrovane {

HandoverNotifier::HandoverNotifier(PumpHandover& handover, QObject* parent)
    : QObject(parent), handover_(handover) {
#ifdef Q_OS_WIN
  notifier_ = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(handover_.WakeHandle()), this);
  connect(notifier_, &QWinEventNotifier::activated, this, [this] { handover_.Pump(); });
#else
  notifier_ = new QSocketNotifier(static_cast<qintptr>(handover_.WakeHandle()),
                                  QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { handover_.Pump(); });
#endif
}

}  // namespace ferrovane
