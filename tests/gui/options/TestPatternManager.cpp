// The pattern list control offscreen: the edit field and its buttons, the keys of the list,
// the context menu's commands and their states, errors of pattern files and too long
// patterns shown to the user, and the model under the model tester.
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/options/Qiv.UI.PatternManager.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a shown and active control whose model is watched by the model tester. The tests
// act through key and mouse events, menu commands or the control's own methods, then read the
// outcome from GetStrings(), Model() and the messages collected by fHost.
class PatternManagerTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fControl.show();
    fControl.activateWindow();
    // Keyboard focus needs an active, exposed window. A failed ASSERT here makes gtest skip the
    // test body, so no test runs against a window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fControl));
  }
  void Type(const QString& pText)
  {
    // Clearing first makes the typed text replace what the field holds, and real key events run
    // the same handling as a user's typing.
    fControl.Edit()->setFocus();
    fControl.Edit()->clear();
    QTest::keyClicks(fControl.Edit(), pText);
  }
  QAction* MenuItem(const QString& pCaption)
  {
    // The caption must match exactly, ampersand included. The result is nullptr for an absent
    // item, so a caller may dereference it only where the item is known to exist.
    for (QAction* lAction : fControl.ListPopupMenu()->actions())
      if (lAction->text() == pCaption)
        return lAction;
    return nullptr;
  }
  void PrepareMenu()
  {
    // Only the signal is emitted: the handlers connected to it bring the items up to date without
    // a popup opening.
    QMenu* lMenu = fControl.ListPopupMenu();
    Q_EMIT lMenu->aboutToShow();
  }

  TQivPatternManager fControl;
  // Must stay below fControl: members are built in order of declaration and destroyed in reverse,
  // so the tester gets a living model and goes before it.
  QAbstractItemModelTester fTester{fControl.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PatternManagerTest, EditFieldAddsWithEnterAndTheButtonFollowsIt)
{
  EXPECT_FALSE(fControl.AddButton()->isEnabled());
  EXPECT_FALSE(fControl.RemoveButton()->isEnabled());
  Type(QStringLiteral("Temp\\"));
  EXPECT_TRUE(fControl.AddButton()->isEnabled());
  QTest::keyClick(fControl.Edit(), Qt::Key_Return);
  ASSERT_EQ(fControl.Count(), 1);
  EXPECT_EQ(fControl.Model()->Item(0), QStringLiteral("*Temp\\*"));
  EXPECT_TRUE(fControl.Model()->Checked(0));
  EXPECT_TRUE(fControl.Edit()->hasFocus());
  EXPECT_TRUE(fControl.RemoveButton()->isEnabled());
  Type(QStringLiteral("*.log"));
  QTest::mouseClick(fControl.AddButton(), Qt::LeftButton);
  EXPECT_EQ(fControl.GetStrings(false, true), (QStringList{QStringLiteral("*Temp\\*"), QStringLiteral("*.log")}));
  fControl.Edit()->clear();
  EXPECT_FALSE(fControl.AddButton()->isEnabled());
}

TEST_F(PatternManagerTest, DeleteKeyRemovesTheSelectionAndKeepsAnItem)
{
  fControl.Assign({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, true);
  fControl.ListBox()->setFocus();
  fControl.ListBox()->setCurrentIndex(fControl.Model()->index(2));
  QTest::keyClick(fControl.ListBox(), Qt::Key_Delete);
  EXPECT_EQ(fControl.GetStrings(false, false), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Row 2 was the last of three. With it gone, the current row moves to the new last one, row 1,
  // and the edit field takes over its text.
  EXPECT_EQ(fControl.ListBox()->currentIndex().row(), 1);
  EXPECT_EQ(fControl.Edit()->text(), QStringLiteral("b"));
  QTest::keyClick(fControl.ListBox(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(fControl.SelectedRows(), (QList<int>{0, 1}));
  QTest::mouseClick(fControl.RemoveButton(), Qt::LeftButton);
  EXPECT_EQ(fControl.Count(), 0);
  EXPECT_FALSE(fControl.RemoveButton()->isEnabled());
}

TEST_F(PatternManagerTest, ContextMenuFollowsTheSelectionAndTheOptions)
{
  PrepareMenu();
  // Proves that the caption exists at this point, so the nullptr expected for it at the end means
  // that SetAllowEdit(false) took the item out.
  ASSERT_NE(MenuItem(QStringLiteral("Edit Pattern")), nullptr);
  EXPECT_FALSE(MenuItem(QStringLiteral("Re&move"))->isEnabled());
  EXPECT_FALSE(MenuItem(QStringLiteral("&Export..."))->isEnabled());
  EXPECT_TRUE(MenuItem(QStringLiteral("&Import..."))->isEnabled());

  fControl.Assign({QStringLiteral("a"), QStringLiteral("b")}, true);
  fControl.SetSelected(1, true);
  PrepareMenu();
  EXPECT_TRUE(MenuItem(QStringLiteral("&Export..."))->isEnabled());
  MenuItem(QStringLiteral("Uncheck"))->trigger();
  // With true as the second argument an unchecked pattern carries the prefix <||. Only row 1 was
  // selected, so "a" stays bare.
  EXPECT_EQ(fControl.GetStrings(false, true), (QStringList{QStringLiteral("a"), QStringLiteral("<||b")}));
  MenuItem(QStringLiteral("Check"))->trigger();
  EXPECT_EQ(fControl.Model()->CheckedCount(), 2);

  fControl.SetShowCheckBoxes(false);
  fControl.SetAllowEdit(false);
  EXPECT_EQ(MenuItem(QStringLiteral("Check")), nullptr);
  EXPECT_EQ(MenuItem(QStringLiteral("Edit Pattern")), nullptr);
  EXPECT_NE(MenuItem(QStringLiteral("Re&move")), nullptr);
}

TEST_F(PatternManagerTest, BadFilesAndTooLongPatternsAreShownAndChangeNothing)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  fControl.Assign({QStringLiteral("keep")}, true);
  fControl.ImportPatternsFrom(lDir.filePath(QStringLiteral("missing.xml")));
  ASSERT_EQ(fHost->Messages.size(), 1);
  EXPECT_TRUE(fHost->Messages.constFirst().contains(QStringLiteral("missing.xml")));
  // A folder that already has the name of the export file makes writing fail without relying on
  // file permissions.
  ASSERT_TRUE(QDir(lDir.path()).mkdir(QStringLiteral("folder.txt")));
  fControl.ExportPatternsTo(lDir.filePath(QStringLiteral("folder.txt")), false);
  EXPECT_EQ(fHost->Messages.size(), 2);

  const QString lHuge(1 << 20, QLatin1Char('x'));
  fControl.Edit()->setText(lHuge);
  QTest::mouseClick(fControl.AddButton(), Qt::LeftButton);
  ASSERT_EQ(fHost->Messages.size(), 3);
  // The message must give the full 1048576 characters, so this also fails if the field cuts the
  // text, as a QLineEdit does at its default maximum of 32767.
  EXPECT_EQ(fHost->Messages.at(2), TQivPatternListModel::PatternTooLongText(lHuge.size()));
  EXPECT_EQ(fControl.GetStrings(false, false), QStringList{QStringLiteral("keep")});

  fControl.ExportPatternsTo(lDir.filePath(QStringLiteral("list.xml")), false);
  // Emptying the list first means that "keep" can only come back from the file.
  fControl.Clear();
  fControl.ImportPatternsFrom(lDir.filePath(QStringLiteral("list.xml")));
  EXPECT_EQ(fControl.GetStrings(false, false), QStringList{QStringLiteral("keep")});
  EXPECT_EQ(fHost->Messages.size(), 3);
}

TEST_F(PatternManagerTest, ControlsAreNamedAndInTabOrder)
{
  // The casts give the braced list one element type; without them the loop could not deduce it
  // from different pointer types.
  for (QWidget* lWidget : {static_cast<QWidget*>(fControl.ListBox()), static_cast<QWidget*>(fControl.Edit()),
                           static_cast<QWidget*>(fControl.AddButton()), static_cast<QWidget*>(fControl.RemoveButton())})
    EXPECT_FALSE(lWidget->accessibleName().isEmpty()) << lWidget->objectName().toStdString();
  fControl.ListBox()->setFocus();
  QTest::keyClick(fControl.ListBox(), Qt::Key_Tab);
  EXPECT_TRUE(fControl.Edit()->hasFocus());
  fControl.SetAddButtonCaption(QStringLiteral("Add a much longer &caption"));
  EXPECT_GT(fControl.RightPaneWidth(), 145);
  EXPECT_EQ(fControl.AddButton()->width(), fControl.RightPaneWidth() - 13);
}

} // namespace
