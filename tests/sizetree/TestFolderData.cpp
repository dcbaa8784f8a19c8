// The folder, "[Files]" and file nodes: propagation of totals, the "[Files]" node, removal,
// dates, states, the child list and the on-demand fill of file nodes.
#include "core/base/Qiv.StringUtils.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalElements.Helper.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"
#include "sizetree/Qiv.Hierarchical.ChildList.h"
#include "tests/sizetree/FolderTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

class FolderData : public ::testing::Test
{
protected:
  // Takes the tree down while fRoot is still alive, since TearDown runs before the members are
  // destroyed. The argument false is what the tests also pass when they drop a second tree whole;
  // removals under test pass true.
  void TearDown() override
  {
    if (fTop)
      fTop->Remove(false);
  }
  // Declared before fTop because fTop's initializer passes fRoot.get(), and members are
  // initialized in the order of their declaration. On destruction the order is reversed, so the
  // folder reference goes before the root it was built with.
  Ref<TFolderTestRoot> fRoot = Make<TFolderTestRoot>();
  Ref<IFolderData> fTop = MakeRootFolder(fRoot.get());
};

// Two additions at different depths show that a level's values climb from the folder they are
// given to, and no further down. The leaf adds 3 files of 100 bytes and the middle folder 1 of 7,
// so the two upper folders hold 300 + 7 = 307 bytes in 4 files while the leaf stays at 300 in 3.
// An ancestor reached twice would show 607 or more.
TEST_F(FolderData, AddSizesRecursiveReachesEveryAncestorOnce)
{
  Ref<IFolderData> lMiddle = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lLeaf = AddFolder(lMiddle, QStringLiteral("b"));
  lLeaf->AddSizesRecursive(MakeLevel(fRoot.get(), 3, 100));
  lMiddle->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 7));
  // MakeLevel gives its files twice their size as allocated space, hence 614 for 307 and 600 for
  // 300. The folder counts come from AddFolder alone: the top counts both folders below it, the
  // middle one counts only the leaf, and the additions of files leave these numbers as they are.
  struct
  {
    Ref<IFolderData> Node;
    int64_t Size, Allocated, Files, Folders;
  } const lCases[] = {
      {fTop, 307, 614, 4, 2},
      {lMiddle, 307, 614, 4, 1},
      {lLeaf, 300, 600, 3, 0},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Node->GetObjectName().toStdString());
    EXPECT_EQ(Value(lCase.Node, vt_Size), lCase.Size);
    EXPECT_EQ(Value(lCase.Node, vt_Allocated), lCase.Allocated);
    EXPECT_EQ(Value(lCase.Node, vt_Files), lCase.Files);
    EXPECT_EQ(Value(lCase.Node, vt_Folders), lCase.Folders);
  }
}

// The root's Extensions flag decides whether a folder has an extension array at all; without it
// the getter gives null, so callers have to test the result. The user array has its own condition
// and stays null when only Extensions is set.
TEST_F(FolderData, StatisticsExistOnlyWhenTheRootCollectsThem)
{
  EXPECT_FALSE(fTop->GetExtensionSizeArray());
  EXPECT_FALSE(fTop->GetUserSizeArray());
  // fTop was built with the flag off, so the check goes on with folders added after this line.
  fRoot->Extensions = true;
  Ref<IFolderData> lWith = AddFolder(fTop, QStringLiteral("x"));
  ASSERT_TRUE(lWith->GetExtensionSizeArray());
  EXPECT_FALSE(lWith->GetUserSizeArray());
  Ref<IFolderData> lLeaf = AddFolder(lWith, QStringLiteral("y"));
  // The files go to the leaf but the entry is read from its parent, so the array has to climb like
  // the totals: 2 files of 10 bytes give an entry of 2 files and 20 bytes one level up.
  lLeaf->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10, QStringLiteral(".pdf")));
  Ref<IBasicSizeData> lEntry;
  ASSERT_TRUE(lWith->GetExtensionSizeArray()->TryGetValue(QStringLiteral(".pdf"), lEntry));
  EXPECT_EQ(lEntry->GetFiles(), 2);
  EXPECT_EQ(lEntry->GetSize(), 20);
}

// A folder that holds only files needs no node for them. Once a sub-folder joins, the files' share
// of the totals is shown by a separate child, and AddFolder is what brings that child about.
TEST_F(FolderData, FirstSubFolderOfAFolderWithFilesCreatesTheFilesNode)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 3, 100));
  EXPECT_FALSE(lFolder->GetFilesNode());
  AddFolder(lFolder, QStringLiteral("sub"));
  const Ref<IFolderData> lFiles = lFolder->GetFilesNode();
  ASSERT_TRUE(lFiles);
  EXPECT_EQ(lFiles->GetHierarchicalObjectType(), htFileCollection);
  // The new node repeats the part of the folder's totals that comes from its own files: 3 files, 3
  // * 100 bytes and twice that allocated. Its folder count is 0, because the sub-folder sits
  // beside it and not below it.
  EXPECT_EQ(Value(lFiles, vt_Files), 3);
  EXPECT_EQ(Value(lFiles, vt_Size), 300);
  EXPECT_EQ(Value(lFiles, vt_Allocated), 600);
  EXPECT_EQ(Value(lFiles, vt_Folders), 0);
  EXPECT_EQ(lFiles->GetFormattedString(Own(vt_Name)), QStringLiteral("[3 Files]"));
  // The folder's own totals are unchanged; it counts its new sub-folder.
  EXPECT_EQ(Value(lFolder, vt_Files), 3);
  EXPECT_EQ(Value(lFolder, vt_Size), 300);
  EXPECT_EQ(Value(lFolder, vt_Folders), 1);
  EXPECT_EQ(Value(fTop, vt_Size), 300);
}

// The same steps as for a folder at rest, but with fsScanning set before the sub-folder is added.
// The order matters, since the decision about the node falls while the sub-folder is being added.
TEST_F(FolderData, NoFilesNodeWhileTheFolderIsScanned)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 3, 100));
  lFolder->ChangeFolderStatesInterlocked({fsScanning}, {});
  AddFolder(lFolder, QStringLiteral("sub"));
  EXPECT_FALSE(lFolder->GetFilesNode());
}

// Here the folder has real file nodes when its first sub-folder arrives, so they have to change
// their parent. The move must not count them a second time or take them off the ancestors.
TEST_F(FolderData, MovingFilesIntoANewFilesNodeKeepsTheAncestorsTotals)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  for (int lIndex = 0; lIndex < 2; ++lIndex) {
    Ref<IFolderData> lFile =
        lFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("f%1").arg(lIndex), false, 50, 64));
    // CreateSubItem hangs the node into the tree but leaves the totals alone; this call counts it.
    // If both counted, the top would show 4 files instead of the 2 asserted below.
    lFolder->AddSizesRecursive(lFile);
  }
  ASSERT_EQ(Value(fTop, vt_Files), 2);
  AddFolder(lFolder, QStringLiteral("sub"));
  const Ref<IFolderData> lFiles = lFolder->GetFilesNode();
  ASSERT_TRUE(lFiles);
  // Both file nodes now hang below the new node, which adds up to 2 * 50 = 100 bytes. The
  // allocated total of 2 * 64 = 128 is read at the folder and the top, where a double count would
  // show as 256.
  EXPECT_EQ(lFiles->GetSubFolders()->GetCount(), 2);
  EXPECT_EQ(Value(lFiles, vt_Files), 2);
  EXPECT_EQ(Value(lFiles, vt_Size), 100);
  for (const Ref<IFolderData>& lNode : {fTop, lFolder}) {
    EXPECT_EQ(Value(lNode, vt_Files), 2);
    EXPECT_EQ(Value(lNode, vt_Size), 100);
    EXPECT_EQ(Value(lNode, vt_Allocated), 128);
  }
  // The folder's list holds the sub-folder and the "[Files]" node, not the files.
  EXPECT_EQ(lFolder->GetSubFolders()->GetCount(), 2);
}

// The node of the files exists only as long as there are files. Removing its single file has to
// clear the folder's reference to the node, dispose the node and lower the totals up to the top.
TEST_F(FolderData, RemovingTheLastFileDisposesTheFilesNode)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lFile = lFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("f"), false, 50, 64));
  lFolder->AddSizesRecursive(lFile);
  AddFolder(lFolder, QStringLiteral("sub"));
  // This reference keeps the node alive beyond its removal, so that its disposed state can still
  // be read.
  const Ref<IFolderData> lFiles = lFolder->GetFilesNode();
  ASSERT_TRUE(lFiles);
  lFile->Remove(true);
  EXPECT_FALSE(lFolder->GetFilesNode());
  EXPECT_TRUE(lFiles->GetFolderState().Contains(fsDisposed));
  EXPECT_EQ(Value(lFolder, vt_Files), 0);
  EXPECT_EQ(Value(fTop, vt_Size), 0);
}

// The top starts with 4 folders (a, gone, below, stays), 3 files and 2 * 10 + 5 = 25 bytes.
// Removing "gone" takes 2 folders, 2 files and 20 bytes away, which leaves 2 folders, 1 file and 5
// bytes.
TEST_F(FolderData, RemoveLowersTheAncestorsByTheSubtreeOnce)
{
  Ref<IFolderData> lMiddle = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lGone = AddFolder(lMiddle, QStringLiteral("gone"));
  Ref<IFolderData> lBelow = AddFolder(lGone, QStringLiteral("below"));
  lBelow->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  AddFolder(lMiddle, QStringLiteral("stays"))->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 5));
  ASSERT_EQ(Value(fTop, vt_Folders), 4);
  const int lRemovedBefore = fRoot->Removed;
  lGone->Remove(true);
  // The second call on the removed folder must change nothing. Were the subtree subtracted again,
  // the top would end with 0 folders and a negative number of files.
  lGone->Remove(true);
  EXPECT_EQ(Value(lMiddle, vt_Folders), 1);
  EXPECT_EQ(Value(fTop, vt_Folders), 2);
  EXPECT_EQ(Value(fTop, vt_Files), 1);
  EXPECT_EQ(Value(fTop, vt_Size), 5);
  EXPECT_EQ(lMiddle->GetSubFolders()->GetCount(), 1);
  EXPECT_TRUE(lBelow->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(lBelow->GetParent());
  // The counter is compared as a difference, so that calls made before the removal do not matter.
  // It rises by one for each node that left, not by one for the removal as a whole.
  EXPECT_EQ(fRoot->Removed - lRemovedBefore, 2); // the folder and the one below it
}

// A folder's last change is the highest plausible date offered so far, and it climbs to the top
// together with the leaf's. LatestDate is the limit for what counts as plausible, and the limit
// itself is still accepted.
TEST_F(FolderData, DatesRiseButIgnoreImplausibleOnes)
{
  fRoot->LatestDate = TQivFileTime(uint64_t(1000));
  Ref<IFolderData> lLeaf = AddFolder(AddFolder(fTop, QStringLiteral("a")), QStringLiteral("b"));
  struct
  {
    // The steps build on each other and must stay in this order: 500 is taken, 300 is lower and
    // changes nothing, 1001 lies above the limit of 1000 and is ignored, and 1000 then replaces
    // 500.
    uint64_t Offered, Expected;
  } const lSteps[] = {{500, 500}, {300, 500}, {1001, 500}, {1000, 1000}};
  for (const auto& lStep : lSteps) {
    lLeaf->UpdateLastChangeDate(TQivFileTime(lStep.Offered));
    EXPECT_EQ(lLeaf->GetLastChangeDate().Date, lStep.Expected) << lStep.Offered;
    EXPECT_EQ(fTop->GetLastChangeDate().Date, lStep.Expected) << lStep.Offered;
  }
}

// The result of ChangeFolderStatesInterlocked tells whether the states changed: true for the first
// call, false for the repeat. This state also spreads to the ancestors, although only the leaf was
// told of it.
TEST_F(FolderData, LongPathsClimbToTheRootFolder)
{
  Ref<IFolderData> lMiddle = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lLeaf = AddFolder(lMiddle, QStringLiteral("b"));
  EXPECT_TRUE(lLeaf->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {}));
  EXPECT_FALSE(lLeaf->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {}));
  EXPECT_TRUE(lMiddle->GetFolderState().Contains(fsContainsLongPaths));
  EXPECT_TRUE(fTop->GetFolderState().Contains(fsContainsLongPaths));
}

// With false as its second argument the lookup only searches and gives null for an unknown name;
// with true it adds the missing folder. An existing folder is returned as the same object.
TEST_F(FolderData, GetSubFolderFindsCreatesAndRefuses)
{
  Ref<IFolderData> lSub = AddFolder(fTop, QStringLiteral("Sub"));
  EXPECT_EQ(fTop->GetSubFolder(QStringLiteral("Sub"), false, {htFolder}), lSub);
  // Local names are compared exactly.
  EXPECT_FALSE(fTop->GetSubFolder(QStringLiteral("sub"), false, {htFolder}));
  Ref<IHierarchicalElement> lCreated = fTop->GetSubFolder(QStringLiteral("sub"), true, {htFolder});
  ASSERT_TRUE(lCreated);
  EXPECT_EQ(lCreated->GetObjectName(), QStringLiteral("sub"));
  EXPECT_EQ(lCreated->GetParent(), fTop);
  // "Sub" and "sub" are two folders, and the one made by the lookup is counted like one that
  // AddFolder made.
  EXPECT_EQ(Value(fTop, vt_Folders), 2);
  // A request to create must name a single kind, because with two the call could not tell which
  // node to make. It throws instead of choosing one.
  EXPECT_THROW(fTop->GetSubFolder(QStringLiteral("x"), true, {htFolder, htFileCollection}), EInvalidOperation);
  fTop->ChangeFolderStatesInterlocked({fsScanning}, {});
  // A folder being scanned takes no new child through this lookup. The answer is null and not an
  // exception, so a caller that asks for creation still has to be ready for null.
  EXPECT_FALSE(fTop->GetSubFolder(QStringLiteral("y"), true, {htFolder}));
}

// The fixture's root is left at its defaults. A date kind it is not set up for is refused with an
// exception, while dtNone is accepted; this test checks only that the latter does not throw, not
// what comes back.
TEST_F(FolderData, FileAgeDistributionOnlyAsConfigured)
{
  EXPECT_THROW(fTop->GetFileAgeDistribution(nullptr, dtLastChange), ENotSupportedException);
  EXPECT_NO_THROW(fTop->GetFileAgeDistribution(nullptr, dtNone));
}

// Supports may answer with a separate object that stands for the folder, so plain pointers are no
// proof of sameness. ObjectIdentity is what ties a view to its node, and a value set through a
// view must arrive in the node itself.
TEST_F(FolderData, AnswersItsQueriesThroughViews)
{
  Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(fTop);
  ASSERT_TRUE(lProvider);
  EXPECT_EQ(ObjectIdentity(lProvider.get()), ObjectIdentity(fTop.get()));
  EXPECT_TRUE(Supports<IPending>(fTop));
  Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(fTop);
  ASSERT_TRUE(lSetter);
  lSetter->SetValue(Own(vt_Name), QStringLiteral("renamed"));
  EXPECT_EQ(fTop->GetObjectName(), QStringLiteral("renamed"));
}

TEST_F(FolderData, TestRefusesOutsideDebugBuilds)
{
  EXPECT_THROW(dynamic_cast<TCustomFolderData&>(*fTop).Test(true), EInvalidOperation);
}

TEST_F(FolderData, LookupsCompareNamesExactly)
{
  // Names that differ only in case, a name that is no UTF-8 (kept as its bytes), and a
  // text the file-name codec cannot carry back (kept as text).
  const QString lUpper = QStringLiteral("Report");
  const QString lLower = QStringLiteral("report");
  // The dash after \xE9 also ends the hex escape, so the literal holds the byte E9 followed by a
  // dash and the byte FF. Neither byte forms valid UTF-8 here.
  const QString lRawBytes = DecodeFileName(QByteArray("caf\xE9-\xFF"));
  // 0xD800 is the first half of a surrogate pair. With "x" behind it instead of the second half,
  // the text has no valid UTF-8 form.
  const QString lLoneSurrogate = QString(QChar(0xD800)) + QStringLiteral("x");
  const QString lNames[] = {lUpper, lLower, lRawBytes, lLoneSurrogate};
  // The nodes are kept in the order of the names, so each lookup can be compared with the very
  // node made for that name. Comparing names alone would not notice "Report" and "report"
  // answering for each other.
  QList<Ref<IFolderData>> lNodes;
  for (const QString& lName : lNames)
    lNodes.append(AddFolder(fTop, lName));
  for (qsizetype lIndex = 0; lIndex < lNodes.size(); ++lIndex) {
    SCOPED_TRACE(lIndex);
    EXPECT_EQ(fTop->GetSubFolder(lNames[lIndex], false, {htFolder}), lNodes[lIndex]);
    EXPECT_EQ(lNodes[lIndex]->GetObjectName(), lNames[lIndex]);
  }
  EXPECT_FALSE(fTop->GetSubFolder(QStringLiteral("REPORT"), false, {htFolder}));
  // This name differs from the stored one only in its last byte, FE instead of FF. Decoding that
  // replaced invalid bytes by one common character would make the two equal and find the wrong
  // folder.
  EXPECT_FALSE(fTop->GetSubFolder(DecodeFileName(QByteArray("caf\xE9-\xFE")), false, {htFolder}));
  EXPECT_EQ(Value(fTop, vt_Folders), 4);
}

// An enumerator fixes its children when it is made. Later additions and removals in the folder do
// not show in it, and it keeps a removed child alive for its reader.
TEST_F(FolderData, EnumeratorIsASnapshotThatOutlivesChanges)
{
  Ref<IFolderData> lA = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lB = AddFolder(fTop, QStringLiteral("b"));
  TCustomFolderData& lTop = dynamic_cast<TCustomFolderData&>(*fTop);
  Ref<IHierarchicalElementEnumerator> lBefore = lTop.GetEnumerator();
  // Two snapshots of the same state are needed: the first is walked to its end, the second is
  // sorted before it is walked.
  Ref<IHierarchicalElementEnumerator> lAlso = lTop.GetEnumerator();
  Ref<IFolderData> lC = AddFolder(fTop, QStringLiteral("c"));
  lA->Remove(true);
  // Gives up the test's own reference, so the walk below relies on what the snapshot holds of the
  // removed folder.
  lA.Reset();
  // The snapshots still hold the removed child, not the new one.
  QStringList lSeen;
  while (lBefore->MoveNext())
    lSeen.append(lBefore->GetCurrent()->GetObjectName());
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // A new enumerator sees the change.
  lSeen.clear();
  Ref<IHierarchicalElementEnumerator> lAfter = lTop.GetEnumerator();
  while (lAfter->MoveNext())
    lSeen.append(lAfter->GetCurrent()->GetObjectName());
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
  // Sorting reorders the snapshot only.
  Ref<ISortable<Ref<IHierarchicalElement>>> lSortable = Supports<ISortable<Ref<IHierarchicalElement>>>(lAlso);
  ASSERT_TRUE(lSortable);
  lSortable->Sort(TComparer<Ref<IHierarchicalElement>>::Construct(
      [](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
        // Negating the comparison sorts downwards, so the snapshot taken as a, b has to come out
        // as b, a.
        return -pLeft->GetObjectName().compare(pRight->GetObjectName());
      }));
  lSeen.clear();
  while (lAlso->MoveNext())
    lSeen.append(lAlso->GetCurrent()->GetObjectName());
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
  // The folder's list keeps its own order and has moved on: "a" is gone, so "b" now stands first,
  // untouched by the sort.
  EXPECT_EQ(fTop->GetSubFolders()->GetItem(0), lB);
}

// ---- the child list ----------------------------------------------------------------------------

TEST_F(FolderData, SubFolderListKeepsTheFilesNodeAndSnapshots)
{
  // The list is used alone, without a folder around it. It holds the files node as an ordinary
  // child and also remembers which child that is, so a removal has to keep both in step.
  Ref<TSubFolderList> lList = Make<TSubFolderList>();
  Ref<IFolderData> lA = Make<TFolderData>(fRoot.get());
  Ref<IFolderData> lFiles = Make<TFileGroupData>(nullptr, fRoot.get(), nullptr);
  lList->Add(lA);
  lList->Add(lFiles);
  lList->SetFilesNode(lFiles);
  Ref<IEnumerator<Ref<IFolderData>>> lBefore = lList->GetEnumerator();
  lList->Add(Make<TFolderData>(fRoot.get()));
  // Remove returns the index the child had, or -1 if it is not in the list. Here lA stood at 0;
  // the files node then moves up from 1 to 0, which is why its removal below also gives 0.
  EXPECT_EQ(lList->Remove(lA), 0);
  EXPECT_EQ(lList->FilesNode(), lFiles);
  EXPECT_EQ(lList->Remove(lFiles), 0);
  EXPECT_FALSE(lList->FilesNode());
  EXPECT_EQ(lList->Remove(lFiles), -1);
  int lSeen = 0;
  while (lBefore->MoveNext())
    ++lSeen;
  EXPECT_EQ(lSeen, 2); // the snapshot still holds both removed children, not the new one
  EXPECT_EQ(lList->GetCount(), 1);
  // One child is left, so index 1 is the first one out of range. The bounds check has to catch
  // this end as well as negative indexes.
  EXPECT_THROW(lList->GetItem(lList->GetCount()), EArgumentOutOfRangeException);
  EXPECT_THROW(lList->GetItem(-1), EArgumentOutOfRangeException);
}

// Disposing a folder's child list reaches the whole subtree, not just the direct children: the
// node two levels below the folder is disposed and loses its parent. The reference lDeep keeps
// that node readable for the check.
TEST_F(FolderData, DisposingTheListDisposesTheSubtree)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lDeep = AddFolder(AddFolder(lFolder, QStringLiteral("b")), QStringLiteral("c"));
  Ref<IFolderDataList> lList = lFolder->GetSubFolders();
  Supports<IDisposable>(lList)->Dispose();
  EXPECT_EQ(lList->GetCount(), 0);
  EXPECT_TRUE(lDeep->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(lDeep->GetParent());
}

// ---- file nodes --------------------------------------------------------------------------------

TEST_F(FolderData, AGrownFileAddsTheGrowthButNoFiles)
{
  // SetNewSize reads the new values from another file node, which is made without a parent and
  // serves only as a carrier. The file passes the difference to its ancestors and not the full
  // size, or they would count it twice.
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lFile = lFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("f.txt"), false, 100, 128));
  lFolder->AddSizesRecursive(lFile);
  // The same size and allocation as before: the difference is 0 and the top stays at 100.
  lFile->SetNewSize(
      Make<TFileData>(nullptr, fRoot.get(), Make<TFolderTestItem>(QStringLiteral("f.txt"), false, 100, 128)));
  EXPECT_EQ(Value(fTop, vt_Size), 100);
  // From 100 to 150 bytes and from 128 to 256 allocated, so 50 and 128 are added along the path to
  // the top. The number of files stays 1 on all three nodes.
  lFile->SetNewSize(
      Make<TFileData>(nullptr, fRoot.get(), Make<TFolderTestItem>(QStringLiteral("f.txt"), false, 150, 256)));
  for (const Ref<IFolderData>& lNode : {lFile, lFolder, fTop}) {
    EXPECT_EQ(Value(lNode, vt_Size), 150);
    EXPECT_EQ(Value(lNode, vt_Allocated), 256);
    EXPECT_EQ(Value(lNode, vt_Files), 1);
  }
}

// A file node answers the same questions as a folder but cannot have children. What would create
// or look up a child throws, while the questions about children already there give null or 0.
TEST_F(FolderData, FileNodeValuesAndRefusals)
{
  Ref<IFolderData> lFile =
      fTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("archive.tar.gz"), false, 1000, 250));
  EXPECT_EQ(lFile->GetHierarchicalObjectType(), htFile);
  // 1000 bytes stored in 250 save 750, or 0.75 of the size; the value carries this share times
  // 1,000,000.
  EXPECT_EQ(Value(lFile, vt_CompressionRate), 750000);
  EXPECT_EQ(Value(lFile, vt_CDSize), 2024);
  // The file takes less space than its size, so allocated minus size would be -750. The wasted
  // space is expected as 0 and not as a negative number.
  EXPECT_EQ(Value(lFile, vt_Wasted), 0);
  EXPECT_EQ(Value(lFile, vt_Folders), 0);
  // Only the part from the last dot on is the extension, so "archive.tar.gz" gives ".gz" and not
  // ".tar.gz".
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_Extension)), QStringLiteral(".gz"));
  EXPECT_THROW(lFile->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("x"), false)), EInvalidOperation);
  EXPECT_THROW(lFile->GetSubFolder(QStringLiteral("x"), false, {htFolder}), EInvalidOperation);
  EXPECT_FALSE(lFile->GetSubFolders());
  EXPECT_EQ(lFile->IncrementFolderCount(), 0);
}

// A read-only stream over fixed bytes.
class TBytesStream : public TInterfacedObject, public virtual IStream
{
public:
  explicit TBytesStream(QByteArray pBytes)
      : fBytes(std::move(pBytes))
  {
  }
  // Copies at most what is left from the current position and moves the position on by that much,
  // so repeated calls walk through the bytes. With 9 bytes and a buffer of 16 the first call gives
  // 9 and the next gives 0, which marks the end.
  qint64 Read(char* pBuffer, qint64 pCount) override
  {
    const qint64 lCount = std::min(pCount, qint64(fBytes.size()) - fPosition);
    if (lCount <= 0)
      return 0;
    const QByteArrayView lRest = QByteArrayView(fBytes).sliced(fPosition, lCount);
    std::copy(lRest.begin(), lRest.end(), pBuffer);
    fPosition += lCount;
    return lCount;
  }
  qint64 Write(const char*, qint64) override { throw EOSError(QStringLiteral("read-only"), 5); }
  qint64 Seek(qint64 pOffset, int) override { return fPosition = pOffset; }
  qint64 Size() override { return fBytes.size(); }
  void SetSize(qint64) override {}

private:
  QByteArray fBytes;
  qint64 fPosition = 0;
};

// A root with file operations: a stream with the item's name as content, for the items
// it knows; records the retrieval asked for.
class TRootWithOperations : public TFolderTestRoot, public virtual IRootOperations
{
public:
  bool CheckIfValid(const Ref<IHierarchicalObject>&) override { return true; }
  // Each call makes a new stream that starts at position 0, so readers do not share a position.
  // The wanted retrieval is noted before the name is looked at, and is therefore recorded even
  // when the answer is null.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override
  {
    Retrieval = pRetrieval;
    if (pObject->GetObjectName() == QStringLiteral("missing.bin"))
      return nullptr;
    return Make<TBytesStream>(pObject->GetObjectName().toUtf8());
  }
  // Empty until GetStream is first called. An empty optional is unequal to any value, so the
  // comparison in the test also proves that the call was made.
  std::optional<TStreamRetrieval> Retrieval;
};

// A file node has no content of its own: asking it for IStream passes the request on to the root,
// if that root offers IRootOperations. The three ways to get null are a root without them, an item
// the root has no stream for, and a folder.
TEST_F(FolderData, FileContentComesFromTheRootsFileOperations)
{
  // Without file operations, no stream.
  Ref<IFolderData> lPlain = fTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("a.txt"), false, 5));
  EXPECT_FALSE(Supports<IStream>(lPlain));

  // The fixture's root has no file operations, so this test builds a second tree. TearDown does
  // not know it, hence the removal at the end.
  Ref<TRootWithOperations> lRoot = Make<TRootWithOperations>();
  Ref<IFolderData> lTop = MakeRootFolder(lRoot.get());
  Ref<IFolderData> lFile = lTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("notes.txt"), false, 9));
  Ref<IStream> lStream = Supports<IStream>(lFile);
  ASSERT_TRUE(lStream);
  // The query for the interface has already asked the root for the stream, before anything is
  // read.
  EXPECT_EQ(lRoot->Retrieval, TStreamRetrieval::Always);
  char lBuffer[16] = {};
  // The buffer is larger than the content, so the count of 9 comes from the length of "notes.txt"
  // and not from the buffer.
  EXPECT_EQ(lStream->Read(lBuffer, sizeof(lBuffer)), 9);
  EXPECT_EQ(QByteArray(lBuffer, 9), QByteArray("notes.txt"));
  EXPECT_THROW(lStream->Write("x", 1), EOSError);
  // Identity stays with the node.
  EXPECT_EQ(ObjectIdentity(lStream.get()), ObjectIdentity(lFile.get()));
  Ref<IFolderData> lMissing = lTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("missing.bin"), false, 1));
  EXPECT_FALSE(Supports<IStream>(lMissing));
  // Folders hand out no stream.
  EXPECT_FALSE(Supports<IStream>(lTop));
  // The view counts as the file node itself, so it is given up before the tree below lTop is taken
  // down.
  lStream.Reset();
  lTop->Remove(false);
}

// ---- children on demand ------------------------------------------------------------------------

TEST_F(FolderData, AFolderOutsideTheLevelHasNoChildren)
{
  AddFolder(fTop, QStringLiteral("a"));
  TRecursionLevel lLevel = TRecursionLevel::Full();
  // Folder "a" has no files and so a size of 0, which is below this limit. It is left out although
  // it exists, and the result is an empty enumerator and not null.
  lLevel.FilterSmallerThan = 1;
  lLevel.FilterSmallerThanMetaData = Own(vt_Size);
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = fTop->GetEnumeratorFiltered(lLevel);
  // Nothing has to be read from the root for this listing, so the future comes back already
  // completed and GetValue does not wait.
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed);
  EXPECT_FALSE(lFuture->GetValue()->MoveNext());
}

// The directory tree's fill takes a folder's filtered children over whole: the included
// children after the cursor, in their order, and nothing is walked afterwards.
TEST_F(FolderData, TheFilteredChildrenAreHandedOverFromTheCursorOn)
{
  for (const QString& lName : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
    Ref<IFolderData> lChild = AddFolder(fTop, lName);
    // "b" stays at size 0 and falls to the limit of 1 set below, so the listing holds a, c and d.
    // The gap in the middle shows that the order survives the filter.
    if (lName != QStringLiteral("b"))
      lChild->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 10));
  }
  TRecursionLevel lLevel = TRecursionLevel::Full();
  lLevel.FilterSmallerThan = 1;
  lLevel.FilterSmallerThanMetaData = Own(vt_Size);
  struct TCase
  {
    int Steps; // MoveNext calls before the hand-over
    QStringList Expected;
  };
  // Two steps put the cursor on "c", so only "d" is left to hand over. After three steps the
  // cursor is on the last child and the rest is empty.
  for (const TCase& lCase : {TCase{0, {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}},
                             TCase{2, {QStringLiteral("d")}}, TCase{3, {}}}) {
    SCOPED_TRACE(lCase.Steps);
    // A new listing is made for each case, because TakeRemaining uses the list up: afterwards
    // MoveNext gives false and there is no current child.
    const Ref<IHierarchicalElementEnumerator> lChildren = fTop->GetEnumeratorFiltered(lLevel)->GetValue();
    for (int lStep = 0; lStep < lCase.Steps; ++lStep) {
      ASSERT_TRUE(lChildren->MoveNext());
    }
    TChildList* const lList = DynamicCast<TChildList>(lChildren.get());
    ASSERT_NE(lList, nullptr);
    QStringList lNames;
    for (const Ref<IHierarchicalElement>& lChild : lList->TakeRemaining())
      lNames.append(lChild->GetObjectName());
    EXPECT_EQ(lNames, lCase.Expected);
    EXPECT_FALSE(lChildren->MoveNext());
    EXPECT_FALSE(lChildren->GetCurrent());
  }
}

// Levels whose test reads only a child's removal and kind are answered by one walk of the
// child list under the node lock, and a least size of 0 by no size test: each level gives
// the children that ShouldInclude accepts one by one, in their order, and the list knows
// they are the folder's own.
TEST_F(FolderData, TheFilteredChildrenAreThoseEachLevelIncludes)
{
  Ref<IFolderData> lSized = AddFolder(fTop, QStringLiteral("sized"));
  lSized->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 10));
  AddFolder(fTop, QStringLiteral("empty"));
  Ref<IFolderData> lGoing = AddFolder(fTop, QStringLiteral("going"));
  // With 10 bytes this folder passes each of the size limits used below, so only its removal state
  // can be the reason that it is missing from the expected names.
  lGoing->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 10));
  // The file's 7 bytes lie below the limit of 8 and above that of 1, while "sized" has 10. This is
  // what tells the cases with different limits apart.
  fTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("file.txt"), false, 7, 8));
  lGoing->ChangeFolderStatesInterlocked({fsRemoving}, {});
  const THierarchicalObjectTypes cFolders{htFolder, htFileCollection};
  const THierarchicalObjectTypes cAll{htFolder, htFile, htFileCollection};
  // Two limits in one level: the least size of 0 lets all children pass, but the separate limit
  // set next drops those smaller than 1. "empty" goes and the file of 7 bytes stays.
  TRecursionLevel lNotEmpty = TRecursionLevel::Create(Own(vt_Size), 0, false, cAll, nullptr);
  lNotEmpty.FilterSmallerThan = 1;
  lNotEmpty.FilterSmallerThanMetaData = Own(vt_Size);
  const struct
  {
    const char* Name;
    TRecursionLevel Level;
    QStringList Expected;
  } cCases[] = {
      {"size 0, folders",
       TRecursionLevel::Create(Own(vt_Size), 0, false, cFolders, nullptr),
       {QStringLiteral("sized"), QStringLiteral("empty")}},
      {"size 0, all kinds",
       TRecursionLevel::Create(Own(vt_Size), 0, false, cAll, nullptr),
       {QStringLiteral("sized"), QStringLiteral("empty"), QStringLiteral("file.txt")}},
      {"allocated 0, files",
       TRecursionLevel::Create(Own(vt_Allocated), 0, false, {htFile}, nullptr),
       {QStringLiteral("file.txt")}},
      {"size 8", TRecursionLevel::Create(Own(vt_Size), 8, false, cAll, nullptr), {QStringLiteral("sized")}},
      {"full", TRecursionLevel::Full(), {QStringLiteral("sized"), QStringLiteral("empty")}},
      {"size 0, smaller than 1 left out", lNotEmpty, {QStringLiteral("sized"), QStringLiteral("file.txt")}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QStringList lOneByOne;
    // The plain walk asks ShouldInclude for each child and serves as the measure. Both it and the
    // filtered listing are held against the expected names, so a shortcut that differs from the
    // rule shows up.
    const Ref<IEnumerator<Ref<IFolderData>>> lWalk = fTop->GetSubFolders()->GetEnumerator();
    while (lWalk->MoveNext())
      if (lCase.Level.ShouldInclude(Ref<IMetaDataFormatter>(lWalk->GetCurrent()), false))
        lOneByOne.append(lWalk->GetCurrent()->GetObjectName());
    EXPECT_EQ(lOneByOne, lCase.Expected);
    const Ref<IHierarchicalElementEnumerator> lChildren = fTop->GetEnumeratorFiltered(lCase.Level)->GetValue();
    TChildList* const lList = DynamicCast<TChildList>(lChildren.get());
    ASSERT_NE(lList, nullptr);
    EXPECT_EQ(ObjectIdentity(lList->ListedFrom()), ObjectIdentity(fTop.get()));
    // Read before TakeRemaining, which empties the list; the same count is 0 afterwards.
    EXPECT_EQ(lList->RemainingListed(), lCase.Expected.size());
    QStringList lNames;
    for (const Ref<IHierarchicalElement>& lChild : lList->TakeRemaining())
      lNames.append(lChild->GetObjectName());
    EXPECT_EQ(lNames, lCase.Expected);
    EXPECT_EQ(lList->RemainingListed(), 0);
  }
  // The state was set by hand with no removal behind it, so it is taken back before TearDown
  // removes the tree.
  lGoing->ChangeFolderStatesInterlocked({}, {fsRemoving});
}

// The folder's own children lead a list that also holds its "[Files]" node's files: only
// those are counted as listed from it, from the cursor on.
TEST_F(FolderData, AChildListKnowsHowManyOfItsChildrenAreTheFolders)
{
  QList<Ref<IHierarchicalElement>> lChildren;
  for (const QString& lName : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
    lChildren.append(Ref<IHierarchicalElement>(AddFolder(fTop, lName)));
  // The count of 2 says that the first two of the three children are listed from the folder. The
  // third stands for a file of the files node and is not counted.
  const Ref<TChildList> lList = Make<TChildList>(std::move(lChildren), Ref<IHierarchicalElement>(fTop), 2);
  EXPECT_EQ(lList->RemainingListed(), 2);
  ASSERT_TRUE(lList->MoveNext());
  // The child under the cursor counts as taken: with the cursor on the first child, one of the two
  // is left. On the third child, beyond the folder's own, the count is 0 and does not go negative.
  EXPECT_EQ(lList->RemainingListed(), 1);
  ASSERT_TRUE(lList->MoveNext());
  ASSERT_TRUE(lList->MoveNext());
  EXPECT_EQ(lList->RemainingListed(), 0);
  // Running past the end puts the cursor back to the start, so the full count of 2 returns and the
  // list could be walked again.
  EXPECT_FALSE(lList->MoveNext()); // back before the first
  EXPECT_EQ(lList->RemainingListed(), 2);
  // Sorted, the folder's children need not lead any more.
  lList->Sort(nullptr);
  EXPECT_EQ(lList->RemainingListed(), 0);
  // Without a folder nothing is listed from one, whatever the count says.
  EXPECT_EQ(Make<TChildList>(QList<Ref<IHierarchicalElement>>{Ref<IHierarchicalElement>(fTop)}, nullptr, 1)
                ->RemainingListed(),
            0);
}

// A folder a view shows marks each child it takes, also one made when a name is asked for.
TEST_F(FolderData, AChildMadeByNameInAShownFolderIsMarked)
{
  // The folder's own state decides at the moment the child is made. After the state is taken back,
  // the next child made by name stays without the mark.
  fTop->ChangeFolderStatesInterlocked({fsShownInView}, {});
  const Ref<IHierarchicalElement> lCreated = fTop->GetSubFolder(QStringLiteral("made"), true, {htFolder});
  ASSERT_TRUE(lCreated);
  EXPECT_TRUE(lCreated->GetFolderState().Contains(fsInShownFolder));
  fTop->ChangeFolderStatesInterlocked({}, {fsShownInView});
  const Ref<IHierarchicalElement> lUnshown = fTop->GetSubFolder(QStringLiteral("other"), true, {htFolder});
  ASSERT_TRUE(lUnshown);
  EXPECT_FALSE(lUnshown->GetFolderState().Contains(fsInShownFolder));
}

// The listing a view's fill asks for marks every child it takes, in the same read that
// tells the fill what it needs of the child; a child marked for the first time passes the
// mark on to its own children. Any other listing marks nothing.
TEST_F(FolderData, AListingForAViewMarksEachChildItTakesAndTellsWhatItRead)
{
  const Ref<IFolderData> lWithFolder = AddFolder(fTop, QStringLiteral("a"));
  const Ref<IFolderData> lInner = AddFolder(lWithFolder, QStringLiteral("x"));
  const Ref<IFolderData> lEmpty = AddFolder(fTop, QStringLiteral("b"));
  const Ref<IFolderData> lWithFiles = AddFolder(fTop, QStringLiteral("c"));
  lWithFiles->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  const Ref<IFolderData> lGoing = AddFolder(fTop, QStringLiteral("d"));
  lGoing->ChangeFolderStatesInterlocked({fsRemoving}, {});
  const TRecursionLevel lFolders = TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder}, nullptr);
  // The view's listing is asked for on the node class, so the test goes from the interface to the
  // implementation.
  auto* const lTop = DynamicCast<TCustomFolderData>(fTop.get());
  ASSERT_TRUE(lTop);

  // Another listing marks nothing and carries no states.
  const Ref<IHierarchicalElementEnumerator> lPlainList = fTop->GetEnumeratorFiltered(lFolders)->GetValue();
  // This comes before the listing for a view on purpose: at this point no child is marked yet, so
  // a mark found now could only come from the plain listing.
  auto* const lPlain = DynamicCast<TChildList>(lPlainList.get());
  ASSERT_TRUE(lPlain);
  EXPECT_TRUE(lPlain->TakeShownStates().empty());
  EXPECT_FALSE(lWithFolder->GetFolderState().Contains(fsShownInView));

  using S = TChildList::TShownState;
  // Lists the folder as a view would and returns one state per child. The checks inside are
  // EXPECT, because an ASSERT returns without a value, which a lambda with a result cannot do;
  // hence also the tests for null.
  const auto lListShown = [&] {
    Ref<IHierarchicalElementEnumerator> lChildren = lTop->GetEnumeratorForView(lFolders)->GetValue();
    auto* const lList = DynamicCast<TChildList>(lChildren.get());
    EXPECT_TRUE(lList);
    std::vector<uint8_t> lStates = lList ? lList->TakeShownStates() : std::vector<uint8_t>();
    EXPECT_EQ(lList ? lList->TakeRemaining().size() : 0, qsizetype(lStates.size())) << "one state per child";
    return lStates;
  };
  // The states stand in the order of the children: "a" has a folder, "b" nothing and "c" files.
  // Both marks are there since this is the first listing for a view, and a missing fourth entry
  // stands for "d".
  EXPECT_EQ(lListShown(),
            (std::vector<uint8_t>{S::ssMarked | S::ssFirstMark | S::ssHasFolders, S::ssMarked | S::ssFirstMark,
                                  S::ssMarked | S::ssFirstMark | S::ssHasFiles}))
      << "the folder being removed is not taken";
  for (const Ref<IFolderData>& lChild : {lWithFolder, lEmpty, lWithFiles}) {
    EXPECT_TRUE(lChild->GetFolderState().Contains(fsShownInView));
  }
  EXPECT_FALSE(lGoing->GetFolderState().Contains(fsShownInView));
  // A child that is listed gets fsShownInView, while its own children get only fsInShownFolder:
  // they belong to a shown folder but were not listed themselves.
  EXPECT_TRUE(lInner->GetFolderState().Contains(fsInShownFolder)) << "the mark reaches the children of a child";
  EXPECT_FALSE(lInner->GetFolderState().Contains(fsShownInView));
  // Listed again: marked before.
  EXPECT_EQ(lListShown(),
            (std::vector<uint8_t>{S::ssMarked | S::ssHasFolders, S::ssMarked, S::ssMarked | S::ssHasFiles}));
  // A placeholder of a comparison counts no folders, as its vt_Folders says.
  lWithFolder->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
  // Folder "a" still holds "x", yet the placeholder state alone takes ssHasFolders away. The flag
  // follows the count a reader would see, not the child list.
  EXPECT_EQ(lListShown().front(), S::ssMarked);
  lWithFolder->ChangeFolderStatesInterlocked({}, {fsIsDummyForComparison});
  // A level that takes files lists as GetEnumeratorFiltered does: no states.
  Ref<IHierarchicalElementEnumerator> lWithFileKinds =
      lTop->GetEnumeratorForView(TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFile}, nullptr))
          ->GetValue();
  ASSERT_TRUE(DynamicCast<TChildList>(lWithFileKinds.get()));
  EXPECT_TRUE(DynamicCast<TChildList>(lWithFileKinds.get())->TakeShownStates().empty());
  lGoing->ChangeFolderStatesInterlocked({}, {fsRemoving});
}

// A folder wide enough to be listed in stretches that the pool's workers share: the listing
// holds the same children, in the folder's order, and the same states and marks as a walk
// of one thread would, with children being removed left out of several stretches (so each
// stretch's takings move up to close the gaps).
TEST_F(FolderData, AWideFolderListedInStretchesGivesEachChildInOrderWithItsState)
{
  // Built from the class's own constants, so the folder stays wide enough for the shared walk if
  // they change. The extra piece and the odd 123 put it past the threshold by more than one
  // stretch.
  const qsizetype lCount = TCustomFolderData::cWalkInPiecesFrom + TCustomFolderData::cWalkPiece + 123;
  const Ref<IFolderData> lWide = AddFolder(fTop, QStringLiteral("wide"));
  std::vector<Ref<IFolderData>> lChildren;
  std::vector<Ref<IFolderData>> lInner;
  using S = TChildList::TShownState;
  std::vector<uint8_t> lExpected;
  std::vector<IHierarchicalElement*> lExpectedElements;
  for (qsizetype lIndex = 0; lIndex < lCount; ++lIndex) {
    const Ref<IFolderData> lChild = AddFolder(lWide, QStringLiteral("c%1").arg(lIndex));
    lChildren.push_back(lChild);
    uint8_t lState = S::ssMarked | S::ssFirstMark;
    // The steps 11, 13 and 7 share no factor, so the properties meet in changing combinations.
    // Child 0 has folders and files, child 3 is only being removed, and child 66 has a folder and
    // is being removed.
    if (lIndex % 11 == 0) {
      lInner.push_back(AddFolder(lChild, QStringLiteral("inner")));
      lState |= S::ssHasFolders;
    }
    if (lIndex % 13 == 0) {
      lChild->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
      lState |= S::ssHasFiles;
    }
    // A child being removed gets its contents first and is then left out of both expected lists.
    // With one such child in seven, the gaps are spread over the whole width of the folder.
    if (lIndex % 7 == 3) {
      lChild->ChangeFolderStatesInterlocked({fsRemoving}, {});
      continue;
    }
    lExpected.push_back(lState);
    lExpectedElements.push_back(lChild.get());
  }
  auto* const lNode = DynamicCast<TCustomFolderData>(lWide.get());
  ASSERT_TRUE(lNode);
  const TRecursionLevel lFolders = TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder}, nullptr);
  // Returns plain pointers so that identity and order are compared, not names. They stay valid
  // after the listing is gone because lChildren holds the nodes. The states are taken first and
  // handed out through the parameter.
  const auto lList = [&](std::vector<uint8_t>& pStates) {
    Ref<IHierarchicalElementEnumerator> lChildrenList = lNode->GetEnumeratorForView(lFolders)->GetValue();
    auto* const lTaken = DynamicCast<TChildList>(lChildrenList.get());
    EXPECT_TRUE(lTaken);
    if (!lTaken)
      return std::vector<IHierarchicalElement*>();
    pStates = lTaken->TakeShownStates();
    std::vector<IHierarchicalElement*> lElements;
    for (const Ref<IHierarchicalElement>& lElement : lTaken->TakeRemaining())
      lElements.push_back(lElement.get());
    return lElements;
  };
  std::vector<uint8_t> lStates;
  EXPECT_TRUE(lList(lStates) == lExpectedElements) << "the children not being removed, in order";
  EXPECT_TRUE(lStates == lExpected) << "what was read of each child";
  for (size_t lIndex = 0; lIndex < lChildren.size(); ++lIndex)
    EXPECT_EQ(lChildren[lIndex]->GetFolderState().Contains(fsShownInView), lIndex % 7 != 3) << "child " << lIndex;
  // The inner folder at index n belongs to child n * 11. For n = 6 that is child 66, and 66 % 7 =
  // 3, so that child was being removed, was not listed and passed no mark down.
  for (size_t lIndex = 0; lIndex < lInner.size(); ++lIndex)
    EXPECT_EQ(lInner[lIndex]->GetFolderState().Contains(fsInShownFolder), (lIndex * 11) % 7 != 3)
        << "the children of child " << lIndex * 11 << " are marked once it is";
  // Listed again: all marked before.
  for (uint8_t& lState : lExpected)
    lState &= uint8_t(~S::ssFirstMark);
  EXPECT_TRUE(lList(lStates) == lExpectedElements);
  EXPECT_TRUE(lStates == lExpected);
  for (const Ref<IFolderData>& lChild : lChildren)
    lChild->ChangeFolderStatesInterlocked({}, {fsRemoving});
}

TEST_F(FolderData, FillingFilesCreatesTheFileNodesOnce)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  // The root hands out these two items when the folder's files are asked for. They match the level
  // of 2 files of 10 bytes added before, because the totals are known first and the nodes are made
  // later.
  fRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("one.txt"), false, 10, 20),
                       Make<TFolderTestItem>(QStringLiteral("two.txt"), false, 10, 20)};
  const TRecursionLevel lLevel = TRecursionLevel::Unrestricted();
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFirst = lFolder->GetEnumeratorFiltered(lLevel);
  // The second request comes before the first result is taken, so it may meet a fill still under
  // way. It must join in or find the files there; a fill of its own would leave 4 children.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lSecond = lFolder->GetEnumeratorFiltered(lLevel);
  QStringList lNames;
  Ref<IHierarchicalElementEnumerator> lChildren = lFirst->GetValue();
  while (lChildren->MoveNext())
    lNames.append(lChildren->GetCurrent()->GetObjectName());
  lSecond->GetValue();
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
  EXPECT_EQ(lFolder->GetSubFolders()->GetCount(), 2);
  EXPECT_EQ(Value(lFolder, vt_Files), 2); // filling does not count the files again
  EXPECT_FALSE(lFolder->GetFolderState().Contains(fsUpdatePending));
  // With the children known, no further fill is started.
  EXPECT_FALSE(lFolder->CheckFillFiles(lLevel, lFolder));
}

// Reads a folder to the end as a tree reader would. The level takes files too, so the request
// fills them if they are missing, and GetValue waits until that is done. Calling it again after a
// release therefore brings the files back.
QStringList FilledNames(const Ref<IFolderData>& pFolder)
{
  QStringList lNames;
  const Ref<IHierarchicalElementEnumerator> lChildren =
      pFolder->GetEnumeratorFiltered(TRecursionLevel::Unrestricted())->GetValue();
  while (lChildren->MoveNext())
    lNames.append(lChildren->GetCurrent()->GetObjectName());
  return lNames;
}

TEST_F(FolderData, ReleasedFilesLeaveTheTotalsAndAreFilledAgain)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  fRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("one.txt"), false, 10, 20),
                       Make<TFolderTestItem>(QStringLiteral("two.txt"), false, 10, 20)};
  const QStringList cNames{QStringLiteral("one.txt"), QStringLiteral("two.txt")};
  ASSERT_EQ(FilledNames(lFolder), cNames);
  auto* lNode = DynamicCast<TCustomFolderData>(lFolder.get());
  {
    // While a reader holds a file (or a snapshot of the list), the files stay.
    const Ref<IFolderData> lFile = lFolder->GetSubFolders()->GetItem(0);
    // lFile is a reference from outside the list, which is enough to refuse the release. A refusal
    // leaves the list whole and does not dispose part of the files.
    EXPECT_FALSE(lNode->ReleaseFilledFiles());
    // The snapshot holds references to the children as well and blocks the release in the same
    // way. Both end with this block; without it the release that follows would be refused too.
    const QList<Ref<IFolderData>> lSnapshot = lNode->ChildrenSnapshot();
    EXPECT_FALSE(lNode->ReleaseFilledFiles());
    EXPECT_EQ(lFolder->GetSubFolders()->GetCount(), 2);
    EXPECT_FALSE(lFile->GetFolderState().Contains(fsDisposed));
  }

  EXPECT_TRUE(lNode->ReleaseFilledFiles());
  // After the release there is no list at all, not an empty one, so that a reader can tell files
  // let go from a folder that has none. The totals stay, because releasing nodes is not a removal
  // of files.
  EXPECT_FALSE(lFolder->GetSubFolders());
  EXPECT_EQ(Value(lFolder, vt_Files), 2);
  EXPECT_EQ(Value(lFolder, vt_Size), 20);
  EXPECT_EQ(Value(fTop, vt_Files), 2);
  EXPECT_EQ(Value(fTop, vt_Size), 20);
  EXPECT_EQ(FilledNames(lFolder), cNames); // the next reader fills them again
  EXPECT_EQ(Value(fTop, vt_Files), 2);
}

TEST_F(FolderData, AFillsResultTakenAfterTheFilesWereReleasedFillsThemAgain)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  fRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("one.txt"), false, 10, 20),
                       Make<TFolderTestItem>(QStringLiteral("two.txt"), false, 10, 20)};
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
      lFolder->GetEnumeratorFiltered(TRecursionLevel::Unrestricted());
  auto* lFill = DynamicCast<TFillChildrenFuture>(lFuture.get());
  ASSERT_TRUE(lFill);
  // Waits for the fill without taking its result. The release that follows can succeed only
  // because the finished future holds no references to the files.
  lFill->WaitFor();
  // Another reader was done with the files before this one takes its result.
  ASSERT_TRUE(DynamicCast<TCustomFolderData>(lFolder.get())->ReleaseFilledFiles());
  QStringList lNames;
  // The files are gone by now, so taking the result has to start over: the reader gets both names
  // and not an empty listing.
  const Ref<IHierarchicalElementEnumerator> lChildren = lFuture->GetValue();
  while (lChildren->MoveNext())
    lNames.append(lChildren->GetCurrent()->GetObjectName());
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
}

// The walk alone does not fill anything. It reports through its last argument that files were
// missing, which lets the caller choose to ask again.
TEST_F(FolderData, AWalkTellsWhetherTheFilesItWantedWereLetGo)
{
  // A reader that found the files in place may have them let go by another before its walk
  // takes them: the walk says so, and the reader fills them again.
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  fRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("one.txt"), false, 10, 20),
                       Make<TFolderTestItem>(QStringLiteral("two.txt"), false, 10, 20)};
  Ref<IFolderData> lEmpty = AddFolder(fTop, QStringLiteral("empty"));
  const TRecursionLevel lLevel = TRecursionLevel::Unrestricted();
  // Counts what a walk finds and returns whether files had been let go. Both are needed, since 0
  // children alone could also mean a folder that is empty.
  const auto lWalk = [&lLevel](const Ref<IFolderData>& pFolder, int& pCount) {
    bool lLetGo = false;
    const Ref<IHierarchicalElementEnumerator> lChildren =
        TFillChildrenFuture::GetFilteredResult(pFolder, lLevel, false, &lLetGo);
    pCount = 0;
    while (lChildren->MoveNext())
      ++pCount;
    return lLetGo;
  };
  // Starts at a value no walk can give, so a 0 read later was really counted.
  int lCount = -1;
  ASSERT_EQ(FilledNames(lFolder).size(), 2);
  EXPECT_FALSE(lWalk(lFolder, lCount));
  EXPECT_EQ(lCount, 2);
  ASSERT_TRUE(DynamicCast<TCustomFolderData>(lFolder.get())->ReleaseFilledFiles());
  EXPECT_TRUE(lWalk(lFolder, lCount));
  EXPECT_EQ(lCount, 0);
  // A folder with nothing to fill has no list and lost nothing.
  EXPECT_FALSE(lWalk(lEmpty, lCount));
  // The reader of the tree fills them again.
  EXPECT_EQ(FilledNames(lFolder).size(), 2);
  EXPECT_FALSE(lWalk(lFolder, lCount));
}

TEST_F(FolderData, OnlyFoldersOfNothingButFilesReleaseTheirFiles)
{
  // A folder whose children are more than files keeps them all.
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lSub = AddFolder(lFolder, QStringLiteral("b"));
  // The only child is a folder, which could not be brought back by reading the files again, so the
  // release is refused and the child stays undisposed.
  EXPECT_FALSE(DynamicCast<TCustomFolderData>(lFolder.get())->ReleaseFilledFiles());
  EXPECT_EQ(lFolder->GetSubFolders()->GetCount(), 1);
  EXPECT_FALSE(lSub->GetFolderState().Contains(fsDisposed));
  // So does a folder that was never filled, and one whose fill or refresh runs.
  Ref<IFolderData> lLeaf = AddFolder(fTop, QStringLiteral("c"));
  lLeaf->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 5));
  // The folder counts a file but has no node for it yet, so there is nothing to release and the
  // answer is false.
  EXPECT_FALSE(DynamicCast<TCustomFolderData>(lLeaf.get())->ReleaseFilledFiles());
  fRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("one.txt"), false, 5, 5)};
  ASSERT_EQ(FilledNames(lLeaf).size(), 1);
  // Stands in for a running fill. That the call returns true shows that the real fill had cleared
  // the state when it ended; while it is set, the release is refused although the files are in
  // place and no one holds them.
  ASSERT_TRUE(lLeaf->ChangeFolderStatesInterlocked({fsUpdatePending}, {}));
  EXPECT_FALSE(DynamicCast<TCustomFolderData>(lLeaf.get())->ReleaseFilledFiles());
  EXPECT_EQ(lLeaf->GetSubFolders()->GetCount(), 1);
  lLeaf->ChangeFolderStatesInterlocked({}, {fsUpdatePending});
}

// Adds a bool parameter to the fixture, so a TEST_P runs once for each value with a tree of its
// own. The values false and true come from the INSTANTIATE line below the test.
class FolderDataRelease : public FolderData, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FolderDataRelease, TheUnloaderReleasesFilledFilesOnlyWithTheUnloadFilesSetting)
{
  const bool lUnloadFiles = GetParam();
  // The current settings are shared by the whole process, so the former ones are kept and set
  // again after the call. Changes are made to a copy, because the shared object is const.
  const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
  auto lSettings = std::make_shared<TModelSettings>(*lFormer);
  lSettings->UnloadFiles = lUnloadFiles;
  lSettings->NOGUI = false; // an interactive run: Unload itself would keep everything
  TModelSettings::SetCurrent(lSettings);
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("a"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 1, 10));
  fRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("one.txt"), false, 10, 10)};
  ASSERT_EQ(FilledNames(lFolder).size(), 1);
  Make<TDataModelUnloader>()->ReleaseFiles(Ref<IInterface>(lFolder));
  TModelSettings::SetCurrent(lFormer);
  // The list is gone exactly when the setting is on. The file count is 1 in both runs, since a
  // release leaves the totals alone.
  EXPECT_EQ(!lFolder->GetSubFolders(), lUnloadFiles);
  EXPECT_EQ(Value(lFolder, vt_Files), 1);
}

INSTANTIATE_TEST_SUITE_P(UnloadFiles, FolderDataRelease, ::testing::Bool());

TEST_F(FolderData, AFillOfAVanishedFolderRemovesIt)
{
  Ref<IFolderData> lFolder = AddFolder(fTop, QStringLiteral("gone"));
  lFolder->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  // Makes the root answer the fill with an error instead of the items. The folder is then treated
  // as gone: it is removed like a deleted one and takes its 2 files and itself off the top's
  // totals.
  fRoot->LevelErrorCode = 3;
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
      lFolder->GetEnumeratorFiltered(TRecursionLevel::Unrestricted());
  // Called for its effect only: it waits until the fill has ended and the removal is done.
  lFuture->GetValue();
  EXPECT_TRUE(lFolder->GetFolderState().Contains(fsDisposed));
  EXPECT_EQ(fTop->GetSubFolders()->GetCount(), 0);
  EXPECT_EQ(Value(fTop, vt_Files), 0);
  EXPECT_EQ(Value(fTop, vt_Folders), 0);
}

} // namespace

// ---- placeholders of compared scans ------------------------------------------------------------

namespace {

TEST_F(FolderData, ComparedFolderGetsPlaceholdersForWhatDisappeared)
{
  Ref<TFolderTestRoot> lOldRoot = Make<TFolderTestRoot>();
  Ref<IFolderData> lOld = MakeRootFolder(lOldRoot.get());
  for (const char* lName : {"x", "y", "z"})
    AddFolder(lOld, QString::fromLatin1(lName));
  // "y" exists in both trees and so needs no placeholder, which leaves "x" and "z" in the order of
  // the old tree.
  AddFolder(fTop, QStringLiteral("y"));
  THierarchicalElementsHelper::EnsureDummyFolderForCompare(fTop, lOld);
  QStringList lDummies;
  Ref<IEnumerator<Ref<IFolderData>>> lChildren = fTop->GetSubFolders()->GetEnumerator();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetFolderState().Contains(fsIsDummyForComparison))
      lDummies.append(lChildren->GetCurrent()->GetObjectName());
  EXPECT_EQ(lDummies, (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
  EXPECT_TRUE(fTop->GetFolderState().Contains(fsDummySubFoldersAdded));
  // A placeholder counts no folders of its own, and a second call adds nothing.
  EXPECT_EQ(Value(Supports<IFolderData>(fTop->GetSubFolder(QStringLiteral("x"), false, {htFolder})), vt_Folders), 0);
  // The old tree gets another folder that today's lacks. As fsDummySubFoldersAdded is set, the
  // second call leaves the folder as it is: y, x and z make 3 children, with no "w".
  AddFolder(lOld, QStringLiteral("w"));
  THierarchicalElementsHelper::EnsureDummyFolderForCompare(fTop, lOld);
  EXPECT_EQ(fTop->GetSubFolders()->GetCount(), 3);
  // The placeholders stand for folders of the other tree: the folder counts what it holds.
  EXPECT_EQ(Value(fTop, vt_Folders), 1);
  const Ref<IFolderData> lZ = Supports<IFolderData>(fTop->GetSubFolder(QStringLiteral("z"), false, {htFolder}));
  ASSERT_TRUE(lZ);
  // Taking the state away turns the placeholder into a real folder, so the count rises from 1 to
  // 2. The change of state itself has to correct the ancestors, since no child was added.
  lZ->ChangeFolderStatesInterlocked({}, {fsIsDummyForComparison});
  EXPECT_EQ(Value(fTop, vt_Folders), 2) << "a placeholder that becomes a folder counts";
  lZ->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
  // The repeat changes no state and must not lower the count again; otherwise it would fall to 0,
  // although "y" is still there.
  lZ->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
  EXPECT_EQ(Value(fTop, vt_Folders), 1) << "marked twice, left once";
  lZ->Remove(true);
  EXPECT_EQ(Value(fTop, vt_Folders), 1) << "a placeholder removed takes nothing with it";
  lOld->Remove(false);
}

// The node of a folder's files is named by how many there are ("[3 Files]"): the earlier
// tree's node is the partner of today's whatever their counts, and only a folder without
// files today gets a placeholder for those it had.
TEST_F(FolderData, ComparedFolderKeepsOneNodeOfItsFiles)
{
  Ref<TFolderTestRoot> lOldRoot = Make<TFolderTestRoot>();
  Ref<IFolderData> lOld = MakeRootFolder(lOldRoot.get());
  const struct
  {
    const char* Name;
    int OldFiles;
    int Files;
    // Placeholder is true only for the case with files before and none today. Differing counts, as
    // in 3 and 1, are no reason for one, although the two nodes then bear different names.
    bool Placeholder;
  } cCases[] = {{"fewer", 3, 1, false}, {"as many", 2, 2, false}, {"none left", 2, 0, true}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lName = QString::fromLatin1(lCase.Name);
    Ref<IFolderData> lBefore = AddFolder(lOld, lName);
    lBefore->AddSizesRecursive(MakeLevel(lOldRoot.get(), lCase.OldFiles, 100));
    // The sub-folder is what makes a folder with files get its files node. Without it neither side
    // would have a node to compare.
    AddFolder(lBefore, QStringLiteral("sub"));
    Ref<IFolderData> lToday = AddFolder(fTop, lName);
    if (lCase.Files > 0)
      lToday->AddSizesRecursive(MakeLevel(fRoot.get(), lCase.Files, 100));
    AddFolder(lToday, QStringLiteral("sub"));
    ASSERT_TRUE(lBefore->GetFilesNode());
    ASSERT_EQ(bool(lToday->GetFilesNode()), lCase.Files > 0);
    THierarchicalElementsHelper::EnsureDummyFolderForCompare(lToday, lBefore);
    int lFilesNodes = 0;
    int lPlaceholders = 0;
    Ref<IEnumerator<Ref<IFolderData>>> lChildren = lToday->GetSubFolders()->GetEnumerator();
    while (lChildren->MoveNext()) {
      lFilesNodes += lChildren->GetCurrent()->GetHierarchicalObjectType() == htFileCollection ? 1 : 0;
      lPlaceholders += lChildren->GetCurrent()->GetFolderState().Contains(fsIsDummyForComparison) ? 1 : 0;
    }
    // One files node is expected in all three cases: today's own in the first two, and the
    // placeholder itself in the last. Two would mean that the old node found no partner.
    EXPECT_EQ(lFilesNodes, 1);
    EXPECT_EQ(lPlaceholders, lCase.Placeholder ? 1 : 0);
    // The placeholder stands for the old tree's files, so today's folder still counts 0 in the
    // last case and not 2.
    EXPECT_EQ(Value(lToday, vt_Files), lCase.Files);
  }
  lOld->Remove(false);
}

} // namespace

namespace {

TEST_F(FolderData, FilesNodeNamesItsSingleExtensionOrMultiple)
{
  // Set before the nodes are made, as in this tree a node has an extension array only if the root
  // collects extensions. The loop below uses that array without a test for null.
  fRoot->Extensions = true;
  struct
  {
    QStringList Extensions;
    QString Expected;
  } const lCases[] = {
      {{QStringLiteral(".pdf")}, QStringLiteral(".pdf")},
      {{QStringLiteral(".pdf"), QStringLiteral(".txt")}, QStringLiteral("[multiple]")},
      {{}, QString()},
  };
  for (const auto& lCase : lCases) {
    // The node stands alone without a parent, and its extensions are entered straight into the
    // array. The shown text is derived from the entries: one gives its name, several give
    // "[multiple]" and none gives an empty text.
    Ref<TFileGroupData> lFiles = Make<TFileGroupData>(nullptr, fRoot.get(), nullptr);
    for (const QString& lExtension : lCase.Extensions)
      lFiles->GetExtensionSizeArray()->AddSizes(lExtension, Make<TFolderTestItem>(QStringLiteral("f"), false, 1, 1));
    EXPECT_EQ(lFiles->GetFormattedString(Own(vt_Extension)), lCase.Expected) << lCase.Expected.toStdString();
  }
}

} // namespace

namespace {

// Unloading frees memory while the scan's results stay valid. The subtree is disposed and detached
// like on a removal, but the top keeps 20 bytes, 2 files and 2 folders, although its child list is
// empty.
TEST_F(FolderData, UnloadFreesTheSubtreeButKeepsTheTotals)
{
  Ref<IFolderData> lMiddle = AddFolder(fTop, QStringLiteral("a"));
  Ref<IFolderData> lLeaf = AddFolder(lMiddle, QStringLiteral("b"));
  lLeaf->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
  // Nodes were only added so far, but the counter is still compared with its value from before the
  // call, so the check depends on nothing but the unload.
  const int lRemovedBefore = fRoot->Removed;
  lMiddle->Unload(false);
  EXPECT_TRUE(lLeaf->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(lLeaf->GetParent());
  EXPECT_FALSE(lMiddle->GetParent());
  EXPECT_EQ(fTop->GetSubFolders()->GetCount(), 0);
  EXPECT_EQ(Value(fTop, vt_Size), 20);
  EXPECT_EQ(Value(fTop, vt_Files), 2);
  EXPECT_EQ(Value(fTop, vt_Folders), 2);
  EXPECT_EQ(fRoot->Removed, lRemovedBefore); // unloading is no removal
}

} // namespace
