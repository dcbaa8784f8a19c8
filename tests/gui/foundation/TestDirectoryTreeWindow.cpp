// The directory tree in its window: the item model under QAbstractItemModelTester while a
// scan fills it and roots come and go, the keys of the tree control (Right and Left, typing
// to search), F2 renaming in place with the refused names, and the accessibility walk.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/DirectoryTreeTestSupport.h"
#include "tests/gui/foundation/DirectoryTreeWindowFixture.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace PresenterTest;

namespace {

using TTreeOnDisk = TreeWindowTest::TSampleTreeOnDisk;

// The helpers work on what the fixture provides: the control, the presenter that fills its model,
// and Settle, which the tests call before they look at the results of a change.
class DirectoryTreeWindow : public TreeWindowTest::TTreeWindowFixture
{
protected:
  // Reads the edit role, the text an editor would start from, so that names compare without the
  // value a tree row may show beside them.
  QString NameAt(const QModelIndex& pIndex) const { return pIndex.data(Qt::EditRole).toString(); }
  QString CurrentName() const { return NameAt(fControl->currentIndex()); }
  // The names of every row below pParent, sorted.
  QStringList RowNames(const QModelIndex& pParent) const
  {
    // Walks the rows the model has now: a folder whose children were never fetched has a row count
    // of 0 and adds only its own name. Duplicates stay in the list, so a row present twice is
    // noticed, while the sort means that the order of the rows is not checked.
    QStringList lNames;
    const Ref<TDirectoryTreeModel> lModel = fTree->Model();
    for (int lRow = 0; lRow < lModel->rowCount(pParent); ++lRow) {
      const QModelIndex lChild = lModel->index(lRow, 0, pParent);
      lNames += NameAt(lChild);
      lNames += RowNames(lChild);
    }
    lNames.sort();
    return lNames;
  }
  // Expands every folder the tree shows, level by level, through the control.
  void ExpandEverything()
  {
    TreeWindowTest::ExpandEveryFolder(*fTree, *fControl, [this] { Settle(); });
  }
};

// ---- the model under the tester -------------------------------------------------------------

TEST_F(DirectoryTreeWindow, TheModelStaysValidWhileAScanFillsItAndRootsComeAndGo)
{
  TTreeOnDisk lFirst;
  TTreeOnDisk lSecond;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lFirst.Path());
  ExpandEverything();
  const Ref<TDirectoryTreeModel> lModel = fTree->Model();
  ASSERT_EQ(lModel->rowCount(), 1);
  // RowNames sorts its result, so the expected list is written in sort order too; that needs the
  // root's name to sort before the bracket of the files node.
  EXPECT_EQ(RowNames(QModelIndex()),
            (QStringList{lRoot->GetRootFolder()->GetObjectName(), QStringLiteral("[1 Files]"), QStringLiteral("a1"),
                         QStringLiteral("a2"), QStringLiteral("alpha"), QStringLiteral("b1"), QStringLiteral("beta"),
                         QStringLiteral("gamma.dir")}))
      << "every folder expanded through the control brings its rows";
  const QModelIndex lTop = lModel->index(0, 0);
  QStringList lFolders;
  for (int lRow = 0; lRow < lModel->rowCount(lTop); ++lRow)
    lFolders.append(NameAt(lModel->index(lRow, 0, lTop)));
  lFolders.sort();
  EXPECT_EQ(lFolders, (QStringList{QStringLiteral("[1 Files]"), QStringLiteral("alpha"), QStringLiteral("beta"),
                                   QStringLiteral("gamma.dir")}));
  const QModelIndex lAlpha = RowOf(lFirst.Path(QStringLiteral("alpha")));
  ASSERT_TRUE(lAlpha.isValid());
  EXPECT_EQ(lModel->rowCount(lAlpha), 2) << "a1 and a2, fetched when alpha expanded";
  EXPECT_EQ(lAlpha.data(TDirectoryTreeModel::RawValueRole).toLongLong(), 100);

  const Ref<ScanTest::TScanRoot> lOther = ScannedRoot(lSecond.Path());
  EXPECT_EQ(lModel->rowCount(), 2);
  // The indexes taken above are not used from here on. A plain QModelIndex does not follow rows
  // that a rescan removes and adds, so the later checks ask the model again.
  ASSERT_TRUE(lRoot->ScanAndWait()) << "a rescan replaces the first root's rows";
  Settle();
  ExpandEverything();
  EXPECT_EQ(lModel->rowCount(), 2);
  fRoots->RemoveRoot(Ref<IHierarchicalRoot>(lRoot));
  Settle();
  EXPECT_EQ(lModel->rowCount(), 1);
  // Checks which root is left, since the count alone would also be right if the wrong one had
  // gone.
  EXPECT_EQ(lModel->index(0, 0).data(Qt::EditRole).toString(), lOther->GetRootFolder()->GetObjectName());
  fRoots->RemoveRoot(Ref<IHierarchicalRoot>(lOther));
  Settle();
  EXPECT_EQ(lModel->rowCount(), 0);
}

// A folder of thousands of sub-folders, the shape where a view's layout of the rows counts:
// the tester follows its expansion, selection, re-sort, collapse and rescan.
TEST_F(DirectoryTreeWindow, AWideFolderStaysValidWhenExpandedSortedSelectedAndRescanned)
{
  constexpr int cWide = 1000;
  // Names order the rows: the folders are all of one size.
  const std::shared_ptr<const TModelSettings> lSaved = TModelSettings::Current();
  // The settings are shared by the process and handed out as constant objects, so the test changes
  // a copy and makes that the current one.
  TModelSettings lByName = *lSaved;
  lByName.SortBy = Own(vt_Name);
  TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lByName));
  // Puts the saved settings back when the test ends, also when an ASSERT leaves it early. The
  // pointer is only there to be non-null, because unique_ptr does not call its deleter for null;
  // nothing is deleted.
  const std::unique_ptr<void, std::function<void(void*)>> lRestore(
      this, [lSaved](void*) { TModelSettings::SetCurrent(lSaved); });
  QTemporaryDir lScratch;
  const QString lPath = lScratch.path() + QStringLiteral("/wide");
  QStringList lNames;
  for (int lIndex = 0; lIndex < cWide; ++lIndex) {
    // Five digits with leading zeros, such as folder00007, make the order of the names the same as
    // the order of the numbers. lNames is therefore sorted already and can be compared with the
    // sorted result of RowNames.
    lNames.append(QStringLiteral("folder%1").arg(lIndex, 5, 10, QLatin1Char('0')));
    ASSERT_TRUE(QDir().mkpath(lPath + QLatin1Char('/') + lNames.last()));
  }
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lPath);
  const Ref<TDirectoryTreeModel> lModel = fTree->Model();
  ASSERT_EQ(lModel->rowCount(), 1);
  const QModelIndex lTop = lModel->index(0, 0);
  // Closing the folder first makes the expansion that follows a real one, whatever state the scan
  // left the folder in.
  fControl->collapse(lTop);
  Settle();
  fControl->expand(lTop);
  Settle();
  ASSERT_EQ(lModel->rowCount(lTop), cWide) << "every sub-folder has its row once";
  EXPECT_EQ(RowNames(lTop), lNames);

  // The rows in the tree's order, the current row kept.
  const QModelIndex lPicked = lModel->index(cWide / 2, 0, lTop);
  // The name is kept and not the index, because the sort may move the element to another row while
  // this plain index keeps its old row number.
  const QString lPickedName = NameAt(lPicked);
  fControl->setCurrentIndex(lPicked);
  fTree->SortDirectoryTree(lRoot->GetRootFolder(), false);
  Settle();
  // Strictly smaller, not smaller or equal, so the loop would also catch a name that stands twice.
  for (int lRow = 1; lRow < cWide; ++lRow)
    ASSERT_LT(NameAt(lModel->index(lRow - 1, 0, lTop)), NameAt(lModel->index(lRow, 0, lTop))) << lRow;
  EXPECT_EQ(CurrentName(), lPickedName) << "the current row follows its element through the sort";

  // A rescan after folders went: only the rest come back, each once.
  for (int lIndex = 0; lIndex < cWide; lIndex += 3)
    ASSERT_TRUE(QDir(lPath + QLatin1Char('/') + lNames.at(lIndex)).removeRecursively());
  // Of the indexes 0 to 999 those divisible by 3 are gone, 334 of them, which leaves 666 names,
  // still in sorted order.
  QStringList lLeft;
  for (int lIndex = 0; lIndex < cWide; ++lIndex)
    if (lIndex % 3 != 0)
      lLeft.append(lNames.at(lIndex));
  ASSERT_TRUE(lRoot->ScanAndWait());
  Settle();
  ExpandEverything();
  ASSERT_EQ(lModel->rowCount(), 1);
  EXPECT_EQ(lModel->rowCount(lModel->index(0, 0)), int(lLeft.size()));
  EXPECT_EQ(RowNames(lModel->index(0, 0)), lLeft);
}

// The view lays out the rows an expansion fetched as it expands the folder: straight after
// expand every row is in the view's order (also those of an open folder among them, when the
// folder is expanded again), nothing waits for a later layout.
TEST_F(DirectoryTreeWindow, AnExpansionShowsEveryRowItFetchedInTheViewsOrder)
{
  constexpr int cWide = 300;
  const std::shared_ptr<const TModelSettings> lSaved = TModelSettings::Current();
  TModelSettings lByName = *lSaved;
  lByName.SortBy = Own(vt_Name);
  TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lByName));
  const std::unique_ptr<void, std::function<void(void*)>> lRestore(
      this, [lSaved](void*) { TModelSettings::SetCurrent(lSaved); });
  QTemporaryDir lScratch;
  const QString lPath = lScratch.path() + QStringLiteral("/wide");
  for (int lIndex = 0; lIndex < cWide; ++lIndex)
    ASSERT_TRUE(QDir().mkpath(lPath + QStringLiteral("/folder%1").arg(lIndex, 3, 10, QLatin1Char('0'))));
  // The first folder by name gets three sub-folders, so that an open folder with rows of its own
  // stands at the very top of the list.
  for (const char* lInner : {"inner1", "inner2", "inner3"})
    ASSERT_TRUE(QDir().mkpath(lPath + QStringLiteral("/folder000/") + QLatin1String(lInner)));
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lPath);
  const Ref<TDirectoryTreeModel> lModel = fTree->Model();
  ASSERT_EQ(lModel->rowCount(), 1);
  const QModelIndex lTop = lModel->index(0, 0);
  fControl->collapse(lTop);
  Settle();
  fTree->SortDirectoryTree(lRoot->GetRootFolder(), true);
  Settle();
  // The rows below the top row as the view walks them, without any event in between.
  const auto lShown = [this, lTop] {
    // indexBelow follows the view's rows, including those of open folders, and returns an invalid
    // index after the last one. lShown therefore gives the order the user sees, while lModelOrder
    // lists one level of the model.
    QStringList lNames;
    for (QModelIndex lRow = fControl->indexBelow(lTop); lRow.isValid(); lRow = fControl->indexBelow(lRow))
      lNames += NameAt(lRow);
    return lNames;
  };
  const auto lModelOrder = [this, &lModel](const QModelIndex& pParent) {
    QStringList lNames;
    for (int lRow = 0; lRow < lModel->rowCount(pParent); ++lRow)
      lNames += NameAt(lModel->index(lRow, 0, pParent));
    return lNames;
  };

  fControl->expand(lTop);
  // No Settle between the expansion and the checks: the rows have to be there when expand returns.
  ASSERT_EQ(lModel->rowCount(lTop), cWide);
  const QStringList lFirst = lShown();
  EXPECT_EQ(lFirst, lModelOrder(lTop));
  EXPECT_EQ(fControl->indexBelow(fControl->model()->index(cWide - 1, 0, lTop)), QModelIndex());
  Settle();

  const QModelIndex lOpen = RowOf(lPath + QStringLiteral("/folder000"));
  ASSERT_TRUE(lOpen.isValid());
  fControl->expand(lOpen);
  Settle();
  ASSERT_EQ(lModel->rowCount(lOpen), 3);
  // Only the top folder is closed; folder000 keeps its expanded state below it, so the second
  // expansion has to bring back the rows of both levels.
  fControl->collapse(lTop);
  Settle();
  fControl->expand(lTop);
  QStringList lExpected = lModelOrder(lTop);
  // The first folder, then its 3 inner rows, then the other 299: 303 names in all. This holds only
  // while folder000 is row 0 in the model's order.
  lExpected = lExpected.mid(0, 1) + lModelOrder(lOpen) + lExpected.mid(1);
  EXPECT_EQ(lShown(), lExpected) << "the open folder's rows follow it";
  Settle();
  EXPECT_EQ(lShown(), lExpected);
}

// A fetch asked for while the model announces inserted rows (a view that lays itself out as
// it hears of them and fetches an expanded folder's rows) follows that announcement: a
// change begun inside it would reach the listeners after this one in the wrong order, which
// the model tester sees as a change while another is in flight.
TEST_F(DirectoryTreeWindow, AFetchAskedForWhileRowsAreAnnouncedFollowsTheAnnouncement)
{
  TTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const auto lFolder = [&](const Ref<IHierarchicalElement>& pParent, const char* pName) {
    return pParent->GetSubFolder(QString::fromUtf8(pName), false, {htFolder});
  };
  const Ref<IHierarchicalElement> lAlpha = lFolder(lTop, "alpha");
  const Ref<IHierarchicalElement> lBeta = lFolder(lTop, "beta");
  ASSERT_TRUE(lAlpha && lBeta);
  // A view state's enum value is the number of its bit in the mask that AddNode and AddChildNodes
  // take.
  const auto lBit = [](TViewState pState) { return uint8_t(1u << unsigned(pState)); };
  const uint8_t lFolderStates = uint8_t(lBit(vsVisible) | lBit(vsExpandable));

  // A model of its own, apart from the fixture's, lets the test decide what is fetched and connect
  // its listeners before the tester.
  const Ref<TDirectoryTreeModel> lModel = Make<TDirectoryTreeModel>();
  QTreeView lView;
  lModel->AttachView(&lView);
  lModel->AddNode(lTop, lFolderStates);
  // Not constant, because AddChildNodes takes the list over and leaves it empty; the states are
  // matched to the children by position.
  QList<Ref<IHierarchicalElement>> lTopChildren{lAlpha, lBeta};
  const std::vector<uint8_t> lTopStates{lFolderStates, lFolderStates};
  lModel->AddChildNodes(lTop.get(), lTopChildren, lTopStates);
  // Fetches the top level only. The rows of alpha and beta given afterwards then wait, since
  // neither folder has been fetched.
  lModel->fetchMore(lModel->IndexOf(lTop));
  QList<Ref<IHierarchicalElement>> lInAlpha{lFolder(lAlpha, "a1"), lFolder(lAlpha, "a2")};
  QList<Ref<IHierarchicalElement>> lInBeta{lFolder(lBeta, "b1")};
  ASSERT_TRUE(lInAlpha.at(0) && lInAlpha.at(1) && lInBeta.at(0));
  lModel->AddChildNodes(lAlpha.get(), lInAlpha, {lBit(vsVisible), lBit(vsVisible)});
  lModel->AddChildNodes(lBeta.get(), lInBeta, {lBit(vsVisible)});
  // The index stays right while alpha's rows come in, as they are inserted below alpha and not
  // beside beta.
  const QModelIndex lBetaRow = lModel->IndexOf(lBeta);
  ASSERT_TRUE(lModel->canFetchMore(lBetaRow));

  // A listener before the tester fetches beta's rows as it hears of alpha's.
  bool lInListener = false;
  // Set when an insertion begins while the listener is still running, that is, when the model
  // answers the fetch inside its own announcement instead of after it.
  bool lNested = false;
  bool lAsked = false;
  QObject::connect(lModel.get(), &QAbstractItemModel::rowsAboutToBeInserted, lModel.get(), [&] {
    if (lInListener)
      lNested = true;
  });
  // Qt calls slots in the order of their connection. This listener is connected before the tester,
  // so an insertion nested in it would reach the tester before the one that caused it.
  QObject::connect(lModel.get(), &QAbstractItemModel::rowsInserted, lModel.get(), [&] {
    // Only the first announcement asks for the fetch; the one for beta's own rows, and any other,
    // returns here.
    if (std::exchange(lAsked, true))
      return;
    lInListener = true;
    lModel->fetchMore(lBetaRow);
    lInListener = false;
  });
  // Warning and not Fatal, so that a broken order is reported while the expectations below still
  // run and name the cause.
  QAbstractItemModelTester lTester(lModel.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  QSignalSpy lInserted(lModel.get(), &QAbstractItemModel::rowsInserted);
  lModel->fetchMore(lModel->IndexOf(lAlpha));
  EXPECT_TRUE(lAsked);
  EXPECT_FALSE(lNested) << "beta's rows were inserted while alpha's were announced";
  // Beta's rows follow from the event loop.
  while (lModel->rowCount(lBetaRow) == 0 && lInserted.wait(5000)) {
  }
  // The loop ends when beta has its row or when 5 seconds pass without an insertion, so this line
  // is what reports a postponed fetch that never ran.
  EXPECT_EQ(lModel->rowCount(lBetaRow), 1);
  EXPECT_EQ(lModel->rowCount(lModel->IndexOf(lAlpha)), 2);
  EXPECT_TRUE(lModel->IsConsistent());
}

// A folder's first fill handed over as the listing's own list: the children become the
// folder's rows in their order with their states, nil entries left out, the list taken.
// Below a folder the view has not fetched they wait (its button shows); below a fetched
// one they enter the model as one insert range.
TEST_F(DirectoryTreeWindow, AFirstFillTakesTheListedChildrenAsOneRunOfRows)
{
  TTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  QList<Ref<IHierarchicalElement>> lListed;
  const Ref<IEnumerable<Ref<IHierarchicalElement>>> lEnumerable =
      Supports<IEnumerable<Ref<IHierarchicalElement>>>(lTop);
  ASSERT_TRUE(lEnumerable);
  for (const Ref<IEnumerator<Ref<IHierarchicalElement>>> lWalk = lEnumerable->GetEnumerator(); lWalk->MoveNext();)
    lListed.append(lWalk->GetCurrent());
  // The checks further down need a first child, a last one and another at index 1 to remove.
  ASSERT_GE(lListed.size(), 3);
  const auto lBit = [](TViewState pState) { return uint8_t(1u << unsigned(pState)); };

  // With a nil entry the rows are added one by one; without, the listing becomes the rows.
  for (const auto& [lFetchedFirst, lWithNil] :
       {std::pair{false, true}, std::pair{true, true}, std::pair{false, false}, std::pair{true, false}}) {
    SCOPED_TRACE(lFetchedFirst ? "fetched folder" : "folder not fetched");
    SCOPED_TRACE(lWithNil ? "with a nil entry" : "without a nil entry");
    const Ref<TDirectoryTreeModel> lModel = Make<TDirectoryTreeModel>();
    QTreeView lView;
    lModel->AttachView(&lView);
    // The tester fetches what it can: below a folder left unfetched it comes after the fill.
    const auto lAttachTester = [&lModel] {
      return std::make_unique<QAbstractItemModelTester>(lModel.get(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    };
    std::unique_ptr<QAbstractItemModelTester> lTester = lFetchedFirst ? lAttachTester() : nullptr;
    lModel->AddNode(lTop, uint8_t(lBit(vsVisible) | lBit(vsExpandable)));
    const QModelIndex lTopRow = lModel->IndexOf(lTop);
    ASSERT_TRUE(lTopRow.isValid());
    if (lFetchedFirst) {
      // Fetching while the folder is still empty marks it as fetched, so the children added later
      // belong to rows the view already asked for.
      lModel->fetchMore(lTopRow);
      ASSERT_FALSE(lModel->canFetchMore(lTopRow));
    }
    // Perhaps a nil entry among them, and every other child expandable.
    QList<Ref<IHierarchicalElement>> lChildren = lListed;
    // The nil entry goes in at index 1 and moves the later children back by one. lListed itself
    // stays whole for the comparisons, as only the copy is handed over.
    if (lWithNil)
      lChildren.insert(1, Ref<IHierarchicalElement>());
    std::vector<uint8_t> lStates;
    // There is one state for each list entry, the nil one included, because states and children
    // are matched by index. Even positions are expandable.
    for (qsizetype lIndex = 0; lIndex < lChildren.size(); ++lIndex)
      lStates.push_back(uint8_t(lBit(vsVisible) | (lIndex % 2 == 0 ? lBit(vsExpandable) : 0)));
    QSignalSpy lInserted(lModel.get(), &QAbstractItemModel::rowsInserted);
    lModel->AddChildNodes(lTop.get(), lChildren, lStates);
    EXPECT_TRUE(lChildren.isEmpty()) << "the list is taken";
    // ChildCount includes children that are still waiting, while rowCount further down is 0 for
    // them; the nil entry is counted in neither.
    EXPECT_EQ(lModel->ChildCount(lTop), int(lListed.size()));
    EXPECT_EQ(lInserted.count(), 0) << "no signal while the rows are added";
    if (lFetchedFirst) {
      // The insertion is collected and sent here as one range, from row 0 to the last child,
      // instead of one signal per child.
      lModel->FlushPending();
      ASSERT_EQ(lInserted.count(), 1);
      EXPECT_EQ(lInserted.at(0).at(0).value<QModelIndex>(), lTopRow);
      EXPECT_EQ(lInserted.at(0).at(1).toInt(), 0);
      EXPECT_EQ(lInserted.at(0).at(2).toInt(), int(lListed.size()) - 1);
    } else {
      EXPECT_EQ(lModel->rowCount(lTopRow), 0) << "they wait for the fetch";
      EXPECT_TRUE(lModel->hasChildren(lTopRow));
      ASSERT_TRUE(lModel->canFetchMore(lTopRow));
      lTester = lAttachTester();
      // The tester may have fetched the rows while it was being attached, so the fetch is asked
      // for only if it is still open. Either way there is one insertion.
      if (lModel->canFetchMore(lTopRow))
        lModel->fetchMore(lTopRow);
      EXPECT_EQ(lInserted.count(), 1);
    }
    // What the tester fetched while it heard of the rows follows that announcement, from the
    // events the model posted.
    QCoreApplication::processEvents();
    ASSERT_EQ(lModel->rowCount(lTopRow), int(lListed.size()));
    for (qsizetype lIndex = 0; lIndex < lListed.size(); ++lIndex) {
      const QModelIndex lRow = lModel->index(int(lIndex), 0, lTopRow);
      // Compares the identity of the objects and not the interface pointers, since one object can
      // be reached through different pointers for its different interfaces.
      EXPECT_EQ(ObjectIdentity(lModel->ElementOf(lRow).get()), ObjectIdentity(lListed.at(lIndex).get())) << lIndex;
      EXPECT_EQ(lModel->IndexOf(lListed.at(lIndex)), lRow) << lIndex;
      // The list's entry after the nil one is its index + 1.
      const qsizetype lInList = lIndex == 0 || !lWithNil ? lIndex : lIndex + 1;
      // The child at index 1 of the listing shows the difference: with the nil entry before it, it
      // was entry 2 and became expandable; without, it was entry 1 and did not.
      EXPECT_EQ(lModel->GetState(lListed.at(lIndex), vsExpandable), lInList % 2 == 0) << lIndex;
      EXPECT_TRUE(lModel->GetState(lListed.at(lIndex), vsVisible)) << lIndex;
      // No child may offer a fetch, not even one marked expandable, since no nodes were added
      // below them.
      EXPECT_FALSE(lModel->canFetchMore(lRow)) << lIndex;
    }
    EXPECT_TRUE(lModel->IsConsistent());

    // The rows keep the order they were added in through a later row, a removal from the
    // middle and a sort, and so does the selection.
    const Ref<IHierarchicalElement> lLate = lTop->GetSubFolder(QStringLiteral("late"), true, {htFolder});
    ASSERT_TRUE(lLate);
    lModel->AddNode(lLate, lBit(vsVisible));
    lModel->FlushPending();
    // The result lists what was removed, the row itself and whatever stood below it, so there is
    // at least one.
    ASSERT_TRUE(lModel->RemoveNode(lListed.at(1)).size() >= 1);
    // Sorts in descending order of the names, to set the order of the rows apart from the order in
    // which the elements were added.
    lModel->SortChildren(
        lTop,
        [](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
          return pLeft->GetObjectName() > pRight->GetObjectName();
        },
        false);
    // Elements has to keep the order of adding in spite of the sort: the top folder, the listed
    // children without the removed one, then the late one.
    QList<IInterface*> lExpected{ObjectIdentity(lTop.get())};
    for (qsizetype lIndex = 0; lIndex < lListed.size(); ++lIndex)
      if (lIndex != 1)
        lExpected.append(ObjectIdentity(lListed.at(lIndex).get()));
    lExpected.append(ObjectIdentity(lLate.get()));
    QList<IInterface*> lInOrder;
    for (const Ref<IHierarchicalElement>& lElement : lModel->Elements())
      lInOrder.append(ObjectIdentity(lElement.get()));
    EXPECT_EQ(lInOrder, lExpected);
    QStringList lNames;
    for (int lRow = 0; lRow < lModel->rowCount(lTopRow); ++lRow)
      lNames.append(lModel->ElementOf(lModel->index(lRow, 0, lTopRow))->GetObjectName());
    EXPECT_EQ(lNames.size(), lListed.size());
    EXPECT_TRUE(lNames.contains(QStringLiteral("late")));
    EXPECT_TRUE(std::is_sorted(lNames.begin(), lNames.end(), std::greater<QString>()))
        << lNames.join(u',').toStdString();
    // Selected in the reverse of the order expected back: late, last, first goes in, and first,
    // last, late comes out, so the result follows the order of adding and not of selecting.
    lModel->SetSelected(lLate, true);
    lModel->SetSelected(lListed.last(), true);
    lModel->SetSelected(lListed.first(), true);
    const QList<Ref<IHierarchicalElement>> lSelected = lModel->SelectedElements();
    ASSERT_EQ(lSelected.size(), 3);
    EXPECT_EQ(ObjectIdentity(lSelected.at(0).get()), ObjectIdentity(lListed.first().get()));
    EXPECT_EQ(ObjectIdentity(lSelected.at(1).get()), ObjectIdentity(lListed.last().get()));
    EXPECT_EQ(ObjectIdentity(lSelected.at(2).get()), ObjectIdentity(lLate.get()));
    EXPECT_TRUE(lModel->IsConsistent());
    // lView is declared after lModel and is destroyed before it at the end of each pass, so the
    // tester goes and the view is detached first.
    lTester.reset();
    lModel->AttachView(nullptr);
  }
}

// Rows that come to a folder after one of its rows was looked up (the lookup then grows
// with them, several times over) are each found at their place, and so are the old ones;
// after a removal moved the rows, every row is found again at its new place.
TEST_F(DirectoryTreeWindow, RowsAddedAfterALookupAreFoundWhereTheyAre)
{
  TTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<TDirectoryTreeModel> lModel = fTree->Model();
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  fControl->expand(lModel->IndexOf(lTop));
  Settle();
  const QModelIndex lTopRow = lModel->IndexOf(lTop);
  const int lBefore = lModel->rowCount(lTopRow);
  ASSERT_GT(lBefore, 0);
  const Ref<IHierarchicalElement> lFirst = lModel->ElementOf(lModel->index(0, 0, lTopRow));
  ASSERT_TRUE(lModel->HasNode(lFirst)) << "the folder's rows are looked up from here on";

  QList<Ref<IHierarchicalElement>> lAdded;
  // Added one at a time after the lookup above, so an existing lookup has to grow and is not
  // simply built once over the finished level.
  for (int lIndex = 0; lIndex < 200; ++lIndex) {
    lAdded.append(lTop->GetSubFolder(QStringLiteral("new%1").arg(lIndex), true, {htFolder}));
    ASSERT_TRUE(lAdded.last());
    lModel->AddNode(lAdded.last(), uint8_t(1u << unsigned(vsVisible)));
  }
  Settle();
  ASSERT_EQ(lModel->rowCount(lTopRow), lBefore + int(lAdded.size()));
  for (const Ref<IHierarchicalElement>& lElement : std::as_const(lAdded)) {
    const QModelIndex lRow = lModel->IndexOf(lElement);
    ASSERT_TRUE(lRow.isValid()) << lElement->GetObjectName().toStdString();
    EXPECT_EQ(lRow.parent(), lTopRow);
    EXPECT_EQ(ObjectIdentity(lModel->ElementOf(lRow).get()), ObjectIdentity(lElement.get()));
  }
  EXPECT_EQ(lModel->IndexOf(lFirst).row(), 0);

  // Counted before the removal, because the children leave the model together with their folder.
  const int lBelowFirst = lModel->ChildCount(lFirst);
  EXPECT_EQ(lModel->RemoveNode(lFirst).size(), 1 + lBelowFirst);
  Settle();
  EXPECT_FALSE(lModel->HasNode(lFirst));
  const auto lEveryRowIsFoundWhereItIs = [&] {
    // Goes from row to element and back to the index. A lookup that kept old positions after a
    // removal would return a neighbour's row for everything behind the gap.
    for (int lRow = 0; lRow < lModel->rowCount(lTopRow); ++lRow) {
      const QModelIndex lIndex = lModel->index(lRow, 0, lTopRow);
      EXPECT_EQ(lModel->IndexOf(lModel->ElementOf(lIndex)), lIndex) << lRow;
    }
  };
  lEveryRowIsFoundWhereItIs();
  // More removals, from the end, the middle and the start, each with the level looked up
  // before and after it.
  int lRows = lModel->rowCount(lTopRow);
  // These are positions in lAdded and not row numbers. lAdded no longer changes, so they keep
  // naming the same folders while the rows move up after a removal.
  for (const qsizetype lIndex : {qsizetype(199), qsizetype(100), qsizetype(0), qsizetype(101), qsizetype(150),
                                 qsizetype(3), qsizetype(198), qsizetype(57)}) {
    SCOPED_TRACE(lIndex);
    const Ref<IHierarchicalElement>& lGone = lAdded.at(lIndex);
    ASSERT_TRUE(lModel->HasNode(lGone));
    EXPECT_EQ(lModel->RemoveNode(lGone).size(), 1);
    EXPECT_FALSE(lModel->HasNode(lGone));
    EXPECT_EQ(lModel->rowCount(lTopRow), --lRows);
    lEveryRowIsFoundWhereItIs();
  }
  EXPECT_TRUE(lModel->IsConsistent());
}

// ---- keys -----------------------------------------------------------------------------------

TEST_F(DirectoryTreeWindow, RightAndLeftExpandGoDownCollapseAndGoUp)
{
  TTreeOnDisk lDisk;
  ScannedRoot(lDisk.Path());
  const QModelIndex lBeta = RowOf(lDisk.Path(QStringLiteral("beta")));
  ASSERT_TRUE(lBeta.isValid());
  fControl->setFocus();
  fControl->setCurrentIndex(lBeta);
  // The key sequence starts from a closed folder; if beta were open, the first Right would go down
  // instead of expanding.
  ASSERT_FALSE(fControl->isExpanded(lBeta));
  QTest::keyClick(fControl.get(), Qt::Key_Right);
  Settle();
  EXPECT_TRUE(fControl->isExpanded(lBeta)) << "Right expands a closed folder";
  EXPECT_EQ(CurrentName(), QStringLiteral("beta"));
  QTest::keyClick(fControl.get(), Qt::Key_Right);
  EXPECT_EQ(CurrentName(), QStringLiteral("b1")) << "Right on an open folder goes to its first child";
  QTest::keyClick(fControl.get(), Qt::Key_Left);
  EXPECT_EQ(CurrentName(), QStringLiteral("beta")) << "Left on a closed row goes to the parent";
  // The same key as before with another result: b1 had nothing to close, so Left went up, whereas
  // beta is open and is closed.
  QTest::keyClick(fControl.get(), Qt::Key_Left);
  EXPECT_FALSE(fControl->isExpanded(lBeta)) << "Left collapses an open folder";
  EXPECT_FALSE(fTree->GetStateInView(fTree->GetCurrentHierarchicalObject(), vsExpanded));
}

TEST_F(DirectoryTreeWindow, TypingFindsTheNextRowWhoseNameBeginsWithTheText)
{
  TTreeOnDisk lDisk;
  ScannedRoot(lDisk.Path());
  const QModelIndex lAlpha = RowOf(lDisk.Path(QStringLiteral("alpha")));
  fControl->setFocus();
  fControl->setCurrentIndex(lAlpha);
  struct TCase
  {
    const char* Typed;
    const char* Expected;
  };
  // The order of the cases matters. The capitals in ALP show that case does not count, and that
  // case expands alpha afterwards, which gives a2 the row the last case looks for.
  const TCase lCases[] = {{"g", "gamma.dir"}, {"be", "beta"}, {"ALP", "alpha"}, {"a2", "a2"}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Typed);
    // A pause longer than the input interval starts a new search.
    fControl->keyboardSearch(QString());
    QTest::keyClicks(fControl.get(), QString::fromUtf8(lCase.Typed));
    EXPECT_EQ(CurrentName(), QString::fromUtf8(lCase.Expected));
    if (QString::fromUtf8(lCase.Expected) == QStringLiteral("alpha"))
      fControl->expand(fControl->currentIndex());
    Settle();
  }
}

// ---- F2 ---------------------------------------------------------------------------------------

TEST_F(DirectoryTreeWindow, F2RenamesInPlaceAndTheEditorStartsWithTheWholeFolderName)
{
  TTreeOnDisk lDisk;
  ScannedRoot(lDisk.Path());
  const QModelIndex lRow = RowOf(lDisk.Path(QStringLiteral("gamma.dir")));
  ASSERT_TRUE(lRow.isValid());
  fControl->setFocus();
  // No row is made current here, so the test relies on RowOf leaving the row it found as the
  // current one; F2 acts on that.
  QTest::keyClick(fControl.get(), Qt::Key_F2);
  auto* lEdit = fControl->findChild<QLineEdit*>();
  ASSERT_TRUE(lEdit) << "F2 opens the name editor";
  EXPECT_EQ(lEdit->selectedText(), QStringLiteral("gamma.dir")) << "a folder's name is selected whole";
  lEdit->setText(QStringLiteral("delta.dir"));
  QTest::keyClick(lEdit, Qt::Key_Return);
  Settle();
  // Checked on the disk and not in the model, as the rename has to reach the folder itself.
  EXPECT_EQ(lDisk.Entries(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("delta.dir"),
                                          QStringLiteral("report.txt")}));
}

TEST_F(DirectoryTreeWindow, F2OnAFileSelectsTheNameWithoutItsExtensionAndTypingKeepsIt)
{
  TSettingsScope lScope([](TModelSettings& pSettings) {
    pSettings.FilesInTree = true;
    pSettings.ScreenIncludedObjectTypes.Include(htFile);
  });
  TTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<IFolderData> lTop = Supports<IFolderData>(lRoot->GetRootFolder());
  ASSERT_TRUE(lTop && lTop->GetFilesNode());
  const Ref<IHierarchicalElement> lFiles(lTop->GetFilesNode().get());
  // The files of a node are read when asked for.
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFill = lFiles->GetEnumeratorFiltered(
      TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFileCollection, htFile}, nullptr));
  ASSERT_TRUE(lFill && lFill->GetValue());
  fControl->expand(fTree->Model()->IndexOf(lFiles));
  Settle();
  const QModelIndex lFilesRow = fTree->Model()->IndexOf(lFiles);
  ASSERT_EQ(fTree->Model()->rowCount(lFilesRow), 1);
  const QModelIndex lFile = fTree->Model()->index(0, 0, lFilesRow);
  ASSERT_EQ(NameAt(lFile), QStringLiteral("report.txt"));
  fControl->setFocus();
  fControl->selectionModel()->setCurrentIndex(lFile, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(fControl.get(), Qt::Key_F2);
  auto* lEdit = fControl->findChild<QLineEdit*>();
  ASSERT_TRUE(lEdit);
  EXPECT_EQ(lEdit->selectedText(), QStringLiteral("report"));
  // The keys replace only the selected part: report becomes summary and .txt stays, which gives
  // summary.txt.
  QTest::keyClicks(lEdit, QStringLiteral("summary"));
  QTest::keyClick(lEdit, Qt::Key_Return);
  Settle();
  EXPECT_EQ(lDisk.Entries(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma.dir"),
                                          QStringLiteral("summary.txt")}));
}

TEST_F(DirectoryTreeWindow, ARefusedNameShowsWhyAndRenamesNothing)
{
  TTreeOnDisk lDisk;
  ScannedRoot(lDisk.Path());
  const QStringList lBefore = lDisk.Entries();
  // The limit counts bytes, not characters. With a NAME_MAX of 255 this is 127 + 1 = 128
  // characters, which would fit, but 256 bytes in UTF-8, which do not.
  const QString lLong = QString(NAME_MAX / 2 + 1, QChar(0xE9)); // two bytes each: one over
  struct TCase
  {
    QString Name;
    QString Why;
  };
  const QList<TCase> lCases = {
      {QStringLiteral(".."), QStringLiteral("reserved")},
      {QStringLiteral("."), QStringLiteral("reserved")},
      {QStringLiteral("a/b"), QStringLiteral("\"/\"")},
      {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("NUL")},
      {lLong, QString::number(NAME_MAX)},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Why.toStdString());
    // Looked up again in each pass under its old name, which works only as long as none of the
    // refused names was applied.
    const QModelIndex lRow = RowOf(lDisk.Path(QStringLiteral("beta")));
    ASSERT_TRUE(lRow.isValid());
    fControl->setFocus();
    QTest::keyClick(fControl.get(), Qt::Key_F2);
    auto* lEdit = fControl->findChild<QLineEdit*>();
    ASSERT_TRUE(lEdit);
    lEdit->setText(lCase.Name);
    QString lShown;
    // Set up before the Return that brings up the message, because a modal window holds the key
    // event until it is closed. The labels are read while the window is open.
    const auto lAnswer = AnswerNextModalWindow({TKeyPress{Qt::Key_Return}}, [&](QWidget* pWindow) {
      for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
        lShown += lLabel->text() + QLatin1Char('\n');
    });
    QTest::keyClick(lEdit, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(lShown.contains(QStringLiteral("\"beta\" cannot be renamed."))) << lShown.toStdString();
    EXPECT_TRUE(lShown.contains(lCase.Why)) << lShown.toStdString();
    EXPECT_EQ(lDisk.Entries(), lBefore);
    EXPECT_EQ(lDisk.Entries(QStringLiteral("beta")), QStringList{QStringLiteral("b1")});
  }
}

// ---- expand to level, find in tree -------------------------------------------------------

TEST_F(DirectoryTreeWindow, ExpandToLevelOpensTheFoldersWithSubFoldersAndClosesTheRest)
{
  TTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  fTree->SetStateInView(lTop, vsExpanded, false);
  Settle();
  fTree->ExpandToLevel(lTop, TRecursionLevel::Full());
  Settle();
  const auto lExpanded = [&](const QString& pRelative) {
    const Ref<IHierarchicalElement> lElement =
        pRelative.isEmpty() ? lTop : Ref<IHierarchicalElement>(lTop->GetSubFolder(pRelative, false, {htFolder}));
    return lElement && fControl->isExpanded(fTree->Model()->IndexOf(lElement));
  };
  EXPECT_TRUE(lExpanded(QString()));
  EXPECT_TRUE(lExpanded(QStringLiteral("alpha")));
  EXPECT_TRUE(lExpanded(QStringLiteral("beta")));
  EXPECT_FALSE(lExpanded(QStringLiteral("gamma.dir"))) << "a folder without sub-folders stays closed";
  EXPECT_EQ(
      RowNames(fTree->Model()->IndexOf(lTop)),
      (QStringList{QStringLiteral("[1 Files]"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("alpha"),
                   QStringLiteral("b1"), QStringLiteral("beta"), QStringLiteral("gamma.dir")}));
}

TEST_F(DirectoryTreeWindow, FindInTreeSelectsTheNextMatchAndAsksToRestartWhenNoneFollows)
{
  TTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  struct TCase
  {
    const char* Text;
    bool MatchCase;
    bool WholeWord;
    const char* Expected; // empty: nothing found
  };
  // The pairs differ in one option: B1 finds b1 until case counts, and amma is found inside
  // gamma.dir until whole words are asked for.
  const TCase lCases[] = {
      {"B1", false, false, "b1"}, {"B1", true, false, ""},   {"amma", false, false, "gamma.dir"},
      {"amma", false, true, ""},  {"a2", false, true, "a2"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    // Each case starts with the top folder as the current row, since a match before it moved the
    // selection and the cases without a match expect it unmoved.
    ASSERT_TRUE(fTree->NavigateToPath(lDisk.Path()));
    Settle();
    QString lAsked;
    // Return answers the restart question with its default, No.
    const auto lAnswer = AnswerNextModalWindow({TKeyPress{Qt::Key_Return}}, [&](QWidget* pWindow) {
      for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
        lAsked += lLabel->text() + QLatin1Char('\n');
    });
    fTree->SearchDirectoryTree(lTop, QString::fromUtf8(lCase.Text), lCase.MatchCase, lCase.WholeWord);
    Settle();
    const Ref<IHierarchicalElement> lCurrent = fTree->GetCurrentHierarchicalObject();
    if (*lCase.Expected) {
      ASSERT_TRUE(lCurrent);
      EXPECT_EQ(lCurrent->GetObjectName(), QString::fromUtf8(lCase.Expected));
      EXPECT_TRUE(lAsked.isEmpty()) << lAsked.toStdString();
      EXPECT_TRUE(fTree->GetStateInView(lCurrent, vsSelected));
    } else {
      EXPECT_EQ(lCurrent.get(), lTop.get()) << "the selection stays";
      EXPECT_TRUE(lAsked.contains(QStringLiteral("Start again at the beginning?"))) << lAsked.toStdString();
    }
  }
  // The start itself is never tested.
  const Ref<IHierarchicalElement> lBeta(lTop->GetSubFolder(QStringLiteral("beta"), false, {htFolder}));
  ASSERT_TRUE(lBeta);
  QString lAsked;
  const auto lAnswer = AnswerNextModalWindow({TKeyPress{Qt::Key_Return}}, [&](QWidget* pWindow) {
    for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
      lAsked += lLabel->text();
  });
  // The whole word beta matches the start folder itself, yet nothing is found, because the search
  // begins behind its start and the answer No keeps it from going round.
  fTree->SearchDirectoryTree(lBeta, QStringLiteral("beta"), false, true);
  Settle();
  EXPECT_TRUE(lAsked.contains(QStringLiteral("Cannot find \"beta\"."))) << lAsked.toStdString();
}

// ---- row texts ------------------------------------------------------------------------------

// Measures in the control's font as it is now, without anything kept between calls.
class TFontCanvas : public TInterfacedObject, public virtual ITreeCanvas
{
public:
  // Keeps a reference to the widget and not a copy of its font, so the widget has to outlive the
  // canvas.
  explicit TFontCanvas(const QWidget& pWidget)
      : fWidget(pWidget)
  {
  }
  // Builds the metrics anew on each call, so a setFont on the widget counts at once. That makes it
  // a measure independent of what the tree's model has stored.
  int TextWidth(const QString& pText) override { return QFontMetrics(fWidget.font()).horizontalAdvance(pText); }
  bool IsFontBold() override { return fWidget.font().bold(); }

private:
  const QWidget& fWidget;
};

// A row's value is right-aligned to the width its parent gives; the row texts measure the
// parent once for all its rows, and measure again when the parent's value, the settings or
// the control's font change.
TEST_F(DirectoryTreeWindow, ARowsValueAlignsToItsParentAsTheParentTheSettingsAndTheFontAreNow)
{
  TSettingsScope lScope([](TModelSettings& pSettings) {
    pSettings.ViewMode = Own(vt_Size);
    pSettings.SizeFormat = TSizeFormat::Create(suKilo, 1, iuSizeValues); // the parent's own text counts
    pSettings.BoldFactorType = bftSize;
    pSettings.BoldFactor = 1 << 20; // nothing is bold
  });
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->SetValue(Own(vt_Size), 1536);
  const Ref<IHierarchicalElement> lChild(lTop->Add(QStringLiteral("c")).get());
  const Ref<IHierarchicalElement> lTopElement(lTop.get());
  TFontCanvas lCanvas(*fControl);
  // The text as measured from scratch: blanks to the split position, the value, the title.
  const auto lExpected = [&] {
    // Called for its effect and not its result, and on the parent first, because the row texts are
    // aligned to what the parent gives.
    fTree->GetSplitPosition(lTopElement, &lCanvas); // the blank's width of this font
    const QString lValue = fTree->FormatDisplayedValue(lChild);
    const double lBlank = lCanvas.TextWidth(QStringLiteral(" "));
    // The room left of the value in pixels. A split position of 100, a value 40 wide and blanks 4
    // wide leave 60, that is 15 blanks. A value wider than the split position gives a negative
    // number, which becomes 0 blanks.
    const int lPad = fTree->GetSplitPosition(lChild, &lCanvas) - lCanvas.TextWidth(lValue);
    return QString(std::max(0, int(std::lround(lPad / lBlank))), QLatin1Char(' ')) + lValue + QStringLiteral("  ") +
           lChild->GetFormattedString(Own(vt_Title));
  };
  const auto lLeadingBlanks = [](const QString& pText) {
    return int(std::find_if(pText.cbegin(), pText.cend(), [](QChar pChar) { return pChar != QLatin1Char(' '); }) -
               pText.cbegin());
  };
  fTree->NodeText(lTopElement);
  const QString lFirst = fTree->NodeText(lChild);
  EXPECT_EQ(lFirst, lExpected());
  EXPECT_EQ(fTree->NodeText(lChild), lFirst) << "measured once, the same text";

  // Only the parent changes here. The child's own text has to follow, which shows that the stored
  // measurement is tied to the parent's value.
  lTop->SetValue(Own(vt_Size), int64_t(123456789012));
  const QString lWider = fTree->NodeText(lChild);
  EXPECT_EQ(lWider, lExpected());
  EXPECT_GT(lLeadingBlanks(lWider), lLeadingBlanks(lFirst)) << "a wider parent value";

  lScope.Apply([](TModelSettings& pSettings) { pSettings.SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues); });
  EXPECT_EQ(fTree->NodeText(lChild), lExpected()) << "the widest text of automatic units";

  QFont lLarger = fControl->font();
  lLarger.setPointSizeF(lLarger.pointSizeF() * 3);
  const uint64_t lGeneration = fTree->Model()->MetricsGeneration();
  const int lBefore = fTree->Model()->TextWidth(QStringLiteral("000,0 Bytes"));
  fControl->setFont(lLarger);
  EXPECT_NE(fTree->Model()->MetricsGeneration(), lGeneration);
  EXPECT_GT(fTree->Model()->TextWidth(QStringLiteral("000,0 Bytes")), lBefore) << "measured in the new font";
  fTree->NodeText(lTopElement);
  EXPECT_EQ(fTree->NodeText(lChild), lExpected());
}

// ---- colours ------------------------------------------------------------------------------------

// A rule's text colour (here the long paths' red) reads on the tree's background in both
// shipped styles, by 4.5:1 at least, and keeps its hue.
TEST_F(DirectoryTreeWindow, ARulesTextColourReadsOnTheTreeInBothStyles)
{
  TSettingsScope lScope([](TModelSettings& pSettings) { pSettings.ColorForLongPaths = true; });
  // Five parts of 60 characters with 4 slashes between them make 304, past the 259 checked below,
  // while each part alone is short enough to be a folder name.
  const QString lPart(60, QLatin1Char('p'));
  const QString lDeep = lPart + u'/' + lPart + u'/' + lPart + u'/' + lPart + u'/' + lPart;
  // Held in a variable because the constructor below is given a pointer into it.
  const QByteArray lDeepUtf8 = lDeep.toUtf8();
  const TreeWindowTest::TFolderOnDisk lDisk({lDeepUtf8.constData()}, {});
  ASSERT_GT(lDisk.Path(lDeep).size(), 259);
  ASSERT_TRUE(QDir(lDisk.Path(lDeep)).exists());
  ScannedRoot(lDisk.Path());
  const QModelIndex lRow = RowOf(lDisk.Path(lDeep));
  ASSERT_TRUE(lRow.isValid());
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(lScheme == TColorScheme::Dark ? "dark" : "light");
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    // The same row is read under both palettes with no new scan, so its colour has to be worked
    // out from the control's palette as it is now.
    fControl->setPalette(lPalette);
    const QVariant lForeground = lRow.data(Qt::ForegroundRole);
    ASSERT_TRUE(lForeground.isValid()) << "the long path's rule gives the row its colour";
    const QColor lText = lForeground.value<QColor>();
    const QColor lBase = lPalette.color(QPalette::Base);
    EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lText), FromQColor(lBase)), TColorHelper::cMinTextContrast)
        << lText.name().toStdString() << " on " << lBase.name().toStdString();
    // Contrast alone could be reached with black or white, where red and blue are equal, so this
    // keeps the hue in the check.
    EXPECT_GT(lText.red(), lText.blue()) << "still the rule's red";
  }
}

// ---- accessibility ----------------------------------------------------------------------------

// A delayed update may hold a tree presenter longer than its window: when its last
// reference goes on a worker, the tree's item model (a Qt object of the main thread) still
// dies on the main thread.
TEST_F(DirectoryTreeWindow, APresenterReleasedLastOnAWorkerLeavesItsModelToTheMainThread)
{
  // A control, manager and presenter of its own, since the presenter's last reference is given
  // away, which the fixture's must not be.
  auto lControl = std::make_unique<TDirectoryTreeControl>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(fView.get());
  Ref<TDirectoryTreePresenterVirtualTree> lTree = Make<TDirectoryTreePresenterVirtualTree>(
      lControl.get(), Ref<IScanRoots>(fRoots), Ref<IPresenterManager<IHierarchicalElement>>(lManager),
      PresenterIDScantree);
  QThread* lDiedOn = nullptr;
  bool lDied = false;
  // A direct connection runs the lambda on the thread that destroys the model. A queued one would
  // run it on the receiver's thread and hide where the model died.
  QObject::connect(
      lTree->Model().get(), &QObject::destroyed, lTree->Model().get(),
      [&](QObject*) {
        lDiedOn = QThread::currentThread();
        lDied = true;
      },
      Qt::DirectConnection);
  lTree->Dispose();
  lManager->Dispose();
  // The reference moves into the thread's lambda and is released there; join makes sure that this
  // has happened before the wait begins.
  std::thread([lLast = std::move(lTree)]() mutable { lLast.Reset(); }).join();
  // The wait runs the main thread's events, by which the deletion can arrive, and gives up after
  // 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lDied; }, 10000));
  EXPECT_EQ(lDiedOn, QCoreApplication::instance()->thread());
}

TEST_F(DirectoryTreeWindow, TheTreeAndItsRowsPassTheAccessibilityWalk)
{
  TTreeOnDisk lDisk;
  ScannedRoot(lDisk.Path());
  ExpandEverything();
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fControl.get());
  // Without this a walk that found nothing would pass too, as it would report no faults.
  EXPECT_GE(lWalk.Interactive, 1);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
}

} // namespace
