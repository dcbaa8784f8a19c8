// The charts as an assistive program reads them: over AT-SPI, from another process
// (scripts/atspi-dump with pyatspi), while this program's event loop answers. Runs under
// scripts/run-on-atspi (label atspi).
#include "tests/charts/ChartSamples.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The accessible tree of this program as the dump prints it ("role<TAB>name" a line), or an
// empty list with the dump's complaint in pError.
QStringList AtspiChartTreeOfThisProgram(QString& pError)
{
  QProcess lDump;
  lDump.setProgram(QStringLiteral("/usr/bin/python3"));
  lDump.setArguments({QStringLiteral(KORVALIN_ATSPI_DUMP), QString::number(QCoreApplication::applicationPid())});
  QEventLoop lLoop;
  QObject::connect(&lDump, &QProcess::finished, &lLoop, &QEventLoop::quit);
  QObject::connect(&lDump, &QProcess::errorOccurred, &lLoop, &QEventLoop::quit);
  // The dump gives up after its own 20 s; this is only the upper bound behind it.
  QTimer::singleShot(120000, &lLoop, &QEventLoop::quit);
  lDump.start();
  lLoop.exec();
  if (lDump.state() != QProcess::NotRunning) {
    lDump.kill();
    lDump.waitForFinished();
  }
  pError = QString::fromUtf8(lDump.readAllStandardError());
  if (lDump.exitStatus() != QProcess::NormalExit || lDump.exitCode() != 0)
    return {};
  QStringList lLines;
  for (const QString& lLine : QString::fromUtf8(lDump.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (!lLine.trimmed().isEmpty())
      lLines.append(lLine.trimmed());
  return lLines;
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
    const QStringList lTree = AtspiChartTreeOfThisProgram(lError);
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
