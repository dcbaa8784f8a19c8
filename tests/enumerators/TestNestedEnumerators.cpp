// The wrapping enumerators over an in-memory tree: subtree totals and dates of the
// summarizing enumerator, what the caching enumerator asks of the wrapped one, the file
// filter on one level, and the interfaces that show through a wrapper.
#include "NestedTestTree.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "enumerators/Qiv.Enumerators.Nested.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace NestedTest;

namespace {

// What a summarizing item answers once everything below it was walked.
struct TAnswers
{
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
  uint64_t Change = 0;
  uint64_t Access = 0;
};

// Walks a tree depth-first as the callers of a summarizing tree must, and records each
// item's answers (by full path) after its child level is finished.
void Walk(const Ref<IHierarchicalEnumerator>& pLevel, std::map<QString, TAnswers>& pAnswers)
{
  while (pLevel->Next()) {
    if (pLevel->IsFolder())
      if (Ref<IHierarchicalEnumerator> lChild = pLevel->GetChildHierarchicalEnumerator())
        Walk(lChild, pAnswers);
    pAnswers[pLevel->GetFullPath()] = {pLevel->GetSize(),
                                       pLevel->GetAllocated(),
                                       pLevel->GetPlainValue(Own(vt_Files)),
                                       pLevel->GetPlainValue(Own(vt_Folders)),
                                       pLevel->GetLastChangeDate().Date,
                                       pLevel->GetLastAccessDate().Date};
  }
}

Ref<TSummarizingEnumerator> Summarize(TNode pTop, bool pFolderDateBasedOnFilesOnly = false)
{
  return Make<TSummarizingEnumerator>(MakeTree(std::move(pTop)), nullptr, pFolderDateBasedOnFilesOnly);
}

// f1 (10 bytes), f2 (20) and S; S holds g (5) and U; U holds h (7). Allocated sizes round
// up to 4 bytes: 12, 20, 8 and 8.
TNode SampleTree()
{
  return Folder(QStringLiteral("top"),
                {File(QStringLiteral("f1"), 10), File(QStringLiteral("f2"), 20),
                 Folder(QStringLiteral("S"),
                        {File(QStringLiteral("g"), 5), Folder(QStringLiteral("U"), {File(QStringLiteral("h"), 7)})})});
}

TEST(SummarizingEnumerator, FolderItemsAnswerTheTotalsOfTheirSubtree)
{
  const Ref<TSummarizingEnumerator> lTop = Summarize(SampleTree());
  std::map<QString, TAnswers> lAnswers;
  Walk(lTop, lAnswers);

  const TAnswers& lU = lAnswers[QStringLiteral("/top/S/U")];
  EXPECT_EQ(lU.Size, 7);
  EXPECT_EQ(lU.Allocated, 8);
  EXPECT_EQ(lU.Files, 1);
  EXPECT_EQ(lU.Folders, 0);
  const TAnswers& lS = lAnswers[QStringLiteral("/top/S")];
  EXPECT_EQ(lS.Size, 12);
  EXPECT_EQ(lS.Allocated, 16);
  EXPECT_EQ(lS.Files, 2);
  EXPECT_EQ(lS.Folders, 1);
  // A file answers its own sizes; its child counts are 0.
  const TAnswers& lF1 = lAnswers[QStringLiteral("/top/f1")];
  EXPECT_EQ(lF1.Size, 10);
  EXPECT_EQ(lF1.Allocated, 12);
  EXPECT_EQ(lF1.Files, 0);
  EXPECT_EQ(lF1.Folders, 0);

  const TSummarizedTotals& lOwn = lTop->SummarizedTotals();
  EXPECT_EQ(lOwn.PlainSize, 30);
  EXPECT_EQ(lOwn.SizeOnStorage, 32);
  EXPECT_EQ(lOwn.NumberOfFiles, 2);
  EXPECT_EQ(lOwn.NumberOfFolders, 1);
}

TEST(SummarizingEnumerator, TextsAndVariantsOfAFolderComeFromItsSubtree)
{
  const Ref<TSummarizingEnumerator> lTop = Summarize(SampleTree());
  while (lTop->Next() && !lTop->IsFolder()) {
  }
  ASSERT_EQ(lTop->GetObjectName(), QStringLiteral("S"));
  std::map<QString, TAnswers> lBelow;
  Walk(lTop->GetChildHierarchicalEnumerator(), lBelow);

  EXPECT_EQ(lTop->GetFormattedString(Own(vt_Files)), QStringLiteral("2"));
  EXPECT_EQ(lTop->GetFormattedString(Own(vt_Folders)), QStringLiteral("1"));
  EXPECT_EQ(lTop->GetFormattedString(Own(vt_Size)), TSizeFormat::Default().Format(12));
  EXPECT_EQ(lTop->GetFormattedString(Own(vt_Allocated)), TSizeFormat::Default().Format(16));
  EXPECT_EQ(lTop->GetVariantValue(Own(vt_Size)).toLongLong(), 12);
  EXPECT_EQ(lTop->GetVariantValue(Own(vt_Files)).toLongLong(), 2);
  // Other columns are the wrapped enumerator's.
  EXPECT_EQ(lTop->GetFormattedString(Own(vt_Name)), QStringLiteral("S"));
  EXPECT_EQ(lTop->GetPlainValue(cExtraColumn), 3);
  const TMetaDataArray lColumns = lTop->GetAdditionalMetaData();
  EXPECT_EQ(lColumns, (TMetaDataArray{cExtraColumn, Own(vt_Files), Own(vt_Folders)}));
}

TEST(SummarizingEnumerator, AFinishedLevelCountsOnceHoweverOftenItsEndIsAsked)
{
  const Ref<TSummarizingEnumerator> lTop = Summarize(SampleTree());
  while (lTop->Next() && !lTop->IsFolder()) {
  }
  const Ref<IHierarchicalEnumerator> lS = lTop->GetChildHierarchicalEnumerator();
  std::map<QString, TAnswers> lBelow;
  Walk(lS, lBelow);
  EXPECT_FALSE(lS->Next());
  EXPECT_FALSE(lS->Next());
  EXPECT_EQ(lTop->GetSize(), 12);
  EXPECT_EQ(lTop->GetPlainValue(Own(vt_Files)), 2);
}

TEST(SummarizingEnumerator, ADetachedLevelSumsItselfAndHandsNothingUp)
{
  const Ref<TSummarizingEnumerator> lTop = Summarize(SampleTree());
  while (lTop->Next() && !lTop->IsFolder()) {
  }
  const Ref<IHierarchicalEnumerator> lS = lTop->GetChildHierarchicalEnumerator();
  const auto* lSummarizing = dynamic_cast<const TSummarizingEnumerator*>(lS.get());
  ASSERT_NE(lSummarizing, nullptr);
  const Ref<TSummarizingEnumerator> lDetached = lSummarizing->Detached();
  std::map<QString, TAnswers> lBelow;
  Walk(lDetached, lBelow);
  // Its own folder below it still has its totals; the level above got none of them.
  EXPECT_EQ(lBelow[QStringLiteral("/top/S/U")].Size, 7);
  EXPECT_EQ(lDetached->SummarizedTotals().NumberOfFiles, 1);
  EXPECT_EQ(lTop->GetSize(), 0);
  EXPECT_EQ(lTop->GetPlainValue(Own(vt_Files)), 0);
}

TEST(SummarizingEnumerator, AChildLevelKeepsItsParentsAliveAndNoMore)
{
  const Ref<TCallCounts> lCounts = Make<TCallCounts>();
  Ref<TSummarizingEnumerator> lTop = Make<TSummarizingEnumerator>(MakeTree(SampleTree(), lCounts), nullptr, false);
  while (lTop->Next() && !lTop->IsFolder()) {
  }
  Ref<IHierarchicalEnumerator> lS = lTop->GetChildHierarchicalEnumerator();
  lTop.Reset();
  EXPECT_EQ(lCounts->Alive, 2);
  // The finished level still reaches the top through the chain it holds.
  std::map<QString, TAnswers> lBelow;
  Walk(lS, lBelow);
  lS.Reset();
  EXPECT_EQ(lCounts->Alive, 0);
}

TEST(SummarizingEnumerator, ResetStartsTheLevelAgainAndKeepsTheTotals)
{
  const Ref<TSummarizingEnumerator> lTop = Summarize(SampleTree());
  std::map<QString, TAnswers> lAnswers;
  Walk(lTop, lAnswers);
  const TSummarizedTotals lBefore = lTop->SummarizedTotals();
  lTop->Reset(THierarchicalEnumeratorFlags{heoDefault});
  EXPECT_EQ(lTop->SummarizedTotals(), lBefore);
  ASSERT_TRUE(lTop->Next());
  EXPECT_EQ(lTop->GetObjectName(), QStringLiteral("f1"));
}

TEST(SummarizingEnumerator, AnEmptyFolderAnswersNothingBelowItAndItsOwnDates)
{
  for (bool lFilesOnly : {false, true}) {
    const Ref<TSummarizingEnumerator> lTop =
        Summarize(Folder(QStringLiteral("top"), {Folder(QStringLiteral("E"), {}, 5000, 6000)}), lFilesOnly);
    std::map<QString, TAnswers> lAnswers;
    Walk(lTop, lAnswers);
    const TAnswers& lE = lAnswers[QStringLiteral("/top/E")];
    EXPECT_EQ(lE.Size, 0) << lFilesOnly;
    EXPECT_EQ(lE.Allocated, 0) << lFilesOnly;
    EXPECT_EQ(lE.Files, 0) << lFilesOnly;
    EXPECT_EQ(lE.Folders, 0) << lFilesOnly;
    EXPECT_EQ(lE.Change, 5000u) << lFilesOnly;
    EXPECT_EQ(lE.Access, 6000u) << lFilesOnly;
    EXPECT_FALSE(lTop->ChildTotals().LastChangeDate.IsValid()) << lFilesOnly;
  }
}

TEST(SummarizingEnumerator, FolderDatesFollowTheNewestDateBelowByTheDateRule)
{
  struct TCase
  {
    const char* Name;
    bool FilesOnly;
    TNode Folder;
    uint64_t Change;
    uint64_t Access;
  };
  const TCase cCases[] = {
      // Files older than the folder: the folder's own date, unless only files count.
      {"older files", false,
       Folder(QStringLiteral("D"), {File(QStringLiteral("a"), 1, 1000, 1100), File(QStringLiteral("b"), 1, 2000, 2100)},
              9000, 9500),
       9000, 9500},
      {"older files, files only", true,
       Folder(QStringLiteral("D"), {File(QStringLiteral("a"), 1, 1000, 1100), File(QStringLiteral("b"), 1, 2000, 2100)},
              9000, 9500),
       2000, 2100},
      // A newer file wins either way.
      {"newer file", false, Folder(QStringLiteral("D"), {File(QStringLiteral("a"), 1, 8000, 8100)}, 3000, 3500), 8000,
       8100},
      // An access date older than the change date below is raised to it.
      {"access before change", true,
       Folder(QStringLiteral("D"), {File(QStringLiteral("a"), 1, 8000, 4000)}, 3000, 3500), 8000, 8000},
      // A sub-folder's own date counts below a folder unless only files count.
      {"sub-folder date", false,
       Folder(QStringLiteral("D"),
              {File(QStringLiteral("a"), 1, 1000, 1000), Folder(QStringLiteral("X"), {}, 7000, 7000)}, 500, 500),
       7000, 7000},
      {"sub-folder date, files only", true,
       Folder(QStringLiteral("D"),
              {File(QStringLiteral("a"), 1, 1000, 1000), Folder(QStringLiteral("X"), {}, 7000, 7000)}, 500, 500),
       1000, 1000},
  };
  for (const TCase& lCase : cCases) {
    const Ref<TSummarizingEnumerator> lTop = Summarize(Folder(QStringLiteral("top"), {lCase.Folder}), lCase.FilesOnly);
    std::map<QString, TAnswers> lAnswers;
    Walk(lTop, lAnswers);
    const TAnswers& lD = lAnswers[QStringLiteral("/top/D")];
    EXPECT_EQ(lD.Change, lCase.Change) << lCase.Name;
    EXPECT_EQ(lD.Access, lCase.Access) << lCase.Name;
  }
}

TEST(SummarizingEnumerator, ChildrenAreSummarizingWithTheSameDateRule)
{
  // Two levels down: the rule is handed on to every child level.
  const Ref<TSummarizingEnumerator> lTop = Summarize(
      Folder(QStringLiteral("top"),
             {Folder(QStringLiteral("A"),
                     {Folder(QStringLiteral("B"), {File(QStringLiteral("x"), 4, 1000, 1000)}, 9000, 9000)}, 100, 100)}),
      true);
  std::map<QString, TAnswers> lAnswers;
  Walk(lTop, lAnswers);
  EXPECT_EQ(lAnswers[QStringLiteral("/top/A/B")].Change, 1000u);
  EXPECT_EQ(lAnswers[QStringLiteral("/top/A")].Change, 1000u);
  EXPECT_EQ(lAnswers[QStringLiteral("/top/A")].Size, 4);
  EXPECT_EQ(lAnswers[QStringLiteral("/top/A")].Folders, 1);
}

TEST(CachingEnumerator, AsksTheWrappedEnumeratorOncePerColumnAndItem)
{
  const Ref<TCallCounts> lCounts = Make<TCallCounts>();
  const Ref<TCachingEnumerator> lCaching = Make<TCachingEnumerator>(MakeTree(SampleTree(), lCounts));

  ASSERT_TRUE(lCaching->Next());
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(lCaching->GetPlainValue(Own(vt_Size)), 10);
    EXPECT_EQ(lCaching->GetFormattedString(Own(vt_Name)), QStringLiteral("f1"));
    EXPECT_EQ(lCaching->GetVariantValue(Own(vt_Size)).toLongLong(), 10);
    EXPECT_EQ(lCaching->GetVariantValue(Own(vt_Name)).toString(), QStringLiteral("f1"));
  }
  // The variants were made from the cached number and text.
  EXPECT_EQ(lCounts->Of(QStringLiteral("f1"), vt_Size), 1);
  EXPECT_EQ(lCounts->Of(QStringLiteral("f1"), vt_Name), 1);

  // The next item answers its own values, never the previous item's.
  ASSERT_TRUE(lCaching->Next());
  EXPECT_EQ(lCaching->GetPlainValue(Own(vt_Size)), 20);
  EXPECT_EQ(lCaching->GetVariantValue(Own(vt_Size)).toLongLong(), 20);
  EXPECT_EQ(lCaching->GetFormattedString(Own(vt_Name)), QStringLiteral("f2"));
  EXPECT_EQ(lCounts->Of(QStringLiteral("f2"), vt_Size), 1);

  // Reset empties the caches too: f1 is read again.
  lCaching->Reset(THierarchicalEnumeratorFlags{heoDefault});
  ASSERT_TRUE(lCaching->Next());
  EXPECT_EQ(lCaching->GetPlainValue(Own(vt_Size)), 10);
  EXPECT_EQ(lCounts->Of(QStringLiteral("f1"), vt_Size), 2);
}

TEST(CachingEnumerator, ChildLevelsCacheToo)
{
  const Ref<TCallCounts> lCounts = Make<TCallCounts>();
  const Ref<TCachingEnumerator> lCaching = Make<TCachingEnumerator>(MakeTree(SampleTree(), lCounts));
  while (lCaching->Next() && !lCaching->IsFolder()) {
  }
  const Ref<IHierarchicalEnumerator> lChild = lCaching->GetChildHierarchicalEnumerator();
  ASSERT_TRUE(lChild);
  ASSERT_TRUE(lChild->Next());
  EXPECT_EQ(lChild->GetPlainValue(Own(vt_Size)), 5);
  EXPECT_EQ(lChild->GetPlainValue(Own(vt_Size)), 5);
  EXPECT_EQ(lCounts->Of(QStringLiteral("g"), vt_Size), 1);
  // A file has no child level.
  EXPECT_FALSE(lChild->GetChildHierarchicalEnumerator());
}

QStringList Names(const Ref<IHierarchicalEnumerator>& pLevel)
{
  QStringList lResult;
  while (pLevel->Next())
    lResult.append(pLevel->GetObjectName());
  return lResult;
}

TEST(FileFilterEnumerator, ShowsTheMatchingItemsOfOneLevelOnly)
{
  const TNode lTop =
      Folder(QStringLiteral("top"),
             {File(QStringLiteral("a.log"), 1), File(QStringLiteral("b.txt"), 1), Folder(QStringLiteral("sub"), {}),
              Folder(QStringLiteral("old.log"), {File(QStringLiteral("x.txt"), 1), File(QStringLiteral("y.log"), 1)}),
              File(QStringLiteral("c.LOG"), 1)});
  const Ref<TFileFilterEnumerator> lFilter =
      Make<TFileFilterEnumerator>(MakeTree(lTop), TPatternList::CreateFor(QStringLiteral("*.log"), QString()));

  ASSERT_TRUE(lFilter->Next());
  EXPECT_EQ(lFilter->GetObjectName(), QStringLiteral("a.log"));
  EXPECT_EQ(lFilter->GetFullPath(), QStringLiteral("/top/a.log"));
  // A folder is tested like a file: "old.log" matches, and the level below it is unfiltered.
  ASSERT_TRUE(lFilter->Next());
  EXPECT_EQ(lFilter->GetObjectName(), QStringLiteral("old.log"));
  EXPECT_EQ(Names(lFilter->GetChildHierarchicalEnumerator()),
            (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.log")}));
  ASSERT_TRUE(lFilter->Next());
  EXPECT_EQ(lFilter->GetObjectName(), QStringLiteral("c.LOG"));
  EXPECT_FALSE(lFilter->Next());

  lFilter->Reset(THierarchicalEnumeratorFlags{heoDefault});
  EXPECT_EQ(Names(lFilter), (QStringList{QStringLiteral("a.log"), QStringLiteral("old.log"), QStringLiteral("c.LOG")}));
}

TEST(FileFilterEnumerator, ItsStringsAreTheFullPathsOfTheAcceptedItems)
{
  const TNode lTop =
      Folder(QStringLiteral("top"), {File(QStringLiteral("a.log"), 1), File(QStringLiteral("b.txt"), 1)});
  const Ref<TFileFilterEnumerator> lFilter =
      Make<TFileFilterEnumerator>(MakeTree(lTop), TPatternList::CreateFor(QStringLiteral("*.log"), QString()));
  QStringList lPaths;
  const Ref<IEnumerator<QString>> lStrings = lFilter->GetEnumerator();
  while (lStrings->MoveNext())
    lPaths.append(lStrings->GetCurrent());
  EXPECT_EQ(lPaths, QStringList{QStringLiteral("/top/a.log")});
}

TEST(NestedEnumerators, RefuseANilEnumeratorOrPatternList)
{
  EXPECT_THROW(Make<TCachingEnumerator>(nullptr), EArgumentNilException);
  EXPECT_THROW(Make<TSummarizingEnumerator>(nullptr, nullptr, false), EArgumentNilException);
  EXPECT_THROW(Make<TFileFilterEnumerator>(MakeTree(SampleTree()), nullptr), EArgumentNilException);
}

// ---- Interfaces through a wrapper ---------------------------------------------------------

// A tree enumerator that also is single-threaded, of high latency, has icons and a remote
// storage provider.
class TMarkedTreeEnumerator : public TTreeEnumerator,
                              public virtual ISingleThreaded,
                              public virtual IHighLatency,
                              public virtual IImageProvider,
                              public virtual IRemoteStorageServiceProvider
{
public:
  using TTreeEnumerator::TTreeEnumerator;
  Ref<IRemoteStorageService> GetRemoteStorageService() override { return nullptr; }
  void GetImage(TImageKind pImageKind, int, TImageIndex& pImageIndex, Ref<IInterface>& pImageList) override
  {
    pImageIndex = pImageKind == ikNormal ? 7 : 8;
    pImageList = Ref<IInterface>(this);
  }
};

using TWrap = std::function<Ref<IHierarchicalEnumerator>(const Ref<IHierarchicalEnumerator>&)>;

const std::pair<const char*, TWrap> cWrappers[] = {
    {"summarizing",
     [](const Ref<IHierarchicalEnumerator>& p) -> Ref<IHierarchicalEnumerator> {
       return Make<TSummarizingEnumerator>(p, nullptr, false);
     }},
    {"caching",
     [](const Ref<IHierarchicalEnumerator>& p) -> Ref<IHierarchicalEnumerator> { return Make<TCachingEnumerator>(p); }},
    {"file filter",
     [](const Ref<IHierarchicalEnumerator>& p) -> Ref<IHierarchicalEnumerator> {
       return Make<TFileFilterEnumerator>(p, TPatternList::CreateFor(QStringLiteral("*"), QString()));
     }},
    {"caching around summarizing",
     [](const Ref<IHierarchicalEnumerator>& p) -> Ref<IHierarchicalEnumerator> {
       return Make<TCachingEnumerator>(Make<TSummarizingEnumerator>(p, nullptr, false));
     }},
};

TEST(NestedEnumerators, TheWrappedEnumeratorsMarkersAndProvidersShowThrough)
{
  for (const auto& [lName, lWrap] : cWrappers) {
    const Ref<TMarkedTreeEnumerator> lMarked =
        Make<TMarkedTreeEnumerator>(SampleTree(), QStringLiteral("/top"), Make<TCallCounts>());
    const Ref<IHierarchicalEnumerator> lWrapper = lWrap(lMarked);

    EXPECT_EQ(Supports<ISingleThreaded>(lWrapper), Supports<ISingleThreaded>(lMarked)) << lName;
    EXPECT_TRUE(Supports<ISingleThreaded>(lWrapper)) << lName;
    EXPECT_TRUE(Supports<IHighLatency>(lWrapper)) << lName;
    EXPECT_EQ(Supports<IRemoteStorageServiceProvider>(lWrapper), Supports<IRemoteStorageServiceProvider>(lMarked))
        << lName;
    // The wrapper's own interfaces are its own.
    EXPECT_EQ(Supports<IHierarchicalEnumerator>(lWrapper), lWrapper) << lName;
    EXPECT_EQ(Supports<IHierarchicalBase>(lWrapper), Ref<IHierarchicalBase>(lWrapper)) << lName;
    EXPECT_EQ(ObjectIdentity(lWrapper.get()), ObjectIdentity(Supports<IImageProvider>(lWrapper).get())) << lName;

    ASSERT_TRUE(lWrapper->Next()) << lName;
    TImageIndex lIndex = 0;
    Ref<IInterface> lList;
    Supports<IImageProvider>(lWrapper)->GetImage(ikSelected, 16, lIndex, lList);
    EXPECT_EQ(lIndex, 8) << lName;
    EXPECT_EQ(ObjectIdentity(lList.get()), ObjectIdentity(lMarked.get())) << lName;
  }
}

TEST(NestedEnumerators, NoIconsAndNoMarkersWhenTheWrappedEnumeratorHasNone)
{
  for (const auto& [lName, lWrap] : cWrappers) {
    const Ref<IHierarchicalEnumerator> lWrapper = lWrap(MakeTree(SampleTree()));
    EXPECT_FALSE(Supports<ISingleThreaded>(lWrapper)) << lName;
    EXPECT_FALSE(Supports<IHighLatency>(lWrapper)) << lName;
    EXPECT_FALSE(Supports<IRemoteStorageServiceProvider>(lWrapper)) << lName;
    ASSERT_TRUE(lWrapper->Next()) << lName;
    TImageIndex lIndex = 0;
    Ref<IInterface> lList = Make<TCallCounts>();
    Supports<IImageProvider>(lWrapper)->GetImage(ikNormal, 16, lIndex, lList);
    EXPECT_EQ(lIndex, -1) << lName;
    EXPECT_FALSE(lList) << lName;
  }
}

} // namespace
