// The view models of the details list and of the top-files list.
#include "presenters/viewmodels/Qiv.ViewModels.Comparer.h"
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"
#include "presenters/viewmodels/Qiv.ViewModels.TopFiles.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"
#include "tests/presenters/StatisticsViewModelTestSupport.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A folder "data" at level 0 with the sub-folders b, a, c and the files 3.txt, 1.txt,
// 10.txt, 2.txt, 20.txt (sizes 300, 100, 1000, 200, 2000), all of one root.
class DetailsViewModel : public ::testing::Test
{
protected:
  // Sizes and levels set here are the numbers the tests calculate with. The files are added out of
  // name order and out of size order, so a sorted result can't come about by accident.
  void SetUp() override
  {
    fRoot = Make<TTestRoot>(QStringLiteral("/"), RootStateValid);
    fFolder = Make<TEnumeratedFolder>(htFolder, QStringLiteral("data"), nullptr, Ref<IHierarchicalRoot>(fRoot));
    // The child count of 8 is the three folders plus the five files. Level 0 for the folder and
    // level 1 for its children are what make the provider ask for level 1 in
    // FoldersComeBeforeFiles.
    fFolder->Set(vt_DirLevel, 0)->Set(ChildCountColumn, 8);
    for (const char* lName : {"b", "a", "c"})
      AddChild(htFolder, QString::fromLatin1(lName), 0);
    const struct
    {
      const char* Name;
      int64_t Size;
    } lFiles[] = {{"3.txt", 300}, {"1.txt", 100}, {"10.txt", 1000}, {"2.txt", 200}, {"20.txt", 2000}};
    for (const auto& lFile : lFiles)
      AddChild(htFile, QString::fromLatin1(lFile.Name), lFile.Size);
  }

  // Links the child both ways: it gets fFolder as parent and is appended to the folder's Children.
  // It is kept in fItems as well, because TearDown unlinks exactly the items listed there. A null
  // pRoot is replaced by fRoot, so an item without a root can't be made with this method.
  Ref<TTestItem> AddChild(THierarchicalObjectType pType, const QString& pName, int64_t pSize,
                          Ref<IHierarchicalRoot> pRoot = nullptr)
  {
    Ref<TTestItem> lChild = Make<TTestItem>(pType, pName, Ref<IHierarchicalElement>(fFolder),
                                            pRoot ? pRoot : Ref<IHierarchicalRoot>(fRoot));
    lChild->Set(vt_Size, pSize)->Set(vt_DirLevel, 1);
    fFolder->Children.append(lChild);
    fItems.append(lChild);
    return lChild;
  }

  // Children hold their parent: break the cycle.
  void TearDown() override
  {
    for (const Ref<TTestItem>& lChild : fItems)
      lChild->Unlink();
  }

  QStringList Names(const Ref<IViewModelRows>& pRows) { return KeysOf(pRows); }

  Ref<TTestRoot> fRoot;
  Ref<TEnumeratedFolder> fFolder;
  QList<Ref<TTestItem>> fItems;
  Ref<TDetailsViewModelProvider> fModel = Make<TDetailsViewModelProvider>(QStringLiteral("Details"));
};

TEST_F(DetailsViewModel, FoldersComeBeforeFiles)
{
  const TModelSettingsScope lScope;
  // Within each type the rows keep the order in which SetUp added them (b, a, c and 3.txt, 1.txt,
  // ...). ComputeViewModel groups by type and leaves sorting to the comparer, which the next test
  // uses.
  EXPECT_EQ(Names(fModel->ComputeViewModel(fFolder)),
            (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("3.txt"),
                         QStringLiteral("1.txt"), QStringLiteral("10.txt"), QStringLiteral("2.txt"),
                         QStringLiteral("20.txt")}));
  // Each object type is asked for one level below the folder.
  const QList<TRecursionLevel> lLevels = fFolder->RecordedLevels();
  ASSERT_EQ(lLevels.size(), 2);
  EXPECT_EQ(lLevels[0].MetaData, Own(vt_DirLevel));
  // The folder's own level 0 plus one.
  EXPECT_EQ(lLevels[0].Value, 1.0);
  EXPECT_EQ(lLevels[0].HierarchicalObjectTypes, THierarchicalObjectTypes{htFolder});
  EXPECT_EQ(lLevels[1].HierarchicalObjectTypes, THierarchicalObjectTypes{htFile});
  EXPECT_FALSE(lLevels[1].IncludeExpandedOnly);
  EXPECT_FALSE(lLevels[1].QueryablePresenter);
  EXPECT_TRUE(KeysOf(fModel->ComputeViewModel(nullptr)).isEmpty());
}

TEST_F(DetailsViewModel, SortedThroughTheComparer)
{
  const TModelSettingsScope lScope;
  QList<Ref<IMetaDataFormatter>> lRows = RowsOf(fModel->ComputeViewModel(fFolder));
  QList<Ref<IHierarchicalElement>> lElements;
  // The rows are handed out as formatters, while the comparer works on elements, so each row is
  // asked for its element interface first.
  for (const Ref<IMetaDataFormatter>& lRow : lRows)
    lElements.append(Supports<IHierarchicalElement>(lRow));
  // Sorts lElements in place, so the second call starts from the order the first one left. A new
  // comparer is made on each call, after the sort column is set, so nothing of an earlier column
  // can be carried over.
  const auto lSorted = [&](TViewType pColumn, TSignedSortDirection pDirection) {
    fModel->SetSortColumn(Own(pColumn), pDirection);
    const Ref<IComparer<Ref<IHierarchicalElement>>> lComparer = Make<TViewModelComparer<IHierarchicalElement>>(
        Ref<IViewModelProvider<IHierarchicalElement>>(fModel), Ref<IHierarchicalElement>(fFolder));
    // Compare gives a three-way result. Only "less than zero" may count as "before": with "<= 0"
    // equal elements would each precede the other, which breaks the strict weak ordering that
    // std::stable_sort requires.
    std::stable_sort(lElements.begin(), lElements.end(),
                     [&](const auto& pLeft, const auto& pRight) { return lComparer->Compare(pLeft, pRight) < 0; });
    QStringList lNames;
    for (const Ref<IHierarchicalElement>& lElement : lElements)
      lNames.append(lElement->GetObjectName());
    return lNames;
  };
  // By name: folders first, names with digits by their value.
  EXPECT_EQ(lSorted(vt_Name, 1), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                              QStringLiteral("1.txt"), QStringLiteral("2.txt"), QStringLiteral("3.txt"),
                                              QStringLiteral("10.txt"), QStringLiteral("20.txt")}));
  // Largest first; the folders (size 0) stay in ascending name order.
  EXPECT_EQ(
      lSorted(vt_Size, -1),
      (QStringList{QStringLiteral("20.txt"), QStringLiteral("10.txt"), QStringLiteral("3.txt"), QStringLiteral("2.txt"),
                   QStringLiteral("1.txt"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(DetailsViewModel, HiddenSmallFoldersFollowTheFinalExpandLevel)
{
  TModelSettings lSettings;
  lSettings.HideSmallFolders = true;
  // The level stays modifiable through lLevel until its filter is set; afterwards it is shared
  // with the settings. Both settings are filled before the scope takes them over by move.
  auto lLevel = std::make_shared<TRecursionLevel>(
      TRecursionLevel::Create(Own(vt_Size), 150, false, THierarchicalObjectTypes{htFolder, htFile}, nullptr));
  lLevel->FilterSmallerThan = 150;
  lSettings.FinalExpandLevel = lLevel;
  const TModelSettingsScope lScope(std::move(lSettings));
  // All 8 rows are listed although the folders (0) and 1.txt (100) are below 150. The provider
  // hands the limit to the folder inside the recursion level, and this test folder records the
  // level without filtering by it.
  EXPECT_EQ(KeysOf(fModel->ComputeViewModel(fFolder)).size(), 8);
  const QList<TRecursionLevel> lLevels = fFolder->RecordedLevels();
  ASSERT_EQ(lLevels.size(), 2);
  // Column, value and filter of the final expand level reach both requests unchanged. Only the
  // object types are replaced: the level names folders and files together, the requests ask for
  // them one type at a time.
  for (int lIndex = 0; lIndex < 2; ++lIndex) {
    EXPECT_EQ(lLevels[lIndex].MetaData, Own(vt_Size));
    EXPECT_EQ(lLevels[lIndex].Value, 150.0);
    EXPECT_EQ(lLevels[lIndex].FilterSmallerThan, 150);
  }
  EXPECT_EQ(lLevels[0].HierarchicalObjectTypes, THierarchicalObjectTypes{htFolder});
  EXPECT_EQ(lLevels[1].HierarchicalObjectTypes, THierarchicalObjectTypes{htFile});
}

TEST_F(DetailsViewModel, ComparisonPlaceholdersAndItemsWithoutRoot)
{
  const Ref<TTestItem> lPlaceholder = AddChild(htFile, QStringLiteral("gone.txt"), 0);
  lPlaceholder->SetStates(TFolderStates{fsIsDummyForComparison});
  // Made and appended by hand, since AddChild would give it fRoot. It has no parent, so there is
  // no cycle for TearDown to break.
  const Ref<TTestItem> lOrphan = Make<TTestItem>(htFile, QStringLiteral("orphan.txt"));
  fFolder->Children.append(lOrphan);
  // The placeholder is listed only if the root is compared and the settings show size changes;
  // either one alone is not enough. Listed, it makes 8 + 1 = 9 rows. The orphan is missing in each
  // case, so it never counts.
  const struct
  {
    TRootStates State;
    bool ShowChanges;
    bool Listed;
  } lCases[] = {
      {RootStateValid, true, false},
      {RootStateValid | rsCompared, false, false},
      {RootStateValid | rsCompared, true, true},
  };
  for (const auto& lCase : lCases) {
    TModelSettings lSettings;
    lSettings.ShowSizeChangesIfCompared = lCase.ShowChanges;
    const TModelSettingsScope lScope(std::move(lSettings));
    fRoot->SetState(lCase.State);
    const QStringList lNames = KeysOf(fModel->ComputeViewModel(fFolder));
    EXPECT_EQ(lNames.contains(QStringLiteral("gone.txt")), lCase.Listed) << lCase.State << " " << lCase.ShowChanges;
    EXPECT_FALSE(lNames.contains(QStringLiteral("orphan.txt")));
    EXPECT_EQ(lNames.size(), lCase.Listed ? 9 : 8);
  }
  // Set to 5 before each call, a value none of the calls should return, so that a call which
  // leaves the index untouched is noticed. The placeholder has an overlay but no normal image, and
  // an ordinary child has no overlay: both of those give -1.
  TImageIndex lIndex = 5;
  Ref<IInterface> lImages;
  fModel->GetImageIndex(lPlaceholder, ikOverlay, 16, lIndex, lImages);
  EXPECT_EQ(lIndex, TDetailsViewModelProvider::ComparisonPlaceholderOverlay);
  EXPECT_EQ(lIndex, 100);
  lIndex = 5;
  fModel->GetImageIndex(lPlaceholder, ikNormal, 16, lIndex, lImages);
  EXPECT_EQ(lIndex, -1);
  lIndex = 5;
  fModel->GetImageIndex(Supports<IMetaDataFormatter>(fFolder->Children.first()), ikOverlay, 16, lIndex, lImages);
  EXPECT_EQ(lIndex, -1);
}

TEST_F(DetailsViewModel, TheMainThreadNeverWaitsAnExportDoes)
{
  const TModelSettingsScope lScope;
  // With closed gates the folder's enumerations stay unfinished until OpenGates. The main thread
  // must come back with no rows instead of waiting, yet still have started both enumerations,
  // which the gate count of 2 shows.
  fFolder->CloseGates();
  ASSERT_TRUE(IsMainThread());
  EXPECT_TRUE(KeysOf(fModel->ComputeViewModel(fFolder)).isEmpty());
  EXPECT_EQ(fFolder->GateCount(), 2); // both object types were asked for

  // An export on its own thread waits for the enumerations.
  const Ref<IViewModelProvider<IHierarchicalElement>> lClone = fModel->Clone();
  // Written by the export thread and read here after join, so it needs no lock.
  QStringList lExported;
  std::thread lExport([&] { lExported = KeysOf(lClone->ComputeViewModel(fFolder)); });
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits until the export thread has made its first request, the third in all. The deadline of 60
  // seconds keeps a failing export from spinning here for ever; the check after the loop then
  // reports it.
  while (fFolder->GateCount() < 3 && std::chrono::steady_clock::now() < lDeadline)
    std::this_thread::yield();
  // Still 3 and not 4: the request for the files follows when the folders have arrived.
  EXPECT_EQ(fFolder->GateCount(), 3); // waiting for the folders
  // Has to come before join, as the export thread can't end while the gates are closed.
  fFolder->OpenGates();
  lExport.join();
  EXPECT_EQ(lExported.size(), 8);
  // Enumerations that are computed already are listed on the main thread too.
  EXPECT_EQ(KeysOf(fModel->ComputeViewModel(fFolder)).size(), 8);
}

TEST_F(DetailsViewModel, ExportCountAndClone)
{
  const TModelSettingsScope lScope;
  // Starts as true, so the false expected below must have been written by the call.
  bool lIncludes = true;
  EXPECT_EQ(fModel->GetExportItemCount(fFolder, TRecursionLevel::Full(), lIncludes), 8);
  EXPECT_FALSE(lIncludes);
  // Changes the original to show what a clone takes over: the title is kept, while the sort column
  // is back at the name with direction 0.
  fModel->SetSortColumn(Own(vt_Size), -1);
  const Ref<IViewModelProvider<IHierarchicalElement>> lClone = fModel->Clone();
  ASSERT_TRUE(Supports<TDetailsViewModelProvider>(lClone));
  EXPECT_EQ(Supports<IHasTitle>(lClone)->GetTitle(ms_UnSpecified), QStringLiteral("Details"));
  EXPECT_EQ(lClone->GetSortColumn(), Own(vt_Name));
  EXPECT_EQ(lClone->GetSortDirection(), 0);
}

// A root that keeps a real list of its largest files.
class TTopFilesRoot : public TTestRoot, public virtual IScanConfiguration
{
public:
  // The three inclusion checks let everything pass, so size alone decides which files the list
  // keeps.
  bool IsIncluded(const Ref<IHierarchicalBase>&, bool) override { return true; }
  bool IsIncludedWithSize(const Ref<IHierarchicalBase>&, const Ref<ISizeData>&, bool) override { return true; }
  bool IsIncludedWithValues(const Ref<IHierarchicalBase>&, const Ref<IViewTypeSetter>&, bool) override { return true; }
  Ref<ITopSizeList> GetTopSizeList() override { return TopSizeList; }
  void ReportError(const Ref<IHierarchicalObject>&) override {}
  // The list was made for this root and is therefore disposed first, before the base class takes
  // the root down. Clearing the member drops the root's reference and lets a second Dispose skip
  // the list.
  void Dispose() override
  {
    if (TopSizeList)
      TopSizeList->Dispose();
    TopSizeList = nullptr;
    TTestRoot::Dispose();
  }

  Ref<ITopSizeList> TopSizeList;
};

TEST(TopFilesViewModel, RowsAreTheRootsLargestFiles)
{
  const TModelSettingsScope lScope;
  const Ref<TTopFilesRoot> lRoot = Make<TTopFilesRoot>();
  // Room for three files. Of the four added below, "small" with 10 bytes has to fall out.
  lRoot->TopSizeList = Make<TTopSizeFileList>(Ref<IHierarchicalRoot>(lRoot), 3, false);
  const Ref<TTestItem> lFolder =
      Make<TTestItem>(htFolder, QStringLiteral("data"), nullptr, Ref<IHierarchicalRoot>(lRoot));
  const struct
  {
    const char* Name;
    int64_t Size;
  } lFiles[] = {{"small", 10}, {"huge", 5000}, {"mid", 500}, {"big", 1000}};
  for (const auto& lFile : lFiles) {
    const Ref<TTestItem> lItem =
        Make<TTestItem>(htFile, QString::fromLatin1(lFile.Name), nullptr, Ref<IHierarchicalRoot>(lRoot));
    // Both size columns get the same figure, so the ranking is the same whichever of them the list
    // goes by.
    lItem->Set(vt_Size, lFile.Size)->Set(vt_Allocated, lFile.Size);
    lItem->SetFullPath(QStringLiteral("/data/") + QString::fromLatin1(lFile.Name));
    lRoot->TopSizeList->AddItem(lItem, false);
  }
  const Ref<TTopFilesViewModelProvider> lModel = Make<TTopFilesViewModelProvider>(QStringLiteral("Top files"));
  const Ref<IViewModelRows> lRows = lModel->ComputeViewModel(lFolder);
  EXPECT_EQ(KeysOf(lRows), (QStringList{QStringLiteral("huge"), QStringLiteral("big"), QStringLiteral("mid")}));
  bool lIncludes = true;
  EXPECT_EQ(lModel->GetExportItemCount(lFolder, TRecursionLevel::Full(), lIncludes), 3);
  EXPECT_FALSE(lIncludes);
  // The rows are a snapshot: later files do not change them.
  const Ref<TTestItem> lLater =
      Make<TTestItem>(htFile, QStringLiteral("later"), nullptr, Ref<IHierarchicalRoot>(lRoot));
  // With 9000 the file outranks "huge" (5000). The rows computed before must stay as they were,
  // while a new computation begins with it.
  lLater->Set(vt_Size, 9000)->Set(vt_Allocated, 9000);
  lLater->SetFullPath(QStringLiteral("/data/later"));
  lRoot->TopSizeList->AddItem(lLater, false);
  EXPECT_EQ(KeysOf(lRows), (QStringList{QStringLiteral("huge"), QStringLiteral("big"), QStringLiteral("mid")}));
  EXPECT_EQ(KeysOf(lModel->ComputeViewModel(lFolder)).first(), QStringLiteral("later"));

  const Ref<IViewModelProvider<IHierarchicalElement>> lClone = lModel->Clone();
  ASSERT_TRUE(Supports<TTopFilesViewModelProvider>(lClone));
  EXPECT_EQ(Supports<IHasTitle>(lClone)->GetTitle(ms_UnSpecified), QStringLiteral("Top files"));
  lRoot->Dispose();
}

TEST(TopFilesViewModel, NoListNoRows)
{
  // Three ways to have no list: a root that keeps none, no folder at all, and a folder without a
  // root. Each gives empty rows, not an error, and the export count is 0.
  const TModelSettingsScope lScope;
  const Ref<TTestRoot> lRoot = Make<TTestRoot>();
  const Ref<TTestItem> lFolder =
      Make<TTestItem>(htFolder, QStringLiteral("data"), nullptr, Ref<IHierarchicalRoot>(lRoot));
  const Ref<TTopFilesViewModelProvider> lModel = Make<TTopFilesViewModelProvider>(QString());
  EXPECT_TRUE(KeysOf(lModel->ComputeViewModel(lFolder)).isEmpty());
  EXPECT_TRUE(KeysOf(lModel->ComputeViewModel(nullptr)).isEmpty());
  EXPECT_TRUE(KeysOf(lModel->ComputeViewModel(Make<TTestItem>(htFolder, QStringLiteral("rootless")))).isEmpty());
  bool lIncludes = true;
  EXPECT_EQ(lModel->GetExportItemCount(lFolder, TRecursionLevel::Full(), lIncludes), 0);
  EXPECT_FALSE(lIncludes);
}

} // namespace
