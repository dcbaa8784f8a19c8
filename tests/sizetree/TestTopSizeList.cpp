// The list of the largest files: admission by threshold, order, the system folders of
// Windows-style roots, known files that change, removal of a folder's members, reset and
// the refresh that drops files that are gone.
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"
#include "tests/sizetree/TopSizeListTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

namespace {

// Drives a bounded ranking of files, largest first, through single offers, removals, resets and
// refreshes, and checks three things after each step: the members in order, the size a newcomer
// needs, and the reports sent to subscribers. Each test starts with a fresh root, a list of three
// ranked by size and a recorder subscribed to that list. Tests that need another capacity, measure
// or root build their own list and dispose it themselves, since TearDown covers the shared one
// alone. Reports collect in the recorder until Take hands them over, so a test takes and drops
// those of its setup before the step it wants to observe.
class TopSizeList : public ::testing::Test
{
protected:
  void SetUp() override { Subscribe(fList); }
  void TearDown() override { fList->Dispose(); }

  // Also used for lists a test creates itself. The recorder is then subscribed to both lists, but
  // the shared one stays empty in those tests, so the reports come from the test's own list.
  void Subscribe(const Ref<TTopSizeFileList>& pList)
  {
    Supports<IObservable<Ref<IHierarchicalObject>>>(pList)->Subscribe(fRecorder);
  }
  // The -1 stands in the place of the allocated size, so files made here state only their size.
  // Tests about allocated space construct TListTestFile directly.
  Ref<TListTestFile> File(const QString& pPath, int64_t pSize, TAttributes pAttributes = FILE_ATTRIBUTE_ARCHIVE)
  {
    return Make<TListTestFile>(fRoot.get(), pPath, pSize, -1, pAttributes);
  }
  // Keeps the list's own order, so a comparison checks the ranking as well as the membership.
  static QList<int64_t> Sizes(const Ref<TTopSizeFileList>& pList)
  {
    QList<int64_t> lSizes;
    for (const Ref<IHierarchicalObject>& lItem : pList->ToArray())
      lSizes.append(lItem->GetSize());
    return lSizes;
  }
  static QStringList Paths(const Ref<TTopSizeFileList>& pList)
  {
    QStringList lPaths;
    for (const Ref<IHierarchicalObject>& lItem : pList->ToArray())
      lPaths.append(lItem->GetFullPath());
    return lPaths;
  }

  // Members are initialized in the order of declaration: the root must stay above the list, whose
  // constructor takes it.
  Ref<TListTestRoot> fRoot = Make<TListTestRoot>();
  // Room for three files; false ranks by size, true would rank by allocated space.
  Ref<TTopSizeFileList> fList = Make<TTopSizeFileList>(fRoot, 3, false);
  Ref<TListRecorder> fRecorder = Make<TListRecorder>();
};

// A list with free places asks for 1, a full one for its smallest member plus one. Equal sizes
// therefore never displace a member once the list is full.
TEST_F(TopSizeList, KeepsTheLargestAndRaisesTheThreshold)
{
  EXPECT_EQ(fList->GetMinSizeNeeded(), 1);
  // Only the first element names std::pair; it fixes the element type, and the braces after it
  // convert. After a, b and c the list is full and asks for 6, so d with 9 pushes out a with 5.
  for (auto [lName, lSize] : {std::pair{"a", 5}, {"b", 9}, {"c", 7}, {"d", 9}})
    fList->AddItem(File(QStringLiteral("/data/") + QLatin1String(lName), lSize), false);
  EXPECT_EQ(Sizes(fList), (QList<int64_t>{9, 9, 7}));
  // The smallest member is now c with 7, hence 7 + 1 = 8.
  EXPECT_EQ(fList->GetMinSizeNeeded(), 8);
  fRecorder->Take();

  // 7 equals the smallest member but is below the 8 needed, so the offer is dropped without any
  // report.
  fList->AddItem(File(QStringLiteral("/data/seven"), 7), false);
  EXPECT_EQ(Sizes(fList), (QList<int64_t>{9, 9, 7}));
  EXPECT_TRUE(fRecorder->Take().isEmpty());

  fList->AddItem(File(QStringLiteral("/data/eight"), 8), false);
  EXPECT_EQ(Sizes(fList), (QList<int64_t>{9, 9, 8}));
  EXPECT_EQ(fList->GetMinSizeNeeded(), 9);
  // The newcomer is reported before the member it displaces, so a subscriber can briefly know one
  // file more than the capacity.
  EXPECT_EQ(fRecorder->Take(), (QStringList{QStringLiteral("add /data/eight"), QStringLiteral("remove /data/c")}));
}

TEST_F(TopSizeList, TheSameItemIsNotAddedTwiceAndAnEqualFileGoesBeforeItsEqual)
{
  const Ref<TListTestFile> lFirst = File(QStringLiteral("/data/first"), 6);
  fList->AddItem(lFirst, false);
  // The same object is recognized even though the duplicate check is off. Another object with the
  // same path would be added, as the test of changed values shows with /data/c.
  fList->AddItem(lFirst, false);
  EXPECT_EQ(fList->GetCount(), 1);
  fList->AddItem(File(QStringLiteral("/data/second"), 6), false);
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/data/second"), QStringLiteral("/data/first")}));
}

TEST_F(TopSizeList, MeasuresAllocatedSpaceWhenAsked)
{
  // The sizes and the allocated sizes rank the two files in opposite order: 1000 against 10 by
  // size, 4 against 4096 by allocation. The threshold follows the chosen measure too, so it is 4 +
  // 1 = 5.
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(fRoot, 2, true);
  lList->AddItem(Make<TListTestFile>(fRoot.get(), QStringLiteral("/data/sparse"), 1000, 4), false);
  lList->AddItem(Make<TListTestFile>(fRoot.get(), QStringLiteral("/data/dense"), 10, 4096), false);
  EXPECT_EQ(Paths(lList), (QStringList{QStringLiteral("/data/dense"), QStringLiteral("/data/sparse")}));
  EXPECT_EQ(lList->GetMinSizeNeeded(), 5);
  lList->Dispose();
}

// One list keeps two rankings of the same offers. A file can be a member of one and not of the
// other, so an offer must be judged against both.
TEST_F(TopSizeList, TheOtherRankingKeepsTheLargestByTheOtherMeasure)
{
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(fRoot, 2, true);
  const auto lPaths = [](const Ref<IConcurrentList<Ref<IHierarchicalObject>>>& pList) {
    QStringList lResult;
    for (const Ref<IHierarchicalObject>& lItem : pList->ToArray())
      lResult.append(lItem->GetFullPath());
    return lResult;
  };
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lBySize = lList->RankedBy(false);
  ASSERT_TRUE(lBySize);
  // Asking for the list's own measure returns the list itself. The cast gives both sides the same
  // interface type, so that the pointers can be compared.
  EXPECT_EQ(lList->RankedBy(true).get(), static_cast<IConcurrentList<Ref<IHierarchicalObject>>*>(lList.get()));
  EXPECT_NE(lBySize.get(), lList->RankedBy(true).get());
  const Ref<TListRecorder> lBySizeRecorder = Make<TListRecorder>();
  Supports<IObservable<Ref<IHierarchicalObject>>>(lBySize)->Subscribe(lBySizeRecorder);
  // Sparse files take no blocks; an empty file has neither size nor blocks.
  for (auto [lName, lSize, lAllocated] : {std::tuple{"sparse-big", 9000, 0},
                                          {"sparse-small", 500, 0},
                                          {"dense", 10, 4096},
                                          {"empty", 0, 0},
                                          {"sub/sparse", 700, 0}})
    lList->AddItem(Make<TListTestFile>(fRoot.get(), QStringLiteral("/data/") + QLatin1String(lName), lSize, lAllocated),
                   false);
  // Only dense has allocated space, and an allocation of 0 misses the first threshold of 1, so one
  // place stays free.
  EXPECT_EQ(Paths(lList), QStringList{QStringLiteral("/data/dense")});
  // By size, sparse-big (9000) and sparse-small (500) fill the two places and raise the threshold
  // to 501. Dense with 10 fails it, and sub/sparse with 700 displaces sparse-small.
  EXPECT_EQ(lPaths(lBySize), (QStringList{QStringLiteral("/data/sparse-big"), QStringLiteral("/data/sub/sparse")}));
  // Removals, the end of a scan and a reset reach both rankings.
  lBySizeRecorder->Take();
  // No member of the list itself lies below this path; the file to remove is in the other ranking
  // only.
  lList->RemovePath(QStringLiteral("/data/sub"));
  EXPECT_EQ(lPaths(lBySize), QStringList{QStringLiteral("/data/sparse-big")});
  Supports<IObservable<Ref<IHierarchicalObject>>>(lList)->Notify(nullptr, tvoFinished);
  // The finish notice carries no item, so the recorder's text has nothing after "other ".
  EXPECT_EQ(lBySizeRecorder->Take(),
            (QStringList{QStringLiteral("remove /data/sub/sparse"), QStringLiteral("other ")}));
  // The reset changes capacity and measure together: one place, ranked by size. Of the next two
  // files b wins by size (70 over 50), while a is the only one with allocated space, which is why
  // each ranking ends up with a different file.
  lList->Reinitialize(1, false);
  EXPECT_EQ(lBySize->GetCount(), 0);
  lList->AddItem(Make<TListTestFile>(fRoot.get(), QStringLiteral("/data/a"), 50, 4096), false);
  lList->AddItem(Make<TListTestFile>(fRoot.get(), QStringLiteral("/data/b"), 70, 0), false);
  EXPECT_EQ(Paths(lList), QStringList{QStringLiteral("/data/b")});
  EXPECT_EQ(lPaths(lList->RankedBy(true)), QStringList{QStringLiteral("/data/a")});
  lList->Dispose();
  EXPECT_EQ(lBySize->GetCount(), 0);
  // This file would qualify by either measure, so an empty ranking shows that the offer was
  // ignored after Dispose.
  lList->AddItem(Make<TListTestFile>(fRoot.get(), QStringLiteral("/data/c"), 90, 8192), false);
  EXPECT_EQ(lBySize->GetCount(), 0);
}

// Empty files are refused on both kinds of root. System files and the contents of the recycle bin
// and of System Volume Information are refused only where the delimiter is a backslash; with a
// slash these are ordinary names and attributes.
TEST_F(TopSizeList, AdmissionOfEmptyAndSystemFilesByTheRootsDelimiter)
{
  struct
  {
    const char* Delimiter;
    const char* Path;
    int64_t Size;
    TAttributes Attributes;
    bool Admitted;
  } const lCases[] = {
      {"/", "/data/empty", 0, FILE_ATTRIBUTE_ARCHIVE, false},
      {"\\", "C:\\data\\empty", 0, FILE_ATTRIBUTE_ARCHIVE, false},
      {"\\", "C:\\data\\big.iso", 10, FILE_ATTRIBUTE_ARCHIVE, true},
      {"\\", "C:\\pagefile.sys", 10, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN, false},
      {"\\", "C:\\$Recycle.Bin\\S-1-5\\old.iso", 10, FILE_ATTRIBUTE_ARCHIVE, false},
      {"\\", "C:\\System Volume Information\\tracking.log", 10, FILE_ATTRIBUTE_ARCHIVE, false},
      {"/", "/data/system.bin", 10, FILE_ATTRIBUTE_SYSTEM, true},
      {"/", "/data/$RECYCLE.BIN/old.iso", 10, FILE_ATTRIBUTE_ARCHIVE, true},
      {"/", "/data/System Volume Information/tracking.log", 10, FILE_ATTRIBUTE_ARCHIVE, true},
  };
  for (const auto& lCase : lCases) {
    const QString lDelimiter = QString::fromLatin1(lCase.Delimiter);
    Ref<TListTestRoot> lRoot = Make<TListTestRoot>(lDelimiter);
    Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(lRoot, 3, false);
    // The file gets the same delimiter as its root, so that path and root agree in each case.
    lList->AddItem(Make<TListTestFile>(lRoot.get(), QString::fromLatin1(lCase.Path), lCase.Size, -1, lCase.Attributes,
                                       lDelimiter.at(0)),
                   false);
    // The path is printed on failure, as the loop alone would not tell which case broke.
    EXPECT_EQ(lList->GetCount(), lCase.Admitted ? 1 : 0) << lCase.Path;
    lList->Dispose();
  }
}

TEST_F(TopSizeList, AnEnumeratorItemIsCopied)
{
  Ref<TListTestFile> lItem = File(QStringLiteral("/data/x"), 5);
  // Only its IHierarchicalBase face: the list keeps a copy, not the item.
  class TBaseOnly : public TInterfacedObject, public virtual IHierarchicalBase
  {
  public:
    // Holds a reference to the file and answers every query from it, so the copy can be checked
    // against known values.
    explicit TBaseOnly(Ref<TListTestFile> pItem)
        : fItem(std::move(pItem))
    {
    }
    QString GetFormattedString(const TShellColumnId& pViewType) override
    {
      return fItem->GetFormattedString(pViewType);
    }
    int64_t GetPlainValue(const TShellColumnId& pViewType) override { return fItem->GetPlainValue(pViewType); }
    QString GetObjectName() override { return fItem->GetObjectName(); }
    QString GetFullPath() override { return fItem->GetFullPath(); }
    TAttributes GetAttributes() override { return fItem->GetAttributes(); }
    TQivFileTime GetLastAccessDate() override { return fItem->GetLastAccessDate(); }
    TQivFileTime GetLastChangeDate() override { return fItem->GetLastChangeDate(); }
    int64_t GetSize() override { return fItem->GetSize(); }
    int64_t GetAllocated() override { return fItem->GetAllocated(); }
    bool IsFolder() override { return false; }
    TMetaDataArray GetAdditionalMetaData() override { return {}; }

  private:
    Ref<TListTestFile> fItem;
  };
  Ref<TBaseOnly> lEnumeratorItem = Make<TBaseOnly>(lItem);
  fList->AddItem(lEnumeratorItem, false);
  ASSERT_EQ(fList->GetCount(), 1);
  const Ref<IHierarchicalObject> lKept = fList->GetItem(0);
  // The member must not be the offered wrapper, which offers no IHierarchicalObject. The copy has
  // to supply what the wrapper lacks, such as the root, which is the list's own.
  EXPECT_FALSE(Supports<TBaseOnly>(lKept));
  EXPECT_EQ(lKept->GetSize(), 5);
  EXPECT_EQ(lKept->GetRoot().get(), static_cast<IHierarchicalRoot*>(fRoot.get()));
}

TEST_F(TopSizeList, AKnownFileTakesTheNewValuesAndTheListIsSortedAgain)
{
  // Four places for three files keep the list from being full, so neither threshold nor
  // displacement plays a part.
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(fRoot, 4, false);
  Subscribe(lList);
  for (auto [lName, lSize] : {std::pair{"a", 9}, {"b", 8}, {"c", 7}})
    lList->AddItem(File(QStringLiteral("/data/") + QLatin1String(lName), lSize), false);
  fRecorder->Take();

  // With the check on, the path finds the member b, whose size drops from 8 to 5. It moves behind
  // c with 7.
  lList->AddItem(File(QStringLiteral("/data/b"), 5), true);
  EXPECT_EQ(Paths(lList),
            (QStringList{QStringLiteral("/data/a"), QStringLiteral("/data/c"), QStringLiteral("/data/b")}));
  EXPECT_EQ(Sizes(lList), (QList<int64_t>{9, 7, 5}));
  // One "changed" and nothing else: the member is updated in place, not removed and added again.
  EXPECT_EQ(fRecorder->Take(), QStringList{QStringLiteral("changed /data/b")});

  // Without the check the same path is a second member.
  lList->AddItem(File(QStringLiteral("/data/c"), 6), false);
  EXPECT_EQ(lList->GetCount(), 4);
  lList->Dispose();
}

// The search for a known file has to come before the threshold test. The new size 5 is below the 8
// needed, and a list that rejected it first would go on showing b with 8.
TEST_F(TopSizeList, AKnownFileThatShrinksInAFullListLowersTheThreshold)
{
  for (auto [lName, lSize] : {std::pair{"a", 9}, {"b", 8}, {"c", 7}})
    fList->AddItem(File(QStringLiteral("/data/") + QLatin1String(lName), lSize), false);
  EXPECT_EQ(fList->GetMinSizeNeeded(), 8);
  fList->AddItem(File(QStringLiteral("/data/b"), 5), true);
  EXPECT_EQ(Sizes(fList), (QList<int64_t>{9, 7, 5}));
  // The smallest member is now 5, so the threshold falls from 8 to 6. Were it left at 8, the file
  // of 6 offered next would be refused.
  EXPECT_EQ(fList->GetMinSizeNeeded(), 6);
  // A file of 6 now pushes the shrunken one out.
  fList->AddItem(File(QStringLiteral("/data/d"), 6), false);
  EXPECT_EQ(Paths(fList),
            (QStringList{QStringLiteral("/data/a"), QStringLiteral("/data/c"), QStringLiteral("/data/d")}));
}

TEST_F(TopSizeList, AddRangeOffersEveryItemWithTheDuplicateCheck)
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lSource =
      TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lSource->Add(File(QStringLiteral("/data/a"), 5));
  lSource->Add(File(QStringLiteral("/data/b"), 9));
  fList->AddRange(lSource);
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lAgain = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  // The path is known from the first range, so 12 replaces 5 and a moves ahead of b. Without the
  // check the free third place would take it as a second entry, giving 12, 9, 5.
  lAgain->Add(File(QStringLiteral("/data/a"), 12));
  fList->AddRange(lAgain);
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/data/a"), QStringLiteral("/data/b")}));
  EXPECT_EQ(Sizes(fList), (QList<int64_t>{12, 9}));
}

// With a slash as delimiter, names that differ in case are different files, and a backslash is an
// ordinary character of a name. With a backslash as delimiter, case is ignored.
TEST_F(TopSizeList, AKnownFileIsFoundExactlyOnLocalRootsAndIgnoringCaseOnBackslashRoots)
{
  struct
  {
    const char* Delimiter;
    const char* Member;
    const char* Offered;
    int ExpectedCount;
  } const lCases[] = {
      {"/", "/data/Case.txt", "/data/Case.txt", 1},
      {"/", "/data/Case.txt", "/data/case.txt", 2},
      {"/", "/data/a\\b", "/data/a/b", 2},
      {"\\", "C:\\data\\Case.txt", "c:\\DATA\\case.txt", 1},
  };
  for (const auto& lCase : lCases) {
    const QString lDelimiter = QString::fromLatin1(lCase.Delimiter);
    Ref<TListTestRoot> lRoot = Make<TListTestRoot>(lDelimiter);
    Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(lRoot, 3, false);
    lList->AddItem(Make<TListTestFile>(lRoot.get(), QString::fromLatin1(lCase.Member), 10, -1, FILE_ATTRIBUTE_ARCHIVE,
                                       lDelimiter.at(0)),
                   true);
    lList->AddItem(Make<TListTestFile>(lRoot.get(), QString::fromLatin1(lCase.Offered), 20, -1, FILE_ATTRIBUTE_ARCHIVE,
                                       lDelimiter.at(0)),
                   true);
    EXPECT_EQ(lList->GetCount(), lCase.ExpectedCount) << lCase.Offered;
    // The offered file is the larger one, so 20 comes first either way: as the new value of the
    // one member or as the first of two.
    EXPECT_EQ(lList->GetItem(0)->GetSize(), 20) << lCase.Offered;
    lList->Dispose();
  }
}

TEST_F(TopSizeList, RemovePathRemovesTheMembersAtOrBelowThePathOnly)
{
  // Ten places for six files, so that nothing is displaced and each file missing later was taken
  // out by RemovePath.
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(fRoot, 10, false);
  for (auto [lPath, lSize] : {std::pair{"/data/a/x.iso", 10},
                              {"/data/a/sub/y.iso", 9},
                              {"/data/ab/big.iso", 8},
                              {"/data/a", 7},
                              {"/data/A/z.iso", 6},
                              {"/data/b/z.iso", 5}})
    lList->AddItem(File(QString::fromLatin1(lPath), lSize), false);
  // Subscribed only after filling, so the recorder holds the removals alone.
  Subscribe(lList);

  // The trailing delimiter makes no difference: the member /data/a itself goes as well. /data/ab
  // shares only the leading characters and /data/A differs in case, so both stay.
  lList->RemovePath(QStringLiteral("/data/a/"));
  EXPECT_EQ(Paths(lList), (QStringList{QStringLiteral("/data/ab/big.iso"), QStringLiteral("/data/A/z.iso"),
                                       QStringLiteral("/data/b/z.iso")}));
  QStringList lReports = fRecorder->Take();
  // The order in which the removals are reported is left open; sorting makes the comparison
  // independent of it.
  lReports.sort();
  EXPECT_EQ(lReports, (QStringList{QStringLiteral("remove /data/a"), QStringLiteral("remove /data/a/sub/y.iso"),
                                   QStringLiteral("remove /data/a/x.iso")}));

  // An empty path is rejected with an exception instead of being taken as matching nothing or
  // everything.
  EXPECT_THROW(lList->RemovePath(QString()), EInvalidArgumentValue);
  lList->Dispose();
}

// A plain prefix test is not enough: the base must end at a delimiter or at the end of the path,
// or C:\Database would count as below C:\Data. A base that already ends in the delimiter, such as
// the root "/", must work too.
TEST_F(TopSizeList, APathIsAtOrBelowItsFolderByTheRootsRules)
{
  struct
  {
    const char* Path;
    const char* Base;
    char Delimiter;
    bool Expected;
  } const lCases[] = {
      {"/data/a", "/data/a", '/', true},
      {"/data/a/x", "/data/a", '/', true},
      {"/data/a/x", "/data/a/", '/', true},
      {"/data/ab/x", "/data/a", '/', false},
      {"/data/A/x", "/data/a", '/', false},
      {"/data/a\\x", "/data/a", '/', false},
      {"/data", "/data/a", '/', false},
      {"/data/x", "/", '/', true},
      {"C:\\Data\\x", "c:\\data", '\\', true},
      {"C:\\Data\\x", "c:\\data\\", '\\', true},
      {"C:\\Database\\x", "C:\\Data", '\\', false},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(TTopSizeFileList::IsAtOrBelow(QString::fromLatin1(lCase.Path), QString::fromLatin1(lCase.Base),
                                            QLatin1Char(lCase.Delimiter)),
              lCase.Expected)
        << lCase.Path << " in " << lCase.Base;
}

TEST_F(TopSizeList, ReinitializeEmptiesTheListAndResetsTheThreshold)
{
  for (auto [lName, lSize] : {std::pair{"a", 5}, {"b", 9}, {"c", 7}})
    fList->AddItem(File(QStringLiteral("/data/") + QLatin1String(lName), lSize), false);
  EXPECT_EQ(fList->GetMinSizeNeeded(), 6);
  fRecorder->Take();
  fList->Reinitialize(1, true);
  EXPECT_EQ(fList->GetCount(), 0);
  EXPECT_EQ(fList->GetMinSizeNeeded(), 1);
  // Each of the three dropped members is reported, so subscribers can empty their view without a
  // separate reset notice.
  EXPECT_EQ(fRecorder->Take().size(), 3);
  // With one place, d with 2 fills the list and raises the threshold to 3, which e just meets.
  fList->AddItem(File(QStringLiteral("/data/d"), 2), false);
  fList->AddItem(File(QStringLiteral("/data/e"), 3), false);
  EXPECT_EQ(Paths(fList), QStringList{QStringLiteral("/data/e")});
}

TEST_F(TopSizeList, OffersAfterDisposeAreIgnored)
{
  fList->AddItem(File(QStringLiteral("/data/a"), 5), false);
  // TearDown disposes the same list once more, so Dispose has to bear a second call.
  fList->Dispose();
  EXPECT_EQ(fList->GetCount(), 0);
  fList->AddItem(File(QStringLiteral("/data/b"), 5), false);
  EXPECT_EQ(fList->GetCount(), 0);
}

TEST_F(TopSizeList, RefreshRemovesOnlyTheMembersWhoseFilesAreGone)
{
  Ref<TOperationsTestRoot> lRoot = Make<TOperationsTestRoot>();
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(lRoot, 3, false);
  for (auto [lName, lSize] : {std::pair{"a", 9}, {"b", 8}, {"c", 7}})
    lList->AddItem(Make<TListTestFile>(lRoot.get(), QStringLiteral("/data/") + QLatin1String(lName), lSize), false);
  Subscribe(lList);
  // Marks b as gone before the refresh starts, since the worker may query the root at once.
  lRoot->SetGone({QStringLiteral("/data/b")});
  lList->Refresh(false);
  // The run is on a worker; guard generously.
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls until the worker has dropped one of the three members. If that never happens, the
  // deadline ends the loop and the comparison below fails instead of the test hanging.
  while (lList->GetCount() != 2 && std::chrono::steady_clock::now() < lDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Paths(lList), (QStringList{QStringLiteral("/data/a"), QStringLiteral("/data/c")}));
  EXPECT_EQ(fRecorder->Take(), QStringList{QStringLiteral("remove /data/b")});
  lList->Dispose();
}

TEST_F(TopSizeList, RefreshWithoutRootOperationsKeepsEveryMember)
{
  // The fixture's root has no operations to ask about files, so its refresh leaves nothing to wait
  // for. This root counts the checks made on it and serves as the signal.
  Ref<TOperationsTestRoot> lWitness = Make<TOperationsTestRoot>();
  fList->AddItem(File(QStringLiteral("/data/a"), 5), false);
  fList->Refresh(false);
  // A second list on a root with operations shows when a refresh has run on the pool.
  Ref<TTopSizeFileList> lOther = Make<TTopSizeFileList>(lWitness, 3, false);
  lOther->AddItem(Make<TListTestFile>(lWitness.get(), QStringLiteral("/data/w"), 5), false);
  // Started after the refresh under test, so that the signal comes from the later of the two.
  lOther->Refresh(false);
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The counter is read with load because the check runs on a pool thread while this one polls.
  while (lWitness->Checks.load() == 0 && std::chrono::steady_clock::now() < lDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(fList->GetCount(), 1);
  lOther->Dispose();
}

} // namespace
