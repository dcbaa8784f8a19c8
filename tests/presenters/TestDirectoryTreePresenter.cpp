// The directory tree presenter over its headless view: it follows the list of roots (add,
// remove, rescan), shows folders (files by setting) as the settings' filter allows, keeps
// the current element and the path history, lays out the value texts, navigates to paths,
// merges the model's notifications per element, throttles re-sorting, scans what is
// dropped on its empty area and passes only admissible selections to file operations.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "presenters/directorytree/Qiv.DirectoryTree.View.Headless.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// The tree under test: records the sorts and the commands it would run.
class TTreeUnderTest : public TDirectoryTreePresenter
{
public:
  using TDirectoryTreePresenter::DoUpdateElement;
  using TDirectoryTreePresenter::HandleElement;
  using TDirectoryTreePresenter::NeedsResort;
  using TDirectoryTreePresenter::SetCurrentHierarchicalObject;
  using TDirectoryTreePresenter::TDirectoryTreePresenter;

  // Replaces the sort completely: the view is left unsorted and the request is noted, with an
  // empty name for a null element. Tests that look at rows therefore must not depend on the order
  // of the nodes.
  void SortDirectoryTree(const Ref<IHierarchicalElement>& pBelowLevel, bool pRecursive) override
  {
    Sorts.append({pBelowLevel ? pBelowLevel->GetObjectName() : QString(), pRecursive});
  }
  // A null folder means that the preview is to be hidden, and only those calls are counted. The
  // call is passed on either way, so the presenter behaves as usual.
  void ShowFolderPreview(const Ref<IHierarchicalElement>& pFolder, const QPoint& pPosition) override
  {
    PreviewsHidden += pFolder ? 0 : 1;
    TDirectoryTreePresenter::ShowFolderPreview(pFolder, pPosition);
  }
  QList<std::pair<QString, bool>> Sorts;
  QStringList CommandItems;
  QList<TUpdateLevel> StatusLevels;
  int PreviewsHidden = 0;

protected:
  // Notes the level and passes it on; HandleElement is expected to reach this for roots but not
  // for folders.
  void UpdateStatus(TUpdateLevel pUpdateLevel) override
  {
    StatusLevels.append(pUpdateLevel);
    TDirectoryTreePresenter::UpdateStatus(pUpdateLevel);
  }
  // Stands in for the real file operations: no command is run, the names of the items that passed
  // the presenter's selection rules are collected. The real way through the container is tested
  // with TTreeWithRootOperations.
  void InvokeRootOperation(const Ref<IHierarchicalRoot>&, const THierarchicalObjects& pSelection,
                           const TShellCommand&) override
  {
    for (const Ref<IHierarchicalObject>& lItem : pSelection)
      CommandItems.append(lItem->GetObjectName());
  }
};

// Runs the main thread's queue until pTree has nothing queued there any more (the root
// notifications that scan threads handed over have all been handled). It wakes on every
// hand-over; the guard of two minutes only keeps a broken presenter from hanging the test.
void SettleTree(const TDirectoryTreePresenter& pTree)
{
  TMainThreadWait lWait;
  const auto lGiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  ProcessMainThreadQueue();
  // A handled procedure may queue another one, so the count is looked at again after each run of
  // the queue instead of running it once.
  while (pTree.PendingMainThreadProcedures() > 0 && std::chrono::steady_clock::now() < lGiveUp) {
    lWait.Wait(lGiveUp);
    ProcessMainThreadQueue();
  }
  // ASSERT leaves this helper only, not the test that called it. A test goes on after a failed
  // settle, but is reported as failed.
  ASSERT_EQ(pTree.PendingMainThreadProcedures(), 0) << "the tree did not settle";
}

// Only the size of a file matters to the scans, so its content is filler.
QByteArray Bytes(int pSize)
{
  return QByteArray(pSize, 'x');
}

// A small tree on disk: top/{a.txt 10, big.bin 5000, sub/{c.dat 1, deeper/d 30}, other/e 3}.
class TDiskTree
{
public:
  // The sizes are used by later tests: the files directly in top add up to 5010 bytes, sub holds 1
  // + 30 = 31 and other holds 3. mkpath creates the missing parents too, so top and sub need no
  // call of their own.
  TDiskTree()
  {
    fPath = fFolder.path() + QStringLiteral("/top");
    QDir().mkpath(fPath + QStringLiteral("/sub/deeper"));
    QDir().mkpath(fPath + QStringLiteral("/other"));
    const std::pair<const char*, int> cFiles[] = {
        {"a.txt", 10}, {"big.bin", 5000}, {"sub/c.dat", 1}, {"sub/deeper/d", 30}, {"other/e", 3}};
    for (const auto& [lName, lSize] : cFiles) {
      QFile lFile(fPath + QLatin1Char('/') + QString::fromUtf8(lName));
      if (lFile.open(QIODevice::WriteOnly))
        lFile.write(Bytes(lSize));
    }
  }
  QString Path() const { return fPath; }
  // The folder around top, outside the scanned tree: a path below it belongs to no root.
  QString Scratch() const { return fFolder.path(); }

private:
  // QTemporaryDir deletes the folder with its content in its destructor. A TDiskTree local to a
  // test goes before TearDown runs, so scans of it have to be over when the test body ends.
  QTemporaryDir fFolder;
  QString fPath;
};

// A window: the roots list, its manager, the tree presenter with the test's delay queue.
class DirectoryTree : public ::testing::Test
{
protected:
  // Builds from the bottom up: the enumerators that AddRoot asks for, the list of roots, the view,
  // the manager on that view and last the tree that needs both list and manager. The delay queue
  // is set before a root is added, so that delayed work waits for Drain instead of a clock.
  void SetUp() override
  {
    ScanTest::RegisterLocalEnumerators();
    fRoots = Make<TDSMCustomRoots>();
    fView = Make<TTestView>();
    fView->SetVisible(PresenterIDScantree, true);
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fTree = Make<TTreeUnderTest>(Ref<IScanRoots>(fRoots), Ref<IPresenterManager<IHierarchicalElement>>(fManager),
                                 PresenterIDScantree);
    fTree->SetDelayQueue(fQueue);
  }
  // The tree goes first, while the manager and the list it works with still exist. Disposing may
  // leave procedures in the main thread's queue, so they are run off before the container is
  // emptied. Finalize also drops what a test registered, so that the next test starts without it.
  void TearDown() override
  {
    fTree->Dispose();
    fManager->Dispose();
    fRoots->Dispose();
    SettleTree(*fTree);
    TQivGlobalContainer::Finalize();
  }

  // A root of the list for pPath, added (tvoAdd) but not scanned.
  Ref<ScanTest::TScanRoot> AddRoot(const QString& pPath)
  {
    // The enumerator takes its options from the settings in force now. A test that changes them
    // for a scan has to do so before it adds the root.
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        pPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    const Ref<ScanTest::TScanRoot> lRoot =
        Make<ScanTest::TScanRoot>(TRootArguments{Ref<IScanRoots>(fRoots), lEnumerator, pPath});
    fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
    // The list tells the tree of a new root through the main thread's queue; without this the node
    // would not be there yet when the caller looks.
    SettleTree(*fTree);
    return lRoot;
  }
  // Scans and lets the notifications arrive.
  void ScanAndSettle(const Ref<ScanTest::TScanRoot>& pRoot)
  {
    ASSERT_TRUE(pRoot->ScanAndWait());
    SettleTree(*fTree);
  }
  // Looks a child up in the model, whether the view shows it or not; the false means that a
  // missing child is not created. Files are found only when pTypes names them, as the default asks
  // for folders.
  Ref<IHierarchicalElement> Child(const Ref<IHierarchicalElement>& pParent, const QString& pName,
                                  THierarchicalObjectTypes pTypes = {htFolder})
  {
    return pParent->GetSubFolder(pName, false, pTypes);
  }
  // Collects the direct children that have a node in the view, hidden ones included; ShownUnder
  // leaves the hidden ones out. The names are sorted, so the tests don't depend on the order of
  // the nodes.
  QStringList NamesInView(const Ref<IHierarchicalElement>& pParent)
  {
    QStringList lNames;
    for (const Ref<IHierarchicalElement>& lElement : fTree->ElementsInView()) {
      const Ref<IHierarchicalElement> lParent = lElement->GetParent();
      // Two interface pointers to one object may differ in address when interfaces are inherited
      // virtually. ObjectIdentity gives one pointer per object, and elements are compared by it
      // throughout.
      if (lParent && ObjectIdentity(lParent.get()) == ObjectIdentity(pParent.get()))
        lNames.append(lElement->GetObjectName());
    }
    lNames.sort();
    return lNames;
  }
  bool InView(const Ref<IHierarchicalElement>& pElement)
  {
    for (const Ref<IHierarchicalElement>& lElement : fTree->ElementsInView())
      if (ObjectIdentity(lElement.get()) == ObjectIdentity(pElement.get()))
        return true;
    return false;
  }
  // A pointer for comparison only; it holds no reference. With no current element it is null.
  IInterface* Current() { return ObjectIdentity(fTree->GetCurrentHierarchicalObject().get()); }

  // Keeps delayed calls until Drain runs them. Delays lists what is waiting, so a test can count
  // delayed passes without letting time go by.
  Ref<TManualDelayQueue> fQueue = Make<TManualDelayQueue>();
  Ref<TDSMCustomRoots> fRoots;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TTreeUnderTest> fTree;
};

// ---- the list of roots ---------------------------------------------------------------------

TEST_F(DirectoryTree, ANewRootIsShownAndCurrentAndItsScanFillsTheFirstLevel)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  ASSERT_TRUE(lTop);
  EXPECT_TRUE(InView(lTop));
  EXPECT_EQ(Current(), ObjectIdentity(lTop.get())) << "a root that found no files yet becomes current";
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), ObjectIdentity(lTop.get()));

  ScanAndSettle(lRoot);
  // Fetched again after the scan, because a scan may put a new top folder in place of the one that
  // was there before.
  const Ref<IHierarchicalElement> lScannedTop = lRoot->GetRootFolder();
  EXPECT_TRUE(fTree->GetStateInView(lScannedTop, vsExpanded));
  // Folders and the files node; the files of a folder with sub-folders stay in their node.
  EXPECT_EQ(NamesInView(lScannedTop).size(), 3) << NamesInView(lScannedTop).join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(NamesInView(lScannedTop).contains(QStringLiteral("sub")));
  EXPECT_TRUE(NamesInView(lScannedTop).contains(QStringLiteral("other")));
  const Ref<IHierarchicalElement> lSub = Child(lScannedTop, QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  // A node can be opened before its children have nodes: the button comes from what the model says
  // of the folder, and expanding it is what fills it.
  EXPECT_TRUE(fTree->GetStateInView(lSub, vsExpandable)) << "sub has a folder below it";
  EXPECT_TRUE(NamesInView(lSub).isEmpty()) << "children are filled when the node expands";
  fTree->SetStateInView(lSub, vsExpanded, true);
  EXPECT_TRUE(NamesInView(lSub).contains(QStringLiteral("deeper")));
}

TEST_F(DirectoryTree, RemovingARootTakesItsNodesAndHistoryAndTheCurrentElement)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // Going two levels down creates nodes below the first level, a history entry and a current
  // element, so that the removal has something of each kind to take away.
  ASSERT_TRUE(fTree->NavigateToPath(lDisk.Path() + QStringLiteral("/sub/deeper")));
  EXPECT_FALSE(fTree->GetNavigatedPaths().Entries().isEmpty());
  // Top, the three rows of its first level and deeper: more than the three nodes asked for.
  const qsizetype lNodes = fTree->ElementsInView().size();
  EXPECT_GT(lNodes, 3);

  fRoots->RemoveRoot(Ref<IHierarchicalRoot>(lRoot));
  SettleTree(*fTree);
  // Runs delayed passes left from before the removal as well; none of them may bring a node of the
  // removed root back.
  fQueue->Drain();
  EXPECT_TRUE(fTree->ElementsInView().isEmpty());
  EXPECT_EQ(Current(), nullptr);
  for (const QString& lPath : fTree->GetNavigatedPaths().Entries())
    EXPECT_FALSE(lPath.startsWith(lDisk.Path())) << lPath.toStdString();
}

TEST_F(DirectoryTree, ARescanReplacesTheTopNodeOfTheRoot)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  // Kept for the whole test. While this reference lives, the address of the old top folder can't
  // be reused, so the later comparison of identities really tells two objects apart.
  const Ref<IHierarchicalElement> lFirst = lRoot->GetRootFolder();
  // Naming the file does not touch the disk, so its folder may be created afterwards, as long as
  // that is before open.
  QFile lNew(lDisk.Path() + QStringLiteral("/third/f"));
  QDir().mkpath(lDisk.Path() + QStringLiteral("/third"));
  ASSERT_TRUE(lNew.open(QIODevice::WriteOnly));
  lNew.close();

  ScanAndSettle(lRoot);
  // The delayed pass can hand further work to the main thread, hence the tree is settled once more
  // after it.
  fQueue->Drain();
  SettleTree(*fTree);
  const Ref<IHierarchicalElement> lSecond = lRoot->GetRootFolder();
  ASSERT_NE(ObjectIdentity(lFirst.get()), ObjectIdentity(lSecond.get()));
  // Counts the elements without a parent. Two would mean that the old top folder stayed next to
  // the new one.
  int lTopNodes = 0;
  for (const Ref<IHierarchicalElement>& lElement : fTree->ElementsInView())
    lTopNodes += lElement->GetParent() ? 0 : 1;
  EXPECT_EQ(lTopNodes, 1);
  EXPECT_TRUE(InView(lSecond));
  EXPECT_TRUE(NamesInView(lSecond).contains(QStringLiteral("third")));
}

// A test root that answers its files-found count and its progress.
class TStateRoot : public TTestRoot
{
public:
  using TTestRoot::TTestRoot;
  // Answers two columns from the members below and leaves the rest to the test root, so a test can
  // move a root through its stages without a scan.
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    if (pColumn == RootFilesSeenColumn)
      return Files.load();
    if (pColumn == RootProgressColumn)
      return Progress.load();
    return TTestRoot::GetPlainValue(pColumn);
  }
  // Atomic, so a value may be changed while another thread reads it. The default of 5 files keeps
  // a root from becoming current on arrival; the negative progress counts as no report.
  std::atomic<int64_t> Files{5};
  std::atomic<int64_t> Progress{-1};
};

// One notification and what has to follow from it. Files, state and folder count are what the
// presenter reads when Operation arrives; Current and Expanded describe the top folder afterwards.
struct TRootCase
{
  TElementOperation Operation;
  int64_t Files;
  TRootStates State;
  int64_t Folders;
  bool Current;  // the top folder becomes current
  bool Expanded; // the top folder is expanded
};

class DirectoryTreeRootNotifications : public DirectoryTree, public ::testing::WithParamInterface<TRootCase>
{
};

TEST_P(DirectoryTreeRootNotifications, CurrentAndExpansionFollowTheRootState)
{
  // The root arrives first with its default of 5 files and leaves the tree without a current
  // element. Files and state of the case are set after that, so the results can come only from the
  // one notification under test.
  const TRootCase lCase = GetParam();
  const Ref<TStateRoot> lRoot = Make<TStateRoot>(QStringLiteral("/r"));
  const Ref<IHierarchicalElement> lTop(lRoot->Folder().get());
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lRoot->Folder()->SetValue(Own(vt_Folders), lCase.Folders);
  fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot)); // files found: not current at its arrival
  SettleTree(*fTree);
  ASSERT_TRUE(InView(lTop));
  ASSERT_EQ(Current(), nullptr);
  lRoot->Files = lCase.Files;
  lRoot->SetState(lCase.State);
  // Called on the main thread and checked at once, with no settling in between: the presenter
  // handles the notification of a root directly here.
  fTree->UpdateElement(Ref<IHierarchicalRoot>(lRoot), lCase.Operation);
  EXPECT_EQ(Current() == ObjectIdentity(lTop.get()), lCase.Current);
  EXPECT_EQ(fTree->GetStateInView(lTop, vsExpanded), lCase.Expanded);
}

// Without files found the top folder becomes current, unless the root is virtual or terminated.
// Expansion is separate: while scanning or comparing it needs files and fewer than 900 folders
// (899 opens, 900 does not), whereas at the finish even 2000 folders are opened.
INSTANTIATE_TEST_SUITE_P(States, DirectoryTreeRootNotifications,
                         ::testing::Values(TRootCase{tvoAdd, 0, 0, 10, true, false}, // a new root without files yet
                                           TRootCase{tvoAdd, 0, rsVirtual, 10, false,
                                                     false}, // the virtual root is not taken
                                           TRootCase{tvoAdd, 3, 0, 10, false, false},
                                           TRootCase{tvoChanged, 0, rsInitializing, 10, true, false},
                                           TRootCase{tvoChanged, 3, rsScanning, 10, false, true}, // few folders: opened
                                           TRootCase{tvoChanged, 3, rsScanning, 900, false, false}, // too many to open
                                           TRootCase{tvoChanged, 3, rsComparing, 899, false, true},
                                           TRootCase{tvoChanged, 3, rsModifiable, 10, false, false},
                                           TRootCase{tvoFinished, 0, rsModifiable, 2000, true, true},
                                           TRootCase{tvoFinished, 3, rsModifiable, 2000, false, true},
                                           TRootCase{tvoFinished, 0, rsVirtual, 10, false, false},
                                           TRootCase{tvoFinished, 0, rsTerminated, 10, false, false}));

TEST_F(DirectoryTree, RemovingTheLastChildTakesTheExpandButtonAndARootRefreshesTheStatus)
{
  const Ref<TStateRoot> lRoot = Make<TStateRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  // The folder count alone gives the top node its expand button; adding a child to the test
  // element does not change this figure.
  lTop->SetValue(Own(vt_Folders), 1);
  const Ref<TTestElement> lChild = lTop->Add(QStringLiteral("child"));
  fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  SettleTree(*fTree);
  const Ref<IHierarchicalElement> lTopElement(lTop.get());
  const Ref<IHierarchicalElement> lChildElement(lChild.get());
  fTree->SetStateInView(lTopElement, vsExpanded, true);
  fTree->HandleElement(lChildElement, tvoAdd);
  ASSERT_TRUE(InView(lChildElement));
  ASSERT_TRUE(fTree->GetStateInView(lTopElement, vsExpandable));

  // Set to 0 before the removal is announced, as it would be in the model by then. On the removal
  // the presenter looks at the parent's count again and takes the button away.
  lTop->SetValue(Own(vt_Folders), 0);
  // Adding the root may have refreshed the status already; from here on only the removals are
  // recorded.
  fTree->StatusLevels.clear();
  fTree->HandleElement(lChildElement, tvoRemove);
  EXPECT_FALSE(InView(lChildElement));
  EXPECT_FALSE(fTree->GetStateInView(lTopElement, vsExpandable));
  EXPECT_TRUE(fTree->StatusLevels.isEmpty()) << "a folder is no root";
  // The first hidden preview of the whole test, so neither adding nor expanding hides it. Each of
  // the two removals does so once.
  EXPECT_EQ(fTree->PreviewsHidden, 1);

  fTree->HandleElement(lTopElement, tvoRemove);
  EXPECT_FALSE(InView(lTopElement));
  EXPECT_EQ(fTree->StatusLevels, QList<TUpdateLevel>{ualFull});
  EXPECT_EQ(fTree->PreviewsHidden, 2);
}

// ---- which elements are shown ----------------------------------------------------------------

class THideByName : public TInterfacedObject, public virtual IHierarchicalElementVisibility
{
public:
  // Rejects one folder by name, so that the filter's decision can't be mistaken for one made by
  // size or by scan state.
  bool IsVisible(const Ref<IHierarchicalElement>& pElement) override
  {
    return pElement->GetObjectName() != QStringLiteral("other");
  }
};

TEST_F(DirectoryTree, TheSettingsFilterHidesElementsAndFilesNeedFilesInTree)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lOther = Child(lTop, QStringLiteral("other"));
  ASSERT_TRUE(lOther && fTree->GetStateInView(lOther, vsVisible));

  // Finalize drops the registrations there are, and Build makes the new one available. The
  // presenter was created before, so it must ask the container for the filter when it decides, not
  // keep one from its construction.
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::RegisterType<IHierarchicalElementVisibility, THideByName>();
  TQivGlobalContainer::Build();
  // Only this one element is decided on again. UpdateVisibility below walks the whole view and
  // must come to the same result, while the sibling sub stays visible.
  fTree->HandleElement(lOther, tvoChanged);
  EXPECT_FALSE(fTree->GetStateInView(lOther, vsVisible));
  fTree->UpdateVisibility();
  EXPECT_FALSE(fTree->GetStateInView(lOther, vsVisible)) << "the visibility pass keeps it hidden";
  EXPECT_TRUE(fTree->GetStateInView(Child(lTop, QStringLiteral("sub")), vsVisible));

  // A file: only with FilesInTree. The screen lists the files of a files node.
  TSettingsScope lScope([](TModelSettings& pSettings) { pSettings.ScreenIncludedObjectTypes.Include(htFile); });
  const Ref<IFolderData> lTopFolder = Supports<IFolderData>(lTop);
  ASSERT_TRUE(lTopFolder && lTopFolder->GetFilesNode());
  const Ref<IHierarchicalElement> lFiles(lTopFolder->GetFilesNode().get());
  // The files of a node are read when asked for; the view waits for them only briefly.
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFill = lFiles->GetEnumeratorFiltered(
      TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFileCollection, htFile}, nullptr));
  ASSERT_TRUE(lFill && lFill->GetValue());
  fTree->SetStateInView(lFiles, vsExpanded, true);
  Ref<IHierarchicalElement> lFile;
  for (const Ref<IHierarchicalElement>& lElement : fTree->ElementsInView())
    if (lElement->GetObjectName() == QStringLiteral("big.bin"))
      lFile = lElement;
  ASSERT_TRUE(lFile) << "expanding the files node lists its files";
  // Taken out first, so that HandleElement has to decide whether the file is added. Expanding the
  // node had listed it without that decision.
  fTree->RemoveFromView(lFile);
  fTree->HandleElement(lFile, tvoAdd);
  EXPECT_FALSE(InView(lFile)) << "files are not shown without FilesInTree";
  // Changes one more setting within the same scope; the included object types set above stay in
  // force.
  lScope.Apply([](TModelSettings& pSettings) { pSettings.FilesInTree = true; });
  fTree->HandleElement(lFile, tvoAdd);
  EXPECT_TRUE(InView(lFile));
}

// Hides the folders without files once their root's scan is over, as hiding empty folders
// does: what it shows changes at the end of a scan.
class THideEmptyOnceScanned : public TInterfacedObject, public virtual IHierarchicalElementVisibility
{
public:
  // The top folder and files pass in any case. For a folder the answer depends on the scan: all
  // pass while the root initializes or scans, afterwards only those with files. A null root counts
  // as not scanning.
  bool IsVisible(const Ref<IHierarchicalElement>& pElement) override
  {
    if (pElement->GetFolderState().Contains(fsIsRoot) || pElement->GetHierarchicalObjectType() == htFile)
      return true;
    const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
    const bool lScanning = lRoot && (lRoot->GetState() & (rsInitializing | rsScanning)) != 0;
    return lScanning || pElement->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Files)) > 0;
  }
};

// The names of the rows pParent shows under it (in the view and visible), sorted.
QStringList ShownUnder(TTreeUnderTest& pTree, const Ref<IHierarchicalElement>& pParent)
{
  // Unlike NamesInView this asks for the visible state too. A filtered row keeps its node in the
  // view and is only hidden, so the node alone does not tell whether it is shown.
  QStringList lNames;
  for (const Ref<IHierarchicalElement>& lElement : pTree.ElementsInView()) {
    const Ref<IHierarchicalElement> lParent = lElement->GetParent();
    if (lParent && ObjectIdentity(lParent.get()) == ObjectIdentity(pParent.get()) &&
        pTree.GetStateInView(lElement, vsVisible))
      lNames.append(lElement->GetObjectName());
  }
  lNames.sort();
  return lNames;
}

TEST_F(DirectoryTree, AtTheEndOfAScanTheFilterDecidesAgainInPassesWithTheSameRowsAsAtOnce)
{
  TDiskTree lDisk;
  // Folders without files on two levels: two directly below top and one below sub. The second
  // level is needed to see a walk in passes get that far only later.
  for (const char* lEmpty : {"/empty", "/void", "/sub/none"})
    ASSERT_TRUE(QDir().mkpath(lDisk.Path() + QLatin1String(lEmpty)));
  TQivGlobalContainer::Finalize();
  // Registered before the root is added, so the filter lets the empty folders in during the scan
  // and has to be asked again when it is over.
  TQivGlobalContainer::RegisterType<IHierarchicalElementVisibility, THideEmptyOnceScanned>();
  TQivGlobalContainer::Build();
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lSub = Child(lTop, QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  // Serves as the reference: the same rows must come out of a whole walk and of a walk in passes
  // of each size below.
  const QStringList lTopRows = ShownUnder(*fTree, lTop);
  EXPECT_FALSE(lTopRows.contains(QStringLiteral("empty")) || lTopRows.contains(QStringLiteral("void")))
      << lTopRows.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(lTopRows.contains(QStringLiteral("sub")) && lTopRows.contains(QStringLiteral("other")))
      << lTopRows.join(QLatin1Char(',')).toStdString();
  fTree->UpdateVisibility();
  EXPECT_EQ(ShownUnder(*fTree, lTop), lTopRows) << "the end of the scan leaves the rows a whole walk gives";
  // One level further down (an expanded folder lists its children unfiltered).
  fTree->SetStateInView(lSub, vsExpanded, true);
  // Needed after the expansion, which lists the children as they are, "none" included.
  fTree->UpdateVisibility();
  const QStringList lSubRows = ShownUnder(*fTree, lSub);
  EXPECT_FALSE(lSubRows.contains(QStringLiteral("none"))) << lSubRows.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(lSubRows.contains(QStringLiteral("deeper"))) << lSubRows.join(QLatin1Char(',')).toStdString();

  // Passes of every size end with the same rows; a walk of more passes than one gives the
  // main thread back before its end.
  for (const int lPassSize : {1, 2, 3, 5, 2048}) {
    SCOPED_TRACE(lPassSize);
    // Everything shown again, then the end of the scan once more.
    TQivGlobalContainer::Finalize();
    // Built without a filter, so everything counts as visible and the walk shows the hidden rows
    // again.
    TQivGlobalContainer::Build();
    fTree->UpdateVisibility();
    // Makes sure of the starting point. If the empty folders were still hidden, the comparison at
    // the end of the loop would succeed without any walk.
    ASSERT_TRUE(ShownUnder(*fTree, lTop).contains(QStringLiteral("empty")));
    ASSERT_TRUE(ShownUnder(*fTree, lSub).contains(QStringLiteral("none")));
    TQivGlobalContainer::Finalize();
    TQivGlobalContainer::RegisterType<IHierarchicalElementVisibility, THideEmptyOnceScanned>();
    TQivGlobalContainer::Build();
    // Set before the notification, which starts the walk with this size.
    fTree->SetVisibilityPassSize(lPassSize);
    fTree->UpdateElement(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
    // With fewer than five elements in a pass, the first pass ends before the rows below sub. For
    // larger sizes nothing is claimed about the state in between, only about the end.
    if (lPassSize < 5) {
      EXPECT_GT(fTree->PendingMainThreadProcedures(), 0) << "the walk goes on in a later pass";
      EXPECT_TRUE(ShownUnder(*fTree, lSub).contains(QStringLiteral("none"))) << "not yet walked";
    }
    SettleTree(*fTree);
    EXPECT_EQ(ShownUnder(*fTree, lTop), lTopRows);
    EXPECT_EQ(ShownUnder(*fTree, lSub), lSubRows);
  }
}

TEST_F(DirectoryTree, AWalkAtOnceOrANewWalkReplacesTheWalkInPassesUnderWay)
{
  TDiskTree lDisk;
  ASSERT_TRUE(QDir().mkpath(lDisk.Path() + QStringLiteral("/empty")));
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // No filter is registered yet, so the empty folder is shown after the scan.
  ASSERT_TRUE(ShownUnder(*fTree, lTop).contains(QStringLiteral("empty")));
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::RegisterType<IHierarchicalElementVisibility, THideEmptyOnceScanned>();
  TQivGlobalContainer::Build();
  // One element per pass, so that the walk started next is certain to be unfinished when
  // UpdateVisibility comes in.
  fTree->SetVisibilityPassSize(1);
  fTree->UpdateVisibilityInPasses();
  ASSERT_GT(fTree->PendingMainThreadProcedures(), 0);
  // Done completely before it returns, and it makes the queued passes void.
  fTree->UpdateVisibility();
  EXPECT_FALSE(ShownUnder(*fTree, lTop).contains(QStringLiteral("empty"))) << "the whole walk is done at once";
  // The passes left queued do nothing more: with the filter gone, they would show it again.
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::Build();
  SettleTree(*fTree);
  EXPECT_FALSE(ShownUnder(*fTree, lTop).contains(QStringLiteral("empty")));

  // A new walk in passes starts from the top again; the one it replaced stops.
  fTree->UpdateVisibilityInPasses();
  fTree->UpdateVisibilityInPasses();
  SettleTree(*fTree);
  EXPECT_TRUE(ShownUnder(*fTree, lTop).contains(QStringLiteral("empty")));
}

TEST_F(DirectoryTree, HiddenSmallFoldersStayOutAndARootStaysVisible)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // Only items of 1000 bytes and more.
  TSettingsScope lScope([](TModelSettings& pSettings) {
    // With the limit at 1000 bytes, sub (31 bytes) is hidden and the files node (5010 bytes)
    // stays. Below sub there are only 1 and 30 bytes, which is why it has no visible children at
    // the end.
    pSettings.HideSmallFolders = true;
    pSettings.FinalExpandLevel = std::make_shared<const TRecursionLevel>(
        TRecursionLevel::Create(Own(vt_Size), 1000, false, {htFolder, htFileCollection}, nullptr));
  });
  const Ref<IHierarchicalElement> lSub = Child(lTop, QStringLiteral("sub"));
  fTree->HandleElement(lSub, tvoChanged);
  EXPECT_FALSE(fTree->GetStateInView(lSub, vsVisible));
  fTree->HandleElement(lTop, tvoChanged);
  EXPECT_TRUE(fTree->GetStateInView(lTop, vsVisible)) << "a running root's top stays although it is small";
  EXPECT_TRUE(fTree->HasVisibleChildren(lTop)) << "the files node holds big.bin";
  EXPECT_FALSE(fTree->HasVisibleChildren(lSub));
}

// ---- current element and navigation -------------------------------------------------------

TEST_F(DirectoryTree, NavigationSelectsRecordsAndTellsTheManager)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // Both folders are looked up in the model before the navigation, so the test knows the target
  // without relying on the view having a node for it.
  const Ref<IHierarchicalElement> lSub = Child(lTop, QStringLiteral("sub"));
  const Ref<IHierarchicalElement> lDeeper = Child(lSub, QStringLiteral("deeper"));

  ASSERT_TRUE(fTree->NavigateToPath(lDisk.Path() + QStringLiteral("/sub/deeper")));
  EXPECT_EQ(Current(), ObjectIdentity(lDeeper.get()));
  EXPECT_TRUE(InView(lDeeper)) << "its parents were expanded to show it";
  EXPECT_TRUE(fTree->GetStateInView(lDeeper, vsSelected));
  // The top folder had been selected as the current element since the root arrived. If navigation
  // only added to the selection, this would be 2.
  EXPECT_EQ(fTree->GetSelectionCount(), 1) << "the former current element was deselected";
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), ObjectIdentity(lDeeper.get()));
  EXPECT_EQ(fTree->GetNavigatedPaths().Entries().last(), lDeeper->GetFullPath());

  fTree->NavigateUp();
  EXPECT_EQ(Current(), ObjectIdentity(lSub.get()));

  // A folder path ending in "/*.*" selects the files of the folder.
  ASSERT_TRUE(fTree->NavigateToPath(lDisk.Path() + QStringLiteral("/*.*")));
  EXPECT_EQ(fTree->GetCurrentHierarchicalObject()->GetHierarchicalObjectType(), htFileCollection);
  // "*.*" without a delimiter before it is looked up as it stands: no such item.
  const IInterface* lBefore = Current();
  EXPECT_FALSE(fTree->NavigateToPath(lDisk.Path() + QStringLiteral("/sub*.*")));
  EXPECT_FALSE(fTree->NavigateToPath(lDisk.Scratch() + QStringLiteral("/elsewhere")));
  EXPECT_EQ(Current(), lBefore);
}

TEST_F(DirectoryTree, AnElementBeingRemovedNeverBecomesCurrent)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lOther = Child(lTop, QStringLiteral("other"));
  fTree->SetCurrentHierarchicalObject(lTop);
  // The state the model gives a folder while it is being removed. Setting it by hand tests the
  // check in SetCurrentHierarchicalObject without deleting anything.
  lOther->ChangeFolderStatesInterlocked({fsRemoving}, {});
  fTree->SetCurrentHierarchicalObject(lOther);
  EXPECT_EQ(Current(), ObjectIdentity(lTop.get()));
  // Taken back so that the folder is an ordinary one again when the fixture is torn down.
  lOther->ChangeFolderStatesInterlocked({}, {fsRemoving});
}

// ---- notifications of the model ---------------------------------------------------------------

TEST_F(DirectoryTree, NotificationsAreMergedPerElementAndHandledAfterTheDelay)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  // Empties the queue of what the scan left behind, so that Delays shows nothing but the burst
  // below.
  fQueue->Drain();
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lOther = Child(lTop, QStringLiteral("other"));
  ASSERT_TRUE(InView(lOther));

  fTree->DoUpdateElement(lOther, tvoChanged);
  fTree->DoUpdateElement(lOther, tvoRemove);
  // A later change must not replace the removal waiting for the same element, or the node of a
  // removed folder would stay. One entry per element is kept, and removal outranks change whatever
  // the order.
  fTree->DoUpdateElement(lOther, tvoChanged); // the removal wins
  // In milliseconds, and a single entry: the first notification starts the delay, the two after it
  // join the pass that is waiting already.
  EXPECT_EQ(fQueue->Delays(), QList<int32_t>{500}) << "one delayed pass for the burst";
  EXPECT_TRUE(InView(lOther)) << "nothing happens before the delay";
  fQueue->Drain();
  EXPECT_FALSE(InView(lOther));
}

TEST_F(DirectoryTree, OnlyNotificationsOfElementsTheViewShowsOrMayShowAreTaken)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  fQueue->Drain();
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lSub = Child(lTop, QStringLiteral("sub"));
  const Ref<IHierarchicalElement> lOther = Child(lTop, QStringLiteral("other"));
  ASSERT_TRUE(lSub && lOther);
  const Ref<IHierarchicalElement> lDeeper = Child(lSub, QStringLiteral("deeper"));
  ASSERT_TRUE(lDeeper);
  // deeper has no node because sub was not expanded, but its parent is shown. The cases below
  // depend on this difference.
  ASSERT_TRUE(InView(lSub) && InView(lOther) && !InView(lDeeper));
  // The file nodes of a shown folder and of one the view does not show; each fill
  // announces its files from a worker of the pool.
  const auto lFillFiles = [](const Ref<IHierarchicalElement>& pFolder) {
    const TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFile}, nullptr);
    return pFolder->GetEnumeratorFiltered(lLevel)->GetValue();
  };
  ASSERT_TRUE(lFillFiles(lDeeper)->MoveNext());
  EXPECT_TRUE(fQueue->Delays().isEmpty()) << "the files of a folder the view does not show queue nothing";
  ASSERT_TRUE(lFillFiles(lOther)->MoveNext());
  EXPECT_EQ(fQueue->Delays().size(), 1) << "the files of a shown folder may be shown";
  fQueue->Drain();
  const Ref<IHierarchicalElement> lFileBelowDeeper = Child(lDeeper, QStringLiteral("d"), {htFile});
  const Ref<IHierarchicalElement> lFileBelowOther = Child(lOther, QStringLiteral("e"), {htFile});
  ASSERT_TRUE(lFileBelowDeeper && lFileBelowOther);

  // A notification is taken if the element or its parent has a node. deeper passes because sub is
  // shown; the file "d" does not, since its parent deeper is out of the view.
  const struct
  {
    const char* Name;
    Ref<IHierarchicalElement> Element;
    bool Taken;
  } cCases[] = {
      {"the top folder", lTop, true},
      {"a shown folder", lOther, true},
      {"a folder in a shown folder", lDeeper, true},
      {"a file in a shown folder", lFileBelowOther, true},
      {"a file in a folder the view does not show", lFileBelowDeeper, false},
  };
  for (const auto& lCase : cCases) {
    fTree->DoUpdateElement(lCase.Element, tvoChanged);
    EXPECT_EQ(fQueue->Delays().size(), lCase.Taken ? 1 : 0) << lCase.Name;
    // Empties the queue, so that each case starts from zero waiting passes.
    fQueue->Drain();
  }
  // What the view shows later is taken from then on.
  fTree->SetStateInView(lSub, vsExpanded, true);
  ASSERT_TRUE(InView(lDeeper));
  fTree->SetStateInView(lDeeper, vsExpanded, true);
  fQueue->Drain();
  // The same file that was turned away in the table above. Now that deeper has a node, its
  // notification is queued.
  fTree->DoUpdateElement(lFileBelowDeeper, tvoRemove);
  EXPECT_EQ(fQueue->Delays().size(), 1) << "a file of a folder that came into view";
  fQueue->Drain();
}

// A folder shown again (its nodes removed and filled once more) is marked already: its
// children come back under it as before, and a child it takes afterwards still reaches the
// view.
TEST_F(DirectoryTree, AFolderShownAgainFillsTheSameNodesAndHearsOfNewChildren)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  fQueue->Drain();
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lSub = Child(lTop, QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  fTree->SetStateInView(lSub, vsExpanded, true);
  const QStringList lFirst = NamesInView(lSub);
  ASSERT_TRUE(lFirst.contains(QStringLiteral("deeper")));
  // The mark by which the model knows that a folder is shown. It is set while the node exists, and
  // the folder still carries it when it is added to the view a second time.
  ASSERT_TRUE(lSub->GetFolderState().Contains(fsShownInView));

  // Takes the nodes below sub along, so the next expansion has to fill them again.
  ASSERT_TRUE(fTree->RemoveFromView(lSub));
  ASSERT_FALSE(InView(lSub));
  fTree->AddToView(lSub);
  ASSERT_TRUE(InView(lSub));
  fTree->SetStateInView(lSub, vsExpanded, true);
  EXPECT_EQ(NamesInView(lSub), lFirst);
  // Compared as a count too: names alone would not tell that the parent's child count had gone
  // wrong, for example by counting the old nodes again.
  EXPECT_EQ(fTree->GetChildCountInView(lSub), lFirst.size());
  EXPECT_TRUE(fTree->GetStateInView(Child(lSub, QStringLiteral("deeper")), vsVisible));

  // With true the missing folder is created in the model, unlike the lookups through Child.
  const Ref<IHierarchicalElement> lNew = lSub->GetSubFolder(QStringLiteral("new"), true, {htFolder});
  ASSERT_TRUE(lNew);
  fQueue->Drain();
  fTree->DoUpdateElement(lNew, tvoChanged);
  EXPECT_EQ(fQueue->Delays().size(), 1) << "a child a shown folder took later";
  fQueue->Drain();
}

TEST_F(DirectoryTree, ResortingIsThrottledPerParentAndNeverWhileTheRootScans)
{
  // The root is not in the list of roots. NeedsResort only looks at the element, its root's state
  // and its own record of earlier sorts.
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  const Ref<IHierarchicalElement> lTop(lRoot->Folder().get());
  const Ref<IHierarchicalElement> lOther(lRoot->Folder()->Add(QStringLiteral("o")).get());
  // A "yes" is remembered: it starts the delay for this parent, so the same question right
  // afterwards gets a "no". The record is kept per parent, which is why lOther is still allowed.
  EXPECT_TRUE(fTree->NeedsResort(lTop));
  EXPECT_FALSE(fTree->NeedsResort(lTop)) << "the same parent within the delay";
  EXPECT_TRUE(fTree->NeedsResort(lOther)) << "another parent";
  fTree->BeginUpdate();
  EXPECT_FALSE(fTree->NeedsResort(lTop)) << "not while the view is updating";
  fTree->EndUpdate();
  lRoot->SetState(rsScanning);
  EXPECT_FALSE(fTree->NeedsResort(lTop)) << "not while the root scans";
  EXPECT_FALSE(fTree->NeedsResort(nullptr));
}

TEST_F(DirectoryTree, AFinishedRootSortsItsTreeAndAFinishedFolderItsParent)
{
  TDiskTree lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = AddRoot(lDisk.Path());
  ScanAndSettle(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lSub = Child(lTop, QStringLiteral("sub"));
  // Forgets the sorts of the scan itself, so that exactly the two requests below remain.
  fTree->Sorts.clear();
  // A finished folder changes its place among its siblings, so the parent's level is sorted and
  // nothing below it. After a whole scan any level may be out of order, hence the recursive sort
  // for the root.
  fTree->HandleElement(lSub, tvoFinished);
  fTree->HandleElement(lTop, tvoFinished);
  ASSERT_EQ(fTree->Sorts.size(), 2);
  EXPECT_EQ(fTree->Sorts[0], std::make_pair(lTop->GetObjectName(), false)) << "the parent of a finished folder";
  EXPECT_EQ(fTree->Sorts[1], std::make_pair(lTop->GetObjectName(), true)) << "a finished root, recursively";
}

// ---- value texts and their alignment ----------------------------------------------------------

// Ten pixels per character; bold as asked.
class TFixedCanvas : public TInterfacedObject, public virtual ITreeCanvas
{
public:
  // With a fixed width per character, a position in pixels can be checked by counting: 11
  // characters are 110 pixels. A width of 0 stands for a canvas that can't measure text.
  explicit TFixedCanvas(bool pBold = false, int pPerCharacter = 10)
      : fBold(pBold)
      , fPerCharacter(pPerCharacter)
  {
  }
  int TextWidth(const QString& pText) override { return int(pText.size()) * fPerCharacter; }
  bool IsFontBold() override { return fBold; }

private:
  bool fBold;
  int fPerCharacter;
};

// Value is stored in the column the presenter should read, and Expected is the text it should make
// of it.
struct TValueCase
{
  TViewType ViewMode;
  int64_t Value;
  bool Compared;
  const char* Expected;
};

class DirectoryTreeValues : public DirectoryTree, public ::testing::WithParamInterface<TValueCase>
{
};

TEST_P(DirectoryTreeValues, TheValueTextFollowsTheViewColumn)
{
  const TValueCase lCase = GetParam();
  TSettingsScope lScope([&](TModelSettings& pSettings) {
    pSettings.ViewMode = Own(lCase.ViewMode);
    pSettings.SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
    pSettings.ShowSizeChangesIfCompared = true;
  });
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  if (lCase.Compared)
    lRoot->SetState(rsCompared);
  const Ref<TTestElement> lElement = lRoot->Folder();
  // A compared root shows changes instead of sizes: the percent view reads the change in percent,
  // other views the change in size. The value is put into that column only, so reading the wrong
  // one would not give the expected text.
  const TViewType lColumn =
      lCase.Compared ? (lCase.ViewMode == vt_Percent ? vt_SizeChangePercent : vt_SizeChange) : lCase.ViewMode;
  lElement->SetValue(Own(lColumn), lCase.Value);
  EXPECT_EQ(fTree->FormatDisplayedValue(Ref<IHierarchicalElement>(lElement.get())).toStdString(),
            QString::fromUtf8(lCase.Expected).toStdString());
}

// Worked by hand: 1536 / 1024 = 1.5 KB, and 125000 is 12.5 % because percentages are kept in units
// of a ten-thousandth of a percent. Bytes have no decimals, and a change carries its sign even
// when positive. The cases are named by index, which keeps the names unique and free of characters
// that gtest does not allow.
INSTANTIATE_TEST_SUITE_P(Columns, DirectoryTreeValues,
                         ::testing::Values(TValueCase{vt_Size, 1536, false, "1.5 KB"},
                                           TValueCase{vt_Allocated, 4096, false, "4.0 KB"},
                                           TValueCase{vt_Size, 12, false, "12 Bytes"},
                                           TValueCase{vt_Files, 1234567, false, "1,234,567 Files"},
                                           TValueCase{vt_Percent, 125000, false, "12.5 %"},
                                           TValueCase{vt_Size, 2048, true, "+2.0 KB"},
                                           TValueCase{vt_Size, -2048, true, "-2.0 KB"}),
                         [](const ::testing::TestParamInfo<TValueCase>& pInfo) { return std::to_string(pInfo.index); });

// A stopped scan says so in its top folder's title, and only while its tree is the stopped
// one (not while a new scan starts, nor for a closed root); a folder it never listed shows
// "Not scanned" where its figure would be a zero.
TEST_F(DirectoryTree, AStoppedScanSaysSoInItsTitleAndItsUnreadFoldersAreNotScanned)
{
  struct TCase
  {
    const char* Name;
    TRootStates State;
    bool Stopped;
  };
  // Terminated alone is enough for the note, whether the scan has ended or not. It is left out as
  // soon as the root is being scanned again or is disposed, even though the terminated flag is
  // still set then.
  const TCase lCases[] = {
      {"finished", rsScanFinished, false},
      {"stopped", rsTerminated | rsScanFinished, true},
      {"stopped, not yet ended", rsTerminated, true},
      {"scanned anew", rsTerminated | rsInitializing | rsScanning, false},
      {"closed", rsTerminated | rsDisposed, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/var"));
    const Ref<TTestElement> lTop = lRoot->Folder();
    lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
    const Ref<TTestElement> lChild = lTop->Add(QStringLiteral("lib"));
    lRoot->SetState(lCase.State);
    // Taken from the element itself, so the test checks just what NodeTitle appends and not how a
    // title is made.
    const QString lTitle = lTop->GetFormattedString(Own(vt_Title));
    EXPECT_EQ(TDirectoryTreeBasePresenter::NodeTitle(Ref<IHierarchicalElement>(lTop.get())),
              lCase.Stopped ? lTitle + QStringLiteral("  (Scan stopped)") : lTitle);
    // Below the top the title is the folder's own.
    EXPECT_EQ(TDirectoryTreeBasePresenter::NodeTitle(Ref<IHierarchicalElement>(lChild.get())),
              lChild->GetFormattedString(Own(vt_Title)));
  }

  TSettingsScope lScope([&](TModelSettings& pSettings) {
    pSettings.ViewMode = Own(vt_Size);
    pSettings.SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
  });
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/var"));
  lRoot->SetState(rsTerminated | rsScanFinished);
  struct TFolderCase
  {
    const char* Name;
    int64_t ErrorCode;
    int64_t Files;
    const char* Expected;
  };
  // "Not scanned" needs both the cancelled code and a file count of zero. With 3 files seen, with
  // another error or with none, the zero is a figure like any other and shown as such.
  const TFolderCase lFolders[] = {
      {"never listed", ERROR_CANCELLED, 0, "Not scanned"},
      {"listed in part", ERROR_CANCELLED, 3, "0 Bytes"},
      {"unreadable", ERROR_ACCESS_DENIED, 0, "0 Bytes"},
      {"empty", 0, 0, "0 Bytes"},
  };
  for (const TFolderCase& lCase : lFolders) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TTestElement> lFolder = lRoot->Folder()->Add(QString::fromLatin1(lCase.Name));
    for (const TViewType lColumn : {vt_Size, vt_Allocated, vt_Folders})
      lFolder->SetValue(Own(lColumn), 0);
    lFolder->SetValue(Own(vt_Files), lCase.Files);
    lFolder->SetValue(Own(vt_ErrorCode), lCase.ErrorCode);
    EXPECT_EQ(fTree->FormatDisplayedValue(Ref<IHierarchicalElement>(lFolder.get())).toStdString(), lCase.Expected);
  }
}

TEST_F(DirectoryTree, SiblingValuesAlignToTheWidthTheirParentGives)
{
  TSettingsScope lScope([](TModelSettings& pSettings) {
    pSettings.ViewMode = Own(vt_Size);
    pSettings.SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
    // The limit is set far above any size unit reached here, so boldness can't widen a text until
    // the test lowers it.
    pSettings.BoldFactorType = bftSize;
    pSettings.BoldFactor = 1 << 20; // nothing is bold
  });
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->SetValue(Own(vt_Size), 1536);
  const Ref<TTestElement> lChild = lTop->Add(QStringLiteral("c"));
  TFixedCanvas lCanvas;
  EXPECT_EQ(fTree->LongestUnitString(), QStringLiteral(" Bytes"));
  // Top level: its own text ("1.5 KB").
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lTop.get()), &lCanvas), 60);
  // Automatic units: "000," + one decimal + " Bytes".
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lCanvas), 110);
  // A fixed unit: the parent's text, at least ten blanks.
  lScope.Apply([](TModelSettings& pSettings) { pSettings.SizeFormat = TSizeFormat::Create(suKilo, 1, iuSizeValues); });
  // The parent's "1.5 KB" would be 60 pixels, so the minimum of ten blanks, 100 pixels, applies.
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lCanvas), 100);
  // In KB this value has more than ten characters, so now the parent's text decides and not the
  // minimum.
  lTop->SetValue(Own(vt_Size), int64_t(123456789012));
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lCanvas),
            lCanvas.TextWidth(fTree->FormatDisplayedValue(Ref<IHierarchicalElement>(lTop.get()))));
  // A bold parent on a canvas without bold font: 15 % wider.
  lScope.Apply([](TModelSettings& pSettings) {
    pSettings.SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
    pSettings.BoldFactor = 1;
  });
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lCanvas), 126); // 126.49..
  // Here the canvas has the bold font set, so its measurements include the extra width already and
  // the 15 % must not be added again.
  TFixedCanvas lBold(true);
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lBold), 110);
  // Compared: room for the sign ("+" in size views with automatic units).
  lScope.Apply([](TModelSettings& pSettings) { pSettings.BoldFactor = 1 << 20; });
  lRoot->SetState(rsCompared);
  // 110 as before plus one character for the sign.
  EXPECT_EQ(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lCanvas), 120);
  lScope.Apply([](TModelSettings& pSettings) { pSettings.ViewMode = Own(vt_Files); });
  // A lower bound only: the minimum of ten blanks and 20 pixels more.
  EXPECT_GE(fTree->GetSplitPosition(Ref<IHierarchicalElement>(lChild.get()), &lCanvas), 100 + 20);
}

TEST_F(DirectoryTree, SplitPositionRefusesANilCanvasAndABlankOfNoWidth)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  const Ref<IHierarchicalElement> lTop(lRoot->Folder().get());
  // Written with try and catch rather than EXPECT_THROW, because the message is checked along with
  // the type. FAIL ends the test if no error comes.
  try {
    fTree->GetSplitPosition(lTop, nullptr);
    FAIL() << "no error";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Parameter \"pCanvas\" must not be nil."));
  }
  // Zero pixels per character. The width of a space is what the position is calculated with, so a
  // zero is refused as an invalid operation instead of giving a useless position.
  TFixedCanvas lEmpty(false, 0);
  try {
    fTree->GetSplitPosition(lTop, &lEmpty);
    FAIL() << "no error";
  } catch (const EInvalidOperation& lError) {
    // Only the end is compared; what stands before the method name is left open.
    EXPECT_TRUE(
        lError.Message().endsWith(QStringLiteral(".GetSplitPosition(): Canvas.TextWidth(). returned zero for a space")))
        << lError.Message().toStdString();
  }
}

// ---- progress, drops, commands ----------------------------------------------------------------

TEST_F(DirectoryTree, ScanProgressIsTheLeastReportedAndZeroWithoutReports)
{
  // The list is still empty here.
  EXPECT_EQ(fTree->GetScanProgress(), 0);
  // Sets the progress before the root joins the list, so the tree doesn't see it with another
  // value first.
  const auto lAdd = [this](const char* pPath, int64_t pProgress) {
    const Ref<TStateRoot> lRoot = Make<TStateRoot>(QString::fromLatin1(pPath));
    lRoot->Progress = pProgress;
    fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  };
  lAdd("/a", -1);
  lAdd("/b", -5);
  EXPECT_EQ(fTree->GetScanProgress(), 0) << "only negative values: the marquee";
  // 755000 is 75.5 %, rounded to 76. 2000000 would be 200 % and is out of range like the negative
  // values, so it takes no part.
  lAdd("/c", 755000);
  lAdd("/d", 2000000);
  EXPECT_EQ(fTree->GetScanProgress(), 76) << "the least of the values in range, rounded";
  SettleTree(*fTree);
}

class TFileNames : public TInterfacedObject, public virtual IFileNamesDataObject
{
public:
  explicit TFileNames(QStringList pNames)
      : fNames(std::move(pNames))
  {
  }
  // Hands back the names as given, whether or not they are paths; sorting out what can be scanned
  // is left to the drop target.
  QStringList GetFileNames() override { return fNames; }

private:
  QStringList fNames;
};

// The file-system root as the container makes it for a dropped path.
class TDropRoot : public ScanTest::TScanRoot
{
public:
  // The container passes its arguments as a list of variants, whereas the base class wants them
  // typed, so they are converted on the way.
  explicit TDropRoot(const QVariantList& pArguments)
      : ScanTest::TScanRoot(TRootArguments::From(pArguments))
  {
  }
};

TEST_F(DirectoryTree, FoldersDroppedOnTheEmptyAreaAreScanned)
{
  TDiskTree lDisk;
  TQivGlobalContainer::Finalize();
  // Registered under the prefix for local paths, so that each dropped folder becomes a root the
  // test can wait for.
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TDropRoot>(QStringLiteral("file:"));
  TQivGlobalContainer::Build();
  const Ref<IDropTarget> lTarget = fTree->GetBackgroundDropTarget();
  EXPECT_EQ(ObjectIdentity(lTarget.get()), ObjectIdentity(fTree->GetBackgroundDropTarget().get()));
  // The middle entry is no local path and has to be skipped without stopping the drop: the folder
  // after it is scanned as well.
  const Ref<IDataObject> lData =
      Make<TFileNames>(QStringList{lDisk.Path() + QStringLiteral("/sub"), QStringLiteral("mail-attachment"),
                                   lDisk.Path() + QStringLiteral("/other")});
  // In and out: it enters as the effect the source allows and comes back as the one proposed.
  // DragEnter leaves it at none, and DragOver then offers the copy.
  int lEffect = DROPEFFECT_COPY;
  ASSERT_TRUE(lTarget->DragEnter(lData, 0, QPoint(), lEffect));
  EXPECT_EQ(lEffect, DROPEFFECT_NONE) << "the proposal before any handler";
  ASSERT_TRUE(lTarget->DragOver(0, QPoint(), lEffect));
  EXPECT_EQ(lEffect, DROPEFFECT_COPY);
  ASSERT_TRUE(lTarget->Drop(lData, 0, QPoint(), lEffect));
  EXPECT_EQ(fRoots->GetCount(), 2) << "only the two local paths";
  EXPECT_TRUE(fRoots->FindRootByPath(lDisk.Path() + QStringLiteral("/sub")));
  EXPECT_TRUE(fRoots->FindRootByPath(lDisk.Path() + QStringLiteral("/other")));
  // Both scans end before the tree goes.
  for (const QString& lName : {QStringLiteral("/sub"), QStringLiteral("/other")}) {
    const Ref<IHierarchicalRoot> lRoot = fRoots->FindRootByPath(lDisk.Path() + lName);
    // The list gives out the interface; waiting for the scan is a method of the test's own class.
    auto* lScanRoot = dynamic_cast<ScanTest::TScanRoot*>(lRoot.get());
    ASSERT_TRUE(lScanRoot);
    EXPECT_TRUE(lScanRoot->WaitForFinishedScans(1));
  }
  SettleTree(*fTree);
  // The default stands for all three effects. The other way round, a combination that names more
  // than one effect is no clear choice and becomes the default again.
  EXPECT_EQ(DropEffectOf(deDefault), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  EXPECT_EQ(CopyModeFromDropEffect(DROPEFFECT_MOVE | DROPEFFECT_COPY), deDefault);
}

class TOperationsRoot : public TTestRoot, public virtual IRootOperations
{
public:
  using TTestRoot::TTestRoot;
  // The root is its own file operations (a real root hands out those of its target).
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    // The request for file operations goes straight to TDisposableObject and past TTestRoot, so
    // that the interface is found on this object. Everything else is answered as for a plain test
    // root.
    return pQuery.Is<IRootOperations>() ? TDisposableObject::QueryInterface(pQuery) : TTestRoot::QueryInterface(pQuery);
  }
  bool CheckIfValid(const Ref<IHierarchicalObject>&) override { return true; }
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval) override { return nullptr; }
};

TEST_F(DirectoryTree, DeletingNeverPassesATopFolderAndPasteGoesIntoTheFolderOfAFile)
{
  const Ref<TOperationsRoot> lRoot = Make<TOperationsRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lTop->SetValue(Own(vt_Folders), 1);
  const Ref<TTestElement> lFolder = lTop->Add(QStringLiteral("folder"));
  lFolder->SetValue(Own(vt_Folders), 1);
  const Ref<TTestElement> lFile = lFolder->Add(QStringLiteral("file"), htFile);
  fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  SettleTree(*fTree);
  const Ref<IHierarchicalElement> lTopElement(lTop.get());
  const Ref<IHierarchicalElement> lFolderElement(lFolder.get());
  const Ref<IHierarchicalElement> lFileElement(lFile.get());
  // Without a current element and without a selection there is nothing a command could work on.
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(saDelete)) << "nothing current";
  // Making an element current selects it as well, which is why the count below is 2 after one more
  // selection.
  fTree->SetCurrentHierarchicalObject(lTopElement);
  fTree->SetStateInView(lTopElement, vsExpanded, true);
  // Test elements are put into the view by hand, each after its parent has been expanded.
  fTree->AddToView(lFolderElement);
  fTree->SetStateInView(lFolderElement, vsExpanded, true);
  fTree->AddToView(lFileElement);
  ASSERT_TRUE(InView(lFileElement));

  // The rejection is by the fsIsRoot state: the folder is filtered out, the rest is empty, and the
  // command reports false instead of running on nothing.
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(saDelete)) << "the top folder alone is never deleted";
  fTree->SetStateInView(lFolderElement, vsSelected, true);
  ASSERT_EQ(fTree->GetSelectionCount(), 2);
  ASSERT_EQ(Current(), ObjectIdentity(lTopElement.get()));
  ASSERT_TRUE(Supports<IRootOperations>(lTopElement->GetRoot()));
  // Now two items are selected, and the top folder is dropped from them. The command runs for the
  // rest although the current element is the one dropped.
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(saDelete));
  EXPECT_EQ(fTree->CommandItems, QStringList{QStringLiteral("folder")});

  fTree->CommandItems.clear();
  // Pasting needs exactly one target, so it is refused rather than directed at one of the two.
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(saPaste)) << "two targets";
  // Leaves the file as the only selected item. The current element stays the top folder, so the
  // result also shows that the selection decides and not the current element.
  fTree->SetStateInView(lTopElement, vsSelected, false);
  fTree->SetStateInView(lFolderElement, vsSelected, false);
  fTree->SetStateInView(lFileElement, vsSelected, true);
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(saPaste));
  EXPECT_EQ(fTree->CommandItems, QStringList{QStringLiteral("folder")}) << "into the file's folder";
  // Headless no menu comes up, and asking for one is no error.
  EXPECT_FALSE(fTree->GetTreeView()->ShowContextMenu(QPoint()));
  EXPECT_NO_THROW(fTree->ShowContextMenu(QPoint()));
}

// ---- the view under the presenter -----------------------------------------------------------

// A window's view: the nodes in a headless store, the selection in an owner of its own (as
// an item model and its selection model keep them apart).
class TSelectionOwner : public TInterfacedObject, public virtual ITreeSelection
{
public:
  // Compares by identity, as the entry and the argument may be different interface pointers to the
  // same element.
  bool IsSelected(const Ref<IHierarchicalElement>& pElement) override
  {
    return std::any_of(fSelected.cbegin(), fSelected.cend(), [&](const Ref<IHierarchicalElement>& pSelected) {
      return ObjectIdentity(pSelected.get()) == ObjectIdentity(pElement.get());
    });
  }
  // Removes an entry for the element before adding it, so none is listed twice. The list keeps the
  // order of selection, and an element selected again moves to its end.
  void SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected) override
  {
    fSelected.removeIf([&](const Ref<IHierarchicalElement>& pEntry) {
      return ObjectIdentity(pEntry.get()) == ObjectIdentity(pElement.get());
    });
    if (pSelected)
      fSelected.append(pElement);
  }
  int SelectedCount() override { return int(fSelected.size()); }
  QList<Ref<IHierarchicalElement>> SelectedElements() override { return fSelected; }

private:
  QList<Ref<IHierarchicalElement>> fSelected;
};

class TWindowTreeView : public TInterfacedObject, public virtual IDirectoryTreeView
{
public:
  // Nodes and their states go to Store, the one state vsSelected goes to Owner. If a selection
  // slipped through to Store, the presenter and the window would each have their own idea of what
  // is selected.
  bool HasNode(const Ref<IHierarchicalElement>& pElement) override { return Store->HasNode(pElement); }
  void AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates) override
  {
    Store->AddNode(pElement, pStates);
  }
  QList<Ref<IHierarchicalElement>> RemoveNode(const Ref<IHierarchicalElement>& pElement) override
  {
    return Store->RemoveNode(pElement);
  }
  void Clear() override { Store->Clear(); }
  // The same split as in SetState; both have to agree on which state belongs to Owner.
  bool GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState) override
  {
    return pState == vsSelected ? Owner->IsSelected(pElement) : Store->GetState(pElement, pState);
  }
  void SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable) override
  {
    if (pState == vsSelected)
      Owner->SetSelected(pElement, pEnable);
    else
      Store->SetState(pElement, pState, pEnable);
  }
  int ChildCount(const Ref<IHierarchicalElement>& pElement) override { return Store->ChildCount(pElement); }
  QList<Ref<IHierarchicalElement>> Elements() override { return Store->Elements(); }
  Ref<ITreeSelection> Selection() override { return Ref<ITreeSelection>(Owner); }
  // Returns true for "shown", unlike the headless view, and keeps the point so that the test can
  // compare it.
  bool ShowContextMenu(const QPoint& pPoint) override
  {
    MenuPoints.append(pPoint);
    return true;
  }
  Ref<ITreeCanvas> Canvas() override { return nullptr; }
  QList<QPoint> MenuPoints;

  Ref<THeadlessDirectoryTreeView> Store = Make<THeadlessDirectoryTreeView>();
  Ref<TSelectionOwner> Owner = Make<TSelectionOwner>();
};

TEST_F(DirectoryTree, TheSelectionIsTheViewsSelectionOwnersAndTheNodesAreItsStores)
{
  const Ref<TWindowTreeView> lView = Make<TWindowTreeView>();
  // Replaced before a root arrives, so that all nodes are made in this view. A null view is
  // refused with an exception.
  fTree->SetTreeView(Ref<IDirectoryTreeView>(lView));
  EXPECT_THROW(fTree->SetTreeView(nullptr), EArgumentNilException);
  const Ref<TOperationsRoot> lRoot = Make<TOperationsRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lTop->SetValue(Own(vt_Folders), 2);
  const Ref<TTestElement> lA = lTop->Add(QStringLiteral("a"));
  const Ref<TTestElement> lB = lTop->Add(QStringLiteral("b"));
  fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  SettleTree(*fTree);
  const Ref<IHierarchicalElement> lTopElement(lTop.get());
  const Ref<IHierarchicalElement> lAElement(lA.get());
  const Ref<IHierarchicalElement> lBElement(lB.get());
  fTree->SetCurrentHierarchicalObject(lTopElement);
  fTree->SetStateInView(lTopElement, vsExpanded, true);
  fTree->AddToView(lAElement);
  fTree->AddToView(lBElement);

  // The nodes are the view's, the selection of the current element the owner's alone.
  EXPECT_EQ(lView->Store->Elements().size(), 3);
  EXPECT_EQ(lView->Store->ChildCount(lTopElement), 2);
  EXPECT_TRUE(lView->Owner->IsSelected(lTopElement));
  EXPECT_EQ(lView->Store->SelectedCount(), 0) << "the nodes keep no selection of their own";

  // The user selects in the window: the presenter answers and acts on that selection.
  lView->Owner->SetSelected(lTopElement, false);
  lView->Owner->SetSelected(lBElement, true);
  lView->Owner->SetSelected(lAElement, true);
  EXPECT_EQ(fTree->GetSelectionCount(), 2);
  EXPECT_TRUE(fTree->GetStateInView(lAElement, vsSelected));
  EXPECT_FALSE(fTree->GetStateInView(lTopElement, vsSelected));
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(saDelete));
  // In the order of selection: "b" was chosen before "a", though "a" has the earlier node.
  EXPECT_EQ(fTree->CommandItems, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

  // The window's view shows the context menu where it was asked for.
  fTree->ShowContextMenu(QPoint(12, 34));
  EXPECT_EQ(lView->MenuPoints, QList<QPoint>{QPoint(12, 34)});

  // A removed node leaves the store with everything below it.
  EXPECT_TRUE(fTree->RemoveFromView(lTopElement));
  EXPECT_TRUE(lView->Store->Elements().isEmpty());
}

TEST(HeadlessDirectoryTreeView, NodesKeepTheirStatesChildCountsAndOrderAndTheSelectionIsTheirs)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  const Ref<TTestElement> lA = lTop->Add(QStringLiteral("a"));
  const Ref<TTestElement> lA1 = lA->Add(QStringLiteral("a1"));
  const Ref<TTestElement> lB = lTop->Add(QStringLiteral("b"));
  const Ref<IHierarchicalElement> lTopElement(lTop.get()), lAElement(lA.get()), lA1Element(lA1.get()),
      lBElement(lB.get());
  const auto lNames = [](const QList<Ref<IHierarchicalElement>>& pElements) {
    QStringList lResult;
    for (const Ref<IHierarchicalElement>& lElement : pElements)
      lResult.append(lElement->GetObjectName());
    return lResult;
  };
  const Ref<THeadlessDirectoryTreeView> lView = Make<THeadlessDirectoryTreeView>();
  // Parents are added before their children, and "b" before "a", so the order of the nodes can be
  // told from an order by name. The states are a bit mask with one bit for each view state.
  for (const Ref<IHierarchicalElement>& lElement : {lTopElement, lBElement, lAElement, lA1Element})
    lView->AddNode(lElement, uint8_t(1u << vsVisible));
  // Added again with no states set. This must neither clear the visible bit nor make a second node
  // or count the child twice.
  lView->AddNode(lBElement, 0);
  EXPECT_EQ(lNames(lView->Elements()),
            (QStringList{QStringLiteral("/r"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a1")}));
  EXPECT_EQ(lView->ChildCount(lTopElement), 2);
  EXPECT_TRUE(lView->GetState(lBElement, vsVisible)) << "a second add keeps the node as it is";

  // One element is selected through the view's states and one through its selection object; here
  // both lead to the same place.
  lView->SetState(lA1Element, vsSelected, true);
  lView->Selection()->SetSelected(lTopElement, true);
  lView->SetState(lBElement, vsExpanded, true);
  // The top folder comes first although it was selected second: the selected elements follow the
  // order of the nodes, not that of the selection.
  EXPECT_EQ(lNames(lView->Selection()->SelectedElements()), (QStringList{QStringLiteral("/r"), QStringLiteral("a1")}));
  EXPECT_TRUE(lView->GetState(lA1Element, vsSelected));
  EXPECT_TRUE(lView->GetState(lBElement, vsExpanded));
  EXPECT_FALSE(lView->GetState(lAElement, vsExpanded));

  // Removes "a" together with "a1" below it and returns both, so the caller can clean up after
  // each of them.
  EXPECT_EQ(lNames(lView->RemoveNode(lAElement)).size(), 2);
  EXPECT_EQ(lNames(lView->Elements()), (QStringList{QStringLiteral("/r"), QStringLiteral("b")}));
  EXPECT_EQ(lView->ChildCount(lTopElement), 1);
  // "a1" was selected and is gone, which leaves the top folder.
  EXPECT_EQ(lView->Selection()->SelectedCount(), 1) << "the selection went with its node";
  // The element still exists in the model, but the selection is a state of its node, and without a
  // node there is nowhere to keep it.
  lView->SetSelected(lA1Element, true);
  EXPECT_EQ(lView->SelectedCount(), 1) << "an element without node is not selected";
  EXPECT_TRUE(lView->RemoveNode(lAElement).isEmpty());
}

// ---- the root's file operations and the progress factory ----------------------------------

// The operations registered for "recording:" roots: each run of a command, as its command
// and the names of its items.
class TRecordingRootOperations : public TInterfacedObject, public virtual IRootOperations
{
public:
  // The container calls it with a list of arguments; nothing in them is needed here.
  explicit TRecordingRootOperations(const QVariantList&) {}
  bool CheckIfValid(const Ref<IHierarchicalObject>&) override { return true; }
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval) override { return nullptr; }
  // A run becomes one line, for example "compress /r folder", so a test can compare command, items
  // and their order at once.
  void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation) override
  {
    QStringList lRun{pOperation.ToCommand()};
    for (const Ref<IHierarchicalObject>& lObject : pObjects)
      lRun.append(lObject->GetObjectName());
    Runs().append(lRun.join(QLatin1Char(' ')));
  }
  // Shared by all objects of the class, because the container creates them and the test has no
  // hold on the one that ran. The list outlives a test, so it is cleared before and after use.
  static QStringList& Runs()
  {
    static QStringList lRuns;
    return lRuns;
  }
};

// A root whose target has the protocol prefix pPrefix (its file operations come from the
// container under it).
class TPrefixedRoot : public TTestRoot
{
public:
  TPrefixedRoot(const QString& pPath, QString pPrefix)
      : TTestRoot(pPath)
      , fPrefix(std::move(pPrefix))
  {
  }
  // Only the column for the protocol prefix is answered here. It is the name under which the
  // container is asked for the file operations.
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    return pColumn == Own(vt_ProtocolPrefix) ? fPrefix : TTestRoot::GetFormattedString(pColumn);
  }

private:
  QString fPrefix;
};

// The tree without the test's stand-in for the file operations.
class TTreeWithRootOperations : public TDirectoryTreePresenter
{
public:
  using TDirectoryTreePresenter::InvokeRootOperation;
  using TDirectoryTreePresenter::SetCurrentHierarchicalObject;
  using TDirectoryTreePresenter::TDirectoryTreePresenter;
};

TEST_F(DirectoryTree, CommandsRunThroughTheOperationsTheContainerHasForTheRootsPrefix)
{
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::RegisterType<IRootOperations, TRecordingRootOperations>(QStringLiteral("recording:"));
  TQivGlobalContainer::Build();
  TRecordingRootOperations::Runs().clear();
  const Ref<TTreeWithRootOperations> lTree = Make<TTreeWithRootOperations>(
      Ref<IScanRoots>(fRoots), Ref<IPresenterManager<IHierarchicalElement>>(fManager), PresenterIDScantree);
  const Ref<TPrefixedRoot> lRoot = Make<TPrefixedRoot>(QStringLiteral("/r"), QStringLiteral("recording:"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lTop->SetValue(Own(vt_Folders), 1);
  const Ref<TTestElement> lFolder = lTop->Add(QStringLiteral("folder"));
  fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  SettleTree(*lTree);
  const Ref<IHierarchicalElement> lTopElement(lTop.get());
  const Ref<IHierarchicalElement> lFolderElement(lFolder.get());
  lTree->SetCurrentHierarchicalObject(lTopElement);
  lTree->SetStateInView(lTopElement, vsExpanded, true);
  lTree->AddToView(lFolderElement);
  // The top folder is selected already, being the current element, so two items are selected from
  // here on.
  lTree->SetStateInView(lFolderElement, vsSelected, true);

  // The selection is the same for both commands, but deleting leaves the top folder out while
  // "compress" receives it: the rule holds for the command, not for the selection.
  EXPECT_TRUE(lTree->InvokeCommandOnSelected(saDelete));
  EXPECT_TRUE(lTree->InvokeCommandOnSelected(TShellCommand(QStringLiteral("compress"))));
  EXPECT_EQ(TRecordingRootOperations::Runs(),
            (QStringList{TShellCommand(saDelete).ToCommand() + QStringLiteral(" folder"),
                         QStringLiteral("compress /r folder")}));

  // A target without file operations: the command is refused by name, nothing runs.
  const Ref<TPrefixedRoot> lBare = Make<TPrefixedRoot>(QStringLiteral("/bare"), QStringLiteral("none:"));
  try {
    lTree->InvokeRootOperation(Ref<IHierarchicalRoot>(lBare), {Ref<IHierarchicalObject>(lFolderElement)},
                               TShellCommand(QStringLiteral("compress")));
    // Unlike FAIL this does not leave the test, so the tree is still disposed below.
    ADD_FAILURE() << "no error for a target without file operations";
  } catch (const EInvalidOperation& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("compress"))) << lError.Message().toStdString();
  }
  EXPECT_EQ(TRecordingRootOperations::Runs().size(), 2);
  // The fixture knows only its own tree, so this one is disposed and settled here, before the
  // shared roots and manager go.
  lTree->Dispose();
  SettleTree(*lTree);
  TRecordingRootOperations::Runs().clear();
}

Ref<IQivProgressControl>& TreeProgressDialog()
{
  // Kept outside the test because the creator is a plain function and can't capture a local
  // variable. The static reference would outlive the test, so the test clears it at its end.
  static Ref<IQivProgressControl> lDialog;
  return lDialog;
}

Ref<IQivProgressControl> MakeTreeProgressDialog(QObject*, TProgressDialogOptions, uint32_t, const QString&)
{
  TreeProgressDialog() = Make<TDummyProgressControl>();
  return TreeProgressDialog();
}

TEST_F(DirectoryTree, TheProgressControlComesFromTheProcesssProgressFactory)
{
  RegisterProgressDialogCreator(&MakeTreeProgressDialog);
  const Ref<IQivProgressControl> lDialog = fTree->GetProgressControl();
  // Taken back before the first ASSERT. A failed ASSERT leaves the test at once, and the creator
  // would otherwise stay registered for the tests that follow.
  RegisterProgressDialogCreator(nullptr);
  ASSERT_TRUE(lDialog);
  EXPECT_EQ(ObjectIdentity(lDialog.get()), ObjectIdentity(TreeProgressDialog().get())) << "the registered dialog";
  // With no creator registered the tree must still get a control, and one of its own: the dialog
  // made before is not handed out again.
  const Ref<IQivProgressControl> lSilent = fTree->GetProgressControl();
  ASSERT_TRUE(lSilent);
  EXPECT_NE(ObjectIdentity(lSilent.get()), ObjectIdentity(lDialog.get())) << "a new silent control without a dialog";
  TreeProgressDialog() = nullptr;
}

TEST(DirectoryTreeRegistration, TheContainerMakesATreeForTheRootsAndManagerItIsGiven)
{
  TQivGlobalContainer::Finalize();
  // Registration lies between emptying and building the container, as for the other types
  // registered in these tests.
  RegisterDirectoryTreePresenter();
  TQivGlobalContainer::Build();
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<TTestView> lView = Make<TTestView>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lView.get());
  // The container takes untyped arguments, so roots and manager are wrapped as variants, in the
  // order in which the presenter's constructor expects them.
  const Ref<IDirectoryTreePresenter> lTree = TQivGlobalContainer::Resolve<IDirectoryTreePresenter>(
      QString(), {QVariant::fromValue(Ref<IScanRoots>(lRoots)),
                  QVariant::fromValue(Ref<IPresenterManager<IHierarchicalElement>>(lManager))});
  ASSERT_TRUE(lTree);
  EXPECT_EQ(ObjectIdentity(lTree->GetPresenterManager().get()), ObjectIdentity(lManager.get()));
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  // SettleTree needs the class, not the interface. The plain pointer stays valid until the end
  // because lTree holds the object, even after Dispose.
  const auto* lTreeObject = dynamic_cast<const TDirectoryTreePresenter*>(lTree.get());
  ASSERT_TRUE(lTreeObject);
  lRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  SettleTree(*lTreeObject);
  EXPECT_TRUE(lTree->GetStateInView(lRoot->GetRootFolder(), vsVisible)) << "it follows the roots list it was given";
  // The same order as in the fixture's TearDown, which this test doesn't have: tree, manager,
  // roots, then the queue, and the container last.
  lTree->Dispose();
  lManager->Dispose();
  lRoots->Dispose();
  SettleTree(*lTreeObject);
  TQivGlobalContainer::Finalize();
}

} // namespace
