/*
 * Times a window's first paint and then how regularly the main thread serves a timer. An event
 * filter on the window starts the timer at the first paint and stops it when the window hides;
 * each tick appends one interval to a vector in memory, and the text is built only at the end.
 * That end comes from aboutToQuit or from the destructor, and a flag lets the first of them alone
 * do the writing.
 */
#include "gui/foundation/Qiv.UI.GapProbe.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/logging/Qiv.Debug.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <ctime>
#include <exception>
#include <unistd.h>

TMainThreadGapProbe* TMainThreadGapProbe::InstallIfAsked(QWidget* pWindow)
{
#ifdef KORVALIN_BENCH_PROBES
  const QString lTarget = qEnvironmentVariable("KORVALIN_MAIN_THREAD_GAPS");
  if (!lTarget.isEmpty() && pWindow)
    return new TMainThreadGapProbe(pWindow, lTarget);
#else
  Q_UNUSED(pWindow);
#endif
  return nullptr;
}

TMainThreadGapProbe::TMainThreadGapProbe(QWidget* pWindow, const QString& pTarget)
    : QObject(pWindow)
    , fTarget(pTarget)
{
  // Room for 65536 ticks, about 17 minutes at 16 ms, so that the vector does not have to grow and
  // copy itself during a measurement of that length.
  fIntervalsUs.reserve(1 << 16);
  fTimer.setTimerType(Qt::PreciseTimer);
  fTimer.setInterval(cTickMs);
  QObject::connect(&fTimer, &QTimer::timeout, this, [this] { Tick(); });
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { Finish(); });
  pWindow->installEventFilter(this);
  fClosesAfterScan = qEnvironmentVariable("KORVALIN_BENCH_CLOSE_AFTER_SCAN") == QLatin1String("1");
}

TMainThreadGapProbe::~TMainThreadGapProbe()
{
  Finish();
}

int64_t TMainThreadGapProbe::MsSinceProcessStart()
{
  // Field 22 of /proc/self/stat: the start in clock ticks since boot; the name in field 2
  // is in parentheses and may hold blanks, so the fields are counted after its last ")".
  QFile lStat(QStringLiteral("/proc/self/stat"));
  if (!lStat.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray lText = lStat.read(4096);
  const qsizetype lNameEnd = lText.lastIndexOf(')');
  if (lNameEnd < 0)
    return -1;
  const QList<QByteArray> lFields = lText.mid(lNameEnd + 2).split(' ');
  // After the name come the fields 3, 4, ...: the start is the 20th of them.
  bool lOk = false;
  const int64_t lStartTicks = lFields.size() > 19 ? lFields[19].toLongLong(&lOk) : 0;
  const long lTicksPerSecond = sysconf(_SC_CLK_TCK);
  timespec lNow{};
  if (!lOk || lTicksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &lNow) != 0)
    return -1;
  const int64_t lNowMs = int64_t(lNow.tv_sec) * 1000 + lNow.tv_nsec / 1000000;
  // With 100 ticks per second, a start at 12345 ticks is 123450 ms after boot; at 125000 ms the
  // result is 1550.
  return lNowMs - lStartTicks * 1000 / lTicksPerSecond;
}

bool TMainThreadGapProbe::eventFilter(QObject*, QEvent* pEvent)
{
  if (fFirstPaintMs < 0 && pEvent->type() == QEvent::Paint) {
    fFirstPaintMs = MsSinceProcessStart();
    fSinceTick.start();
    fTimer.start();
  } else if (pEvent->type() == QEvent::Hide) {
    // What the window does once it is no longer on screen (its close) is nobody's wait.
    fTimer.stop();
  }
  // False passes the event on: the probe only watches, and it sees the paint before the window has
  // handled it.
  return false;
}

void TMainThreadGapProbe::Tick()
{
  fIntervalsUs.push_back(fSinceTick.nsecsElapsed() / 1000);
  fSinceTick.start();
}

void TMainThreadGapProbe::Finish()
{
  if (fFinished)
    return;
  // Set before the write, so a failed write is not tried again by the destructor.
  fFinished = true;
  fTimer.stop();
  QByteArray lText = "first_paint_ms=" + QByteArray::number(qlonglong(fFirstPaintMs)) + '\n';
  for (const int64_t lInterval : fIntervalsUs)
    lText += "interval_us=" + QByteArray::number(qlonglong(lInterval)) + '\n';
  // Finish also runs from the destructor, where an exception that got out would end the program.
  try {
    TReportFile lFile(fTarget, TReportFile::TKind::Replace, 0644);
    lFile.Write(lText.constData(), lText.size());
    lFile.Commit();
  } catch (const std::exception& lError) {
    TDebug::Log(QStringLiteral("TMainThreadGapProbe: ") + ExceptionMessage(lError));
  }
}
