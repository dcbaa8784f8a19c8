// The filter editor offscreen: panels selected by Ctrl and Shift clicks (and the selection
// cleared beside them), several panels dragged at once, the menu opened by its button and by
// a right click (its entries, captions and what it hides), the floating panel beside the
// panel under the mouse, and the menu's commands through the clipboard and files.
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "tests/gui/expressionbuilder/ExpressionBuilderTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExpressionBuilderTest;

namespace BuilderMenuTests {

QString RowsOf(const TExpressionBuilderRow* pRow)
{
  QStringList lParts;
  for (const auto& lChild : pRow->Children()) {
    QString lPart = lChild->IsGroup()
                        ? lChild->GetType()->DisplayName() + QLatin1Char('(') + RowsOf(lChild.get()) + QLatin1Char(')')
                        : QString(lChild->Text).remove(QLatin1Char('*'));
    if (lPart.isEmpty())
      lPart = QStringLiteral("_");
    if (!lChild->IsGroup() && !lChild->GetActive())
      lPart.prepend(QLatin1Char('~'));
    lParts.append(lPart);
  }
  return lParts.join(QLatin1Char(' '));
}

TExpressionPanel* Panel(TExpressionBuilder& pBuilder, std::initializer_list<int> pPath)
{
  const TExpressionBuilderRow* lRow = pBuilder.Model().Root();
  for (int lIndex : pPath)
    lRow = lRow->Children().at(lIndex).get();
  return pBuilder.PanelOf(lRow);
}

// A click on the panel's margin, beside its controls.
void ClickPanel(TExpressionPanel* pPanel, Qt::KeyboardModifiers pKeys = Qt::NoModifier)
{
  QTest::mouseClick(pPanel, Qt::LeftButton, pKeys, QPoint(1, 1));
}

// The panels' values joined by "|", as std::string for the test's messages.
std::string Texts(const QList<TExpressionPanel*>& pPanels)
{
  QStringList lResult;
  for (const TExpressionPanel* lPanel : pPanels)
    lResult.append(QString(lPanel->Row()->Text).remove(QLatin1Char('*')));
  return lResult.join(QLatin1Char('|')).toStdString();
}

// The visible entries of the menu joined by "|", "-" for a separator, a disabled one in
// brackets.
std::string Entries(QMenu* pMenu)
{
  QStringList lResult;
  for (const QAction* lAction : pMenu->actions())
    if (lAction->isVisible())
      lResult.append(lAction->isSeparator() ? QStringLiteral("-")
                     : lAction->isEnabled() ? lAction->text()
                                            : QLatin1Char('[') + lAction->text() + QLatin1Char(']'));
  return lResult.join(QLatin1Char('|')).toStdString();
}

void Enter(TExpressionPanel* pPanel)
{
  const QPointF lPoint(2, 2);
  QEnterEvent lEnter(lPoint, pPanel->mapTo(pPanel->window(), lPoint), pPanel->mapToGlobal(lPoint));
  QApplication::sendEvent(pPanel, &lEnter);
}

void Leave(TExpressionPanel* pPanel)
{
  QEvent lLeave(QEvent::Leave);
  QApplication::sendEvent(pPanel, &lLeave);
}

class ExpressionBuilderMenuTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fBuilder.SetAvailableExpressions(TAvailableExpressions::All);
    fBuilder.resize(760, 520);
    fBuilder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fBuilder));
  }
  void Load(const char* pQuery)
  {
    fBuilder.SetExpressionTree(Parse(QString::fromUtf8(pQuery)));
    RunQueued();
  }
  std::string Rows() { return RowsOf(fBuilder.Model().Root()).toStdString(); }
  TExpressionBuilder fBuilder;
};

TEST_F(ExpressionBuilderMenuTest, CtrlAndShiftClicksSelectPanelsOfOneGroup)
{
  Load("name:a name:b name:c name:d (name:e OR name:f)");
  ClickPanel(Panel(fBuilder, {0}));
  EXPECT_EQ(Texts(fBuilder.SelectedPanels()), "a");
  ClickPanel(Panel(fBuilder, {2}), Qt::ControlModifier);
  EXPECT_EQ(Texts(fBuilder.SelectedPanels()), "a|c");
  EXPECT_TRUE(Panel(fBuilder, {2})->Selected());
  EXPECT_FALSE(Panel(fBuilder, {1})->Selected());
  ClickPanel(Panel(fBuilder, {3}), Qt::ShiftModifier);
  EXPECT_EQ(Texts(fBuilder.SelectedPanels()), "c|d");
  // Another group's panel: only its group stays selected.
  ClickPanel(Panel(fBuilder, {4, 1}), Qt::ControlModifier);
  EXPECT_EQ(Texts(fBuilder.SelectedPanels()), "f");
  EXPECT_FALSE(Panel(fBuilder, {3})->Selected());
  // A click beside the panels clears the selection.
  auto* lContent = fBuilder.findChild<QGroupBox*>();
  ASSERT_NE(lContent, nullptr);
  QTest::mouseClick(lContent, Qt::LeftButton, Qt::NoModifier, QPoint(lContent->width() - 2, lContent->height() - 2));
  EXPECT_TRUE(fBuilder.SelectedPanels().isEmpty());
  EXPECT_FALSE(Panel(fBuilder, {4, 1})->Selected());
  // The buttons act on the selection: two panels moved down and deleted at once.
  ClickPanel(Panel(fBuilder, {0}));
  ClickPanel(Panel(fBuilder, {1}), Qt::ControlModifier);
  fBuilder.MoveDownButton()->click();
  EXPECT_EQ(Rows(), "c a b d Or(e f)");
  EXPECT_EQ(Texts(fBuilder.SelectedPanels()), "a|b");
  fBuilder.DeleteButton()->click();
  EXPECT_EQ(Rows(), "c d Or(e f)");
}

TEST_F(ExpressionBuilderMenuTest, ADragMovesEverySelectedPanel)
{
  Load("name:a name:b name:c (name:d OR name:e)");
  ClickPanel(Panel(fBuilder, {0}));
  ClickPanel(Panel(fBuilder, {2}), Qt::ControlModifier);
  fBuilder.SetDraggedPanel(Panel(fBuilder, {2}));
  TExpressionPanel* lTarget = Panel(fBuilder, {3});
  QMimeData lData;
  lData.setData(TExpressionPanel::DragFormat(), QByteArray());
  const QPointF lPoint(lTarget->width() / 2.0, lTarget->height() - 3);
  QDragEnterEvent lEnter(lPoint.toPoint(), Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lTarget, &lEnter);
  ASSERT_TRUE(lEnter.isAccepted());
  QSignalSpy lChanged(&fBuilder, &TExpressionBuilder::Changed);
  QDropEvent lDrop(lPoint, Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lTarget, &lDrop);
  ASSERT_TRUE(lChanged.wait(10000));
  // Into the group's end, in their order, still selected.
  EXPECT_EQ(Rows(), "b Or(d e a c)");
  EXPECT_EQ(Texts(fBuilder.SelectedPanels()), "a|c");
  // With the root selected nothing is dragged.
  fBuilder.Select(fBuilder.RootPanel());
  fBuilder.SetDraggedPanel(Panel(fBuilder, {0}));
  EXPECT_EQ(fBuilder.DraggedPanel(), nullptr);
}

TEST_F(ExpressionBuilderMenuTest, TheMenuShowsItsEntriesByHowItWasOpened)
{
  Load("name:a name:b");
  // The menu button: right of the four others, no add and no delete while it is open.
  EXPECT_GT(fBuilder.ShowMenuButton()->x(), fBuilder.MoveDownButton()->x());
  EXPECT_EQ(fBuilder.ShowMenuButton()->width(), 25);
  EXPECT_EQ(fBuilder.ShowMenuButton()->accessibleName(), QStringLiteral("Show more options"));
  fBuilder.Select(Panel(fBuilder, {1}));
  fBuilder.ShowMenuButton()->click();
  QMenu* lMenu = fBuilder.OperationsMenu();
  ASSERT_TRUE(lMenu->isVisible());
  EXPECT_EQ(Entries(lMenu), "Combine via \"And\"|Combine via \"Or\"|-|Disable|-|Copy to clipboard|Paste from "
                            "clipboard|Import from file|Export to file|Negate");
  lMenu->hide();
  EXPECT_TRUE(fBuilder.AddNewAction()->isVisible());
  EXPECT_TRUE(fBuilder.DeleteAction()->isVisible());

  // A right click shows every entry; an inactive row offers "Enable".
  fBuilder.ActivateDeactivateAction()->trigger();
  EXPECT_EQ(Rows(), "a ~b");
  TExpressionPanel* lPanel = Panel(fBuilder, {1});
  QContextMenuEvent lRightClick(QContextMenuEvent::Mouse, QPoint(2, 2), lPanel->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(lPanel, &lRightClick);
  ASSERT_TRUE(lMenu->isVisible());
  EXPECT_EQ(Entries(lMenu), "Add|Delete|Combine via \"And\"|Combine via \"Or\"|-|Enable|-|Copy to clipboard|Paste from "
                            "clipboard|Import from file|Export to file|Negate");
  lMenu->hide();

  // Nothing selected: the root is taken, which cannot be deleted.
  fBuilder.Select(nullptr);
  QContextMenuEvent lOnRoot(QContextMenuEvent::Mouse, QPoint(2, 2), fBuilder.RootPanel()->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(fBuilder.RootPanel(), &lOnRoot);
  EXPECT_EQ(fBuilder.SelectedPanel(), fBuilder.RootPanel());
  EXPECT_EQ(Entries(lMenu).substr(0, 12), "Add|[Delete]");
  lMenu->hide();

  // Hints and shortcuts of the commands.
  EXPECT_EQ(fBuilder.AddNewAction()->toolTip(), QStringLiteral("Add a new filter."));
  EXPECT_EQ(fBuilder.MoveUpAction()->shortcut(), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Up)));
  EXPECT_EQ(fBuilder.NegateAction()->toolTip(),
            QStringLiteral("Inverts the selected filters, equivalent to a logical \"NOT\" operation."));
}

TEST_F(ExpressionBuilderMenuTest, TheFloatingPanelShowsBesideTheConditionUnderTheMouse)
{
  Load("name:a (name:b OR name:c)");
  QFrame* lFloating = fBuilder.ContextualOperationsPanel();
  EXPECT_FALSE(lFloating->isVisible());
  EXPECT_EQ(lFloating->size(), QSize(52, 27));

  TExpressionPanel* lA = Panel(fBuilder, {0});
  Enter(lA);
  ASSERT_TRUE(lFloating->isVisible());
  EXPECT_TRUE(fBuilder.ContextualMoreButton()->isVisible());
  EXPECT_EQ(fBuilder.ContextualPanel(), lA);
  // Beside the row's controls, within the panel, centred on it.
  const QRect lPanelRect(lA->mapTo(&fBuilder, QPoint(0, 0)), lA->size());
  const QRect lValue(lA->ValueSelection()->mapTo(&fBuilder, QPoint(0, 0)), lA->ValueSelection()->size());
  EXPECT_EQ(lFloating->x(), lValue.right() + 1 + 9);
  EXPECT_TRUE(lPanelRect.contains(lFloating->geometry())) << lFloating->x() << " " << lPanelRect.right();
  EXPECT_LE(std::abs(lFloating->geometry().center().y() - lValue.center().y()), 1);
  // Coloured by the panel's selection.
  EXPECT_EQ(lFloating->palette().color(QPalette::Window), fBuilder.palette().color(QPalette::Window));
  ClickPanel(lA);
  EXPECT_EQ(lFloating->palette().color(QPalette::Window), lA->SelectionColor());
  // The mouse away: hidden.
  QCursor::setPos(fBuilder.mapToGlobal(QPoint(fBuilder.width() + 50, fBuilder.height() + 50)));
  Leave(lA);
  EXPECT_FALSE(lFloating->isVisible());
  // A group with rows shows none; the root neither.
  Enter(Panel(fBuilder, {1}));
  EXPECT_FALSE(lFloating->isVisible());
  Enter(fBuilder.RootPanel());
  EXPECT_FALSE(lFloating->isVisible());

  // Its delete button removes its panel (not the selection).
  TExpressionPanel* lC = Panel(fBuilder, {1, 1});
  ClickPanel(lA);
  Enter(lC);
  ASSERT_TRUE(lFloating->isVisible());
  fBuilder.ContextualDeleteButton()->click();
  EXPECT_EQ(Rows(), "a Or(b)");
  // Its more button: the menu without add and delete, for its panel.
  Enter(Panel(fBuilder, {0}));
  fBuilder.ContextualMoreButton()->click();
  ASSERT_TRUE(fBuilder.OperationsMenu()->isVisible());
  EXPECT_EQ(fBuilder.SelectedPanel(), Panel(fBuilder, {0}));
  EXPECT_FALSE(fBuilder.DeleteAction()->isVisible());
  fBuilder.OperationsMenu()->hide();
  // An empty group shows it without the more button.
  Load("name:a");
  fBuilder.Select(Panel(fBuilder, {0}));
  fBuilder.AddOrExpressionAction()->trigger();
  RunQueued();
  ASSERT_EQ(Rows(), "Or(a _)");
  // Its two conditions deleted through the builder, which then shows the rows again.
  for (const int lChild : {1, 0}) {
    fBuilder.Select(Panel(fBuilder, {0, lChild}));
    fBuilder.DeleteAction()->trigger();
    RunQueued();
  }
  ASSERT_EQ(Rows(), "Or()");
  fBuilder.Select(nullptr);
  Enter(Panel(fBuilder, {0}));
  EXPECT_TRUE(lFloating->isVisible());
  EXPECT_FALSE(fBuilder.ContextualMoreButton()->isVisible());
}

TEST_F(ExpressionBuilderMenuTest, CombineNegateCopyAndPasteWorkOnTheSelectedPanels)
{
  Load("name:a name:b");
  fBuilder.Select(Panel(fBuilder, {1}));
  QSignalSpy lChanged(&fBuilder, &TExpressionBuilder::Changed);
  fBuilder.AddAndExpressionAction()->trigger();
  EXPECT_EQ(Rows(), "a And(b _)");
  EXPECT_EQ(lChanged.count(), 1);
  // The new condition has the focus.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), Panel(fBuilder, {1, 1})->TypeSelection());

  Load("name:a name:b");
  ClickPanel(Panel(fBuilder, {0}));
  ClickPanel(Panel(fBuilder, {1}), Qt::ControlModifier);
  fBuilder.CopyToClipboardAction()->trigger();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QLatin1String("<TContainerExpression")));
  fBuilder.NegateAction()->trigger();
  // Each condition negated on its own.
  const Ref<IMultiExpression> lNegated = Make<TExpressionAnd>();
  for (const Ref<IExpression>& lCondition :
       Supports<IMultiExpression>(Parse(QStringLiteral("name:a name:b")))->GetSubExpressions())
    lNegated->Add(TExpressionHelper::Negate(lCondition));
  EXPECT_TRUE(fBuilder.ExpressionTree()->IsEqualTo(lNegated.get()))
      << fBuilder.ExpressionTree()->ToXMLString().toStdString();
  // The copied filters pasted into the root, beside the negated ones.
  fBuilder.Select(nullptr);
  fBuilder.PasteFromClipboardAction()->trigger();
  EXPECT_EQ(fBuilder.Model().Root()->Children().size(), 4u);
  // Text that does not parse changes nothing.
  const std::string lBefore = Rows();
  QGuiApplication::clipboard()->setText(QStringLiteral("<TContainerExpression><TStringExpression"));
  fBuilder.PasteFromClipboardAction()->trigger();
  EXPECT_EQ(Rows(), lBefore);
}

TEST_F(ExpressionBuilderMenuTest, AnExportedFileImportsAsTheSameTree)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  Load("name:a (name:b OR size>1000)");
  const Ref<IExpression> lTree = fBuilder.ExpressionTree();
  fBuilder.ExportFile(lDir.filePath(QStringLiteral("filters.xml")));
  Load("name:x");
  fBuilder.ImportFile(lDir.filePath(QStringLiteral("filters.xml")));
  EXPECT_TRUE(fBuilder.ExpressionTree()->IsEqualTo(lTree.get()));
  // A file that is missing leaves the panels.
  const std::string lBefore = Rows();
  fBuilder.ImportFile(lDir.filePath(QStringLiteral("missing.xml")));
  EXPECT_EQ(Rows(), lBefore);
}

} // namespace BuilderMenuTests
