// The views' work items: each asks on a pool thread and tells its viewer (or its done
// event) on the main thread what the question itself answers when asked directly; a
// cancelled item, and one whose viewer terminated it after its work was done, tell nothing.
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"
#include "shellitems/QivItemIdList.h"
#include "shellitems/QivWorkItems.h"
#include "tests/core/ThreadingTestSupport.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

std::unique_ptr<TWorkerThreadPool> MakeSerialPool()
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(1);
  return lPool;
}

// Runs the items on a pool of one worker and delivers what they queued for the main thread.
void RunAndDeliver(TWorkerThreadPool& pPool, const std::vector<Ref<IWorkItem>>& pItems)
{
  for (const Ref<IWorkItem>& lItem : pItems)
    pPool.AddWorkItem(lItem, TPriority::Normal);
  for (const Ref<IWorkItem>& lItem : pItems)
    ASSERT_TRUE(lItem->WaitFor());
  ASSERT_TRUE(PumpMainThreadUntil([&] { return pPool.WorkItemsCount() == 0; }));
  QCoreApplication::processEvents();
  ProcessMainThreadQueue();
}

// One viewer for every kind of item: records each call with the thread it came on.
class TRecordingViewer : public TInterfacedObject,
                         public virtual IThumbnailViewer,
                         public virtual IIconViewer,
                         public virtual IItemIDListViewer,
                         public virtual IDiskSpaceViewer,
                         public virtual IPathExistsViewer,
                         public virtual ICheckBoxViewer
{
public:
  struct TIcon
  {
    int32_t Index;
    TQivIconType Type;
    int64_t Tag;
  };

  void SetThumbnailBitmap(const QImage& pBitmap, int32_t pIndex, int64_t pTag) override
  {
    Note();
    Bitmap = pBitmap;
    Index = pIndex;
    Tag = pTag;
  }
  void SetIconIndex(int32_t pIndex, TQivIconType pIconType, int64_t pTag) override
  {
    Note();
    Icons.push_back({pIndex, pIconType, pTag});
  }
  void SetItemIdList(const Ref<IItemIdListWorkItem>& pWorkItem) override
  {
    Note();
    Items.push_back(pWorkItem->ItemIdList());
    Tag = pWorkItem->GetTag();
  }
  void SetDiskSpace(const QString& pPath, int64_t pTotal, int64_t pFree) override
  {
    Note();
    Path = pPath;
    Total = pTotal;
    Free = pFree;
  }
  void SetPathExists(TPathExistsWorkItem& pWorkItem) override
  {
    Note();
    Path = pWorkItem.Path();
    Exists = pWorkItem.Exists();
    Tag = pWorkItem.GetTag();
  }
  void SetCheckState(TCheckBoxWorkItem& pWorkItem) override
  {
    Note();
    CheckState = pWorkItem.CheckState();
    IsSubItemOf = pWorkItem.IsSubItemOf();
    Tag = pWorkItem.GetTag();
  }

  int Calls = 0;
  bool AllOnMainThread = true;
  QImage Bitmap;
  int32_t Index = -2;
  int64_t Tag = 0;
  std::vector<TIcon> Icons;
  std::vector<Ref<IItemIdList>> Items;
  QString Path;
  int64_t Total = -2;
  int64_t Free = -2;
  bool Exists = false;
  TQivSelectionState CheckState = ssUnused;
  bool IsSubItemOf = false;

private:
  void Note()
  {
    ++Calls;
    AllOnMainThread = AllOnMainThread && IsMainThread();
  }
};

class ShellWorkItemsConcurrency : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fRoot.isValid());
    fViewer = Make<TRecordingViewer>();
  }
  QString PathOf(const QString& pName) const { return fRoot.path() + u'/' + pName; }
  QString Picture()
  {
    const QString lPath = PathOf(S("red.png"));
    EXPECT_TRUE(WriteBytes(lPath, PngBytes(FilledImage(QSize(96, 64), Qt::red))));
    return lPath;
  }

  QTemporaryDir fRoot;
  Ref<TRecordingViewer> fViewer;
};

TEST_F(ShellWorkItemsConcurrency, AThumbnailIsWhatTheExtractorMakesOnTheThumbnailPool)
{
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(Picture());
  TThumbnailOptions lOptions;
  lOptions.Size = QSize(48, 48);
  lOptions.IconInstead = true;
  const QImage lDirect = TQivThumbnailExtractor::GetThumbnailBitmap(lItem, lOptions);
  ASSERT_FALSE(lDirect.isNull());

  CancellationToken lToken;
  const Ref<IWorkItem> lWork = Make<TThumbnailWorkItem>(lItem, 48, 48, fViewer.get(), 7, 41, lToken);
  TThumbnailThreadPool::Instance()->AddWorkItem(lWork, TPriority::Highest);
  ASSERT_TRUE(PumpMainThreadUntil([&] { return fViewer->Calls > 0; }));
  EXPECT_EQ(fViewer->Calls, 1);
  EXPECT_TRUE(fViewer->AllOnMainThread);
  EXPECT_EQ(fViewer->Bitmap, lDirect);
  EXPECT_EQ(fViewer->Index, 7);
  EXPECT_EQ(fViewer->Tag, 41);
}

// Cancelled before it ran, or terminated by its viewer between its work and the main
// thread's turn (the viewer went away): no call, whichever item it is.
TEST_F(ShellWorkItemsConcurrency, CancelledAndTerminatedItemsTellNothing)
{
  const QString lPicture = Picture();
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lPicture);
  TQivSelectionList lSelection;
  lSelection.AddPathToSelection(lPicture);
  TRecordingViewer* const lViewer = fViewer.get();
  using TFactory = std::function<Ref<IWorkItem>(const Ref<ICancellationIndicator>&)>;
  const std::vector<std::pair<const char*, TFactory>> lCases{
      {"thumbnail",
       [&](const Ref<ICancellationIndicator>& pToken) {
         return Make<TThumbnailWorkItem>(lItem, 32, 32, lViewer, 0, 1, pToken);
       }},
      {"icon",
       [&](const Ref<ICancellationIndicator>& pToken) {
         return Make<TIconWorkItem>(lPicture, IconTypeBit(itNormal) | IconTypeBit(itOverlay), lViewer, 1, pToken,
                                    lViewer);
       }},
      {"space",
       [&](const Ref<ICancellationIndicator>& pToken) {
         return Make<TCalculateSpaceWorkItem>(fRoot.path(), lViewer, 1, pToken);
       }},
      {"exists",
       [&](const Ref<ICancellationIndicator>& pToken) {
         return Make<TPathExistsWorkItem>(lPicture, lViewer, 1, pToken);
       }},
      {"item",
       [&](const Ref<ICancellationIndicator>& pToken) {
         return Make<TQivItemIdListWorkItem>(lPicture, lViewer, 1, pToken, CheckIfExists);
       }},
      {"check box",
       [&](const Ref<ICancellationIndicator>& pToken) {
         return Make<TCheckBoxWorkItem>(lItem, &lSelection, lViewer, 1, pToken);
       }},
      {"folder size",
       [&](const Ref<ICancellationIndicator>& pToken) {
         const Ref<IWorkItem> lSize = Make<TQivFolderSizeWorkItem>(fRoot.path(), 1, pToken);
         lSize->SetOnWorkDone([lViewer](const Ref<IWorkItem>&) { ++lViewer->Calls; });
         return lSize;
       }},
  };
  auto lPool = MakeSerialPool();
  for (const auto& [lName, lFactory] : lCases) {
    SCOPED_TRACE(lName);
    const Ref<ICancellationToken> lCancelled = TCancellationToken::Construct();
    lCancelled->Cancel();
    const Ref<IWorkItem> lBefore = lFactory(lCancelled);
    // Terminated as a viewer does when it goes away: after the work, before delivery.
    CancellationToken lLive;
    const Ref<IWorkItem> lAfter = lFactory(lLive);
    lPool->AddWorkItem(lBefore, TPriority::Normal);
    lPool->AddWorkItem(lAfter, TPriority::Normal);
    ASSERT_TRUE(lBefore->WaitFor());
    ASSERT_TRUE(lAfter->WaitFor());
    EXPECT_EQ(lBefore->GetStatus(), TTaskStatus::Canceled);
    EXPECT_EQ(lAfter->GetStatus(), TTaskStatus::Completed);
    lAfter->Terminate();
    ASSERT_TRUE(PumpMainThreadUntil([&] { return lPool->WorkItemsCount() == 0; }));
    QCoreApplication::processEvents();
    ProcessMainThreadQueue();
    EXPECT_EQ(fViewer->Calls, 0);

    // The same item left alone tells its viewer.
    const Ref<IWorkItem> lControl = lFactory(lLive);
    RunAndDeliver(*lPool, {lControl});
    EXPECT_GT(fViewer->Calls, 0);
    EXPECT_TRUE(fViewer->AllOnMainThread);
    lViewer->Calls = 0;
  }
}

// The icon numbers are those of the small system image list for the item's normal and
// opened form, the overlay that of the browser; an empty path gives -1, -1 and 0. A
// resolved item goes to the item viewer first, under the same tag.
TEST_F(ShellWorkItemsConcurrency, IconItemsTellTheSystemImageListsNumbers)
{
  const QString lPicture = Picture();
  const QString lLink = PathOf(S("link.png"));
  ASSERT_EQ(::symlink(QFile::encodeName(lPicture).constData(), QFile::encodeName(lLink).constData()), 0);
  const TQivIconTypes lAll = IconTypeBit(itNormal) | IconTypeBit(itSelected) | IconTypeBit(itOverlay);
  auto lPool = MakeSerialPool();
  for (const QString& lPath : {lPicture, lLink, fRoot.path()}) {
    SCOPED_TRACE(lPath.toStdString());
    const Ref<TRecordingViewer> lViewer = Make<TRecordingViewer>();
    RunAndDeliver(*lPool, {Make<TIconWorkItem>(lPath, lAll, lViewer.get(), 5, nullptr, lViewer.get())});
    const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lPath);
    const int lOverlay = TNavlora(lItem).GetOverlayIndex();
    ASSERT_EQ(lViewer->Icons.size(), 3u);
    EXPECT_EQ(lViewer->Icons[0].Type, itNormal);
    EXPECT_EQ(lViewer->Icons[0].Index, TQivSystemImageList::GetIndexFromItemIdList(lItem, si_Small, false));
    EXPECT_EQ(lViewer->Icons[1].Type, itSelected);
    EXPECT_EQ(lViewer->Icons[1].Index, TQivSystemImageList::GetIndexFromItemIdList(lItem, si_Small, true));
    EXPECT_EQ(lViewer->Icons[2].Type, itOverlay);
    EXPECT_EQ(lViewer->Icons[2].Index, lOverlay);
    EXPECT_EQ(lViewer->Icons[2].Tag, 5);
    ASSERT_EQ(lViewer->Items.size(), 1u);
    EXPECT_EQ(lViewer->Items[0]->Path(), lPath);
    EXPECT_TRUE(lViewer->AllOnMainThread);
  }
  EXPECT_EQ(TNavlora(TQivItemIdList::Parse(lLink)).GetOverlayIndex(), 1);

  const Ref<TRecordingViewer> lEmpty = Make<TRecordingViewer>();
  RunAndDeliver(*lPool, {Make<TIconWorkItem>(QString(), lAll, lEmpty.get(), 6, nullptr, lEmpty.get())});
  ASSERT_EQ(lEmpty->Icons.size(), 3u);
  EXPECT_EQ(lEmpty->Icons[0].Index, -1);
  EXPECT_EQ(lEmpty->Icons[1].Index, -1);
  EXPECT_EQ(lEmpty->Icons[2].Index, 0);
  EXPECT_TRUE(lEmpty->Items.empty());

  // Only the types asked for are told.
  const Ref<TRecordingViewer> lOne = Make<TRecordingViewer>();
  RunAndDeliver(*lPool, {Make<TIconWorkItem>(lPicture, IconTypeBit(itSelected), lOne.get(), 7, nullptr)});
  ASSERT_EQ(lOne->Icons.size(), 1u);
  EXPECT_EQ(lOne->Icons[0].Type, itSelected);
}

// The space is the volume query's; a path that is not there gives -1 and -1. Existence:
// files, folders, a UNC server name and items; a dangling link and a missing path do not
// exist.
TEST_F(ShellWorkItemsConcurrency, SpaceAndExistenceAreTheQueriesAnswers)
{
  auto lPool = MakeSerialPool();
  TVolumeSpace lSpace;
  ASSERT_EQ(GetVolumeSpace(fRoot.path(), lSpace), 0);
  RunAndDeliver(*lPool, {Make<TCalculateSpaceWorkItem>(fRoot.path(), fViewer.get(), 3, nullptr)});
  EXPECT_EQ(fViewer->Path, fRoot.path());
  EXPECT_EQ(fViewer->Total, lSpace.TotalBytes);
  EXPECT_GT(fViewer->Free, 0);
  EXPECT_LE(fViewer->Free, fViewer->Total);
  int64_t lTotal = 0;
  int64_t lFree = 0;
  TCalculateSpaceWorkItem::CalculateDriveSpace(PathOf(S("missing/deeper")), lTotal, lFree);
  EXPECT_EQ(lTotal, -1);
  EXPECT_EQ(lFree, -1);

  const QString lFile = Picture();
  const QString lDangling = PathOf(S("dangling"));
  ASSERT_EQ(::symlink("nowhere", QFile::encodeName(lDangling).constData()), 0);
  const struct
  {
    QString Path;
    bool Exists;
  } lPaths[] = {
      {lFile, true}, {fRoot.path(), true}, {S("\\\\server"), true}, {lDangling, false}, {PathOf(S("missing")), false}};
  for (const auto& lCase : lPaths) {
    const Ref<TRecordingViewer> lViewer = Make<TRecordingViewer>();
    RunAndDeliver(*lPool, {Make<TPathExistsWorkItem>(lCase.Path, lViewer.get(), 9, nullptr)});
    EXPECT_EQ(lViewer->Calls, 1) << lCase.Path.toStdString();
    EXPECT_EQ(lViewer->Exists, lCase.Exists) << lCase.Path.toStdString();
    EXPECT_EQ(lViewer->Path, lCase.Path);
    EXPECT_EQ(lViewer->Tag, 9);
  }

  // An item exists while its file does; nil and the invalid item do not.
  const QString lGone = PathOf(S("gone.txt"));
  ASSERT_TRUE(WriteBytes(lGone, "x"));
  const Ref<IItemIdList> lGoneItem = TQivItemIdList::Parse(lGone);
  ASSERT_FALSE(lGoneItem->IsInvalid());
  ASSERT_TRUE(QFile::remove(lGone));
  const struct
  {
    Ref<IItemIdList> Item;
    bool Exists;
  } lItems[] = {{TQivItemIdList::Parse(lFile), true},
                {lGoneItem, false},
                {nullptr, false},
                {TQivItemIdList::Parse(QString()), false}};
  for (const auto& lCase : lItems) {
    const Ref<TRecordingViewer> lViewer = Make<TRecordingViewer>();
    RunAndDeliver(*lPool, {Make<TPathExistsWorkItem>(lCase.Item, lViewer.get(), 9, nullptr)});
    EXPECT_EQ(lViewer->Calls, 1);
    EXPECT_EQ(lViewer->Exists, lCase.Exists) << (lCase.Item ? lCase.Item->Path().toStdString() : "nil");
    EXPECT_TRUE(lViewer->Path.isEmpty());
  }
}

// A path is parsed into its item; with CheckIfExists a missing path gives nil; a path that
// names no local item ends the item Canceled without a call.
TEST_F(ShellWorkItemsConcurrency, ResolvedItemsAndTheirExistenceCheck)
{
  auto lPool = MakeSerialPool();
  const QString lFile = Picture();
  const QString lMissing = PathOf(S("missing"));
  RunAndDeliver(*lPool, {Make<TQivItemIdListWorkItem>(lFile, fViewer.get(), 11, nullptr, CheckIfExists),
                         Make<TQivItemIdListWorkItem>(lMissing, fViewer.get(), 12, nullptr, CheckIfExists),
                         Make<TQivItemIdListWorkItem>(lMissing, fViewer.get(), 13, nullptr)});
  ASSERT_EQ(fViewer->Items.size(), 3u);
  ASSERT_TRUE(fViewer->Items[0]);
  EXPECT_EQ(fViewer->Items[0]->Path(), lFile);
  EXPECT_TRUE(fViewer->Items[0]->IsResolved());
  EXPECT_FALSE(fViewer->Items[1]);
  ASSERT_TRUE(fViewer->Items[2]);
  EXPECT_EQ(fViewer->Items[2]->Path(), lMissing);
  EXPECT_EQ(fViewer->Tag, 13);

  const Ref<TRecordingViewer> lNone = Make<TRecordingViewer>();
  for (const QString& lPath : {QString(), S("   "), S("file://elsewhere/x")}) {
    const Ref<IWorkItem> lItem = Make<TQivItemIdListWorkItem>(lPath, lNone.get(), 1, nullptr);
    RunAndDeliver(*lPool, {lItem});
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled) << lPath.toStdString();
  }
  EXPECT_EQ(lNone->Calls, 0);
}

// The figures of a tree are the walk's below the root plus the root itself; a file root is
// one file of its size, a link root one file that is not followed, a missing root zeros; not
// recursive, a folder is one folder. The tag and the factor come back unchanged.
TEST_F(ShellWorkItemsConcurrency, FolderSizesAreTheWalksFiguresWithTheRoot)
{
  ASSERT_TRUE(QDir(fRoot.path()).mkpath(S("tree/sub/deeper")));
  ASSERT_TRUE(WriteBytes(PathOf(S("tree/a.bin")), QByteArray(1000, 'a')));
  ASSERT_TRUE(WriteBytes(PathOf(S("tree/sub/b.bin")), QByteArray(300, 'b')));
  ASSERT_TRUE(WriteBytes(PathOf(S("tree/sub/deeper/c.bin")), QByteArray(20, 'c')));
  ASSERT_TRUE(WriteBytes(PathOf(S("outside.bin")), QByteArray(4096, 'o')));
  // Links are counted, never followed: neither the one out of the tree nor the loop.
  ASSERT_EQ(::symlink("../outside.bin", QFile::encodeName(PathOf(S("tree/out"))).constData()), 0);
  ASSERT_EQ(::symlink("..", QFile::encodeName(PathOf(S("tree/sub/up"))).constData()), 0);
  const QString lTree = PathOf(S("tree"));
  TFolderContents lBelow;
  CancellationToken lNever;
  ASSERT_EQ(CountFolderContents(lTree, lBelow, *Ref<ICancellationIndicator>(lNever)), 0);
  ASSERT_EQ(lBelow.Folders, 2);

  const QString lLinkRoot = PathOf(S("tree/out"));
  const struct
  {
    QString Root;
    bool Recursive;
    int64_t Size;
    int64_t Files;
    int64_t Folders;
  } lCases[] = {
      {lTree, true, lBelow.Size, lBelow.Files, lBelow.Folders + 1},
      {lTree, false, 0, 0, 1},
      {PathOf(S("tree/sub/b.bin")), true, 300, 1, 0},
      {lLinkRoot, true, int64_t(QFile::encodeName(S("../outside.bin")).size()), 1, 0},
      {PathOf(S("missing")), true, 0, 0, 0},
      {QString(), true, 0, 0, 0},
  };
  auto lPool = MakeSerialPool();
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Root.toStdString());
    const Ref<TQivFolderSizeWorkItem> lItem =
        Make<TQivFolderSizeWorkItem>(lCase.Root, 21, nullptr, lCase.Recursive, -1);
    int lCalls = 0;
    bool lOnMainThread = false;
    lItem->SetOnWorkDone([&](const Ref<IWorkItem>& pItem) {
      ++lCalls;
      lOnMainThread = IsMainThread();
      EXPECT_EQ(pItem.get(), static_cast<IWorkItem*>(lItem.get()));
    });
    RunAndDeliver(*lPool, {lItem});
    EXPECT_EQ(lCalls, 1);
    EXPECT_TRUE(lOnMainThread);
    EXPECT_EQ(lItem->Size(), lCase.Size);
    EXPECT_EQ(lItem->FileCount(), lCase.Files);
    EXPECT_EQ(lItem->FolderCount(), lCase.Folders);
    EXPECT_EQ(lItem->Path(), lCase.Root);
    EXPECT_EQ(lItem->Factor(), -1);
    EXPECT_EQ(lItem->GetTag(), 21);
  }
  // The fixture's own figures, so that the walk's are not merely echoed: a.bin, b.bin,
  // c.bin and the two links; tree, sub and deeper.
  EXPECT_EQ(lBelow.Files, 5);
  EXPECT_EQ(lBelow.Size, 1000 + 300 + 20 + int64_t(std::strlen("../outside.bin")) + int64_t(std::strlen("..")));
}

// An indicator that reports cancellation from its tenth question on: the pool asks once or
// twice before the item runs, the walk once per entry, so it cancels inside the walk.
class TCancelsDuringTheWalk : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  bool IsCancellationRequested() override { return fQuestions.fetch_add(1) >= 10; }
  int Questions() const { return fQuestions.load(); }

private:
  std::atomic<int> fQuestions{0};
};

// A walk cancelled while it runs ends the item Canceled, without its done event.
TEST_F(ShellWorkItemsConcurrency, AFolderSizeCancelledDuringItsWalkTellsNothing)
{
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(QDir(fRoot.path()).mkpath(S("tree/%1").arg(i)));
  const Ref<TCancelsDuringTheWalk> lIndicator = Make<TCancelsDuringTheWalk>();
  const Ref<TQivFolderSizeWorkItem> lItem =
      Make<TQivFolderSizeWorkItem>(PathOf(S("tree")), 1, Ref<ICancellationIndicator>(lIndicator));
  int lCalls = 0;
  lItem->SetOnWorkDone([&](const Ref<IWorkItem>&) { ++lCalls; });
  auto lPool = MakeSerialPool();
  lPool->AddWorkItem(lItem, TPriority::Normal);
  ASSERT_TRUE(lItem->WaitFor());
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lPool->WorkItemsCount() == 0; }));
  QCoreApplication::processEvents();
  ProcessMainThreadQueue();
  EXPECT_GT(lIndicator->Questions(), 10);
  EXPECT_LT(lIndicator->Questions(), 64);
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(lCalls, 0);
}

// The check state is the selection list's answer for the item, with whether a folder above
// it is the entry; nil and a missing path are disabled.
TEST_F(ShellWorkItemsConcurrency, CheckStatesAreTheSelectionListsAnswers)
{
  ASSERT_TRUE(QDir(fRoot.path()).mkpath(S("checked/inner")));
  ASSERT_TRUE(QDir(fRoot.path()).mkpath(S("other")));
  ASSERT_TRUE(WriteBytes(PathOf(S("checked/inner/f.txt")), "f"));
  ASSERT_TRUE(WriteBytes(PathOf(S("loose.txt")), "l"));
  TQivSelectionList lSelection;
  lSelection.AddPathToSelection(PathOf(S("checked")));
  const struct
  {
    Ref<IItemIdList> Item;
    TQivSelectionState State;
    bool IsSubItemOf;
  } lCases[] = {
      {TQivItemIdList::Parse(PathOf(S("checked"))), ssChecked, false},
      {TQivItemIdList::Parse(PathOf(S("checked/inner/f.txt"))), ssChecked, true},
      {TQivItemIdList::Parse(fRoot.path()), ssGrayed, false},
      {TQivItemIdList::Parse(PathOf(S("other"))), ssUnChecked, false},
      {TQivItemIdList::Parse(PathOf(S("loose.txt"))), ssUnChecked, false},
      {TQivItemIdList::Parse(PathOf(S("missing"))), ssDisabled, false},
      {nullptr, ssDisabled, false},
  };
  auto lPool = MakeSerialPool();
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Item ? lCase.Item->Path().toStdString() : "nil");
    bool lDirectSub = false;
    const TQivSelectionState lDirect = lSelection.IsPIDLSelected(lCase.Item, lDirectSub);
    ASSERT_EQ(lDirect, lCase.State);
    const Ref<TRecordingViewer> lViewer = Make<TRecordingViewer>();
    RunAndDeliver(*lPool, {Make<TCheckBoxWorkItem>(lCase.Item, &lSelection, lViewer.get(), 17, nullptr)});
    EXPECT_EQ(lViewer->Calls, 1);
    EXPECT_TRUE(lViewer->AllOnMainThread);
    EXPECT_EQ(lViewer->CheckState, lDirect);
    EXPECT_EQ(lViewer->IsSubItemOf, lDirectSub);
    EXPECT_EQ(lViewer->IsSubItemOf, lCase.IsSubItemOf);
    EXPECT_EQ(lViewer->Tag, 17);
  }
}

// Many viewers at once on the global pool, each terminating half of its items at once:
// every kept item tells its viewer exactly once, no terminated one does.
TEST_F(ShellWorkItemsConcurrency, ManyItemsOnTheGlobalPoolDeliverOnceOrNever)
{
  const QString lFile = Picture();
  constexpr int cItems = 64;
  std::vector<Ref<TRecordingViewer>> lViewers;
  std::vector<Ref<IWorkItem>> lKept;
  for (int i = 0; i < cItems; ++i) {
    lViewers.push_back(Make<TRecordingViewer>());
    const Ref<IWorkItem> lItem = Make<TPathExistsWorkItem>(lFile, lViewers.back().get(), i, nullptr);
    TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
    if (i % 2 == 1)
      lItem->Terminate();
    else
      lKept.push_back(lItem);
  }
  ASSERT_TRUE(PumpMainThreadUntil([&] {
    for (int i = 0; i < cItems; i += 2)
      if (lViewers[i]->Calls == 0)
        return false;
    return true;
  }));
  for (int i = 0; i < cItems; ++i) {
    EXPECT_EQ(lViewers[i]->Calls, i % 2 == 0 ? 1 : 0) << i;
    if (i % 2 == 0) {
      EXPECT_TRUE(lViewers[i]->Exists);
      EXPECT_EQ(lViewers[i]->Tag, i);
    }
  }
}

} // namespace
