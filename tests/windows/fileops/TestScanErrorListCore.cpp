// The rows of the error list: a scan of a tree whose folders cannot be read lists each of
// them once, with its path and its error, sorted by path.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "platform/Platform.FileNames.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ScanErrorListCore, AScanWithAHundredUnreadableFoldersListsEachWithItsPathAndError)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTop = lDir.path() + QStringLiteral("/tree");
  QStringList lLocked;
  for (int i = 0; i < 100; ++i) {
    const QString lFolder = lTop + QStringLiteral("/locked%1").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkpath(lFolder + QStringLiteral("/inner")));
    lLocked.append(lFolder);
  }
  ASSERT_TRUE(QDir().mkpath(lTop + QStringLiteral("/readable/inner")));
  // The tests run as root, who reads every folder: the opens of these fail as they would
  // for another user (access denied).
  const auto lClear = qScopeGuard([] { TFaultInjection::ClearAnyThread(); });
  for (const QString& lFolder : lLocked) {
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lFolder, 5, 1000);
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lFolder + u'/', 5, 1000);
  }
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lTop);
  ASSERT_TRUE(lRoot->ScanAndWait());
  TFaultInjection::ClearAnyThread();

  const Ref<ISimpleList<Ref<IHierarchicalObject>>> lList = TScanErrorListCore::Collect(Ref<IScanErrorProvider>(lRoot));
  const Ref<TQivResultListPresenter<IHierarchicalObject>> lPresenter = TScanErrorListCore::CreatePresenter(lList);
  const auto lDispose = qScopeGuard([&] {
    lPresenter->Dispose();
    lRoot->Dispose();
  });
  EXPECT_EQ(lPresenter->GetColumns()->GetColumnIds(), (TMetaDataArray{Own(vt_DisplayPath), Own(vt_Error)}));
  TListTree* lRows = lPresenter->GetView();
  ASSERT_EQ(lRows->RootNodeCount(), 100);
  for (int i = 0; i < lRows->RootNodeCount(); ++i) {
    SCOPED_TRACE(i);
    const Ref<IMetaDataFormatter> lRow = lRows->RootNode(i)->Data;
    ASSERT_TRUE(lRow);
    // Sorted by path: the row's own folder, shown as a folder.
    EXPECT_EQ(lRow->GetFormattedString(Own(vt_DisplayPath)), lLocked.at(i) + u'/');
    EXPECT_FALSE(lRow->GetFormattedString(Own(vt_Error)).isEmpty());
  }
  EXPECT_EQ(TScanErrorListCore::ScanMessage(), QStringLiteral("Errors detected within the last scan."));
}

TEST(ScanErrorListCore, AScanWithoutErrorsAndNoProviderListNothing)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir().mkpath(lDir.path() + QStringLiteral("/a/b")));
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lDir.path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_EQ(TScanErrorListCore::Collect(Ref<IScanErrorProvider>(lRoot))->GetCount(), 0);
  EXPECT_EQ(TScanErrorListCore::Collect(Ref<IScanErrorProvider>())->GetCount(), 0);
  lRoot->Dispose();
}
