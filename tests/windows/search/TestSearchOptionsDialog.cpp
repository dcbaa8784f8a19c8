// The search window's options dialog without widgets, its templates and the command line's
// TABS by caption and TITLE: every control's edit reaches its settings file and reads back,
// the files written come back byte for byte, templates are saved, applied, reordered and
// removed on copies, settings files another user can write are refused.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Search.Parser.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/search/SearchOptionsTestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.Templates.h"
#include "windows/search/Search.UI.Options.Core.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file. Two missing files would
// therefore compare equal, which is why the round-trip test asserts that its bytes are not empty
// before it compares anything.
QByteArray Bytes(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// Returns the parsed tree, or null once the failure is recorded. The check is an EXPECT because
// gtest's ASSERT macros need a function returning void, so a caller goes on even with a null tree.
Ref<IExpression> Parsed(const QString& pQuery)
{
  const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
  const Ref<IExpression> lTree = lParser->Parse(pQuery);
  EXPECT_TRUE(lTree) << pQuery.toStdString();
  return lTree;
}

// Titles in list order, so comparing two results checks the order and number of the templates as
// well as their names.
QStringList Titles(const TFileSearchOptions& pOptions)
{
  QStringList lTitles;
  for (const Ref<TKRVFileMatchOptions>& lTemplate : pOptions.Templates()->ToArray())
    lTitles.append(lTemplate->Title);
  return lTitles;
}

// The three settings objects of a search window, their files in the test's settings folder.
class SearchOptionsDialogTest : public TSearchSettingsTestBase
{
protected:
  // The objects a new window reads from the files.
  struct TReadBack
  {
    Ref<TGlobalOptions> Main;
    Ref<TGlobalSearchOptions> Window;
    Ref<TFileSearchOptions> Files;
  };
  // Builds fresh settings objects from the files the fixture's objects were saved to. Failures are
  // recorded but don't stop the test, because the function has to return a value. Main gets no
  // read call here, unlike the other two.
  TReadBack ReadBack() const
  {
    TReadBack lRead{Make<TGlobalOptions>(), Make<TGlobalSearchOptions>(), Make<TFileSearchOptions>()};
    // The byte comparison reads the main settings file after a Save, so this second object must
    // not write that file on its own when it is destroyed.
    lRead.Main->SetSaveOptionsBeforeDestroy(sbdNever);
    QString lError;
    EXPECT_TRUE(lRead.Files->ReadOptions(fFiles->XMLFileName, &lError)) << lError.toStdString();
    // Points the new object at the same file, so that a Save of what was read goes where the byte
    // comparison looks.
    lRead.Files->XMLFileName = fFiles->XMLFileName;
    // The window's settings have no file of their own here: they are a section inside the search
    // settings file, so that file is opened a second time to read them.
    const Ref<TXMLOptionsReaderWriter> lStore =
        OpenSearchSettingsFile(fFiles->XMLFileName, S("TFileSearchOptions"), &lError);
    EXPECT_TRUE(lStore) << lError.toStdString();
    // EXPECT_TRUE above doesn't stop the function, so a store that failed to open must be kept
    // from being dereferenced.
    if (lStore) {
      EXPECT_TRUE(lRead.Window->ReadOptions(lStore.get(), TGlobalSearchOptions::SectionInSearchFile(), &lError))
          << lError.toStdString();
    }
    return lRead;
  }

  // A value for the control other than the one it shows.
  QVariant OtherValue(const TSearchOptionBinding& pBinding, const QVariant& pCurrent) const
  {
    switch (pBinding.Kind) {
    case TSearchOptionKind::Check: return !pCurrent.toBool();
    // 3 becomes 5 and everything else becomes 3, so the result differs from the current number
    // whatever it was.
    case TSearchOptionKind::Number: return pCurrent.toInt() == 3 ? 5 : 3;
    case TSearchOptionKind::Choice:
    // Steps to the next item and wraps round: with three items, 1 gives 2 and 2 gives 0. It needs
    // at least two items, since with one the result equals the current value and the caller's
    // ASSERT_NE fails.
    case TSearchOptionKind::Radio: return (pCurrent.toInt() + 1) % static_cast<int>(pBinding.Items.size());
    // The space, ampersand and quotes are there because XML has to escape some of them; a plain
    // path would not show whether the writer and reader agree on that.
    case TSearchOptionKind::Text: return fTemp.path() + S("/saved search & \"settings\".xml");
    }
    // Reached only for a kind the switch doesn't list. The unchanged value then trips the caller's
    // ASSERT_NE, so a new kind can't pass without being tested.
    return pCurrent;
  }
};

TEST_F(SearchOptionsDialogTest, EveryControlWritesItsSettingAndTheFilesComeBackByteForByte)
{
  // The controls come from the dialog's own binding tables, so a binding added to a page is tested
  // without touching this loop. The fixture's settings objects are shared by all rounds, so each
  // round starts from what the earlier ones saved.
  for (int lPage = 0; lPage < cSearchOptionsPageCount; ++lPage)
    for (const TSearchOptionBinding& lBinding :
         TSearchOptionsDialogCore::Bindings(static_cast<TSearchOptionsPage>(lPage))) {
      // Names the control in every failure message of this round, as the assertions below are the
      // same for all of them.
      SCOPED_TRACE(lBinding.Control.toStdString());
      TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
      lCore.Load();
      // The saved settings' button: a path chosen first, then the last settings clear it.
      const bool lStartButton = lBinding.Control == S("LoadLastSearchSettingsRadioButton");
      // Takes the second binding of the application page by position, so reordering that page
      // changes which value is entered here. The empty QVariant works for a text binding, whose
      // other value doesn't depend on the current one.
      if (lStartButton)
        lCore.SetValue(S("SavedSearchOptionsPathEdit"),
                       OtherValue(TSearchOptionsDialogCore::Bindings(sopApplication).at(1), QVariant()));
      const QVariant lOld = lCore.Value(lBinding.Control);
      // The start button is set to 0 outright. The path entered above has to have moved it off 0,
      // or the next assertion stops the test.
      const QVariant lNew = lStartButton ? QVariant(0) : OtherValue(lBinding, lOld);
      // Without a real change the round trip would prove nothing, because a setting that is never
      // written would still read back as its old value.
      ASSERT_NE(lNew, lOld);
      lCore.SetValue(lBinding.Control, lNew);
      EXPECT_EQ(lCore.Value(lBinding.Control), lNew);
      lCore.Save();
      // Both files are captured right after the Save and before anything else can write them; they
      // are the reference for the second Save below.
      const QByteArray lMainBytes = Bytes(fMain->XMLFileName());
      const QByteArray lSearchBytes = Bytes(fFiles->XMLFileName);
      ASSERT_FALSE(lMainBytes.isEmpty());
      ASSERT_FALSE(lSearchBytes.isEmpty());

      // A new window reads the value back, and saving it unchanged writes the same bytes.
      const TReadBack lRead = ReadBack();
      // The second dialog works on the objects just read, not on the fixture's, so a value it
      // shows can only have come through the files. lRead is declared first and so outlives the
      // dialog that gets its raw pointers.
      TSearchOptionsDialogCore lReadCore(lRead.Main.get(), lRead.Window.get(), lRead.Files.get());
      lReadCore.Load();
      EXPECT_EQ(lReadCore.Value(lBinding.Control), lNew);
      lReadCore.Save();
      // Equal bytes mean that loading and saving without an edit adds, drops or reorders nothing,
      // in the settings of the other controls too.
      EXPECT_EQ(Bytes(fMain->XMLFileName()), lMainBytes);
      EXPECT_EQ(Bytes(fFiles->XMLFileName), lSearchBytes);
    }
}

TEST_F(SearchOptionsDialogTest, CancelWritesNothingAndTheNextShowingStartsFromTheSettings)
{
  TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
  lCore.Load();
  // This first Save makes sure there is a file to compare with; the edits that follow start from a
  // second Load.
  lCore.Save();
  const QByteArray lSearchBytes = Bytes(fFiles->XMLFileName);
  lCore.Load();
  // One edit each to the file settings, the window settings and the template list, so that Cancel
  // has to drop all three.
  lCore.SetValue(S("FollowLinksCheckBox"), true);
  lCore.SetValue(S("IndividualSearchesRadioButton"), 1);
  lCore.DeleteTemplates({0, 1});
  lCore.Cancel();
  EXPECT_FALSE(fFiles->FollowReparsePoints);
  EXPECT_FALSE(fWindow->AllowMultipleSearches);
  EXPECT_EQ(Bytes(fFiles->XMLFileName), lSearchBytes);
  // Cancel must also have dropped the dialog's own values: after a new Load the check box and the
  // template rows match the settings again.
  lCore.Load();
  EXPECT_EQ(lCore.Value(S("FollowLinksCheckBox")), QVariant(false));
  EXPECT_EQ(lCore.TemplateRows().size(), fFiles->Templates()->GetCount());
  // A choice outside the list and an unknown control name both throw, whereas a number outside its
  // range is clamped: 99 threads become 32.
  EXPECT_THROW(lCore.SetValue(S("PriorityComboBox"), 5), EInvalidArgumentValue);
  EXPECT_THROW(lCore.Value(S("NoSuchControl")), EInvalidArgumentValue);
  lCore.SetValue(S("MaximumThreadsSpin"), 99);
  EXPECT_EQ(lCore.Value(S("MaximumThreadsSpin")), QVariant(32));
}

// One check box stands for a setting held separately by each medium. The test looks at the
// dialog's working copies, so no Save is needed to see what an edit reached.
TEST_F(SearchOptionsDialogTest, MediaChecksWriteEveryMediumTheyStandFor)
{
  TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
  lCore.Load();
  // The starting values are read instead of assumed, so the test keeps working if the defaults
  // change. The screen's own value is kept apart because the units check must not touch it.
  const bool lUnits = lCore.Value(S("IncludeUnitsCheckBox")).toBool();
  const bool lScreenUnits = lCore.Copies().Main->Media()->GetItem(cmScreen)->IncludeUnits();
  lCore.SetValue(S("ColumnHeaderCheckBox"), false);
  lCore.SetValue(S("IncludeUnitsCheckBox"), !lUnits);
  // Walks the media by enum value, both ends included, so a medium added between cmScreen and
  // cmSQLite is checked as well.
  for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium) {
    const Ref<TMediaSettings> lSettings = lCore.Copies().Main->Media()->GetItem(static_cast<TMediaType>(lMedium));
    EXPECT_FALSE(lSettings->HeaderSettings().Contains(ColumnHeaders)) << lMedium;
    // The column header check reaches every medium in the range, the units check all but the
    // screen.
    if (lMedium != cmScreen) {
      EXPECT_EQ(lSettings->IncludeUnits(), !lUnits) << lMedium;
    }
  }
  EXPECT_EQ(lCore.Copies().Main->Media()->GetItem(cmScreen)->IncludeUnits(), lScreenUnits);
}

// The run-again question: only once a search has run and only for a change that changes what
// a search finds; either answer applies the settings.
TEST_F(SearchOptionsDialogTest, TheRunAgainQuestionComesOnlyAfterASearchAndForChangesThatMatter)
{
  struct TCase
  {
    // Asked is how often the question must come up, RunAgain what the window settings must hold
    // after Save.
    const char* Name;
    bool SearchRan;
    bool FollowLinks; // a change the results depend on
    bool Answer;
    int Asked;
    bool RunAgain;
  };
  const TCase cCases[] = {{"no search yet", false, true, true, 0, false},
                          {"nothing that matters", true, false, true, 0, false},
                          {"run again", true, true, true, 1, true},
                          {"apply only", true, true, false, 1, false}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // Save writes into the fixture's shared objects, so these two are reset for each case. If
    // FollowReparsePoints stayed true after "run again", ticking the box in "apply only" would be
    // no change and the question would not come.
    fFiles->FollowReparsePoints = false;
    fWindow->RunSearchAgain = false;
    TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
    int lAsked = 0;
    // The first callback says whether a search has run, the second is the question itself. Both
    // capture by reference, so the counter and the case must outlive the dialog, as they do here.
    lCore.SetRunAgainQuestion([&] { return lCase.SearchRan; },
                              [&] {
                                ++lAsked;
                                return lCase.Answer;
                              });
    lCore.Load();
    // Set in every case as the edit that must not raise the question by itself; "nothing that
    // matters" has only this one and expects no question.
    lCore.SetValue(S("CheckboxTrackHardlinks"), true);
    if (lCase.FollowLinks)
      lCore.SetValue(S("FollowLinksCheckBox"), true);
    lCore.Save();
    EXPECT_EQ(lAsked, lCase.Asked);
    EXPECT_EQ(fWindow->RunSearchAgain, lCase.RunAgain);
    // In "apply only" the answer is no, yet the setting must be true: the answer decides only
    // whether the search runs again.
    EXPECT_EQ(fFiles->FollowReparsePoints, lCase.FollowLinks);
    EXPECT_TRUE(fWindow->TrackHardLinksAndADS);
  }
}

TEST_F(SearchOptionsDialogTest, TheExcludeFilterAndIndividualModeReachTheSearchSettings)
{
  const TPresenterID lCustom = QUuid::createUuid();
  const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->Title = S("Photos");
  fFiles->AddCustomSearch(lCustom, lSearch);
  // Two active searches with the custom one first. The order matters for the change to individual
  // mode further down, which keeps just one of them.
  fFiles->ActiveSearchIDs = {lCustom, PresenterIDDuplicatesSearch};
  fWindow->AllowMultipleSearches = true;
  TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
  lCore.Load();
  // The targets don't follow the order of the active searches: the basic search and the duplicates
  // search come before the custom one, though only two of the three are active.
  const QList<TExcludeFilterTarget> lTargets = lCore.ExcludeFilterTargets();
  ASSERT_EQ(lTargets.size(), 3);
  EXPECT_EQ(lTargets.at(0).ID, PresenterIDBasicSearch);
  EXPECT_EQ(lTargets.at(1).ID, PresenterIDDuplicatesSearch);
  EXPECT_EQ(lTargets.at(2).Caption, S("Photos"));
  lCore.SetExcludeFilterApplies(lCustom, true);
  lCore.SetExcludeFilterApplies(lCustom, true); // once only
  lCore.SetExcludeFilterApplies(PresenterIDBasicSearch, false);
  lCore.SetExcludeExpression(Parsed(S("name:*.tmp")));
  // Switches from several searches at once to individual ones. On Save the active list shrinks
  // from custom and duplicates to its first entry, the custom search.
  lCore.SetValue(S("IndividualSearchesRadioButton"), 0);
  lCore.Save();
  // Adding the same id twice leaves one entry, and switching the basic search off leaves it out.
  EXPECT_EQ(fFiles->UseExcludeFilterIDs, (TPresenterIDs{lCustom}));
  ASSERT_TRUE(fFiles->GetGlobalExcludeExpressions());
  // Compares by structure with a newly parsed tree, since the stored expression need not be the
  // object that was passed in.
  EXPECT_TRUE(fFiles->GetGlobalExcludeExpressions()->IsEqualTo(Parsed(S("name:*.tmp")).get()));
  EXPECT_EQ(fFiles->ActiveSearchIDs, (TPresenterIDs{lCustom}));

  // Individual mode with nothing active leaves the basic search.
  fFiles->ActiveSearchIDs.clear();
  lCore.Load();
  lCore.Save();
  EXPECT_EQ(fFiles->ActiveSearchIDs, (TPresenterIDs{PresenterIDBasicSearch}));
  const TReadBack lRead = ReadBack();
  EXPECT_EQ(lRead.Files->UseExcludeFilterIDs, (TPresenterIDs{lCustom}));
  EXPECT_TRUE(lRead.Files->GetGlobalExcludeExpressions());
}

TEST_F(SearchOptionsDialogTest, TemplatesAreReorderedRenamedAndDeletedOnCopiesUntilSaved)
{
  TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
  lCore.Load();
  const QStringList lDefaults = Titles(*fFiles);
  // At least five templates keep rows 0 to 3 valid and the last row apart from them, which the
  // moves below rely on.
  ASSERT_GE(lDefaults.size(), 5);
  // Row 0 cannot go up; row 0 stays and row 1 stays behind it; row 3 passes row 2.
  EXPECT_EQ(lCore.MoveTemplatesUp({0, 1, 3}), (QList<int>{0, 1, 2}));
  // The last row can't go down and stays, row 0 becomes row 1. The rows come back in ascending
  // order although they were passed in descending order, so they can serve as the new selection.
  EXPECT_EQ(lCore.MoveTemplatesDown({static_cast<int>(lDefaults.size()) - 1, 0}),
            (QList<int>{1, static_cast<int>(lDefaults.size()) - 1}));
  lCore.RenameTemplate(0, S("First & foremost"));
  // Row 2 is removed once despite being named twice, and row 99, which doesn't exist, is ignored.
  lCore.DeleteTemplates({2, 2, 99});
  // The same edits on a plain list. Defaults A B C D E become A B D C E after the move up, then B
  // A D C E after the move down; row 0 is renamed and row 2, which is D, goes, leaving the new
  // name, A, C and E.
  QStringList lExpected = lDefaults;
  lExpected.swapItemsAt(3, 2);
  lExpected.swapItemsAt(0, 1);
  lExpected[0] = S("First & foremost");
  lExpected.removeAt(2);
  QStringList lRows;
  for (const auto& lRow : lCore.TemplateRows())
    lRows.append(lRow->Title);
  EXPECT_EQ(lRows, lExpected);
  EXPECT_EQ(Titles(*fFiles), lDefaults); // nothing stored yet

  lCore.Save();
  EXPECT_EQ(Titles(*fFiles), lExpected);
  // Reads through the file as well, where the ampersand in the new name has to survive XML
  // escaping.
  EXPECT_EQ(Titles(*ReadBack().Files), lExpected);
  // The stored templates are no rows of the dialog.
  lCore.RenameTemplate(0, S("Changed later"));
  EXPECT_EQ(Titles(*fFiles).first(), S("First & foremost"));

  // Resetting works on the dialog's copies like any other edit, so the settings get the defaults
  // back only with the Save that follows.
  lCore.ResetTemplates();
  lCore.Save();
  EXPECT_EQ(Titles(*fFiles), lDefaults);
  EXPECT_EQ(TSearchOptionsDialogCore::RenameCaption(S("Big")), S("Rename \"Big\""));
  EXPECT_EQ(TSearchOptionsDialogCore::RenamePrompt(S("Big")), S("Please enter a new Name for \"Big\""));
}

TEST(SearchOptionsTemplateHint, LongFiltersPutEachConditionOnALineOfItsOwn)
{
  TKRVFileMatchOptions lTemplate;
  lTemplate.ExpressionTree = Parsed(S("size:>1MB AND name:*.iso AND name:*.img"));
  const QString lHint = TSearchOptionsDialogCore::TemplateHint(lTemplate);
  // Three conditions joined by AND take three lines, hence two line breaks. The shorter filter
  // with two conditions below stays on one line.
  EXPECT_EQ(lHint.count(u'\n'), 2) << lHint.toStdString();
  lTemplate.ExpressionTree = Parsed(S("size:>1MB AND name:*.iso"));
  EXPECT_FALSE(TSearchOptionsDialogCore::TemplateHint(lTemplate).contains(u'\n'));
}

// Saving a search as a template: the scripted answers of the name query and the question.
struct TTemplateCase
{
  const char* Name;
  QStringList Names;                      // the names entered, one per query; none left: cancelled
  QList<TTemplateConflictChoice> Answers; // the answers to the question, in order
  bool Stored;
  QStringList TitlesAfter; // the last titles of the templates afterwards
};

TEST(SearchTemplates, SavingAsksForAFreeNameAndStoresACopy)
{
  // Names conflict regardless of letter case. Replacing Big with big drops the old entry and
  // appends the new one in the spelling entered; in "change name until free" both Big and empty
  // are taken, so the third name, Other, is stored.
  const TTemplateCase cCases[] = {
      {"new name", {S("Mine")}, {}, true, {S("Empty"), S("Big"), S("Mine")}},
      {"cancelled", {}, {}, false, {S("Empty"), S("Big")}},
      {"letter case conflicts, abort", {S("BIG")}, {TTemplateConflictChoice::Abort}, false, {S("Empty"), S("Big")}},
      {"replace removes the first and appends",
       {S("big")},
       {TTemplateConflictChoice::Replace},
       true,
       {S("Empty"), S("big")}},
      {"change name until free",
       {S("Big"), S("empty"), S("Other")},
       {TTemplateConflictChoice::ChangeName, TTemplateConflictChoice::ChangeName},
       true,
       {S("Empty"), S("Big"), S("Other")}},
      {"change name, then cancel", {S("Big")}, {TTemplateConflictChoice::ChangeName}, false, {S("Empty"), S("Big")}},
  };
  for (const TTemplateCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TFileSearchOptions lOptions;
    // A new options object may already hold templates; clearing them makes the expected titles
    // exact.
    lOptions.Templates()->Clear();
    for (const char* lTitle : {"Empty", "Big"}) {
      const Ref<TKRVFileMatchOptions> lTemplate = Make<TKRVFileMatchOptions>();
      lTemplate->Title = S(lTitle);
      lOptions.Templates()->Add(lTemplate);
    }
    TKRVFileMatchOptions lSearch;
    lSearch.Title = S("Advanced Search");
    lSearch.ExpressionTree = Parsed(S("name:*.log"));
    // Copies, because the callbacks consume their scripts while the case itself is const and still
    // needed for the checks.
    QStringList lNames = lCase.Names;
    QList<TTemplateConflictChoice> lAnswers = lCase.Answers;
    QStringList lOffered;
    TTemplateQuestions lQuestions;
    // The name goes in as the suggestion and comes out as the entry. It is recorded before the
    // script is checked, so a cancelled query counts as offered too. Returning false is the
    // cancel.
    lQuestions.QueryName = [&](QString& pName) {
      lOffered.append(pName);
      if (lNames.isEmpty())
        return false;
      pName = lNames.takeFirst();
      return true;
    };
    lQuestions.AskConflict = [&](const QString&) {
      // An unscripted question gets Abort, which ends the dialogue instead of calling takeFirst on
      // an empty list.
      return lAnswers.isEmpty() ? TTemplateConflictChoice::Abort : lAnswers.takeFirst();
    };
    QString lName = lSearch.Title;
    EXPECT_EQ(TSearchTemplates::SaveAsTemplate(lOptions, lName, lSearch, lQuestions), lCase.Stored);
    EXPECT_EQ(Titles(lOptions), lCase.TitlesAfter);
    // Answers left over mean that fewer questions were asked than the case expects.
    EXPECT_TRUE(lAnswers.isEmpty());
    EXPECT_EQ(lOffered.first(), S("Advanced Search"));
    // Each new query starts from the name entered last.
    for (qsizetype lIndex = 1; lIndex < lOffered.size(); ++lIndex)
      EXPECT_EQ(lOffered.at(lIndex), lCase.Names.at(lIndex - 1));
    if (lCase.Stored) {
      // A stored template is expected at the end of the list, even when it replaced another one.
      const Ref<TKRVFileMatchOptions> lStored = lOptions.Templates()->GetItem(lOptions.Templates()->GetCount() - 1);
      EXPECT_NE(lStored.get(), &lSearch);
      // The search being saved takes the entered name as well. Its expression must be equal to the
      // template's yet a separate tree, or editing one would change the other.
      EXPECT_EQ(lSearch.Title, lStored->Title);
      ASSERT_TRUE(lStored->ExpressionTree);
      EXPECT_NE(lStored->ExpressionTree.get(), lSearch.ExpressionTree.get());
      EXPECT_TRUE(lStored->ExpressionTree->IsEqualTo(lSearch.ExpressionTree.get()));
    }
  }
  EXPECT_EQ(TSearchTemplates::ConflictText(S("Big")), S("A template with the name \"Big\" already exists."));
  ASSERT_EQ(TSearchTemplates::ConflictButtons().size(), 3);
  EXPECT_EQ(TSearchTemplates::ConflictButtons().at(1).Caption, S("Change name"));
}

TEST(SearchTemplates, ASearchMadeFromATemplateSharesNothingWithIt)
{
  TFileSearchOptions lOptions;
  const Ref<TKRVFileMatchOptions> lTemplate = lOptions.Templates()->GetItem(0);
  const QString lTitle = lTemplate->Title;
  // A template may have no expression; an empty text stands for that both here and in the final
  // comparison.
  const QString lText = lTemplate->ExpressionTree ? lTemplate->ExpressionTree->ToString() : QString();
  // Emptied first, so that the new search must be the only active one afterwards.
  lOptions.ActiveSearchIDs.clear();
  const TPresenterID lID = TSearchTemplates::ApplyTemplate(lOptions, *lTemplate);
  EXPECT_EQ(lOptions.ActiveSearchIDs, (TPresenterIDs{lID}));
  ASSERT_EQ(lOptions.CustomSearchOptionsList().size(), 1);
  const Ref<TKRVFileMatchOptions> lSearch = lOptions.CustomSearchOptionsList().first().second;
  EXPECT_EQ(lSearch->Title, lTitle);
  // Changes the search after it was made; a shared options object would show up in the template's
  // title or expression below.
  lSearch->Title = S("Renamed");
  lSearch->ExpressionTree = Parsed(S("name:*.changed"));
  EXPECT_EQ(lTemplate->Title, lTitle);
  EXPECT_EQ(lTemplate->ExpressionTree ? lTemplate->ExpressionTree->ToString() : QString(), lText);
}

// A settings file with templates that another user could have changed is not read; the
// settings keep what they held.
TEST_F(SearchOptionsDialogTest, SettingsAndTemplateFilesOthersCanWriteAreRefused)
{
  TSearchOptionsDialogCore lCore(fMain.get(), fWindow.get(), fFiles.get());
  lCore.Load();
  // The title serves as a marker: a reader that shows it has taken the file, one that doesn't
  // still has its own templates.
  lCore.RenameTemplate(0, S("Planted"));
  lCore.Save();
  ASSERT_EQ(Titles(*ReadBack().Files).first(), S("Planted"));
  // Written for its owner alone.
  struct stat lStat;
  ASSERT_EQ(::stat(QFile::encodeName(fFiles->XMLFileName).constData(), &lStat), 0);
  // 077 masks all rights of the group and of others: mode 0600 leaves 0, while 0644 would leave
  // 044 and fail.
  EXPECT_EQ(lStat.st_mode & 077, 0u);
  const QString lWindowFile = fTemp.path() + S("/GlobalSearchOptions.xml");
  // The marker for the window settings' own file. A new object holds false, so true can only come
  // from reading it.
  fWindow->ViewExpandable = true;
  fWindow->WriteOptions(lWindowFile);

  // Write access for the group, for others and for both. Each alone must be enough for a refusal.
  for (const mode_t lMode : {mode_t(0620), mode_t(0602), mode_t(0666)}) {
    SCOPED_TRACE(lMode);
    for (const QString& lFile : {fFiles->XMLFileName, lWindowFile})
      ASSERT_EQ(::chmod(QFile::encodeName(lFile).constData(), lMode), 0);
    // New objects in each round, so what they hold after the refused read is their defaults and
    // nothing from an earlier round.
    TFileSearchOptions lRead;
    QString lError;
    EXPECT_FALSE(lRead.ReadOptions(fFiles->XMLFileName, &lError));
    EXPECT_TRUE(lError.contains(S("another user owns it or can write to it"))) << lError.toStdString();
    EXPECT_TRUE(lError.contains(fFiles->XMLFileName));
    EXPECT_NE(Titles(lRead).first(), S("Planted"));
    TGlobalSearchOptions lWindow;
    EXPECT_FALSE(lWindow.ReadOptions(lWindowFile, &lError));
    EXPECT_FALSE(lWindow.ViewExpandable);
  }
  // 0644 lets others read but not write, and the same file is accepted again: write access is what
  // counts, not read access.
  for (const QString& lFile : {fFiles->XMLFileName, lWindowFile})
    ASSERT_EQ(::chmod(QFile::encodeName(lFile).constData(), 0644), 0);
  TFileSearchOptions lRead;
  EXPECT_TRUE(lRead.ReadOptions(fFiles->XMLFileName));
  EXPECT_EQ(Titles(lRead).first(), S("Planted"));
}

// TABS names search types by internal name, GUID text or the caption of their panel; the
// first argument that names none ends the list and is read as what it is.
TEST_F(SearchOptionsDialogTest, TabsPicksSearchTypesByCaptionAndTitleRenamesTheEnabledAdvancedSearches)
{
  const TPresenterID lPhotos{S("{5A0C7E2B-1D3F-4B6A-9C8E-7F6D5C4B3A21}")};
  const TPresenterID lLogs{S("{6B1D8F3C-2E4A-4C7B-8D9F-8A7E6D5C4B32}")};
  // Asks the helper for the panel's caption, so the case follows the caption if its wording
  // changes.
  const QString lDuplicates = TPresenterIDHelper::ToDisplayName(PresenterIDDuplicatesSearch);
  struct TCase
  {
    const char* Name;
    QStringList Arguments;
    // The expected searches in the order of the arguments, which the comparison checks too.
    TPresenterIDs Active;
    bool PathsRefused;
  };
  const TCase cCases[] = {
      {"by caption, letter case ignored", {S("/TABS"), S("PHOTOS")}, {lPhotos}, false},
      {"two captions", {S("/TABS"), S("logs"), lDuplicates.toLower()}, {lLogs, PresenterIDDuplicatesSearch}, false},
      {"internal name and caption",
       {S("/TABS"), S("DuplicatesSearch"), S("Photos")},
       {PresenterIDDuplicatesSearch, lPhotos},
       false},
      {"an unknown caption ends the list and is a path that is not there",
       {S("/TABS"), S("Photos"), S("/no/such/Holiday search")},
       {lPhotos},
       true},
      {"nothing named", {S("/TABS"), S("/no/such/Unknown")}, {}, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
    // The options are a shared instance, so each case first puts back the defaults and then adds
    // its two custom searches.
    lOptions->Assign(*Make<TFileSearchOptions>());
    for (const auto& [lID, lTitle] : {std::pair{lPhotos, S("Photos")}, std::pair{lLogs, S("Logs")}}) {
      const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
      lSearch->Title = lTitle;
      lOptions->AddCustomSearch(lID, lSearch);
    }
    fHost->Messages.clear();
    // The exit code belongs to the whole run; without the reset a refused path in one case would
    // carry over into the next.
    TRunMode::SetExitCode(0);
    const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
    lCore->HandleCommandLine(QStringList{S("korvalin"), S("/SEARCH")} + lCase.Arguments);
    EXPECT_EQ(lOptions->ActiveSearchIDs, lCase.Active);
    // The argument that ended the list is read as a path. As it doesn't exist, the scheduled start
    // is held back, the exit code is set and no search path remains.
    EXPECT_EQ(lCore->PreventScheduledStart(), lCase.PathsRefused);
    if (lCase.PathsRefused) {
      EXPECT_NE(TRunMode::ExitCode(), 0);
      EXPECT_TRUE(lCore->SearchPaths().isEmpty());
    }
    lCore->Dispose();
  }
  TRunMode::SetExitCode(0);

  TPresenterID lFound;
  EXPECT_TRUE(TSearchFormCore::FindSearchByCaption(*TFileSearchOptions::Instance(), S("pHoToS"), lFound));
  EXPECT_EQ(lFound, lPhotos);
  // The whole caption has to match, not just its beginning. lFound still holds the id from the
  // lookup before, so the null check shows that a failed lookup clears it.
  EXPECT_FALSE(TSearchFormCore::FindSearchByCaption(*TFileSearchOptions::Instance(), S("Photo"), lFound));
  EXPECT_TRUE(lFound.isNull());

  // TITLE: every enabled advanced search takes the title; the others keep theirs.
  const Ref<TSearchFormCore> lCore = Make<TSearchFormCore>();
  // The variable has to exist while the command line is handled, as that is when the title's %...%
  // part is replaced. It is removed right after so that later tests don't see it.
  qputenv("KORVALIN_TEST_TITLE_PART", "weekly");
  lCore->HandleCommandLine(
      {S("korvalin"), S("/SEARCH"), S("/TABS"), S("Photos"), S("/TITLE"), S("Report %KORVALIN_TEST_TITLE_PART%")});
  qunsetenv("KORVALIN_TEST_TITLE_PART");
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  // Photos and Logs are still there from the last case above. Only Photos is enabled by TABS, so
  // it becomes "Report weekly" and Logs keeps its title.
  for (const auto& [lID, lSearch] : lOptions->CustomSearchOptionsList())
    EXPECT_EQ(lSearch->Title, lID == lPhotos ? S("Report weekly") : S("Logs"));
  lCore->Dispose();
  // Leaves the shared instance with its defaults for the tests that run after this one.
  lOptions->Assign(*Make<TFileSearchOptions>());
}

} // namespace
