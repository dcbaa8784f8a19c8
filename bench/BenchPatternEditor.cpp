// The include and exclude pattern editor with 10,000 patterns, offscreen: the time from
// creating the editor until its first paint with the patterns in (the opening), then the
// time the main thread is busy for each scroll step through the whole list (its gaps),
// scrolling line by line and page by page. Prints the opening time and the median, p99 and
// worst gap of each way of scrolling.
//   bench_pattern_editor [PATTERNS] [--regex]
#include "classification/Qiv.PatternMatchingEx.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts the paints of the list's viewport.
class TPaintCounter : public QObject
{
public:
  int Paints = 0;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pEvent->type() == QEvent::Paint)
      ++Paints;
    return QObject::eventFilter(pWatched, pEvent);
  }
};

// Runs the event loop until the viewport has painted once more; the time it took.
double UntilPainted(TPaintCounter& pCounter, QElapsedTimer& pClock)
{
  const int lBefore = pCounter.Paints;
  while (pCounter.Paints == lBefore)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return double(pClock.nsecsElapsed()) / 1e6;
}

double Percentile(std::vector<double> pValues, double pFraction)
{
  if (pValues.empty())
    return 0;
  std::sort(pValues.begin(), pValues.end());
  const size_t lIndex = std::min(pValues.size() - 1, size_t(pFraction * double(pValues.size())));
  return pValues[lIndex];
}

void Report(const char* pName, const std::vector<double>& pGaps)
{
  std::printf("%-18s steps %6zu  median %7.2f ms  p99 %7.2f ms  worst %7.2f ms\n", pName, pGaps.size(),
              Percentile(pGaps, 0.5), Percentile(pGaps, 0.99), Percentile(pGaps, 1.0));
}

std::vector<double> Scroll(QTableView* pView, TPaintCounter& pCounter, bool pByPage)
{
  QScrollBar* lBar = pView->verticalScrollBar();
  lBar->setValue(0);
  QCoreApplication::processEvents();
  std::vector<double> lGaps;
  const int lStep = pByPage ? lBar->pageStep() : lBar->singleStep();
  for (int lValue = lStep; lValue <= lBar->maximum(); lValue += lStep) {
    QElapsedTimer lClock;
    lClock.start();
    lBar->setValue(lValue);
    lGaps.push_back(UntilPainted(pCounter, lClock));
  }
  return lGaps;
}

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication lApp(argc, argv);
  const QStringList lArgs = QCoreApplication::arguments();
  const int lCount = lArgs.size() > 1 && lArgs.at(1).toInt() > 0 ? lArgs.at(1).toInt() : 10000;
  const bool lRegEx = lArgs.contains(QStringLiteral("--regex"));

  const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  const TShellColumnId lName = TPatternTargetHelper::ToMetaData(ptaFileName);
  const TShellColumnId lPath = TPatternTargetHelper::ToMetaData(ptaFullPath);
  for (int i = 0; i < lCount; ++i) {
    if (lRegEx)
      lPatterns->Add(QStringLiteral("^file%1\\.(tmp|bak)$").arg(i), lName, ptyExclude, pcRegEx);
    else if (i % 3 == 0)
      lPatterns->Add(QStringLiteral("/data/project%1/*").arg(i), lPath, ptyExclude, pcWildcard);
    else
      lPatterns->Add(QStringLiteral("*.ext%1").arg(i), lName, ptyExclude, pcWildcard);
  }

  TPaintCounter lCounter;
  QElapsedTimer lClock;
  lClock.start();
  TPatternManagerEx lEditor;
  lEditor.View()->viewport()->installEventFilter(&lCounter);
  lEditor.resize(800, 600);
  lEditor.Assign(lPatterns);
  lEditor.show();
  const double lOpen = UntilPainted(lCounter, lClock);
  std::printf("patterns %d%s\nopen (create, load, first paint) %.1f ms\n", lCount,
              lRegEx ? " (regular expressions)" : "", lOpen);
  Report("scroll by line", Scroll(lEditor.View(), lCounter, false));
  Report("scroll by page", Scroll(lEditor.View(), lCounter, true));
  return 0;
}
