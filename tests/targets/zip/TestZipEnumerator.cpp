// The ZIP target's enumerators on the way a scan uses them: the root's progress estimate
// lists the top level with an enumerator of its own, then the root is reset and scans. The
// archive object is counted through the container's registration of IQivZipFile. And a
// report, which reads each folder of the archive with an enumerator of its own.
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "targets/zip/Qiv.Enumerators.ZipFiles.h"
#include "targets/zip/Qiv.ZipFile.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/ZipTestSupport.h"

#include <QFile>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The archive object, counting how often the container makes one.
class TCountedZipFile : public TQivZipFile
{
public:
  explicit TCountedZipFile(const QVariantList& pArguments)
      : TQivZipFile(pArguments)
  {
    Made.fetch_add(1);
  }
  static inline std::atomic<int> Made{0};
};

class ZipEnumerator : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    TQivGlobalContainer::RegisterType<IQivZipFile, TCountedZipFile>();
    TQivGlobalContainer::Build();
    TCountedZipFile::Made = 0;
    fZip = PathOf(QStringLiteral("a.zip"));
    QFile lFile(fZip);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(BuildRawZip({{"docs/a.txt", "alpha"}, {"docs/sub/b.txt", "beta"}, {"top.txt", "top"}}));
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  Ref<IHierarchicalEnumerator> Create(const Ref<IHierarchicalEnumerator>& pRoot) const
  {
    QString lPath = fZip;
    return TZipEnumerator::CreateForPath(lPath, THierarchicalEnumeratorOptions::Create({}, pRoot));
  }
  // The names of one pass over pEnumerator's level.
  static QStringList Names(const Ref<IHierarchicalEnumerator>& pEnumerator)
  {
    QStringList lNames;
    while (pEnumerator->Next())
      lNames.append(Ref<IHierarchicalBase>(pEnumerator)->GetObjectName());
    lNames.sort();
    return lNames;
  }

  QString fZip;
};

} // namespace

TEST_F(ZipEnumerator, TheProgressEstimateAndTheScanOfARootReadTheArchiveOnce)
{
  const Ref<IHierarchicalEnumerator> lRoot = Create(nullptr);
  const QStringList lTop{QStringLiteral("docs"), QStringLiteral("top.txt")};
  // The progress estimate's pass, then the root's Reset and the scan itself.
  EXPECT_EQ(Names(Create(lRoot)), lTop);
  lRoot->Reset({});
  EXPECT_EQ(Names(lRoot), lTop);
  EXPECT_EQ(TCountedZipFile::Made.load(), 1);

  // Once the root has listed, a Reset lets go of the archive: the next scan reads it anew.
  lRoot->Reset({});
  EXPECT_EQ(Names(Create(lRoot)), lTop);
  lRoot->Reset({});
  EXPECT_EQ(Names(lRoot), lTop);
  EXPECT_EQ(TCountedZipFile::Made.load(), 2);
}

// A report reads each folder of a scanned archive with an enumerator of its own: they all
// list from the one archive object and the one list of it, and a change made through the
// object is in the lists of the folders read after it.
TEST_F(ZipEnumerator, TheFoldersOfAReportShareTheArchiveAndSeeItsChanges)
{
  const Ref<IHierarchicalEnumerator> lRoot = Create(nullptr);
  EXPECT_EQ(Names(lRoot), (QStringList{QStringLiteral("docs"), QStringLiteral("top.txt")}));
  // The scan is over: the root has let go of the archive, the report opens it again.
  lRoot->Reset({});
  TCountedZipFile::Made = 0;
  const auto lFolder = [&](const QString& pInside) {
    QString lPath = fZip + u'/' + pInside;
    return TZipEnumerator::CreateForPath(lPath, THierarchicalEnumeratorOptions::Create({}, lRoot));
  };
  for (int lPass = 0; lPass < 2; ++lPass)
    for (const auto& [lInside, lNames] :
         {std::pair{QStringLiteral("docs"), QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}},
          std::pair{QStringLiteral("docs/sub"), QStringList{QStringLiteral("b.txt")}}}) {
      const Ref<IHierarchicalEnumerator> lEnumerator = lFolder(lInside);
      EXPECT_EQ(Names(lEnumerator), lNames) << lInside.toStdString();
      lEnumerator->Reset({});
    }
  EXPECT_EQ(TCountedZipFile::Made.load(), 1);

  const QString lNew = PathOf(QStringLiteral("new.txt"));
  WriteFile(lNew, "new");
  const Ref<IZipStorageService> lService =
      Supports<IZipStorageService>(Supports<IRemoteStorageServiceProvider>(lRoot)->GetRemoteStorageService());
  ASSERT_TRUE(lService);
  lService->GetZipFile()->Add(lNew, QStringLiteral("docs/sub/new.txt"));
  EXPECT_EQ(Names(lFolder(QStringLiteral("docs/sub"))),
            (QStringList{QStringLiteral("b.txt"), QStringLiteral("new.txt")}));

  // A folder the archive does not hold is no listing of nothing.
  try {
    Names(lFolder(QStringLiteral("docs/none")));
    ADD_FAILURE() << "no error for a folder the archive does not hold";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_PATH_NOT_FOUND));
  }
}
