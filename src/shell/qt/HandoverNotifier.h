#pragma once
// Serves a PumpHandover from the Qt event loop: the main window's loop and the pending-event
// processing of a script run's wait both run the waiting jobs, on the main thread.

#include <QObject>

#include "watch/MainThreadHandover.h"

#ifdef Q_OS_WIN
class QWinEventNotifier;
#else
class QSocketNotifier;
#endif

namespace ferrovane {

class HandoverNotifier : public QObject {
  Q_OBJECT

 public:
  // Create it on the main thread; `handover` must outlive it.
  explicit HandoverNotifier(PumpHandover& handover, QObject* parent = nullptr);

 private:
  PumpHandover& handover_;
#ifdef Q_OS_WIN
  QWinEventNotifier* notifier_;
#else
  QSocketNotifier* notifier_;
#endif
};

}  // namespace ferrovane
