// The charts and maps as an assistive program reads them: over AT-SPI, from another process
// (scripts/atspi-dump with pyatspi), while this program's event loop answers. Runs under
// scripts/run-on-atspi (label atspi).
#include "gui/charts/Qiv.UI.Charting.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "tests/charts/ChartPresenterSamples.h"
#include "tests/charts/ChartSamples.h"
#include "tests/gui/foundation/AtspiDump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Waits (on the map's events) until the picture of its last request is shown and nothing
// more is laid out: a picture of an earlier size may come first, and the one that replaces
// it must not land while the dump reads the cells. A picture asked for by a pending paint is
// asked for here. False when the map stays busy for the upper bound.
bool WaitForTheLastPicture(TTreemapChart& pMap)
{
  QEventLoop lLoop;
  QObject::connect(&pMap, &TTreemapChart::PictureTaken, &lLoop, &QEventLoop::quit);
  QObject::connect(&pMap, &TTreemapChart::RequestEnded, &lLoop, &QEventLoop::quit);
  QTimer lBound;
  lBound.setSingleShot(true);
  QObject::connect(&lBound, &QTimer::timeout, &lLoop, &QEventLoop::quit);
  lBound.start(60000);
  for (;;) {
    if (pMap.CacheInvalid())
      pMap.Render();
    if (pMap.ItemsInFlight() == 0 && !pMap.HasQueuedRequest() &&
        pMap.CurrentLogicalTime() == pMap.LatestLogicalTime() && !pMap.Cells().isEmpty())
      return true;
    if (!lBound.isActive())
      return false;
    lLoop.exec();
  }
}

// Waits until the window is on the screen and the chart has been painted at the size it
// has then: its segments are laid out for that size, and a resize still to come (which lays
// them out anew, their accessible objects gone) must not land while the dump reads them.
// False when that does not happen within the upper bound.
bool WaitForTheChartShown(QWidget& pWindow, TQivBaseChart& pChart)
{
  // The size of the chart's last paint; invalid after a resize.
  class TPaintWatch : public QObject
  {
  public:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
      if (pEvent->type() == QEvent::Resize)
        Painted = QSize();
      else if (pEvent->type() == QEvent::Paint)
        Painted = static_cast<QWidget*>(pObject)->size();
      return false;
    }
    QSize Painted;
  } lWatch;
  pChart.installEventFilter(&lWatch);
  const bool lShown = QTest::qWaitForWindowExposed(&pWindow, 60000) &&
                      QTest::qWaitFor([&] { return lWatch.Painted == pChart.size(); }, 60000);
  pChart.removeEventFilter(&lWatch);
  return lShown;
}

} // namespace

TEST(ChartAtspiTest, TheDumpListsThePieSlicesAndTheBarsByKey)
{
  const struct
  {
    const char* Kind;
    std::vector<const char*> Keys;
  } lCases[] = {
      {"pie", {".mkv", ".iso", ".jpg", ".pdf", ".zip", "Others"}},
      {"bar-horizontal", {".mkv", ".iso", ".jpg", ".pdf", ".zip", ".txt", ".ini"}},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Kind);
    const std::unique_ptr<QDialog> lWindow = SampleChartWindow(QString::fromLatin1(lCase.Kind));
    lWindow->show();
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    EXPECT_TRUE(lTree.contains(QStringLiteral("chart\t/home/sample (Size)")))
        << qPrintable(lTree.join(QLatin1Char('\n')));
    for (const char* lKey : lCase.Keys)
      EXPECT_TRUE(lTree.contains(QStringLiteral("list item\t") + QString::fromLatin1(lKey)))
          << lKey << "\n"
          << qPrintable(lTree.join(QLatin1Char('\n')));
    lWindow->close();
  }
}

// The views of the main window over a scanned tree: the age-of-files bars by interval, the
// extension map's cells by their captions.
TEST(ChartAtspiTest, TheDumpListsTheAgeIntervalsAndTheExtensionCells)
{
  {
    const std::unique_ptr<QDialog> lWindow = SampleScannedChartWindow(QStringLiteral("age-of-files"));
    ASSERT_TRUE(lWindow) << "the sample tree could not be made";
    auto* lChart = lWindow->findChild<TQivBaseChart*>();
    ASSERT_TRUE(lChart);
    lWindow->show();
    ASSERT_TRUE(WaitForTheChartShown(*lWindow, *lChart));
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    for (const char* lInterval :
         {"1 day", "1 day - 1 week", "1 week - 1 month", "1 month - 6 months", "6 months - 1 year", "> 2 years"})
      EXPECT_TRUE(lTree.contains(QStringLiteral("list item\t") + QString::fromLatin1(lInterval)))
          << lInterval << "\n"
          << qPrintable(lTree.join(QLatin1Char('\n')));
    lWindow->close();
  }
  const std::unique_ptr<QDialog> lWindow = SampleScannedChartWindow(QStringLiteral("extensions-map"));
  ASSERT_TRUE(lWindow) << "the sample tree could not be made";
  auto* lMap = lWindow->findChild<TTreemapChart*>();
  ASSERT_TRUE(lMap);
  lWindow->show();
  ASSERT_TRUE(WaitForTheLastPicture(*lMap));
  QString lError;
  const QStringList lTree = AtspiTreeOfThisProgram(lError);
  ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
  for (const TTreemapChart::TCell& lCell : lMap->Cells())
    EXPECT_TRUE(lTree.contains(QStringLiteral("list item\t") + lCell.Path))
        << qPrintable(lCell.Path) << "\n"
        << qPrintable(lTree.join(QLatin1Char('\n')));
  lWindow->close();
}
