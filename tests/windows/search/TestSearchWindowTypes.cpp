// The search types of the search window without widgets: the names of new advanced searches,
// the modified marking, which search types a start runs and which one stays selected, the
// copy of the window's state into the search settings, the texts of counts and empty lists,
// and the contextual command groups of each kind.
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/settings/Search.Options.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.UI.Main.SearchTypes.h"

#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

const TPresenterID cFirst = QUuid(S("{3C7D8E52-4F5A-4C0B-9C1D-2E6F7A8B9C01}"));
const TPresenterID cSecond = QUuid(S("{3C7D8E52-4F5A-4C0B-9C1D-2E6F7A8B9C02}"));

TSearchWindowTypes ThreeTypes()
{
  TSearchWindowTypes lTypes;
  lTypes.Add(PresenterIDBasicSearch, S("Basic Search"), false);
  lTypes.Add(PresenterIDDuplicatesSearch, S("Duplicate Search"), true);
  lTypes.Add(cFirst, S("Large files"), true);
  return lTypes;
}

} // namespace

TEST(SearchWindowTypes, NewAdvancedSearchesGetTheFirstFreeName)
{
  QStringList lCaptions{S("Basic Search"), S("Duplicate Search")};
  QStringList lNames;
  for (int i = 0; i < 3; ++i) {
    lNames.append(TSearchWindowTypes::NewAdvancedSearchName(lCaptions));
    lCaptions.append(lNames.last());
  }
  EXPECT_EQ(lNames, (QStringList{S("Advanced Search"), S("Advanced Search (1)"), S("Advanced Search (2)")}));
  // The first renamed: its name is free again. Letter case does not make a name free.
  lCaptions[2] = S("Mine");
  EXPECT_EQ(TSearchWindowTypes::NewAdvancedSearchName(lCaptions), S("Advanced Search"));
  EXPECT_EQ(TSearchWindowTypes::NewAdvancedSearchName({S("ADVANCED SEARCH")}), S("Advanced Search (1)"));
}

TEST(SearchWindowTypes, TheModifiedMarkingNeedsAShownSearchAndIsAddedOnce)
{
  TSearchWindowTypes lTypes = ThreeTypes();
  // No search of the type has run: nothing to mark.
  lTypes.SetModified(cFirst, true, false);
  EXPECT_EQ(lTypes.ShownCaption(cFirst), S("Large files"));
  lTypes.SetModified(cFirst, true, true);
  EXPECT_EQ(lTypes.ShownCaption(cFirst), S("*Large files*"));
  lTypes.SetModified(cFirst, true, true);
  EXPECT_EQ(lTypes.ShownCaption(cFirst), S("*Large files*"));
  lTypes.SetCaption(cFirst, S("*starred*"));
  EXPECT_EQ(lTypes.ShownCaption(cFirst), S("*starred*"));
  lTypes.SetModified(cFirst, false);
  EXPECT_EQ(lTypes.ShownCaption(cFirst), S("*starred*"));
  EXPECT_FALSE(lTypes.Entry(cFirst).Modified);
  EXPECT_THROW(lTypes.Entry(cSecond), EArgumentException);
  EXPECT_THROW(lTypes.Add(cFirst, S("again"), false), EArgumentException);
}

TEST(SearchWindowTypes, AStartRunsTheSelectedTypeOrEveryEnabledOne)
{
  TSearchWindowTypes lTypes = ThreeTypes();
  EXPECT_TRUE(lTypes.Selected().isNull());
  EXPECT_TRUE(lTypes.ActiveSearchIDs(false).isEmpty());
  lTypes.SelectEnabledSearch(false);
  EXPECT_EQ(lTypes.Selected(), PresenterIDDuplicatesSearch);
  lTypes.Select(PresenterIDBasicSearch);
  // Without several searches only the selected one runs, enabled or not.
  EXPECT_EQ(lTypes.ActiveSearchIDs(false), TPresenterIDs{PresenterIDBasicSearch});
  EXPECT_EQ(lTypes.ActiveSearchIDs(true), (TPresenterIDs{PresenterIDDuplicatesSearch, cFirst}));
  // An enabled selection stays unless forced; a disabled one moves to the first enabled.
  lTypes.SetEnabled(PresenterIDBasicSearch, true);
  lTypes.SelectEnabledSearch(false);
  EXPECT_EQ(lTypes.Selected(), PresenterIDBasicSearch);
  lTypes.SetEnabled(PresenterIDBasicSearch, false);
  lTypes.SetEnabled(PresenterIDDuplicatesSearch, false);
  lTypes.SelectEnabledSearch(false);
  EXPECT_EQ(lTypes.Selected(), cFirst);
  // None enabled: the first of all.
  lTypes.SetEnabled(cFirst, false);
  lTypes.SelectEnabledSearch(true);
  EXPECT_EQ(lTypes.Selected(), PresenterIDBasicSearch);
  // A removed selection moves on.
  lTypes.SetEnabled(cFirst, true);
  lTypes.Select(cFirst);
  lTypes.Remove(cFirst);
  EXPECT_EQ(lTypes.Selected(), PresenterIDBasicSearch);
  EXPECT_EQ(lTypes.IDs(), (TPresenterIDs{PresenterIDBasicSearch, PresenterIDDuplicatesSearch}));
}

TEST(SearchWindowTypes, TheWindowsStateBecomesTheSettingsAStartReads)
{
  TSearchSettingsScope lSettings;
  TSearchWindowTypes lTypes = ThreeTypes();
  lTypes.Add(cSecond, S("Old files"), false);
  lTypes.Select(cFirst);
  // The settings of each type, as its presenter holds them.
  QHash<TPresenterID, Ref<TKRVFileMatchOptions>> lOwn;
  for (const TPresenterID& lID : lTypes.IDs()) {
    Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
    lSearch->Title = lTypes.Entry(lID).Caption;
    lSearch->ExpressionTree =
        Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(lOwn.size() + 1), false);
    lOwn.insert(lID, lSearch);
  }
  // A search the window no longer shows leaves the settings.
  lSettings->AddCustomSearch(QUuid::createUuid(), Make<TKRVFileMatchOptions>());
  const QStringList lPaths{S("/srv/a"), S("-/srv/a/skip"), S("/srv/b")};
  lTypes.ApplyToSearchOptions(
      *lSettings.operator->(), false, [&lOwn](const TPresenterID& pID) { return lOwn.value(pID); }, lPaths);
  EXPECT_EQ(lSettings->ScanPaths, lPaths);
  EXPECT_EQ(lSettings->ActiveSearchIDs, TPresenterIDs{cFirst});
  ASSERT_EQ(lSettings->CustomSearchOptionsList().size(), 2);
  EXPECT_EQ(lSettings->CustomSearchOptionsList()[0].first, cFirst);
  EXPECT_EQ(lSettings->CustomSearchOptionsList()[1].first, cSecond);
  EXPECT_EQ(lSettings->CustomSearchOptionsList()[1].second->Title, S("Old files"));
  // Copies, not the presenters' own objects.
  EXPECT_NE(lSettings->CustomSearchOptionsList()[0].second.get(), lOwn.value(cFirst).get());
  EXPECT_EQ(lSettings->BasicSearchOptions()->ExpressionTree->GetStringRepresentation(),
            lOwn.value(PresenterIDBasicSearch)->ExpressionTree->GetStringRepresentation());
  // The selected search keeps the panel's paths, checked and unchecked.
  EXPECT_EQ(lOwn.value(cFirst)->SearchPaths, (QStringList{S("/srv/a"), S("/srv/b")}));
  EXPECT_EQ(lOwn.value(cFirst)->InactiveSearchPaths, QStringList{S("/srv/a/skip")});
  lTypes.ApplyToSearchOptions(
      *lSettings.operator->(), true, [&lOwn](const TPresenterID& pID) { return lOwn.value(pID); }, lPaths);
  EXPECT_EQ(lSettings->ActiveSearchIDs, (TPresenterIDs{PresenterIDDuplicatesSearch, cFirst}));
  // A panel entry without a path is refused before anything is copied.
  lSettings->ScanPaths.clear();
  EXPECT_THROW(lTypes.ApplyToSearchOptions(*lSettings.operator->(), true, nullptr, {S("/srv/a"), S("-")}),
               EArgumentException);
  EXPECT_TRUE(lSettings->ScanPaths.isEmpty());
}

TEST(SearchWindowTypes, CountsEmptyListsAndCommandGroupsFollowTheKind)
{
  EXPECT_EQ(TSearchWindowTypes::ResultCountText(0), QString());
  EXPECT_EQ(TSearchWindowTypes::ResultCountText(-3), QString());
  const QString lMillion = TSearchWindowTypes::ResultCountText(1234567);
  EXPECT_EQ(QString(lMillion).remove(QRegularExpression(S("[^0-9]"))), S("1234567"));
  EXPECT_EQ(lMillion, FormatFloatWithSeparators(1234567.0, 0));
  EXPECT_FALSE(lMillion.contains(S(".0"))) << qPrintable(lMillion);

  struct TCase
  {
    bool AllowMultiple;
    bool Searching;
    bool Executed;
    TSearchListState Expected;
  };
  for (const TCase& lCase :
       {TCase{true, true, false, TSearchListState::Searching}, TCase{true, false, true, TSearchListState::Finished},
        TCase{true, false, false, TSearchListState::NotSearched},
        TCase{false, true, true, TSearchListState::NotSearched}})
    EXPECT_EQ(TSearchWindowTypes::ListState(lCase.AllowMultiple, lCase.Searching, lCase.Executed, nullptr),
              lCase.Expected);
  EXPECT_EQ(TSearchWindowTypes::EmptyListMessage(TSearchListState::Searching), S("Searching..."));
  EXPECT_EQ(TSearchWindowTypes::EmptyListMessage(TSearchListState::Finished),
            S("The search is complete. No matching results have been found."));
  EXPECT_EQ(TSearchWindowTypes::EmptyListMessage(TSearchListState::NotSearched),
            S("To start the search, hit the Start button on the Home ribbon."));

  struct TGroups
  {
    TPresenterID ID;
    int32_t Configuration, ConfigurationSimple, Operations, OperationsSimple;
  };
  for (const TGroups& lCase :
       {TGroups{PresenterIDBasicSearch, 197, 250, 214, 240}, TGroups{PresenterIDDuplicatesSearch, 124, 251, 213, 237},
        TGroups{cFirst, 153, 254, 214, 240}}) {
    EXPECT_EQ(TSearchWindowTypes::ConfigurationTabGroup(lCase.ID, false), lCase.Configuration);
    EXPECT_EQ(TSearchWindowTypes::ConfigurationTabGroup(lCase.ID, true), lCase.ConfigurationSimple);
    EXPECT_EQ(TSearchWindowTypes::OperationsTabGroup(lCase.ID, false), lCase.Operations);
    EXPECT_EQ(TSearchWindowTypes::OperationsTabGroup(lCase.ID, true), lCase.OperationsSimple);
  }
}
