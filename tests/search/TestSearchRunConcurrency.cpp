// Whole search runs over local trees on the search's private pool: which items each
// search finds, the paths searched, unreadable folders, links, the topmost filter, a copy
// of the settings per run, pause and cancel, and the result list read while it grows.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace SearchRunTest;

namespace {

// Keys under which the tests add their custom searches and later fetch the results. The second one
// is needed only where two searches run over the same items.
const TPresenterID cRunA{QStringLiteral("{3D1F6C20-8A4B-4E5D-9C7F-0A1B2C3D4E01}")};
const TPresenterID cRunB{QStringLiteral("{3D1F6C20-8A4B-4E5D-9C7F-0A1B2C3D4E02}")};

// The limit itself passes: with 100, an item of exactly 100 bytes matches. With 0 even an empty
// file matches, which is how the tests ask for every item of a kind.
Ref<IExpression> SizeAtLeast(int64_t pSize)
{
  return Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, pSize, false);
}

// Tests the item's own name and not its path, so "b" matches a/b/ and a/b/big.dat but not
// a/small.txt.
Ref<IExpression> NameStartsWith(const QString& pText)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pText, TStringOperator::StartsWith, Own(vt_Name), false, false, false));
}

// Runs the searches pIDs over the settings' paths and waits for the end.
Ref<ISearch> RunSearch(const TPresenterIDs& pIDs)
{
  const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch(pIDs, {});
  // An ASSERT would need a function that returns void, so a wait that fails is only recorded here
  // and the caller still gets the search to check.
  EXPECT_TRUE(WaitForSearchState(lSearch, ssFinished));
  return lSearch;
}

} // namespace

TEST(SearchRun, EachSearchFindsTheItemsItsFiltersMatch)
{
  RegisterSearchServices();
  // An entry that ends with a slash makes a folder, and name=n makes a file of n bytes.
  const TSearchTree lTree({QStringLiteral("a/"), QStringLiteral("a/small.txt=5"), QStringLiteral("a/b/"),
                           QStringLiteral("a/b/big.dat=300"), QStringLiteral("a/b/big2.txt=150"),
                           QStringLiteral("bigger/"), QStringLiteral("c.txt=0")});
  ASSERT_TRUE(lTree.IsValid());
  struct TCase
  {
    const char* Name;
    Ref<IExpression> Tree;
    TFilesFolders Kind;
    QStringList Expected;
  };
  // A folder counts with the total of its contents: a/b/ has 300 + 150 = 450 bytes and a/ has 455,
  // so both pass the limit of 100, while a/small.txt with 5 and the empty bigger/ do not. The
  // expected lists are in ascending order, and folders end with a slash.
  const QList<TCase> lCases = {
      {"files of at least 100 bytes", SizeAtLeast(100), ffFilesOnly, Rel({"a/b/big.dat", "a/b/big2.txt"})},
      {"everything of at least 100 bytes", SizeAtLeast(100), ffFilesAndFolders,
       Rel({"a/", "a/b/", "a/b/big.dat", "a/b/big2.txt"})},
      {"folders whose name starts with b", NameStartsWith(QStringLiteral("b")), ffFoldersOnly,
       Rel({"a/b/", "bigger/"})},
      {"files whose name starts with b", NameStartsWith(QStringLiteral("b")), ffFilesOnly,
       Rel({"a/b/big.dat", "a/b/big2.txt"})},
      {"folders only, by the directory attribute", Make<TAttributeExpression>(0x10, false), ffFilesAndFolders,
       Rel({"a/", "a/b/", "bigger/"})},
      {"empty files", Make<TSizeExpression>(Own(vt_Size), TOperator::Equal, 0, false), ffFilesOnly, Rel({"c.txt"})},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    lSettings->ScanPaths = {lTree.Path()};
    lSettings->AddCustomSearch(cRunA, AdvancedSearch(lCase.Tree, lCase.Kind, false));
    const Ref<ISearch> lSearch = RunSearch({cRunA});
    EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), lCase.Expected);
    // A folder that could not be read would shorten the result list; without scan errors the list
    // stands for the whole tree.
    EXPECT_EQ(lSearch->GetScanErrors()->GetCount(), 0);
  }
}

TEST(SearchRun, CheckedPathsAreSearchedOnceAndSubPathsAndUncheckedOnesNot)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("a/"), QStringLiteral("a/1.txt=1"), QStringLiteral("a/sub/"),
                           QStringLiteral("a/sub/2.txt=1"), QStringLiteral("c/"), QStringLiteral("c/3.txt=1"),
                           QStringLiteral("d/"), QStringLiteral("d/4.txt=1"), QStringLiteral("e/"),
                           QStringLiteral("e/5.txt=1")});
  TSearchSettingsScope lSettings;
  // Two of the five entries survive: a/sub lies within a, the leading "-" marks d as unchecked,
  // and e* is dropped instead of being expanded to the existing folder e/.
  lSettings->ScanPaths = {lTree.Path(QStringLiteral("a")), lTree.Path(QStringLiteral("a/sub")),
                          lTree.Path(QStringLiteral("c")), QStringLiteral("-") + lTree.Path(QStringLiteral("d")),
                          lTree.Path(QStringLiteral("e*"))};
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), ffFilesOnly, false));
  const Ref<ISearch> lSearch = RunSearch({cRunA});
  EXPECT_EQ(lSearch->GetSearchPaths(), (QStringList{lTree.Path(QStringLiteral("a")), lTree.Path(QStringLiteral("c"))}));
  // The sub-path's file appears once, from the walk of its parent path.
  EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), Rel({"a/1.txt", "a/sub/2.txt", "c/3.txt"}));
}

TEST(SearchRun, OnlyUncheckedPathsFinishAtOnce)
{
  RegisterSearchServices();
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {QStringLiteral("-/nowhere")};
  // Started without RunSearch, because the state is checked right after the call: with no path
  // left to walk, the search has to be finished when StartSearch returns. The path needs no folder
  // on disk, as it is unchecked.
  const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({PresenterIDBasicSearch}, {});
  EXPECT_EQ(lSearch->GetState(), ssFinished);
  EXPECT_TRUE(lSearch->GetSearchPaths().isEmpty());
}

TEST(SearchRun, AnUnreadableFolderIsAScanErrorAndTheRestIsFound)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("ok/"), QStringLiteral("ok/1.txt=1"), QStringLiteral("locked/"),
                           QStringLiteral("locked/hidden.txt=1"), QStringLiteral("z.txt=1")});
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), ffFilesOnly, false));
  const QString lLocked = lTree.Path(QStringLiteral("locked"));
  // The fault is armed for any thread, since the folders are opened on the pool's threads and not
  // on this one. Both spellings are armed, so the test does not depend on whether the walk opens
  // the folder with or without a trailing slash.
  TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked, 5);
  TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked + QLatin1Char('/'), 5);
  const Ref<ISearch> lSearch = RunSearch({cRunA});
  // Cleared only after the run has ended, so the walk is sure to meet the fault, and before the
  // first ASSERT, which could leave the test with the fault still armed for whatever runs next.
  TFaultInjection::ClearAnyThread();
  EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), Rel({"ok/1.txt", "z.txt"}));
  const QList<Ref<IHierarchicalObject>> lErrors = lSearch->GetScanErrors()->ToArray();
  // An ASSERT, because the lines below read the first element and an empty list has none.
  ASSERT_EQ(lErrors.size(), 1);
  EXPECT_TRUE(lErrors[0]->GetFullPath().startsWith(lLocked)) << lErrors[0]->GetFullPath().toStdString();
  EXPECT_FALSE(lErrors[0]->GetFormattedString(Own(vt_Error)).isEmpty());
}

TEST(SearchRun, FoldersThatAreLinksAreEnteredOnlyWhenFollowedAndNeverInCircles)
{
  RegisterSearchServices();
  // scan/link leads out of the searched tree to outside/, whose x/back leads up to
  // outside/ again.
  const TSearchTree lTree({QStringLiteral("scan/"), QStringLiteral("scan/own.txt=1"), QStringLiteral("outside/"),
                           QStringLiteral("outside/far.txt=1"), QStringLiteral("outside/x/"),
                           QStringLiteral("outside/x/deep.txt=1"), QStringLiteral("scan/link->../outside"),
                           QStringLiteral("outside/x/back->../../outside")});
  // Links are followed by the main settings, so only the search's own choice holds them back.
  auto lLinks = std::make_shared<TModelSettings>(*TModelSettings::Current());
  // The current settings are copied and the copy is changed, so the object held in lBefore keeps
  // its options and can be set again after the cases.
  const auto lBefore = TModelSettings::Current();
  lLinks->HierarchicalEnumeratorOptions.Include(heoFollowLinks);
  TModelSettings::SetCurrent(lLinks);
  // Not followed, the link is an item of its own, listed once as the link it is (no folder,
  // so a files-only search finds it too); followed, it is the folder it leads to, and the
  // link back up is a folder listed but not walked again.
  struct TCase
  {
    const char* Name;
    bool Follow;
    TFilesFolders Kind;
    QStringList Expected;
  };
  // Items behind a followed link carry the path through the link: outside/far.txt is expected as
  // scan/link/far.txt. The link x/back appears only in the last case, because it counts as a
  // folder there and a files-only search leaves folders out.
  for (const TCase& lCase :
       {TCase{"not followed", false, ffFilesOnly, Rel({"scan/link", "scan/own.txt"})},
        TCase{"not followed, files and folders", false, ffFilesAndFolders, Rel({"scan/link", "scan/own.txt"})},
        TCase{"followed", true, ffFilesOnly, Rel({"scan/link/far.txt", "scan/link/x/deep.txt", "scan/own.txt"})},
        TCase{"followed, files and folders", true, ffFilesAndFolders,
              Rel({"scan/link/", "scan/link/far.txt", "scan/link/x/", "scan/link/x/back/", "scan/link/x/deep.txt",
                   "scan/own.txt"})}}) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    lSettings->ScanPaths = {lTree.Path(QStringLiteral("scan"))};
    lSettings->FollowReparsePoints = lCase.Follow;
    lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), lCase.Kind, false));
    RunSearch({cRunA});
    EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), lCase.Expected);
    if (lCase.Follow)
      continue;
    // The link's own status: its size, no delimiter after its path, the link attribute.
    struct stat lLinkStatus = {};
    // lstat reports on the link itself, where stat would report on the folder it leads to. For a
    // symbolic link st_size is the length of the target text.
    ASSERT_EQ(::lstat(lTree.Path(QStringLiteral("scan/link")).toUtf8().constData(), &lLinkStatus), 0);
    // The loop cannot pass by finding nothing: the comparison of the paths above has already
    // demanded scan/link among the results.
    for (const Ref<IHierarchicalObject>& lItem : ResultsOf(cRunA)->ToArray()) {
      if (lItem->GetObjectName() != QStringLiteral("link"))
        continue;
      EXPECT_EQ(lItem->GetFullPath(), lTree.Path(QStringLiteral("scan/link")));
      EXPECT_FALSE(lItem->IsFolder());
      EXPECT_EQ(lItem->GetSize(), int64_t(lLinkStatus.st_size));
      // The mask covers the link bit 0x400 and the directory bit 0x10, so one comparison demands
      // that the first is set and the second is not. A value of 0x410, a link that also claims to
      // be a folder, would fail.
      EXPECT_EQ(lItem->GetAttributes() & 0x410, 0x400u);
    }
  }
  TModelSettings::SetCurrent(lBefore);
}

TEST(SearchRun, TopmostOnlyKeepsExactlyTheTopmostOfNestedMatches)
{
  RegisterSearchServices();
  // tmp/tmp/ and t.txt lie below the match tmp/, and tmp2.txt lies below tmpdir/, so the filter
  // has to drop them. tmpfiles/ shares only the first letters with tmp/ and has to stay. other/
  // matches by size but not by name, so its inner matches are topmost in the first case and hidden
  // in the second.
  const TSearchTree lTree({QStringLiteral("tmp/"), QStringLiteral("tmp/tmp/"), QStringLiteral("tmp/tmp/t.txt=1"),
                           QStringLiteral("tmpfiles/"), QStringLiteral("tmpfiles/x.txt=1"), QStringLiteral("other/"),
                           QStringLiteral("other/tmp.txt=1"), QStringLiteral("other/deep/"),
                           QStringLiteral("other/deep/tmpdir/"), QStringLiteral("other/deep/tmpdir/tmp2.txt=1")});
  struct TCase
  {
    const char* Name;
    Ref<IExpression> Tree;
    QStringList Expected;
  };
  // A name condition tests folders before their contents; a size condition needs the
  // folders' totals, so their contents are walked first and the topmost filter decides.
  const QList<TCase> lCases = {
      {"tested before the contents", NameStartsWith(QStringLiteral("tmp")),
       Rel({"other/deep/tmpdir/", "other/tmp.txt", "tmp/", "tmpfiles/"})},
      {"tested after the contents", SizeAtLeast(0), Rel({"other/", "tmp/", "tmpfiles/"})},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    lSettings->ScanPaths = {lTree.Path()};
    lSettings->AddCustomSearch(cRunA, AdvancedSearch(lCase.Tree, ffFilesAndFolders, true));
    // A second search over the same items that is not topmost-only still sees them all.
    lSettings->AddCustomSearch(cRunB, AdvancedSearch(NameStartsWith(QStringLiteral("tmp2")), ffFilesOnly, false));
    // Both searches run in one walk request. tmp2.txt lies inside other/deep/tmpdir/, which the
    // name case keeps as a topmost match, so finding it for cRunB shows that a match of one search
    // does not end the walk for the other.
    RunSearch({cRunA, cRunB});
    EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), lCase.Expected);
    EXPECT_EQ(RelativePaths(ResultsOf(cRunB), lTree), Rel({"other/deep/tmpdir/tmp2.txt"}));
  }
}

// Runs the filter's work item directly on hand-made nodes, so the order of the candidates is
// fixed, which a walk on several threads could not promise.
TEST(SearchRun, TheTopmostFilterKeepsFoldersAndSiblingsWithTheSamePrefixOnce)
{
  const QString lRoot = QStringLiteral("/data/");
  // The name is the last section of the path, so "a/b/f.txt" gives "f.txt". The full path and the
  // display path get the same text, without a trailing slash even for folders.
  auto lItem = [&](const QString& pPath, bool pFolder) -> Ref<IHierarchicalObject> {
    Ref<RootsTest::TNode> lNode =
        Make<RootsTest::TNode>(pFolder ? htFolder : htFile, pPath.section(QLatin1Char('/'), -1), nullptr);
    lNode->SetFullPath(lRoot + pPath);
    lNode->SetText(Own(vt_DisplayPath), lRoot + pPath);
    return lNode;
  };
  const Ref<TSearchResults> lCandidates = TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  const Ref<TSearchResults> lResults = TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  // The order is the hard one: a/b/f.txt comes before the folder a that covers it, and ab comes
  // twice. Of the five candidates a covers a/b and a/b/f.txt, ab is a sibling that merely starts
  // with the same letter, and its second entry is a duplicate, which leaves a and ab.
  for (const auto& [lPath, lFolder] : QList<std::pair<const char*, bool>>{
           {"a/b/f.txt", false}, {"a", true}, {"ab", true}, {"a/b", true}, {"ab", true}})
    lCandidates->Add(lItem(QString::fromUtf8(lPath), lFolder));
  const Ref<TTopmostWorkItemPerSearch> lFilter =
      Make<TTopmostWorkItemPerSearch>(TCancellationToken::Construct(), lCandidates, lResults);
  // Called on this thread, without a pool, and the results are read straight after it returns.
  lFilter->DoWork();
  QStringList lKept;
  for (const Ref<IHierarchicalObject>& lKeptItem : lResults->ToArray())
    lKept.append(lKeptItem->GetFullPath());
  EXPECT_EQ(lKept, (QStringList{lRoot + QStringLiteral("a"), lRoot + QStringLiteral("ab")}));
}

TEST(SearchRun, SettingsChangedDuringARunDoNotChangeIt)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("one/"), QStringLiteral("one/big.dat=200"), QStringLiteral("one/small.txt=2"),
                           QStringLiteral("two/"), QStringLiteral("two/other.dat=200")});
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path(QStringLiteral("one"))};
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(100), ffFilesOnly, false));
  // The settings change while the run walks.
  const Ref<ISearch> lSearch = TSearchContainer::Instance()->StartSearch({cRunA}, {});
  // Three kinds of change are tried: other paths, a new expression inside the options object
  // already handed over, and another search added under the same id. If the run shared any of
  // them, one/small.txt or two/other.dat would turn up or one/big.dat would be missing.
  lSettings->ScanPaths = {lTree.Path(QStringLiteral("two"))};
  lSettings->CustomSearchOptionsList()[0].second->ExpressionTree = SizeAtLeast(0);
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), ffFilesOnly, false));
  ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished));
  EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), Rel({"one/big.dat"}));
  EXPECT_EQ(lSearch->GetSearchPaths(), QStringList{lTree.Path(QStringLiteral("one"))});
}

namespace {

// A search of its own, registered under pID, whose pool is paused before it starts.
Ref<TSearch> StartPausedSearch(const TPresenterID& pID)
{
  // StartSearch of the container would leave no moment between creating the search and starting
  // it. Here the search is made by hand, so that its pool can be paused first; pausing after Start
  // could come too late, with items already found.
  const Ref<TSearch> lSearch = Make<TSearch>();
  TSearchContainer::Instance()->RegisterSearch(lSearch, {pID});
  Supports<IPausable>(lSearch->GetThreadPool())->SetPaused(true);
  lSearch->Start({pID});
  return lSearch;
}

// Reads the whole list, and every row's columns, at each addition (on the adding thread).
class TGrowingListReader : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  explicit TGrowingListReader(Ref<TSearchResults> pList)
      : fList(std::move(pList))
  {
  }
  void Update(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    // Other operations are ignored, so Reads counts additions only.
    if (pOperation != tvoAdd)
      return;
    // Each addition reads all rows so far, about 1 + 2 + ... + 200 = 20100 row reads for 200
    // files. The values are thrown away; what matters is that they are read while other threads
    // may be adding.
    for (const Ref<IHierarchicalObject>& lRow : fList->ToArray()) {
      (void)lRow->GetFullPath();
      (void)lRow->GetFormattedString(Own(vt_MatchReason));
    }
    Reads.fetch_add(1);
  }
  // Atomic, because Update runs on the adding threads while the test reads the count from its own.
  std::atomic<int> Reads{0};

private:
  Ref<TSearchResults> fList;
};

} // namespace

TEST(SearchRun, APausedSearchHoldsItsWalkUntilResumed)
{
  RegisterSearchServices();
  const TSearchTree lTree(
      {QStringLiteral("a/"), QStringLiteral("a/1.txt=1"), QStringLiteral("b/"), QStringLiteral("b/2.txt=1")});
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), ffFilesOnly, false));
  // With the pool paused, the changes below are sure to come before any item is tested. In
  // SettingsChangedDuringARunDoNotChangeIt the walk may already be ahead of them.
  const Ref<TSearch> lSearch = StartPausedSearch(cRunA);
  // The settings are changed in place while the run waits: its copy is not.
  dynamic_cast<TNumericExpression*>(lSettings->CustomSearchOptionsList()[0].second->ExpressionTree.get())->SetValue(5);
  lSettings->ScanPaths = {lTree.Path(QStringLiteral("b"))};
  // Runs what has been queued for the main thread, so that a result or a change of state that
  // slipped past the pause would show in the next two checks.
  ProcessMainThreadQueue();
  EXPECT_EQ(lSearch->GetState(), ssSearching);
  EXPECT_EQ(ResultsOf(cRunA)->GetCount(), 0);
  Supports<IPausable>(lSearch->GetThreadPool())->SetPaused(false);
  ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished));
  // A shared expression would now ask for 5 bytes and reject both files of 1 byte, and shared
  // paths would lose a/1.txt. Finding both files rules out either.
  EXPECT_EQ(RelativePaths(ResultsOf(cRunA), lTree), Rel({"a/1.txt", "b/2.txt"}));
}

TEST(SearchRun, StopEndsAWalkThatWaitsAndNothingIsAddedAfterwards)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("a/"), QStringLiteral("a/1.txt=1")});
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), ffFilesOnly, false));
  const Ref<TSearch> lSearch = StartPausedSearch(cRunA);
  // Starts with a value other than the expected ssStopped, so the later check holds only if the
  // container has passed the change on.
  TSearchState lContainerState = ssInitializing;
  TSearchContainer::Instance()->OnStateChanged().Add(
      [&lContainerState](const Ref<IInterface>&, TSearchState pState) { lContainerState = pState; });
  // The pool is still paused and is never resumed here, so Stop has to release the waiting work by
  // itself.
  lSearch->Stop(); // returns once the pool's threads have left
  EXPECT_EQ(lSearch->GetState(), ssFinished);
  EXPECT_TRUE(lSearch->IsCancellationRequested());
  // Stop leaves the state at ssFinished; ssStopped is set from outside, and the container reports
  // it because the search was registered with it.
  lSearch->SetState(ssStopped);
  EXPECT_EQ(lContainerState, ssStopped);
  // Late additions or state changes would arrive through this queue, so it is emptied before the
  // last checks.
  ProcessMainThreadQueue();
  EXPECT_EQ(ResultsOf(cRunA)->GetCount(), 0);
  EXPECT_EQ(lSearch->GetState(), ssStopped);
}

TEST(SearchRun, TheResultListIsReadWhileItGrows)
{
  RegisterSearchServices();
  QStringList lEntries;
  for (int i = 0; i < 20; ++i) {
    // Each folder is listed before its files. 20 folders with 10 files each make 200 files, and
    // the folders do not count in a files-only search.
    lEntries.append(QStringLiteral("d%1/").arg(i));
    for (int j = 0; j < 10; ++j)
      lEntries.append(QStringLiteral("d%1/f%2.txt=1").arg(i).arg(j));
  }
  const TSearchTree lTree(lEntries);
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  lSettings->AddCustomSearch(cRunA, AdvancedSearch(SizeAtLeast(0), ffFilesOnly, false));
  // The list is fetched before the search starts and is the one the run fills, so the reader sees
  // the very first addition.
  const Ref<TGrowingListReader> lReader = Make<TGrowingListReader>(ResultsOf(cRunA));
  Supports<IObservable<Ref<IHierarchicalObject>>>(ResultsOf(cRunA))->Subscribe(lReader);
  const Ref<ISearch> lSearch = RunSearch({cRunA});
  EXPECT_EQ(ResultsOf(cRunA)->GetCount(), 200);
  // One completed pass for each file: a lower count would mean an addition that was not reported,
  // a higher one an addition reported twice.
  EXPECT_EQ(lReader->Reads.load(), 200);
  Supports<IObservable<Ref<IHierarchicalObject>>>(ResultsOf(cRunA))->Unsubscribe(lReader);
}
