#include "tests/fileops/ZipOutputTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZipOutputTest;

namespace {

// Work items of one operation add to the one container at the same time: each source
// becomes one entry and is reported once, after the archive is written.
TEST(ZipOutputConcurrencyTest, ConcurrentAddsMakeOneEntryAndOneReportEach)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lBase = lFolder.path() + QStringLiteral("/zip-concurrent");
  constexpr int cPerThread = 40;
  std::map<QString, QByteArray> lExpected;
  QList<QStringList> lSourcesOf(cThreads);
  for (int t = 0; t < cThreads; ++t)
    for (int i = 0; i < cPerThread; ++i) {
      const QString lName = QStringLiteral("t%1/f%2.txt").arg(t).arg(i);
      const QByteArray lData = lName.toUtf8().repeated(i + 1);
      ASSERT_TRUE(WriteZipSource(lBase + QStringLiteral("/src/") + lName, lData));
      lSourcesOf[t].append(lBase + QStringLiteral("/src/") + lName);
      lExpected[lName] = lData;
    }
  const int lLevel = int(lBase.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()) + 1;
  TZipResults lResults;
  const Ref<IQivZIP> lZip = Make<TFileOperationsZip>(ZipSettings(lBase + QStringLiteral("/out.zip"), lResults, lLevel));
  RunOnThreads(cThreads, [&](int pThread) {
    for (const QString& lSource : lSourcesOf[pThread]) {
      const Ref<IHierarchicalObject> lItem = ZipItemAt(lSource);
      const QString lPathInZip = TFileOperationsZip::PathInZip(lSource, lLevel);
      if (lZip->CanAdd(lItem, lPathInZip))
        lZip->AddFile(lItem, nullptr, lPathInZip);
    }
  });
  EXPECT_TRUE(lResults.BySource().empty()); // nothing is reported before the archive is written
  Make<TWriteZipFileWorkItem>(lZip)->DoWork();
  EXPECT_EQ(lResults.CountOnceEach(true), cThreads * cPerThread);
  EXPECT_EQ(ReadArchive(lBase + QStringLiteral("/out.zip")), lExpected);
  RemoveTreeAt(EncodeFileName(lBase));
}

} // namespace
