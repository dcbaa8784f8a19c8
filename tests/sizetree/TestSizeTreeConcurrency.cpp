// The size tree end to end, on a small fixture built as the scan engine builds it: four
// scan threads each take a folder job, create its sub-folders through the node interfaces
// and publish the level's files (totals, dates, statistics by extension and owner) once.
// The fixture holds two folders whose names differ only in case and a folder and a file
// whose names are no UTF-8. Then the finished tree is read, searched, filled with file
// nodes on demand, partly unloaded and partly removed.
#include "model/Qiv.FullPathMemo.h"
#include "platform/Platform.FileNames.h"
#include "tests/sizetree/FolderTestSupport.h"
#include "tests/sizetree/ScanJobQueue.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThreadStacks.h"

#include <QHash>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TFixtureFile
{
  QByteArray Name;
  int64_t Size;
  const char* Owner;
  uint64_t Changed;
};

struct TFixtureFolder
{
  QByteArray Name;
  int Parent; // -1 for the top of a copy
  std::vector<TFixtureFile> Files;
};

// One copy of the fixture (indexes are parents before children):
//   Docs/ a.txt b.pdf, Docs/Sub/ c.txt, docs/ d.txt, caf\xE9\xFF/ e.log x\xFE.log, and
//   the copy's own file f.txt.
const std::vector<TFixtureFolder>& Fixture()
{
  static const std::vector<TFixtureFolder> lFolders{
      {QByteArray(), -1, {{"f.txt", 1, "alice", 500}}},
      {"Docs", 0, {{"a.txt", 100, "alice", 100}, {"b.pdf", 200, "bob", 300}}},
      {"Sub", 1, {{"c.txt", 50, "bob", 900}}},
      {"docs", 0, {{"d.txt", 10, "root", 200}}},
      {"caf\xE9\xFF", 0, {{"e.log", 7, "alice", 50}, {"x\xFE.log", 3, "bob", 60}}},
  };
  return lFolders;
}

constexpr int cCopies = 8;
constexpr int cSizeTreeThreads = 4;

QString NameOf(const QByteArray& pBytes)
{
  return DecodeFileName(pBytes);
}

QString ExtensionOf(const QByteArray& pName)
{
  return NameOf(pName.mid(pName.lastIndexOf('.')));
}

class SizeTreeConcurrency : public ::testing::Test
{
protected:
  SizeTreeConcurrency()
  {
    fRoot->Extensions = true;
    fRoot->Users = true;
    fRoot->State = RootStateValid | RootStateScanRunning;
    fTop = MakeRootFolder(fRoot.get());
    fTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  }
  ~SizeTreeConcurrency() override
  {
    if (fTop)
      fTop->Remove(false);
  }

  // Job = copy * folders-per-copy + folder index; the copies hang below the root folder.
  void Build()
  {
    const std::vector<TFixtureFolder>& lFixture = Fixture();
    const int lPerCopy = int(lFixture.size());
    fNodes.assign(size_t(cCopies * lPerCopy), nullptr);
    fTop->ChangeFolderStatesInterlocked({fsScanning}, {});
    for (int lCopy = 0; lCopy < cCopies; ++lCopy) {
      fNodes[size_t(lCopy * lPerCopy)] =
          fTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("copy%1").arg(lCopy), true));
      fNodes[size_t(lCopy * lPerCopy)]->ChangeFolderStatesInterlocked({fsScanning}, {});
    }
    TScanJobQueue lQueue;
    for (int lCopy = 0; lCopy < cCopies; ++lCopy)
      lQueue.Put(lCopy * lPerCopy);
    auto lScanThread = [&] {
      int lJob = 0;
      while (lQueue.Take(lJob)) {
        const int lCopyBase = lJob - lJob % lPerCopy;
        const int lIndex = lJob % lPerCopy;
        const Ref<IFolderData> lNode = fNodes[size_t(lJob)];
        for (int lChild = 0; lChild < lPerCopy; ++lChild)
          if (lFixture[size_t(lChild)].Parent == lIndex) {
            Ref<IFolderData> lChildNode =
                lNode->CreateSubItem(Make<TFolderTestItem>(NameOf(lFixture[size_t(lChild)].Name), true));
            lChildNode->ChangeFolderStatesInterlocked({fsScanning}, {});
            fNodes[size_t(lCopyBase + lChild)] = lChildNode;
            lQueue.Put(lCopyBase + lChild);
          }
        // The level's files, summed privately and published once.
        Ref<IFolderData> lLevel = Make<TFileGroupData>(nullptr, fRoot.get(), nullptr);
        const Ref<ICustomAssocSizeArray> lExtensions = lLevel->GetExtensionSizeArray();
        const Ref<ICustomAssocSizeArray> lOwners = lLevel->GetUserSizeArray();
        for (const TFixtureFile& lFile : lFixture[size_t(lIndex)].Files) {
          Ref<TFolderTestItem> lItem =
              Make<TFolderTestItem>(NameOf(lFile.Name), false, lFile.Size, 2 * lFile.Size, lFile.Changed);
          lLevel->AddSizes(lItem, {});
          lExtensions->AddSizes(ExtensionOf(lFile.Name), lItem);
          lOwners->AddSizes(QString::fromLatin1(lFile.Owner), lItem);
          lLevel->UpdateLastChangeDate(TQivFileTime(lFile.Changed));
        }
        Publish(lNode, lLevel, !lFixture[size_t(lIndex)].Files.empty());
        lNode->ChangeFolderStatesInterlocked({}, {fsScanning});
        lQueue.Done();
      }
    };
    std::vector<std::thread> lThreads;
    for (int lThread = 0; lThread < cSizeTreeThreads; ++lThread)
      lThreads.emplace_back(lScanThread);
    for (std::thread& lThread : lThreads)
      lThread.join();
    fTop->ChangeFolderStatesInterlocked({}, {fsScanning});
    fRoot->State = RootStateValid | RootStateScanCompleted;
  }

  Ref<IFolderData> Node(int pCopy, int pFolder) const
  {
    return fNodes[size_t(pCopy * int(Fixture().size()) + pFolder)];
  }

  // Files, size and newest change date of the fixture's folder pFolder with everything
  // below it.
  static void Expected(int pFolder, int64_t& pFiles, int64_t& pSize, uint64_t& pChanged, int64_t& pFolders)
  {
    const std::vector<TFixtureFolder>& lFixture = Fixture();
    for (const TFixtureFile& lFile : lFixture[size_t(pFolder)].Files) {
      ++pFiles;
      pSize += lFile.Size;
      pChanged = std::max(pChanged, lFile.Changed);
    }
    for (int lChild = 0; lChild < int(lFixture.size()); ++lChild)
      if (lFixture[size_t(lChild)].Parent == pFolder) {
        ++pFolders;
        Expected(lChild, pFiles, pSize, pChanged, pFolders);
      }
  }

  static int64_t Value(const Ref<IFolderData>& pNode, TViewType pViewType)
  {
    return pNode->GetPlainValue(Own(pViewType));
  }

  static int64_t StatisticFiles(const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey)
  {
    Ref<IBasicSizeData> lEntry;
    return pArray && pArray->TryGetValue(pKey, lEntry) ? lEntry->GetFiles() : 0;
  }
  static int64_t StatisticSize(const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey)
  {
    Ref<IBasicSizeData> lEntry;
    return pArray && pArray->TryGetValue(pKey, lEntry) ? lEntry->GetSize() : 0;
  }

  Ref<TFolderTestRoot> fRoot = Make<TFolderTestRoot>();
  Ref<IFolderData> fTop;
  std::vector<Ref<IFolderData>> fNodes;
};

TEST_F(SizeTreeConcurrency, ScanThreadsBuildTheFixtureExactly)
{
  Build();
  // Totals, counts and dates of every folder.
  for (int lCopy = 0; lCopy < cCopies; ++lCopy)
    for (int lFolder = 0; lFolder < int(Fixture().size()); ++lFolder) {
      SCOPED_TRACE(QStringLiteral("copy %1 folder %2").arg(lCopy).arg(lFolder).toStdString());
      int64_t lFiles = 0, lSize = 0, lFolders = 0;
      uint64_t lChanged = 0;
      Expected(lFolder, lFiles, lSize, lChanged, lFolders);
      const Ref<IFolderData> lNode = Node(lCopy, lFolder);
      ASSERT_TRUE(lNode);
      EXPECT_EQ(Value(lNode, vt_Files), lFiles);
      EXPECT_EQ(Value(lNode, vt_Size), lSize);
      EXPECT_EQ(Value(lNode, vt_Allocated), 2 * lSize);
      EXPECT_EQ(Value(lNode, vt_Folders), lFolders);
      EXPECT_EQ(lNode->GetLastChangeDate().Date, lChanged);
    }
  int64_t lFiles = 0, lSize = 0, lFolders = 0;
  uint64_t lChanged = 0;
  Expected(0, lFiles, lSize, lChanged, lFolders);
  EXPECT_EQ(Value(fTop, vt_Files), cCopies * lFiles);
  EXPECT_EQ(Value(fTop, vt_Size), cCopies * lSize);
  EXPECT_EQ(Value(fTop, vt_Folders), cCopies * (lFolders + 1));
  EXPECT_EQ(fTop->GetLastChangeDate().Date, lChanged);

  // Statistics of the whole tree, by extension and by owner.
  const Ref<ICustomAssocSizeArray> lExtensions = fTop->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lOwners = fTop->GetUserSizeArray();
  EXPECT_EQ(StatisticFiles(lExtensions, QStringLiteral(".txt")), cCopies * 4);
  EXPECT_EQ(StatisticSize(lExtensions, QStringLiteral(".txt")), cCopies * 161);
  EXPECT_EQ(StatisticFiles(lExtensions, QStringLiteral(".log")), cCopies * 2);
  EXPECT_EQ(StatisticSize(lExtensions, QStringLiteral(".pdf")), cCopies * 200);
  EXPECT_EQ(StatisticFiles(lOwners, QStringLiteral("alice")), cCopies * 3);
  EXPECT_EQ(StatisticSize(lOwners, QStringLiteral("alice")), cCopies * 108);
  EXPECT_EQ(StatisticSize(lOwners, QStringLiteral("bob")), cCopies * 253);
  EXPECT_EQ(StatisticSize(lOwners, QStringLiteral("root")), cCopies * 10);
  // ... and of one folder's subtree.
  EXPECT_EQ(StatisticSize(Node(0, 1)->GetExtensionSizeArray(), QStringLiteral(".txt")), 150);
  EXPECT_EQ(StatisticSize(Node(0, 1)->GetUserSizeArray(), QStringLiteral("bob")), 250);

  // "[Files]" nodes: a folder with sub-folders and files of its own keeps those files in
  // one; a folder with files only has none.
  const Ref<IFolderData> lCopyFiles = Node(0, 0)->GetFilesNode();
  ASSERT_TRUE(lCopyFiles);
  EXPECT_EQ(lCopyFiles->GetHierarchicalObjectType(), htFileCollection);
  EXPECT_EQ(Value(lCopyFiles, vt_Files), 1);
  EXPECT_EQ(Value(lCopyFiles, vt_Size), 1);
  EXPECT_EQ(StatisticSize(lCopyFiles->GetUserSizeArray(), QStringLiteral("alice")), 1);
  ASSERT_TRUE(Node(0, 1)->GetFilesNode());
  EXPECT_EQ(Value(Node(0, 1)->GetFilesNode(), vt_Size), 300);
  EXPECT_FALSE(Node(0, 2)->GetFilesNode());
  EXPECT_FALSE(Node(0, 4)->GetFilesNode());
}

TEST_F(SizeTreeConcurrency, NamesAreExactBytesForLookupsAndPaths)
{
  Build();
  const Ref<IFolderData> lCopy = Node(3, 0);
  // Two names that differ only in case are two children; lookups are exact.
  const Ref<IHierarchicalElement> lUpper = lCopy->GetSubFolder(QStringLiteral("Docs"), false, {htFolder});
  const Ref<IHierarchicalElement> lLower = lCopy->GetSubFolder(QStringLiteral("docs"), false, {htFolder});
  EXPECT_EQ(lUpper, Node(3, 1));
  EXPECT_EQ(lLower, Node(3, 3));
  EXPECT_NE(lUpper, lLower);
  EXPECT_FALSE(lCopy->GetSubFolder(QStringLiteral("DOCS"), false, {htFolder}));
  EXPECT_EQ(Value(Node(3, 1), vt_Size), 350);
  EXPECT_EQ(Value(Node(3, 3), vt_Size), 10);

  // A name that is no UTF-8 keeps its bytes: found by lookup, its texts round-trip.
  const QByteArray lRawName("caf\xE9\xFF");
  const Ref<IHierarchicalElement> lRaw = lCopy->GetSubFolder(NameOf(lRawName), false, {htFolder});
  ASSERT_TRUE(lRaw);
  EXPECT_EQ(lRaw, Node(3, 4));
  EXPECT_EQ(EncodeFileName(lRaw->GetObjectName()), lRawName);
  EXPECT_FALSE(lCopy->GetSubFolder(NameOf("caf\xE9\xFE"), false, {htFolder}));
  EXPECT_FALSE(lCopy->GetSubFolder(QString::fromLatin1("caf\xE9\xFF"), false, {htFolder}));
  const QString lPath = lRaw->GetFullPath();
  EXPECT_EQ(EncodeFileName(lPath), QByteArray("/data/copy3/caf\xE9\xFF/"));
  EXPECT_EQ(NameOf(EncodeFileName(lPath)), lPath);
}

TEST_F(SizeTreeConcurrency, FileNodesAreFilledOnDemandThenUnloadedAndRemoved)
{
  Build();
  // The fake enumerator lists the files of the folder with the raw name.
  const Ref<IFolderData> lRaw = Node(5, 4);
  for (const TFixtureFile& lFile : Fixture()[4].Files)
    fRoot->LevelItems.append(
        Make<TFolderTestItem>(NameOf(lFile.Name), false, lFile.Size, 2 * lFile.Size, lFile.Changed));
  const int lEnumerationsBefore = fRoot->Enumerations;
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
      lRaw->GetEnumeratorFiltered(TRecursionLevel::Unrestricted());
  QList<QByteArray> lNames;
  Ref<IHierarchicalElementEnumerator> lChildren = lFuture->GetValue();
  while (lChildren->MoveNext()) {
    EXPECT_EQ(lChildren->GetCurrent()->GetHierarchicalObjectType(), htFile);
    lNames.append(EncodeFileName(lChildren->GetCurrent()->GetObjectName()));
  }
  EXPECT_EQ(lNames, (QList<QByteArray>{"e.log", "x\xFE.log"}));
  EXPECT_EQ(fRoot->Enumerations - lEnumerationsBefore, 1);
  // The file nodes are found by their exact names; the totals did not change.
  const Ref<IHierarchicalElement> lRawFile = lRaw->GetSubFolder(NameOf("x\xFE.log"), false, {htFile});
  ASSERT_TRUE(lRawFile);
  EXPECT_EQ(lRawFile->GetSize(), 3);
  EXPECT_EQ(EncodeFileName(lRawFile->GetFullPath()), QByteArray("/data/copy5/caf\xE9\xFF/x\xFE.log"));
  EXPECT_FALSE(lRaw->GetSubFolder(NameOf("X\xFE.log"), false, {htFile}));
  EXPECT_EQ(Value(lRaw, vt_Files), 2);
  EXPECT_EQ(Value(lRaw, vt_Size), 10);
  const int64_t lTopSize = Value(fTop, vt_Size);
  const int64_t lTopFiles = Value(fTop, vt_Files);

  // Unloading frees the subtree and keeps every total.
  const Ref<IFolderData> lUpper = Node(5, 1);
  const Ref<IFolderData> lBelowUpper = Node(5, 2);
  lUpper->Unload(false);
  EXPECT_TRUE(lBelowUpper->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(Node(5, 0)->GetSubFolder(QStringLiteral("Docs"), false, {htFolder}));
  EXPECT_EQ(Value(Node(5, 0), vt_Size), 371);
  EXPECT_EQ(Value(fTop, vt_Size), lTopSize);

  // Removing the lower-case twin lowers every ancestor and the statistics by its subtree.
  const int64_t lOwnerBefore = StatisticSize(fTop->GetUserSizeArray(), QStringLiteral("root"));
  Node(5, 3)->Remove(true);
  EXPECT_FALSE(Node(5, 0)->GetSubFolder(QStringLiteral("docs"), false, {htFolder}));
  EXPECT_EQ(Value(Node(5, 0), vt_Size), 361);
  EXPECT_EQ(Value(fTop, vt_Size), lTopSize - 10);
  EXPECT_EQ(Value(fTop, vt_Files), lTopFiles - 1);
  EXPECT_EQ(StatisticSize(fTop->GetUserSizeArray(), QStringLiteral("root")), lOwnerBefore - 10);
  // Its twin in another copy is untouched.
  EXPECT_EQ(Node(4, 0)->GetSubFolder(QStringLiteral("docs"), false, {htFolder}), Node(4, 3));
}

} // namespace

namespace {

// A chain of 3,000 folders built, dated, sized, cut and taken apart on a thread whose code
// has 64 KiB of stack, which no call per level fits into: every walk along the chain, up or
// down, reaches its end (the full paths too, with and without a walk's kept parents), and
// the top's totals follow each step, and a long path's mark reaches the top.
TEST_F(SizeTreeConcurrency, AChainDeeperThanAThreadsStackIsBuiltAndTakenApart)
{
  constexpr int cDepth = 3000;
  // the checkers' frames are several times larger
  const size_t lStack = RunsUnderSanitizer() ? size_t(4) << 20 : size_t(64) << 10;
  const TQivFileTime cDate(uint64_t(133000000000000000ULL));
  fRoot->State = RootStateValid; // no scan runs: nothing below a folder is pending
  ASSERT_TRUE(RunWithUsableStack(lStack, [this, cDate, cDepth] {
    std::vector<Ref<IFolderData>> lChain{Ref<IFolderData>(fTop)};
    for (int lLevel = 1; lLevel <= cDepth; ++lLevel)
      lChain.push_back(AddFolder(lChain.back(), QStringLiteral("d")));
    EXPECT_EQ(Value(fTop, vt_Folders), cDepth);
    EXPECT_EQ(Value(lChain[1], vt_Folders), cDepth - 1);
    // A long path found at the bottom marks every folder above it.
    lChain.back()->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
    EXPECT_TRUE(fTop->GetFolderState().Contains(fsContainsLongPaths));
    EXPECT_TRUE(lChain[cDepth / 2]->GetFolderState().Contains(fsContainsLongPaths));

    const QString lDeepest = QStringLiteral("/data/") + QStringLiteral("d/").repeated(cDepth);
    EXPECT_EQ(lChain.back()->GetFullPath(), lDeepest);
    {
      const TFullPathMemoScope lPaths;
      EXPECT_EQ(lChain[cDepth - 1]->GetFullPath(), lDeepest.chopped(2));
      EXPECT_EQ(lChain.back()->GetFullPath(), lDeepest);
    }

    lChain.back()->UpdateLastChangeDate(cDate);
    lChain.back()->UpdateLastAccessDate(cDate);
    EXPECT_EQ(fTop->GetLastChangeDate().Date, cDate.Date);
    EXPECT_EQ(fTop->GetLastAccessDate().Date, cDate.Date);

    lChain.back()->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
    EXPECT_EQ(Value(fTop, vt_Size), 20);
    // The deepest folder leaves with its files: its sizes leave every ancestor.
    lChain.back()->Remove(true);
    lChain.pop_back();
    EXPECT_EQ(Value(fTop, vt_Size), 0);
    EXPECT_EQ(Value(fTop, vt_Files), 0);
    EXPECT_EQ(Value(fTop, vt_Folders), cDepth - 1);

    // Unloading the upper half frees it below its first folder; the totals stay.
    lChain[cDepth / 2]->Unload(false);
    EXPECT_TRUE(lChain.back()->GetFolderState().Contains(fsDisposed));
    EXPECT_FALSE(lChain[cDepth / 2]->GetParent());
    EXPECT_EQ(Value(fTop, vt_Folders), cDepth - 1);

    // What is left goes whole.
    lChain[1]->Remove(true);
    EXPECT_TRUE(lChain[cDepth / 2 - 1]->GetFolderState().Contains(fsDisposed));
    EXPECT_EQ(fTop->GetSubFolders()->GetCount(), 0);
    EXPECT_EQ(Value(fTop, vt_Folders), 0);
  }));
}

} // namespace
