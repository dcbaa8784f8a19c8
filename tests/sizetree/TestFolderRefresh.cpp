// Refresh of folder nodes after a scan: only differences reach the ancestors, new and
// vanished children, the "[Files]" node coming and going, one more re-read for refreshes
// asked for while the level is busy, exact names, vanished folders; and the scan engine's adding of one file.
#include "sizetree/Korvalin.ScanLevel.h"
#include "tests/sizetree/FolderRefreshTestSupport.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The size counted under pExtension in pNode's subtree.
int64_t ExtensionSize(const Ref<IFolderData>& pNode, const QString& pExtension)
{
  // A node without an extension array gives -1, while an extension that counts nothing gives 0, so
  // a check for 0 also proves that the statistics exist.
  const Ref<ICustomAssocSizeArray> lExtensions = pNode->GetExtensionSizeArray();
  return lExtensions ? lExtensions->GetValue(pExtension, Own(vt_Size), nullptr) : -1;
}

Ref<TFolderTestItem> Folder(const QString& pName)
{
  return Make<TFolderTestItem>(pName, true);
}

// Runs pWork on a thread that is not the main thread (a refresh there runs at once).
template <class TWork>
void OffMainThread(TWork pWork)
{
  // The join makes the call synchronous: what pWork captures by reference stays valid, and
  // expectations placed after the call see a finished refresh.
  std::thread lThread(pWork);
  lThread.join();
}

// No re-read of pNode runs, waits or is asked for.
bool IsQuiet(const Ref<IFolderData>& pNode)
{
  // Both flags are judged from a single read of the state. With two reads the folder could change
  // in between, and a mixture that never existed could pass as quiet.
  const TFolderStates lState = pNode->GetFolderState();
  return !lState.Contains(fsUpdatePending) && !lState.Contains(fsRefreshRequested);
}

QStringList ChildNames(const Ref<IFolderData>& pFolder)
{
  QStringList lNames;
  if (Ref<IFolderDataList> lList = pFolder->GetSubFolders()) {
    Ref<IEnumerator<Ref<IFolderData>>> lChildren = lList->GetEnumerator();
    while (lChildren->MoveNext())
      lNames.append(lChildren->GetCurrent()->GetObjectName());
  }
  // Sorting makes the comparison independent of the order of the children. QString sorts by
  // character code, so capitals come first: "CASE.TXT", "Case.txt", "case.txt".
  lNames.sort();
  return lNames;
}

// The scanned tree:
//   /data/         a/ d/
//   /data/a/       b/ c.bin (10)          -> a keeps c.bin in its "[Files]" node
//   /data/a/b/     x.txt (100) y.txt (50)
//   /data/d/       e.txt (5)
class FolderRefresh : public ::testing::Test
{
protected:
  // The levels have to be listed before ScanBranch, which builds the nodes from them. A fatal
  // assertion in here keeps the test body from running, so tests may use fA, fB and fD without
  // checking them.
  void SetUp() override
  {
    fRoot->Extensions = true;
    fTop = MakeRefreshRootFolder(fRoot.get());
    fRoot->SetLevel(QStringLiteral("/data/"), {Folder(QStringLiteral("a")), Folder(QStringLiteral("d"))});
    fRoot->SetLevel(QStringLiteral("/data/a/"), {Folder(QStringLiteral("b")), File(QStringLiteral("c.bin"), 10)});
    fRoot->SetLevel(QStringLiteral("/data/a/b/"),
                    {File(QStringLiteral("x.txt"), 100), File(QStringLiteral("y.txt"), 50)});
    fRoot->SetLevel(QStringLiteral("/data/d/"), {File(QStringLiteral("e.txt"), 5)});
    fRoot->ScanBranch(fTop);
    fA = Child(fTop, QStringLiteral("a"));
    fB = Child(fA, QStringLiteral("b"));
    fD = Child(fTop, QStringLiteral("d"));
    ASSERT_TRUE(fA && fB && fD);
    // 100 + 50 in b, 10 in a and 5 in d. The totals expected in the tests are offsets from this
    // 165, from 4 files and from 3 folders.
    ASSERT_EQ(Value(fTop, vt_Size), 165);
    // a holds a file beside a sub-folder and therefore has a "[Files]" node; the top folder, which
    // starts with sub-folders only, has none.
    ASSERT_TRUE(fA->GetFilesNode());
    // The first scan may have counted too. Both counters start from zero here, so that a test sees
    // only what its own refreshes cause.
    fRoot->ForgetNotifications();
    fRoot->Enumerations = 0;
  }
  void TearDown() override { fTop->Remove(false); }

  // Declared before the folders because members are destroyed in reverse order: the top folder was
  // made with a plain pointer to this root, so the root has to outlive it.
  Ref<TRefreshTestRoot> fRoot = Make<TRefreshTestRoot>();
  Ref<IFolderData> fTop, fA, fB, fD;
};

TEST_F(FolderRefresh, GrownFileRaisesEveryAncestorOnceWithOneNotificationEach)
{
  // Changes the listed item in place, as a file growing on disk would. The tree still holds 50
  // bytes for it until b is re-read, so the difference to pass on is 100.
  fRoot->Item(QStringLiteral("/data/a/b/"), QStringLiteral("y.txt"))->Size = 150;
  OffMainThread([this] { Refresh(fB, false); });

  struct
  {
    Ref<IFolderData> Node;
    int64_t Size, Files, Folders;
  } const lCases[] = {{fB, 250, 2, 0}, {fA, 260, 3, 1}, {fTop, 265, 4, 3}, {fD, 5, 1, 0}};
  // b is 100 + 150 = 250, a adds c.bin for 260, and the top adds d's 5 for 265. d is in the table
  // to show that a sibling keeps its totals.
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Node->GetObjectName().toStdString());
    EXPECT_EQ(Value(lCase.Node, vt_Size), lCase.Size);
    EXPECT_EQ(Value(lCase.Node, vt_Files), lCase.Files);
    EXPECT_EQ(Value(lCase.Node, vt_Folders), lCase.Folders);
  }
  EXPECT_EQ(fRoot->ChangesOf(QStringLiteral("b")), 1);
  EXPECT_EQ(fRoot->ChangesOf(QStringLiteral("a")), 1);
  EXPECT_EQ(fRoot->ChangesOf(QStringLiteral("data")), 1);
  // One each for b, a and the top makes 3, so no other node, such as d, was notified.
  EXPECT_EQ(fRoot->Notifications(), 3);
  // Only b's level is read from disk; a and the top receive the difference without being
  // enumerated themselves.
  EXPECT_EQ(fRoot->Enumerations, 1);
  // The statistics follow the sizes.
  EXPECT_EQ(ExtensionSize(fB, QStringLiteral(".txt")), 250);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".txt")), 255);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".bin")), 10);
  EXPECT_FALSE(fB->GetFolderState().Contains(fsUpdatePending));
  // Each re-summed file is offered to the list of largest files, checked against members.
  EXPECT_EQ(fRoot->TopSizeList->CheckedOffers, 2);
}

TEST_F(FolderRefresh, UnchangedFolderNotifiesNobody)
{
  // The three folders cover different shapes: two with files only, and a, which has a sub-folder
  // and a "[Files]" node.
  OffMainThread([this] {
    Refresh(fB, false);
    Refresh(fD, false);
    Refresh(fA, false);
  });
  EXPECT_EQ(fRoot->Notifications(), 0);
  EXPECT_EQ(Value(fTop, vt_Size), 165);
  EXPECT_EQ(Value(fTop, vt_Files), 4);
  EXPECT_EQ(Value(fTop, vt_Folders), 3);
  // Re-reading a meets the known sub-folder b again, which must not count as new and start a scan.
  EXPECT_EQ(fRoot->Rescans, 0);
}

TEST_F(FolderRefresh, NewSubFolderIsScannedAndSummed)
{
  // The levels below n are listed as well, because the refresh of d goes on to scan the folder it
  // finds.
  fRoot->SetLevel(QStringLiteral("/data/d/"), {File(QStringLiteral("e.txt"), 5), Folder(QStringLiteral("n"))});
  fRoot->SetLevel(QStringLiteral("/data/d/n/"), {File(QStringLiteral("z.log"), 30), Folder(QStringLiteral("m"))});
  fRoot->SetLevel(QStringLiteral("/data/d/n/m/"), {File(QStringLiteral("w.log"), 2)});
  OffMainThread([this] { Refresh(fD, false); });

  Ref<IFolderData> lNew = Child(fD, QStringLiteral("n"));
  ASSERT_TRUE(lNew);
  // One scan started at n covers m too; the nested folder does not bring a second one.
  EXPECT_EQ(fRoot->Rescans, 1);
  struct
  {
    Ref<IFolderData> Node;
    int64_t Size, Files, Folders;
  } const lCases[] = {{lNew, 32, 2, 1}, {fD, 37, 3, 2}, {fTop, 197, 6, 5}};
  // n is 30 + 2 = 32 with m as its only folder. d becomes 5 + 32 = 37, and the top 165 + 32 = 197
  // with 4 + 2 files and 3 + 2 folders.
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Node->GetObjectName().toStdString());
    EXPECT_EQ(Value(lCase.Node, vt_Size), lCase.Size);
    EXPECT_EQ(Value(lCase.Node, vt_Files), lCase.Files);
    EXPECT_EQ(Value(lCase.Node, vt_Folders), lCase.Folders);
  }
  // d's own file now sits in a "[Files]" node beside the new sub-folder.
  ASSERT_TRUE(fD->GetFilesNode());
  EXPECT_EQ(Value(fD->GetFilesNode(), vt_Size), 5);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".log")), 32);
  EXPECT_EQ(ExtensionSize(fD, QStringLiteral(".txt")), 5);
}

TEST_F(FolderRefresh, VanishedSubFolderLeavesWithItsTotals)
{
  fRoot->SetLevel(QStringLiteral("/data/a/"), {File(QStringLiteral("c.bin"), 10)});
  OffMainThread([this] { Refresh(fA, false); });

  // The fixture's reference keeps the node alive after it has left the tree, so its state can
  // still be read.
  EXPECT_TRUE(fB->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(Child(fA, QStringLiteral("b")));
  EXPECT_EQ(Value(fA, vt_Size), 10);
  EXPECT_EQ(Value(fA, vt_Files), 1);
  EXPECT_EQ(Value(fA, vt_Folders), 0);
  // b takes its 150 bytes and 2 files out of each ancestor: 160 - 150 = 10 in a and 165 - 150 = 15
  // here.
  EXPECT_EQ(Value(fTop, vt_Size), 15);
  EXPECT_EQ(Value(fTop, vt_Files), 2);
  EXPECT_EQ(Value(fTop, vt_Folders), 2);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".txt")), 5);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".bin")), 10);
}

TEST_F(FolderRefresh, AllFilesVanishedLeaveAFolderAtZeroAndAFilesNodeGone)
{
  fRoot->SetLevel(QStringLiteral("/data/d/"), {});
  fRoot->SetLevel(QStringLiteral("/data/a/"), {Folder(QStringLiteral("b"))});
  OffMainThread([this] {
    Refresh(fD, false);
    Refresh(fA, false);
  });

  // A folder without sub-folders keeps its place at size 0.
  EXPECT_EQ(Child(fTop, QStringLiteral("d")), fD);
  // Same node as before, not a replacement: d lost its 5 bytes and its only file but still counts
  // as a folder of the top.
  EXPECT_EQ(Value(fD, vt_Size), 0);
  EXPECT_EQ(Value(fD, vt_Files), 0);
  // The "[Files]" node whose files vanished is gone.
  EXPECT_FALSE(fA->GetFilesNode());
  EXPECT_EQ(ChildNames(fA), QStringList{QStringLiteral("b")});
  EXPECT_EQ(Value(fA, vt_Size), 150);
  EXPECT_EQ(Value(fTop, vt_Size), 150);
  EXPECT_EQ(Value(fTop, vt_Files), 2);
  // The expected value is 0 and not -1: the array remains, and only the amount under ".bin" has
  // gone.
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".bin")), 0);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".txt")), 150);
}

TEST_F(FolderRefresh, FilesAppearingBesideSubFoldersMakeAFilesNode)
{
  fRoot->SetLevel(QStringLiteral("/data/"), {Folder(QStringLiteral("a")), Folder(QStringLiteral("d")),
                                             File(QStringLiteral("new.log"), 7), File(QStringLiteral("old.log"), 3)});
  // Guards the premise: the node found after the refresh must have been made by it.
  ASSERT_FALSE(fTop->GetFilesNode());
  OffMainThread([this] { Refresh(fTop, false); });

  const Ref<IFolderData> lFiles = fTop->GetFilesNode();
  ASSERT_TRUE(lFiles);
  EXPECT_EQ(Value(lFiles, vt_Size), 10);
  EXPECT_EQ(Value(lFiles, vt_Files), 2);
  EXPECT_EQ(Value(lFiles, vt_Folders), 0);
  EXPECT_EQ(ExtensionSize(lFiles, QStringLiteral(".log")), 10);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".log")), 10);
  EXPECT_EQ(Value(fTop, vt_Size), 175);
  EXPECT_EQ(Value(fTop, vt_Files), 6);
  // The "[Files]" node adds its 2 files and 10 bytes to the top but does not count as a folder, so
  // the number stays at 3.
  EXPECT_EQ(Value(fTop, vt_Folders), 3);
}

TEST_F(FolderRefresh, RefreshesWhileAReReadRunsBringOneMoreReReadAfterIt)
{
  // The gate has to be closed before the first refresh, or the re-read could finish before the
  // later requests arrive.
  fRoot->CloseGate();
  // On the main thread the re-read is queued; it takes the claim and waits at the gate.
  ASSERT_TRUE(IsMainThread());
  Refresh(fB, false);
  // Only once the re-read has reached the gate is it certain that the next two refreshes meet a
  // busy level.
  ASSERT_TRUE(WaitUntil([this] { return fRoot->AtGate == 1; }));
  // Two changes reported meanwhile: the re-read that waits may not see them.
  Refresh(fB, false);
  Refresh(fB, false);
  EXPECT_TRUE(fB->GetFolderState().Contains(fsRefreshRequested));
  fRoot->OpenGate();
  ASSERT_TRUE(WaitUntil([this] { return IsQuiet(fB); }));
  // The read that waited plus one more. The two requests share one flag, so they bring a single
  // further read and not two.
  EXPECT_EQ(fRoot->Enumerations, 2);
}

// A change on disk after the busy level was read reaches the tree once the work ends.
TEST_F(FolderRefresh, AChangeReportedWhileTheLevelIsScannedIsReadWhenTheScanEnds)
{
  auto* lB = dynamic_cast<TCustomFolderData*>(fB.get());
  ASSERT_TRUE(lB);
  // Sets the flag by hand, so the level counts as busy although no scan runs and nothing can end
  // it at an unexpected moment.
  fB->ChangeFolderStatesInterlocked({fsScanning}, {});
  fRoot->Item(QStringLiteral("/data/a/b/"), QStringLiteral("x.txt"))->Size = 120;
  OffMainThread([this] { Refresh(fB, false); });
  // The refresh returns without reading and leaves only its request behind.
  EXPECT_EQ(fRoot->Enumerations, 0);
  EXPECT_TRUE(fB->GetFolderState().Contains(fsRefreshRequested));
  // The end of the level's scan, as the engine marks it.
  fB->ChangeFolderStatesInterlocked({}, {fsScanning});
  lB->RunRequestedRefresh();
  // Size and state are awaited together, since the requested re-read need not have finished when
  // the call above returns. x.txt grew by 20, so the top goes from 165 to 185.
  ASSERT_TRUE(WaitUntil([this] { return IsQuiet(fB) && Value(fTop, vt_Size) == 185; }));
  EXPECT_EQ(fRoot->Enumerations, 1);
  EXPECT_EQ(fRoot->ChangesOf(QStringLiteral("b")), 1);
}

// The parent's re-read sums only its own files: a sub-folder that leaves meanwhile takes its
// totals from the ancestors itself.
TEST_F(FolderRefresh, AFolderDisposedWhileItsParentIsReReadTakesItsTotalsAlong)
{
  fRoot->CloseGate();
  // The reader needs a thread of its own: it blocks at the gate while this thread disposes b and
  // opens the gate again.
  std::thread lReader([this] { Refresh(fA, false); });
  ASSERT_TRUE(WaitUntil([this] { return fRoot->AtGate == 1; }));
  // b vanished on disk, and its removal is reported while a is read.
  fRoot->SetLevel(QStringLiteral("/data/a/"), {File(QStringLiteral("c.bin"), 10)});
  Supports<IDisposable>(fB)->Dispose();
  // Checked while the reader still stands at the gate, so it is the disposal that has taken out
  // b's 150 bytes.
  EXPECT_EQ(Value(fA, vt_Size), 10);
  EXPECT_EQ(Value(fTop, vt_Size), 15);
  fRoot->OpenGate();
  lReader.join();
  // The values must not move again. If the re-read also subtracted the missing b, a would end at
  // 10 - 150 = -140.
  EXPECT_EQ(Value(fA, vt_Size), 10);
  EXPECT_EQ(Value(fTop, vt_Size), 15);
  EXPECT_EQ(Value(fTop, vt_Files), 2);
  EXPECT_FALSE(Child(fA, QStringLiteral("b")));
}

TEST_F(FolderRefresh, AQueuedReReadDroppedByACancelledRootReleasesTheFolder)
{
  // Set before the refresh, which is queued because it comes from the main thread, so the queued
  // work finds the root cancelled.
  fRoot->Cancelled = true;
  Refresh(fB, false);
  // Dropped work still has to clear fsUpdatePending; a claim left behind would make the folder
  // look busy to later refreshes.
  ASSERT_TRUE(WaitUntil([this] { return !fB->GetFolderState().Contains(fsUpdatePending); }));
  EXPECT_EQ(fRoot->Enumerations, 0);
  // Later refreshes go on.
  fRoot->Cancelled = false;
  fRoot->Item(QStringLiteral("/data/a/b/"), QStringLiteral("x.txt"))->Size = 101;
  OffMainThread([this] { Refresh(fB, false); });
  EXPECT_EQ(Value(fTop, vt_Size), 166);
}

TEST_F(FolderRefresh, NamesDifferingInCaseAreDifferentFiles)
{
  fRoot->SetLevel(QStringLiteral("/data/d/"),
                  {File(QStringLiteral("Case.txt"), 1), File(QStringLiteral("case.txt"), 2)});
  OffMainThread([this] { Refresh(fD, false); });
  // The file children are filled, then the level gains a third spelling.
  Ref<IFolderDataFuture> lFill = fD->CheckFillFiles(TRecursionLevel::Unrestricted(), fD);
  ASSERT_TRUE(lFill);
  // Takes the result of the fill before the names are read, so that the next refresh compares the
  // level with file children that exist.
  lFill->GetValue();
  ASSERT_EQ(ChildNames(fD), (QStringList{QStringLiteral("Case.txt"), QStringLiteral("case.txt")}));
  fRoot->SetLevel(QStringLiteral("/data/d/"), {File(QStringLiteral("Case.txt"), 1), File(QStringLiteral("case.txt"), 2),
                                               File(QStringLiteral("CASE.TXT"), 4)});
  OffMainThread([this] { Refresh(fD, false); });

  EXPECT_EQ(ChildNames(fD),
            (QStringList{QStringLiteral("CASE.TXT"), QStringLiteral("Case.txt"), QStringLiteral("case.txt")}));
  // 1 + 2 + 4 = 7. If names were matched without regard to case, the spellings would merge and
  // both sum and count would be too low. The top follows with 165 - 5 + 7 = 167.
  EXPECT_EQ(Value(fD, vt_Size), 7);
  EXPECT_EQ(Value(fD, vt_Files), 3);
  EXPECT_EQ(Value(fTop, vt_Size), 167);
}

TEST_F(FolderRefresh, PathNotFoundRemovesAFolderButNotTheRootFolder)
{
  fRoot->SetLevelError(QStringLiteral("/data/a/b/"), 3);
  fRoot->SetLevel(QStringLiteral("/data/a/b/"), {});
  OffMainThread([this] { Refresh(fB, false); });
  EXPECT_TRUE(fB->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(Child(fA, QStringLiteral("b")));
  EXPECT_EQ(Value(fA, vt_Size), 10);
  EXPECT_EQ(Value(fTop, vt_Size), 15);
  EXPECT_EQ(Value(fTop, vt_Folders), 2);

  fRoot->SetLevelError(QStringLiteral("/data/"), 3);
  OffMainThread([this] { Refresh(fTop, false); });
  // The same error that removed b leaves the top folder in place, and its claim is released as
  // well.
  EXPECT_FALSE(fTop->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(fTop->GetFolderState().Contains(fsUpdatePending));
  EXPECT_EQ(fRoot->GetState() & 0x600, 0u);
}

TEST_F(FolderRefresh, NothingHappensForARootThatWasNeverScannedOrShowsAComparison)
{
  // Changed once, ahead of both states: a refresh that got through in either pass would show up as
  // 265 at the top.
  fRoot->Item(QStringLiteral("/data/a/b/"), QStringLiteral("y.txt"))->Size = 150;
  for (const TRootStates lState :
       {TRootStates(RootStateValid), TRootStates(RootStateValid | RootStateScanCompleted | RootStateCompared)}) {
    // The first state lacks RootStateScanCompleted; the second has it but also carries
    // RootStateCompared. Each must stop both kinds of refresh.
    fRoot->State = lState;
    OffMainThread([this] {
      Refresh(fB, false);
      Refresh(fB, true);
    });
    EXPECT_EQ(fRoot->Enumerations, 0);
    EXPECT_EQ(fRoot->Rescans, 0);
    EXPECT_EQ(Value(fTop, vt_Size), 165);
  }
}

TEST_F(FolderRefresh, SubBranchRefreshRescansTheBranchOnce)
{
  // Two changes at different depths, 100 more bytes in b and 10 more in a, show that the whole
  // branch is read and not just a's own level.
  fRoot->Item(QStringLiteral("/data/a/b/"), QStringLiteral("y.txt"))->Size = 150;
  fRoot->SetLevel(QStringLiteral("/data/a/"), {Folder(QStringLiteral("b")), File(QStringLiteral("c.bin"), 20)});
  // A sub-branch goes to the root's scan, also from the main thread.
  Refresh(fA, true);

  EXPECT_EQ(fRoot->Rescans, 1);
  // The rescan replaces the nodes below a, so fB now refers to a node outside the tree and b has
  // to be looked up again by name.
  EXPECT_TRUE(fB->GetFolderState().Contains(fsDisposed));
  const Ref<IFolderData> lNewB = Child(fA, QStringLiteral("b"));
  ASSERT_TRUE(lNewB);
  EXPECT_EQ(Value(lNewB, vt_Size), 250);
  EXPECT_EQ(Value(fA, vt_Size), 270);
  EXPECT_EQ(Value(fA, vt_Files), 3);
  EXPECT_EQ(Value(fA, vt_Folders), 1);
  EXPECT_EQ(Value(fTop, vt_Size), 275);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".txt")), 255);
  EXPECT_EQ(ExtensionSize(fTop, QStringLiteral(".bin")), 20);
  // Files and folders are the same in number as before. Old totals that stayed in while the new
  // ones were added would count the branch twice.
  EXPECT_EQ(Value(fTop, vt_Files), 4);
  EXPECT_EQ(Value(fTop, vt_Folders), 3);
}

TEST_F(FolderRefresh, RepeatedSubBranchRefreshOfFoldersWithoutFilesKeepsTheCounts)
{
  fRoot->SetLevel(QStringLiteral("/data/d/"), {Folder(QStringLiteral("e"))});
  fRoot->SetLevel(QStringLiteral("/data/d/e/"), {});
  // The second round rescans an unchanged branch. If the empty folder e were not taken out before
  // being added again, d would show 2 folders.
  for (int lRound = 0; lRound < 2; ++lRound) {
    SCOPED_TRACE(lRound);
    Refresh(fD, true);
    EXPECT_EQ(Value(fD, vt_Size), 0);
    EXPECT_EQ(Value(fD, vt_Files), 0);
    EXPECT_EQ(Value(fD, vt_Folders), 1);
    // e.txt is gone, so 165 - 5 = 160 and 3 files remain; the folders are a, b, d and e.
    EXPECT_EQ(Value(fTop, vt_Size), 160);
    EXPECT_EQ(Value(fTop, vt_Files), 3);
    EXPECT_EQ(Value(fTop, vt_Folders), 4);
  }
  EXPECT_EQ(fRoot->Rescans, 2);
}

TEST_F(FolderRefresh, SubBranchRefreshOfARootShowingAPreviousStateRaises)
{
  fRoot->State = RootStateValid | RootStateScanCompleted | 0x20;
  // Called directly and not through OffMainThread: an exception leaving a std::thread's function
  // would end the program instead of reaching this check.
  EXPECT_THROW(Refresh(fA, true), EInvalidOperation);
  EXPECT_EQ(fRoot->Rescans, 0);
  EXPECT_EQ(Value(fTop, vt_Size), 165);
}

// An enumerated file with an owner.
class TOwnedTestItem : public TFolderTestItem
{
public:
  TOwnedTestItem(QString pName, int64_t pSize, uint64_t pChanged, QString pOwner)
      : TFolderTestItem(std::move(pName), false, pSize, pSize, pChanged)
      , Owner(std::move(pOwner))
  {
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    // Only the owner column is answered here; other columns go to the base class, named explicitly
    // because an unqualified call would recurse.
    return pViewType == Own(vt_Owner) ? Owner : TFolderTestItem::GetFormattedString(pViewType);
  }
  QString Owner;
};

TEST(ScanEngine, ProcessFileAddsOneFileToALevelAccumulator)
{
  Ref<TRefreshTestRoot> lRoot = Make<TRefreshTestRoot>();
  lRoot->Extensions = true;
  lRoot->Users = true;
  const Ref<IFolderData> lLevel = Make<TFileGroupData>(nullptr, lRoot.get(), nullptr);
  // The newest date, 7000, belongs to the middle item, so a level that simply kept the last date
  // it was given would end at 6000 and fail.
  const Ref<TOwnedTestItem> lItems[] = {
      Make<TOwnedTestItem>(QStringLiteral("Report.PDF"), 100, 5000, QStringLiteral("alice")),
      Make<TOwnedTestItem>(QStringLiteral("notes"), 5, 7000, QStringLiteral("bob")),
      Make<TOwnedTestItem>(QStringLiteral("b.pdf"), 20, 6000, QStringLiteral("alice")),
  };
  // 6 + 300 + 6 = 312 characters. This item alone gets such a path, and one is enough to mark the
  // whole level with fsContainsLongPaths.
  lItems[1]->Path = QStringLiteral("/data/") + QString(300, QLatin1Char('x')) + QStringLiteral("/notes");
  for (const Ref<TOwnedTestItem>& lItem : lItems) {
    // Each file gets a fresh size object, which passes through IsIncludedWithSize before
    // ProcessFile adds it to the level.
    const Ref<ISizeData> lSize = Make<TSizeData>();
    ASSERT_TRUE(lRoot->IsIncludedWithSize(lItem, lSize, false));
    TScanLevel::ProcessFile(lLevel, lSize, lItem, lRoot->TopSizeList, true);
  }

  EXPECT_EQ(Value(lLevel, vt_Size), 125);
  EXPECT_EQ(Value(lLevel, vt_Files), 3);
  EXPECT_EQ(lLevel->GetLastChangeDate().Date, 7000u);
  EXPECT_EQ(lLevel->GetLastAccessDate().Date, 7000u);
  EXPECT_TRUE(lLevel->GetFolderState().Contains(fsContainsLongPaths));
  EXPECT_EQ(lRoot->TopSizeList->Offers, 3);
  EXPECT_EQ(lRoot->TopSizeList->CheckedOffers, 3);
  struct
  {
    Ref<ICustomAssocSizeArray> Array;
    QString Key;
    int64_t Size;
  } const lCases[] = {
      {lLevel->GetExtensionSizeArray(), QStringLiteral(".pdf"), 120},
      {lLevel->GetExtensionSizeArray(), QStringLiteral("(none)"), 5},
      {lLevel->GetUserSizeArray(), QStringLiteral("alice"), 120},
      {lLevel->GetUserSizeArray(), QStringLiteral("bob"), 5},
  };
  // "Report.PDF" and "b.pdf" meet under the lower-case key, 100 + 20 = 120, and "notes", having no
  // extension, goes to "(none)". The owners split the same 125 bytes into 120 and 5.
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Key.toStdString());
    ASSERT_TRUE(lCase.Array);
    EXPECT_EQ(lCase.Array->GetValue(lCase.Key, Own(vt_Size), nullptr), lCase.Size);
  }
}

} // namespace
