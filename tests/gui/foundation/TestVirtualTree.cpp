// The base tree control, offscreen: its node store under the item model tester, the master
// check box following clicks on the nodes and driving them, disabled nodes, expansion with
// progress and cancellation, the selection operations and keys, the accessible name, the
// tinted sort column and the mark-state enumerator.
#include "gui/foundation/Qiv.UI.VirtualTree.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts steps and asks to stop after a given number of them.
class TCountingProgress : public TInterfacedObject, public virtual IQivProgressControl
{
public:
  explicit TCountingProgress(int pCancelAfter = -1)
      : fCancelAfter(pCancelAfter)
  {
  }
  // A negative limit means the run is not cancelled. With a limit of 2 the answer turns true as
  // soon as Steps reaches 2. Cancel() sets the limit to 0, which Steps already meets, so the very
  // next query reports the cancellation.
  bool IsCancellationRequested() override { return fCancelAfter >= 0 && Steps >= fCancelAfter; }
  int32_t GetMax() override { return Max; }
  QString GetCaption() override { return QString(); }
  void SetMax(int32_t pValue) override { Max = pValue; }
  void SetCaption(const QString&) override {}
  void SetPosition(int32_t) override {}
  void SetMarquee(bool) override {}
  bool GetMarquee() override { return false; }
  // Adds up the deltas, so Steps is the amount of progress reported rather than the number of
  // calls. The cancellation limit is compared with this sum.
  void StepIt(int32_t pDelta, const QString&, const QString&) override { Steps += pDelta; }
  void Show() override { Shown = true; }
  void Close() override { Closed = true; }
  void Cancel() override { fCancelAfter = 0; }

  int32_t Max = 0;
  int Steps = 0;
  bool Shown = false;
  bool Closed = false;

private:
  int fCancelAfter;
};

// A user's click on the check box of pNode (the view's own path: the model's check role).
void ClickCheckBox(TVirtualStringTreeEx& pTree, TVirtualNode* pNode)
{
  const QModelIndex lIndex = pTree.Nodes()->IndexOf(pNode);
  // The new state is worked out from what the model reports at this moment, so two calls in a row
  // check and then uncheck a node. Anything but Checked, a partial state included, goes to
  // Checked.
  const Qt::CheckState lNow = static_cast<Qt::CheckState>(lIndex.data(Qt::CheckStateRole).toInt());
  pTree.Nodes()->setData(lIndex, lNow == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// "a" with children "a1", "a2" (and "a21" below "a2"), then "b" with "b1", then "c".
struct TSampleTree
{
  // Builds seven nodes, three of them at the top level. Tests below rely on these numbers: the
  // progress maximum of 7, the two nodes hidden when only "a" is expanded, and the five left once
  // "a2" is deleted with its child.
  explicit TSampleTree(TVirtualStringTreeEx& pTree)
  {
    TVirtualTreeModel* lNodes = pTree.Nodes();
    A = lNodes->AddChild(nullptr, {QStringLiteral("a")});
    A1 = lNodes->AddChild(A, {QStringLiteral("a1")});
    A2 = lNodes->AddChild(A, {QStringLiteral("a2")});
    A21 = lNodes->AddChild(A2, {QStringLiteral("a21")});
    B = lNodes->AddChild(nullptr, {QStringLiteral("b")});
    B1 = lNodes->AddChild(B, {QStringLiteral("b1")});
    C = lNodes->AddChild(nullptr, {QStringLiteral("c")});
  }
  // Plain pointers to nodes of the tree's store. They stay attached to the same node when it is
  // moved or sorted, which is how the tests follow its row, but must not be used once that node
  // has been deleted.
  TVirtualNode *A, *A1, *A2, *A21, *B, *B1, *C;
};

} // namespace

TEST(TVirtualStringTreeExTest, NodeStorePassesTheModelTesterThroughEveryChange)
{
  TVirtualStringTreeEx lTree;
  // Attached before the first column or node is added, so it hears every signal of the changes
  // that follow. In fatal mode a broken model rule ends the whole test program instead of failing
  // one expectation.
  QAbstractItemModelTester lTester(lTree.Nodes(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lTree.Nodes()->SetColumnCount(2);
  TSampleTree lSample(lTree);
  // The top level becomes c, a, b. The next move puts "a1" behind "b1" under "b", so "a1" has row
  // 1 there and "a2" moves up to row 0 under "a".
  lTree.Nodes()->MoveTo(lSample.C, lSample.A, TVirtualTreeModel::amInsertBefore);
  lTree.Nodes()->MoveTo(lSample.A1, lSample.B, TVirtualTreeModel::amAddChildLast);
  lTree.Nodes()->MoveTo(lSample.A, lSample.A21, TVirtualTreeModel::amInsertAfter); // into itself: refused
  EXPECT_EQ(lSample.C->Row(), 0);
  EXPECT_EQ(lSample.A1->Parent(), lSample.B);
  EXPECT_EQ(lSample.A1->Row(), 1);
  EXPECT_EQ(lSample.A2->Row(), 0);
  lTree.Header()->setSortIndicator(0, Qt::AscendingOrder);
  // Ascending order brings the top level back to a, b, c and turns the children of "b" from b1, a1
  // into a1, b1.
  lTree.SortTree();
  EXPECT_EQ(lTree.Nodes()->RootNode()->Child(0), lSample.A);
  EXPECT_EQ(lSample.C->Row(), 2);
  EXPECT_EQ(lSample.A1->Row(), 0) << "children are sorted too";
  EXPECT_EQ(lSample.B1->Row(), 1);
  lTree.Header()->setSortIndicator(0, Qt::DescendingOrder);
  // With a node given, only its children are sorted. "c" staying at row 2 also shows that setting
  // the indicator to descending did not reorder the top level by itself.
  lTree.SortTree(lSample.B);
  EXPECT_EQ(lSample.B1->Row(), 0);
  EXPECT_EQ(lSample.C->Row(), 2) << "only the children of B";
  lTree.SetChecked(lSample.B, true);
  lTree.Nodes()->DeleteNode(lSample.A2);
  lTree.Nodes()->SetColumnCount(1);
  // Seven nodes less "a2" and its child "a21", which goes with it. The moves and sorts before it
  // must not have changed the count.
  EXPECT_EQ(lTree.Nodes()->TotalCount(), 5);
  lTree.Nodes()->Clear();
  EXPECT_EQ(lTree.Nodes()->rowCount(), 0);
}

TEST(TVirtualStringTreeExTest, MasterCheckboxFollowsTheNodesAndDrivesThem)
{
  // One node: the master box takes its state.
  TVirtualStringTreeEx lSingle;
  lSingle.SetShowMasterCheckbox(true);
  TVirtualNode* lOnly = lSingle.Nodes()->AddChild(nullptr, {QStringLiteral("only")});
  // Gives the node a known unchecked state, so the first click below checks it and the second
  // unchecks it.
  lSingle.SetChecked(lOnly, false);
  ClickCheckBox(lSingle, lOnly);
  EXPECT_EQ(lSingle.Header()->MasterCheckState(), csCheckedNormal);
  ClickCheckBox(lSingle, lOnly);
  EXPECT_EQ(lSingle.Header()->MasterCheckState(), csUncheckedNormal);

  // Three: mixed after the first check, checked with the last.
  TVirtualStringTreeEx lTree;
  lTree.SetShowMasterCheckbox(true);
  // The three nodes are added and set inside one update; the master box is read after EndUpdate,
  // when it must reflect them all.
  lTree.BeginUpdate();
  QList<TVirtualNode*> lNodes;
  for (const char* lName : {"x", "y", "z"}) {
    lNodes.append(lTree.Nodes()->AddChild(nullptr, {QString::fromLatin1(lName)}));
    lTree.SetChecked(lNodes.last(), false);
  }
  lTree.EndUpdate();
  EXPECT_EQ(lTree.Header()->MasterCheckState(), csUncheckedNormal);
  ClickCheckBox(lTree, lNodes[0]);
  EXPECT_EQ(lTree.Header()->MasterCheckState(), csMixedNormal);
  ClickCheckBox(lTree, lNodes[1]);
  EXPECT_EQ(lTree.Header()->MasterCheckState(), csMixedNormal);
  ClickCheckBox(lTree, lNodes[2]);
  EXPECT_EQ(lTree.Header()->MasterCheckState(), csCheckedNormal);
  EXPECT_EQ(lTree.CheckedCount(), 3);

  // A click on the header's box sets every node that is not disabled.
  lTree.Nodes()->SetCheckState(lNodes[1], csCheckedDisabled);
  lTree.resize(300, 200);
  lTree.show();
  // The click below is aimed at a rectangle taken from the header's layout, so the window has to
  // be on screen first. Without it the rest of the test has no meaning, hence the assertion that
  // ends it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lTree));
  // The master box was checked, so this click unchecks. The rectangle is used in the coordinates
  // of the header's viewport, which is why the event goes to the viewport and not to the header
  // itself.
  QTest::mouseClick(lTree.Header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    lTree.Header()->MasterCheckboxRect().center());
  // The update's end sums up the nodes: the disabled one is still checked.
  EXPECT_EQ(lTree.Header()->MasterCheckState(), csMixedNormal);
  EXPECT_EQ(lNodes[0]->CheckState, csUncheckedNormal);
  EXPECT_EQ(lNodes[1]->CheckState, csCheckedDisabled);
  EXPECT_EQ(lNodes[2]->CheckState, csUncheckedNormal);
  EXPECT_EQ(lTree.UnCheckedCount(), 2);

  // A disabled node keeps its state; Checkall leaves it too.
  lTree.SetChecked(lNodes[1], false);
  EXPECT_EQ(lNodes[1]->CheckState, csCheckedDisabled);
  EXPECT_FALSE(lTree.Nodes()->flags(lTree.Nodes()->IndexOf(lNodes[1])) & Qt::ItemIsUserCheckable);
  lTree.Nodes()->SetCheckState(lNodes[1], csUncheckedDisabled);
  // Checks the first and third nodes again. The second stays unchecked and disabled but still
  // counts in the overall state: two checked of three gives mixed.
  lTree.Checkall();
  EXPECT_EQ(lNodes[1]->CheckState, csUncheckedDisabled);
  EXPECT_EQ(lTree.CheckedCount(), 2);
  EXPECT_EQ(lTree.GetOverallCheckState(), csMixedNormal);
}

TEST(TVirtualStringTreeExTest, FullExpandStepsTheProgressAndStopsWhenCancelled)
{
  struct TCase
  {
    int CancelAfter;
    bool BExpanded;
  };
  // The first case runs to the end. The second asks to stop once two steps are reported, which
  // must leave "b" collapsed, as it comes after the whole subtree of "a".
  for (const TCase& lCase : {TCase{-1, true}, TCase{2, false}}) {
    TVirtualStringTreeEx lTree;
    TSampleTree lSample(lTree);
    auto lProgress = Make<TCountingProgress>(lCase.CancelAfter);
    lTree.SetProgressDialog(lProgress);
    EXPECT_TRUE(lTree.HasNonExpandedItems());
    lTree.FullExpand();
    EXPECT_TRUE(lProgress->Shown);
    EXPECT_TRUE(lProgress->Closed);
    // The maximum is the number of all nodes in the sample, leaves included, and is expected even
    // when the run is cancelled early.
    EXPECT_EQ(lProgress->Max, 7);
    EXPECT_TRUE(lTree.IsExpanded(lSample.A)) << lCase.CancelAfter;
    // Strict only for the run without a cancellation. After a cancelled one the right-hand side is
    // true, so the test leaves open whether "a2" was reached.
    EXPECT_TRUE(lTree.IsExpanded(lSample.A2) || lCase.CancelAfter >= 0);
    EXPECT_EQ(lTree.IsExpanded(lSample.B), lCase.BExpanded) << lCase.CancelAfter;
    // Nodes without children do not count as non-expanded: after a full run the answer is false
    // although "c" and the other leaves have nothing to open. After the cancelled run "b" is still
    // collapsed, so it is true.
    EXPECT_EQ(lTree.HasNonExpandedItems(), !lCase.BExpanded);
  }

  // From a start node: that node's subtree only, up to its next sibling.
  TVirtualStringTreeEx lTree;
  TSampleTree lSample(lTree);
  lTree.FullExpand(lSample.A);
  EXPECT_TRUE(lTree.IsExpanded(lSample.A));
  EXPECT_TRUE(lTree.IsExpanded(lSample.A2));
  EXPECT_FALSE(lTree.IsExpanded(lSample.B));
  // Clears the result of FullExpand, so that the expansions checked next can only come from
  // ExpandTo. That call opens the ancestors of "a21" and not the node itself.
  lTree.collapseAll();
  lTree.ExpandTo(lSample.A21);
  EXPECT_TRUE(lTree.IsExpanded(lSample.A));
  EXPECT_TRUE(lTree.IsExpanded(lSample.A2));
  EXPECT_FALSE(lTree.IsExpanded(lSample.A21));
}

TEST(TVirtualStringTreeExTest, SelectionOperationsAndArrowKeys)
{
  TVirtualStringTreeEx lTree;
  TSampleTree lSample(lTree);
  lTree.resize(300, 300);
  lTree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lTree));
  // Opens "a" alone: "a21" stays hidden below "a2" and "b1" below "b". SelectAll must pass over
  // these two, which leaves 7 - 5 = 2 unselected.
  lTree.expand(lTree.Nodes()->IndexOf(lSample.A));
  lTree.SelectAll();
  EXPECT_EQ(lTree.SelectedNodes(), (QList<TVirtualNode*>{lSample.A, lSample.A1, lSample.A2, lSample.B, lSample.C}))
      << "visible nodes only";
  EXPECT_EQ(lTree.UnSelectedCount(), 2);
  // Unlike SelectAll, the inversion reaches nodes inside collapsed branches, so exactly the two
  // hidden ones end up selected.
  lTree.InvertSelection();
  EXPECT_EQ(lTree.SelectedNodes(), (QList<TVirtualNode*>{lSample.A21, lSample.B1}));
  lTree.ClearSelection();
  EXPECT_FALSE(lTree.IsNodeSelected());

  // Right with two selected nodes expands both; with one, only the current one (Qt's own).
  lTree.collapseAll();
  // Making "a" current also selects it, so adding "b" gives two selected nodes. The assertion on
  // the size guards this, because the key's effect depends on it.
  lTree.setCurrentIndex(lTree.Nodes()->IndexOf(lSample.A));
  lTree.SetSelected(lSample.B, true);
  ASSERT_EQ(lTree.SelectedNodes().size(), 2);
  QTest::keyClick(&lTree, Qt::Key_Right);
  EXPECT_TRUE(lTree.IsExpanded(lSample.A));
  EXPECT_TRUE(lTree.IsExpanded(lSample.B));
  lTree.collapseAll();
  lTree.ClearSelection();
  lTree.setCurrentIndex(lTree.Nodes()->IndexOf(lSample.A));
  QTest::keyClick(&lTree, Qt::Key_Right);
  EXPECT_TRUE(lTree.IsExpanded(lSample.A));
  EXPECT_FALSE(lTree.IsExpanded(lSample.B));
}

TEST(TVirtualStringTreeExTest, AccessibleNameComesFromTheObjectNameUnlessGiven)
{
  // An underscore becomes a blank and a capital gets a blank before it, but "_T" yields one blank,
  // not two. The next line shows that two underscores in a row give two blanks.
  EXPECT_EQ(TVirtualStringTreeEx::AccessibleNameOf(QStringLiteral("fileList_Tree")), QStringLiteral("file List Tree"));
  EXPECT_EQ(TVirtualStringTreeEx::AccessibleNameOf(QStringLiteral("a__bC")), QStringLiteral("a  b C"));
  TVirtualStringTreeEx lNamed;
  lNamed.setObjectName(QStringLiteral("fileList_Tree"));
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(&lNamed);
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->text(QAccessible::Name), QStringLiteral("file List Tree"));
  TVirtualStringTreeEx lGiven;
  // The explicit name is set before the object name, so the later object name must not replace it.
  lGiven.setAccessibleName(QStringLiteral("Rules"));
  lGiven.setObjectName(QStringLiteral("rule_List"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&lGiven)->text(QAccessible::Name), QStringLiteral("Rules"));
}

TEST(TVirtualStringTreeExTest, SortColumnIsTintedFromTheBackground)
{
  TVirtualStringTreeEx lTree;
  lTree.Nodes()->SetColumnCount(2);
  // Empty captions keep text out of the cells, so the pixel at a cell's centre shows the
  // background alone.
  lTree.Nodes()->AddChild(nullptr, {QString(), QString()});
  lTree.setHeaderHidden(false);
  lTree.Header()->setSortIndicatorShown(true);
  lTree.Header()->setSortIndicator(1, Qt::AscendingOrder);
  lTree.resize(300, 100);
  lTree.setColumnWidth(0, 150);
  lTree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lTree));
  // A selected or current row would be painted with its own highlight and hide the colours
  // compared here.
  lTree.selectionModel()->clear();
  lTree.setMouseTracking(false);
  // Grabs a new picture at each call, so a changed setting is seen. The cell is measured in
  // logical units and the picture in device pixels: at a ratio of 2, a centre at x = 75 is read at
  // pixel 150.
  const auto lPixelAt = [&lTree](int pColumn) {
    const QRect lCell = lTree.visualRect(lTree.Nodes()->index(0, pColumn));
    const QImage lPicture = lTree.viewport()->grab().toImage();
    const qreal lRatio = lPicture.devicePixelRatio();
    return lPicture.pixelColor(static_cast<int>(lCell.center().x() * lRatio),
                               static_cast<int>(lCell.center().y() * lRatio));
  };
  const QColor lBase = lTree.palette().color(QPalette::Base);
  EXPECT_EQ(lPixelAt(0), lBase);
  EXPECT_NE(lPixelAt(1), lBase);
  // The tint has to differ from the base colour yet stay close to it: at most 16 apart on Qt's
  // lightness scale of 0 to 255.
  EXPECT_NEAR(lPixelAt(1).lightness(), lBase.lightness(), 16);
  lTree.Header()->SetColorizeSortColumn(false);
  EXPECT_EQ(lPixelAt(1), lBase);
}

TEST(TVirtualStringTreeExTest, MarkStateEnumeratorWalksTheMatchingChildren)
{
  TVirtualStringTreeEx lTree;
  TVirtualTreeModel* lNodes = lTree.Nodes();
  TVirtualNode* lGroup = lNodes->AddChild(nullptr, {QStringLiteral("group")});
  QList<TVirtualNode*> lFiles;
  for (int lIndex = 0; lIndex < 4; ++lIndex) {
    lFiles.append(lNodes->AddChild(lGroup, {QString::number(lIndex)}));
    lFiles.last()->Data = Make<TUpdatable>();
  }
  lTree.SetChecked(lFiles[1], true);
  lTree.SetChecked(lFiles[3], true);
  // A disabled unchecked node still counts as unchecked, so row 2 is expected under ms_UnChecked
  // beside row 0, whose check state was not set at all.
  lNodes->SetCheckState(lFiles[2], csUncheckedDisabled);
  lTree.SetSelected(lFiles[0], true);
  lTree.SetSelected(lFiles[3], true);
  struct TCase
  {
    TMarkState State;
    QList<int> Rows;
  };
  // Checked and unchecked rows together make up all four children, as do selected and unselected
  // ones. An unspecified state matches nothing rather than everything.
  const TCase lCases[] = {{ms_All, {0, 1, 2, 3}}, {ms_Checked, {1, 3}},    {ms_Selected, {0, 3}},
                          {ms_UnChecked, {0, 2}}, {ms_UnSelected, {1, 2}}, {ms_UnSpecified, {}}};
  for (const TCase& lCase : lCases) {
    TFileGroupMarkStateEnumerator<IUpdatable> lEnumerator(&lTree, lGroup, lCase.State);
    QList<int> lRows;
    // The enumerator starts before the first match, so MoveNext has to succeed before the current
    // node or its data is read.
    while (lEnumerator.MoveNext()) {
      lRows.append(lEnumerator.CurrentNode()->Row());
      // The files were added in order and not moved, so a node's row is also its index in lFiles.
      // Comparing raw pointers proves that the very object stored in the node is returned, not
      // merely an equal one.
      EXPECT_EQ(lEnumerator.GetCurrent().get(),
                Supports<IUpdatable>(lFiles[lEnumerator.CurrentNode()->Row()]->Data).get());
    }
    EXPECT_EQ(lRows, lCase.Rows) << EnumValueName(lCase.State).toStdString();
  }
}

TEST(TVirtualStringTreeExTest, EmptyListMessageIsShownOnlyWhileNothingIsListed)
{
  TVirtualStringTreeEx lTree;
  lTree.setHeaderHidden(true);
  lTree.resize(300, 120);
  lTree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lTree));
  // Counts the pixels of the whole viewport that differ from the base colour. Any drawn text
  // raises the count, so the message is detected without depending on its font or position.
  const auto lInkedPixels = [&lTree] {
    const QImage lPicture = lTree.viewport()->grab().toImage();
    const QColor lBase = lTree.palette().color(QPalette::Base);
    int lCount = 0;
    for (int lY = 0; lY < lPicture.height(); ++lY)
      for (int lX = 0; lX < lPicture.width(); ++lX)
        lCount += lPicture.pixelColor(lX, lY) != lBase;
    return lCount;
  };
  // The baseline: an empty tree without a message paints nothing, so ink found later comes from
  // the message.
  EXPECT_EQ(lInkedPixels(), 0);
  lTree.SetEmptyListMessage(QStringLiteral("There are no snapshots available."));
  EXPECT_GT(lInkedPixels(), 20);
  // The node's caption is empty so that it adds no ink of its own; a count of 0 then proves that
  // the message is gone.
  TVirtualNode* lNode = lTree.Nodes()->AddChild(nullptr, {QString()});
  EXPECT_EQ(lInkedPixels(), 0) << "an empty caption and no message once a node is there";
  lTree.Nodes()->DeleteNode(lNode);
  // The message is kept while nodes are listed and returns with the last one deleted, without
  // being set again.
  EXPECT_GT(lInkedPixels(), 20);
}
