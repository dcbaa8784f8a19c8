// The order of tree items (names, numbers, dates, owners, folders first, tie-break by
// name, comparison roots) and the values of a column filtered by extension, file type
// group or owner.
#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "tests/model/HierarchicalTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TObjectRef = Ref<IHierarchicalObject>;

// Changes the sort column alone; the other settings keep their defaults, which the expected orders
// below rest on.
TModelSettings SortedBy(TViewType pSortBy)
{
  TModelSettings lSettings;
  lSettings.SortBy = Own(pSortBy);
  return lSettings;
}

// What counts in a comparer's result is the sign, so results are reduced to -1, 0 or 1 before they
// meet the table.
int Sign(int pValue)
{
  return pValue < 0 ? -1 : (pValue > 0 ? 1 : 0);
}

Ref<TTestItem> File(const QString& pName)
{
  return TestItem(htFile, pName);
}

Ref<TTestItem> Folder(const QString& pName)
{
  return TestItem(htFolder, pName);
}

TEST(HierarchicalComparer, DefaultOrder)
{
  struct TCase
  {
    const char* Name;
    TViewType SortBy;
    Ref<TTestItem> Item1;
    Ref<TTestItem> Item2;
    // Sign of Compare(Item1, Item2): -1 puts Item1 first, 1 puts Item2 first.
    int Expected;
  };
  // Sizes 5 and 10 give 1, since the larger goes first. An item without a size comes after one of
  // size 0, so a missing value isn't read as 0. In "growth % tie" both shares are 5 and the growth
  // in vt_SizeChange decides: 2 goes before 1. Path lengths 9 and 3 give 1 as well, but because
  // the smaller goes first.
  const TCase lCases[] = {
      // Sizes: largest first; equal sizes in ascending name order.
      {"size desc", vt_Size, File(u"a"_qs)->Set(vt_Size, 5), File(u"b"_qs)->Set(vt_Size, 10), 1},
      {"size tie", vt_Size, File(u"b"_qs)->Set(vt_Size, 7), File(u"a"_qs)->Set(vt_Size, 7), 1},
      {"no size", vt_Size, File(u"a"_qs), File(u"b"_qs)->Set(vt_Size, 0), 1}, // below every value
      {"files desc", vt_Files, File(u"a"_qs)->Set(vt_Files, 3), File(u"b"_qs)->Set(vt_Files, 2), -1},
      // Dates: oldest first; equal dates in descending name order.
      {"date asc", vt_LastChange, File(u"z"_qs)->Set(vt_LastChange, 100), File(u"a"_qs)->Set(vt_LastChange, 200), -1},
      {"date tie", vt_LastChange, File(u"a"_qs)->Set(vt_LastChange, 100), File(u"b"_qs)->Set(vt_LastChange, 100), 1},
      {"no date last", vt_LastChange, File(u"a"_qs), File(u"b"_qs)->Set(vt_LastChange, 100), 1},
      // Names: folders first, digit runs by value, letter case ignored.
      {"folder first", vt_Name, Folder(u"b"_qs), File(u"a"_qs), -1},
      {"file first", vt_Name, File(u"a"_qs), Folder(u"b"_qs), 1},
      {"logical", vt_Name, File(u"file2"_qs), File(u"file10"_qs), -1},
      {"case", vt_Name, File(u"Apple"_qs), File(u"banana"_qs), -1},
      // Owners: ASCII letter case ignored, then the name decides (descending).
      {"owner", vt_Owner, File(u"x"_qs)->SetText(vt_Owner, u"alice"_qs), File(u"a"_qs)->SetText(vt_Owner, u"Bob"_qs),
       -1},
      {"owner tie", vt_Owner, File(u"a"_qs)->SetText(vt_Owner, u"ALICE"_qs),
       File(u"b"_qs)->SetText(vt_Owner, u"alice"_qs), 1},
      // Texts: logical order of the formatted values.
      {"text", vt_Extension, File(u"a"_qs)->SetText(vt_Extension, u".doc9"_qs),
       File(u"b"_qs)->SetText(vt_Extension, u".doc10"_qs), -1},
      // Other numbers: plain values ascending unless the column sorts largest first.
      {"path length", vt_PathLength, File(u"a"_qs)->Set(vt_PathLength, 9), File(u"b"_qs)->Set(vt_PathLength, 3), 1},
      {"growth % tie", vt_SizeChangePercent, File(u"a"_qs)->Set(vt_SizeChangePercent, 5)->Set(vt_SizeChange, 1),
       File(u"b"_qs)->Set(vt_SizeChangePercent, 5)->Set(vt_SizeChange, 2), 1},
  };
  for (const TCase& lCase : lCases) {
    // The shared comparer takes its column from the settings in force, so the scope has to last
    // until both comparisons are done.
    TModelSettingsScope lScope(SortedBy(lCase.SortBy));
    const Ref<IComparer<TObjectRef>> lComparer = THierarchicalComparer::GetInstance();
    EXPECT_EQ(Sign(lComparer->Compare(lCase.Item1, lCase.Item2)), lCase.Expected) << lCase.Name;
    // Swapping the items must flip the sign; a sort that gets contradicting answers has undefined
    // results.
    EXPECT_EQ(Sign(lComparer->Compare(lCase.Item2, lCase.Item1)), -lCase.Expected) << lCase.Name;
  }
}

TEST(HierarchicalComparer, PercentOrdersLikeItsBase)
{
  TModelSettings lSettings = SortedBy(vt_Percent);
  lSettings.DefaultViewTypeForPercent = Own(vt_Size);
  TModelSettingsScope lScope(lSettings);
  // The allocated values run against the sizes, 100 to 4, so a comparer that took the wrong base
  // would turn the result round.
  const TObjectRef lSmall = File(u"a"_qs)->Set(vt_Size, 1)->Set(vt_Allocated, 100);
  const TObjectRef lLarge = File(u"b"_qs)->Set(vt_Size, 50)->Set(vt_Allocated, 4);
  EXPECT_GT(THierarchicalComparer::GetInstance()->Compare(lSmall, lLarge), 0); // largest share first
}

TEST(HierarchicalComparer, ComparedRootOrdersByGrowth)
{
  auto lRoot = Make<TTestRoot>(u"/"_qs, THierarchicalComparer::RootShowsComparison);
  // Growth and size disagree: 500 beats -5, but size 1 loses to size 9. The order thus tells which
  // of the two was compared.
  const TObjectRef lGrown = TestItem(htFile, u"a"_qs, nullptr, lRoot)->Set(vt_SizeChange, 500)->Set(vt_Size, 1);
  const TObjectRef lShrunk = TestItem(htFile, u"b"_qs, nullptr, lRoot)->Set(vt_SizeChange, -5)->Set(vt_Size, 9);
  TModelSettings lSettings = SortedBy(vt_Size);
  {
    TModelSettingsScope lScope(lSettings);
    EXPECT_LT(THierarchicalComparer::GetInstance()->Compare(lGrown, lShrunk), 0);
  }
  // With this off, the same items under the same root go back to the sort column, and 9 comes
  // before 1.
  lSettings.ShowSizeChangesIfCompared = false;
  {
    TModelSettingsScope lScope(lSettings);
    EXPECT_GT(THierarchicalComparer::GetInstance()->Compare(lGrown, lShrunk), 0); // by size again
  }
}

TEST(HierarchicalComparer, TreeOrderByName)
{
  TModelSettingsScope lScope;
  const TShellColumnId lName = Own(vt_Name);
  // Named to sort after alpha, so that finding the folder in front of the file shows that the kind
  // of item outranks the name.
  Ref<IHierarchicalElement> lFolder = Folder(u"zeta"_qs);
  Ref<IHierarchicalElement> lFilesNode = TestItem(htFileCollection, u"[Files]"_qs);
  Ref<IHierarchicalElement> lFile = File(u"alpha"_qs);
  EXPECT_EQ(THierarchicalComparer::Compare(lFolder, lFilesNode, lName), -1);
  EXPECT_EQ(THierarchicalComparer::Compare(lFilesNode, lFolder, lName), 1);
  EXPECT_EQ(THierarchicalComparer::Compare(lFolder, lFile, lName), -1);
  // A file and the files node: a consistent order both ways.
  EXPECT_EQ(Sign(THierarchicalComparer::Compare(lFile, lFilesNode, lName)),
            -Sign(THierarchicalComparer::Compare(lFilesNode, lFile, lName)));

  // Local roots before network roots; among local roots, by name.
  auto RootNode = [](const QString& pName, const QString& pPath) {
    Ref<TTestItem> lNode = Folder(pName);
    lNode->SetFullPath(pPath);
    lNode->SetStates({fsIsRoot});
    return Ref<IHierarchicalElement>(lNode);
  };
  // The network root has the name that would come first, a, so finding it last can't be the work
  // of the name order.
  QList<Ref<IHierarchicalElement>> lRoots{RootNode(u"a"_qs, u"\\\\server\\share"_qs), RootNode(u"b"_qs, u"/home"_qs),
                                          RootNode(u"c"_qs, u"/srv"_qs)};
  std::sort(lRoots.begin(), lRoots.end(), [&](const auto& pLeft, const auto& pRight) {
    return THierarchicalComparer::Compare(pLeft, pRight, lName) < 0;
  });
  EXPECT_EQ(lRoots.last()->GetObjectName(), u"a"_qs);
}

TEST(HierarchicalComparer, Equals)
{
  TModelSettingsScope lScope;
  Ref<TTestItem> lItem = File(u"a"_qs);
  Ref<TTestItem> lSamePath = File(u"b"_qs);
  // Gives two differently named files one full path: equality goes by the path, not by the name or
  // the object.
  lSamePath->SetFullPath(lItem->GetFullPath());
  Ref<TTestItem> lOtherCase = File(u"A"_qs);
  EXPECT_TRUE(THierarchicalComparer::Equals(nullptr, nullptr));
  EXPECT_FALSE(THierarchicalComparer::Equals(nullptr, lItem));
  EXPECT_FALSE(THierarchicalComparer::Equals(lItem, nullptr));
  EXPECT_TRUE(THierarchicalComparer::Equals(lItem, lItem));
  EXPECT_TRUE(THierarchicalComparer::Equals(lItem, lSamePath));
  // Local paths differing in letter case are different items.
  EXPECT_FALSE(THierarchicalComparer::Equals(lItem, lOtherCase));
}

TEST(HierarchicalComparer, ConstructedComparerUsesItsColumn)
{
  TModelSettingsScope lScope(SortedBy(vt_Size));
  // The column is fixed at construction, so the vt_Size in force doesn't reach this comparer. By
  // name a goes before b; by size 9 goes before 1.
  const Ref<IComparer<TObjectRef>> lByName = THierarchicalComparer::Construct(Own(vt_Name));
  const TObjectRef lA = File(u"a"_qs)->Set(vt_Size, 1);
  const TObjectRef lB = File(u"b"_qs)->Set(vt_Size, 9);
  EXPECT_LT(lByName->Compare(lA, lB), 0);
  EXPECT_GT(THierarchicalComparer::GetInstance()->Compare(lA, lB), 0);
}

// A folder with extension and owner statistics, a filter mapper and file type groups.
class FilteredValues : public ::testing::Test
{
protected:
  // Positions in the name list that Filtered gives to the mapper: 0 is .txt, 1 Audio, 2 alice, 3
  // Other. Extensions, groups and owners share one numbering, so a new name needs the same
  // position in both places.
  static constexpr int cTxt = 0, cAudio = 1, cAlice = 2, cOther = 3;

  void SetUp() override
  {
    fGroups = Make<TFileTypeGroups>();
    // The specific groups stand before the catch-all: .mp3 and .wav go to Audio, .txt to
    // Documents, and Other keeps what is left, .iso.
    fGroups->Add(Make<TFileTypeGroup>(u"Audio"_qs, u"*.mp3;*.wav"_qs, QString(), QString()));
    fGroups->Add(Make<TFileTypeGroup>(u"Documents"_qs, u"*.txt"_qs, QString(), QString()));
    fGroups->Add(Make<TFileTypeGroup>(u"Other"_qs, u"*"_qs, QString(), QString()));
    // Captured by value below, so the registration holds its own reference to the groups and
    // doesn't depend on the fixture object.
    Ref<IFileTypeGroups> lGroups = fGroups;
    TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TProvider>().DelegateTo([lGroups](const QVariantList&) {
      return Ref<IInterface>(Ref<IFileTypeGroupsProvider>(Make<TProvider>(lGroups)));
    });
    TQivGlobalContainer::Build();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  TModelSettings Filtered(int pKey, const TFormatId& pKind, TViewType pSortBy = vt_Size)
  {
    TModelSettings lSettings = SortedBy(pSortBy);
    // The filter is a column id in two parts: the format id says whether to look among extensions,
    // groups or owners, and the number says which name. cAudio with the groups kind becomes
    // "Audio".
    lSettings.FilteredViewType = TShellColumnId(pKind, static_cast<uint32_t>(pKey));
    lSettings.CustomColumnsMapper =
        Make<TTestColumnsMapper>(QStringList{u".txt"_qs, u"Audio"_qs, u"alice"_qs, u"Other"_qs});
    return lSettings;
  }

  // A folder whose .txt files take pTxt bytes, .mp3 and .wav 10 and 20, .iso 40; alice
  // owns pTxt bytes.
  static Ref<TTestItem> FolderWith(const QString& pName, int64_t pTxt, int64_t pPlainSize,
                                   const Ref<IHierarchicalElement>& pParent = nullptr,
                                   const Ref<IHierarchicalRoot>& pRoot = nullptr)
  {
    Ref<TTestItem> lFolder = TestItem(htFolder, pName, pParent, pRoot);
    // The plain size is independent of the statistics below, so a result shows where it came from:
    // with pTxt 7 and pPlainSize 1000, 7 is the filtered value and 1000 the plain one.
    lFolder->Set(vt_Size, pPlainSize)->Set(vt_Allocated, pPlainSize);
    auto lExtensions = Make<TExtensionSizeArray>();
    // One file for each extension, so a filtered file count comes out as 1.
    lExtensions->AddSizes(u".txt"_qs, FileOf(pTxt, pTxt));
    lExtensions->AddSizes(u".mp3"_qs, FileOf(10, 10));
    lExtensions->AddSizes(u".wav"_qs, FileOf(20, 20));
    lExtensions->AddSizes(u".iso"_qs, FileOf(40, 40));
    lFolder->SetExtensions(lExtensions);
    auto lUsers = Make<TUserSizeArray>();
    lUsers->AddSizes(u"alice"_qs, FileOf(pTxt, pTxt));
    lFolder->SetUsers(lUsers);
    return lFolder;
  }

  Ref<TFileTypeGroups> fGroups;

private:
  class TProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
  {
  public:
    // The default leaves the groups null; the delegate in SetUp passes the fixture's groups
    // instead.
    explicit TProvider(Ref<IFileTypeGroups> pGroups = nullptr)
        : fGroups(std::move(pGroups))
    {
    }
    Ref<IFileTypeGroups> GetFileTypeGroups() override { return fGroups; }

  private:
    Ref<IFileTypeGroups> fGroups;
  };
};

TEST_F(FilteredValues, ValuesByKind)
{
  const Ref<TTestItem> lFolder = FolderWith(u"f"_qs, 7, 1000);
  const Ref<IHierarchicalBase> lItem = lFolder;
  const TShellColumnId lSize = Own(vt_Size);
  struct TCase
  {
    const char* Name;
    int Key;
    TFormatId Kind;
    TViewType Column;
    int64_t Expected;
  };
  // Audio is 10 + 20 = 30. Other is the 40 of .iso and not the sum of 77, because the named groups
  // take their files first. A path length can't be split by extension, so it has no filtered
  // value.
  const TCase lCases[] = {
      {"extension", cTxt, THierarchicalComparer::ExtensionsFilterFormatId, vt_Size, 7},
      {"extension files", cTxt, THierarchicalComparer::ExtensionsFilterFormatId, vt_Files, 1},
      {"group", cAudio, THierarchicalComparer::GroupsFilterFormatId, vt_Size, 30},
      {"catch-all group", cOther, THierarchicalComparer::GroupsFilterFormatId, vt_Size, 40},
      {"user", cAlice, THierarchicalComparer::UsersFilterFormatId, vt_Size, 7},
      {"not filterable", cTxt, THierarchicalComparer::ExtensionsFilterFormatId, vt_PathLength, NoPlainValue},
  };
  for (const TCase& lCase : lCases) {
    TModelSettings lSettings = Filtered(lCase.Key, lCase.Kind);
    // The filter is passed as an argument, but the mapper that turns its number into a name
    // reaches the comparer through the settings in force.
    TModelSettingsScope lScope(lSettings);
    EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lItem, Own(lCase.Column), lSettings.FilteredViewType),
              lCase.Expected)
        << lCase.Name;
  }
  // Without a filter: the plain value.
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lItem, lSize, TShellColumns::Invalid()), 1000);
}

TEST_F(FilteredValues, SortingComparesTheFilteredValuesOfFolders)
{
  TModelSettingsScope lScope(Filtered(cTxt, THierarchicalComparer::ExtensionsFilterFormatId));
  // By plain size the first folder is larger; by .txt size the second one.
  const TObjectRef lMoreTxt = FolderWith(u"a"_qs, 500, 10);
  const TObjectRef lLessTxt = FolderWith(u"b"_qs, 5, 9000);
  // 500 against 5 bytes of .txt decides; by plain size, 10 against 9000, the sign would be the
  // other way round.
  EXPECT_LT(THierarchicalComparer::GetInstance()->Compare(lMoreTxt, lLessTxt), 0);
  // A file is no folder: its plain size counts.
  const TObjectRef lFile = File(u"c"_qs)->Set(vt_Size, 100);
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(Ref<IHierarchicalBase>(lFile), Own(vt_Size),
                                                    TModelSettings::Current()->FilteredViewType),
            100);
  EXPECT_LT(THierarchicalComparer::GetInstance()->Compare(lFile, lLessTxt), 0); // 100 > 5
}

TEST_F(FilteredValues, UnknownFilterKindRaises)
{
  const Ref<IHierarchicalBase> lFolder = FolderWith(u"f"_qs, 7, 1000);
  const TShellColumnId lFileAges(THierarchicalComparer::FileAgesFilterFormatId, 0);
  TModelSettingsScope lScope(Filtered(cTxt, THierarchicalComparer::FileAgesFilterFormatId));
  // This filter kind has no reading in the folder's statistics, and the comparer raises instead of
  // quietly using the plain size of 1000.
  EXPECT_THROW(THierarchicalComparer::GetFilteredValue(lFolder, Own(vt_Size), lFileAges), EInvalidArgumentValue);
  // Sorting by the filter column itself compares plain values.
  const TObjectRef lA = File(u"a"_qs)->Set(lFileAges, 1);
  const TObjectRef lB = File(u"b"_qs)->Set(lFileAges, 2);
  // Doesn't raise, though the same kind is still the filter in force: 1 and 2 were stored under
  // the column itself and are ordered upwards.
  EXPECT_EQ(THierarchicalComparer::Compare(lA, lB, lFileAges, false), -1);
}

TEST_F(FilteredValues, GrowthAgainstTheComparedData)
{
  auto lRoot = Make<TTestRoot>(u"/"_qs, THierarchicalComparer::RootShowsComparison);
  const Ref<TTestItem> lNow = FolderWith(u"f"_qs, 300, 1000, nullptr, lRoot);
  // The root finds the earlier state of a folder by full path, so it's stored under the path of
  // the present one. The .txt bytes grew from 100 to 300, while the plain sizes are both 1000 and
  // would show no growth.
  lRoot->SetCounterpart(lNow->GetFullPath(), FolderWith(u"f"_qs, 100, 1000));
  TModelSettings lSettings = Filtered(cTxt, THierarchicalComparer::ExtensionsFilterFormatId);
  lSettings.DefaultViewTypeForPercent = Own(vt_Size);
  TModelSettingsScope lScope(lSettings);
  const Ref<IHierarchicalBase> lItem = lNow;
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lItem, Own(vt_SizeChange), lSettings.FilteredViewType), 200);
  // The arguments are the present value and the growth, 300 and 200, which imply an earlier 100.
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lItem, Own(vt_SizeChangePercent), lSettings.FilteredViewType),
            TSizeFormat::GetPlainSizeChangePercentValue(300, 200));
  // Without compared data there is no growth.
  const Ref<IHierarchicalBase> lAlone = FolderWith(u"g"_qs, 300, 1000, nullptr, lRoot);
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lAlone, Own(vt_SizeChange), lSettings.FilteredViewType),
            NoPlainValue);
  // A folder added since has as its counterpart a placeholder (which holds nothing): all
  // of it is growth, with no share to give.
  const Ref<TTestItem> lAdded = FolderWith(u"h"_qs, 300, 1000, nullptr, lRoot);
  const Ref<TTestItem> lPlaceholder = TestItem(htFolder, u"h"_qs);
  // This state separates a new folder from one without compared data: neither has earlier
  // statistics, but this one counts as having held 0. The growth is 300 - 0 = 300, and a share of
  // 0 can't be formed, so the percent has no value.
  lPlaceholder->SetStates({fsIsDummyForComparison});
  lRoot->SetCounterpart(lAdded->GetFullPath(), lPlaceholder);
  const Ref<IHierarchicalBase> lAddedItem = lAdded;
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lAddedItem, Own(vt_SizeChange), lSettings.FilteredViewType), 300);
  EXPECT_EQ(THierarchicalComparer::GetFilteredValue(lAddedItem, Own(vt_SizeChangePercent), lSettings.FilteredViewType),
            NoPlainValue);
  lRoot->Dispose();
}

TEST_F(FilteredValues, FormattedStrings)
{
  TModelSettings lSettings = Filtered(cTxt, THierarchicalComparer::ExtensionsFilterFormatId);
  TModelSettingsScope lScope(lSettings);
  // Filtered and plain size differ, 2048 and 5000, so the text shows which one was formatted.
  const Ref<TTestItem> lFolder = FolderWith(u"f"_qs, 2048, 5000);
  lFolder->SetText(vt_Owner, u"root"_qs);
  // The expected size text comes from the same format object, so the test checks which number is
  // formatted and not how its digits are written.
  const TSizeFormat lBytes = TSizeFormat::Create(suByte, 0, iuNoUnit);
  EXPECT_EQ(
      THierarchicalComparer::GetFilteredFormattedString(lFolder, Own(vt_Size), lSettings.FilteredViewType, lBytes),
      lBytes.Format(2048));
  EXPECT_EQ(
      THierarchicalComparer::GetFilteredFormattedString(lFolder, Own(vt_Files), lSettings.FilteredViewType, lBytes),
      u"1"_qs);
  EXPECT_EQ(
      THierarchicalComparer::GetFilteredFormattedString(lFolder, Own(vt_Owner), lSettings.FilteredViewType, lBytes),
      u"root"_qs);
  // No statistics: no value, empty text.
  const Ref<TTestItem> lBare = TestItem(htFolder, u"g"_qs);
  EXPECT_EQ(THierarchicalComparer::GetFilteredFormattedString(lBare, Own(vt_Files), lSettings.FilteredViewType, lBytes),
            QString());
}

TEST(HierarchicalComparerPercent, PercentOfParent)
{
  TModelSettings lSettings;
  lSettings.DefaultViewTypeForPercent = Own(vt_Size);
  TModelSettingsScope lScope(lSettings);
  Ref<TTestItem> lFolder = TestItem(htFolder, u"f"_qs);
  lFolder->Set(vt_Size, 400);
  Ref<TTestItem> lFilesNode = TestItem(htFileCollection, u"[Files]"_qs, lFolder);
  lFilesNode->Set(vt_Size, 100);
  // The file hangs below the files node, which holds 100 too. Against that node its share would be
  // 1000000; against the folder it is 100 / 400, or 250000 millionths.
  Ref<TTestItem> lFile = TestItem(htFile, u"a"_qs, lFilesNode);
  lFile->Set(vt_Size, 100);
  // Against the folder, not the files node.
  EXPECT_EQ(THierarchicalComparer::GetPercentOfParent(lFile), 250000);
  EXPECT_EQ(THierarchicalComparer::GetPercentOfParent(lFilesNode), 250000);
  // Without a parent: the whole of itself, or nothing of nothing.
  EXPECT_EQ(THierarchicalComparer::GetPercentOfParent(lFolder), 1000000);
  // With no parent and no size, a share of itself would be 0 / 0; the answer is 0.
  EXPECT_EQ(THierarchicalComparer::GetPercentOfParent(TestItem(htFolder, u"e"_qs)->Set(vt_Size, 0)), 0);
  lFile->Unlink();
  lFilesNode->Unlink();
}

} // namespace
