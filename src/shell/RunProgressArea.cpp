/*
 * Shows a waiting run's tally, elapsed time and Cancel button. Begin opens a LogFollower and
 * resets the display, Refresh polls it and End drops it, so a set FLog marks a run in progress. A
 * cancel is only recorded as a flag here; ending the run is left to whoever reads CancelRequested.
 */
#include "shell/RunProgressArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>

namespace ferrovane {
namespace {

constexpr int kBarWidth = 50;
constexpr int kFiguresWidth = 110;
constexpr int kElapsedWidth = 40;

}  // namespace

QString TallyText(const TransferTally& tally) {
  const QString files =
      tally.files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(tally.files);
  // Exact below 1000, then one decimal: 3400000 gives "3.4 MB".
  const QString bytes = tally.bytes < 1000
                            ? QStringLiteral("%1 bytes").arg(tally.bytes)
                            : QLocale::c().formattedDataSize(static_cast<qint64>(tally.bytes), 1,
                                                             QLocale::DataSizeSIFormat);
  return files + QStringLiteral(", ") + bytes;
}

QString ElapsedTimeText(qint64 milliseconds) {
  // Part seconds are cut off: 3723999 ms gives 3723 s, so h = 1, m = 62 % 60 = 2, s = 3, shown as
  // "1:02:03".
  const qint64 seconds = milliseconds / 1000;
  const qint64 h = seconds / 3600;
  const qint64 m = seconds / 60 % 60;
  const qint64 s = seconds % 60;
  const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s))
               : QStringLiteral("%1:%2").arg(m).arg(two(s));
}

RunProgressArea::RunProgressArea(QWidget* parent) : QWidget(parent) {
  setObjectName("RunProgress");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  FBar = new QProgressBar(this);
  FBar->setObjectName("RunProgressBar");
  FBar->setRange(0, 0);  // busy: how much is left is not known
  FBar->setTextVisible(false);
  FBar->setFixedWidth(kBarWidth);
  FFigures = new QLabel(this);
  FFigures->setObjectName("RunProgressFigures");
  FFigures->setMinimumWidth(kFiguresWidth);
  FElapsed = new QLabel(this);
  FElapsed->setObjectName("RunProgressElapsed");
  FElapsed->setMinimumWidth(kElapsedWidth);
  FCancel = new QToolButton(this);
  FCancel->setObjectName("RunProgressCancel");
  FCancel->setText("Cancel");
  FCancel->setToolTip("End the running transfer (Esc)");
  FCancel->setAutoRaise(true);
  layout->addWidget(FBar);
  layout->addWidget(FFigures);
  layout->addWidget(FElapsed);
  layout->addWidget(FCancel);
  connect(FCancel, &QToolButton::clicked, this, [this] { RequestCancel(); });
  hide();
}

RunProgressArea::~RunProgressArea() = default;

void RunProgressArea::Begin(const std::string& logPath) {
  FLog = std::make_unique<LogFollower>(logPath);
  // A flag left set by the previous run would freeze the figures and make RequestCancel ignore the
  // new run.
  FCancelRequested = false;
  FCancel->setEnabled(true);
  FClock.start();
  FFigures->setText(TallyText({}));
  FElapsed->setText(ElapsedTimeText(0));
}

void RunProgressArea::Refresh() {
  if (!FLog) return;
  // After a cancel the log is not polled, so "Cancelling..." stays while the clock runs on.
  if (!FCancelRequested) FFigures->setText(TallyText(FLog->Poll()));
  FElapsed->setText(ElapsedTimeText(FClock.elapsed()));
}

void RunProgressArea::End() {
  // The cancel flag keeps its value, so CancelRequested still answers for the ended run until the
  // next Begin.
  FLog.reset();
}

void RunProgressArea::RequestCancel() {
  // The Escape shortcut lands here as well as the button, so repeats and calls without a run must
  // do nothing.
  if (!FLog || FCancelRequested) return;
  FCancelRequested = true;
  FCancel->setEnabled(false);
  FFigures->setText("Cancelling...");
}

QString RunProgressArea::FiguresText() const {
  return FFigures->text();
}

QString RunProgressArea::ElapsedText() const {
  return FElapsed->text();
}

}  // namespace ferrovane
