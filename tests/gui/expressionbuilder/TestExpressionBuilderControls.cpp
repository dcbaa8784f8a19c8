// The filter editor's row controls offscreen: the operator list's rows, its text and the
// typed text read back, Up and Down; the kind list's selection of equal kinds.
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Controls.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"
#include "tests/gui/expressionbuilder/ExpressionBuilderTestSupport.h"

#include <QAbstractItemModelTester>
#include <QListWidget>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ExpressionBuilderTest;

// Drives two of the editor's row controls on their own, with no builder around them. The first
// test fills one operator selector and carries that same instance through selection, typing, arrow
// keys and clearing, so each part starts from the state the part before it left. The second fills
// a kind list and selects in it by equality instead of by object. Both attach a model tester
// before the first row is added, so a model that reports its changes inconsistently while being
// filled ends the run at once.
TEST(ExpressionBuilderControls, OperatorListShowsAndReadsOperatorsAndOptions)
{
  TExpressionOperatorSelector lSelector;
  const QAbstractItemModelTester lTester(lSelector.Popup()->CheckListBox()->model(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
  lSelector.AddOperator(StringOp(TStringOperator::Contains));
  lSelector.AddOperator(StringOp(TStringOperator::Equals));
  lSelector.AddOptions({TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord});
  const QString lPrefix = TCheckListCombobox::cGroupPrefix;
  // Five rows come from two operators and two options: AddOptions puts a separator of twelve
  // dashes in front. Operators and separator carry the group prefix, options do not.
  EXPECT_EQ(lSelector.Items(),
            (QStringList{lPrefix + Caption(TStringOperator::Contains), lPrefix + Caption(TStringOperator::Equals),
                         lPrefix + QString(12, QChar(0x2014)), ResStr("Case sensitive"), ResStr("Whole word")}));

  // Connected only after the filling, so the count covers just the two calls below. It must be at
  // least 1; how many signals each call sends is left open.
  QSignalSpy lChanged(&lSelector, &TCheckListCombobox::Changed);
  lSelector.SetSelectedOperator(StringOp(TStringOperator::Contains));
  lSelector.ApplyOptions({TStringOperatorOption::WholeWord});
  EXPECT_EQ(lSelector.Text(), Caption(TStringOperator::Contains) + QStringLiteral(" (Whole word)"));
  EXPECT_GE(lChanged.count(), 1);

  struct TCase
  {
    QString Typed;
    TStringOperator Operator;
    TStringOperatorOptions Options;
    bool Valid;
  };
  // Case does not matter when reading back. An unknown option ("Bold") makes the text invalid, yet
  // the known one beside it is kept. An unknown operator still yields Contains, without options.
  const TCase cCases[] = {
      {Caption(TStringOperator::Contains).toUpper() + QStringLiteral(" (case sensitive, whole word)"),
       TStringOperator::Contains,
       {TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord},
       true},
      {Caption(TStringOperator::Equals), TStringOperator::Equals, {}, true},
      {Caption(TStringOperator::Contains) + QStringLiteral(" (Case sensitive, Bold)"),
       TStringOperator::Contains,
       {TStringOperatorOption::CaseSensitive},
       false},
      {QStringLiteral("nothing"), TStringOperator::Contains, {}, false},
  };
  // One selector serves all cases, and TypeInto replaces the whole text. The second case expects
  // no options right after the first set both, so options must come from the current text alone.
  for (const TCase& lCase : cCases) {
    TypeInto(lSelector.CaptionEdit(), lCase.Typed);
    // An operator is expected even for invalid text; the assertion also guards the dereference
    // that follows.
    ASSERT_TRUE(lSelector.GetSelectedOperator()) << lCase.Typed.toStdString();
    EXPECT_EQ(lSelector.GetSelectedOperator()->ToString(), Caption(lCase.Operator)) << lCase.Typed.toStdString();
    EXPECT_EQ(lSelector.GetSelectedOptions(), lCase.Options) << lCase.Typed.toStdString();
    EXPECT_EQ(lSelector.IsTextValid(), lCase.Valid) << lCase.Typed.toStdString();
    // Typing never rewrites the caption under the user.
    EXPECT_EQ(lSelector.Text(), lCase.Typed);
  }

  // Up and Down walk the operators and stop at either end.
  lSelector.SetSelectedOperator(StringOp(TStringOperator::Equals));
  // Equals is the last operator, so Down must stay on it and not step into the separator or the
  // options below.
  QTest::keyClick(lSelector.CaptionEdit(), Qt::Key_Down);
  EXPECT_EQ(lSelector.GetSelectedOperator()->ToString(), Caption(TStringOperator::Equals));
  QTest::keyClick(lSelector.CaptionEdit(), Qt::Key_Up);
  EXPECT_EQ(lSelector.GetSelectedOperator()->ToString(), Caption(TStringOperator::Contains));
  QTest::keyClick(lSelector.CaptionEdit(), Qt::Key_Up);
  EXPECT_EQ(lSelector.GetSelectedOperator()->ToString(), Caption(TStringOperator::Contains));
  EXPECT_TRUE(lSelector.IsTextValid());

  lSelector.Clear();
  EXPECT_EQ(lSelector.RowCount(), 0);
  EXPECT_FALSE(lSelector.GetSelectedOperator());
}

TEST(ExpressionBuilderControls, KindListSelectsEqualKindsOnly)
{
  TExpressionTypeSelector lSelector;
  const QAbstractItemModelTester lTester(lSelector.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QList<Ref<IExpressionType>> lTypes = TExpressionBuilderTypes::ForAvailable(TAvailableExpressions::AFew);
  for (const Ref<IExpressionType>& lType : lTypes)
    lSelector.AddItem(lType);
  // No kind may be dropped or merged while filling.
  ASSERT_EQ(lSelector.count(), lTypes.size());
  const Ref<IExpressionType> lName =
      Make<TExpressionTypeMetaDataString>(Own(vt_Name), StringOp(TStringOperator::Contains));
  lSelector.SetSelectedComboItem(lName);
  ASSERT_TRUE(lSelector.SelectedComboItem());
  EXPECT_TRUE(lSelector.SelectedComboItem()->Equals(lName.get()));
  // The selected item is the list's own object, equal to the one passed in but not identical to
  // it.
  EXPECT_NE(lSelector.SelectedComboItem().get(), lName.get());
  // The same caption of another class is another kind.
  const Ref<IExpressionType> lNumberOnName =
      Make<TExpressionTypeMetaDataNumber>(Own(vt_Name), Make<TOperatorWrapper>(TOperator::Larger), QString());
  // The name kind is still selected here, so a failed lookup has to clear the old selection, not
  // keep it.
  lSelector.SetSelectedComboItem(lNumberOnName);
  EXPECT_FALSE(lSelector.SelectedComboItem());
  EXPECT_EQ(lSelector.currentIndex(), -1);
}
