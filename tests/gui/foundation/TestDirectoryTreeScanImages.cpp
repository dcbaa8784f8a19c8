// The scan's images in the directory tree: a root's top folder shows the scan's progress (or
// the paused picture) while its root scans, a folder in its scan or waiting for it carries
// the pending overlay, a finished one shows its plain picture; a placeholder of the
// comparison data, an item whose reading failed and a root that left items out carry their
// overlays; the presenter's notifications redraw the rows whose scan state changed.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/ThreadPool.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/gui/foundation/DirectoryTreeTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMap>
#include <QSignalSpy>
#include <QStyle>
#include <functional>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// A test root whose scan reports a progress (in millionths) and can be paused.
class TScanImageRoot : public TTestRoot, public virtual IPausable
{
public:
  using TTestRoot::ExcludeStates;
  using TTestRoot::IncludeStates;
  using TTestRoot::TTestRoot;

  // Answers the excluded and the progress column from the fields and hands any other column to
  // TTestRoot. The cases set the fields directly and read the row right after, with no
  // notification in between, so the image has to come from the root's values at the time of
  // reading.
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    if (pColumn == RootExcludedObjectsColumn)
      return Excluded;
    return pColumn == RootProgressColumn ? Progress : TTestRoot::GetPlainValue(pColumn);
  }
  bool GetPaused() override { return Paused; }
  void SetPaused(bool pValue) override { Paused = pValue; }

  // In millionths of the scan; -1 means that no progress is known yet, which a scanning root shows
  // with the same first frame as 0.
  int64_t Progress = -1;
  int64_t Excluded = 0;
  bool Paused = false;
};

// A folder that waits for the scan of a folder below it.
class TScanImageWaitingFolder : public TTestElement, public virtual IPending
{
public:
  using TTestElement::TTestElement;
  // The flag starts as true, so the folder waits without any arrangement. A case that clears it
  // relies on the loop setting it back before the next one.
  bool IsPending() override { return Waiting; }
  bool Waiting = true;
};

// Draws the decoration at 16 by 16 and brings it to one pixel format, because images of different
// formats do not compare equal even with the same pixels. An invalid decoration ends as a null
// image, which equals no drawn picture.
QImage PictureOf(const QVariant& pDecoration)
{
  return pDecoration.value<QIcon>().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The root's top folder with the rows "plain", "busy" and "waiting" in a model under the
// tester, shown in a view.
class DirectoryTreeScanImages : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fTop = fRoot->Folder();
    fTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
    fPlain = fTop->Add(QStringLiteral("plain"));
    fBusy = fTop->Add(QStringLiteral("busy"));
    fWaiting = Make<TScanImageWaitingFolder>(fRoot.get(), fTop.get(), QStringLiteral("waiting"));
    // The tester is attached while the model is still empty, so it watches the insertions below as
    // well. In Fatal mode a broken model rule ends the program instead of adding a failure.
    fTester =
        std::make_unique<QAbstractItemModelTester>(fModel.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    fModel->AttachView(&fView);
    // A node's view states travel as a bit mask in which the enum value is the bit number. The top
    // folder also gets vsExpandable; the three children do not.
    const uint8_t lStates = uint8_t((1u << vsVisible) | (1u << vsInitialized));
    fModel->AddNode(Ref<IHierarchicalElement>(fTop), uint8_t(lStates | (1u << vsExpandable)));
    for (const Ref<IHierarchicalElement>& lChild :
         {Ref<IHierarchicalElement>(fPlain), Ref<IHierarchicalElement>(fBusy), Ref<IHierarchicalElement>(fWaiting)})
      fModel->AddNode(lChild, lStates);
    fModel->SetState(Ref<IHierarchicalElement>(fTop), vsExpanded, true);
    // Without rows the cases could pass for the wrong reason: an invalid index has no data, and
    // ScanImage turns that into -1, the same answer as a row without an image.
    ASSERT_EQ(fModel->rowCount(Row(fTop)), 3);
  }
  void TearDown() override
  {
    // The tester goes before the view is detached. The detaching itself is needed because fView is
    // declared after fModel and so is destroyed before it, while the model was given a plain
    // pointer to the view.
    fTester.reset();
    fModel->AttachView(nullptr);
  }

  QModelIndex Row(const Ref<TTestElement>& pElement) { return fModel->IndexOf(Ref<IHierarchicalElement>(pElement)); }
  // The collection index the row shows for its scan; -1 for none.
  int ScanImage(const Ref<TTestElement>& pElement)
  {
    // An invalid variant would convert to 0, which could be taken for a collection index, so the
    // absence of an image is turned into -1 first.
    const QVariant lImage = Row(pElement).data(TDirectoryTreeModel::ScanImageRole);
    return lImage.isValid() ? lImage.toInt() : -1;
  }
  QImage Picture(const Ref<TTestElement>& pElement) { return PictureOf(Row(pElement).data(Qt::DecorationRole)); }

  Ref<TScanImageRoot> fRoot = Make<TScanImageRoot>(QStringLiteral("/scan"));
  Ref<TTestElement> fTop;
  Ref<TTestElement> fPlain;
  Ref<TTestElement> fBusy;
  Ref<TScanImageWaitingFolder> fWaiting;
  Ref<TDirectoryTreeModel> fModel = Make<TDirectoryTreeModel>();
  QTreeView fView;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

// One row of a case table. Arrange is only stored when the table is built and runs inside the
// loop, after the reset, so a case describes its changes from the tree at rest and not from what
// the case before it left.
struct TScanImageCase
{
  const char* Name;
  std::function<void()> Arrange;
  Ref<TTestElement> Row;
  int Expected; // -1: the row's plain picture
};

TEST_F(DirectoryTreeScanImages, ARowInItsScanShowsTheScansImageAndAFinishedOneItsPlainPicture)
{
  constexpr int cFirst = TQivResources::cFirstProgressIndex;
  // Returns a function for later use instead of changing the root at once, since the table is
  // built before the loop starts. The state and progress are copied into the inner lambda because
  // it outlives the call that makes it.
  const auto lScanning = [this](TRootStates pState, int64_t pProgress) {
    return [this, pState, pProgress] {
      fRoot->IncludeStates(pState);
      fRoot->Progress = pProgress;
    };
  };
  const Ref<TTestElement> lWaiting(fWaiting);
  // The expected frames fit progress * 15 / 1000000 rounded down, over 16 frames numbered from
  // cFirst: 250000 gives 3.75 and so frame 3, 500000 gives 7.5 and so frame 7, 1000000 gives frame
  // 15.
  const TScanImageCase lCases[] = {
      {"a root at the scan's start", lScanning(rsScanning, 0), fTop, cFirst},
      {"a root half way", lScanning(rsScanning, 500000), fTop, cFirst + 7},
      {"a root at the scan's end", lScanning(rsScanning, 1000000), fTop, cFirst + 15},
      {"a root without progress yet", lScanning(rsScanning, -1), fTop, cFirst},
      {"a root loading a comparison", lScanning(rsComparing, 250000), fTop, cFirst + 3},
      {"a paused root",
       [this] {
         // Same state and progress as the half-way case, so the paused picture has to win over
         // frame 7.
         fRoot->IncludeStates(rsScanning);
         fRoot->Progress = 500000;
         fRoot->Paused = true;
       },
       fTop, TQivResources::cPausedIndex},
      {"a root whose scan ended", [this] { fRoot->Progress = 1000000; }, fTop, -1},
      {"a folder being scanned", [this] { fBusy->ChangeFolderStatesInterlocked({fsScanning}, {}); }, fBusy,
       TQivResources::cPendingOverlayIndex},
      {"a folder whose scan ended",
       [this] {
         fBusy->ChangeFolderStatesInterlocked({fsScanning}, {});
         fBusy->ChangeFolderStatesInterlocked({}, {fsScanning});
       },
       fBusy, -1},
      {"a folder being removed while scanned",
       [this] {
         fBusy->ChangeFolderStatesInterlocked({fsScanning, fsRemoving}, {});
       },
       fBusy, -1},
      {"a folder waiting for a scan below it", [] {}, lWaiting, TQivResources::cPendingOverlayIndex},
      {"a folder that waits no more", [this] { fWaiting->Waiting = false; }, lWaiting, -1},
  };
  const QImage lFolder = PictureOf(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
  for (const TScanImageCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Every case from the tree at rest.
    fRoot->ExcludeStates(rsScanning | rsComparing);
    fRoot->Progress = -1;
    fRoot->Paused = false;
    // The removal case leaves both states behind. If fsRemoving stayed set, a later case that
    // scans this folder would show no overlay.
    fBusy->ChangeFolderStatesInterlocked({}, {fsScanning, fsRemoving});
    fWaiting->Waiting = true;
    lCase.Arrange();
    const Ref<TTestElement>& lRow = lCase.Row;
    EXPECT_EQ(ScanImage(lRow), lCase.Expected);
    if (lCase.Expected < 0)
      EXPECT_EQ(Picture(lRow), lFolder) << "the plain folder picture";
    else
      EXPECT_NE(Picture(lRow), lFolder) << "the scan's image on the row";
    // The rows that are not in the case keep their plain picture.
    EXPECT_EQ(ScanImage(fPlain), -1);
    EXPECT_EQ(Picture(fPlain), lFolder);
  }
}

TEST_F(DirectoryTreeScanImages, PlaceholdersErrorsAndRootsThatLeftItemsOutCarryTheirOverlays)
{
  // Asked for at run time, while the other indexes used here are constants. It must be at or past
  // cEntryCount, or it would share its number with a fixed entry and the map below, keyed by
  // index, would mix up two pictures.
  const int cFilter = TQivResources::Instance().GetFilterOverlayIndex();
  ASSERT_GE(cFilter, TQivResources::cEntryCount) << "the filter overlay is an entry of its own";
  EXPECT_EQ(TQivResources::Instance().GetFilterOverlayIndex(), cFilter) << "made once";
  // The cases with two causes fix the precedence: the pending overlay and the placeholder each win
  // over an error, and a running scan's progress wins over left-out items. On a root's top folder
  // an error text gives no overlay.
  const TScanImageCase lCases[] = {
      {"a placeholder of the comparison data",
       [this] { fBusy->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {}); }, fBusy,
       TQivResources::cComparisonPlaceholderIndex},
      {"a folder whose reading failed", [this] { fBusy->SetError(QStringLiteral("Access is denied")); }, fBusy,
       TQivResources::cErrorOverlayIndex},
      {"a folder being scanned whose reading failed",
       [this] {
         fBusy->SetError(QStringLiteral("Access is denied"));
         fBusy->ChangeFolderStatesInterlocked({fsScanning}, {});
       },
       fBusy, TQivResources::cPendingOverlayIndex},
      {"a placeholder whose reading failed",
       [this] {
         fBusy->SetError(QStringLiteral("Access is denied"));
         fBusy->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
       },
       fBusy, TQivResources::cComparisonPlaceholderIndex},
      {"a root that left one item out", [this] { fRoot->Excluded = 1; }, fTop, cFilter},
      {"a root that left nothing out", [] {}, fTop, -1},
      {"a scanning root that left items out",
       [this] {
         fRoot->Excluded = 3;
         fRoot->IncludeStates(rsScanning);
         fRoot->Progress = 0;
       },
       fTop, TQivResources::cFirstProgressIndex},
      {"a root's top folder with an error text", [this] { fTop->SetError(QStringLiteral("Access is denied")); }, fTop,
       -1},
  };
  const QImage lFolder = PictureOf(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
  // Holds one picture for each overlay index met so far. The placeholder case with an error comes
  // fourth, when the map holds the placeholder, error and pending pictures, so its picture must
  // equal the first and differ from the other two.
  QMap<int, QImage> lOverlaid; // by overlay
  for (const TScanImageCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fRoot->ExcludeStates(rsScanning | rsComparing);
    fRoot->Progress = -1;
    fRoot->Excluded = 0;
    fBusy->ChangeFolderStatesInterlocked({}, {fsScanning, fsIsDummyForComparison});
    fBusy->SetError(QString());
    fTop->SetError(QString());
    lCase.Arrange();
    EXPECT_EQ(ScanImage(lCase.Row), lCase.Expected);
    const QImage lPicture = Picture(lCase.Row);
    if (lCase.Expected < 0) {
      EXPECT_EQ(lPicture, lFolder) << "the plain folder picture";
      continue;
    }
    EXPECT_NE(lPicture, lFolder) << "the overlay on the row";
    // Each overlay looks different from the others, and the same wherever it shows.
    for (auto lOther = lOverlaid.cbegin(); lOther != lOverlaid.cend(); ++lOther)
      EXPECT_EQ(lPicture == lOther.value(), lOther.key() == lCase.Expected) << lOther.key();
    lOverlaid.insert(lCase.Expected, lPicture);
    EXPECT_EQ(ScanImage(fPlain), -1);
    EXPECT_EQ(Picture(fPlain), lFolder);
  }
}

TEST_F(DirectoryTreeScanImages, AScanningRootShowsTheProgressFrameOfTheImageCollection)
{
  fRoot->IncludeStates(rsScanning);
  fRoot->Progress = 500000;
  // The case table only shows that a scanning root's picture differs from the folder icon. Here it
  // is compared with the collection's own frame 7, for progress 500000, which also shows that the
  // frame stands alone and is not laid over the folder.
  TQivVirtualImageList* const lImages = TQivResources::Instance().GetImageListForSize(16);
  const QImage lFrame =
      lImages->Image(TQivResources::cFirstProgressIndex + 7).scaled(16, 16).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(Picture(fTop), lFrame);
}

TEST_F(DirectoryTreeScanImages, ATreeNodeThatChangedIsOneChangeRangeOverItsRow)
{
  QSignalSpy lChanged(fModel.get(), &QAbstractItemModel::dataChanged);
  fModel->NodeChanged(Ref<IHierarchicalElement>(fBusy));
  ASSERT_EQ(lChanged.count(), 1);
  const QModelIndex lFirst = lChanged.at(0).at(0).value<QModelIndex>();
  const QModelIndex lLast = lChanged.at(0).at(1).value<QModelIndex>();
  EXPECT_EQ(lFirst, Row(fBusy));
  EXPECT_EQ(lLast.row(), lFirst.row());
  // The range has to reach the last column, so that the whole row is redrawn whatever the number
  // of columns.
  EXPECT_EQ(lLast.column(), fModel->columnCount() - 1);
  // An element without a row changes nothing.
  const Ref<TTestElement> lElsewhere = Make<TTestElement>(fRoot.get(), nullptr, QStringLiteral("elsewhere"));
  fModel->NodeChanged(Ref<IHierarchicalElement>(lElsewhere));
  EXPECT_EQ(lChanged.count(), 1);
}

// The presenter over a tree control: its notifications redraw the rows.
class TScanImageTree : public TDirectoryTreePresenterVirtualTree
{
public:
  using TDirectoryTreePresenter::HandleElement;
  using TDirectoryTreePresenterVirtualTree::TDirectoryTreePresenterVirtualTree;
};

TEST(DirectoryTreeScanImagesInTheWindow, TheTreeRedrawsTheRowsOfAFolderAndARootWhenTheirScanMoves)
{
  TQivGlobalContainer::Build();
  const Ref<TManualDelayQueue> lQueue = Make<TManualDelayQueue>();
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<TTestView> lView = Make<TTestView>();
  lView->SetVisible(PresenterIDScantree, true);
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lView.get());
  const Ref<TScanImageRoot> lRoot = Make<TScanImageRoot>(QStringLiteral("/scan"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lTop->SetValue(Own(vt_Folders), 1);
  const Ref<TTestElement> lBusy = lTop->Add(QStringLiteral("busy"));
  lBusy->ChangeFolderStatesInterlocked({fsScanning}, {});
  TDirectoryTreeControl lControl;
  const Ref<TScanImageTree> lTree = Make<TScanImageTree>(
      &lControl, Ref<IScanRoots>(lRoots), Ref<IPresenterManager<IHierarchicalElement>>(lManager), PresenterIDScantree);
  lTree->SetDelayQueue(lQueue);
  const Ref<TDirectoryTreeModel> lModel = lTree->Model();
  QAbstractItemModelTester lTester(lModel.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lTree->AddToView(Ref<IHierarchicalElement>(lTop));
  lTree->SetStateInView(Ref<IHierarchicalElement>(lTop), vsExpanded, true);
  lTree->AddToView(Ref<IHierarchicalElement>(lBusy));
  ASSERT_TRUE(TreeWindowTest::SettleTree(*lTree, *lQueue));
  // The two indexes are kept to the end of the test. That works because from here on only states
  // change; no row is added, moved or removed.
  const QModelIndex lBusyRow = lModel->IndexOf(Ref<IHierarchicalElement>(lBusy));
  const QModelIndex lTopRow = lModel->IndexOf(Ref<IHierarchicalElement>(lTop));
  ASSERT_TRUE(lBusyRow.isValid());
  ASSERT_EQ(lBusyRow.data(TDirectoryTreeModel::ScanImageRole).toInt(), TQivResources::cPendingOverlayIndex);

  QSignalSpy lChanged(lModel.get(), &QAbstractItemModel::dataChanged);
  const auto lRedrawn = [&lChanged](const QModelIndex& pRow) {
    for (const QList<QVariant>& lSignal : std::as_const(lChanged))
      if (lSignal.at(0).value<QModelIndex>() == pRow)
        return true;
    return false;
  };
  // The folder's scan ends: its row loses the overlay and is drawn again.
  lBusy->ChangeFolderStatesInterlocked({}, {fsScanning});
  lTree->HandleElement(Ref<IHierarchicalElement>(lBusy), tvoFinished);
  EXPECT_TRUE(lRedrawn(lBusyRow));
  EXPECT_FALSE(lBusyRow.data(TDirectoryTreeModel::ScanImageRole).isValid());
  // Emptied between steps; otherwise the signal of the step before would satisfy the next check.
  lChanged.clear();
  lTree->HandleElement(Ref<IHierarchicalElement>(lBusy), tvoChanged);
  EXPECT_TRUE(lRedrawn(lBusyRow));
  // The root's scan moves on, then ends: the top folder's row is drawn again each time.
  lChanged.clear();
  lRoot->IncludeStates(rsScanning);
  lRoot->Progress = 500000;
  // The update is given the root, not its folder, and has to reach the top folder's row.
  lTree->UpdateElement(Ref<IHierarchicalRoot>(lRoot), tvoChanged);
  EXPECT_TRUE(lRedrawn(lTopRow));
  EXPECT_EQ(lTopRow.data(TDirectoryTreeModel::ScanImageRole).toInt(), TQivResources::cFirstProgressIndex + 7);
  lChanged.clear();
  lRoot->ExcludeStates(rsScanning);
  lTree->UpdateElement(Ref<IHierarchicalRoot>(lRoot), tvoFinished);
  EXPECT_TRUE(lRedrawn(lTopRow));
  EXPECT_FALSE(lTopRow.data(TDirectoryTreeModel::ScanImageRole).isValid());

  // The tree is disposed before the manager and the roots it was built on, and settled once more
  // so that its queued work is over before the container is finalised.
  lTree->Dispose();
  lManager->Dispose();
  lRoots->Dispose();
  EXPECT_TRUE(TreeWindowTest::SettleTree(*lTree, *lQueue));
  TQivGlobalContainer::Finalize();
}

} // namespace
