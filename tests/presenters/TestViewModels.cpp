// The view-model base, the scan tree's view model with its styling rules, group numbers,
// the result-list view model and the view-model comparer, over a small tree of test
// elements:
//
//   data (1000 allocated)
//   +- big      folder  200 allocated, 10 files, 4 folders
//   +- edge     folder  150 allocated (exactly 15 % of the scan)
//   +- small10  folder   50 allocated
//   +- small2   folder   50 allocated
//   +- zeta.txt file     20 allocated
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "model/Qiv.Search.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "presenters/viewmodels/Qiv.ViewModels.Comparer.h"
#include "presenters/viewmodels/Qiv.ViewModels.ResultList.h"
#include "presenters/viewmodels/Qiv.ViewModels.Search.h"
#include "tests/presenters/ViewModelTestSupport.h"
#include "tests/support/AwkwardNames.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh tree, so tests may change values, states and children freely. The
// elements take size, allocated size, files and folders in this order.
class ViewModelTree : public ::testing::Test
{
protected:
  ViewModelTree()
  {
    Root = Make<TVmRoot>();
    Folder = Make<TVmElement>(Root.get(), nullptr, QStringLiteral("data"), htFolder);
    Folder->SetSizes(1000, 1000, 40, 9);
    // The root has to know its top folder, since rules such as the bold factor measure an element
    // against the whole scan.
    Root->RootFolder = Folder;
    // Size and allocated size differ here (180 and 200), so a test notices when the wrong one of
    // the two is read.
    Big = Folder->Add(QStringLiteral("big"), htFolder, 180, 200, 10, 4);
    Edge = Folder->Add(QStringLiteral("edge"), htFolder, 150, 150, 3, 1);
    // small10 and small2 tie on all their numbers and are added in the reverse of their natural
    // name order. A sort that ignores the names would leave small10 first and be caught.
    Small10 = Folder->Add(QStringLiteral("small10"), htFolder, 50, 50, 2, 0);
    Small2 = Folder->Add(QStringLiteral("small2"), htFolder, 50, 50, 2, 0);
    Zeta = Folder->Add(QStringLiteral("zeta.txt"), htFile, 20, 20, 1, 0);
  }
  ~ViewModelTree() override { Root->Dispose(); }

  // Views and sorts by allocated size; tests change single fields of the returned copy before they
  // put it into force.
  static TModelSettings Settings()
  {
    TModelSettings lSettings;
    lSettings.ViewMode = Own(vt_Allocated);
    lSettings.SortBy = Own(vt_Allocated);
    lSettings.DefaultCostUnit = QStringLiteral("EUR");
    return lSettings;
  }

  // The rows of pObject sorted by pComparer.
  static QStringList Sorted(const Ref<IViewModelProvider<IHierarchicalElement>>& pViewModel,
                            const Ref<IHierarchicalElement>& pObject)
  {
    // Takes the path a list view would: rows from the view model, a cast back to elements, then a
    // comparer bound to the view model and the current object.
    QList<Ref<IMetaDataFormatter>> lRows = VmRows(pViewModel->ComputeViewModel(pObject));
    QList<Ref<IHierarchicalElement>> lElements;
    for (const Ref<IMetaDataFormatter>& lRow : lRows)
      lElements.append(Supports<IHierarchicalElement>(lRow));
    Ref<IComparer<Ref<IHierarchicalElement>>> lComparer =
        Make<TViewModelComparer<IHierarchicalElement>>(pViewModel, pObject);
    // The sort is stable, so rows the comparer calls equal keep the order in which the view model
    // delivered them, and the result is the same on each run.
    std::stable_sort(lElements.begin(), lElements.end(),
                     [&](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
                       return lComparer->Compare(pLeft, pRight) < 0;
                     });
    QStringList lNames;
    for (const Ref<IHierarchicalElement>& lElement : lElements)
      lNames.append(lElement->GetObjectName());
    return lNames;
  }

  Ref<TVmRoot> Root;
  Ref<TVmElement> Folder, Big, Edge, Small10, Small2, Zeta;
};

// A small concrete view model over the base's behaviour.
class TPlainViewModel : public TBaseViewModelProvider<IHierarchicalElement>
{
public:
  using TBaseViewModelProvider::TBaseViewModelProvider;
  // Hands on the title alone; a clone starts with the sort state of a new view model.
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override { return Make<TPlainViewModel>(fTitle); }
};

} // namespace

// ---- Rows and order ------------------------------------------------------------------------

TEST_F(ViewModelTree, RowsAreTheChildrenOfTheCurrentObjectAsASnapshot)
{
  // Named, so that the settings stay in force until the end of the test.
  TViewModelSettingsScope lScope(Settings());
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TDefaultHierarchicalViewModelProvider>(QString());
  Ref<IViewModelRows> lRows = lViewModel->ComputeViewModel(Folder);
  // A child added after the rows were taken is not among them.
  Folder->Add(QStringLiteral("late"), htFolder, 1, 1, 0, 0);
  EXPECT_EQ(VmNames(VmRows(lRows)),
            QStringList({QStringLiteral("big"), QStringLiteral("edge"), QStringLiteral("small10"),
                         QStringLiteral("small2"), QStringLiteral("zeta.txt")}));
  // A file has no children and gives an empty set of rows, whereas a null object gives no rows
  // object at all. Callers have to check for null before they use the result.
  EXPECT_TRUE(VmRows(lViewModel->ComputeViewModel(Zeta)).isEmpty());
  EXPECT_FALSE(lViewModel->ComputeViewModel(nullptr));
}

// The allocated sizes run 200, 150, 50, 50, 20. On the tie small2 comes before small10, because
// names are compared in natural order, 2 before 10, although the largest sizes come first.
TEST_F(ViewModelTree, TheScanTreeSortsBySortByLargestFirstWithAscendingNamesOnTies)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TDefaultHierarchicalViewModelProvider>(QString());
  EXPECT_EQ(Sorted(lViewModel, Folder),
            QStringList({QStringLiteral("big"), QStringLiteral("edge"), QStringLiteral("small2"),
                         QStringLiteral("small10"), QStringLiteral("zeta.txt")}));
}

// Turning the direction reverses the sizes but not the names within a tie: small2 stands before
// small10 both ways. When the name itself is the sort column, the whole order is reversed and the
// file moves ahead of the folders.
TEST_F(ViewModelTree, TheComparerTurnsTheOrderByTheDirectionAndKeepsTiesInAscendingNames)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  const struct
  {
    TViewType Column;
    TSignedSortDirection Direction;
    QStringList Expected;
  } cases[] = {
      {vt_Allocated,
       1,
       {QStringLiteral("zeta.txt"), QStringLiteral("small2"), QStringLiteral("small10"), QStringLiteral("edge"),
        QStringLiteral("big")}},
      {vt_Allocated,
       -1,
       {QStringLiteral("big"), QStringLiteral("edge"), QStringLiteral("small2"), QStringLiteral("small10"),
        QStringLiteral("zeta.txt")}},
      // Folders before files, names in natural order.
      {vt_Name,
       1,
       {QStringLiteral("big"), QStringLiteral("edge"), QStringLiteral("small2"), QStringLiteral("small10"),
        QStringLiteral("zeta.txt")}},
      {vt_Name,
       -1,
       {QStringLiteral("zeta.txt"), QStringLiteral("small10"), QStringLiteral("small2"), QStringLiteral("edge"),
        QStringLiteral("big")}},
  };
  for (const auto& lCase : cases) {
    SCOPED_TRACE(EnumValueName(lCase.Column).toStdString() + " " + std::to_string(lCase.Direction));
    // The same view model serves all cases, so a later SetSortColumn has to replace the earlier
    // column and direction completely.
    lViewModel->SetSortColumn(Own(lCase.Column), lCase.Direction);
    EXPECT_EQ(Sorted(lViewModel, Folder), lCase.Expected);
  }
}

TEST_F(ViewModelTree, ANewViewModelSortsByNameWithoutDirectionSoTiesAreEqual)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  EXPECT_EQ(lViewModel->GetSortColumn(), Own(vt_Name));
  // A direction of 0 means that no direction was chosen yet; the checks below depend on it.
  EXPECT_EQ(lViewModel->GetSortDirection(), 0);
  // Two elements of one name (in different folders) are a tie.
  Ref<TVmElement> lOther = Big->Add(QStringLiteral("small2"), htFolder, 1, 1, 0, 0);
  EXPECT_EQ(lViewModel->Compare(Small2, lOther, Folder), 0);
  // Different names do give an order even without a direction, as long as the name is the sort
  // column.
  EXPECT_LT(lViewModel->Compare(Small2, Small10, Folder), 0);
  // Equal in the sort column and no direction yet: equal.
  lViewModel->SetSortColumn(Own(vt_Allocated), 0);
  // Both have 50 allocated. With direction 0 the names are not used to break the tie.
  EXPECT_EQ(lViewModel->Compare(Small2, Small10, Folder), 0);
  Ref<IComparer<Ref<IHierarchicalElement>>> lComparer =
      Make<TViewModelComparer<IHierarchicalElement>>(lViewModel, Folder);
  // Big has 200 allocated and Zeta 20, yet the comparer calls them equal, since it applies the
  // direction 0 to the result. A stable sort then leaves the rows as they came.
  EXPECT_EQ(lComparer->Compare(Big, Zeta), 0);
}

// Rows that are not tree elements carry allocated values that would put File12 first (999 against
// 1, largest first). The natural name order wins instead, with 5 before 12.
TEST_F(ViewModelTree, RowsOfAnotherKindAreOrderedByNameOnly)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  lViewModel->SetSortColumn(Own(vt_Allocated), -1);
  Ref<TVmRow> lRow = Make<TVmRow>(QStringLiteral("file5"));
  lRow->Values[Own(vt_Allocated)] = 1;
  Ref<TVmRow> lRow12 = Make<TVmRow>(QStringLiteral("File12"));
  lRow12->Values[Own(vt_Allocated)] = 999;
  // By name, natural and letter case ignored; the direction is not applied.
  EXPECT_LT(lViewModel->Compare(lRow, lRow12, Folder), 0);
  EXPECT_GT(lViewModel->Compare(lRow12, lRow, Folder), 0);
  // It is enough that one of the two rows is of another kind: against the tree element the name
  // decides as well, and file5 comes after big in both argument orders.
  EXPECT_GT(lViewModel->Compare(lRow, Big, Folder), 0);
  EXPECT_LT(lViewModel->Compare(Big, lRow, Folder), 0);
}

// The keyed sort of the exporters gives the order of a stable sort by Compare, turned by
// the direction, on names that collate in awkward ways and on many ties.
TEST_F(ViewModelTree, TheKeyedSortOfTheScanTreeGivesTheOrderOfItsComparison)
{
  const QStringList cNames = AwkwardNames();
  // Stands outside the fixture's tree, so the rows contain nothing but the awkward names.
  Ref<TVmElement> lFolder = Make<TVmElement>(Root.get(), nullptr, QStringLiteral("mixed"), htFolder);
  QList<Ref<IMetaDataFormatter>> lRows;
  // The remainders give few distinct values and so many ties. For example child 5 is a file with
  // size 100, allocated 8192 and 1 file, while child 3 is a folder with size 300, allocated 0 and
  // 1 file.
  for (qsizetype i = 0; i < cNames.size(); ++i) {
    // Sizes and counts with many ties; every third child a folder.
    const Ref<TVmElement> lChild =
        lFolder->Add(cNames.at(i), i % 3 == 0 ? htFolder : htFile, (i % 4) * 100, (i % 3) * 4096, i % 2, 0);
    lRows.append(Ref<IMetaDataFormatter>(lChild));
  }
  for (TViewType lSortBy : {vt_Allocated, vt_Size, vt_Files, vt_CDSize, vt_Name}) {
    SCOPED_TRACE(EnumValueName(lSortBy).toStdString());
    // The scan tree's view model takes its sort column from the settings, so each column needs its
    // own settings scope and not a call of SetSortColumn.
    TModelSettings lSettings = Settings();
    lSettings.SortBy = Own(lSortBy);
    TViewModelSettingsScope lScope(lSettings);
    const Ref<TDefaultHierarchicalViewModelProvider> lViewModel =
        Make<TDefaultHierarchicalViewModelProvider>(QString());
    for (int lDirection : {-1, 1}) {
      QList<Ref<IMetaDataFormatter>> lExpected = lRows;
      // The reference order: Compare multiplied by the direction, in a stable sort. The keyed sort
      // must match it, including the order of rows that compare equal.
      std::stable_sort(lExpected.begin(), lExpected.end(),
                       [&](const Ref<IMetaDataFormatter>& pLeft, const Ref<IMetaDataFormatter>& pRight) {
                         return lViewModel->Compare(pLeft, pRight, lFolder) * lDirection < 0;
                       });
      QList<Ref<IMetaDataFormatter>> lSorted = lRows;
      // Sorts the list in place and returns true if it could. A false here would mean the list was
      // left to the comparison, so the check below would be pointless.
      ASSERT_TRUE(lViewModel->SortRowsByKeys(lSorted, lDirection));
      EXPECT_EQ(VmNames(lSorted), VmNames(lExpected)) << lDirection;
    }
  }
  // The folder hangs in no other folder, so its children are let go here by hand.
  lFolder->Children.clear();
}

// A false result tells the caller to sort with Compare instead. Three conditions lead to it: an
// unsuitable sort column, a filtered view and a row that is not a hierarchical object.
TEST_F(ViewModelTree, TheKeyedSortLeavesOtherOrdersToTheComparison)
{
  // Deliberately not in sorted order, so that a sort which ran in spite of returning false would
  // show.
  QList<Ref<IMetaDataFormatter>> lRows = {Ref<IMetaDataFormatter>(Zeta), Ref<IMetaDataFormatter>(Big)};
  {
    // A sort column that is no size, count or name.
    TModelSettings lSettings = Settings();
    lSettings.SortBy = Own(vt_LastChange);
    TViewModelSettingsScope lScope(lSettings);
    EXPECT_FALSE(Make<TDefaultHierarchicalViewModelProvider>(QString())->SortRowsByKeys(lRows, 1));
  }
  {
    // A filtered view.
    TModelSettings lSettings = Settings();
    lSettings.FilteredViewType = Own(vt_Files);
    TViewModelSettingsScope lScope(lSettings);
    EXPECT_FALSE(Make<TDefaultHierarchicalViewModelProvider>(QString())->SortRowsByKeys(lRows, 1));
  }
  {
    // A row that is no hierarchical object.
    TViewModelSettingsScope lScope(Settings());
    QList<Ref<IMetaDataFormatter>> lMixed = lRows;
    lMixed.append(Ref<IMetaDataFormatter>(Make<TVmRow>(QStringLiteral("row"))));
    // One unsuitable row at the end is enough to refuse the whole list.
    EXPECT_FALSE(Make<TDefaultHierarchicalViewModelProvider>(QString())->SortRowsByKeys(lMixed, 1));
    // After a refusal the rows stand exactly as before, so the caller can go on with the same list
    // and lose nothing.
    EXPECT_EQ(VmNames(lMixed), QStringList({QStringLiteral("zeta.txt"), QStringLiteral("big"), QStringLiteral("row")}));
  }
}

// ---- Sort state of the scan tree ----------------------------------------------------------

TEST_F(ViewModelTree, TheScanTreeFollowsSortByAndIgnoresSetSortColumn)
{
  // The direction follows from the column: sizes, counts, costs and most percentages start with
  // the largest, texts and dates ascend. Note that vt_FilesChange ascends although vt_Files and
  // vt_SizeChangePercent descend.
  const struct
  {
    TViewType SortBy;
    TSignedSortDirection Direction;
  } cases[] = {{vt_Files, -1},
               {vt_Name, 1},
               {vt_Size, -1},
               {vt_Cost, -1},
               {vt_Owner, 1},
               {vt_Percent, -1},
               {vt_SizeChangePercent, -1},
               {vt_LastChange, 1},
               {vt_Folders, -1},
               {vt_FilesChange, 1}};
  for (const auto& lCase : cases) {
    SCOPED_TRACE(EnumValueName(lCase.SortBy).toStdString());
    TModelSettings lSettings = Settings();
    lSettings.SortBy = Own(lCase.SortBy);
    TViewModelSettingsScope lScope(lSettings);
    Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TDefaultHierarchicalViewModelProvider>(QString());
    // vt_Attributes appears in none of the cases, so a view model that took over the given column
    // would fail each of them. The direction 1 differs from the expected one wherever that is -1.
    lViewModel->SetSortColumn(Own(vt_Attributes), 1);
    EXPECT_EQ(lViewModel->GetSortColumn(), Own(lCase.SortBy));
    EXPECT_EQ(lViewModel->GetSortDirection(), lCase.Direction);
  }
}

// ---- Titles ----------------------------------------------------------------------------------

TEST_F(ViewModelTree, TitlesDoNotDependOnTheMarkStateAndFollowARename)
{
  // Title and renaming are reached through interface queries, IHasTitle from the view model and
  // IRenamable from the title, the way a caller without the concrete type would do it.
  Ref<TPlainViewModel> lViewModel = Make<TPlainViewModel>(QStringLiteral("Details"));
  Ref<IHasTitle> lTitle = Supports<IHasTitle>(Ref<IViewModelProvider<IHierarchicalElement>>(lViewModel));
  ASSERT_TRUE(lTitle);
  for (TMarkState lState : {ms_All, ms_Checked, ms_Selected, ms_UnChecked, ms_UnSelected, ms_UnSpecified}) {
    EXPECT_EQ(lTitle->GetTitle(lState), QStringLiteral("Details"));
    EXPECT_EQ(lTitle->GetDescription(lState), QString());
  }
  Ref<IRenamable> lRenamable = Supports<IRenamable>(lTitle);
  ASSERT_TRUE(lRenamable);
  EXPECT_TRUE(lRenamable->CanRename());
  // Replaces the title for all mark states at once, and also the one that GetTitle gives without
  // an argument.
  lRenamable->Rename(QStringLiteral("Largest folders"));
  EXPECT_EQ(lTitle->GetTitle(ms_Checked), QStringLiteral("Largest folders"));
  EXPECT_EQ(lTitle->GetTitle(), QStringLiteral("Largest folders"));
}

TEST_F(ViewModelTree, TheScanTreeCloneIsANewScanTreeViewModelWithThePlainTitle)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<TDefaultHierarchicalViewModelProvider> lViewModel =
      Make<TDefaultHierarchicalViewModelProvider>(QStringLiteral("Tree"));
  Ref<IViewModelProvider<IHierarchicalElement>> lClone = lViewModel->Clone();
  ASSERT_TRUE(lClone);
  // Both pointers are brought to the same base type first, because the clone and the original are
  // held through different types and their identity can only be compared on common ground.
  EXPECT_NE(static_cast<IInterface*>(lClone.get()), static_cast<IInterface*>(lViewModel.get()));
  EXPECT_TRUE(dynamic_cast<TDefaultHierarchicalViewModelProvider*>(lClone.get()));
  EXPECT_EQ(lClone->GetTitle(ms_UnSpecified), QStringLiteral("Tree"));
}

// ---- Values and texts ------------------------------------------------------------------------

TEST_F(ViewModelTree, CostsAreMillionthsOfTheCostUnitPerGiB)
{
  TModelSettings lSettings = Settings();
  lSettings.DefaultCostPerGB = 0.5;
  TViewModelSettingsScope lScope(lSettings);
  Big->Values[Own(vt_Allocated)] = 3221225472; // 3 GiB
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  EXPECT_EQ(lViewModel->GetValue(Big, Own(vt_Cost), Folder), 1500000);
  // The cost unit is added with iuSizeValues and left out with iuNoUnit. The decimals of the
  // format apply to costs too, hence 1.5 with one decimal and 1.50 with two.
  EXPECT_EQ(lViewModel->GetText(Big, Own(vt_Cost), Folder, TSizeFormat::Create(suAuto, 1, iuSizeValues)),
            QStringLiteral("1.5 EUR"));
  EXPECT_EQ(lViewModel->GetText(Big, Own(vt_Cost), Folder, TSizeFormat::Create(suAuto, 2, iuNoUnit)),
            QStringLiteral("1.50"));
  // Ties round to even: 8 MiB at 0.5 per GiB cost 3906.25 millionths, at 1.0 they cost
  // 7812.5, 24 MiB 23437.5.
  Small2->Values[Own(vt_Allocated)] = 8388608;
  EXPECT_EQ(lViewModel->GetValue(Small2, Own(vt_Cost), Folder), 3906);
  TModelSettings lWhole = Settings();
  lWhole.DefaultCostPerGB = 1.0;
  // Opened on top of the first scope. The view model is the same as before, so the changed result
  // shows that the price is read from the current settings at each call and not kept from an
  // earlier one.
  TViewModelSettingsScope lScope2(lWhole);
  EXPECT_EQ(lViewModel->GetValue(Small2, Own(vt_Cost), Folder), 7812);
  Small2->Values[Own(vt_Allocated)] = 25165824;
  // 24 MiB are 3/128 of a GiB, which lies halfway between 23437 and 23438. The even neighbour is
  // above this time, whereas for 7812.5 it was below.
  EXPECT_EQ(lViewModel->GetValue(Small2, Own(vt_Cost), Folder), 23438);
}

TEST_F(ViewModelTree, TextsAndValuesOfTheCellsFollowTheColumnKinds)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  Big->Texts[Own(vt_Owner)] = QStringLiteral("alice");
  Big->Values[Own(vt_SizeChange)] = 2048;
  // Bytes without a unit and without decimals, so the text of a size cell is the bare number and
  // can be read against its value.
  const TSizeFormat lBytes = TSizeFormat::Create(suByte, 0, iuNoUnit);
  // Text columns have no number and answer NoPlainValue. Callers must test for it before they
  // calculate with a value.
  const struct
  {
    TViewType Column;
    QString Text;
    int64_t Value;
  } cases[] = {
      {vt_Name, QStringLiteral("big"), NoPlainValue}, {vt_Owner, QStringLiteral("alice"), NoPlainValue},
      {vt_Allocated, QStringLiteral("200"), 200},     {vt_Size, QStringLiteral("180"), 180},
      {vt_SizeChange, QStringLiteral("2048"), 2048},  {vt_Files, QStringLiteral("10"), 10},
  };
  for (const auto& lCase : cases) {
    SCOPED_TRACE(EnumValueName(lCase.Column).toStdString());
    EXPECT_EQ(lViewModel->GetText(Big, Own(lCase.Column), Folder, lBytes), lCase.Text);
    EXPECT_EQ(lViewModel->GetValue(Big, Own(lCase.Column), Folder), lCase.Value);
  }
  // A row that is no item answers its plain value.
  Ref<TVmRow> lRow = Make<TVmRow>(QStringLiteral("row"));
  // The row supplies just a stored number; the view model still formats it like the size of an
  // element.
  lRow->Values[Own(vt_Size)] = 77;
  EXPECT_EQ(lViewModel->GetValue(lRow, Own(vt_Size), Folder), 77);
  EXPECT_EQ(lViewModel->GetText(lRow, Own(vt_Size), Folder, lBytes), QStringLiteral("77"));
}

TEST_F(ViewModelTree, SizeChangesCountedInFilesAreWholeNumbersWithTheFilesCaptionOnlyWhenUnitsAreAlways)
{
  TModelSettings lSettings = Settings();
  // With files as the base of percentages, a size change is a number of files and not of bytes, so
  // it is formatted as a count.
  lSettings.DefaultViewTypeForPercent = Own(vt_Files);
  TViewModelSettingsScope lScope(lSettings);
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  Big->Values[Own(vt_SizeChange)] = 1234;
  // The format asks for one decimal, but a number of files stays whole: 1234 becomes 1,234 and not
  // 1,234.0.
  const QString lAlways =
      lViewModel->GetText(Big, Own(vt_SizeChange), Folder, TSizeFormat::Create(suAuto, 1, iuAlways));
  EXPECT_EQ(lAlways, QStringLiteral("1,234 ") + TViewTypeHelper::GetCaption(vt_Files).trimmed());
  // The line above builds its expectation from the same caption helper, so this one pins the
  // actual word and the single blank before it.
  EXPECT_TRUE(lAlways.endsWith(QStringLiteral(" Files"))) << lAlways.toStdString();
  EXPECT_EQ(lViewModel->GetText(Big, Own(vt_SizeChange), Folder, TSizeFormat::Create(suAuto, 1, iuSizeValues)),
            QStringLiteral("1,234"));
}

// ---- Images and export counts ----------------------------------------------------------------

TEST_F(ViewModelTree, ImagesComeFromTheRowsImageProviderOrAreNone)
{
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  Ref<TVmImageRow> lImageRow = Make<TVmImageRow>(QStringLiteral("icon"));
  // Starts with a value that is neither the row's index 7 nor the -1 for no image, so each call
  // must be seen to write it.
  TImageIndex lIndex = 3;
  Ref<IInterface> lImages;
  lViewModel->GetImageIndex(lImageRow, ikSelected, 32, lIndex, lImages);
  EXPECT_EQ(lIndex, 7);
  EXPECT_EQ(lImages.get(), lImageRow->ImageList.get());
  // The kind and the edge length asked for must reach the row's provider unchanged.
  EXPECT_EQ(lImageRow->LastKind, ikSelected);
  EXPECT_EQ(lImageRow->LastEdge, 32);

  Ref<IInterface> lUntouched = Make<TVmImageList>();
  // A list is put in beforehand to show that a row without images leaves it alone. Since it may
  // hold an old list afterwards, the caller has to go by the index -1.
  Ref<IInterface> lImages2 = lUntouched;
  lIndex = 3;
  lViewModel->GetImageIndex(Make<TVmRow>(QStringLiteral("plain")), ikNormal, 16, lIndex, lImages2);
  EXPECT_EQ(lIndex, -1);
  EXPECT_EQ(lImages2.get(), lUntouched.get());
}

// Big has 10 files and 4 folders. With htFile in the filter the count is 14. With htFileCollection
// in its place the single files are left out and 4 remain.
TEST_F(ViewModelTree, ExportCountsAreFoldersPlusFilesWhenFilesAreIncluded)
{
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  // An output of the call, reset before each one, because the call for a null object does not
  // write it and would otherwise seem to have returned the previous answer.
  bool lIncludes = false;
  EXPECT_EQ(lViewModel->GetExportItemCount(
                Big, TRecursionLevel::Create(Own(vt_DirLevel), 0, false, {htFolder, htFile}, nullptr), lIncludes),
            14);
  EXPECT_TRUE(lIncludes);
  lIncludes = false;
  EXPECT_EQ(
      lViewModel->GetExportItemCount(
          Big, TRecursionLevel::Create(Own(vt_DirLevel), 0, false, {htFolder, htFileCollection}, nullptr), lIncludes),
      4);
  EXPECT_TRUE(lIncludes);
  // No object: one item, the flag untouched.
  lIncludes = false;
  EXPECT_EQ(lViewModel->GetExportItemCount(nullptr, TRecursionLevel::Full(), lIncludes), 1);
  EXPECT_FALSE(lIncludes);
}

// ---- Styles ------------------------------------------------------------------------------------

namespace {

// The style a cell has before the rules run. Its colour is not produced by any rule tested here,
// so finding it afterwards means that no rule changed the colour.
TCustomStyleSettings Incoming()
{
  TCustomStyleSettings lStyles;
  lStyles.FontColor = 0x00123456;
  return lStyles;
}

} // namespace

// Long paths are looked at first, and only if their setting is on. Otherwise the compression
// decides, again only with its own setting. If neither applies, the incoming colour stays.
TEST_F(ViewModelTree, StylesMarkLongPathsCompressionAndBoldItems)
{
  constexpr TColor cFull = 0x00FF2020, cPartial = 0x00A00000;
  // The states combine as bits: 1 for uncompressed and 2 for compressed content. A folder with
  // both has 3 and counts as partly compressed.
  const int64_t cNoCompression = 0, cUncompressed = 1, cCompressed = 2, cBoth = 3;
  const struct
  {
    const char* Name;
    bool LongPathsSetting;
    bool CompressedSetting;
    bool LongPath;
    int64_t Compression;
    TColor Expected;
  } cases[] = {
      {"long path beats compression", true, true, true, cCompressed, ColorLongPaths},
      {"long path without its setting", false, true, true, cCompressed, cFull},
      {"partly compressed", false, true, false, cBoth, cPartial},
      {"fully compressed", true, true, false, cCompressed, cFull},
      {"uncompressed", true, true, false, cUncompressed, 0x00123456},
      {"no compression setting", false, false, false, cBoth, 0x00123456},
      {"no states", false, true, false, cNoCompression, 0x00123456},
  };
  for (const auto& lCase : cases) {
    SCOPED_TRACE(lCase.Name);
    TModelSettings lSettings = Settings();
    lSettings.ColorForLongPaths = lCase.LongPathsSetting;
    lSettings.ColorForCompressed = lCase.CompressedSetting;
    lSettings.ColorFullCompressed = cFull;
    lSettings.ColorPartialCompressed = cPartial;
    TViewModelSettingsScope lScope(lSettings);
    // Both inputs are set anew in each case, since the element is shared and would otherwise keep
    // the state of the case before.
    Small2->States = lCase.LongPath ? TFolderStates{fsContainsLongPaths} : TFolderStates{};
    Small2->Values[CompressionStateColumn] = lCase.Compression;
    TCustomStyleSettings lStyles = Incoming();
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(Small2, Own(vt_Name), lStyles);
    EXPECT_EQ(lStyles.FontColor, lCase.Expected);
  }
}

// The removal state comes before all other rules. Big would otherwise become bold with 200 of
// 1000, and get the colour for long paths as well.
TEST_F(ViewModelTree, AnElementBeingRemovedKeepsItsIncomingStyle)
{
  TModelSettings lSettings = Settings();
  lSettings.ColorForLongPaths = true;
  TViewModelSettingsScope lScope(lSettings);
  Big->States = TFolderStates{fsRemoving, fsContainsLongPaths};
  TCustomStyleSettings lStyles = Incoming();
  TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(Big, Own(vt_Name), lStyles);
  EXPECT_EQ(lStyles.FontColor, 0x00123456);
  EXPECT_FALSE(lStyles.FontStyle.Contains(fsBold));
  // The opposite direction: with exactly 15 % Edge is not bold by the rule, so an incoming bold
  // would normally be cleared. During removal it has to survive.
  Edge->States = TFolderStates{fsRemoving};
  lStyles = Incoming();
  lStyles.FontStyle.Include(fsBold);
  TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(Edge, Own(vt_Name), lStyles);
  EXPECT_TRUE(lStyles.FontStyle.Contains(fsBold));
}

// The factor 15 of the default settings is read as a percentage of the scan or as MiB, depending
// on its type. Reaching it is not enough in either reading: 15 MiB are 15 * 1048576 = 15728640
// bytes, and it takes one more byte.
TEST_F(ViewModelTree, BoldItemsExceedTheBoldFactorStrictly)
{
  const struct
  {
    const char* Name;
    TBoldFactorType Type;
    TViewType ViewMode;
    int64_t Allocated;
    int64_t Size;
    bool Bold;
  } cases[] = {
      // 15 % of the scan's 1000: 150 is not bold, 151 is.
      {"percent at the factor", bftPercent, vt_Allocated, 150, 0, false},
      {"percent above the factor", bftPercent, vt_Allocated, 151, 0, true},
      // The name and percent views measure the space on disk.
      {"name view measures allocated", bftPercent, vt_Name, 151, 0, true},
      {"percent view measures the percentage base", bftPercent, vt_Percent, 151, 0, true},
      // The size view measures sizes: the scan holds 1000, 140 is below the factor.
      {"size view", bftPercent, vt_Size, 500, 140, false},
      {"size in MiB at the factor", bftSize, vt_Allocated, 0, 15728640, false},
      {"size in MiB above the factor", bftSize, vt_Allocated, 0, 15728641, true},
      {"allocated in MiB at the factor", bftAllocated, vt_Size, 15728640, 0, false},
      {"allocated in MiB above the factor", bftAllocated, vt_Size, 15728641, 0, true},
  };
  for (const auto& lCase : cases) {
    SCOPED_TRACE(lCase.Name);
    TModelSettings lSettings = Settings();
    lSettings.BoldFactorType = lCase.Type;
    lSettings.ViewMode = Own(lCase.ViewMode);
    TViewModelSettingsScope lScope(lSettings);
    // Each case sets both sizes. Where one of them is 0, a rule that reads the wrong size gets no
    // bold out of it.
    Edge->Values[Own(vt_Allocated)] = lCase.Allocated;
    Edge->Values[Own(vt_Size)] = lCase.Size;
    EXPECT_EQ(TDefaultHierarchicalViewModelProvider::ToShowBold(Edge), lCase.Bold);
    TCustomStyleSettings lStyles = Incoming();
    // The style starts with the opposite of the expected result, so the call has to set bold or
    // remove it actively; leaving the style alone fails in every case.
    if (!lCase.Bold)
      lStyles.FontStyle.Include(fsBold);
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(Edge, Own(vt_Name), lStyles);
    EXPECT_EQ(lStyles.FontStyle.Contains(fsBold), lCase.Bold);
  }
  // Without a root nothing is bold.
  TViewModelSettingsScope lScope(Settings());
  // A very large element without a root: its size must not make it bold when there is no scan to
  // measure it against.
  Ref<TVmElement> lLoose = Make<TVmElement>(nullptr, nullptr, QStringLiteral("loose"), htFolder);
  lLoose->SetSizes(1 << 30, 1 << 30, 1, 0);
  EXPECT_FALSE(TDefaultHierarchicalViewModelProvider::ToShowBold(lLoose));
}

// A colour is given only to change columns, and only when the comparison is complete: rsComparing
// beside rsCompared switches it off. A change of 0 gets the normal window text colour and does not
// keep the incoming one.
TEST_F(ViewModelTree, SizeChangesOfAComparedScanAreColouredBySign)
{
  const struct
  {
    const char* Name;
    TRootStates State;
    bool Dark;
    TViewType Column;
    int64_t Change;
    TColor Expected;
  } cases[] = {
      {"growth", rsCompared, false, vt_SizeChange, 10, ColorSizeIncrease},
      {"growth in dark mode", rsCompared, true, vt_SizeChange, 10, ColorSizeIncreaseDark},
      {"shrink", rsCompared, false, vt_SizeChange, -10, ColorSizeDecrease},
      {"no change", rsCompared, false, vt_SizeChange, 0, clWindowText},
      // The percent column is coloured by the size change itself.
      {"percent column, growth", rsCompared, false, vt_SizeChangePercent, 10, ColorSizeIncrease},
      {"percent column, shrink", rsCompared, false, vt_SizeChangePercent, -10, ColorSizeDecrease},
      {"files change", rsCompared, false, vt_FilesChange, -10, ColorSizeDecrease},
      {"not a change column", rsCompared, false, vt_Size, 10, 0x00123456},
      {"comparison being built", rsCompared | rsComparing, false, vt_SizeChange, 10, 0x00123456},
      {"not compared", RootStateValid, false, vt_SizeChange, 10, 0x00123456},
  };
  for (const auto& lCase : cases) {
    SCOPED_TRACE(lCase.Name);
    TModelSettings lSettings = Settings();
    lSettings.IsDarkMode = lCase.Dark;
    TViewModelSettingsScope lScope(lSettings);
    // Sets the state of the whole scan, which the element's style looks up through its root.
    Root->SetState(lCase.State);
    Small2->Values[Own(vt_SizeChange)] = lCase.Change;
    Small2->Values[Own(vt_FilesChange)] = lCase.Change;
    // The percentage has the opposite sign, so only the size change can give the colour.
    Small2->Values[Own(vt_SizeChangePercent)] = -lCase.Change;
    TCustomStyleSettings lStyles = Incoming();
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(Small2, Own(lCase.Column), lStyles);
    EXPECT_EQ(lStyles.FontColor, lCase.Expected);
  }
}

TEST_F(ViewModelTree, NothingIsBoldWhileTheTreeShowsSizeChanges)
{
  TModelSettings lSettings = Settings();
  lSettings.ShowSizeChangesIfCompared = true;
  TViewModelSettingsScope lScope(lSettings);
  // The starting point: Big has 20 % of the scan and is bold as long as there is no comparison.
  // Without this line the next check could pass for another reason.
  EXPECT_TRUE(TDefaultHierarchicalViewModelProvider::ToShowBold(Big));
  Root->SetState(RootStateValid | rsCompared);
  EXPECT_FALSE(TDefaultHierarchicalViewModelProvider::ToShowBold(Big));
  // While the comparison is being built the tree does not show it yet.
  Root->SetState(RootStateValid | rsCompared | rsComparing);
  EXPECT_TRUE(TDefaultHierarchicalViewModelProvider::ToShowBold(Big));
  // Shows that the setting is needed as well as the state: a finished comparison alone does not
  // take the bold away.
  TModelSettings lNoChanges = Settings();
  lNoChanges.ShowSizeChangesIfCompared = false;
  TViewModelSettingsScope lScope2(lNoChanges);
  Root->SetState(RootStateValid | rsCompared);
  EXPECT_TRUE(TDefaultHierarchicalViewModelProvider::ToShowBold(Big));
}

TEST_F(ViewModelTree, EveryViewModelStylesTreeElementsLikeTheScanTreeAndLeavesOtherRows)
{
  TViewModelSettingsScope lScope(Settings());
  // The plain provider adds no styling of its own, so the bold of Big comes from the rules of the
  // base class it shares with other view models.
  Ref<IViewModelProvider<IHierarchicalElement>> lViewModel = Make<TPlainViewModel>(QString());
  TCustomStyleSettings lStyles = Incoming();
  lViewModel->GetStyleSettings(Ref<IMetaDataFormatter>(Big), Own(vt_Name), Folder, lStyles);
  EXPECT_TRUE(lStyles.FontStyle.Contains(fsBold));
  TCustomStyleSettings lRowStyles = Incoming();
  lRowStyles.FontStyle.Include(fsItalic);
  // A row that is no tree element passes through untouched. Both its colour and its italic are
  // checked, so neither setting nor clearing goes unnoticed.
  lViewModel->GetStyleSettings(Make<TVmRow>(QStringLiteral("row")), Own(vt_Name), Folder, lRowStyles);
  EXPECT_EQ(lRowStyles.FontColor, 0x00123456);
  EXPECT_EQ(lRowStyles.FontStyle, TFontStyles{fsItalic});
}

// ---- Group numbers -------------------------------------------------------------------------

TEST_F(ViewModelTree, GroupNumbersFollowTheListOrderFromZero)
{
  // A group's number is its index in this list. Members of the same group share it, and an element
  // in no group, like a null one, gets -1.
  Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lGroups = TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
  lGroups->Add(Make<TVmGroup>(QStringLiteral("g0"), QList<Ref<IHierarchicalObject>>{Big, Edge}));
  lGroups->Add(Make<TVmGroup>(QStringLiteral("g1"), QList<Ref<IHierarchicalObject>>{Small2}));
  Ref<IGroupIDGenerator> lGenerator = Make<TGroupIDGenerator>(lGroups);
  EXPECT_EQ(lGenerator->GetGroupID(Big), 0);
  EXPECT_EQ(lGenerator->GetGroupID(Edge), 0);
  EXPECT_EQ(lGenerator->GetGroupID(Small2), 1);
  EXPECT_EQ(lGenerator->GetGroupID(Zeta), -1);
  EXPECT_EQ(lGenerator->GetGroupID(nullptr), -1);
  // Built once: a group added later is not seen.
  lGroups->Add(Make<TVmGroup>(QStringLiteral("g2"), QList<Ref<IHierarchicalObject>>{Zeta}));
  EXPECT_EQ(lGenerator->GetGroupID(Zeta), -1);
  // A member of two groups keeps the later number.
  Ref<IGroupIDGenerator> lSecond = Make<TGroupIDGenerator>(lGroups);
  // Added after lSecond was created but before its first question, and still seen. The numbers are
  // therefore collected at the first GetGroupID and not in the constructor.
  lGroups->Add(Make<TVmGroup>(QStringLiteral("g3"), QList<Ref<IHierarchicalObject>>{Big}));
  // Big is in g0 and g3. The groups are gone through in order and a later entry overwrites an
  // earlier one, so 3 replaces 0.
  EXPECT_EQ(lSecond->GetGroupID(Big), 3);
  EXPECT_EQ(lSecond->GetGroupID(Zeta), 2);
}

TEST_F(ViewModelTree, AListItemThatIsNoGroupRaises)
{
  Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lGroups = TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
  lGroups->Add(Make<TVmGroup>(QStringLiteral("g0"), QList<Ref<IHierarchicalObject>>{Big}));
  lGroups->Add(Make<TVmRow>(QStringLiteral("no group")));
  Ref<IGroupIDGenerator> lGenerator = Make<TGroupIDGenerator>(lGroups);
  // Big stands in the valid first group, but the whole list is read before anything is answered,
  // so the wrong item behind it still raises.
  EXPECT_THROW(lGenerator->GetGroupID(Big), EInvalidCast);
  // The second call must raise again. A failed attempt may not leave a half-filled table behind
  // that would answer 0 for Big.
  EXPECT_THROW(lGenerator->GetGroupID(Big), EInvalidCast);
}

// ---- Result lists --------------------------------------------------------------------------

namespace {

// Makes a list that can still be changed by the test, in the order of the arguments, which is the
// order the result list has to show.
Ref<IConcurrentList<Ref<IHierarchicalObject>>> ResultListOf(std::initializer_list<Ref<IHierarchicalObject>> pItems)
{
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  for (const Ref<IHierarchicalObject>& lItem : pItems)
    lList->Add(lItem);
  return lList;
}

} // namespace

TEST_F(ViewModelTree, AResultListShowsItsItemsInListOrderFromASnapshot)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = ResultListOf({Zeta, Big, Small2});
  Ref<IViewModelProvider<IHierarchicalObject>> lViewModel =
      Make<TResultListViewModelProvider<IHierarchicalObject>>(lList, QStringLiteral("Found"));
  // The current object does not matter.
  Ref<IViewModelRows> lRows = lViewModel->ComputeViewModel(Edge);
  // Changes the list after the first rows were taken. Those keep the old three items, while the
  // next ComputeViewModel starts from the changed list.
  lList->Add(Edge);
  lList->Remove(Ref<IHierarchicalObject>(Big));
  EXPECT_EQ(VmNames(VmRows(lRows)),
            QStringList({QStringLiteral("zeta.txt"), QStringLiteral("big"), QStringLiteral("small2")}));
  EXPECT_EQ(VmNames(VmRows(lViewModel->ComputeViewModel(nullptr))),
            QStringList({QStringLiteral("zeta.txt"), QStringLiteral("small2"), QStringLiteral("edge")}));

  // Starts as true so that its clearing can be seen. A plain view model leaves the flag alone for
  // a null object; a result list sets it to false and counts its own items, here 3 + 1 - 1.
  bool lIncludes = true;
  EXPECT_EQ(lViewModel->GetExportItemCount(nullptr, TRecursionLevel::Full(), lIncludes), 3);
  EXPECT_FALSE(lIncludes);
}

TEST_F(ViewModelTree, AResultListCloneSharesTheListAndTakesThePlainTitle)
{
  TViewModelSettingsScope lScope(Settings());
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = ResultListOf({Big});
  Ref<TResultListViewModelProvider<IHierarchicalObject>> lViewModel =
      Make<TResultListViewModelProvider<IHierarchicalObject>>(lList, QStringLiteral("Found"));
  lViewModel->SetSortColumn(Own(vt_Size), -1);
  Ref<IViewModelProvider<IHierarchicalObject>> lClone = lViewModel->Clone();
  auto* lCloneObject = dynamic_cast<TResultListViewModelProvider<IHierarchicalObject>*>(lClone.get());
  ASSERT_TRUE(lCloneObject);
  // The list is cast to the interface that GetResultList returns, so that two pointers of the same
  // type are compared. Equal pointers prove that the clone did not copy the list.
  EXPECT_EQ(lCloneObject->GetResultList().get(), static_cast<ISimpleList<Ref<IHierarchicalObject>>*>(lList.get()));
  EXPECT_EQ(lClone->GetTitle(ms_UnSpecified), QStringLiteral("Found"));
  // Added through the original reference and visible through the clone, which is what sharing the
  // list means in practice.
  lList->Add(Small2);
  EXPECT_EQ(VmNames(VmRows(lClone->ComputeViewModel(nullptr))),
            QStringList({QStringLiteral("big"), QStringLiteral("small2")}));
}

TEST_F(ViewModelTree, AResultListSortsByTheColumnItWasGiven)
{
  TViewModelSettingsScope lScope(Settings());
  // Given out of order and with small10 ahead of small2, so neither the sizes nor the tie can come
  // out right without the sort.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = ResultListOf({Small10, Zeta, Big, Small2, Edge});
  Ref<IViewModelProvider<IHierarchicalObject>> lViewModel =
      Make<TResultListViewModelProvider<IHierarchicalObject>>(lList, QString());
  lViewModel->SetSortColumn(Own(vt_Allocated), -1);
  QList<Ref<IHierarchicalObject>> lItems;
  for (const Ref<IMetaDataFormatter>& lRow : VmRows(lViewModel->ComputeViewModel(nullptr)))
    lItems.append(Supports<IHierarchicalObject>(lRow));
  // A result list has no current object, so the comparer has to work with null in its place.
  Ref<IComparer<Ref<IHierarchicalObject>>> lComparer =
      Make<TViewModelComparer<IHierarchicalObject>>(lViewModel, nullptr);
  std::stable_sort(lItems.begin(), lItems.end(),
                   [&](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return lComparer->Compare(pLeft, pRight) < 0;
                   });
  QStringList lNames;
  for (const Ref<IHierarchicalObject>& lItem : lItems)
    lNames.append(lItem->GetObjectName());
  EXPECT_EQ(lNames, QStringList({QStringLiteral("big"), QStringLiteral("edge"), QStringLiteral("small2"),
                                 QStringLiteral("small10"), QStringLiteral("zeta.txt")}));
}

namespace {

// A group of duplicates among the rows of a search list.
class TVmDuplicateGroup : public TVmElement, public virtual IFileGroup
{
public:
  using TVmElement::TVmElement;
  // Returns a new empty list at each call. The style test needs the element to be an IFileGroup
  // and does not look at its members.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> GetChildList() override
  {
    return TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  }
};

// The search the container knows: three items it could not process and two paths.
class TKnownSearch : public TInterfacedObject, public virtual ISearch
{
public:
  // Gives out the shared list itself, so that a test can change the errors while a view model is
  // already in use.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> GetScanErrors() override { return Errors; }
  QStringList GetSearchPaths() override { return Paths; }
  // The rest of a search is not asked for by the view models.
  void SetScanErrors(const Ref<TSearchResults>&) override {}
  Ref<IWorkerThreadPool> GetThreadPool() override { return nullptr; }
  TSearchStateChangedMulticastEvent& OnStateChanged() override { return fOnStateChanged; }
  void SetSearchRoots(const Ref<IScanRoots>&) override {}
  Ref<IScanRoots> GetSearchRoots() override { return nullptr; }
  void SetState(TSearchState) override {}
  TSearchState GetState() override { return ssFinished; }
  void Reset() override {}
  void Start(const TPresenterIDs&) override {}
  void Stop() override {}
  Ref<TSearchExpressions> GetSearchExpressions() override { return nullptr; }
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  QStringList Paths;

private:
  TSearchStateChangedMulticastEvent fOnStateChanged;
};

// A fixed identity that ties the summary of a search list to the search found in TKnownSearches;
// any other identity counts as an unknown search.
const QUuid cSearchID(QStringLiteral("{6B4E3C55-0A43-4F2E-9D4B-0D1F2E3A4B5C}"));

class TKnownSearches : public TInterfacedObject, public virtual ISearchContainer
{
public:
  // The global container creates this class itself from its registration, so a test cannot pass
  // the search in through the constructor.
  explicit TKnownSearches(const QVariantList&) {}
  Ref<ISearch> GetSearch(const QUuid& pPresenterID) override { return pPresenterID == cSearchID ? Search : nullptr; }
  // The rest of a container is not asked for by the view models.
  Ref<IScanRoots> GetSearchRoots() override { return nullptr; }
  void RegisterSearch(const Ref<ISearch>&, const TPresenterIDs&) override {}
  void UnregisterSearches(const TPresenterIDs&) override {}
  Ref<ISearch> StartSearch(const TPresenterIDs&, const TSearchStateChangedEvent&) override { return nullptr; }
  TSearchStateChangedMulticastEvent& OnStateChanged() override { return fOnStateChanged; }
  void SetState(TSearchState) override {}
  TSearchState GetState() override { return ssFinished; }
  void StopSearches() override {}
  Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> SearchCollection() override { return nullptr; }
  // Static for that reason: a test sets it before it uses the container, and has to reset it at
  // the end so that the search does not stay alive into other tests.
  static inline Ref<TKnownSearch> Search;

private:
  TSearchStateChangedMulticastEvent fOnStateChanged;
};

// The totals 5, 2 and 1 are put into the summary by hand and have nothing to do with the length of
// pList, so a test can tell whether a count came from the summary or from the rows. With pSummary
// the caller also gets the summary.
Ref<TSearchViewModelProvider> SearchViewModel(const Ref<IConcurrentList<Ref<IHierarchicalObject>>>& pList,
                                              const QUuid& pSearchID, Ref<TSearchResultSummary>* pSummary = nullptr)
{
  const Ref<TSearchResultSummary> lSummary = Make<TSearchResultSummary>(pSearchID);
  lSummary->ChangeNumberOfItems(ms_All, 5);
  lSummary->ChangeNumberOfItems(ms_Checked, 2);
  lSummary->ChangeNumberOfItems(ms_Selected, 1);
  if (pSummary)
    *pSummary = lSummary;
  return Make<TSearchViewModelProvider>(pList, QStringLiteral("Duplicates"), lSummary);
}

} // namespace

// An unsorted search list keeps the order in which the items were found; sorted, it
// follows the column.
TEST_F(ViewModelTree, AnUnsortedSearchListKeepsTheFoundOrder)
{
  TViewModelSettingsScope lScope(Settings());
  const Ref<TSearchViewModelProvider> lViewModel = SearchViewModel(ResultListOf({Zeta, Big, Small2}), cSearchID);
  // An invalid column stands for unsorted. Although a direction is given, all pairs checked
  // compare as 0 in both argument orders, so a stable sort does not move them.
  lViewModel->SetSortColumn(TShellColumns::Invalid(), 1);
  EXPECT_EQ(lViewModel->Compare(Zeta, Big, nullptr), 0);
  EXPECT_EQ(lViewModel->Compare(Big, Zeta, nullptr), 0);
  lViewModel->SetSortColumn(Own(vt_Allocated), -1);
  // The same pair is ordered once a real column is set: 20 against 200 allocated.
  EXPECT_NE(lViewModel->Compare(Zeta, Big, nullptr), 0);
}

// The export counts come from the search's totals: checked, selected, or every found item
// for any other mark state.
TEST_F(ViewModelTree, ASearchListCountsItsExportByTheMarkState)
{
  TViewModelSettingsScope lScope(Settings());
  // One row in the list against 5 found items in the summary: the expected 5 cannot be the number
  // of rows.
  const Ref<TSearchViewModelProvider> lViewModel = SearchViewModel(ResultListOf({Zeta}), cSearchID);
  const struct
  {
    TMarkState MarkState;
    int64_t Expected;
  } cases[] = {{ms_Checked, 2}, {ms_Selected, 1}, {ms_All, 5}, {ms_UnChecked, 5}, {ms_UnSpecified, 5}};
  for (const auto& lCase : cases) {
    SCOPED_TRACE(int(lCase.MarkState));
    // A fresh copy for each case in which nothing but the mark state changes.
    TRecursionLevel lLevel = TRecursionLevel::Full();
    lLevel.MarkState = lCase.MarkState;
    // Starts as true, because the call has to clear it for each mark state.
    bool lIncludes = true;
    EXPECT_EQ(lViewModel->GetExportItemCount(nullptr, lLevel, lIncludes), lCase.Expected);
    EXPECT_FALSE(lIncludes);
  }
}

// In a search list only group rows are bold, whatever the scan tree would show.
TEST_F(ViewModelTree, InASearchListOnlyGroupRowsAreBold)
{
  TViewModelSettingsScope lScope(Settings());
  // No sizes are set on the group, so its bold has to come from being a group and not from its
  // share of the scan.
  const Ref<TVmDuplicateGroup> lGroup = Make<TVmDuplicateGroup>(Root.get(), nullptr, QStringLiteral("group"), htFolder);
  const Ref<TSearchViewModelProvider> lViewModel = SearchViewModel(ResultListOf({Big, Zeta}), cSearchID);
  // Makes sure that the scan tree's own rule would show Big in bold. Otherwise the next check
  // would also pass if the search list did nothing special.
  ASSERT_TRUE(TDefaultHierarchicalViewModelProvider::ToShowBold(Ref<IHierarchicalObject>(Big)));
  TCustomStyleSettings lStyles = Incoming();
  lViewModel->GetStyleSettings(Ref<IMetaDataFormatter>(Big), Own(vt_Name), nullptr, lStyles);
  EXPECT_FALSE(lStyles.FontStyle.Contains(fsBold));
  lStyles = Incoming();
  lViewModel->GetStyleSettings(Ref<IMetaDataFormatter>(lGroup), Own(vt_Name), nullptr, lStyles);
  EXPECT_TRUE(lStyles.FontStyle.Contains(fsBold));
}

// The title counts the items of the mark state and, while the search is known, names the
// items it could not process and the paths it searched; a clone is a plain result list
// titled with the full title.
TEST_F(ViewModelTree, ASearchListTitleNamesItsCountsErrorsAndPaths)
{
  TViewModelSettingsScope lScope(Settings());
  // Filled before the container is registered, since GetSearch answers with whatever this member
  // holds at the time of the call.
  TKnownSearches::Search = Make<TKnownSearch>();
  TKnownSearches::Search->Paths = {QStringLiteral("/data"), QStringLiteral("/home/a b")};
  // Adds the same element three times; the title counts the entries and not the distinct elements.
  for (int i = 0; i < 3; ++i)
    TKnownSearches::Search->Errors->Add(Ref<IHierarchicalObject>(Zeta));
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = ResultListOf({Zeta, Big});
  const Ref<TSearchViewModelProvider> lViewModel = SearchViewModel(lList, cSearchID);
  // Has the same list and totals but an identity that the container does not know, so its title
  // must stay without search lines even later.
  const Ref<TSearchViewModelProvider> lUnknown = SearchViewModel(lList, QUuid::createUuid());

  // Without a search container the titles have no search lines.
  EXPECT_EQ(lViewModel->GetTitle(ms_UnSpecified), QStringLiteral("Duplicates"));
  // The size reads 0 Bytes because the summary was given numbers of items and no sizes.
  EXPECT_EQ(lViewModel->GetTitle(ms_Checked), QStringLiteral("Duplicates: 2 objects checked (0 Bytes)"));

  // Both view models were created before this registration. That the titles change below shows
  // that the search is looked up when a title is asked for and not when the view model is made.
  TQivGlobalContainer::RegisterType<ISearchContainer, TKnownSearches>();
  TQivGlobalContainer::Build();
  // The error count follows the title on the same line; the paths stand on a line of their own,
  // each in quotes so that a blank within a path does not look like a separator.
  const QString lSearchLines = QStringLiteral(", 3 objects could not be processed\nSearch path(s): \"/data\", "
                                              "\"/home/a b\"");
  EXPECT_EQ(lViewModel->GetTitle(ms_UnSpecified), QStringLiteral("Duplicates") + lSearchLines);
  EXPECT_EQ(lViewModel->GetTitle(ms_Checked), QStringLiteral("Duplicates: 2 objects checked (0 Bytes)") + lSearchLines);
  // The description leaves out the counts, the errors and the paths and is the plain title for the
  // same mark state.
  EXPECT_EQ(lViewModel->GetDescription(ms_Checked), QStringLiteral("Duplicates"));
  // A search that is not known, or one without errors or paths.
  EXPECT_EQ(lUnknown->GetTitle(ms_UnSpecified), QStringLiteral("Duplicates"));
  TKnownSearches::Search->Errors->Clear();
  TKnownSearches::Search->Paths.clear();
  // Without errors their part disappears completely, but the line for the paths stays as long as
  // the search is known, even with nothing behind the colon.
  EXPECT_EQ(lViewModel->GetTitle(ms_UnSpecified), QStringLiteral("Duplicates\nSearch path(s): "));

  TKnownSearches::Search->Paths = {QStringLiteral("/data")};
  // The clone takes the text of the title at this moment as its fixed title. It no longer counts
  // by mark state, so the checked title equals the unspecified one.
  const Ref<IViewModelProvider<IHierarchicalObject>> lClone = lViewModel->Clone();
  EXPECT_FALSE(dynamic_cast<TSearchViewModelProvider*>(lClone.get()));
  EXPECT_EQ(lClone->GetTitle(ms_UnSpecified), QStringLiteral("Duplicates\nSearch path(s): \"/data\""));
  EXPECT_EQ(lClone->GetTitle(ms_Checked), lClone->GetTitle(ms_UnSpecified));
  // The container is global to the program. Left registered, it would add search lines to titles
  // in tests that run later.
  TQivGlobalContainer::Finalize();
  TKnownSearches::Search = nullptr;
}
