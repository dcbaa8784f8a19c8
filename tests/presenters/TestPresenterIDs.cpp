/*
 * Checks how presenter ids turn into names, titles and GUID texts and back, and how lists of ids
 * are combined. ToName falls back to the braced GUID text for an id without a name, and
 * TryFromName accepts both forms, so the catalogue test can send each listed id there and back.
 * Lookups by name report a miss through their result, while ToDisplayName and FromString raise.
 * The tests share nothing but constants, so their order does not matter.
 */
#include "core/base/Qiv.Exceptions.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Short names for the list operations at the end of the file, where it matters only that the four
// ids differ.
const TPresenterID cPie = PresenterIDPieChart;
const TPresenterID cBar = PresenterIDBarChart;
const TPresenterID cTreemap = PresenterIDTreemap;
const TPresenterID cStatusBar = PresenterIDStatusBar;

TEST(PresenterIDHelper, NamesTitlesAndTheirGaps)
{
  // Names and titles are missing independently of each other: the basic search has a title but no
  // name, ConfigureScans a name but no title, and the preview neither. A missing name yields the
  // GUID text, a missing title an exception.
  struct TCase
  {
    TPresenterID Id;
    const char* Name;  // expected ToName
    const char* Title; // expected ToDisplayName; nullptr: raises
  } lCases[] = {
      {PresenterIDPieChart, "PieChart", "Folders Pie Chart"},
      {PresenterIDDetailsList, "DetailsList", "Details"},
      {PresenterIDScantree, "Scantree", "Directory tree"},
      {PresenterIDCustomSearch, "CustomSearch", "Advanced Search"},
      {PresenterIDSimilarFoldersTreemap, "SimilarFoldersTreemap", "Duplicate folders Treemap Chart"},
      {PresenterIDBasicSearch, "{DD20B240-34EB-4383-BE9C-308469214818}", "Basic Search"},
      {PresenterIDConfigureScans, "ConfigureScans", nullptr},
      {PresenterIDPreview, "{6B88032C-325B-4212-8888-D554088CC407}", nullptr},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(TPresenterIDHelper::ToName(lCase.Id), QString::fromLatin1(lCase.Name));
    if (lCase.Title) {
      EXPECT_EQ(TPresenterIDHelper::ToDisplayName(lCase.Id), QString::fromLatin1(lCase.Title));
    } else {
      // Caught by hand because the message is checked as well. It quotes the GUID text even for
      // ConfigureScans, which does have a name.
      try {
        TPresenterIDHelper::ToDisplayName(lCase.Id);
        ADD_FAILURE() << "no exception";
      } catch (const ENotImplemented& e) {
        EXPECT_EQ(e.Message(), TPresenterIDHelper::ToString(lCase.Id) + QStringLiteral(" is no known TPresenterID"));
      }
    }
  }
  // A fresh id is unknown to the catalogue, so it behaves like the preview: GUID text for a name,
  // and no title.
  const TPresenterID lNew = TPresenterIDHelper::CreateNew();
  EXPECT_FALSE(lNew.isNull());
  EXPECT_EQ(TPresenterIDHelper::ToName(lNew), TPresenterIDHelper::ToString(lNew));
  EXPECT_THROW(TPresenterIDHelper::ToDisplayName(lNew), ENotImplemented);
}

TEST(PresenterIDHelper, TryFromNameFollowsTheInputRules)
{
  // Letter case is ignored and an id may have several names, as the three for the age of files
  // show. "SimilarFolders" gives the treemap's id, while the treemap's own name is not found. A
  // GUID needs its braces, and the null GUID is refused although it is well formed.
  struct TCase
  {
    const char* Name;
    bool Found;
    TPresenterID Expected;
  } lCases[] = {
      {"piechart", true, PresenterIDPieChart},
      {"AGEOFFILES", true, PresenterIDAgeOfFilesChart},
      {"FileAgesChart", true, PresenterIDAgeOfFilesChart},
      {"AgeOfFilesChart", true, PresenterIDAgeOfFilesChart},
      {"SimilarFolders", true, PresenterIDSimilarFoldersTreemap},
      {"SimilarFoldersTreemap", false, {}},
      {"Scantree", true, PresenterIDScantree},
      {"{6B88032C-325B-4212-8888-D554088CC407}", true, PresenterIDPreview},
      {"{6b88032c-325b-4212-8888-d554088cc407}", true, PresenterIDPreview},
      {"6B88032C-325B-4212-8888-D554088CC407", false, {}},
      {"{00000000-0000-0000-0000-000000000000}", false, {}},
      {"NoSuchView", false, {}},
      {"", false, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TPresenterID lId = PresenterIDResults; // must be overwritten
    EXPECT_EQ(TPresenterIDHelper::TryFromName(QString::fromLatin1(lCase.Name), lId), lCase.Found);
    // A miss has to leave the null id behind and not the value the variable held before; the {} in
    // the table stands for that.
    EXPECT_EQ(lId, lCase.Expected);
  }
}

// Command lines name views by ToName: every name the catalogue hands out leads back to its
// id, except the duplicate folders' pair (the list's name opens the treemap); ids without
// a name are reached by their braced GUID text only.
TEST(PresenterIDHelper, EveryCatalogueNameResolvesAsACommandLineSwitchNeedsIt)
{
  // Kept by hand: a new id takes part in the round trip only once it is added here and the count
  // below is raised.
  const TPresenterID lAll[] = {
      PresenterIDPieChart,
      PresenterIDBarChart,
      PresenterIDTreemap,
      PresenterIDExtensionsBarChart,
      PresenterIDExtensionsMap,
      PresenterIDUsersBarChart,
      PresenterIDUsersMap,
      PresenterIDAgeOfFilesChart,
      PresenterIDHistoryChart,
      PresenterIDExtensionsPieChart,
      PresenterIDUsersPieChart,
      PresenterIDSizeOfFilesChart,
      PresenterIDTopFilesList,
      PresenterIDScantree,
      PresenterIDDetailsList,
      PresenterIDExtensionsList,
      PresenterIDUsersList,
      PresenterIDScansList,
      PresenterIDOverviewPanel,
      PresenterIDDupfilesList,
      PresenterIDSimilarFolders,
      PresenterIDSimilarFoldersTreemap,
      PresenterIDPermissionChanges,
      PresenterIDStatusBar,
      PresenterIDShellCombo,
      PresenterIDPreview,
      PresenterIDFolderContentPreview,
      PresenterIDJumpList,
      PresenterIDBiggestSearch,
      PresenterIDOldestSearch,
      PresenterIDTemporarySearch,
      PresenterIDInternetSearch,
      PresenterIDDuplicatesSearch,
      PresenterIDUniqueSearch,
      PresenterIDBasicSearch,
      PresenterIDCustomSearch,
      PresenterIDConfigureScans,
      PresenterIDResults,
  };
  ASSERT_EQ(std::size(lAll), 38u);
  QStringList lNames;
  for (const TPresenterID& lId : lAll) {
    const QString lName = TPresenterIDHelper::ToName(lId);
    SCOPED_TRACE(qPrintable(lName));
    // Compared without regard to case, because TryFromName ignores case too: two names differing
    // only in case could not both lead to their own id.
    EXPECT_FALSE(lNames.contains(lName, Qt::CaseInsensitive)); // names are unique
    lNames.append(lName);
    TPresenterID lFound;
    // A leading brace marks the GUID text that ToName returns for an id without a name.
    const bool lHasName = !lName.startsWith(QLatin1Char('{'));
    TPresenterID lExpected = lId;
    bool lResolves = true;
    if (lId == PresenterIDSimilarFolders)
      lExpected = PresenterIDSimilarFoldersTreemap;
    // For this id the lookup has to fail and hand back the null id, although ToName supplies the
    // name.
    if (lId == PresenterIDSimilarFoldersTreemap) {
      lExpected = TPresenterID();
      lResolves = false;
    }
    EXPECT_EQ(TPresenterIDHelper::TryFromName(lName, lFound), lResolves);
    EXPECT_EQ(lFound, lExpected);
    // Any letter case works for names.
    if (lHasName) {
      EXPECT_EQ(TPresenterIDHelper::TryFromName(lName.toLower(), lFound), lResolves);
      EXPECT_EQ(lFound, lExpected);
    }
    // The braced GUID text reaches every id, also those without a name.
    EXPECT_TRUE(TPresenterIDHelper::TryFromName(TPresenterIDHelper::ToString(lId), lFound));
    // This holds for the duplicate folders' treemap as well, so its GUID text reaches it where its
    // name does not.
    EXPECT_EQ(lFound, lId);
  }
  // A title is no name.
  TPresenterID lFound;
  // One title belongs to an id without a name, the other to an id whose name is "Scantree";
  // neither may work as input.
  EXPECT_FALSE(TPresenterIDHelper::TryFromName(QStringLiteral("Basic Search"), lFound));
  EXPECT_FALSE(TPresenterIDHelper::TryFromName(QStringLiteral("Directory tree"), lFound));
}

TEST(PresenterIDHelper, TextForms)
{
  EXPECT_EQ(TPresenterIDHelper::ToString(PresenterIDScantree),
            QStringLiteral("{2B51C689-03FB-4A5B-86AB-21A3DA602335}"));
  // Drops the braces and turns each hyphen into an underscore, leaving 32 hex digits and 4
  // separators, the 36 characters the pattern below asks for. The result may begin with a digit,
  // as here.
  EXPECT_EQ(TPresenterIDHelper::ToIdentifier(PresenterIDScantree),
            QStringLiteral("2B51C689_03FB_4A5B_86AB_21A3DA602335"));
  EXPECT_EQ(TPresenterIDHelper::ToString(PresenterIDDuplicatesSearch),
            QStringLiteral("{0CF322A0-B424-423D-BFB6-F3A61CFAB4E0}"));
  static const QRegularExpression cIdentifier(QStringLiteral("^[0-9A-F_]{36}$"));
  // The newly created id shows that the form, upper case included, does not depend on the fixed
  // constants.
  for (const TPresenterID& lId : {PresenterIDPieChart, PresenterIDResults, TPresenterIDHelper::CreateNew()})
    EXPECT_TRUE(cIdentifier.match(TPresenterIDHelper::ToIdentifier(lId)).hasMatch());
  // Reading accepts lower case, though ToString writes upper case.
  EXPECT_EQ(TPresenterIDHelper::FromString(QStringLiteral("{2b51c689-03fb-4a5b-86ab-21a3da602335}")),
            PresenterIDScantree);
  // Names are not looked up here as in TryFromName; text that is no GUID raises.
  EXPECT_THROW(TPresenterIDHelper::FromString(QStringLiteral("Scantree")), EConvertError);
}

TEST(PresenterIDsHelper, SetOperationsKeepOrder)
{
  // The status bar appears twice and not side by side, so Remove has to take out each occurrence
  // and close both gaps without reordering the rest.
  TPresenterIDs lList{cPie, cStatusBar, cBar, cStatusBar, cTreemap};
  TPresenterIDsHelper::Remove(lList, cStatusBar);
  EXPECT_EQ(lList, (TPresenterIDs{cPie, cBar, cTreemap}));
  TPresenterIDs lOnlyStatusBar{cStatusBar, cStatusBar};
  TPresenterIDsHelper::Remove(lOnlyStatusBar, cStatusBar);
  EXPECT_TRUE(lOnlyStatusBar.isEmpty());

  // Intersect filters the first list and does not build a true set: cPie stands there twice and
  // stays twice, though the second list has it once.
  EXPECT_EQ(TPresenterIDsHelper::Intersect({cPie, cBar, cPie}, {cPie}), (TPresenterIDs{cPie, cPie}));
  // One cBar in the second list removes both from the first.
  EXPECT_EQ(TPresenterIDsHelper::Subtract({cPie, cBar, cTreemap, cBar}, {cBar}), (TPresenterIDs{cPie, cTreemap}));
  // With nothing asked for, nothing is missing, so ContainsAll holds, while ContainsAny has
  // nothing to find and fails.
  EXPECT_TRUE(TPresenterIDsHelper::ContainsAll({cPie, cBar}, {}));
  EXPECT_FALSE(TPresenterIDsHelper::ContainsAny({cPie, cBar}, {}));
  // The order of the ids asked for plays no part.
  EXPECT_TRUE(TPresenterIDsHelper::ContainsAll({cPie, cBar, cTreemap}, {cTreemap, cPie}));
  EXPECT_FALSE(TPresenterIDsHelper::ContainsAll({cPie, cBar}, {cPie, cStatusBar}));
  EXPECT_TRUE(TPresenterIDsHelper::ContainsAny({cPie, cBar}, {cStatusBar, cBar}));

  // Add skips an id already in the list, so the third call changes nothing and cPie keeps its
  // first place.
  TPresenterIDs lAdded;
  TPresenterIDsHelper::Add(lAdded, cPie);
  TPresenterIDsHelper::Add(lAdded, cBar);
  TPresenterIDsHelper::Add(lAdded, cPie);
  EXPECT_EQ(lAdded, (TPresenterIDs{cPie, cBar}));
}

} // namespace
