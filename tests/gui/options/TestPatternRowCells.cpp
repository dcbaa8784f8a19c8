// The pattern editor's row cells offscreen: the Match Against list (the targets in order,
// then "Other..." when custom targets are allowed, which picks a column for every row), the
// text field's list of file type groups, and the Delete and Add buttons of a row.
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using PM = TPatternEditorModel;

// The model and the combo lists hold targets as column ids, not as enum values, so the tests
// convert before they store or compare one.
TShellColumnId CellTarget(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// Gives each test a shown, active editor with three targets, two file type groups and a fake
// column chooser. The members refer to one another, so the order they are declared in matters.
class PatternRowCellsTest : public TSettingsTestBase
{
protected:
  // The settings exist before the groups and targets are filled in, and the window is shown last.
  // A failed ASSERT here makes gtest skip the test's body.
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>(); // file group patterns read the settings' groups
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    // Images goes in before Audio on purpose: the test of the text field expects Audio first, so
    // the list can't merely repeat the order of insertion.
    fGroups->AddNewGroup(Make<TFileTypeGroup>(QStringLiteral("Images"), QStringLiteral("*.png;*.jpg"),
                                              QStringLiteral("Pictures"), QString()));
    fGroups->AddNewGroup(
        Make<TFileTypeGroup>(QStringLiteral("Audio"), QStringLiteral("*.ogg"), QStringLiteral("Sound"), QString()));
    // The three targets the tests count from: with "Other..." a list has four entries, with two
    // chosen columns as well it has six.
    fEditor.Rows().Targets().Assign({CellTarget(ptaFileName), CellTarget(ptaFullPath), CellTarget(ptaOwner)});
    // Hands out a bare pointer; fGroups keeps ownership and is declared before fEditor, so it
    // outlives the editor.
    fEditor.Rows().Targets().FileGroups = [this] { return fGroups.get(); };
    // Stands in for the dialog that asks for columns: it counts the call and returns what the test
    // put in fChosen. An empty list plays the cancelled dialog.
    fEditor.ChooseCustomTargets = [this](QWidget*) {
      ++fChooserRuns;
      return fChosen;
    };
    fEditor.resize(760, 300);
    fEditor.show();
    // EditCell finds the editor through the application's focus widget, which needs an active
    // window.
    fEditor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fEditor));
  }
  void TearDown() override
  {
    // The settings go before the base takes down what its own SetUp made; fEditor is still alive
    // at this point, as members are destroyed after TearDown.
    fSettings.Reset();
    TSettingsTestBase::TearDown();
  }
  // Opens the cell's editor and returns it by way of the keyboard focus. The result is null when
  // the focused widget is not a combo box, which is how a plain edit is recognised. Call
  // View()->setFocus() before the next use, or an old editor may still hold the focus.
  QComboBox* EditCell(int pRow, int pColumn)
  {
    const QModelIndex lIndex = fEditor.Model()->index(pRow, pColumn);
    fEditor.View()->setCurrentIndex(lIndex);
    fEditor.View()->edit(lIndex);
    return qobject_cast<QComboBox*>(QApplication::focusWidget());
  }
  static QStringList Items(const QComboBox* pCombo)
  {
    QStringList lItems;
    for (int lIndex = 0; lIndex < pCombo->count(); ++lIndex)
      lItems.append(pCombo->itemText(lIndex));
    return lItems;
  }
  QString Cell(int pRow, int pColumn) const { return fEditor.Model()->index(pRow, pColumn).data().toString(); }
  // The click goes to the viewport because visualRect uses its coordinates. A cell of a hidden
  // column has no valid rectangle, so show the button columns first. The ASSERT leaves only this
  // helper; the calling test goes on.
  void ClickCell(int pRow, int pColumn)
  {
    const QRect lRect = fEditor.View()->visualRect(fEditor.Model()->index(pRow, pColumn));
    ASSERT_TRUE(lRect.isValid());
    QTest::mouseClick(fEditor.View()->viewport(), Qt::LeftButton, Qt::NoModifier, lRect.center());
  }

  Ref<TGlobalOptions> fSettings;
  Ref<TFileTypeGroups> fGroups = Make<TFileTypeGroups>();
  TPatternManagerEx fEditor;
  // Declared after fEditor, whose model it takes, and so destroyed before it. In fatal mode a
  // model that breaks the item model's rules, say with a wrong row count during an insertion, ends
  // the whole process.
  QAbstractItemModelTester fTester{fEditor.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
  QList<TShellColumnId> fChosen;
  int fChooserRuns = 0;
};

TEST_F(PatternRowCellsTest, TheTargetListEndsWithOtherOnlyWhenCustomTargetsAreAllowed)
{
  const QStringList lTargets{TPatternTargetList::Caption(CellTarget(ptaFileName)),
                             TPatternTargetList::Caption(CellTarget(ptaFullPath)),
                             TPatternTargetList::Caption(CellTarget(ptaOwner))};
  struct Case
  {
    bool Allowed;
    QStringList Items;
  };
  // Both cases run on the same editor: the second adds another row to the first one's, so the last
  // row is the one edited.
  for (const Case& lCase : {Case{false, lTargets}, Case{true, lTargets + QStringList{QStringLiteral("Other...")}}}) {
    fEditor.SetAllowCustomTargets(lCase.Allowed);
    fEditor.Model()->InsertEmptyRow(-1);
    QComboBox* lCombo = EditCell(fEditor.Model()->rowCount() - 1, PM::colTarget);
    ASSERT_NE(lCombo, nullptr);
    EXPECT_EQ(Items(lCombo), lCase.Items) << lCase.Allowed;
    EXPECT_EQ(lCombo->accessibleName(), QStringLiteral("Match Against"));
    // The list must open at full length, with no entry hidden behind a scroll bar.
    EXPECT_GE(lCombo->maxVisibleItems(), lCombo->count());
    // Puts this round's editor away, so that the next EditCell returns the combo it opened itself
    // and not this one with the old items.
    fEditor.View()->closePersistentEditor(fEditor.View()->currentIndex());
    fEditor.View()->setFocus();
  }
}

// "Other...": the chosen columns become targets of every row and the last is this row's;
// cancelled, the row takes the first target.
TEST_F(PatternRowCellsTest, OtherPicksAColumnForEveryRowOrTheFirstTargetWhenCancelled)
{
  fEditor.SetAllowCustomTargets(true);
  fEditor.Model()->InsertEmptyRow(-1);
  fEditor.Model()->InsertEmptyRow(-1);
  // Row 1 starts on the third target, so neither expected result is already there by default.
  ASSERT_TRUE(
      fEditor.Model()->setData(fEditor.Model()->index(1, PM::colTarget), QVariant::fromValue(CellTarget(ptaOwner))));
  struct Case
  {
    const char* Name;
    QList<TShellColumnId> Chosen;
    TShellColumnId Selected;
  };
  const TShellColumnId lVersions = TViewTypeHelper::ToMetaData(vt_VersionCount);
  // The order counts: the first case leaves the row on lVersions, so the cancelled one has to move
  // it back to the first target. The columns chosen first stay in the list.
  const Case lCases[] = {
      {"two chosen", {TShellColumns::LastSavedBy(), lVersions}, lVersions},
      {"cancelled", {}, CellTarget(ptaFileName)},
  };
  for (const Case& lCase : lCases) {
    fChosen = lCase.Chosen;
    const int lRuns = fChooserRuns;
    QComboBox* lCombo = EditCell(1, PM::colTarget);
    ASSERT_NE(lCombo, nullptr) << lCase.Name;
    // "Other..." is last in both rounds, at index 3 with the three targets and at index 5 once two
    // columns have joined them.
    const int lOther = lCombo->count() - 1;
    ASSERT_EQ(lCombo->itemText(lOther), QStringLiteral("Other...")) << lCase.Name;
    QSignalSpy lChanged(fEditor.Model(), &QAbstractItemModel::dataChanged);
    lCombo->setCurrentIndex(lOther);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it by hand.
    Q_EMIT lCombo->activated(lOther);
    // wait() counts only a signal that arrives while it waits, so this also shows that the row is
    // changed later, from the event loop, and not inside activated.
    ASSERT_TRUE(lChanged.wait(10000)) << lCase.Name;
    // One choice asks for columns exactly once, also when it is cancelled.
    EXPECT_EQ(fChooserRuns, lRuns + 1) << lCase.Name;
    EXPECT_EQ(fEditor.Model()->index(1, PM::colTarget).data(PM::cTargetRole).value<TShellColumnId>(), lCase.Selected)
        << lCase.Name;
    EXPECT_EQ(Cell(1, PM::colTarget), TPatternTargetList::Caption(lCase.Selected)) << lCase.Name;
    fEditor.View()->setFocus();
  }
  // The other row offers the chosen columns too, before "Other...".
  QComboBox* lCombo = EditCell(0, PM::colTarget);
  ASSERT_NE(lCombo, nullptr);
  // Three targets, the two chosen columns and "Other..." make six; the cancelled round added none.
  ASSERT_EQ(lCombo->count(), 6);
  EXPECT_EQ(lCombo->itemData(3).value<TShellColumnId>(), TShellColumns::LastSavedBy());
  EXPECT_EQ(lCombo->itemData(4).value<TShellColumnId>(), lVersions);
  EXPECT_EQ(lCombo->itemText(5), QStringLiteral("Other..."));
  // The choice made in row 1 widened this row's list but left its own target alone.
  EXPECT_EQ(Cell(0, PM::colTarget), TPatternTargetList::Caption(CellTarget(ptaFileName)));
}

// With the File Group target the text field lists the groups; picking one matches the row
// against it; without that target the field is a plain edit.
TEST_F(PatternRowCellsTest, TheTextFieldListsTheFileGroupsWhileTheFileGroupTargetIsOffered)
{
  fEditor.Model()->InsertEmptyRow(-1);
  QApplication::processEvents();
  // Null here means that the focused editor is no combo box.
  EXPECT_EQ(EditCell(0, PM::colPattern), nullptr);
  fEditor.View()->setFocus();

  // Added while the editor is in use: the kind of field is decided anew each time a cell is
  // opened.
  fEditor.Rows().Targets().Add(CellTarget(ptaFileType));
  QComboBox* lCombo = EditCell(0, PM::colPattern);
  ASSERT_NE(lCombo, nullptr);
  EXPECT_TRUE(lCombo->isEditable());
  EXPECT_EQ(lCombo->accessibleName(), QStringLiteral("Pattern"));
  EXPECT_EQ(Items(lCombo), (QStringList{QStringLiteral("Audio"), QStringLiteral("Images")}));
  QSignalSpy lChanged(fEditor.Model(), &QAbstractItemModel::dataChanged);
  lCombo->setCurrentIndex(0);
  Q_EMIT lCombo->activated(0);
  // No wait here: picking a group changes the model at once, within activated, unlike "Other...".
  ASSERT_GE(lChanged.size(), 1);
  // Return commits the combo's text as well; the cell must still hold the group afterwards.
  QTest::keyClick(lCombo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Cell(0, PM::colPattern), QStringLiteral("Audio"));
  // The test never set this target: picking the group switched the row to it, and the type below
  // became Wildcard and locked.
  EXPECT_EQ(Cell(0, PM::colTarget), TPatternTargetList::Caption(CellTarget(ptaFileType)));
  EXPECT_EQ(Cell(0, PM::colType), QStringLiteral("Wildcard"));
  EXPECT_FALSE(fEditor.Model()->flags(fEditor.Model()->index(0, PM::colType)).testFlag(Qt::ItemIsEditable));
  const Ref<IPatterns> lPatterns = fEditor.GetPatterns(TIncludeType::itAll);
  ASSERT_EQ(lPatterns->Count(false), 1);
  // Moved to the file name target, the group becomes its patterns.
  ASSERT_TRUE(
      fEditor.Model()->setData(fEditor.Model()->index(0, PM::colTarget), QVariant::fromValue(CellTarget(ptaFileName))));
  // "Audio" stands for "*.ogg", so the row now shows that mask in place of the group's name.
  EXPECT_EQ(Cell(0, PM::colPattern), QStringLiteral("*.ogg"));
}

TEST_F(PatternRowCellsTest, TheRowButtonsDeleteAndAddRowsAndTheOnlyRowIsEmptiedInstead)
{
  // The button columns are hidden until they are asked for.
  EXPECT_TRUE(fEditor.View()->isColumnHidden(PM::colDelete));
  EXPECT_TRUE(fEditor.View()->isColumnHidden(PM::colAdd));
  fEditor.SetOptionalColumns({hcActive, hcPatternType, hcButtons});
  EXPECT_FALSE(fEditor.View()->isColumnHidden(PM::colDelete));
  EXPECT_FALSE(fEditor.View()->isColumnHidden(PM::colAdd));
  EXPECT_EQ(fEditor.Model()->headerData(PM::colDelete, Qt::Horizontal).toString(), QStringLiteral("Delete"));
  EXPECT_EQ(fEditor.Model()->headerData(PM::colAdd, Qt::Horizontal).toString(), QStringLiteral("Add"));
  EXPECT_GE(fEditor.View()->horizontalHeader()->sectionSize(PM::colDelete), 25);

  const Ref<IPatterns> lSample = Make<TPatternList>(false, ptyInclude, false);
  lSample->Add(QStringLiteral("*.tmp"), CellTarget(ptaFileName), ptyInclude, pcWildcard);
  lSample->Add(QStringLiteral("*.bak"), CellTarget(ptaFileName), ptyInclude, pcWildcard);
  fEditor.Assign(lSample);
  // Created after Assign, so it counts only what the clicks and edits below report.
  QSignalSpy lChanged(&fEditor, &TPatternManagerEx::Changed);

  // Add: an empty row right below the row.
  QSignalSpy lInserted(fEditor.Model(), &QAbstractItemModel::rowsInserted);
  ClickCell(0, PM::colAdd);
  // The row is inserted after the click has returned, so the wait has to see it arrive.
  ASSERT_TRUE(lInserted.wait(10000));
  ASSERT_EQ(fEditor.Model()->rowCount(), 3);
  EXPECT_EQ(Cell(0, PM::colPattern), QStringLiteral("*.tmp"));
  EXPECT_TRUE(Cell(1, PM::colPattern).isEmpty());
  EXPECT_EQ(Cell(2, PM::colPattern), QStringLiteral("*.bak"));
  fEditor.View()->setFocus();
  QApplication::processEvents();

  // Delete: that row goes.
  for (const char* lFirst : {"", "*.bak"}) {
    // Taken before the click, because Changed may come during it, and wait() alone would then miss
    // it. The rows go from "*.tmp", "", "*.bak" to "", "*.bak" and then to "*.bak", so the first
    // cell reads "" and then "*.bak".
    const int lChanges = lChanged.size();
    ClickCell(0, PM::colDelete);
    ASSERT_TRUE(lChanged.size() > lChanges || lChanged.wait(10000)) << lFirst;
    EXPECT_EQ(Cell(0, PM::colPattern), QString::fromLatin1(lFirst));
    fEditor.View()->setFocus();
  }
  ASSERT_EQ(fEditor.Model()->rowCount(), 1);

  // The only row stays, emptied, without a change reported.
  ASSERT_TRUE(fEditor.Model()->setData(fEditor.Model()->index(0, PM::colPattern), QStringLiteral("*.log")));
  // Counted after the setData above, so a change reported for that edit does not spoil the
  // comparison at the end.
  const int lBeforeReset = lChanged.size();
  QSignalSpy lReset(fEditor.Model(), &QAbstractItemModel::dataChanged);
  ClickCell(0, PM::colDelete);
  ASSERT_TRUE(lReset.wait(10000));
  ASSERT_EQ(fEditor.Model()->rowCount(), 1);
  EXPECT_TRUE(Cell(0, PM::colPattern).isEmpty());
  // Compared only after the row was seen to be emptied; checked earlier, it would hold even if a
  // report were still to come.
  EXPECT_EQ(lChanged.size(), lBeforeReset);
}

} // namespace
