// The charts as an assistive program reads them: over AT-SPI, from another process
// (scripts/atspi-dump with pyatspi), while this program's event loop answers. Runs under
// scripts/run-on-atspi (label atspi).
#include "tests/charts/ChartSamples.h"
#include "tests/ui/AtspiDump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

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
