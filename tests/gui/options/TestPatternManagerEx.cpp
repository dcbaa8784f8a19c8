// The include and exclude pattern editor offscreen: patterns in and out, adding a row and
// typing its text, the drop-down cells, removing rows by button and key, the optional
// columns, a too long pattern refused with a message, names for assistive technology.
#include "classification/Qiv.PatternMatchingEx.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternManager.Core.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Shortens the calls below: patterns are added with a column id, not with the enum value.
TShellColumnId T(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// Each test gets a shown editor with the model tester on its model. Patterns go in through
// Assign() or by typing into cells, and come out through GetPatterns(); the model is read directly
// where the text, state or number of rows matters. Refused input shows up in the messages of
// fHost.
class PatternManagerExTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fEditor.resize(700, 300);
    fEditor.show();
    fEditor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fEditor));
  }
  // Builds a new list on each call. The three patterns differ in text, target and class and mix
  // Include with Exclude, so a mixed-up field shows after a round trip. Tests rely on the order:
  // row 0 is *.tmp, row 1 ^cache$, row 2 root.
  static Ref<IPatterns> Sample()
  {
    const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
    lPatterns->Add(QStringLiteral("*.tmp"), T(ptaFileName), ptyExclude, pcWildcard);
    lPatterns->Add(QStringLiteral("^cache$"), T(ptaFullPath), ptyExclude, pcRegEx);
    lPatterns->Add(QStringLiteral("root"), T(ptaOwner), ptyInclude, pcExact);
    return lPatterns;
  }
  // Reads the patterns the editor gives out, not the rows of its model. The enumerator starts
  // before the first pattern, so MoveNext() has to come before GetCurrent().
  QStringList Texts()
  {
    QStringList lTexts;
    const Ref<IPatterns> lPatterns = fEditor.GetPatterns(TIncludeType::itAll);
    const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = lPatterns->GetEnumerator();
    while (lEnumerator->MoveNext())
      lTexts.append(lEnumerator->GetCurrent()->ToString());
    return lTexts;
  }

  TPatternManagerEx fEditor;
  // Declared after fEditor because it is built from that editor's model and has to be destroyed
  // before it.
  QAbstractItemModelTester fTester{fEditor.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PatternManagerExTest, PatternsInAndOut)
{
  const Ref<IPatterns> lSample = Sample();
  fEditor.Assign(lSample);
  EXPECT_EQ(fEditor.Model()->rowCount(), 3);
  EXPECT_TRUE(fEditor.GetPatterns(TIncludeType::itAll)->Equal(lSample, false));
  EXPECT_EQ(fEditor.Model()->data(fEditor.Model()->index(1, TPatternEditorModel::colType)).toString(),
            QStringLiteral("Regular Expr."));
}

TEST_F(PatternManagerExTest, AddingARowAndTypingItsText)
{
  QTest::mouseClick(fEditor.AddButton(), Qt::LeftButton);
  // Adding a row opens its text cell for typing at once, so the focused widget is the cell's
  // editor. This depends on the window being active, which SetUp() asked for.
  auto* lEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(lEditor, nullptr);
  EXPECT_EQ(lEditor->accessibleName(), QStringLiteral("Pattern"));
  QTest::keyClicks(lEditor, QStringLiteral("a|b"));
  EXPECT_EQ(lEditor->text(), QStringLiteral("a|b"));
  // The view commits an editor's text from its event queue.
  QSignalSpy lCommitted(fEditor.Model(), &QAbstractItemModel::dataChanged);
  QTest::keyClick(lEditor, Qt::Key_Return);
  // wait() reports only a signal that arrives while it runs, which holds because the commit is
  // still queued when keyClick() returns. It ends at the first signal; ten seconds is just the
  // upper bound.
  ASSERT_TRUE(lCommitted.wait(10000));
  ASSERT_EQ(fEditor.Model()->rowCount(), 1);
  EXPECT_EQ(fEditor.Model()->data(fEditor.Model()->index(0, TPatternEditorModel::colPattern)).toString(),
            QStringLiteral("a|b"));
  EXPECT_EQ(fEditor.Model()->data(fEditor.Model()->index(0, TPatternEditorModel::colTarget)).toString(),
            QStringLiteral("File Name"));
  const Ref<IPatterns> lPatterns = fEditor.GetPatterns(TIncludeType::itAll);
  ASSERT_EQ(lPatterns->Count(false), 1);
  // The test never chose a type, yet the new row reads as a regular expression.
  EXPECT_EQ(fEditor.Model()->data(fEditor.Model()->index(0, TPatternEditorModel::colType)).toString(),
            QStringLiteral("Regular Expr."));

  // The Action cell's drop-down list.
  const QModelIndex lAction = fEditor.Model()->index(0, TPatternEditorModel::colAction);
  fEditor.View()->setCurrentIndex(lAction);
  fEditor.View()->edit(lAction);
  auto* lCombo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(lCombo, nullptr);
  EXPECT_EQ(lCombo->count(), 2);
  // The list holds two entries, and index 1 is Exclude, as the last check confirms.
  lCombo->setCurrentIndex(1);
  // Drops the signals of the text edit, so the spy holds only what this cell's commit sends.
  lCommitted.clear();
  QTest::keyClick(lCombo, Qt::Key_Return);
  ASSERT_TRUE(lCommitted.wait(10000));
  EXPECT_EQ(fEditor.Model()->data(lAction).toString(), QStringLiteral("Exclude"));
}

TEST_F(PatternManagerExTest, RemovingRowsByButtonAndKey)
{
  fEditor.Assign(Sample());
  EXPECT_FALSE(fEditor.RemoveButton()->isEnabled());
  fEditor.View()->selectRow(0);
  EXPECT_TRUE(fEditor.RemoveButton()->isEnabled());
  QTest::mouseClick(fEditor.RemoveButton(), Qt::LeftButton);
  EXPECT_EQ(Texts().size(), 2);
  fEditor.View()->setFocus();
  // Rows move up after a removal: without *.tmp, row 1 is root, so Delete leaves ^cache$ alone.
  fEditor.View()->selectRow(1);
  QTest::keyClick(fEditor.View(), Qt::Key_Delete);
  ASSERT_EQ(fEditor.Model()->rowCount(), 1);
  EXPECT_EQ(fEditor.Model()->data(fEditor.Model()->index(0, TPatternEditorModel::colPattern)).toString(),
            QStringLiteral("^cache$"));

  // With an empty row required, removing the last row leaves an empty one.
  fEditor.SetInsertEmptyPanel(true);
  fEditor.View()->selectRow(0);
  fEditor.RemoveSelected();
  EXPECT_EQ(fEditor.Model()->rowCount(), 1);
  // The row that remains has no text and does not count as a pattern: one row in the model, none
  // in the list given out.
  EXPECT_EQ(fEditor.GetPatterns(TIncludeType::itAll)->Count(false), 0);
}

TEST_F(PatternManagerExTest, OptionalColumnsAndTooLongPatterns)
{
  // The set names the optional columns to show, and those left out are hidden. The call also sets
  // the editor's width, replacing the 700 from SetUp().
  fEditor.SetOptionalColumns({hcAction});
  EXPECT_TRUE(fEditor.View()->isColumnHidden(TPatternEditorModel::colActive));
  EXPECT_FALSE(fEditor.View()->isColumnHidden(TPatternEditorModel::colAction));
  EXPECT_TRUE(fEditor.View()->isColumnHidden(TPatternEditorModel::colType));
  EXPECT_TRUE(fEditor.View()->isColumnHidden(TPatternEditorModel::colDelete));
  EXPECT_EQ(fEditor.width(), 560);
  // The button columns widen the editor, and it narrows again without them.
  fEditor.SetOptionalColumns({hcAction, hcButtons});
  EXPECT_FALSE(fEditor.View()->isColumnHidden(TPatternEditorModel::colDelete));
  EXPECT_FALSE(fEditor.View()->isColumnHidden(TPatternEditorModel::colAdd));
  // The Delete and Add columns together bring 100 pixels, from 560 to 660, and taking them out
  // must give back exactly that much.
  EXPECT_EQ(fEditor.width(), 660);
  fEditor.SetOptionalColumns({hcAction});
  EXPECT_EQ(fEditor.width(), 560);

  // Fills the editor first, so that a refusal can be told from a replacement: three rows must
  // survive, where an accepted list would leave one.
  fEditor.Assign(Sample());
  const Ref<IPatterns> lHuge = Make<TPatternList>(false, ptyInclude, false);
  const QString lText(1 << 20, QLatin1Char('a'));
  // The list itself takes the 1048576 characters; it is Assign() that refuses them, with the same
  // message text as the plain pattern list.
  lHuge->Add(lText, T(ptaFileName), ptyExclude, pcWildcard);
  fEditor.Assign(lHuge);
  ASSERT_EQ(fHost->Messages.size(), 1);
  EXPECT_EQ(fHost->Messages.constFirst(), TQivPatternListModel::PatternTooLongText(lText.size()));
  EXPECT_EQ(fEditor.Model()->rowCount(), 3);
}

TEST_F(PatternManagerExTest, NamedAndInTabOrder)
{
  for (QWidget* lWidget : {static_cast<QWidget*>(fEditor.View()), static_cast<QWidget*>(fEditor.AddButton()),
                           static_cast<QWidget*>(fEditor.RemoveButton())})
    EXPECT_FALSE(lWidget->accessibleName().isEmpty()) << lWidget->objectName().toStdString();
  fEditor.View()->setFocus();
  QTest::keyClick(fEditor.View(), Qt::Key_Tab);
  // A QTableView by default keeps Tab for moving between its cells. Here the key has to leave the
  // table, or a keyboard user could not reach the buttons with it.
  EXPECT_TRUE(fEditor.AddButton()->hasFocus());
}

// The popup menu: built for the selection as it is, opened by the context-menu event, and its
// commands acting on the rows; activation, paste and clear report no change of the user's.
TEST_F(PatternManagerExTest, ThePopupMenuActsOnTheRowsAsItsItemsSay)
{
  fEditor.SetOptionalColumns({hcActive, hcAction, hcPatternType});
  fEditor.Assign(Sample());
  fEditor.View()->selectRow(1);
  // The row is selected beforehand because the menu takes its states from the selection at the
  // time it is built. The test owns the menu and triggers its actions without opening it.
  std::unique_ptr<QMenu> lMenu(fEditor.CreatePopupMenu());
  QStringList lCaptions;
  // The expected captions come from the command table for the same rows, so the comparison checks
  // that the menu shows each item in the table's order, separators aside.
  for (const TPatternEditorMenuItem& lItem : TPatternEditorCommands::MenuItems(fEditor.Rows()))
    if (lItem.Command != TPatternEditorCommand::pecSeparator)
      lCaptions.append(lItem.Caption);
  QStringList lShown;
  QMap<QString, QAction*> lActions;
  for (QAction* lAction : lMenu->actions())
    if (!lAction->isSeparator()) {
      lShown.append(lAction->text());
      lActions.insert(lAction->text(), lAction);
      EXPECT_FALSE(lAction->statusTip().isEmpty()) << lAction->text().toStdString();
    }
  EXPECT_EQ(lShown, lCaptions);
  ASSERT_NE(lMenu->defaultAction(), nullptr);
  EXPECT_EQ(lMenu->defaultAction()->text(), QStringLiteral("&Preview..."));
  EXPECT_TRUE(lActions.value(QStringLiteral("&Remove"))->isEnabled());
  EXPECT_TRUE(lActions.value(QStringLiteral("&Preview..."))->isEnabled());

  QSignalSpy lChanged(&fEditor, &TPatternManagerEx::Changed);
  // Gives one mark per row, x for active and a dot for inactive, so ".x." means that only row 1 is
  // active.
  const auto lActive = [this] {
    QString lMarks;
    for (int i = 0; i < fEditor.Rows().Count(); ++i)
      lMarks += fEditor.Rows().Row(i)->Active() ? QLatin1Char('x') : QLatin1Char('.');
    return lMarks;
  };
  lActions.value(QStringLiteral("&Deactivate All"))->trigger();
  EXPECT_EQ(lActive(), QStringLiteral("..."));
  // The model is asked as well as the rows, since the check boxes are drawn from its data.
  EXPECT_EQ(fEditor.Model()->data(fEditor.Model()->index(0, TPatternEditorModel::colActive), Qt::CheckStateRole),
            QVariant(Qt::Unchecked));
  // Works on row 1, selected at the start, so the command before it must have left the selection
  // alone. Starting from no active row shows that exactly one was switched on.
  lActions.value(QStringLiteral("Activate &Selected"))->trigger();
  EXPECT_EQ(lActive(), QStringLiteral(".x."));
  lActions.value(QStringLiteral("Activate &All"))->trigger();
  EXPECT_EQ(lActive(), QStringLiteral("xxx"));

  lActions.value(QStringLiteral("&Copy to Clipboard as Text"))->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), TPatternEditorCommands::ClipboardText(fEditor.Rows()));
  lActions.value(QStringLiteral("Copy to Clipboard as &XML"))->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), TPatternEditorCommands::ClipboardXML(fEditor.Rows()));
  // The XML of the selected row pasted back: an equal pattern only takes its activity, so no
  // row is added; two lines of text add two rows.
  lActions.value(QStringLiteral("&Paste from Clipboard"))->trigger();
  EXPECT_EQ(fEditor.Model()->rowCount(), 3);
  // The line break at the end must not produce an empty third row: 3 rows and 2 lines make 5.
  QGuiApplication::clipboard()->setText(QStringLiteral("*.bak\n*.old\n"));
  lActions.value(QStringLiteral("&Paste from Clipboard"))->trigger();
  EXPECT_EQ(fEditor.Model()->rowCount(), 5);
  lActions.value(QStringLiteral("C&lear"))->trigger();
  EXPECT_EQ(fEditor.Model()->rowCount(), 0);
  EXPECT_EQ(lChanged.count(), 0);

  // Without a selection the menu offers neither Remove nor the preview.
  std::unique_ptr<QMenu> lEmpty(fEditor.CreatePopupMenu());
  for (QAction* lAction : lEmpty->actions())
    if (lAction->text() == QStringLiteral("&Remove") || lAction->text() == QStringLiteral("&Preview...")) {
      EXPECT_FALSE(lAction->isEnabled()) << lAction->text().toStdString();
    }

  // The context-menu event of the list (a right click, or the keyboard's menu key) opens it.
  lMenu.reset();
  lEmpty.reset();
  QContextMenuEvent lEvent(QContextMenuEvent::Keyboard, QPoint(4, 4),
                           fEditor.View()->viewport()->mapToGlobal(QPoint(4, 4)));
  // The event goes to the viewport, where a scroll area receives its mouse and context-menu
  // events. The menu has to open without an event loop of its own; with exec() this call would not
  // return until the menu closed.
  QCoreApplication::sendEvent(fEditor.View()->viewport(), &lEvent);
  auto* lOpened = fEditor.findChild<QMenu*>(QStringLiteral("PatternListMenu"));
  ASSERT_NE(lOpened, nullptr);
  EXPECT_TRUE(lOpened->isVisible());
  EXPECT_FALSE(lOpened->accessibleName().isEmpty());
  lOpened->close();
}

// Closes the modal dialog that opens next: OK (accept) or Cancel, after checking its rows.
void CloseNextDialog(bool pAccept, int* pRowsSeen)
{
  // The timer cannot fire before an event loop runs, and the next one to run is the dialog's own,
  // so by then the dialog is the active modal widget.
  QTimer::singleShot(0, qApp, [pAccept, pRowsSeen] {
    auto* lDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(lDialog, nullptr);
    if (auto* lEditor = lDialog->findChild<TPatternManagerEx*>())
      *pRowsSeen = lEditor->Model()->rowCount();
    if (pAccept)
      lDialog->accept();
    else
      lDialog->reject();
  });
}

TEST_F(PatternManagerExTest, EditBoxTextAndDialog)
{
  TQivPatternManagerEditEx lBox;
  lBox.show();
  lBox.SetText(QStringLiteral("*.tmp;*.bak"));
  EXPECT_EQ(lBox.Edit()->text(), QStringLiteral("*.tmp;*.bak"));
  EXPECT_EQ(lBox.Text(), QStringLiteral("*.tmp;*.bak"));
  lBox.Edit()->setFocus();
  // Setting the text leaves the cursor at its end, so the typed part is appended.
  QTest::keyClicks(lBox.Edit(), QStringLiteral(";*.old"));
  EXPECT_EQ(lBox.Text(), QStringLiteral("*.tmp;*.bak;*.old"));

  // No row count can be -1, so the 3 expected below proves that the dialog was seen with its
  // editor, one row for each part between the semicolons.
  int lRows = -1;
  CloseNextDialog(false, &lRows);
  lBox.ButtonClick();
  EXPECT_EQ(lRows, 3);
  EXPECT_EQ(lBox.Text(), QStringLiteral("*.tmp;*.bak;*.old"));

  // OK writes the rows back as text, so an unchanged result shows that the way from text to rows
  // and back loses nothing.
  CloseNextDialog(true, &lRows);
  lBox.ButtonClick();
  EXPECT_EQ(lBox.Text(), QStringLiteral("*.tmp;*.bak;*.old"));

  // An empty list still opens with one row, and OK with it leaves the box empty.
  lBox.SetText(QString());
  CloseNextDialog(true, &lRows);
  lBox.ButtonClick();
  // The earlier dialogs left 3 in lRows, so a 1 can only come from this one.
  EXPECT_EQ(lRows, 1);
  EXPECT_EQ(lBox.Text(), QString());
  EXPECT_FALSE(lBox.Button()->accessibleName().isEmpty());
  EXPECT_FALSE(lBox.Edit()->accessibleName().isEmpty());
}

} // namespace
