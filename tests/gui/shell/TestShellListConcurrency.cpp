// The folder list's work items under concurrent use (also run under ThreadSanitizer):
// refreshes that cancel fills still running, folders changed while they are read, and the
// rows that end up equal to the folder; Computer refreshed while its drives are read.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.FileNames.h"
#include "tests/gui/shell/ShellListTestSupport.h"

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

// Computer refreshed again and again while its drives are read, their space changes and one
// of them hangs: no drive is read twice at once, the hung one never holds the others, and
// every row ends with the space its drive answers last.
TEST(ShellListConcurrency, ComputerRefreshedWhileItsDrivesAreReadReadsEachDriveOnceAtATime)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QStringList lPoints;
  for (int i = 0; i < 8; ++i) {
    lPoints.push_back(lDir.filePath(QStringLiteral("drive%1").arg(i)));
    ASSERT_TRUE(QDir().mkpath(lPoints.back()));
  }
  const QString lStuck = lDir.filePath(QStringLiteral("stuck"));
  ASSERT_TRUE(QDir().mkpath(lStuck));
  TFakeMounts lDrives(lPoints);
  lDrives.Mount(lStuck, QStringLiteral("cifs"));
  lDrives.SetSpace(lStuck, 7 * cDriveGiB, 3 * cDriveGiB);
  lDrives.Hang(lStuck);
  for (const QString& lPoint : lPoints)
    lDrives.SetSpace(lPoint, cDriveGiB, 0);
  TQivShellList lList;
  QAbstractItemModelTester lTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lList.resize(400, 300);
  lList.show();
  lDrives.ServeTo(lList);
  lList.SpaceTimeLimit = 20; // the list's own timer; the test waits on its signals only
  lList.SetSpecialFolder(SF_DRIVES);
  // Another thread changes the drives' space while the list reads it.
  std::thread lWriter([&] {
    for (int i = 0; i < 400; ++i)
      lDrives.SetSpace(lPoints[i % lPoints.size()], (2 + i) * cDriveGiB, i * cDriveMiB);
  });
  for (int lRound = 0; lRound < 8; ++lRound) {
    if (lRound % 2 == 0)
      lList.FullRefresh();
    else
      lList.SmartRefresh();
    QCoreApplication::processEvents();
  }
  lWriter.join();
  for (int i = 0; i < lPoints.size(); ++i)
    lDrives.SetSpace(lPoints[i], (100 + i) * cDriveGiB, i * cDriveGiB);
  // Settled: read once more after the last change; every drive that answers has its space.
  lList.SmartRefresh();
  const auto lAnswered = [&] {
    if (lList.IsPopulating() || lList.IsFilling() || lList.Model()->Count() != lPoints.size() + 1)
      return false;
    for (int i = 0; i < lPoints.size(); ++i)
      if (DriveRowValue(lList, lPoints[i], TShellColumns::FullCapacity()).toLongLong() != (100 + i) * cDriveGiB ||
          DriveRowValue(lList, lPoints[i], TShellColumns::FreeSize()).toLongLong() != i * cDriveGiB)
        return false;
    return true;
  };
  ASSERT_TRUE(WaitUntilFilled(lList, lAnswered));
  EXPECT_FALSE(DriveRowValue(lList, lStuck, TShellColumns::FullCapacity()).isValid());
  EXPECT_EQ(lDrives.Readings(lStuck), 1);

  // It answers: its space comes, and it is read once more for the refreshes it missed.
  lDrives.Release();
  ASSERT_TRUE(WaitUntilFilled(lList, [&] {
    return !lList.IsFilling() && DriveRowValue(lList, lStuck, TShellColumns::FullCapacity()).isValid();
  }));
  EXPECT_EQ(DriveRowValue(lList, lStuck, TShellColumns::FullCapacity()).toLongLong(), 7 * cDriveGiB);
  EXPECT_EQ(DriveRowValue(lList, lStuck, TShellColumns::FreeSize()).toLongLong(), 3 * cDriveGiB);
  EXPECT_EQ(lDrives.MostAtOnce(), 1);
  ASSERT_TRUE(WaitUntilFilled(lList, [&] { return !lList.IsFilling() && lDrives.Readings(lStuck) >= 2; }));
  EXPECT_EQ(lDrives.Readings(lStuck), 2);
}
