// The filter editor offscreen: its panels over the rows (kinds, operators, values, the
// check of regular expressions, groups and their "Add new"), and the commands that add,
// delete and move the selected row.
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "tests/gui/expressionbuilder/ExpressionBuilderTestSupport.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ExpressionBuilderTest;

// The default condition's edit does not check its text; choosing the regular-expression operator
// has to switch that check on. The operator is therefore set before anything is typed, and both
// the row and the edit are asked whether the change arrived.
TEST(ExpressionBuilderWidgets, ValueEditMarksRegularExpressionsThatDoNotCompile)
{
  TExpressionBuilder lBuilder;
  lBuilder.SetAvailableExpressions(TAvailableExpressions::AFew);
  // No tree was set, so this relies on a new builder holding one condition below its root. The
  // assertions on the panel and the cast end the test before a null pointer is used.
  TExpressionPanel* lPanel = lBuilder.PanelOf(lBuilder.Model().Root()->Children().front().get());
  ASSERT_TRUE(lPanel);
  auto* lEdit = qobject_cast<TExpressionEdit*>(lPanel->ValueSelection());
  ASSERT_TRUE(lEdit);
  EXPECT_FALSE(lEdit->AutoValidateRegEx());
  lPanel->OperatorSelection()->SetSelectedOperator(StringOp(TStringOperator::MatchesRegEx));
  EXPECT_EQ(lPanel->Row()->GetOperator()->ToString(), Caption(TStringOperator::MatchesRegEx));
  EXPECT_TRUE(lEdit->AutoValidateRegEx());
  // The group opened by "(a" is never closed, so the pattern cannot compile. The edit has to turn
  // invalid and give a reason in its tooltip.
  TypeInto(lEdit, QStringLiteral("(a"));
  EXPECT_FALSE(lEdit->IsValid());
  EXPECT_FALSE(lEdit->toolTip().isEmpty());
  // Only compiling counts: a pattern with nested repetition is still valid, and it must reach the
  // row character for character.
  TypeInto(lEdit, QStringLiteral("(a+)+$"));
  EXPECT_TRUE(lEdit->IsValid());
  EXPECT_EQ(lPanel->Row()->Text, QStringLiteral("(a+)+$"));
}

// One builder goes through all the steps, so each block starts from the tree the block before it
// left: first whole trees are set, then a single condition changes its kind, and at last it
// becomes a group.
TEST(ExpressionBuilderWidgets, EditorShowsTheTreeAndBuildsItBack)
{
  TExpressionBuilder lBuilder;
  ASSERT_TRUE(lBuilder.RootPanel());
  EXPECT_EQ(lBuilder.Model().Root()->Children().size(), 1u);
  EXPECT_TRUE(lBuilder.PanelOf(lBuilder.Model().Root()->Children().front().get()));
  EXPECT_EQ(lBuilder.GetMaxLevel(), 1);

  lBuilder.SetAvailableExpressions(TAvailableExpressions::All);
  const Ref<IExpression> lTree = Parse(QStringLiteral("size:>10MB (name:a OR name:b) attribute:H"));
  lBuilder.SetExpressionTree(lTree);
  // Both trees are normalized and compared as XML, so the test depends on what the query means and
  // not on object identity or on details that normalizing evens out.
  EXPECT_EQ(TSearchQueryText::Normalized(lBuilder.ExpressionTree())->ToXMLString(),
            TSearchQueryText::Normalized(lTree)->ToXMLString());
  // The conditions below the root are level 1, and the OR group puts its two names one level
  // deeper, which gives 2.
  EXPECT_EQ(lBuilder.GetMaxLevel(), 2);
  // An equal tree leaves the panels as they are.
  TExpressionPanel* lRootBefore = lBuilder.RootPanel();
  // The text is parsed again to get a different object with equal content. The root panel's
  // unchanged address then shows that the comparison goes by content.
  lBuilder.SetExpressionTree(Parse(QStringLiteral("size:>10MB (name:a OR name:b) attribute:H")));
  EXPECT_EQ(lBuilder.RootPanel(), lRootBefore);

  // A change of kind from name to path keeps the typed text; to size it takes a size edit.
  lBuilder.SetExpressionTree(Parse(QStringLiteral("name:abc")));
  TExpressionPanel* lPanel = lBuilder.PanelOf(lBuilder.Model().Root()->Children().front().get());
  ASSERT_TRUE(lPanel);
  // The stored text only has to contain "abc", so the later checks compare with what the row
  // really holds instead of the literal.
  const QString lTyped = lPanel->Row()->Text;
  EXPECT_TRUE(lTyped.contains(QStringLiteral("abc")));
  EXPECT_EQ(lPanel->ToString(),
            QStringLiteral("TExpressionPanel (%1 %2 %3)")
                .arg(lPanel->TypeSelection()->currentText(), lPanel->Row()->GetOperator()->ToString(), lTyped));
  QSignalSpy lChanged(&lBuilder, &TExpressionBuilder::Changed);
  // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal is
  // emitted by hand. A failing assertion in here leaves only the lambda; the test itself goes on.
  const auto Choose = [lPanel](const QString& pDisplayName) {
    const int lIndex = lPanel->TypeSelection()->findText(pDisplayName);
    ASSERT_GE(lIndex, 0) << pDisplayName.toStdString();
    lPanel->TypeSelection()->setCurrentIndex(lIndex);
    Q_EMIT lPanel->TypeSelection()->activated(lIndex);
  };
  // This type only supplies the caption to look up and a value to compare with. The row has its
  // own type object, hence Equals and not a pointer comparison.
  const Ref<IExpressionType> lPath =
      Make<TExpressionTypeMetaDataString>(Own(vt_DisplayPath), StringOp(TStringOperator::StartsWith));
  Choose(lPath->DisplayName());
  EXPECT_TRUE(lPanel->Row()->GetType()->Equals(lPath.get()));
  // The value control is fetched again after each change of kind, because another kind can bring a
  // control of another class, as the size edit below shows.
  ASSERT_TRUE(qobject_cast<QLineEdit*>(lPanel->ValueSelection()));
  EXPECT_EQ(qobject_cast<QLineEdit*>(lPanel->ValueSelection())->text(), lTyped);
  EXPECT_GE(lChanged.count(), 1);
  const Ref<IExpressionType> lSize = Make<TExpressionTypeMetaDataSize>(Own(vt_Size));
  Choose(lSize->DisplayName());
  EXPECT_EQ(lPanel->Row()->ValueKind(), TExpressionValueKind::Size);
  EXPECT_STREQ(lPanel->ValueSelection()->metaObject()->className(), "TSizeValueEdit");

  // A condition that becomes a group is shown again as a group with its "Add new" button.
  Choose(ResStr("Or"));
  // Queued calls have to run before the group's panel is looked up through the model. The earlier
  // lPanel is not used from here on.
  RunQueued();
  TExpressionPanel* lGroup = lBuilder.PanelOf(lBuilder.Model().Root()->Children().front().get());
  ASSERT_TRUE(lGroup);
  EXPECT_TRUE(lGroup->Row()->IsGroup());
  ASSERT_TRUE(lGroup->AddNewButton());
  // The row is kept rather than the panel, and the child's panel is looked up from it once the
  // queued calls have run.
  TExpressionBuilderRow* lGroupRow = lGroup->Row();
  lGroup->AddNewButton()->click();
  RunQueued();
  // Exactly one child means that the former condition became an empty group and that one click
  // adds one row. That row must also be the selected one.
  EXPECT_EQ(lGroupRow->Children().size(), 1u);
  EXPECT_EQ(lBuilder.SelectedPanel(), lBuilder.PanelOf(lGroupRow->Children().front().get()));
}

// The row pointers lNew, lA and lB follow their rows while the indexes shift, so each step can
// tell a moved row from a replaced one.
TEST(ExpressionBuilderWidgets, CommandsAddDeleteAndMoveTheSelectedRow)
{
  TExpressionBuilder lBuilder;
  lBuilder.SetExpressionTree(Parse(QStringLiteral("name:a name:b")));
  TExpressionBuilderRow* lRoot = lBuilder.Model().Root();
  // The normalized XML serves as a fingerprint of content and order: it must differ after an
  // insertion and be the same again once the added rows are gone.
  const auto Names = [&lBuilder] { return TSearchQueryText::Normalized(lBuilder.ExpressionTree())->ToXMLString(); };
  const QString lBefore = Names();

  // Nothing selected: first in the root.
  lBuilder.Select(nullptr);
  lBuilder.AddNewButton()->click();
  ASSERT_EQ(lRoot->Children().size(), 3u);
  TExpressionBuilderRow* lNew = lRoot->Children()[0].get();
  EXPECT_EQ(lBuilder.SelectedPanel(), lBuilder.PanelOf(lNew));
  EXPECT_NE(Names(), lBefore);

  // A condition selected: right after it.
  TExpressionBuilderRow* lA = lRoot->Children()[1].get();
  // The order is now new, a, b. Adding after a gives new, a, second, b, so a stays at index 1 and
  // the added row is at index 2.
  lBuilder.Select(lBuilder.PanelOf(lA));
  lBuilder.AddNewButton()->click();
  ASSERT_EQ(lRoot->Children().size(), 4u);
  EXPECT_EQ(lRoot->IndexOf(lA), 1);
  EXPECT_EQ(lBuilder.SelectedPanel()->Row(), lRoot->Children()[2].get());
  // The row just added is still selected, so this click removes it. The first added row is then
  // selected and removed too, which leaves a, b as at the start.
  lBuilder.DeleteButton()->click();
  lBuilder.Select(lBuilder.PanelOf(lNew));
  lBuilder.DeleteButton()->click();
  ASSERT_EQ(lRoot->Children().size(), 2u);
  EXPECT_EQ(Names(), lBefore);

  // Moving: the last row cannot go further down, the first not further up.
  TExpressionBuilderRow* lB = lRoot->Children()[1].get();
  lBuilder.Select(lBuilder.PanelOf(lB));
  EXPECT_FALSE(lBuilder.MoveDownButton()->isEnabled());
  EXPECT_TRUE(lBuilder.MoveUpButton()->isEnabled());
  // Row b goes from index 1 to 0 and stays selected. The buttons must follow its new place, so
  // moving up is now disabled.
  lBuilder.MoveUpButton()->click();
  EXPECT_EQ(lRoot->IndexOf(lB), 0);
  EXPECT_EQ(lBuilder.SelectedPanel()->Row(), lB);
  EXPECT_FALSE(lBuilder.MoveUpButton()->isEnabled());
  EXPECT_EQ(Names(), TSearchQueryText::Normalized(Parse(QStringLiteral("name:b name:a")))->ToXMLString());

  // The root can be neither deleted nor moved.
  lBuilder.Select(lBuilder.RootPanel());
  EXPECT_FALSE(lBuilder.DeleteButton()->isEnabled());
  // A disabled button ignores clicks, so the command is called directly: it has to spare the root
  // by itself and not rely on the button's state.
  lBuilder.DeleteSelected();
  EXPECT_EQ(lBuilder.RootPanel()->Row(), lRoot);
  // A group selected: first in the group.
  lBuilder.AddNewButton()->click();
  EXPECT_EQ(lRoot->Children().size(), 3u);
  EXPECT_EQ(lRoot->IndexOf(lB), 1);
}

TEST(ExpressionBuilderWidgets, TabWalksEachRowsControlsInOrder)
{
  TExpressionBuilder lBuilder;
  lBuilder.SetExpressionTree(Parse(QStringLiteral("content:budget size:>10MB")));
  lBuilder.show();
  lBuilder.activateWindow();
  // Key presses go to the application's focus widget, which exists only while one of its windows
  // is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lBuilder));
  TExpressionBuilderRow* lRoot = lBuilder.Model().Root();
  ASSERT_EQ(lRoot->Children().size(), 2u);
  TExpressionPanel* lContent = lBuilder.PanelOf(lRoot->Children()[0].get());
  TExpressionPanel* lSize = lBuilder.PanelOf(lRoot->Children()[1].get());
  ASSERT_TRUE(lContent && lSize && lContent->OperatorSelection() && lSize->OperatorSelection());
  // The root's kind list, then each condition's kind, operator and value in turn.
  const QList<QWidget*> lExpected = {lBuilder.RootPanel()->TypeSelection(),
                                     lContent->TypeSelection(),
                                     lContent->OperatorSelection()->CaptionEdit(),
                                     lContent->ValueSelection(),
                                     lSize->TypeSelection(),
                                     lSize->OperatorSelection()->CaptionEdit()};
  // From the root's list, five presses of Tab visit the entries 1 to 5. The walk ends at the size
  // row's operator; its value control is not part of the list.
  lExpected.front()->setFocus(Qt::TabFocusReason);
  for (int lIndex = 1; lIndex < lExpected.size(); ++lIndex) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* lFocus = QApplication::focusWidget();
    ASSERT_TRUE(lFocus) << lIndex;
    // A compound control may hand the focus to a widget inside it, so a focused descendant counts
    // as well.
    EXPECT_TRUE(lFocus == lExpected[lIndex] || lExpected[lIndex]->isAncestorOf(lFocus))
        << lIndex << " " << lFocus->metaObject()->className();
  }
  // Reaching a row's control selects its panel.
  EXPECT_EQ(lBuilder.SelectedPanel(), lSize);
}

TEST(ExpressionBuilderWidgets, EveryKindsControlsAreNamed)
{
  TExpressionBuilder lBuilder;
  lBuilder.SetAvailableExpressions(TAvailableExpressions::All);
  lBuilder.resize(900, 700);
  lBuilder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lBuilder));
  // One row of each kind the rows offer, chosen as a user chooses it.
  QSet<TExpressionValueKind> lKinds;
  const QList<Ref<IExpressionType>> lTypes = lBuilder.Model().ConditionTypes();
  for (const Ref<IExpressionType>& lType : lTypes) {
    // Clearing the selection makes the place of each new row independent of the row handled before
    // it.
    lBuilder.Select(nullptr);
    lBuilder.AddNew();
    TExpressionPanel* lPanel = lBuilder.SelectedPanel();
    ASSERT_TRUE(lPanel);
    // findText returns -1 for a caption the list lacks. The row added for it then simply stays
    // with its default kind.
    const int lIndex = lPanel->TypeSelection()->findText(lType->DisplayName());
    if (lIndex < 0)
      continue; // the separators and the column chooser's entry are not offered
    lPanel->TypeSelection()->setCurrentIndex(lIndex);
    Q_EMIT lPanel->TypeSelection()->activated(lIndex);
    // The kind is recorded before the queued calls run; lPanel is not used after them.
    lKinds.insert(lPanel->Row()->ValueKind());
    RunQueued();
  }
  // Without this check, kinds skipped in the loop would go unnoticed and the walk below would pass
  // without having seen their controls.
  for (const TExpressionValueKind lKind :
       {TExpressionValueKind::None, TExpressionValueKind::Timespan, TExpressionValueKind::Size,
        TExpressionValueKind::Number, TExpressionValueKind::Attributes, TExpressionValueKind::ValueList,
        TExpressionValueKind::Permissions, TExpressionValueKind::Text})
    EXPECT_TRUE(lKinds.contains(lKind)) << int(lKind);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(&lBuilder);
  // A walk that found nothing would report no faults either, so a minimum is required: with eight
  // kinds, at least 25 interactive elements.
  EXPECT_GT(lWalk.Interactive, 3 * int(lKinds.size()));
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
}
