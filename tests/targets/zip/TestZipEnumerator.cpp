// The ZIP target's enumerators on the way a scan uses them: the root's progress estimate
// lists the top level with an enumerator of its own, then the root is reset and scans. The
// archive object is counted through the container's registration of IQivZipFile.
#include "core/composition/Qiv.ServiceLocator.h"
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
