// The page of common controls that the screenshots show: every widget a user can work with
// carries an accessible role and a non-empty name, and the edits show their sample values.
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"
#include "gui/foundation/Qiv.UI.SpinEdit.h"
#include "gui/foundation/Qiv.UI.Validators.h"
#include "tests/gui/foundation/ControlsSample.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(ControlsSampleTest, EveryInteractiveWidgetHasARoleAndAName)
{
  const std::unique_ptr<QDialog> lWindow = CreateControlsSample();
  lWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lWindow.get()));
  int lInteractive = 0;
  for (QWidget* lWidget : lWindow->findChildren<QWidget*>()) {
    // A line edit counts only when its parent is neither a spin box nor a combo box. The edit
    // inside one of those belongs to a control that is counted already, so it would be counted
    // twice and asked for a name of its own.
    const bool lInteractiveKind =
        qobject_cast<QAbstractButton*>(lWidget) || qobject_cast<QComboBox*>(lWidget) ||
        qobject_cast<QAbstractSpinBox*>(lWidget) || qobject_cast<QListWidget*>(lWidget) ||
        qobject_cast<QTabBar*>(lWidget) ||
        (qobject_cast<QLineEdit*>(lWidget) && !qobject_cast<QAbstractSpinBox*>(lWidget->parentWidget()) &&
         !qobject_cast<QComboBox*>(lWidget->parentWidget()));
    // Hidden widgets are left out, so the count depends on the dialog having been shown and
    // exposed first.
    if (!lInteractiveKind || !lWidget->isVisible())
      continue;
    SCOPED_TRACE(lWidget->metaObject()->className());
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lWidget);
    // This check ends the whole test at the first widget without an interface, while the checks of
    // role and name below go on to the next widget.
    ASSERT_NE(lAccessible, nullptr);
    EXPECT_NE(lAccessible->role(), QAccessible::NoRole);
    EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty());
    ++lInteractive;
  }
  // The lower bound keeps the test from passing when the loop finds few widgets or none.
  EXPECT_GE(lInteractive, 12);
}

TEST(ControlsSampleTest, TheEditsShowTheirSampleValues)
{
  const std::unique_ptr<QDialog> lWindow = CreateControlsSample();
  const auto* lSize = lWindow->findChild<TSizeValueEdit*>();
  ASSERT_NE(lSize, nullptr);
  EXPECT_EQ(lSize->DisplayText(), QStringLiteral("2 KB"));
  const auto* lAge = lWindow->findChild<TDateValueEdit*>();
  ASSERT_NE(lAge, nullptr);
  EXPECT_EQ(lAge->DisplayText(), QStringLiteral("2 weeks"));
  const auto* lMail = lWindow->findChild<TValidationEdit*>();
  ASSERT_NE(lMail, nullptr);
  // The sample texts of this edit and of the pattern edit below must fail their own validation.
  EXPECT_FALSE(lMail->IsValid());
  const auto* lPattern = lWindow->findChild<TRegExEdit*>();
  ASSERT_NE(lPattern, nullptr);
  EXPECT_FALSE(lPattern->IsValid());
}
