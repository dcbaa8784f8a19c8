// The filter editor's dialog offscreen: OK hands the edited tree back and Cancel leaves it;
// Apply hands every tree to the caller and shows its summary; a new call replaces the
// window; every control is named for assistive technology.
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "tests/gui/expressionbuilder/ExpressionBuilderTestSupport.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ExpressionBuilderTest;

// Opens the dialog through ShowDialog in two modes and works it by clicking its buttons. In the
// first test the call returns only once a button has closed the window, so the clicks are queued
// beforehand, and the result comes back in the expression passed in. With ApplyClose the call
// returns while the window stays open, and trees reach the caller through OnApply instead.
// CurrentDialog is the way to the open window in both.
TEST(ExpressionBuilderDialog, OkayCancelHandsBackTheTreeOnlyOnOk)
{
  const Ref<IExpression> lOriginal = Parse(QStringLiteral("name:a"));
  for (const bool lConfirm : {false, true}) {
    Ref<IExpression> lExpression = lOriginal;
    Ref<IExpression> lShown;
    // Has to be queued before ShowDialog, whose event loop runs it. The captured locals outlive
    // it, as the call returns within the same pass.
    QTimer::singleShot(0, [&] {
      QDialog* lDialog = TExpressionDialog::CurrentDialog();
      ASSERT_TRUE(lDialog);
      auto* lBuilder = lDialog->findChild<TExpressionBuilder*>();
      ASSERT_TRUE(lBuilder);
      // Adding a condition also selects it, so SelectedPanel below is the new row and "b" goes
      // into its editor.
      lBuilder->AddNewButton()->click();
      auto* lEdit = qobject_cast<QLineEdit*>(lBuilder->SelectedPanel()->ValueSelection());
      ASSERT_TRUE(lEdit);
      lEdit->setText(QStringLiteral("b"));
      // Taken before the click, while the builder is still there to ask. On the Cancel pass it
      // also shows that an edited tree existed to be discarded.
      lShown = lBuilder->ExpressionTree();
      const TAccessibleWalk lWalk = WalkAccessibleWindow(lDialog);
      EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
      ButtonOf(lDialog, lConfirm ? ResStr("OK") : ResStr("Cancel"))->click();
    });
    TExpressionDialogParameters lParameters;
    lParameters.Title = QStringLiteral("Filter");
    const TModalResult lResult = TExpressionDialog::ShowDialog(lExpression, lParameters);
    EXPECT_EQ(lResult, lConfirm ? mrOk : mrCancel);
    ASSERT_TRUE(lShown);
    if (lConfirm) {
      EXPECT_TRUE(lExpression->IsEqualTo(lShown.get()));
      const Ref<IMultiExpression> lRoot = Supports<IMultiExpression>(lExpression);
      ASSERT_TRUE(lRoot);
      // The original name:a and the added condition make two.
      EXPECT_EQ(lRoot->Count(), 2);
    } else {
      // Compares pointers: after Cancel the caller still holds the very same object, not an equal
      // copy.
      EXPECT_EQ(lExpression.get(), lOriginal.get());
    }
  }
}

TEST(ExpressionBuilderDialog, ApplyCloseHandsEveryApplyToTheCaller)
{
  QList<QString> lApplied;
  int lSummaries = 0;
  TExpressionDialogParameters lParameters;
  lParameters.DialogMode = TExpressionDialogMode::ApplyClose;
  lParameters.AvailableExpressions = TAvailableExpressions::All;
  lParameters.HelpContext = 4711;
  // Kept as query text, so the applied trees compare as plain strings, in the order of the clicks.
  lParameters.OnApply = [&lApplied](const Ref<IExpression>& pTree) {
    lApplied.append(TSearchQueryText::FromExpression(pTree));
  };
  Ref<IExpression> lExpression = Parse(QStringLiteral("name:a"));
  const Ref<IExpression> lKept = lExpression;
  // Here mrOk comes back before any button is pressed, so it does not mean that something was
  // applied, and the caller's expression stays the same object.
  EXPECT_EQ(TExpressionDialog::ShowDialog(lExpression, lParameters), mrOk);
  EXPECT_EQ(lExpression.get(), lKept.get());
  // A QPointer, because the second ShowDialog below destroys this window and the test then checks
  // that it became null.
  QPointer<QDialog> lFirst = TExpressionDialog::CurrentDialog();
  ASSERT_TRUE(lFirst);
  EXPECT_TRUE(lFirst->isVisible());
  EXPECT_FALSE(lFirst->isModal());
  auto* lBuilder = lFirst->findChild<TExpressionBuilder*>();
  ASSERT_TRUE(lBuilder);
  EXPECT_EQ(lBuilder->AvailableExpressions(), TAvailableExpressions::All);
  EXPECT_EQ(lBuilder->property("HelpContext").toInt(), 4711);
  QPushButton* lApply = ButtonOf(lFirst, ResStr("&Apply"));
  ASSERT_TRUE(lApply);
  lApply->click();
  // Changing the tree between two clicks proves that Apply reads the builder's current tree: "a"
  // first, then "c".
  lBuilder->SetExpressionTree(Parse(QStringLiteral("name:c")));
  lApply->click();
  EXPECT_EQ(lApplied, (QList<QString>{TSearchQueryText::FromExpression(Parse(QStringLiteral("name:a"))),
                                      TSearchQueryText::FromExpression(Parse(QStringLiteral("name:c")))}));
  // No OnGetSummaryText was given to this call, so the label stays hidden even after two applies.
  EXPECT_TRUE(lFirst->findChild<QLabel*>(QStringLiteral("Summary"))->isHidden());
  // The bar reads Apply, Close from left to right.
  QPushButton* lClose = ButtonOf(lFirst, ResStr("&Close"));
  ASSERT_TRUE(lClose);
  EXPECT_LT(lApply->geometry().left(), lClose->geometry().left());

  // A second call replaces the open window; its summary shows after Apply.
  lParameters.OnGetSummaryText = [&lSummaries] { return QStringLiteral("%1 items checked").arg(++lSummaries); };
  EXPECT_EQ(TExpressionDialog::ShowDialog(lExpression, lParameters), mrOk);
  // Deferred deletion waits for an event loop, and none runs at this point, so the pending events
  // are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(lFirst);
  QDialog* lSecond = TExpressionDialog::CurrentDialog();
  ASSERT_TRUE(lSecond);
  ButtonOf(lSecond, ResStr("&Apply"))->click();
  auto* lSummary = lSecond->findChild<QLabel*>(QStringLiteral("Summary"));
  EXPECT_FALSE(lSummary->isHidden());
  // The counter starts at 0 and rises with each call, so "1" means the summary was asked for once,
  // by this Apply and not on opening.
  EXPECT_EQ(lSummary->text(), QStringLiteral("1 items checked"));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lSecond);
  // Without this, a walk that found no controls would report no faults and pass.
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  ButtonOf(lSecond, ResStr("&Close"))->click();
  EXPECT_FALSE(lSecond->isVisible());
}
