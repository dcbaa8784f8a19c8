// The bulk renamer window's core without widgets, on real folders: the rules and preview
// lists as item models under the model tester (fatal), the editor's values to a rule and
// back, typing into the idle editor adding one rule, the preview's states and the refusals
// with both sources named, Execute and Undo with their summaries, rule-set files, and the
// front end's command line with its errors.
#include "core/base/Qiv.Exceptions.h"
#include "tests/support/TestSupport.h"
#include "windows/renamer/Korvalin.Renamer.Window.Core.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// NewOnly makes the open fail when the file already exists, so a name given twice in one test is
// reported. The fatal assertion leaves just this function, so the caller still goes on to its next
// name. The file stays empty, which the swap test relies on when it tells two files apart by size.
void Touch(const QString& pPath)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << qPrintable(pPath);
}

// Folders and hidden entries are listed too, so a leftover intermediate name from a rename would
// break an equality check. The result is sorted by name, not by creation, so expected lists have
// to be written in that order.
QStringList Names(const QString& pFolder)
{
  return QDir(pFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class RenamerWindowCore : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    // The testers are attached while both models are still empty, so they watch each later
    // insertion, move, removal and reset. In Fatal mode a broken model contract ends the test
    // process at once instead of adding a failure.
    fRulesTester = std::make_unique<QAbstractItemModelTester>(&fCore.RulesModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    fPreviewTester = std::make_unique<QAbstractItemModelTester>(&fCore.PreviewModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  QString Path(const char* pName) const { return fDir.path() + u'/' + S(pName); }
  // Creates the files and returns their full paths in the order given, not sorted. Tests depend on
  // this, because the load order is the list order that a serialize rule numbers.
  QStringList Make(std::initializer_list<const char*> pNames)
  {
    QStringList lPaths;
    for (const char* lName : pNames) {
      Touch(Path(lName));
      lPaths << Path(lName);
    }
    return lPaths;
  }
  // Reads through the model's display role, as a view would, so the value reflects the rules and
  // items at the moment of the call.
  QString Cell(int pRow, int pColumn) { return fCore.PreviewModel().index(pRow, pColumn).data().toString(); }

  // Members are destroyed in reverse order: first the testers, then the core whose models they
  // observe, and last the folder with its files. Moving the testers above the core would leave
  // them holding models that are already gone.
  QTemporaryDir fDir;
  TRenamerWindowCore fCore;
  std::unique_ptr<QAbstractItemModelTester> fRulesTester;
  std::unique_ptr<QAbstractItemModelTester> fPreviewTester;
};

} // namespace

// The editor's values make the rule each card describes, and a rule shown in the editor
// makes the same rule again.
TEST(RenamerEditor, ValuesMakeTheirRuleAndARuleShowsAsItsValues)
{
  struct TCase
  {
    const char* Name;
    TRuleEditorValues Values;
    TRenamingConfiguration Expected;
  };
  using C = TRenamingConfiguration;
  // Type is not set here, yet a replace rule is expected, so this case also pins the kind a fresh
  // set of values has.
  TRuleEditorValues lReplace;
  lReplace.SearchFor = S("a(.)");
  lReplace.ReplaceWith = S("$1");
  lReplace.ReplaceRegex = true;
  lReplace.Scope = FileNameAndExtension;
  // A suffix has no kind of its own in the rule: it becomes position 1 counted from the right,
  // that is 1 with the from-left flag false.
  TRuleEditorValues lSuffix;
  lSuffix.Type = InsertRule;
  lSuffix.InsertText = S("-x");
  lSuffix.InsertPlace = TInsertPlace::Suffix;
  TRuleEditorValues lAtRight;
  lAtRight.Type = InsertRule;
  lAtRight.InsertText = S("_");
  lAtRight.InsertPlace = TInsertPlace::AtPosition;
  lAtRight.InsertPosition = 3;
  // The editor says "from right" while the rule stores "from left", so the flag is inverted on the
  // way: position 3 from the right is expected as 3, false.
  lAtRight.InsertFromRight = true;
  TRuleEditorValues lSerial;
  lSerial.Type = SequenceRule;
  lSerial.StartValue = 7;
  lSerial.PadToLength = true;
  lSerial.PadLength = 3;
  // PadLength keeps its 3 while padding is switched off. The rule must then hold 0, so a stale
  // number in a disabled field has no effect.
  TRuleEditorValues lSerialNoPad = lSerial;
  lSerialNoPad.PadToLength = false;
  TRuleEditorValues lDeleteText;
  lDeleteText.Type = DeleteRule;
  lDeleteText.DeleteText = S("tmp");
  lDeleteText.Scope = ExtensionOnly;
  // Deleting by place leaves the text empty and uses position 2 and length 4. Deleting by text,
  // the case before, expects the fixed values 1 and 0 there instead.
  TRuleEditorValues lDeleteAt;
  lDeleteAt.Type = DeleteRule;
  lDeleteAt.DeleteByText = false;
  lDeleteAt.DeletePosition = 2;
  lDeleteAt.DeleteLength = 4;
  lDeleteAt.DeleteFromRight = true;
  TRuleEditorValues lCase;
  lCase.Type = UpperLowerCaseRule;
  lCase.CaseMode = FirstLetterToUpper;
  const TCase lCases[] = {
      {"replace", lReplace, C::CreateReplaceRuleConfiguration(S("a(.)"), S("$1"), FileNameAndExtension, true, true)},
      {"insert suffix", lSuffix, C::CreateInsertRuleConfiguration(S("-x"), 1, false, FileNameOnly, true)},
      {"insert at right", lAtRight, C::CreateInsertRuleConfiguration(S("_"), 3, false, FileNameOnly, true)},
      {"serialize padded", lSerial, C::CreateSequenceRuleConfiguration(7, 1, 3, true, FileNameOnly, true)},
      {"serialize", lSerialNoPad, C::CreateSequenceRuleConfiguration(7, 1, 0, true, FileNameOnly, true)},
      {"delete text", lDeleteText,
       C::CreateDeletionRuleConfiguration(S("tmp"), 1, 0, true, ExtensionOnly, false, true)},
      {"delete at", lDeleteAt, C::CreateDeletionRuleConfiguration(QString(), 2, 4, false, FileNameOnly, false, true)},
      {"case", lCase, C::CreateUpperLowercaseRuleConfiguration(FirstLetterToUpper, FileNameOnly, true)},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TRenamingConfiguration lRule = ConfigurationFromEditor(lCase.Values);
    EXPECT_EQ(lRule, lCase.Expected);
    EXPECT_EQ(ConfigurationFromEditor(EditorFromConfiguration(lRule)), lRule);
  }
}

TEST_F(RenamerWindowCore, TypingIntoTheIdleEditorAddsOneRuleThatFurtherTypingChanges)
{
  fCore.LoadPaths(Make({"report.txt"}));
  TRuleEditorValues lValues;
  lValues.SearchFor = S("r");
  // No rule is being edited yet, so this call appends one and makes it the edited rule. The next
  // call finds that rule and changes it in place, which is why the count stays at 1.
  fCore.EditorChanged(lValues);
  ASSERT_EQ(fCore.Rules().size(), 1);
  EXPECT_EQ(fCore.EditedRule(), 0);
  lValues.SearchFor = S("rep");
  lValues.ReplaceWith = S("X");
  fCore.EditorChanged(lValues);
  ASSERT_EQ(fCore.Rules().size(), 1);
  EXPECT_EQ(fCore.Rules()[0].RemoveString, S("rep"));
  // "rep" in "report" becomes "X", giving "Xort". The extension is untouched because the default
  // scope is the file name alone.
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("Xort.txt"));
  EXPECT_TRUE(fCore.RulesModel().index(0).data(TRenamerRulesModel::cEditedRole).toBool());
  // Another kind replaces the rule at its place; a stopped edit starts a new rule.
  lValues.Type = UpperLowerCaseRule;
  // The values still carry the search and replace texts of the former kind. They must not leak
  // into the new rule, so the preview starts again from "report" and shows "REPORT", not "XORT".
  fCore.EditorTypeChanged(lValues);
  ASSERT_EQ(fCore.Rules().size(), 1);
  EXPECT_EQ(fCore.Rules()[0].RenamingType, UpperLowerCaseRule);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("REPORT.txt"));
  // Without this call the next change would go to rule 0 and overwrite the upper-case rule.
  fCore.StopEditing();
  lValues.Type = InsertRule;
  lValues.InsertText = S("new-");
  fCore.EditorChanged(lValues);
  ASSERT_EQ(fCore.Rules().size(), 2);
  EXPECT_EQ(fCore.EditedRule(), 1);
  // Rules run in list order: "report" becomes "REPORT" first and then gets its prefix. The
  // lower-case "new-" shows that the insert rule runs after the case rule.
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("new-REPORT.txt"));
}

TEST_F(RenamerWindowCore, RulesListChecksMovesAndRemovesRules)
{
  fCore.LoadPaths(Make({"a.txt"}));
  using C = TRenamingConfiguration;
  fCore.AddRule(C::CreateInsertRuleConfiguration(S("1"), 1, true, FileNameOnly, true));
  fCore.AddRule(C::CreateInsertRuleConfiguration(S("2"), 1, true, FileNameOnly, true));
  fCore.AddRule(C::CreateUpperLowercaseRuleConfiguration(ToUpper, FileNameOnly, true));
  // AddRule also makes the new rule the edited one, so after three calls the edit is at index 2.
  EXPECT_EQ(fCore.EditedRule(), 2);
  // Each insert goes to the front of what the rule before it produced: "a", "1a", "21a", then
  // upper case gives "21A".
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("21A.txt"));
  TRenamerRulesModel& lRules = fCore.RulesModel();
  EXPECT_EQ(lRules.rowCount(), 3);
  EXPECT_FALSE(lRules.index(0).data().toString().isEmpty());
  // Unchecking leaves a rule out; with every rule unchecked nothing can run.
  ASSERT_TRUE(lRules.setData(lRules.index(2), Qt::Unchecked, Qt::CheckStateRole));
  // Changing the check state through the model recomputes the preview straight away, with no
  // separate refresh call.
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("21a.txt"));
  EXPECT_TRUE(fCore.CanExecute());
  lRules.setData(lRules.index(0), Qt::Unchecked, Qt::CheckStateRole);
  lRules.setData(lRules.index(1), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_FALSE(fCore.CanExecute());
  lRules.setData(lRules.index(0), Qt::Checked, Qt::CheckStateRole);
  lRules.setData(lRules.index(1), Qt::Checked, Qt::CheckStateRole);
  // Moving the edited rule takes the edit along.
  ASSERT_TRUE(fCore.MoveRule(2, 0));
  EXPECT_EQ(fCore.EditedRule(), 0);
  // The second argument is the index the rule has after the move. The list is now upper case, "1",
  // "2", and moving 1 to 2 gives upper case, "2", "1". With three rules the highest target is
  // therefore 2, and 3 is refused below.
  ASSERT_TRUE(fCore.MoveRule(1, 2));
  EXPECT_EQ(fCore.Rules()[2].InsertString, S("1"));
  EXPECT_FALSE(fCore.MoveRule(0, 3));
  // The upper-case rule was unchecked at index 2 and kept that state when it moved to 0. Checked
  // again, it runs first: "a", "A", "2A", "12A".
  lRules.setData(lRules.index(0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("12A.txt"));
  // Both indexes refer to the list before the removal, so the rule "2" in the middle remains. The
  // edited rule at 0 is among those removed, and the edit ends with -1 instead of passing to a
  // neighbour.
  fCore.RemoveRules({0, 2});
  ASSERT_EQ(fCore.Rules().size(), 1);
  EXPECT_EQ(fCore.EditedRule(), -1);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("2a.txt"));
}

TEST_F(RenamerWindowCore, PreviewWithoutRulesIsEmptyAndTheSameItemIsListedOnce)
{
  const QStringList lPaths = Make({"b.txt", "a.txt"});
  fCore.LoadPaths(lPaths);
  // The same path again, the same path with a trailing slash, and an empty string: none of them
  // adds a row, so the list keeps its two items.
  fCore.LoadPaths({lPaths[0], lPaths[0] + u'/', QString()});
  ASSERT_EQ(fCore.PreviewModel().rowCount(), 2);
  // Loading keeps the order of the paths given, so "b.txt" stays ahead of "a.txt" until a sort is
  // asked for.
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("b.txt"));
  for (int lColumn : {TRenamerPreviewModel::ChangeColumn, TRenamerPreviewModel::NewNameColumn})
    EXPECT_TRUE(Cell(0, lColumn).isEmpty());
  EXPECT_FALSE(fCore.CanExecute());
  for (int lColumn = 0; lColumn < TRenamerPreviewModel::ColumnCount; ++lColumn)
    EXPECT_FALSE(fCore.PreviewModel().headerData(lColumn, Qt::Horizontal).toString().isEmpty());
  EXPECT_EQ(fCore.PreviewModel().headerData(3, Qt::Horizontal).toString(), S("Last operation status"));
  fCore.RemoveRows({0});
  ASSERT_EQ(fCore.ItemCount(), 1);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("a.txt"));
}

// A serialize rule numbers the items in list order: the preview equals what Execute names,
// the summary counts them, and Undo brings every name back.
TEST_F(RenamerWindowCore, ExecuteRenamesToThePreviewAndUndoNamesBack)
{
  fCore.LoadPaths(Make({"c.jpg", "a.jpg", "keep.txt"}));
  using C = TRenamingConfiguration;
  // Start 1, step 1, padded to 2 digits and placed in front: "c" becomes "01c", "a" becomes "02a",
  // "keep" becomes "03keep". The insert rule then puts "img-" before the number. "c" gets 01
  // because it is first in the list, not by name.
  fCore.AddRule(C::CreateSequenceRuleConfiguration(1, 1, 2, true, FileNameOnly, true));
  fCore.AddRule(C::CreateInsertRuleConfiguration(S("img-"), 1, true, FileNameOnly, true));
  // The names are collected before Execute, because afterwards the rows stand for the renamed
  // files and the rules would apply to their new names.
  QStringList lPreview;
  for (int lRow = 0; lRow < 3; ++lRow) {
    lPreview << Cell(lRow, TRenamerPreviewModel::NewNameColumn);
    EXPECT_EQ(Cell(lRow, TRenamerPreviewModel::ChangeColumn), S("Changed"));
    EXPECT_EQ(fCore.PreviewModel().index(lRow, 0).data(TRenamerPreviewModel::cStateRole).toInt(),
              TRenamerPreviewModel::Changes);
  }
  EXPECT_EQ(lPreview, (QStringList{S("img-01c.jpg"), S("img-02a.jpg"), S("img-03keep.txt")}));
  const TRenamerWindowCore::TExecuteSummary lSummary = fCore.Execute();
  EXPECT_FALSE(lSummary.Refused);
  EXPECT_EQ(lSummary.Title, S("Rename operation finished"));
  EXPECT_EQ(lSummary.Text, S("3 out of 3 items were renamed"));
  // Names returns the folder sorted, while the preview is in list order, so a sorted copy is
  // needed for the comparison.
  QStringList lExpected = lPreview;
  lExpected.sort();
  EXPECT_EQ(Names(fDir.path()), lExpected);
  // After the run the row follows its file: the name column shows the new name, and the old one
  // remains readable in the hint.
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("img-01c.jpg"));
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::StatusColumn), S("Renamed"));
  EXPECT_EQ(fCore.PreviewModel().index(0, 0).data(TRenamerPreviewModel::cStateRole).toInt(),
            TRenamerPreviewModel::Renamed);
  EXPECT_TRUE(fCore.PreviewModel().index(0, 0).data(Qt::ToolTipRole).toString().contains(S("c.jpg -> img-01c.jpg")));
  ASSERT_TRUE(fCore.CanUndo());
  EXPECT_TRUE(fCore.Undo().isEmpty());
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("a.jpg"), S("c.jpg"), S("keep.txt")}));
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("c.jpg"));
  // The undo is used up by running it, so a second one is not offered.
  EXPECT_FALSE(fCore.CanUndo());
}

// Two items that swap their names are no refusal: the preview shows both changing, one run
// renames both, and the undo swaps them back.
TEST_F(RenamerWindowCore, ASwapOfNamesIsPreviewedAsChangesAndRenamedInOneRun)
{
  fCore.LoadPaths(Make({"n2.txt", "n1.txt"}));
  using C = TRenamingConfiguration;
  // The first rule strips trailing digits by regular expression, so both items pass through the
  // same name "n". The second appends the row's number: row 0 goes from "n2" to "n1" and row 1
  // from "n1" to "n2". A collision may therefore be judged only on the final names, not on those
  // between two rules.
  fCore.AddRule(C::CreateDeletionRuleConfiguration(S("[0-9]+$"), 0, 0, true, FileNameOnly, true, true));
  fCore.AddRule(C::CreateSequenceRuleConfiguration(1, 1, 0, false, FileNameOnly, true));
  ASSERT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("n1.txt"));
  ASSERT_EQ(Cell(1, TRenamerPreviewModel::NewNameColumn), S("n2.txt"));
  for (int lRow = 0; lRow < 2; ++lRow) {
    EXPECT_EQ(fCore.PreviewModel().index(lRow, 0).data(TRenamerPreviewModel::cStateRole).toInt(),
              TRenamerPreviewModel::Changes);
    EXPECT_TRUE(Cell(lRow, TRenamerPreviewModel::StatusColumn).isEmpty());
  }
  // Gives "n2.txt" five bytes while "n1.txt" stays empty. The folder lists the same two names
  // before and after a swap, so size is what shows that the files really changed places.
  QFile lFirst(Path("n2.txt"));
  ASSERT_TRUE(lFirst.open(QIODevice::WriteOnly));
  lFirst.write("first");
  lFirst.close();
  const TRenamerWindowCore::TExecuteSummary lSummary = fCore.Execute();
  EXPECT_FALSE(lSummary.Refused);
  EXPECT_EQ(lSummary.Text, S("2 out of 2 items were renamed"));
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("n1.txt"), S("n2.txt")}));
  EXPECT_EQ(QFileInfo(Path("n1.txt")).size(), 5);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::StatusColumn), S("Renamed"));
  EXPECT_TRUE(fCore.Undo().isEmpty());
  EXPECT_EQ(QFileInfo(Path("n2.txt")).size(), 5);
  EXPECT_EQ(QFileInfo(Path("n1.txt")).size(), 0);
}

// Sorting by a column puts the items in its order, and the numbering follows.
TEST_F(RenamerWindowCore, SortingRenumbersTheItemsInTheNewOrder)
{
  fCore.LoadPaths(Make({"b10.txt", "b9.txt", "a.txt"}));
  fCore.AddRule(TRenamingConfiguration::CreateSequenceRuleConfiguration(1, 1, 0, true, FileNameOnly, true));
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("1b10.txt"));
  // The order treats digits as numbers: "b9" comes before "b10", where a plain text comparison
  // would put "b10" first. The new rows are numbered 1, 2, 3 from the top.
  fCore.PreviewModel().sort(TRenamerPreviewModel::NameColumn, Qt::AscendingOrder);
  QStringList lNew;
  for (int lRow = 0; lRow < 3; ++lRow)
    lNew << Cell(lRow, TRenamerPreviewModel::NewNameColumn);
  EXPECT_EQ(lNew, (QStringList{S("1a.txt"), S("2b9.txt"), S("3b10.txt")}));
  fCore.PreviewModel().sort(TRenamerPreviewModel::NameColumn, Qt::DescendingOrder);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("b10.txt"));
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), S("1b10.txt"));
  // "Change": the items that change first, in their order; "a" keeps its name wherever it is.
  fCore.AddRule(
      TRenamingConfiguration::CreateReplaceRuleConfiguration(S("^[0-9]+a$"), S("a"), FileNameOnly, true, true));
  fCore.PreviewModel().sort(TRenamerPreviewModel::NameColumn, Qt::AscendingOrder);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::ChangeColumn), S("Unchanged"));
  // Before this sort the rows are "a", "b9", "b10", with "a" unchanged. The two changing items
  // move ahead and keep their order among themselves, then are renumbered to "1b9" and "2b10". The
  // "3a" of the last row is turned back into "a", so it still counts as unchanged.
  fCore.PreviewModel().sort(TRenamerPreviewModel::ChangeColumn, Qt::AscendingOrder);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("b9.txt"));
  EXPECT_EQ(Cell(2, TRenamerPreviewModel::NameColumn), S("a.txt"));
  const TRenamerWindowCore::TExecuteSummary lSummary = fCore.Execute();
  EXPECT_EQ(lSummary.Text, S("2 out of 3 items were renamed"));
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("1b9.txt"), S("2b10.txt"), S("a.txt")}));
  // "Last operation status": the renamed items first.
  fCore.PreviewModel().sort(TRenamerPreviewModel::StatusColumn, Qt::DescendingOrder);
  EXPECT_EQ(Cell(0, TRenamerPreviewModel::NameColumn), S("a.txt"));
}

// Two items that would get one name: both are named in the preview and in the refusal, and
// nothing is renamed; a name no item can carry is refused for its item with the reason.
TEST_F(RenamerWindowCore, CollisionNamesBothSourcesAndRenamesNothing)
{
  // Deleting one character at position 2 turns both "x1" and "x2" into "x". "y" has no second
  // character, so it keeps its name and its status stays empty.
  const QStringList lPaths = Make({"x1.txt", "x2.txt", "y.txt"});
  fCore.LoadPaths(lPaths);
  fCore.AddRule(
      TRenamingConfiguration::CreateDeletionRuleConfiguration(QString(), 2, 1, true, FileNameOnly, false, true));
  EXPECT_EQ(fCore.PreviewModel().index(0, 0).data(TRenamerPreviewModel::cStateRole).toInt(),
            TRenamerPreviewModel::Refused);
  const QString lFirst = Cell(0, TRenamerPreviewModel::StatusColumn);
  const QString lSecond = Cell(1, TRenamerPreviewModel::StatusColumn);
  EXPECT_EQ(lFirst, S("Refused: the same new name \"x.txt\" as \"x2.txt\""));
  EXPECT_EQ(lSecond, S("Refused: the same new name \"x.txt\" as \"x1.txt\""));
  // The hint names the item itself too.
  EXPECT_TRUE(fCore.PreviewModel().index(0, 0).data(Qt::ToolTipRole).toString().contains(lPaths[0]));
  EXPECT_TRUE(Cell(2, TRenamerPreviewModel::StatusColumn).isEmpty());
  const TRenamerWindowCore::TExecuteSummary lSummary = fCore.Execute();
  EXPECT_TRUE(lSummary.Refused);
  // The preview names the other item by file name, whereas the summary has to give both full
  // paths.
  EXPECT_TRUE(lSummary.Text.contains(lPaths[0]) && lSummary.Text.contains(lPaths[1])) << qPrintable(lSummary.Text);
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("x1.txt"), S("x2.txt"), S("y.txt")}));
  EXPECT_FALSE(fCore.CanUndo());

  // A rule that yields "..": refused for that item only, the others go on.
  fCore.RemoveRules({0});
  // This takes the rows off the list but leaves the files on disk, which is why "x1.txt" and
  // "x2.txt" appear in the folder listing at the end. "y.txt" becomes row 0 and "dot.txt" row 1.
  fCore.RemoveRows({0, 1});
  fCore.LoadPaths(Make({"dot.txt"}));
  fCore.AddRule(TRenamingConfiguration::CreateReplaceRuleConfiguration(S("^dot\\.txt$"), S(".."), FileNameAndExtension,
                                                                       true, true));
  fCore.AddRule(TRenamingConfiguration::CreateReplaceRuleConfiguration(S("y"), S("z"), FileNameOnly, false, true));
  EXPECT_TRUE(Cell(1, TRenamerPreviewModel::StatusColumn).startsWith(S("Refused: "))) << qPrintable(Cell(1, 3));
  const TRenamerWindowCore::TExecuteSummary lMixed = fCore.Execute();
  // Refused stands for a run that did not start at all, as with the collision above. An item with
  // an impossible name does not set it: the run renames "y.txt" and counts "dot.txt" as failed.
  EXPECT_FALSE(lMixed.Refused);
  EXPECT_TRUE(lMixed.Text.startsWith(S("1 out of 2 items were renamed"))) << qPrintable(lMixed.Text);
  EXPECT_TRUE(lMixed.Text.contains(S("1 items could not be renamed."))) << qPrintable(lMixed.Text);
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("dot.txt"), S("x1.txt"), S("x2.txt"), S("z.txt")}));
  EXPECT_EQ(fCore.PreviewModel().index(1, 0).data(TRenamerPreviewModel::cStateRole).toInt(),
            TRenamerPreviewModel::Refused);
  EXPECT_TRUE(fCore.PreviewModel()
                  .index(1, 0)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .startsWith(S("\"dot.txt\" could not be renamed.")));
}

// Dragging rules: the dragged rows land in their order where they are dropped (between
// rules), the edited rule and the preview follow; a drop that is no move of this list's own
// rows between its rules is refused and changes nothing.
TEST_F(RenamerWindowCore, DraggedRulesLandWhereTheyAreDropped)
{
  fCore.LoadPaths(Make({"x.txt"}));
  using C = TRenamingConfiguration;
  TRenamerRulesModel& lModel = fCore.RulesModel();
  // Each case needs a fresh list, since a drop changes the order. AddRule moves the edit to the
  // newest rule, so this leaves "4" edited at index 3.
  const auto Reset = [&] {
    fCore.SetRules({});
    for (const char* lText : {"1", "2", "3", "4"})
      fCore.AddRule(C::CreateInsertRuleConfiguration(S(lText), 1, true, FileNameOnly, true));
  };
  const auto Order = [&] {
    QString lOrder;
    for (const TRenamingConfiguration& lRule : fCore.Rules())
      lOrder += lRule.InsertString;
    return lOrder;
  };
  // mimeData hands ownership to the caller, so the result goes straight into a unique_ptr.
  const auto Drag = [&](std::initializer_list<int> pRows) {
    QModelIndexList lIndexes;
    for (const int lRow : pRows)
      lIndexes << lModel.index(lRow);
    return std::unique_ptr<QMimeData>(lModel.mimeData(lIndexes));
  };
  struct TCase
  {
    // The braced lists inside the array below live as long as that array. The loop takes its cases
    // by reference, and a copy kept beyond the array would point to rows that no longer exist.
    std::initializer_list<int> Rows;
    // The drop row in the numbering before the move: the rows land in front of the rule that had
    // this index. Both 4, the end of the list, and -1, a drop on no particular row, append.
    int Before;
    const char* Order;
    int Edited; // the rule "4", edited before the drop
  };
  // Dragging rows 0 and 3 before row 2 takes out "1" and "4" and places them ahead of "3": "2",
  // "1", "4", "3". Selecting {3, 1} gives "24" and not "42", because the dragged rows keep their
  // list order. Dropping row 2 at 2 or 3 leaves the order alone but is still accepted.
  const TCase cCases[] = {
      {{3}, 0, "4123", 0},    {{0}, 4, "2341", 2},    {{0}, -1, "2341", 2}, {{0, 2}, 4, "2413", 1},
      {{3, 1}, 0, "2413", 1}, {{0, 3}, 2, "2143", 2}, {{2}, 2, "1234", 3},  {{2}, 3, "1234", 3},
  };
  for (const TCase& lCase : cCases) {
    Reset();
    ASSERT_EQ(fCore.EditedRule(), 3);
    const std::unique_ptr<QMimeData> lData = Drag(lCase.Rows);
    ASSERT_TRUE(lData);
    EXPECT_EQ(lModel.mimeTypes(), QStringList{S(TRenamerRulesModel::cMimeType)});
    ASSERT_TRUE(lModel.canDropMimeData(lData.get(), Qt::MoveAction, lCase.Before, 0, QModelIndex()));
    EXPECT_TRUE(lModel.dropMimeData(lData.get(), Qt::MoveAction, lCase.Before, 0, QModelIndex()));
    EXPECT_EQ(Order(), S(lCase.Order)) << lCase.Before;
    EXPECT_EQ(fCore.EditedRule(), lCase.Edited) << lCase.Order;
    QString lExpected = S("x.txt");
    // Each rule puts its digit in front of the name so far, so the digits appear in reverse: order
    // "4123" gives "3214x.txt".
    for (const QChar lDigit : S(lCase.Order))
      lExpected.prepend(lDigit);
    EXPECT_EQ(Cell(0, TRenamerPreviewModel::NewNameColumn), lExpected);
  }

  Reset();
  // A rule can be dragged but is no drop target, while the invisible root is one. That is how a
  // view offers the gaps between rules and not the rules themselves.
  EXPECT_TRUE(lModel.flags(lModel.index(0)) & Qt::ItemIsDragEnabled);
  EXPECT_FALSE(lModel.flags(lModel.index(0)) & Qt::ItemIsDropEnabled);
  EXPECT_TRUE(lModel.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
  EXPECT_EQ(lModel.supportedDropActions(), Qt::MoveAction);
  const std::unique_ptr<QMimeData> lData = Drag({0});
  QMimeData lText;
  lText.setText(S("0"));
  // A second core with its own rule list. Its data comes from the same kind of model, so
  // recognising the kind of data is not enough: the drop must also be known to come from this very
  // list.
  TRenamerWindowCore lOther;
  const std::unique_ptr<QMimeData> lForeign(lOther.RulesModel().mimeData({}));
  EXPECT_EQ(lForeign, nullptr);
  lOther.AddRule(C::CreateInsertRuleConfiguration(S("9"), 1, true, FileNameOnly, true));
  const std::unique_ptr<QMimeData> lOthers(lOther.RulesModel().mimeData({lOther.RulesModel().index(0)}));
  struct TRefused
  {
    const char* Name;
    const QMimeData* Data;
    Qt::DropAction Action;
    int Row;
    QModelIndex Parent;
  };
  // With four rules, 4 is the last valid drop row, so 5 is the first one past the end.
  const TRefused cRefused[] = {
      {"a copy", lData.get(), Qt::CopyAction, 3, {}},
      {"onto a rule", lData.get(), Qt::MoveAction, -1, lModel.index(2)},
      {"past the end", lData.get(), Qt::MoveAction, 5, {}},
      {"plain text", &lText, Qt::MoveAction, 3, {}},
      {"another list's rows", lOthers.get(), Qt::MoveAction, 3, {}},
      {"nothing", nullptr, Qt::MoveAction, 3, {}},
  };
  for (const TRefused& lCase : cRefused) {
    // Both calls are checked because they are independent entry points: a view asks the first
    // while dragging and calls the second on the drop, which must not rely on the question having
    // been asked.
    EXPECT_FALSE(lModel.canDropMimeData(lCase.Data, lCase.Action, lCase.Row, 0, lCase.Parent)) << lCase.Name;
    EXPECT_FALSE(lModel.dropMimeData(lCase.Data, lCase.Action, lCase.Row, 0, lCase.Parent)) << lCase.Name;
    EXPECT_EQ(Order(), S("1234")) << lCase.Name;
  }

  // A list view moving rows in place: before the destination row; a block into itself is
  // refused.
  ASSERT_TRUE(lModel.moveRow(QModelIndex(), 0, QModelIndex(), 3));
  EXPECT_EQ(Order(), S("2314"));
  ASSERT_TRUE(lModel.moveRows(QModelIndex(), 0, 2, QModelIndex(), 4));
  EXPECT_EQ(Order(), S("1423"));
  EXPECT_FALSE(lModel.moveRows(QModelIndex(), 0, 2, QModelIndex(), 1));
  // Row 3 exists, but two rows from there would run past the fourth rule. The next call is refused
  // because the list is flat and a rule has no child rows to move.
  EXPECT_FALSE(lModel.moveRows(QModelIndex(), 3, 2, QModelIndex(), 0));
  EXPECT_FALSE(lModel.moveRows(lModel.index(0), 0, 1, QModelIndex(), 3));
  EXPECT_EQ(Order(), S("1423"));
}

// The copied texts: names and paths of the rows given, in list order; the full report of
// every item when fewer than two rows are given, with "=" for an item that keeps its name.
TEST_F(RenamerWindowCore, CopiedNamesAndTheFullReport)
{
  const QStringList lPaths = Make({"a.txt", "b.md", "c.txt"});
  fCore.LoadPaths(lPaths);
  fCore.AddRule(TRenamingConfiguration::CreateReplaceRuleConfiguration(S("txt"), S("log"), ExtensionOnly, false, true));
  using K = TRenamerWindowCore::TNameText;
  // Rows are given as 2, 0 but come out as "a.txt", "c.txt": the selection order does not matter.
  EXPECT_EQ(fCore.NamesText({2, 0}, K::OriginalName), S("a.txt\nc.txt"));
  EXPECT_EQ(fCore.NamesText({2, 0}, K::OriginalPath), lPaths[0] + u'\n' + lPaths[2]);
  EXPECT_EQ(fCore.NamesText({0}, K::NewName), S("a.log"));
  EXPECT_EQ(fCore.NamesText({0}, K::NewPath), fDir.path() + S("/a.log"));
  const QString lAll = lPaths[0] + S("  ->  ") + fDir.path() + S("/a.log\n") + lPaths[1] + S("  =  ") + lPaths[1] +
                       u'\n' + lPaths[2] + S("  ->  ") + fDir.path() + S("/c.log");
  // One row or none means the whole list, so both calls give the same three lines. Two rows are
  // enough to limit the report to them, as the last check shows.
  EXPECT_EQ(fCore.FullReport({1}), lAll);
  EXPECT_EQ(fCore.FullReport({}), lAll);
  // The separator goes on both sides of the arrow or equals sign in place of the two spaces used
  // by default.
  EXPECT_EQ(fCore.FullReport({2, 1}, S(";")),
            lPaths[1] + S(";=;") + lPaths[1] + u'\n' + lPaths[2] + S(";->;") + fDir.path() + S("/c.log"));
}

// An export writes the text of its copy as UTF-8 with a final line break: replacing the file,
// or after what it holds; a link at the target is replaced, never written through; a target
// that cannot be written raises EOSError and leaves the file as it was.
TEST_F(RenamerWindowCore, ExportWritesTheCopiedTextReplacingOrAppending)
{
  // The second name holds a non-ASCII letter that the rule for "a" must not match, so this item
  // stays unchanged. It also shows that the file is written as UTF-8.
  const QStringList lPaths = Make({"a.txt", "b\xc3\xa4.md"});
  fCore.LoadPaths(lPaths);
  fCore.AddRule(
      TRenamingConfiguration::CreateReplaceRuleConfiguration(S("a"), S("\xc3\xb6"), FileNameOnly, false, true));
  using K = TRenamerWindowCore::TNameText;
  // Exports go to a folder of their own, apart from the items being listed.
  QTemporaryDir lOut;
  ASSERT_TRUE(lOut.isValid());
  const QString lFile = lOut.path() + S("/names.csv");
  const auto Read = [](const QString& pFile) {
    QFile lRead(pFile);
    // The marker text keeps a file that cannot be opened from passing as an empty one.
    return lRead.open(QIODevice::ReadOnly) ? lRead.readAll() : QByteArray("(unreadable)");
  };
  fCore.ExportToFile(lFile, {0, 1}, K::NewName, S("  "), false);
  EXPECT_EQ(Read(lFile), QByteArray("\xc3\xb6.txt\nb\xc3\xa4.md\n"));
  // Without a kind of name the full report is written. The last argument asks for appending, so
  // the two names from the first export must still stand ahead of it.
  fCore.ExportToFile(lFile, {}, std::nullopt, S(";"), true);
  const QByteArray lReport =
      (lPaths[0] + S(";->;") + fDir.path() + S("/\xc3\xb6.txt\n") + lPaths[1] + S(";=;") + lPaths[1] + u'\n').toUtf8();
  EXPECT_EQ(Read(lFile), QByteArray("\xc3\xb6.txt\nb\xc3\xa4.md\n") + lReport);
  fCore.ExportToFile(lFile, {1}, K::OriginalPath, S("  "), false);
  EXPECT_EQ(Read(lFile), (lPaths[1] + u'\n').toUtf8());

  // A link at the target: replacing puts a file in its place, appending is refused.
  const QString lVictim = lOut.path() + S("/victim");
  {
    // The inner block closes the file, so its content is on disk before the link to it is used.
    QFile lWrite(lVictim);
    ASSERT_TRUE(lWrite.open(QIODevice::WriteOnly));
    lWrite.write("keep");
  }
  const QString lLink = lOut.path() + S("/link.txt");
  ASSERT_TRUE(QFile::link(lVictim, lLink));
  // Appending would have to open the link's target, so it throws, and "victim" must still read
  // "keep".
  EXPECT_THROW(fCore.ExportToFile(lLink, {0}, K::OriginalName, S("  "), true), EOSError);
  EXPECT_EQ(Read(lVictim), QByteArray("keep"));
  fCore.ExportToFile(lLink, {0}, K::OriginalName, S("  "), false);
  EXPECT_EQ(Read(lVictim), QByteArray("keep"));
  EXPECT_FALSE(QFileInfo(lLink).isSymLink());
  EXPECT_EQ(Read(lLink), QByteArray("a.txt\n"));

  // A folder, or a folder that is missing, is no file to write.
  EXPECT_THROW(fCore.ExportToFile(lOut.path(), {0}, K::OriginalName, S("  "), true), EOSError);
  EXPECT_THROW(fCore.ExportToFile(lOut.path() + S("/missing/x.txt"), {0}, K::OriginalName, S("  "), false), EOSError);
}

TEST_F(RenamerWindowCore, RuleSetsRoundTripAndAnEmptySetKeepsTheRules)
{
  using C = TRenamingConfiguration;
  fCore.AddRule(C::CreateReplaceRuleConfiguration(S("a"), S("b"), ExtensionOnly, false, true));
  fCore.AddRule(C::CreateSequenceRuleConfiguration(5, 2, 3, false, FileNameOnly, true));
  fCore.AddRule(C::CreateUpperLowercaseRuleConfiguration(ToLower, FileNameAndExtension, true));
  // One rule is switched off so that the round trip also has to carry the active flag. The three
  // rules differ in kind and scope for the same reason.
  fCore.SetRuleActive(1, false);
  const TRenamingConfigurations lSaved = fCore.Rules();
  const QString lFile = Path("rules.xml");
  fCore.SaveRuleSet(lFile);
  // The list is emptied first, otherwise the comparison after loading could pass on rules that had
  // never left.
  fCore.SetRules({});
  EXPECT_EQ(fCore.LoadRuleSet(lFile), S("3 rules were imported from file: \"") + lFile + S("\"."));
  EXPECT_EQ(fCore.Rules(), lSaved);
  EXPECT_EQ(fCore.RulesModel().rowCount(), 3);

  const QString lEmpty = Path("empty.xml");
  fCore.SetRules({});
  fCore.SaveRuleSet(lEmpty);
  fCore.SetRules(lSaved);
  EXPECT_EQ(fCore.LoadRuleSet(lEmpty), S("0 rules were imported from file: \"") + lEmpty + S("\"."));
  EXPECT_EQ(fCore.Rules(), lSaved);

  // A rule set that others can write is refused, and the rules stay.
  ASSERT_EQ(::chmod(QFile::encodeName(lFile).constData(), 0666), 0);
  EXPECT_THROW(fCore.LoadRuleSet(lFile), EOSError);
  EXPECT_EQ(fCore.Rules(), lSaved);
}

TEST_F(RenamerWindowCore, CommandLineTakesItsItemsOrAPathListAndRefusesWhatItCannotRun)
{
  const QStringList lPaths = Make({"one.txt", "two words.txt"});
  struct TCase
  {
    const char* Name;
    QStringList Arguments;
    QStringList Paths;
    const char* Error; // the start of the error; nil for none
  };
  const QString lList = Path("list.txt");
  {
    // The first line has quotes with spaces around them and the second is bare, so both forms must
    // yield a plain path. The order is the reverse of lPaths, which shows that the file's order is
    // kept.
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QStringLiteral("  \"%1\"  \n%2\n").arg(lPaths[1], lPaths[0]).toUtf8());
  }
  // A switch ends the item list: the path after -NOGUI is not taken. With -IMPORT, the item given
  // directly is dropped in favour of the file's lines. One missing item leaves no paths at all,
  // even though the item before it exists.
  const TCase lCases[] = {
      {"two quoted items", {S("-RENAMER"), u'"' + lPaths[0] + u'"', u'"' + lPaths[1] + u'"'}, lPaths, nullptr},
      {"items up to the next switch", {S("-RENAMER"), lPaths[0], S("-NOGUI"), lPaths[1]}, {lPaths[0]}, nullptr},
      {"no items", {S("-RENAMER")}, {}, nullptr},
      {"a path list wins", {S("-RENAMER"), lPaths[0], S("-IMPORT"), lList}, {lPaths[1], lPaths[0]}, nullptr},
      {"a missing item", {S("-RENAMER"), lPaths[0], Path("gone.txt")}, {}, "The item \""},
      {"a missing path list", {S("-RENAMER"), S("-IMPORT"), Path("gone.lst")}, {}, "Import failed."},
      {"IMPORT without a file", {S("-RENAMER"), S("-IMPORT")}, {}, "Import failed."},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TRenamerCommandLine lLine = TRenamerCommandLine::Parse(lCase.Arguments);
    // Checked in the error cases too: a failed parse must hand over an empty list, never a partial
    // one.
    EXPECT_EQ(lLine.Paths, lCase.Paths);
    if (lCase.Error)
      EXPECT_TRUE(lLine.Error.startsWith(S(lCase.Error))) << qPrintable(lLine.Error);
    else
      EXPECT_TRUE(lLine.Error.isEmpty()) << qPrintable(lLine.Error);
  }
}
