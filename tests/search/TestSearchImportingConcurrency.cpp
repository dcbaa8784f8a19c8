// Path lists imported with the paths that no longer exist left out: the existence checks
// run on the import's own pool, what is gone becomes a scan error, a group is listed once
// with the members that are still there, and the end comes on the main thread.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "tests/search/PathListImportTestSupport.h"

#include <gtest/gtest.h>

using namespace SearchRunTest;
using namespace PathListImportTest;

namespace {

QStringList SortedPaths(const Ref<TSearchResults>& pList)
{
  QStringList lPaths;
  for (const Ref<IHierarchicalObject>& lItem : pList->ToArray())
    lPaths.append(lItem->GetFullPath());
  lPaths.sort();
  return lPaths;
}

} // namespace

TEST(PathListImportChecks, PathsThatAreGoneBecomeScanErrorsAndGroupsKeepWhatIsThere)
{
  RegisterSearchServices();
  RegisterExistingPathOperations();
  const TSearchTree lTree({QStringLiteral("a.txt=1"), QStringLiteral("m1.txt=2"), QStringLiteral("m3.txt=2")});
  ASSERT_TRUE(lTree.IsValid());
  const auto lPath = [&](const char* pName) { return lTree.Path(QString::fromUtf8(pName)); };
  struct TCase
  {
    const char* Name;
    bool Exclude;
    QStringList Rows;
    QStringList ScanErrors;
  };
  const QList<TCase> lCases = {
      {"checked",
       true,
       {lPath("a.txt"), QStringLiteral("[m1.txt]"), QStringLiteral("   ") + lPath("m1.txt"),
        QStringLiteral("   ") + lPath("m3.txt")},
       {lPath("b.txt"), lPath("m2.txt"), lPath("n1.txt"), lPath("n2.txt")}},
      // What is gone when the list is read is a scan error without any check.
      {"not checked",
       false,
       {lPath("a.txt"), QStringLiteral("[m1.txt]"), QStringLiteral("   ") + lPath("m1.txt"),
        QStringLiteral("   ") + lPath("m3.txt")},
       {lPath("b.txt"), lPath("m2.txt"), lPath("n1.txt"), lPath("n2.txt")}},
  };
  const QString lText = QStringLiteral("%1\n%2\nm1.txt\n   %3\n   %4\n   %5\nn1.txt\n   %6\n   %7\n")
                            .arg(lPath("a.txt"), lPath("b.txt"), lPath("m1.txt"), lPath("m2.txt"), lPath("m3.txt"),
                                 lPath("n1.txt"), lPath("n2.txt"));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    const QString lFile = lTree.Path(QStringLiteral("list.txt"));
    ASSERT_TRUE(WriteFileBytes(lFile, lText.toUtf8()));
    const TImportRun lRun(lFile, lCase.Exclude);
    ASSERT_TRUE(lRun.Item->GetSearch());
    EXPECT_TRUE(lRun.Finished);
    EXPECT_EQ(lRun.WorkDoneCalls, 1);
    EXPECT_EQ(lRun.Item->GetPresenterID(), PresenterIDDuplicatesSearch);
    ASSERT_EQ(lRun.Provider->Asked.size(), 1);
    EXPECT_EQ(lRun.Provider->Asked[0], std::make_pair(PresenterIDDuplicatesSearch, QString()));
    QStringList lRows = RowsAndGroups(lRun.Results());
    // The checks finish in any order: compare the rows of each group as a set.
    EXPECT_EQ(QSet<QString>(lRows.cbegin(), lRows.cend()), QSet<QString>(lCase.Rows.cbegin(), lCase.Rows.cend()));
    EXPECT_EQ(lRows.size(), lCase.Rows.size());
    EXPECT_EQ(SortedPaths(lRun.Item->GetSearch()->GetScanErrors()), lCase.ScanErrors);
  }
}
