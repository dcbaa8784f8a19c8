// The folder list's work items under concurrent use (also run under ThreadSanitizer):
// refreshes that cancel fills still running, folders changed while they are read, and the
// rows that end up equal to the folder.
#include "platform/Platform.FileNames.h"
#include "shell/Qiv.Shell.Controls.ShellList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Upper bound for the list's background work; never a measure of speed.
constexpr int cConcurrencyGuardMs = 60000;

QSet<QByteArray> RowNames(const TQivShellList& pList)
{
  QSet<QByteArray> lNames;
  for (int i = 0; i < pList.Model()->Count(); ++i)
    lNames.insert(pList.Model()->Item(i).NameBytes);
  return lNames;
}

QSet<QByteArray> FolderNames(const QString& pFolder)
{
  QSet<QByteArray> lNames;
  for (const QString& lName : QDir(pFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    lNames.insert(EncodeFileName(lName));
  return lNames;
}

} // namespace

TEST(ShellListConcurrency, RefreshesCancelRunningFillsAndTheRowsEndEqualToTheFolder)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (int i = 0; i < 1500; ++i) {
    QFile lFile(lDir.filePath(QStringLiteral("f%1.txt").arg(i)));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  TQivShellList lList;
  QAbstractItemModelTester lTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lList.resize(400, 300);
  lList.show();
  // Another thread changes the folder while the list reads and fills it.
  std::atomic<bool> lStop{false};
  std::thread lWriter([&] {
    for (int i = 0; i < 400 && !lStop.load(); ++i) {
      const QString lPath = lDir.filePath(QStringLiteral("w%1.dat").arg(i % 40));
      if (i % 2 == 0) {
        QFile lFile(lPath);
        if (lFile.open(QIODevice::WriteOnly))
          lFile.write("data");
      } else
        QFile::remove(lDir.filePath(QStringLiteral("w%1.dat").arg((i + 13) % 40)));
    }
  });
  for (int lRound = 0; lRound < 8; ++lRound) {
    lList.SetPath(lDir.path()); // each refresh cancels the fills of the one before
    QCoreApplication::processEvents();
  }
  lWriter.join();
  lStop = true;
  // Settled: one more reconciliation after the last change, then every row filled.
  QSignalSpy lFilled(&lList, &TQivShellList::ItemsFilled);
  lList.SmartRefresh();
  while (lList.IsPopulating() || lList.IsFilling())
    ASSERT_TRUE(lFilled.wait(cConcurrencyGuardMs));
  EXPECT_EQ(RowNames(lList), FolderNames(lDir.path()));
  for (int i = 0; i < lList.Model()->Count(); ++i)
    EXPECT_TRUE(lList.Model()->Item(i).Initialized) << lList.Model()->Item(i).NameBytes.constData();
}
