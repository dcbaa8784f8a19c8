// The main thread's probe for the window benchmarks (bench/window-vs-nogui for the main
// window, bench/search-window-vs-nogui for the search window). In a build
// with the benchmarks, the environment variable KORVALIN_MAIN_THREAD_GAPS names a file:
// the window then records the time from the process start to its first paint and, from
// that paint on, each interval between the ticks of a 16 ms timer on the main thread (a
// tick that comes late shows how long the main thread was busy) until the window is
// hidden (its close begins so). The figures are written
// when the application quits or the window goes, whichever comes first:
//
//     first_paint_ms=N
//     interval_us=N        (one line per tick)
//
// With KORVALIN_BENCH_CLOSE_AFTER_SCAN=1 as well, the window closes (as Exit does) once
// it shows the end of a scan (the search window: of its searches), so that a run of
// "korvalin /SCAN DIR" ends by itself (the probe says so, ClosesAfterScan, and the window
// connects its close). The
// file is replaced, never written through a link at its place. Without the variable, or in
// a build without benchmarks, nothing is recorded.
//
// Threads: main thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

class QWidget;

class TMainThreadGapProbe : public QObject
{
public:
  static constexpr int cTickMs = 16;

  // The probe of pWindow when the benchmark asks for one (it is a child of the window),
  // else nil. Run before the window is first shown.
  static TMainThreadGapProbe* InstallIfAsked(QWidget* pWindow);
  ~TMainThreadGapProbe() override;

  // The window is to close once it shows the end of a scan.
  bool ClosesAfterScan() const { return fClosesAfterScan; }

  // Milliseconds from the process start to now (by the kernel's record of the start).
  static int64_t MsSinceProcessStart();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  TMainThreadGapProbe(QWidget* pWindow, const QString& pTarget);
  void Tick();
  // Writes the figures once; a failure goes to the debug log.
  void Finish();

  QString fTarget;
  QTimer fTimer;
  QElapsedTimer fSinceTick;
  int64_t fFirstPaintMs = -1;
  std::vector<int64_t> fIntervalsUs;
  bool fFinished = false;
  bool fClosesAfterScan = false;
};
