// The file list's background work under concurrent use (also run under ThreadSanitizer):
// file sizes and counts made on many workers while their rows go and the list is refilled,
// and searches started and stopped again and again while rows are added beside them; what
// is left equals the folders as find sees them.
#include "gui/shell/QivControls.FileList.h"
#include "platform/Platform.FileNames.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for the list's background work; never a measure of speed.
constexpr int cFileListConcurrencyGuardMs = 120000;

// pFolders folders of pFiles files each below pRoot; the file i of a folder has i + 1 bytes.
void MakeFolders(const QString& pRoot, int pFolders, int pFiles)
{
  for (int f = 0; f < pFolders; ++f) {
    const QString lFolder = pRoot + u"/f%1"_s.arg(f);
    ASSERT_TRUE(QDir().mkpath(lFolder + u"/deeper"_s));
    for (int i = 0; i < pFiles; ++i) {
      QFile lFile(lFolder + (i % 2 ? u"/deeper"_s : QString()) + u"/file%1.dat"_s.arg(i));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(QByteArray(i + 1, 'x'));
    }
  }
}

} // namespace

TEST(FileListConcurrency, FolderTotalsRaceWithRemovalsAndRefreshes)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  constexpr int cFolders = 24;
  constexpr int cFiles = 40;
  MakeFolders(lDir.path(), cFolders, cFiles);
  TQivFileList lList;
  QAbstractItemModelTester lTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (int lRound = 0; lRound < 6; ++lRound) {
    for (int f = 0; f < cFolders; ++f)
      lList.Add(lDir.filePath(u"f%1/"_s.arg(f)));
    lList.CalculateAllFileData();
    // Rows go and the list is refilled while their totals are still being made.
    for (int lRow = lList.Model()->Count() - 1; lRow >= 0; lRow -= 3)
      lList.RemoveItem(lRow);
    if (lRound % 2)
      lList.FullRefresh();
    else
      lList.Clear();
  }
  lList.Clear();
  for (int f = 0; f < cFolders; ++f)
    lList.Add(lDir.filePath(u"f%1/"_s.arg(f)));
  QSignalSpy lLoaded(&lList, &TQivCustomFileList::FileDataLoaded);
  lList.CalculateAllFileData();
  while (lLoaded.count() < cFolders)
    ASSERT_TRUE(lLoaded.wait(cFileListConcurrencyGuardMs));
  ASSERT_EQ(lList.Model()->Count(), cFolders);
  for (int lRow = 0; lRow < cFolders; ++lRow) {
    EXPECT_EQ(lList.FileCount(lRow), cFiles);
    EXPECT_EQ(lList.FileSize(lRow), cFiles * (cFiles + 1) / 2);
  }
}

TEST(FileListConcurrency, SearchesStartedAndStoppedBesideAdditions)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  constexpr int cFolders = 30;
  constexpr int cFiles = 60;
  MakeFolders(lDir.path(), cFolders, cFiles);
  TQivFileList lList;
  QAbstractItemModelTester lTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lList.SearchOptions().SetFilter(u"*.dat"_s);
  for (int lRound = 0; lRound < 10; ++lRound) {
    lList.Search(lDir.path());
    // A second walk beside the first on the same pool, and rows added by hand meanwhile.
    lList.Search(lDir.filePath(u"f%1"_s.arg(lRound)));
    lList.Add(lDir.filePath(u"f%1/file0.dat"_s.arg(lRound)));
    QCoreApplication::processEvents();
    lList.Stop();
    lList.Clear();
  }
  QSignalSpy lEnd(&lList, &TQivFileList::EndSearch);
  lList.Search(lDir.path());
  ASSERT_TRUE(lEnd.wait(cFileListConcurrencyGuardMs));
  QSet<QString> lExpected;
  for (int f = 0; f < cFolders; ++f)
    for (int i = 0; i < cFiles; ++i)
      lExpected.insert(lDir.filePath(u"f%1"_s.arg(f)) + (i % 2 ? u"/deeper"_s : QString()) + u"/file%1.dat"_s.arg(i));
  const QStringList lPaths = lList.Paths();
  EXPECT_EQ(QSet<QString>(lPaths.begin(), lPaths.end()), lExpected);
  EXPECT_EQ(lPaths.size(), lExpected.size()); // each hit once
}
