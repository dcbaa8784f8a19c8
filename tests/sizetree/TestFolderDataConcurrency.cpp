// Scan threads building one tree at once: each thread creates the sub-folders of a folder
// level and publishes the level's file totals with AddSizesRecursive, as the scan engine
// does. Every folder's totals must equal the sums over its subtree computed independently.
#include "sizetree/Korvalin.KeptFiles.h"
#include "sizetree/Qiv.Hierarchical.ChildList.h"
#include "tests/sizetree/FolderTestSupport.h"
#include "tests/sizetree/ScanJobQueue.h"

#include <QHash>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// The shape of the tree: folder 0 is the root; every other folder names its parent.
struct TShapeFolder
{
  int Parent = -1;
  int Files = 0;
  int64_t FileSize = 0;
  int Extension = 0;
  uint64_t Changed = 0;
  std::vector<int> Children;
};

const QStringList cShapeExtensions{QStringLiteral(".txt"), QStringLiteral(".jpg"), QStringLiteral(".c"),
                                   QStringLiteral(".log"), QStringLiteral(".pdf")};

std::vector<TShapeFolder> MakeShape(int pFolders, unsigned pSeed)
{
  std::mt19937 lRandom(pSeed);
  std::vector<TShapeFolder> lShape(pFolders);
  std::vector<int> lDepth(pFolders, 0);
  for (int lIndex = 1; lIndex < pFolders; ++lIndex) {
    // Mostly near recent folders, so the tree gets deep as well as wide.
    const int lLow = std::max(0, lIndex - 50);
    int lParent = std::uniform_int_distribution<int>(lRandom() % 4 == 0 ? 0 : lLow, lIndex - 1)(lRandom);
    if (lDepth[lParent] >= 12)
      lParent = 0;
    lShape[lIndex].Parent = lParent;
    lDepth[lIndex] = lDepth[lParent] + 1;
    lShape[lParent].Children.push_back(lIndex);
  }
  for (TShapeFolder& lFolder : lShape) {
    lFolder.Files = std::uniform_int_distribution<int>(0, 6)(lRandom);
    lFolder.FileSize = std::uniform_int_distribution<int64_t>(0, 1 << 20)(lRandom);
    lFolder.Extension = std::uniform_int_distribution<int>(0, int(cShapeExtensions.size()) - 1)(lRandom);
    lFolder.Changed = std::uniform_int_distribution<uint64_t>(1, 1000000)(lRandom);
  }
  return lShape;
}

struct TExpected
{
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
  uint64_t Changed = 0;
  QHash<QString, int64_t> FilesByExtension;
  QHash<QString, int64_t> SizeByExtension;
};

// The totals of every folder's subtree, summed from the shape alone (children have
// higher indexes than their parents).
std::vector<TExpected> ExpectedTotals(const std::vector<TShapeFolder>& pShape)
{
  std::vector<TExpected> lTotals(pShape.size());
  for (int lIndex = int(pShape.size()) - 1; lIndex >= 0; --lIndex) {
    const TShapeFolder& lFolder = pShape[lIndex];
    TExpected& lOwn = lTotals[lIndex];
    lOwn.Size += lFolder.Files * lFolder.FileSize;
    lOwn.Allocated += 2 * lFolder.Files * lFolder.FileSize;
    lOwn.Files += lFolder.Files;
    if (lFolder.Files > 0) {
      lOwn.Changed = std::max(lOwn.Changed, lFolder.Changed);
      lOwn.FilesByExtension[cShapeExtensions[lFolder.Extension]] += lFolder.Files;
      lOwn.SizeByExtension[cShapeExtensions[lFolder.Extension]] += lFolder.Files * lFolder.FileSize;
    }
    if (lFolder.Parent >= 0) {
      TExpected& lParent = lTotals[lFolder.Parent];
      lParent.Size += lOwn.Size;
      lParent.Allocated += lOwn.Allocated;
      lParent.Files += lOwn.Files;
      lParent.Folders += lOwn.Folders + 1;
      lParent.Changed = std::max(lParent.Changed, lOwn.Changed);
      for (auto lIt = lOwn.FilesByExtension.cbegin(); lIt != lOwn.FilesByExtension.cend(); ++lIt)
        lParent.FilesByExtension[lIt.key()] += lIt.value();
      for (auto lIt = lOwn.SizeByExtension.cbegin(); lIt != lOwn.SizeByExtension.cend(); ++lIt)
        lParent.SizeByExtension[lIt.key()] += lIt.value();
    }
  }
  return lTotals;
}

TEST(FolderDataConcurrency, EightScanThreadsBuildTheTotalsOfEveryFolder)
{
  constexpr int cFolders = 10000;
  constexpr int cThreads = 8;
  const std::vector<TShapeFolder> lShape = MakeShape(cFolders, 7);
  const std::vector<TExpected> lExpected = ExpectedTotals(lShape);

  Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  lRoot->Extensions = true;
  lRoot->State = RootStateValid | RootStateScanRunning;
  std::vector<Ref<IFolderData>> lNodes(cFolders);
  lNodes[0] = MakeRootFolder(lRoot.get());
  lNodes[0]->ChangeFolderStatesInterlocked({fsScanning}, {});

  TScanJobQueue lQueue;
  lQueue.Put(0);
  auto lScanThread = [&] {
    int lIndex = 0;
    while (lQueue.Take(lIndex)) {
      const TShapeFolder& lFolder = lShape[lIndex];
      const Ref<IFolderData>& lNode = lNodes[lIndex];
      for (int lChild : lFolder.Children) {
        Ref<IFolderData> lChildNode =
            lNode->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("d%1").arg(lChild), true));
        lChildNode->ChangeFolderStatesInterlocked({fsScanning}, {});
        lNodes[lChild] = lChildNode;
        lQueue.Put(lChild);
      }
      Ref<IFolderData> lLevel =
          MakeLevel(lRoot.get(), lFolder.Files, lFolder.FileSize, cShapeExtensions[lFolder.Extension], lFolder.Changed);
      Publish(lNode, lLevel, lFolder.Files > 0);
      lNode->ChangeFolderStatesInterlocked({}, {fsScanning});
      lQueue.Done();
    }
  };
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lThreads.emplace_back(lScanThread);
  for (std::thread& lThread : lThreads)
    lThread.join();

  for (int lIndex = 0; lIndex < cFolders; ++lIndex) {
    SCOPED_TRACE(lIndex);
    const Ref<IFolderData>& lNode = lNodes[lIndex];
    ASSERT_TRUE(lNode);
    const TExpected& lWanted = lExpected[lIndex];
    ASSERT_EQ(lNode->GetPlainValue(Own(vt_Size)), lWanted.Size);
    ASSERT_EQ(lNode->GetPlainValue(Own(vt_Allocated)), lWanted.Allocated);
    ASSERT_EQ(lNode->GetPlainValue(Own(vt_Files)), lWanted.Files);
    ASSERT_EQ(lNode->GetPlainValue(Own(vt_Folders)), lWanted.Folders);
    ASSERT_EQ(lNode->GetLastChangeDate().Date, lWanted.Changed);
    // A folder with sub-folders holds its own files in its "[Files]" node.
    const Ref<IFolderData> lFiles = lNode->GetFilesNode();
    const int64_t lOwnFiles = lShape[lIndex].Files;
    ASSERT_EQ(bool(lFiles), !lShape[lIndex].Children.empty() && lOwnFiles > 0);
    if (lFiles) {
      ASSERT_EQ(lFiles->GetPlainValue(Own(vt_Files)), lOwnFiles);
    }
  }
  const Ref<ICustomAssocSizeArray> lExtensions = lNodes[0]->GetExtensionSizeArray();
  ASSERT_TRUE(lExtensions);
  for (const QString& lExtension : cShapeExtensions) {
    SCOPED_TRACE(lExtension.toStdString());
    Ref<IBasicSizeData> lEntry;
    const bool lFound = lExtensions->TryGetValue(lExtension, lEntry);
    EXPECT_EQ(lFound ? lEntry->GetFiles() : 0, lExpected[0].FilesByExtension.value(lExtension));
    EXPECT_EQ(lFound ? lEntry->GetSize() : 0, lExpected[0].SizeByExtension.value(lExtension));
  }
  lNodes[0]->Remove(false);
}

// Scan threads (one per child, as the scan gives each folder to one thread) add sub-folders
// to the children of a folder while the view's fill lists the folder, marking each child
// shown and passing the mark on to the child's children: every
// sub-folder ends up marked, whether it came before its folder's mark (the fill marks it)
// or after (the folder marks what it takes). A wide folder is listed and marked in
// stretches that the pool's workers share.
TEST(FolderDataConcurrency, AFillMarksEverySubFolderTheScanThreadsAddMeanwhile)
{
  constexpr int cThreads = 4;
  const struct
  {
    const char* Name;
    int Children;
    int PerChild;
  } cCases[] = {{"a folder walked by one thread", 64, 24},
                {"a wide folder walked in stretches", int(TCustomFolderData::cWalkInPiecesFrom) + 100, 2}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
    const Ref<TFolderData> lTop = MakeRootFolder(lRoot.get());
    std::vector<Ref<IFolderData>> lChildren;
    for (int lIndex = 0; lIndex < lCase.Children; ++lIndex)
      lChildren.push_back(AddFolder(lTop, QStringLiteral("c%1").arg(lIndex)));
    lTop->ChangeFolderStatesInterlocked({fsShownInView}, {});
    // The fill starts once every thread has added its first sub-folders, and they go on.
    std::latch lStarted(cThreads);
    std::vector<std::thread> lThreads;
    for (int lThread = 0; lThread < cThreads; ++lThread)
      lThreads.emplace_back([&, lThread] {
        for (int lRound = 0; lRound < lCase.PerChild; ++lRound) {
          for (int lIndex = lThread; lIndex < lCase.Children; lIndex += cThreads)
            AddFolder(lChildren[size_t(lIndex)], QStringLiteral("r%1").arg(lRound));
          if (lRound == 0)
            lStarted.count_down();
        }
      });
    lStarted.wait();
    Ref<IHierarchicalElementEnumerator> lListed =
        lTop->GetEnumeratorForView(TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder}, nullptr))->GetValue();
    for (std::thread& lThread : lThreads)
      lThread.join();

    auto* const lList = DynamicCast<TChildList>(lListed.get());
    ASSERT_TRUE(lList);
    const std::vector<uint8_t> lStates = lList->TakeShownStates();
    ASSERT_EQ(lStates.size(), size_t(lCase.Children));
    int lUnmarked = 0;
    for (size_t lIndex = 0; lIndex < lChildren.size(); ++lIndex) {
      EXPECT_TRUE(lChildren[lIndex]->GetFolderState().Contains(fsShownInView));
      EXPECT_EQ(lStates[lIndex] & (TChildList::ssMarked | TChildList::ssFirstMark),
                TChildList::ssMarked | TChildList::ssFirstMark);
      const Ref<IFolderDataList> lSubFolders = lChildren[lIndex]->GetSubFolders();
      ASSERT_TRUE(lSubFolders);
      EXPECT_EQ(lSubFolders->GetCount(), lCase.PerChild);
      for (int lSub = 0; lSub < lSubFolders->GetCount(); ++lSub)
        lUnmarked += lSubFolders->GetItem(lSub)->GetFolderState().Contains(fsInShownFolder) ? 0 : 1;
    }
    EXPECT_EQ(lUnmarked, 0);
    lTop->Remove(false);
  }
}

TEST(FolderDataConcurrency, TwoThreadsCreatingTheSameSubFolderGetOneNode)
{
  Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  Ref<TFolderData> lFolder = MakeRootFolder(lRoot.get());
  for (int lRound = 0; lRound < 50; ++lRound) {
    const QString lName = QStringLiteral("new%1").arg(lRound);
    std::atomic<int> lReady{0};
    Ref<IHierarchicalElement> lFound[2];
    auto lCreate = [&](int pSlot) {
      lReady++;
      while (lReady.load() < 2) {
      }
      lFound[pSlot] = lFolder->GetSubFolder(lName, true, {htFolder});
    };
    std::thread lFirst(lCreate, 0);
    std::thread lSecond(lCreate, 1);
    lFirst.join();
    lSecond.join();
    ASSERT_TRUE(lFound[0]);
    EXPECT_EQ(lFound[0], lFound[1]);
  }
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), 50);
  EXPECT_EQ(lFolder->GetSubFolders()->GetCount(), 50);
  lFolder->Remove(false);
}

// Scan threads walk up from folders deep in a tree (sizes, folder counts, dates) while
// another thread moves the subtree above them from one new folder to the next and removes
// the folder it left: the removed folder's last reference goes with it, so a walk that
// still passed it would meet a freed node. Every walk ends, and the moved subtree's totals
// hold exactly what its walks added.
TEST(FolderDataConcurrency, WalksUpMeetOnlyLiveFoldersWhileTheirSubtreeIsMovedAndRemoved)
{
  constexpr int cRounds = 4000;
  constexpr int cWalkers = 6;
  constexpr int64_t cFileSize = 10;
  Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  lRoot->Extensions = true;
  Ref<TFolderData> lTop = MakeRootFolder(lRoot.get());
  Ref<IFolderData> lHolder = AddFolder(lTop, QStringLiteral("holder"));
  const Ref<IFolderData> lMoved = AddFolder(lHolder, QStringLiteral("moved"));
  const Ref<IFolderData> lDeep =
      AddFolder(AddFolder(AddFolder(lMoved, QStringLiteral("a")), QStringLiteral("b")), QStringLiteral("c"));
  std::vector<Ref<IFolderData>> lLeaves;
  std::vector<Ref<IFolderData>> lLevels;
  for (int lWalker = 0; lWalker < cWalkers; ++lWalker) {
    lLeaves.push_back(AddFolder(lDeep, QStringLiteral("t%1").arg(lWalker)));
    lLevels.push_back(MakeLevel(lRoot.get(), 1, cFileSize));
  }
  std::atomic<int> lWalking{cWalkers};
  std::atomic<int> lMoves{0};
  std::vector<std::thread> lThreads;
  for (int lWalker = 0; lWalker < cWalkers; ++lWalker)
    lThreads.emplace_back([&, lWalker] {
      const Ref<IFolderData>& lLeaf = lLeaves[size_t(lWalker)];
      for (int lRound = 1; lRound <= cRounds; ++lRound) {
        lLeaf->AddSizesRecursive(lLevels[size_t(lWalker)]);
        AddFolder(lLeaf, QStringLiteral("s%1").arg(lRound));
        lLeaf->UpdateLastChangeDate(TQivFileTime(uint64_t(lRound)));
      }
      lWalking--;
    });
  lThreads.emplace_back([&] {
    for (int lMove = 0; lWalking.load() > 0 || lMove < 10; ++lMove) {
      Ref<IFolderData> lNext = AddFolder(lTop, QStringLiteral("holder%1").arg(lMove));
      lMoved->SetParentFolder(lNext, true);
      lHolder->Remove(true);
      lHolder = std::move(lNext); // the old holder's last reference goes here
      lMoves++;
    }
  });
  for (std::thread& lThread : lThreads)
    lThread.join();

  EXPECT_GE(lMoves.load(), 10);
  for (const Ref<IFolderData>& lLeaf : lLeaves) {
    EXPECT_EQ(Value(lLeaf, vt_Size), cRounds * cFileSize);
    EXPECT_EQ(Value(lLeaf, vt_Folders), cRounds);
    EXPECT_EQ(lLeaf->GetLastChangeDate().Date, uint64_t(cRounds));
  }
  EXPECT_EQ(Value(lMoved, vt_Size), cWalkers * cRounds * cFileSize);
  EXPECT_EQ(Value(lMoved, vt_Files), cWalkers * cRounds);
  EXPECT_EQ(Value(lMoved, vt_Folders), 3 + cWalkers + cWalkers * cRounds);
  EXPECT_EQ(lMoved->GetLastChangeDate().Date, uint64_t(cRounds));
  EXPECT_EQ(lMoved->GetParentFolder(), lHolder);
  lTop->Remove(false);
}

// A file entry as a scan's enumerator hands it to a kept list.
class TKeptEntry : public TFolderTestItem, public virtual IRawEntrySource
{
public:
  TKeptEntry(const QString& pName, int64_t pSize)
      : TFolderTestItem(pName, false, pSize, pSize)
      , fBytes(pName.toStdString())
  {
  }
  bool GetRawName(std::string_view& pNameBytes) noexcept override
  {
    pNameBytes = fBytes;
    return true;
  }
  bool GetRawOwnerId(uint32_t&) noexcept override { return false; }
  const struct statx* GetRawStatus() noexcept override { return nullptr; }
  qsizetype GetRawFolderPathLength() override { return 0; }

private:
  std::string fBytes;
};

// Scan threads put lists while fills take others: the lists of many folders share blocks,
// which go as their last lists are taken, and every list comes back whole, once.
TEST(FolderDataConcurrency, KeptListsPutAndTakenOnManyThreadsComeBackWholeOnce)
{
  Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  TKeptFileLists lStore;
  lStore.Restart(true);
  constexpr int cThreads = 8;
  constexpr int cFoldersEach = 300;
  constexpr int cFilesEach = 40; // some 40 KB a thread: the blocks fill and are freed meanwhile
  std::vector<std::vector<Ref<IFolderData>>> lFolders(cThreads);
  for (auto& lOwn : lFolders)
    for (int i = 0; i < cFoldersEach; ++i)
      lOwn.push_back(Ref<IFolderData>(MakeRootFolder(lRoot.get())));
  std::atomic<int> lBad{0};
  std::latch lStart(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      const auto lName = [t](int pFolder, int pFile) {
        return QStringLiteral("t%1-d%2-f%3").arg(t).arg(pFolder).arg(pFile);
      };
      // Takes folder pFolder's list and reads it back: every entry in order, none missing.
      const auto lTakeWhole = [&, t](int pFolder) {
        const TKeptFileList lTaken = lStore.Take(lFolders[size_t(t)][size_t(pFolder)]);
        const Ref<TKeptFileList::TReader> lReader = Make<TKeptFileList::TReader>(lTaken, QStringLiteral("/data/"));
        int lCount = 0;
        while (lReader->Next())
          if (lReader->GetObjectName() != lName(pFolder, lCount++) || lReader->GetSize() != lCount - 1)
            ++lBad;
        if (lCount != cFilesEach)
          ++lBad;
      };
      for (int i = 0; i < cFoldersEach; ++i) {
        TKeptFileList lList;
        for (int f = 0; f < cFilesEach; ++f) {
          const Ref<TKeptEntry> lEntry = Make<TKeptEntry>(lName(i, f), f);
          if (!lList.Add(Ref<IHierarchicalBase>(lEntry), lEntry.get()))
            ++lBad;
        }
        lStore.Put(lFolders[size_t(t)][size_t(i)], lList);
        // Every other folder is taken at once, the rest after all are put.
        if (i % 2 == 1)
          lTakeWhole(i - 1);
      }
      for (int i = 1; i < cFoldersEach; i += 2) {
        lTakeWhole(i);
        if (!lStore.Take(lFolders[size_t(t)][size_t(i)]).IsEmpty())
          ++lBad; // taken once
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lBad.load(), 0);
  EXPECT_EQ(lStore.Count(), 0u);
  // After a drop nothing is kept until the next restart.
  TKeptFileList lOne;
  const Ref<TKeptEntry> lEntry = Make<TKeptEntry>(QStringLiteral("late"), 1);
  ASSERT_TRUE(lOne.Add(Ref<IHierarchicalBase>(lEntry), lEntry.get()));
  lStore.Drop();
  lStore.Put(lFolders[0][0], lOne);
  EXPECT_EQ(lStore.Count(), 0u);
  EXPECT_TRUE(lStore.Take(lFolders[0][0]).IsEmpty());
}

} // namespace
