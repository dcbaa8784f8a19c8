// The root's lines of a report header: the header line with the root's description and
// excluded-objects texts, and the drive line (the root's drive and volume figures, or the
// item's own quota figures), with "n/a" for a missing amount.
#include "reports/text/Qiv.Hierarchical.Exporting.h"
#include "tests/scanning/RootsTestSupport.h"

#include <gtest/gtest.h>

using namespace RootsTest;

namespace {

const TShellColumnId cCapacity = TShellColumns::Volume_TotalSpace();
const TShellColumnId cFree = TShellColumns::Volume_FreeSpace();
const QString cDivider = QStringLiteral("     ");

// An item of a given root.
class TRootItem : public TNode
{
public:
  explicit TRootItem(Ref<IHierarchicalRoot> pRoot)
      : TNode(htFolder, QStringLiteral("item"), nullptr)
      , fRoot(std::move(pRoot))
  {
  }
  Ref<IHierarchicalRoot> GetRoot() override { return fRoot; }

private:
  Ref<IHierarchicalRoot> fRoot;
};

// A root that describes itself.
class TDescribedRoot : public TRoot
{
public:
  using TRoot::TRoot;
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == RootDisplayTitleColumn)
      return Description;
    if (pColumn == RootExcludedObjectsColumn)
      return Excluded;
    return TRoot::GetFormattedString(pColumn);
  }
  QString Description;
  QString Excluded;
};

QString Amount(int64_t pValue)
{
  return TModelSettings::Current()->SizeFormat.Format(pValue);
}

TEST(ExportHeader, TheDriveLineNamesTheRootsDriveAndVolume)
{
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/data"));
  lRoot->Folder()->SetText(RootDriveInfoColumn, QStringLiteral("/data"));
  lRoot->Folder()->SetValue(cCapacity, 1000000);
  lRoot->Folder()->SetValue(cFree, 400000);
  const Ref<TRootItem> lItem = Make<TRootItem>(Ref<IHierarchicalRoot>(lRoot));
  EXPECT_EQ(TBaseExport::GetDriveInformationString(lItem, cDivider),
            QStringLiteral("Drive: /data") + cDivider + QStringLiteral(" Size: ") + Amount(1000000) + cDivider +
                QStringLiteral(" Used: ") + Amount(600000) + cDivider + QStringLiteral(" Free: ") + Amount(400000) +
                cDivider);
  // A full volume still has its figures.
  lRoot->Folder()->SetValue(cFree, 0);
  EXPECT_TRUE(TBaseExport::GetDriveInformationString(lItem, cDivider)
                  .endsWith(QStringLiteral(" Free: ") + Amount(0) + cDivider));
  lRoot->Dispose();
}

TEST(ExportHeader, WithoutADriveTheItemsQuotaCounts)
{
  const Ref<TNode> lItem = Make<TNode>(htFolder, QStringLiteral("home"), nullptr);
  EXPECT_TRUE(TBaseExport::GetDriveInformationString(lItem, cDivider).isEmpty());
  lItem->SetValue(cCapacity, 5000);
  EXPECT_EQ(TBaseExport::GetDriveInformationString(lItem, QStringLiteral(";")),
            QStringLiteral("Quota Usage: Size: ") + Amount(5000) + QStringLiteral("; Used: n/a; Free: n/a;"));
  lItem->SetValue(cFree, 1000);
  EXPECT_EQ(TBaseExport::GetDriveInformationString(lItem, QStringLiteral(";")),
            QStringLiteral("Quota Usage: Size: ") + Amount(5000) + QStringLiteral("; Used: ") + Amount(4000) +
                QStringLiteral("; Free: ") + Amount(1000) + QStringLiteral(";"));
  // Figures of 0 are what the size tree answers when it knows none.
  lItem->SetValue(cCapacity, 0);
  lItem->SetValue(cFree, 0);
  EXPECT_TRUE(TBaseExport::GetDriveInformationString(lItem, cDivider).isEmpty());
  EXPECT_TRUE(TBaseExport::GetDriveInformationString(nullptr, cDivider).isEmpty());
}

TEST(ExportHeader, TheHeaderLineAddsTheRootsDescriptionAndExclusions)
{
  const Ref<TDescribedRoot> lRoot = Make<TDescribedRoot>(QStringLiteral("/data"));
  const Ref<TRootItem> lItem = Make<TRootItem>(Ref<IHierarchicalRoot>(lRoot));
  lItem->SetText(Own(vt_Title), QStringLiteral("/data/item"));
  EXPECT_EQ(TBaseExport::GetExportHeaderLine(lItem), QStringLiteral("/data/item"));
  lRoot->Excluded = QStringLiteral("3 Excluded");
  EXPECT_EQ(TBaseExport::GetExportHeaderLine(lItem), QStringLiteral("/data/item - 3 Excluded"));
  lRoot->Description = QStringLiteral("Filter: *.log");
  EXPECT_EQ(TBaseExport::GetExportHeaderLine(lItem), QStringLiteral("/data/item - Filter: *.log - 3 Excluded"));
  EXPECT_TRUE(TBaseExport::GetExportHeaderLine(nullptr).isEmpty());
  lRoot->Dispose();
}

// A report of a stopped scan says in its header that the scan is incomplete, as long as the
// tree is the stopped one: not once a new scan runs.
TEST(ExportHeader, TheHeaderLineOfAStoppedScanSaysItIsIncomplete)
{
  const Ref<TDescribedRoot> lRoot = Make<TDescribedRoot>(QStringLiteral("/data"));
  const Ref<TRootItem> lItem = Make<TRootItem>(Ref<IHierarchicalRoot>(lRoot));
  lItem->SetText(Own(vt_Title), QStringLiteral("/data"));
  lRoot->Excluded = QStringLiteral("3 Excluded");
  lRoot->SetState(rsTerminated | rsScanFinished);
  EXPECT_EQ(TBaseExport::GetExportHeaderLine(lItem), QStringLiteral("/data - 3 Excluded - Scan stopped, incomplete"));
  lRoot->SetState(rsTerminated | rsInitializing | rsScanning);
  EXPECT_EQ(TBaseExport::GetExportHeaderLine(lItem), QStringLiteral("/data - 3 Excluded"));
  lRoot->SetState(rsScanFinished);
  EXPECT_EQ(TBaseExport::GetExportHeaderLine(lItem), QStringLiteral("/data - 3 Excluded"));
  lRoot->Dispose();
}

} // namespace
