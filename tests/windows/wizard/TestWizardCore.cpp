// The first-run wizard without widgets: the scenarios each window offers (with the switching
// steps of the other window's), the cards of a scenario and of its choices as the user goes
// forth and back, the step labels and indicator, and when the tour opens by itself.
#include "windows/wizard/Korvalin.Wizard.h"

#include <QSet>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

// Turns a brace list of plain literals into the QStringList that the expectations compare with.
// The texts are read as Latin-1, one byte per character, so a title outside that range cannot be
// written this way.
QStringList L(std::initializer_list<const char*> pTexts)
{
  QStringList lList;
  for (const char* lText : pTexts)
    lList << QString::fromLatin1(lText);
  return lList;
}

// Keeps the order of the elements, so that comparing with L({...}) checks the sequence as well as
// the texts.
QStringList Titles(const QList<TWizardElementRef>& pElements)
{
  QStringList lTitles;
  for (const TWizardElementRef& lElement : pElements)
    lTitles << lElement->Title;
  return lTitles;
}

// Reads the cards through CardCount and Card(i) at the moment of the call. Choices and steps back
// change the cards, so the tests call it anew after each of them.
QStringList CardTitles(const TWizardCore& pCore)
{
  QStringList lTitles;
  for (int i = 0; i < pCore.CardCount(); ++i)
    lTitles << pCore.Card(i)->Title;
  return lTitles;
}

TEST(WizardScenarios, EachWindowOffersItsOwnThenTheOthersWithTheSwitchingSteps)
{
  // Starts at -1, which no expectation below accepts, so a call that left the separator unwritten
  // would fail.
  int lSeparator = -1;
  const QList<TWizardElementRef> lMain = Wizard::Scenarios(TWizardModule::Main, TUILevel::Normal, &lSeparator);
  // The separator is the index of the first scenario that belongs to the other window: 0 to 3 are
  // the main window's own, 4 to 8 the five of the file search.
  EXPECT_EQ(lSeparator, 4);
  EXPECT_EQ(Titles(lMain), L({"Analyze the disk space and export a report", "Show the top 100 largest files",
                              "Show statistics about file types", "Show statistics about file owners",
                              "Find duplicate files or folders", "Find very old files", "Find very large files",
                              "Find and delete temporary files", "Rename many files"}));
  // Starting at the separator, a borrowed scenario holds just the two switching steps here; its
  // real steps are offered after the restart in the other mode.
  for (int i = 4; i < lMain.size(); ++i) {
    EXPECT_EQ(Titles(lMain[i]->SubElements), L({"Switch to file search", "Continue in File Search mode"}));
    EXPECT_EQ(lMain[i]->SubElements[0]->TargetName, QStringLiteral("FileSearchAction"));
    EXPECT_EQ(lMain[i]->SubElements[1]->OnShow, TWizardOnShow::RestartOtherMode);
  }
  const QList<TWizardElementRef> lSearch = Wizard::Scenarios(TWizardModule::Search, TUILevel::Normal, &lSeparator);
  EXPECT_EQ(lSeparator, 5);
  // Asserted rather than expected: the lines below index entries 4 and 5, which a shorter list
  // would not have.
  ASSERT_EQ(lSearch.size(), 9);
  EXPECT_EQ(Titles(lSearch[4]->SubElements), L({"Select search location", "Select basic search", "Enter search filter",
                                                "Start search", "Mark files", "Open renamer dialog"}));
  EXPECT_EQ(Titles(lSearch[5]->SubElements), L({"Switch to main module", "Continue in Main mode"}));

  // Every step that points somewhere names its target; the choice steps offer choices.
  for (const TWizardElementRef& lStep : Wizard::AllSteps(lMain)) {
    // The scan target step is the exception without a target test: it asks a question, so it must
    // hold choices. The "Continue" steps restart the program and point at nothing.
    if (lStep->Title == QStringLiteral("Select scan target")) {
      EXPECT_FALSE(lStep->SubElements.isEmpty());
    } else if (!lStep->Title.startsWith(QStringLiteral("Continue"))) {
      EXPECT_TRUE(lStep->HasTarget()) << lStep->Title.toStdString();
    }
  }
}

TEST(WizardScenarios, TheCloudChoiceIsOfferedAboveTheSimpleLevel)
{
  // Both sides of the border are covered: Simple still has two choices, Normal is the first level
  // with three.
  const struct
  {
    TUILevel Level;
    int Choices;
  } cCases[] = {{TUILevel::Restricted, 2}, {TUILevel::Simple, 2}, {TUILevel::Normal, 3}, {TUILevel::Expert, 3}};
  for (const auto& lCase : cCases) {
    const QList<TWizardElementRef> lMain = Wizard::Scenarios(TWizardModule::Main, lCase.Level);
    const TWizardElementRef lSelect = lMain[0]->SubElements[0];
    EXPECT_EQ(lSelect->SubElements.size(), lCase.Choices) << static_cast<int>(lCase.Level);
  }
}

TEST(WizardCore, AChoiceInsertsItsStepsAndAnotherChoiceReplacesThem)
{
  TWizardCore lCore(Wizard::Scenarios(TWizardModule::Main, TUILevel::Normal));
  QStringList lShown;
  // Set after the constructor has put up the start card, so the first title recorded is that of
  // the card shown by the first choice.
  lCore.OnCardShown = [&lShown](const TWizardElementRef& pElement) { lShown << pElement->Title; };
  EXPECT_EQ(lCore.CurrentCard(), 0);
  EXPECT_TRUE(lCore.ShowAtStartVisible());
  EXPECT_FALSE(lCore.NextVisible());
  EXPECT_EQ(lCore.HeaderTitle(), QStringLiteral("What would you like to do?"));

  lCore.Choose(lCore.Scenarios()[1]); // "Show the top 100 largest files"
  EXPECT_EQ(CardTitles(lCore),
            L({"What would you like to do?", "Select scan target", "Show Top 100 files", "Delete files", "All Done!"}));
  EXPECT_EQ(lCore.CurrentCard(), 1);
  EXPECT_EQ(lCore.HeaderTitle(), QStringLiteral("Show the top 100 largest files"));
  EXPECT_FALSE(lCore.NextEnabled()) << "a choice card waits for the choice";
  EXPECT_EQ(lCore.StepLabel(1), QStringLiteral("Step 1: Select scan target"));

  // Fetched before Choose, because Choose moves on and Current() then returns another card.
  const TWizardElementRef lDrive = lCore.Current()->SubElements[0];
  lCore.Choose(lDrive);
  EXPECT_EQ(CardTitles(lCore), L({"What would you like to do?", "Select scan target", "Start scan",
                                  "Show Top 100 files", "Delete files", "All Done!"}));
  EXPECT_EQ(lCore.Current()->TargetName, QStringLiteral("DriveList"));
  // Steps are counted without the start card: card 2 is step index 1. For the same reason the six
  // cards give four indicator steps, as the start card and "All Done!" are left out.
  EXPECT_EQ(lCore.ActiveStepIndex(), 1);
  EXPECT_EQ(lCore.IndicatorSteps().size(), 4);
  EXPECT_EQ(lCore.HeaderDescription(), QStringLiteral("A drive on my computer"));
  EXPECT_TRUE(lCore.NextEnabled());

  // Back on the choice card the drive's steps go; the directory's come instead.
  lCore.Previous();
  EXPECT_EQ(CardTitles(lCore),
            L({"What would you like to do?", "Select scan target", "Show Top 100 files", "Delete files", "All Done!"}));
  lCore.Choose(lCore.Current()->SubElements[1]);
  EXPECT_EQ(lCore.Current()->TargetName, QStringLiteral("SelectDirectoryAction"));
  // Six cards again, not seven: the directory's step has taken the place of the drive's.
  EXPECT_EQ(lCore.CardCount(), 6);
  // From card 2, three steps forward reach card 5, the last of the six.
  lCore.Next();
  lCore.Next();
  lCore.Next();
  EXPECT_TRUE(lCore.IsLastCard());
  EXPECT_FALSE(lCore.NextEnabled());

  // The first card again: nothing of the scenario stays, and choosing it again rebuilds it.
  lCore.BackToStart();
  EXPECT_EQ(lCore.CardCount(), 2);
  EXPECT_EQ(lCore.ActiveScenario(), nullptr);
  // The title is matched without regard to letter case, as it may come from a command line.
  EXPECT_TRUE(lCore.ChooseByTitle(QStringLiteral("SHOW THE TOP 100 LARGEST FILES")));
  EXPECT_EQ(lCore.CardCount(), 5);
  lCore.Previous();
  EXPECT_EQ(lCore.CardCount(), 2) << "Previous to the first card drops the scenario too";
  EXPECT_FALSE(lCore.ChooseByTitle(QStringLiteral("no such scenario")));
  EXPECT_EQ(lShown.first(), QStringLiteral("Select scan target"));
}

TEST(WizardStart, TheTourOpensOnlyWithAWindowBySettingOrSwitch)
{
  // Each row gives the state at the start and the expected answer. Without a window nothing opens,
  // not even with the switch; with one, either the setting or the switch is enough.
  const struct
  {
    bool Window;
    bool Setting;
    std::initializer_list<const char*> Arguments;
    bool Opens;
    const char* Scenario;
  } cCases[] = {
      {false, true, {"korvalin"}, false, ""},
      {false, true, {"korvalin", "/SHOWWIZARD"}, false, ""},
      {true, false, {"korvalin"}, false, ""},
      {true, true, {"korvalin"}, true, ""},
      {true, false, {"korvalin", "/SHOWWIZARD"}, true, ""},
      {true, false, {"korvalin", "-showwizard", "Rename many files"}, true, "Rename many files"},
      {true, false, {"korvalin", "/SHOWWIZARD", "/NOSPLASH"}, true, ""},
  };
  for (const auto& lCase : cCases) {
    // Filled beforehand to show that the scenario is overwritten in every case, with an empty text
    // when none is named or the tour stays closed.
    QString lScenario = QStringLiteral("left over");
    EXPECT_EQ(Wizard::OpensAtStart(lCase.Window, lCase.Setting, L(lCase.Arguments), &lScenario), lCase.Opens)
        << L(lCase.Arguments).join(u' ').toStdString();
    EXPECT_EQ(lScenario, QString::fromLatin1(lCase.Scenario));
  }
  // The module passed is the one being left: from Main the restart needs /SEARCH, from Search it
  // does not. The scenario's title follows /SHOWWIZARD, where OpensAtStart looks for it.
  EXPECT_EQ(Wizard::RestartArguments(TWizardModule::Main, QStringLiteral("Find very large files")),
            L({"/SEARCH", "/NOSPLASH", "/SHOWWIZARD", "Find very large files"}));
  EXPECT_EQ(Wizard::RestartArguments(TWizardModule::Search, QStringLiteral("Show the top 100 largest files")),
            L({"/NOSPLASH", "/SHOWWIZARD", "Show the top 100 largest files"}));
}

} // namespace
