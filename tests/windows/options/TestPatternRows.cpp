// The include and exclude pattern editor's rows without widgets: the guesses made while
// typing, the target rules, the pattern a row stands for, the list's selection by mouse,
// deletion and empty rows, loading and writing pattern lists, and the preview's colours.
#include "classification/Qiv.PatternMatchingEx.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternManager.Core.h"
#include "windows/options/Qiv.UI.PatternManagerEx.Core.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// Rows and target lists hold a target as a TShellColumnId, so a TPatternTarget has to go through
// this conversion before it is passed to them or compared with what they return.
TShellColumnId T(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// Each test works on a fresh fList, since gtest builds a new fixture object per test. The helpers
// turn the state of the list into short strings, so that a whole selection can be set or compared
// in one line.
class PatternRowsTest : public TSettingsTestBase
{
protected:
  // The row is initialised at once and its target set explicitly, so a test doesn't depend on the
  // list's default target or on a row still waiting for its first use.
  TPatternRowCore* NewRow(TPatternTarget pTarget = ptaFileName)
  {
    TPatternRowCore* lRow = fList.AddRow(nullptr);
    lRow->Initialize();
    lRow->SetTarget(T(pTarget));
    return lRow;
  }
  // One character per row in list order: with rows 3 and 5 of eight selected the result is
  // "...x.x..".
  QString Selection() const
  {
    QString lText;
    for (int i = 0; i < fList.Count(); ++i)
      lText += fList.Row(i)->Selected() ? QLatin1Char('x') : QLatin1Char('.');
    return lText;
  }
  // The mask is read at the index of each row, so it must have at least as many characters as the
  // list has rows. Rows marked otherwise are deselected, which clears what an earlier step left.
  void Select(const char* pMask)
  {
    for (int i = 0; i < fList.Count(); ++i)
      fList.Row(i)->SetSelected(pMask[i] == 'x');
  }
  // The text carries the row's first index ("*.0", "*.1", ...), so after a deletion the text still
  // tells which row is left.
  void AddRows(int pCount)
  {
    for (int i = 0; i < pCount; ++i)
      NewRow()->SetText(QStringLiteral("*.%1").arg(i));
  }

  TPatternRowList fList;
};

TEST_F(PatternRowsTest, TypingSwitchesToRegularExpressions)
{
  struct TCase
  {
    const char* Text;
    bool RegEx;
  };
  // In the C++ literals four backslashes are two in the text. Two backslashes inside the text make
  // it an expression, while a text starting with two stays a wildcard. Parentheses count only in
  // opening order: "(x)" switches, ")x(" doesn't.
  const TCase lCases[] = {{"a|b", true},  {"(x)", true},      {"a\\\\b", true},
                          {")x(", false}, {"\\\\abc", false}, {"*.tmp", false}};
  for (const TCase& lCase : lCases) {
    // A new row per text keeps the class chosen for one text from influencing the next.
    TPatternRowCore* lRow = NewRow();
    lRow->SetText(QString::fromLatin1(lCase.Text));
    EXPECT_EQ(lRow->Class(), lCase.RegEx ? pcRegEx : pcWildcard) << lCase.Text;
  }
}

TEST_F(PatternRowsTest, LoneBackslashesInExpressionsWarn)
{
  TPatternRowCore* lRow = NewRow();
  // The class is set by hand, as none of the texts below is meant to depend on the guess made
  // while typing.
  lRow->SetClass(pcRegEx);
  // As the row sees them, the texts hold a pair, a single, three and no backslashes. Pairs are
  // escaped backslashes and pass; of three, one is left without a partner, so it warns like the
  // single one.
  const std::pair<const char*, bool> lCases[] = {
      {"C:\\\\Windows", false}, {"C:\\Windows", true}, {"a\\\\\\b", true}, {"plain", false}};
  for (const auto& [lText, lWarns] : lCases) {
    // The same row takes all texts in turn, so "plain" after a warning case also checks that the
    // warning goes away again.
    lRow->SetText(QString::fromLatin1(lText));
    EXPECT_EQ(lRow->BackslashWarningShown(), lWarns) << lText;
  }
  EXPECT_TRUE(TPatternRowCore::BackslashWarning().endsWith(QStringLiteral("\n\\  ==>  \\\\")));
}

TEST_F(PatternRowsTest, WildcardTextsMoveBetweenNameAndPathTargets)
{
  fList.Targets().Add(T(ptaObjectName));
  TPatternRowCore* lRow = NewRow(ptaObjectName);
  lRow->SetText(QStringLiteral("/tmp/*.tmp"));
  EXPECT_EQ(lRow->Target(), T(ptaFullPath));
  lRow->SetText(QStringLiteral("*.tmp"));
  EXPECT_EQ(lRow->Target(), T(ptaObjectName));

  // Without a slash a target that is neither name nor path stays as chosen; a slash moves even
  // this one to the full path.
  TPatternRowCore* lOwner = NewRow(ptaOwner);
  lOwner->SetText(QStringLiteral("root"));
  EXPECT_EQ(lOwner->Target(), T(ptaOwner));
  lOwner->SetText(QStringLiteral("root/x"));
  EXPECT_EQ(lOwner->Target(), T(ptaFullPath));
}

TEST_F(PatternRowsTest, ContentAndFileGroupTargetsFixTheClass)
{
  TPatternRowCore* lRow = NewRow();
  // The content target forces the exact class and locks the choice, and the field's hint changes
  // with it. Going straight on to the file type swaps the forced class for the wildcard while the
  // lock stays; the owner target then lifts the lock and brings the usual hint back.
  lRow->SetTarget(T(ptaFileContent));
  EXPECT_EQ(lRow->Class(), pcExact);
  EXPECT_FALSE(lRow->ClassEnabled());
  EXPECT_EQ(lRow->Hint(), TPatternRowCore::ContentPatternHint());
  lRow->SetTarget(T(ptaFileType));
  EXPECT_EQ(lRow->Class(), pcWildcard);
  EXPECT_FALSE(lRow->ClassEnabled());
  lRow->SetTarget(T(ptaOwner));
  EXPECT_TRUE(lRow->ClassEnabled());
  EXPECT_EQ(lRow->Hint(), TPatternRowCore::PatternHint());
  // Every target chosen is offered by every row from then on.
  EXPECT_TRUE(fList.Targets().Contains(T(ptaFileContent)));
  EXPECT_TRUE(fList.Targets().Contains(T(ptaFileType)));
}

TEST_F(PatternRowsTest, WhatARowStandsFor)
{
  TPatternRowCore* lRow = NewRow();
  EXPECT_FALSE(lRow->Pattern()); // empty text
  lRow->SetText(QStringLiteral("*.TMP"));
  lRow->SetType(ptyExclude);
  lRow->SetActive(false);
  const Ref<IPattern> lPattern = lRow->Pattern();
  // A fatal check, because the pattern is dereferenced right after it.
  ASSERT_TRUE(lPattern);
  EXPECT_EQ(lPattern->PatternClass(), pcWildcard);
  EXPECT_EQ(lPattern->GetPatternType(), ptyExclude);
  EXPECT_EQ(lPattern->GetTarget(), T(ptaFileName));
  EXPECT_FALSE(lPattern->GetActive());
  // The row's text is "*.TMP", so the equality found here ignores letter case. The include or
  // exclude type does take part: changing it alone makes the two unequal.
  const Ref<IPattern> lSame = Make<TWildcardPattern>(QStringLiteral("*.tmp"), T(ptaFileName), ptyExclude);
  EXPECT_TRUE(lRow->EqualsPattern(lSame));
  lSame->SetPatternType(ptyInclude);
  EXPECT_FALSE(lRow->EqualsPattern(lSame));
  lRow->SetTarget(std::nullopt);
  EXPECT_FALSE(lRow->Pattern()); // no target

  // An invalid expression yields a pattern that marks the field on exit.
  TPatternRowCore* lRegEx = NewRow();
  lRegEx->SetText(QStringLiteral("(a"));
  // Setting the class after the text overrides whatever the unclosed parenthesis made the row
  // guess.
  lRegEx->SetClass(pcRegEx);
  // Validate stands for leaving the field. It marks the row and replaces the usual hint; the next
  // valid text clears the mark without another call.
  lRegEx->Validate();
  EXPECT_TRUE(lRegEx->Invalid());
  EXPECT_NE(lRegEx->Hint(), TPatternRowCore::PatternHint());
  lRegEx->SetText(QStringLiteral("(a)"));
  EXPECT_FALSE(lRegEx->Invalid());

  // A row holds its pattern until it is initialised, and a new target joins the list.
  const Ref<IPattern> lColumn =
      Make<TWildcardPattern>(QStringLiteral("x"), TViewTypeHelper::ToMetaData(vt_Name), ptyInclude);
  TPatternRowCore* lLazy = fList.AddRow(lColumn);
  EXPECT_FALSE(lLazy->IsInitialized());
  EXPECT_EQ(lLazy->Pattern(), lColumn);
  EXPECT_FALSE(fList.Targets().Contains(lColumn->GetTarget()));
  lLazy->Initialize();
  EXPECT_EQ(lLazy->Target(), lColumn->GetTarget());
  EXPECT_TRUE(fList.Targets().Contains(lColumn->GetTarget()));
}

TEST_F(PatternRowsTest, TooLongTextsAreRefused)
{
  TPatternRowCore* lRow = NewRow();
  lRow->SetText(QStringLiteral("*.tmp"));
  // 1 << 20 is 1,048,576 characters. The row refuses the text through its return value, reports
  // the length in its error and keeps the text it had.
  const QString lHuge(1 << 20, QLatin1Char('a'));
  EXPECT_FALSE(lRow->SetText(lHuge));
  EXPECT_EQ(lRow->ErrorText(), TQivPatternListModel::PatternTooLongText(lHuge.size()));
  EXPECT_EQ(lRow->Text(), QStringLiteral("*.tmp"));

  const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  lPatterns->Add(QStringLiteral("ok"), T(ptaFileName), ptyInclude, pcWildcard);
  // The pattern list itself accepts the huge text; the refusal comes when the rows are made from
  // it.
  lPatterns->Add(lHuge, T(ptaFileName), ptyInclude, pcWildcard);
  const int lBefore = fList.Count();
  // All or nothing: the valid "ok" stands before the huge pattern, yet no row is added for it
  // either.
  EXPECT_THROW(fList.AddPatterns(lPatterns, false), EInvalidArgumentValue);
  EXPECT_EQ(fList.Count(), lBefore);
}

TEST_F(PatternRowsTest, ClicksSelectRowsAndRanges)
{
  AddRows(10);
  struct TCase
  {
    const char* Before;
    int Clicked;
    bool Ctrl, Shift, Left;
    const char* After;
  };
  // A plain left click selects one row, Ctrl toggles it, and another button leaves the selection
  // alone. Shift selects from the nearest selected row to the clicked one and drops the rest: with
  // 2 and 8 selected, a click on 4 gives 2 to 4 and one on 6 gives 6 to 8. Row 5 is three away
  // from both, and the tie goes to 8. With nothing selected the range starts at row 0.
  const TCase lCases[] = {
      {"..xx......", 4, false, false, true, "....x....."}, {"..xx......", 4, true, false, true, "..xxx....."},
      {"..xx......", 3, true, false, true, "..x......."},  {"..xx......", 4, false, false, false, "..xx......"},
      {"..xx......", 7, false, true, true, "...xxxxx.."},  {"..xx......", 0, false, true, true, "xxx......."},
      {"..x.....x.", 4, false, true, true, "..xxx....."},  {"..x.....x.", 6, false, true, true, "......xxx."},
      {"..x.....x.", 5, false, true, true, ".....xxxx."},  {"..........", 3, false, true, true, "xxxx......"},
  };
  for (const TCase& lCase : lCases) {
    Select(lCase.Before);
    fList.Click(lCase.Clicked, lCase.Left, lCase.Ctrl, lCase.Shift);
    EXPECT_EQ(Selection(), QString::fromLatin1(lCase.After)) << lCase.Before << " " << lCase.Clicked;
  }
  // Enter drops the rows selected by the last case and selects just the row entered.
  fList.Enter(9);
  EXPECT_EQ(Selection(), QStringLiteral(".........x"));
  fList.InvertSelection();
  EXPECT_EQ(Selection(), QStringLiteral("xxxxxxxxx."));
}

TEST_F(PatternRowsTest, DeletingSelectedAndEmptyRows)
{
  AddRows(8);
  Select("...x.x..");
  // The result is the index of the row selected afterwards. Rows 3 and 5 of eight go, six stay,
  // and index 5 is now the former last row "*.7".
  EXPECT_EQ(fList.DeleteSelected(), 5);
  EXPECT_EQ(fList.Count(), 6);
  EXPECT_EQ(fList.Row(5)->Text(), QStringLiteral("*.7"));
  EXPECT_EQ(Selection(), QStringLiteral(".....x"));
  Select("....xx");
  // Rows 4 and 5 of six go, so the index returned lies within the four rows left.
  EXPECT_EQ(fList.DeleteSelected(), 3);
  fList.SelectAll(true);
  // With no row left there is nothing to select, and -1 says so.
  EXPECT_EQ(fList.DeleteSelected(), -1);
  EXPECT_EQ(fList.Count(), 0);

  NewRow();
  NewRow()->SetText(QStringLiteral("*.a"));
  // A row with a text but no target stands for no pattern and so counts as empty, just like the
  // row without a text before it.
  fList.Row(1)->SetTarget(std::nullopt);
  NewRow()->SetText(QStringLiteral("*.b"));
  // This row isn't initialised yet. It must survive because of the pattern it holds, though its
  // text field hasn't been filled.
  fList.AddRow(Make<TWildcardPattern>(QStringLiteral("*.c"), T(ptaFileName), ptyInclude));
  fList.DeleteEmptyRows();
  ASSERT_EQ(fList.Count(), 2);
  EXPECT_EQ(fList.Row(0)->Text(), QStringLiteral("*.b"));
  EXPECT_EQ(fList.Row(1)->Pattern()->GetPattern(), QStringLiteral("*.c"));
}

TEST_F(PatternRowsTest, PatternListsInAndOut)
{
  const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  lPatterns->Add(QStringLiteral("*.tmp"), T(ptaFileName), ptyExclude, pcWildcard);
  lPatterns->Add(QStringLiteral("^cache$"), T(ptaFullPath), ptyExclude, pcRegEx);
  lPatterns->Add(QStringLiteral("root"), T(ptaOwner), ptyInclude, pcExact);
  fList.Assign(lPatterns);
  ASSERT_EQ(fList.Count(), 3);
  fList.Row(1)->SetActive(false);

  // An equal pattern (case aside) only carries its active flag over.
  const Ref<IPatterns> lAgain = Make<TPatternList>(false, ptyInclude, false);
  lAgain->Add(QStringLiteral("*.TMP"), T(ptaFileName), ptyExclude, pcWildcard);
  lAgain->Add(QStringLiteral("*.log"), T(ptaFileName), ptyExclude, pcWildcard);
  // Three rows plus "*.log" make four; "*.TMP" finds its equal in row 0 and adds none.
  fList.AddPatterns(lAgain, true);
  EXPECT_EQ(fList.Count(), 4);

  // Row 0 is initialised here while the "*.log" row added last isn't, so the lists read below have
  // to come out right from both kinds of rows.
  fList.Row(0)->Initialize();
  fList.Row(2)->SetSelected(true);
  EXPECT_EQ(fList.GetPatterns(TIncludeType::itAll)->Count(false), 4);
  // Row 1 was switched off, which leaves three of the four.
  EXPECT_EQ(fList.GetPatterns(TIncludeType::itActive)->Count(false), 3);
  const Ref<IPatterns> lSelected = fList.GetPatterns(TIncludeType::itSelected);
  ASSERT_EQ(lSelected->Count(false), 1);
  const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = lSelected->GetEnumerator();
  // The enumerator starts in front of the first pattern, so MoveNext has to come before
  // GetCurrent.
  while (lEnumerator->MoveNext()) {
    const Ref<IPattern> lPattern = lEnumerator->GetCurrent();
    EXPECT_EQ(lPattern->GetPattern(), QStringLiteral("root"));
    EXPECT_EQ(lPattern->PatternClass(), pcExact);
  }
  // Without the Active column every pattern counts as active.
  fList.SetOptionalColumns({hcAction, hcPatternType});
  EXPECT_EQ(fList.GetPatterns(TIncludeType::itActive)->Count(false), 4);
  // A value outside the enumeration raises instead of giving an empty list, which a caller could
  // take for an empty selection.
  EXPECT_THROW(fList.GetPatterns(TIncludeType(7)), EUnknownEnumException);
}

TEST_F(PatternRowsTest, PreviewColoursAndInvalidPatterns)
{
  TPatternRowCore* lRow = NewRow();
  lRow->SetText(QStringLiteral("*.txt"));
  // Green means the item is taken, not that the text matched: an include row is green on a match,
  // an exclude row is green where it doesn't match.
  EXPECT_EQ(TPatternPreviewCore::ColourOf(lRow->Pattern(), QStringLiteral("/home/a/notes.txt")),
            TPatternPreviewCore::pcGreen);
  EXPECT_EQ(TPatternPreviewCore::ColourOf(lRow->Pattern(), QStringLiteral("/home/a/notes.md")),
            TPatternPreviewCore::pcRed);
  lRow->SetType(ptyExclude);
  EXPECT_EQ(TPatternPreviewCore::ColourOf(lRow->Pattern(), QStringLiteral("/home/a/notes.txt")),
            TPatternPreviewCore::pcRed);
  EXPECT_EQ(TPatternPreviewCore::ColourOf(lRow->Pattern(), QStringLiteral("/home/a/notes.md")),
            TPatternPreviewCore::pcGreen);
  // An empty text gives no pattern at all. ColourOf accepts this and answers red, although the row
  // is still an exclude row, for which a plain "no match" would be green.
  lRow->SetText(QString());
  EXPECT_EQ(TPatternPreviewCore::ColourOf(lRow->Pattern(), QStringLiteral("/home/a/notes.txt")),
            TPatternPreviewCore::pcRed);

  const Ref<IPattern> lBroken = Make<TRegExPattern>(QStringLiteral("(a"), T(ptaFileName), ptyInclude);
  const QString lError = TPatternPreviewCore::ValidationError(lBroken);
  EXPECT_TRUE(lError.startsWith(QStringLiteral("The given pattern is not valid:\r\n\r\n"))) << lError.toStdString();
  // Something must follow the fixed heading, namely what is wrong with the expression.
  EXPECT_GT(lError.size(), QStringLiteral("The given pattern is not valid:\r\n\r\n").size());

  // A catastrophic expression is stopped by the match limit and counts as no match.
  const Ref<IPattern> lCatastrophic = Make<TRegExPattern>(QStringLiteral("(a+)+$"), T(ptaFileName), ptyInclude);
  EXPECT_TRUE(TPatternPreviewCore::ValidationError(lCatastrophic).isEmpty());
  // The final "!" makes "$" fail after the run of 10240 letters, so a backtracking engine tries
  // the ways to split the run between the two nested repeats, and their number grows
  // exponentially.
  const QString lName = QString(10240, QLatin1Char('a')) + QLatin1Char('!');
  EXPECT_EQ(TPatternPreviewCore::ColourOf(lCatastrophic, QStringLiteral("/tmp/") + lName), TPatternPreviewCore::pcRed);
}

TEST_F(PatternRowsTest, TheTableInitialisesRowsWhenTheyAreShown)
{
  const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  for (int i = 0; i < 1000; ++i)
    lPatterns->Add(QStringLiteral("*.e%1").arg(i), T(ptaFileName), ptyExclude, pcWildcard);
  fList.Assign(lPatterns);
  TPatternEditorModel lModel(&fList);
  // In fatal mode the tester aborts the program as soon as the model breaks a rule of Qt's item
  // models, also during the calls made later in the test.
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(lModel.rowCount(), 1000);
  EXPECT_FALSE(fList.Row(999)->IsInitialized());
  // Reading one cell initialises that row and gives its text. Row 500, which nobody asked for,
  // stays as it was, so a long list costs only the rows shown.
  EXPECT_EQ(lModel.data(lModel.index(999, TPatternEditorModel::colPattern)).toString(), QStringLiteral("*.e999"));
  EXPECT_TRUE(fList.Row(999)->IsInitialized());
  EXPECT_FALSE(fList.Row(500)->IsInitialized());
  EXPECT_EQ(lModel.headerData(TPatternEditorModel::colTarget, Qt::Horizontal).toString(),
            QStringLiteral("Match Against"));
}

TEST_F(PatternRowsTest, TheTableEditsThroughTheRowsRules)
{
  TPatternEditorModel lModel(&fList);
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // -1 appends: the first call returns row 0, the second row 1.
  EXPECT_EQ(lModel.InsertEmptyRow(-1), 0);
  EXPECT_EQ(lModel.InsertEmptyRow(-1), 1);
  EXPECT_EQ(lModel.InsertEmptyRow(0), 1); // below the row given
  // A plain QModelIndex isn't kept up to date when rows come or go. Those taken from here on are
  // used only until RemoveRowsAt.
  const QModelIndex lText = lModel.index(1, TPatternEditorModel::colPattern);
  EXPECT_TRUE(lModel.setData(lText, QStringLiteral("a|b")));
  EXPECT_EQ(lModel.data(lModel.index(1, TPatternEditorModel::colType)).toString(), QStringLiteral("Regular Expr."));
  // The refusal of the row reaches the view as false, and the cell keeps the text it had.
  EXPECT_FALSE(lModel.setData(lText, QString(1 << 20, QLatin1Char('a'))));
  EXPECT_EQ(lModel.data(lText).toString(), QStringLiteral("a|b"));

  const QModelIndex lTarget = lModel.index(1, TPatternEditorModel::colTarget);
  EXPECT_TRUE(lModel.setData(lTarget, QVariant::fromValue(T(ptaFileContent))));
  EXPECT_EQ(lModel.data(lModel.index(1, TPatternEditorModel::colType)).toString(), QStringLiteral("Exact Match"));
  // The class is locked in both ways: the cell loses its edit flag, and setData refuses a value
  // passed directly.
  EXPECT_FALSE(lModel.flags(lModel.index(1, TPatternEditorModel::colType)).testFlag(Qt::ItemIsEditable));
  EXPECT_FALSE(lModel.setData(lModel.index(1, TPatternEditorModel::colType), int(pcRegEx)));

  const QModelIndex lActive = lModel.index(1, TPatternEditorModel::colActive);
  // The active flag travels as a check state under its own role, while the other cells are set
  // through the default edit role.
  EXPECT_TRUE(lModel.setData(lActive, int(Qt::Unchecked), Qt::CheckStateRole));
  EXPECT_EQ(lModel.data(lActive, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  EXPECT_TRUE(lModel.setData(lModel.index(1, TPatternEditorModel::colAction), int(ptyExclude)));
  EXPECT_EQ(lModel.data(lModel.index(1, TPatternEditorModel::colAction)).toString(), QStringLiteral("Exclude"));

  // Of three rows the first two go; the one left becomes row 0 and is selected.
  lModel.RemoveRowsAt({0, 1});
  EXPECT_EQ(lModel.rowCount(), 1);
  EXPECT_EQ(fList.SelectedRows(), QList<int>{0});
}

TEST_F(PatternRowsTest, DialogConfigurationsSetUpTheEditor)
{
  TPatternRowList lSimple;
  TPatternDialogConfig::Simple().ApplyTo(lSimple);
  EXPECT_EQ(lSimple.Targets().Items(), (QList<TShellColumnId>{T(ptaFullPath), T(ptaObjectName)}));
  // The default target isn't simply the first of the list, which is the full path here.
  EXPECT_EQ(lSimple.DefaultPatternTarget(), T(ptaObjectName));
  EXPECT_EQ(lSimple.OptionalColumns(), TOptionalColumns{hcPatternType});
  EXPECT_EQ(TPatternDialogConfig::Simple().Title(), QStringLiteral("Please configure the patterns here:"));

  TPatternRowList lDefault;
  // Copied before the configuration is applied, to show that the default one leaves the list's
  // targets alone.
  const QList<TShellColumnId> lTargets = lDefault.Targets().Items();
  TPatternDialogConfig lConfig = TPatternDialogConfig::Default();
  lConfig.OptionalColumns = {hcActive};
  lConfig.MessageText = QStringLiteral("Exclude these:");
  lConfig.ApplyTo(lDefault);
  EXPECT_EQ(lDefault.Targets().Items(), lTargets);
  EXPECT_EQ(lDefault.OptionalColumns(), (TOptionalColumns{hcActive, hcAction})); // both types: Action
  EXPECT_EQ(lConfig.Title(), QStringLiteral("Exclude these:"));
}

TEST_F(PatternRowsTest, TheBoxTextHoldsActiveIncludesOnly)
{
  const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  lPatterns->Add(QStringLiteral("*.tmp"), T(ptaFileName), ptyInclude, pcWildcard);
  lPatterns->Add(QStringLiteral("*.bak"), T(ptaFileName), ptyInclude, pcWildcard);
  lPatterns->Add(QStringLiteral("*.log"), T(ptaFileName), ptyExclude, pcWildcard);
  const Ref<IPattern> lOff = Make<TWildcardPattern>(QStringLiteral("*.old"), T(ptaFileName), ptyInclude);
  // Inactive includes are left out just like the exclude pattern; the rest is joined with ";" in
  // list order.
  lOff->SetActive(false);
  lPatterns->Add(lOff);
  EXPECT_EQ(PatternsBoxText(lPatterns), QStringLiteral("*.tmp;*.bak"));
}

} // namespace
