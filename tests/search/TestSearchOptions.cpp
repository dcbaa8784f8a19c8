// The settings a search run reads: the definitions built from them (which kinds, in which
// order, with which conditions) and the copy a run works on.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.PathUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "tests/scanning/RootsTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks the search settings from building definitions to storing them. Most tests set public
// values, call SearchDefinitions and match the resulting expression trees against made-up items of
// a given type, size and link count. Others write the values with WriteOptions, read them into a
// fresh object with ReadOptions, and make a copy with CreateCopyOf, since the file and the copy
// must carry the same values apart from a few tested exceptions. Small settings files written by
// hand show how values of older files are converted when they are read.
const TPresenterID cAdvancedA{QStringLiteral("{9C5D7A10-3B1E-4C2F-A6D8-1E2F3A4B5C60}")};
const TPresenterID cAdvancedB{QStringLiteral("{9C5D7A10-3B1E-4C2F-A6D8-1E2F3A4B5C61}")};

// Makes an item in memory that answers for size, link count and attributes, so conditions can be
// tested without files on disk. One link is the default, which the hard-link rule lets through.
Ref<RootsTest::TNode> SearchOptionsItem(THierarchicalObjectType pType, int64_t pSize, int64_t pHardLinks = 1)
{
  Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(pType, QStringLiteral("item"), nullptr);
  lNode->SetValue(Own(vt_Size), pSize);
  lNode->SetValue(Own(vt_Hardlinks), pHardLinks);
  // Fills the column from the node's own attributes, so the column and GetAttributes agree on the
  // kind of item.
  lNode->SetValue(Own(vt_Attributes), lNode->GetAttributes());
  return lNode;
}

// Only a definite match counts; any other result value is read as no match.
bool DefinitionMatches(const TSearchDefinition& pDefinition, const Ref<RootsTest::TNode>& pItem)
{
  return pDefinition.ExpressionTree->Matches(pItem.get())->Value() == TMatchResultValue::Match;
}

// Builds a search for items of at least pMinSize bytes, the limit included. Kind and topmost flag
// are set beside the expression, and the tests see them take effect in the definitions made from
// it.
Ref<TKRVFileMatchOptions> SizeSearch(int64_t pMinSize, TFilesFolders pKind, bool pTopmost)
{
  Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->ExpressionTree = Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, pMinSize, false);
  lSearch->FilesAndFolders = pKind;
  lSearch->TopmostMatchesOnly = pTopmost;
  return lSearch;
}

} // namespace

// A new object needs no setup to be usable: the basic search is active and has no size limit, as
// the file of 0 bytes shows. The folder fails because of the kind, not the size.
TEST(SearchOptions, AFreshObjectDefinesOnlyTheBasicSearchForFiles)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
  ASSERT_EQ(lDefinitions.size(), 1);
  EXPECT_EQ(lDefinitions[0].SearchID, PresenterIDBasicSearch);
  EXPECT_FALSE(lDefinitions[0].TopmostMatchesOnly);
  EXPECT_TRUE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, 0)));
  EXPECT_FALSE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFolder, 0)));
}

TEST(SearchOptions, DefinitionsFollowTheActiveKindsInTheirOrder)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->AddCustomSearch(cAdvancedA, SizeSearch(100, ffFilesAndFolders, true));
  lOptions->AddCustomSearch(cAdvancedB, SizeSearch(5, ffFilesOnly, false));
  // Given in reverse on purpose. The definitions come out with the advanced searches first, A
  // before B as they were added, then the basic search, then the duplicates.
  lOptions->ActiveSearchIDs = {PresenterIDDuplicatesSearch, PresenterIDBasicSearch, cAdvancedB, cAdvancedA};
  const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
  QList<TPresenterID> lIDs;
  for (const TSearchDefinition& lDefinition : lDefinitions)
    lIDs.append(lDefinition.SearchID);
  EXPECT_EQ(lIDs, (QList<TPresenterID>{cAdvancedA, cAdvancedB, PresenterIDBasicSearch, PresenterIDDuplicatesSearch}));
  EXPECT_TRUE(lDefinitions[0].TopmostMatchesOnly);
  EXPECT_FALSE(lDefinitions[1].TopmostMatchesOnly);
  // Each definition carries its own condition and its files-and-folders rule.
  EXPECT_TRUE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFolder, 100)));
  // One byte below the limit of 100, while the folder of exactly 100 above matches.
  EXPECT_FALSE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, 99)));
  // At 100 bytes the folder is well over the limit of 5, so only the files-only rule can keep it
  // out.
  EXPECT_FALSE(DefinitionMatches(lDefinitions[1], SearchOptionsItem(htFolder, 100)));
  EXPECT_TRUE(DefinitionMatches(lDefinitions[1], SearchOptionsItem(htFile, 5)));

  // Adding a search does not make it run: the first one is still in the list but gives no
  // definition once its ID is not active.
  lOptions->ActiveSearchIDs = {cAdvancedB};
  ASSERT_EQ(lOptions->SearchDefinitions().size(), 1);
  EXPECT_EQ(lOptions->SearchDefinitions()[0].SearchID, cAdvancedB);
}

// Each case tries its item at the size limit and one byte below it, so the rules for kind and
// links are seen apart from the size condition.
TEST(SearchOptions, TheDuplicatesDefinitionFollowsItsModeAndHardLinkRule)
{
  struct TCase
  {
    const char* Name;
    TDuplicatesSearchMode Mode;
    bool IgnoreHardLinks;
    THierarchicalObjectType Type;
    // Counts only when hard links are to be ignored: then 3 links keep the file out and 1 lets it
    // through.
    int64_t HardLinks;
    bool Matches;
  };
  // 10 * 1024 * 1024 bytes, which is exactly the default minimum.
  const int64_t lBig = 10485760;
  for (const TCase& lCase : {
           TCase{"files: a file", TDuplicatesSearchMode::DuplicateFiles, false, htFile, 1, true},
           TCase{"files: a folder", TDuplicatesSearchMode::DuplicateFiles, false, htFolder, 1, false},
           TCase{"unique files: a file", TDuplicatesSearchMode::UniqueFiles, false, htFile, 1, true},
           TCase{"folders: a folder", TDuplicatesSearchMode::DuplicateFolders, false, htFolder, 1, true},
           TCase{"folders: a file", TDuplicatesSearchMode::DuplicateFolders, false, htFile, 1, false},
           TCase{"hard links kept", TDuplicatesSearchMode::DuplicateFiles, false, htFile, 3, true},
           TCase{"hard links left out", TDuplicatesSearchMode::DuplicateFiles, true, htFile, 3, false},
           TCase{"single link kept", TDuplicatesSearchMode::DuplicateFiles, true, htFile, 1, true},
       }) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    lOptions->ActiveSearchIDs = {PresenterIDDuplicatesSearch};
    lOptions->DuplicatesSearchMode = lCase.Mode;
    lOptions->DuplicatesIgnoreHardLinks = lCase.IgnoreHardLinks;
    const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
    // The index 0 below needs one definition, so the test ends here if there is none.
    ASSERT_EQ(lDefinitions.size(), 1);
    EXPECT_EQ(DefinitionMatches(lDefinitions[0], SearchOptionsItem(lCase.Type, lBig, lCase.HardLinks)), lCase.Matches);
    // The default condition: at least 10 MiB.
    EXPECT_FALSE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(lCase.Type, lBig - 1, lCase.HardLinks)));
  }
}

TEST(SearchOptions, TheGlobalExcludeFilterAppliesOnlyToTheListedSearches)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  // A minimum of 0 takes any file, so this search shows at once if the exclude filter reached it
  // by mistake.
  lOptions->AddCustomSearch(cAdvancedA, SizeSearch(0, ffFilesOnly, false));
  lOptions->ActiveSearchIDs = {cAdvancedA, PresenterIDBasicSearch};
  // Either part is enough to exclude a file: a size of 1000 or more, or a size of exactly 7.
  Ref<TExpressionOr> lExclude = Make<TExpressionOr>();
  lExclude->Add(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, 1000, false));
  lExclude->Add(Make<TSizeExpression>(Own(vt_Size), TOperator::Equal, 7, false));
  lOptions->SetGlobalExcludeExpressions(lExclude);
  // The filter is set for the whole object but acts only on searches named here, so the advanced
  // search stays unfiltered.
  lOptions->UseExcludeFilterIDs = {PresenterIDBasicSearch};
  const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
  ASSERT_EQ(lDefinitions.size(), 2);
  // 0 and 999 meet neither part of the filter, 7 meets the equality and 1000 the lower edge of the
  // range. The first definition must take all four, the second only 0 and 999.
  for (int64_t lSize : {0, 7, 999, 1000}) {
    SCOPED_TRACE(lSize);
    const bool lExcluded = lSize == 7 || lSize >= 1000;
    EXPECT_TRUE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, lSize)));
    EXPECT_EQ(DefinitionMatches(lDefinitions[1], SearchOptionsItem(htFile, lSize)), !lExcluded);
  }
}

// A run works on its copy while the settings may be edited, so the copy must share nothing that an
// edit can reach: neither lists nor search objects nor their expressions.
TEST(SearchOptions, ACopyKeepsItsValuesWhenTheSettingsChangeAfterwards)
{
  const Ref<TFileSearchOptions> lSettings = Make<TFileSearchOptions>();
  lSettings->ScanPaths = {QStringLiteral("/data"), QStringLiteral("-/old")};
  lSettings->FollowReparsePoints = true;
  lSettings->AddCustomSearch(cAdvancedA, SizeSearch(100, ffFilesOnly, true));
  lSettings->ActiveSearchIDs = {cAdvancedA};
  const Ref<TFileSearchOptions> lCopy = TFileSearchOptions::CreateCopyOf(lSettings);

  // The settings are edited while the copy is in use.
  lSettings->ScanPaths = {QStringLiteral("/elsewhere")};
  lSettings->FollowReparsePoints = false;
  lSettings->ActiveSearchIDs.append(PresenterIDBasicSearch);
  // Changes the search object itself and not the list, which would show in a copy that only took
  // over the reference.
  lSettings->CustomSearchOptionsList()[0].second->TopmostMatchesOnly = false;
  // The value sits inside the expression tree, the deepest level a copy could still share. The
  // cast reaches the number through the numeric base class.
  auto* lEdited =
      dynamic_cast<TNumericExpression*>(lSettings->CustomSearchOptionsList()[0].second->ExpressionTree.get());
  ASSERT_NE(lEdited, nullptr);
  lEdited->SetValue(1);

  EXPECT_EQ(lCopy->ScanPaths, (QStringList{QStringLiteral("/data"), QStringLiteral("-/old")}));
  EXPECT_TRUE(lCopy->FollowReparsePoints);
  const TSearchDefinitions lDefinitions = lCopy->SearchDefinitions();
  ASSERT_EQ(lDefinitions.size(), 1);
  EXPECT_TRUE(lDefinitions[0].TopmostMatchesOnly);
  // 50 lies between the two limits: too small for the copy, which still asks for 100, and large
  // enough for the edited settings, which now ask for 1.
  EXPECT_FALSE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, 50)));
  EXPECT_TRUE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, 100)));
  // The edited settings do match the small file.
  EXPECT_TRUE(DefinitionMatches(lSettings->SearchDefinitions()[0], SearchOptionsItem(htFile, 50)));
}

// The values written differ from those of a fresh object, so finding them again in the second
// object proves that the file carried them.
TEST(SearchOptions, ThePublishedValuesGoToTheSettingsFileAndBack)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
  lWritten->ActiveSearchIDs = {cAdvancedB, PresenterIDDuplicatesSearch};
  lWritten->UseExcludeFilterIDs = {PresenterIDBasicSearch};
  // The leading minus is part of the entry and has to survive, as do the blank in a path and the
  // order of the list.
  lWritten->ScanPaths = {QStringLiteral("/data"), QStringLiteral("-/old"), QStringLiteral("/with blank")};
  lWritten->FollowReparsePoints = true;
  lWritten->DuplicatesIgnoreHardLinks = true;
  lWritten->WriteOptions(lFile);

  const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
  ASSERT_TRUE(lRead->ReadOptions(lFile));
  EXPECT_EQ(lRead->ActiveSearchIDs, lWritten->ActiveSearchIDs);
  EXPECT_EQ(lRead->UseExcludeFilterIDs, lWritten->UseExcludeFilterIDs);
  EXPECT_EQ(lRead->ScanPaths, lWritten->ScanPaths);
  EXPECT_TRUE(lRead->FollowReparsePoints);
  EXPECT_TRUE(lRead->DuplicatesIgnoreHardLinks);
}

// ReadOptions has to answer false and leave the object as it was, whether the file is missing, is
// not XML or has another document element.
TEST(SearchOptions, AFileThatIsNoSettingsFileIsRefusedAndChangesNothing)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    const char* Name;
    QByteArray Content;
    bool Create;
  };
  for (const TCase& lCase : {TCase{"missing", {}, false}, TCase{"not XML", "no settings <here", true},
                             TCase{"another document", "<Other><X>1</X></Other>", true}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lFile = lFolder.filePath(QString::fromUtf8(lCase.Name) + QStringLiteral(".xml"));
    if (lCase.Create) {
      // The file is closed at the end of this block, which writes out its content before
      // ReadOptions opens it.
      QFile lOut(lFile);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(lCase.Content);
    }
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    // Set before reading, so that a refused file which cleared or overwrote values on the way
    // would be noticed.
    lOptions->ScanPaths = {QStringLiteral("/kept")};
    EXPECT_FALSE(lOptions->ReadOptions(lFile));
    EXPECT_EQ(lOptions->ScanPaths, QStringList{QStringLiteral("/kept")});
    EXPECT_EQ(lOptions->ActiveSearchIDs, TPresenterIDs{PresenterIDBasicSearch});
    if (lCase.Create) {
      QFile lIn(lFile);
      ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
      EXPECT_EQ(lIn.readAll(), lCase.Content); // reading leaves the file as it was
    }
  }
}

TEST(SearchOptions, ARescanIsRequiredExactlyWhenTheExcludeFilterLinksOrItsSearchesDiffer)
{
  // Makes a new expression on each call. The case with an equal filter therefore holds a different
  // object with the same content and shows that filters are compared by content.
  const auto lSize = [](int64_t pSize) -> Ref<IExpression> {
    return Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, pSize, false);
  };
  struct TCase
  {
    const char* Name;
    std::function<void(TFileSearchOptions&)> Change;
    bool Required;
  };
  const QList<TCase> lCases = {
      {"nothing changed", [](TFileSearchOptions&) {}, false},
      {"the same ids in another order",
       [](TFileSearchOptions& pOther) {
         // The same two IDs the other way round: for this question the list is a set.
         pOther.UseExcludeFilterIDs = {PresenterIDBasicSearch, cAdvancedA};
       },
       false},
      {"an equal filter of its own", [&](TFileSearchOptions& pOther) { pOther.SetGlobalExcludeExpressions(lSize(7)); },
       false},
      {"one more id", [](TFileSearchOptions& pOther) { pOther.UseExcludeFilterIDs.append(cAdvancedB); }, true},
      {"one id less", [](TFileSearchOptions& pOther) { pOther.UseExcludeFilterIDs = {cAdvancedA}; }, true},
      {"links followed", [](TFileSearchOptions& pOther) { pOther.FollowReparsePoints = true; }, true},
      {"another filter", [&](TFileSearchOptions& pOther) { pOther.SetGlobalExcludeExpressions(lSize(8)); }, true},
      {"no filter", [](TFileSearchOptions& pOther) { pOther.SetGlobalExcludeExpressions(nullptr); }, true},
      // What a search finds does not depend on these.
      {"other paths and searches",
       [&](TFileSearchOptions& pOther) {
         // Scan paths, active searches and the hard-link rule may all differ without asking for a
         // rescan.
         pOther.ScanPaths = {QStringLiteral("/elsewhere")};
         pOther.ActiveSearchIDs = {PresenterIDDuplicatesSearch};
         pOther.DuplicatesIgnoreHardLinks = true;
       },
       false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFileSearchOptions> lCurrent = Make<TFileSearchOptions>();
    lCurrent->UseExcludeFilterIDs = {cAdvancedA, PresenterIDBasicSearch};
    lCurrent->SetGlobalExcludeExpressions(lSize(7));
    // Starting from a copy makes the case's change the only difference between the two objects.
    const Ref<TFileSearchOptions> lOther = TFileSearchOptions::CreateCopyOf(lCurrent);
    lCase.Change(*lOther);
    EXPECT_EQ(lCurrent->IsRescanRequired(*lOther), lCase.Required);
    // Asked in the other direction as well, because the answer must not depend on which settings
    // are the current ones. Dropping an ID counts as much as adding one.
    EXPECT_EQ(lOther->IsRescanRequired(*lCurrent), lCase.Required);
  }
  // Two settings without any filter.
  EXPECT_FALSE(Make<TFileSearchOptions>()->IsRescanRequired(*Make<TFileSearchOptions>()));
}

TEST(SearchOptions, TheDuplicatesAndDeduplicationValuesHaveTheirDefaultsGoToTheFileAndAreCopied)
{
  const Ref<TFileSearchOptions> lDefaults = Make<TFileSearchOptions>();
  // 20 * 1024 * 1024 bytes, twice the default minimum size of the duplicate search.
  EXPECT_EQ(lDefaults->DuplicatesSmallCheckSumSize, 20971520);
  EXPECT_FALSE(lDefaults->EnsureOneUncheckedDuplicate);
  EXPECT_TRUE(lDefaults->DeduplicateLogOperations);
  EXPECT_TRUE(lDefaults->DeduplicateUseSymLinksForOtherDrives);
  EXPECT_TRUE(lDefaults->DeduplicateReferenceDrive.isEmpty());
  EXPECT_TRUE(lDefaults->BasicSearchLastUsed.isEmpty());
  EXPECT_EQ(lDefaults->DeduplicateLogFile, TPath::GetAppDataPath() + QStringLiteral("DeduplicationLog.txt"));

  // Every value away from its default, written, read back and copied.
  const auto lChange = [](TFileSearchOptions& pOptions) {
    // 5 * 2^32 = 21474836480 needs more than 32 bits, and its low 32 bits are zero, so a step that
    // cut the number down would turn it into 0.
    pOptions.DuplicatesSmallCheckSumSize = int64_t(5) << 32;
    pOptions.EnsureOneUncheckedDuplicate = true;
    pOptions.DeduplicateLogOperations = false;
    // The quotation marks, like the angle brackets and the ampersand in the last text, have a
    // meaning in XML and must come back unchanged.
    pOptions.DeduplicateLogFile = QStringLiteral("/var/log/dedup \"one\".txt");
    pOptions.DeduplicateUseSymLinksForOtherDrives = false;
    pOptions.DeduplicateReferenceDrive = QStringLiteral("/mnt/ref");
    pOptions.BasicSearchLastUsed = QStringLiteral("*.iso <big> & old");
  };
  // Used for the object read back and for the copy, so both ways are held to the same list. A
  // value added to the change above belongs here too.
  const auto lExpectChanged = [](const TFileSearchOptions& pOptions) {
    EXPECT_EQ(pOptions.DuplicatesSmallCheckSumSize, int64_t(5) << 32);
    EXPECT_TRUE(pOptions.EnsureOneUncheckedDuplicate);
    EXPECT_FALSE(pOptions.DeduplicateLogOperations);
    EXPECT_EQ(pOptions.DeduplicateLogFile, QStringLiteral("/var/log/dedup \"one\".txt"));
    EXPECT_FALSE(pOptions.DeduplicateUseSymLinksForOtherDrives);
    EXPECT_EQ(pOptions.DeduplicateReferenceDrive, QStringLiteral("/mnt/ref"));
    EXPECT_EQ(pOptions.BasicSearchLastUsed, QStringLiteral("*.iso <big> & old"));
  };
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
  lChange(*lWritten);
  lWritten->WriteOptions(lFile);
  const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
  ASSERT_TRUE(lRead->ReadOptions(lFile));
  {
    // The trace tells which of the two ways failed, as both report from the same lines.
    SCOPED_TRACE("read back");
    lExpectChanged(*lRead);
  }
  {
    SCOPED_TRACE("copied");
    lExpectChanged(*TFileSearchOptions::CreateCopyOf(lWritten));
  }
}

// Older files stored a kind where newer ones store a mode. Reading has to turn one into the other,
// yet a mode in the file comes first.
TEST(SearchOptions, TheDuplicatesModeIsStoredAndTheKindOfOlderFilesChoosesIt)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    const char* Name;
    const char* Values; // the file's values
    TDuplicatesSearchMode Expected;
  };
  // The two elements number things differently: 2 as the older kind gives DuplicateFiles, while 2
  // as the mode gives UniqueFiles. For 1 both mean folders. The fourth case holds both elements
  // with numbers that disagree, so it shows which one counts.
  const QList<TCase> lCases = {
      {"older file: folders", "<DuplicateSearchFilesAndFolders>1</DuplicateSearchFilesAndFolders>",
       TDuplicatesSearchMode::DuplicateFolders},
      {"older file: files and folders", "<DuplicateSearchFilesAndFolders>2</DuplicateSearchFilesAndFolders>",
       TDuplicatesSearchMode::DuplicateFiles},
      {"older file: files", "<DuplicateSearchFilesAndFolders>0</DuplicateSearchFilesAndFolders>",
       TDuplicatesSearchMode::DuplicateFiles},
      {"the stored mode wins",
       "<DuplicateSearchFilesAndFolders>1</DuplicateSearchFilesAndFolders><DuplicatesSearchMode>2</"
       "DuplicatesSearchMode>",
       TDuplicatesSearchMode::UniqueFiles},
      {"the stored mode alone", "<DuplicatesSearchMode>1</DuplicatesSearchMode>",
       TDuplicatesSearchMode::DuplicateFolders},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFile = lFolder.filePath(QString::fromUtf8(lCase.Name) + QStringLiteral(".xml"));
    {
      // The inner block closes the file before it is read.
      QFile lOut(lFile);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TFileSearchOptions "
                            "Type=\"TFileSearchOptions\">") +
                 lCase.Values + "</TFileSearchOptions>\n");
    }
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    // Away from every expected value's default, so that each case shows what it set.
    lRead->DuplicatesSearchMode = TDuplicatesSearchMode::UniqueFiles;
    // A case that expects UniqueFiles would pass without reading anything if it also started
    // there, so it starts from another mode.
    if (lCase.Expected == TDuplicatesSearchMode::UniqueFiles)
      lRead->DuplicatesSearchMode = TDuplicatesSearchMode::DuplicateFiles;
    ASSERT_TRUE(lRead->ReadOptions(lFile));
    EXPECT_EQ(lRead->DuplicatesSearchMode, lCase.Expected);
  }

  // The mode goes to the file and back; the older kind is never written.
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
  // Not the default mode, so a value lost on the way would show.
  lWritten->DuplicatesSearchMode = TDuplicatesSearchMode::UniqueFiles;
  lWritten->WriteOptions(lFile);
  const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
  ASSERT_TRUE(lRead->ReadOptions(lFile));
  EXPECT_EQ(lRead->DuplicatesSearchMode, TDuplicatesSearchMode::UniqueFiles);
  QFile lIn(lFile);
  ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
  EXPECT_FALSE(lIn.readAll().contains("DuplicateSearchFilesAndFolders"));
}

namespace {

// Collects the texts in the order the history gives them, newest first. The enumerator starts in
// front of the first text, so MoveNext has to come before GetCurrent.
QStringList HistoryTexts(IRecentlyUsedStrings* pHistory)
{
  QStringList lResult;
  const Ref<IEnumerator<QString>> lTexts = pHistory->GetEnumerator();
  while (lTexts->MoveNext())
    lResult.append(lTexts->GetCurrent());
  return lResult;
}

} // namespace

TEST(SearchOptions, TheBasicSearchHistoryKeepsTheNewest32TextsInTheFileAndInACopy)
{
  const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
  EXPECT_EQ(lWritten->BasicSearchHistory()->Count(), 0);
  QStringList lNewestFirst;
  // 34 texts are two more than the history keeps. Numbers 0 and 1 fall out, and 33 down to 2
  // remain.
  for (int i = 0; i < 34; ++i) {
    // The ampersand, brackets and quotation marks have to pass through the XML file unharmed.
    const QString lText = QStringLiteral("*.iso & size > %1 <\"x\">").arg(i);
    lWritten->BasicSearchHistory()->Add(lText);
    // Builds the expectation in the history's own order, with the latest text in front.
    lNewestFirst.prepend(lText);
  }
  lNewestFirst = lNewestFirst.mid(0, 32);
  // Checked before writing, so a wrong order or length is not blamed on the file.
  ASSERT_EQ(HistoryTexts(lWritten->BasicSearchHistory()), lNewestFirst);

  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  lWritten->WriteOptions(lFile);
  const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
  ASSERT_TRUE(lRead->ReadOptions(lFile));
  EXPECT_EQ(HistoryTexts(lRead->BasicSearchHistory()), lNewestFirst);

  // A copy has its own list: a text added to it stays out of the original.
  const Ref<TFileSearchOptions> lCopy = TFileSearchOptions::CreateCopyOf(lRead);
  EXPECT_EQ(HistoryTexts(lCopy->BasicSearchHistory()), lNewestFirst);
  lCopy->BasicSearchHistory()->Add(QStringLiteral("only in the copy"));
  EXPECT_EQ(HistoryTexts(lRead->BasicSearchHistory()), lNewestFirst);
  EXPECT_EQ(lCopy->BasicSearchHistory()->GetNewest(), QStringLiteral("only in the copy"));
  // The copy was already full, so the new text pushed out its oldest one and the count stays at
  // 32.
  EXPECT_EQ(lCopy->BasicSearchHistory()->Count(), 32);
}

// The hard-link rule can be on for two reasons, and only one of them may reach the file. Using it
// in a search and handing it to a copy work the same for both.
TEST(SearchOptions, HardLinksLeftOutAutomaticallyAreNotStoredButUsedAndCopied)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  // Writes the given object, reads the file into a fresh one and answers with the value found
  // there, that is, what the file carried and not what the object holds.
  const auto lWrittenAndRead = [&lFile](const Ref<TFileSearchOptions>& pOptions) {
    pOptions->WriteOptions(lFile);
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    EXPECT_TRUE(lRead->ReadOptions(lFile));
    return lRead->DuplicatesIgnoreHardLinks;
  };

  // A choice of the user is stored; switched on automatically, the value is not.
  const Ref<TFileSearchOptions> lChosen = Make<TFileSearchOptions>();
  lChosen->DuplicatesIgnoreHardLinks = true;
  ASSERT_TRUE(lWrittenAndRead(lChosen));
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  // Turns the same value on but marks it as not to be stored, so the object read back shows the
  // default, false.
  lOptions->AutoActivateDuplicatesIgnoreHardLinks();
  EXPECT_TRUE(lOptions->DuplicatesIgnoreHardLinks);
  EXPECT_FALSE(lWrittenAndRead(lOptions));

  // In force for this session, and for a run's copy too.
  lOptions->ActiveSearchIDs = {PresenterIDDuplicatesSearch};
  const Ref<TFileSearchOptions> lCopy = TFileSearchOptions::CreateCopyOf(lOptions);
  for (const Ref<TFileSearchOptions>& lEach : {lOptions, lCopy}) {
    const TSearchDefinitions lDefinitions = lEach->SearchDefinitions();
    ASSERT_EQ(lDefinitions.size(), 1);
    // 20 << 20 is 20 MiB, above the default minimum of 10 MiB, so the link count alone decides: 1
    // matches, 2 does not.
    EXPECT_TRUE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, 20 << 20, 1)));
    EXPECT_FALSE(DefinitionMatches(lDefinitions[0], SearchOptionsItem(htFile, 20 << 20, 2)));
  }
  // The mark has to be copied together with the value; without it, writing the copy would store
  // the rule as if the user had chosen it.
  EXPECT_FALSE(lWrittenAndRead(lCopy));

  // With no search switched on, the list of definitions is empty; it does not fall back to the
  // basic search.
  lOptions->DisableAllSearchTypes();
  EXPECT_TRUE(lOptions->SearchDefinitions().isEmpty());
}

// Comparing by a checksum column means comparing file contents, so the setter replaces such
// columns with the contents column and may take the method from them. Both values then have to
// survive the file and a copy.
TEST(SearchOptions, ChecksumColumnsAmongTheComparedColumnsChooseTheChecksumOfTheContents)
{
  const TShellColumnId lContent = TPatternTargetHelper::ToMetaData(ptaFileContent);
  const Ref<TFileSearchOptions> lDefaults = Make<TFileSearchOptions>();
  EXPECT_EQ(lDefaults->GetDuplicatesCompareMetaDataArray(), TMetaDataArray{lContent});
  EXPECT_EQ(lDefaults->DuplicatesSearchChecksumMethod, Own(vt_MD5));
  struct TCase
  {
    const char* Name;
    // Differs from the expected method where the columns are to change it, and equals it where
    // they must leave it alone.
    TShellColumnId StartMethod;
    TMetaDataArray Columns;
    TMetaDataArray ExpectedColumns;
    TShellColumnId ExpectedMethod;
  };
  // One kind of checksum alone, even listed twice, chooses the method. With both checksums, or
  // with another column beside one, the contents column still replaces the whole list but the
  // method stays: SHA-256 and Name starting from MD5 give contents and MD5, and Name is gone.
  // Without a checksum nothing changes.
  const QList<TCase> lCases = {
      {"SHA-256 alone", Own(vt_MD5), {Own(vt_SHA256)}, {lContent}, Own(vt_SHA256)},
      {"MD5 alone", Own(vt_SHA256), {Own(vt_MD5)}, {lContent}, Own(vt_MD5)},
      {"MD5 twice", Own(vt_SHA256), {Own(vt_MD5), Own(vt_MD5)}, {lContent}, Own(vt_MD5)},
      {"a checksum with a name", Own(vt_MD5), {Own(vt_SHA256), Own(vt_Name)}, {lContent}, Own(vt_MD5)},
      {"both checksums", Own(vt_SHA256), {Own(vt_MD5), Own(vt_SHA256)}, {lContent}, Own(vt_SHA256)},
      {"no checksum", Own(vt_SHA256), {Own(vt_Name), Own(vt_Size)}, {Own(vt_Name), Own(vt_Size)}, Own(vt_SHA256)},
  };
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    // Set before the columns, because setting the columns can overwrite the method.
    lOptions->DuplicatesSearchChecksumMethod = lCase.StartMethod;
    lOptions->SetDuplicatesCompareMetaDataArray(lCase.Columns);
    EXPECT_EQ(lOptions->GetDuplicatesCompareMetaDataArray(), lCase.ExpectedColumns);
    EXPECT_EQ(lOptions->DuplicatesSearchChecksumMethod, lCase.ExpectedMethod);
    // Both go to the file and back, and into a copy.
    lOptions->WriteOptions(lFile);
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    ASSERT_TRUE(lRead->ReadOptions(lFile));
    // Runs the same two checks on the object read back and on a copy.
    for (const Ref<TFileSearchOptions>& lOther : {lRead, TFileSearchOptions::CreateCopyOf(lOptions)}) {
      EXPECT_EQ(lOther->GetDuplicatesCompareMetaDataArray(), lCase.ExpectedColumns);
      EXPECT_EQ(lOther->DuplicatesSearchChecksumMethod, lCase.ExpectedMethod);
    }
  }
}

// The setter brings the paths into their final form, so the getter, the file and a copy are
// compared with one expectation.
TEST(SearchOptions, PinnedPathsAreKeptOnceInOrderInTheFileAndInACopy)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  EXPECT_TRUE(lOptions->GetPinnedPaths().isEmpty());
  lOptions->SetPinnedPaths({QStringLiteral("/srv/b"), QStringLiteral("/srv/a"), QStringLiteral("/srv/b"),
                            QStringLiteral("/srv/A with blank")});
  // The second "/srv/b" is dropped. Capital A comes before small a, as it does by character code,
  // and the two paths that begin with them are kept as different ones.
  const QStringList lExpected{QStringLiteral("/srv/A with blank"), QStringLiteral("/srv/a"), QStringLiteral("/srv/b")};
  EXPECT_EQ(lOptions->GetPinnedPaths(), lExpected);
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  lOptions->WriteOptions(lFile);
  const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
  ASSERT_TRUE(lRead->ReadOptions(lFile));
  EXPECT_EQ(lRead->GetPinnedPaths(), lExpected);
  EXPECT_EQ(TFileSearchOptions::CreateCopyOf(lOptions)->GetPinnedPaths(), lExpected);
}

// Moves lists, nested objects, the exclude filter, a template and single values away from their
// defaults first, so that the reset has something to undo in each.
TEST(SearchOptions, AResetReturnsEverySettingToTheDefaults)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->AddCustomSearch(cAdvancedA, SizeSearch(1, ffFilesOnly, false));
  lOptions->ActiveSearchIDs = {cAdvancedA, PresenterIDDuplicatesSearch};
  lOptions->UseExcludeFilterIDs = {cAdvancedA};
  lOptions->SetGlobalExcludeExpressions(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, 3, false));
  lOptions->ScanPaths = {QStringLiteral("/data")};
  lOptions->SetPinnedPaths({QStringLiteral("/pinned")});
  // Changes the built-in basic search in place, so the reset has to restore that object too and
  // not only the lists around it.
  lOptions->BasicSearchOptions()->Title = QStringLiteral("changed");
  lOptions->DeleteTemplate(QStringLiteral("Large files"));
  // Leaves both a value and its mark as not stored behind; the end of the test checks that the
  // reset clears the mark as well.
  lOptions->AutoActivateDuplicatesIgnoreHardLinks();
  lOptions->DuplicatesSearchMode = TDuplicatesSearchMode::UniqueFiles;

  lOptions->ResetToFactorySettings();
  EXPECT_TRUE(lOptions->CustomSearchOptionsList().isEmpty());
  EXPECT_EQ(lOptions->ActiveSearchIDs, TPresenterIDs{PresenterIDBasicSearch});
  EXPECT_TRUE(lOptions->UseExcludeFilterIDs.isEmpty());
  EXPECT_FALSE(lOptions->GetGlobalExcludeExpressions());
  EXPECT_TRUE(lOptions->ScanPaths.isEmpty());
  EXPECT_TRUE(lOptions->GetPinnedPaths().isEmpty());
  EXPECT_TRUE(lOptions->BasicSearchOptions()->Title.isEmpty());
  // The deleted template is back, which makes 14 again. A template added to the built-in ones
  // changes this number.
  EXPECT_EQ(lOptions->Templates()->GetCount(), 14);
  EXPECT_TRUE(lOptions->TemplateExists(QStringLiteral("Large files")));
  EXPECT_FALSE(lOptions->DuplicatesIgnoreHardLinks);
  EXPECT_EQ(lOptions->DuplicatesSearchMode, TDuplicatesSearchMode::DuplicateFiles);
  // Switched on by hand now, the hard-link rule is stored again.
  lOptions->DuplicatesIgnoreHardLinks = true;
  // IsPropertyStored takes a Qt meta property, which is looked up by name. If the mark from the
  // automatic switch outlived the reset, a later choice by hand would be lost when the settings
  // are written.
  const QMetaObject* lMeta = lOptions->metaObject();
  EXPECT_TRUE(lOptions->IsPropertyStored(lMeta->property(lMeta->indexOfProperty("DuplicatesIgnoreHardLinks"))));
  ASSERT_EQ(lOptions->SearchDefinitions().size(), 1);
}

// The older kinds had fixed IDs and settings of their own. A copy replaces an active one by an
// advanced search with a new ID and puts that ID wherever the old one was listed.
TEST(SearchOptions, ACopyTurnsTheOlderFixedKindsIntoAdvancedSearches)
{
  // 5 * 1024 * 1024 bytes; the two items for the largest files lie on this limit and one byte
  // below it.
  const int64_t lMinSize = 5242880;
  const Ref<TGlobalSearchOptions> lWindow = Make<TGlobalSearchOptions>();
  // Installed for the whole process, because making the copy also changes a value in these
  // options. It is taken out again at the end of the test.
  SetGlobalSearchOptions(lWindow);
  struct TCase
  {
    const char* Name;
    TPresenterID Kind;
    const char* Title;
    // Passed to the settings in each case, but in this table it is true only for the second of the
    // two oldest-file cases, which must then become a search for topmost folders.
    bool FoldersOnlyStored;
    TFilesFolders ExpectedKind;
    bool ExpectedTopmost;
    // Null where only the form of the new search is checked; Matches has no effect then.
    Ref<RootsTest::TNode> Item; // matched by the converted search
    bool Matches;
  };
  const QList<TCase> lCases = {
      {"largest: large enough", PresenterIDBiggestSearch, "Biggest Files", false, ffFilesOnly, false,
       SearchOptionsItem(htFile, lMinSize), true},
      {"largest: too small", PresenterIDBiggestSearch, "Biggest Files", false, ffFilesOnly, false,
       SearchOptionsItem(htFile, lMinSize - 1), false},
      {"oldest", PresenterIDOldestSearch, "Oldest Files", false, ffFilesOnly, false, nullptr, false},
      {"oldest folders", PresenterIDOldestSearch, "Oldest Files", true, ffFoldersOnly, true, nullptr, false},
      {"temporary", PresenterIDTemporarySearch, "Temporary Files", false, ffFilesAndFolders, true, nullptr, false},
      {"browser caches", PresenterIDInternetSearch, "Internet Files", false, ffFilesOnly, false, nullptr, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Put back in each case, as the copy of the case before has switched it on.
    lWindow->AllowMultipleSearches = false;
    const Ref<TFileSearchOptions> lSource = Make<TFileSearchOptions>();
    lSource->ActiveSearchIDs = {lCase.Kind, PresenterIDBasicSearch};
    lSource->UseExcludeFilterIDs = {lCase.Kind};
    lSource->BiggestMinSize = lMinSize;
    lSource->SetOldestFoldersOnly(lCase.FoldersOnlyStored);
    // Before the copy the kind runs under its own id.
    ASSERT_EQ(lSource->SearchDefinitions().size(), 2);
    // The source itself still runs the kind as it is, which shows that the conversion belongs to
    // the copy and not to building definitions.
    EXPECT_EQ(lSource->SearchDefinitions()[0].SearchID, lCase.Kind);

    const Ref<TFileSearchOptions> lCopy = TFileSearchOptions::CreateCopyOf(lSource);
    ASSERT_EQ(lCopy->CustomSearchOptionsList().size(), 1);
    // The new ID is not known in advance, so it is taken from the copy and then looked for in the
    // other lists.
    const auto& [lNewID, lSearch] = lCopy->CustomSearchOptionsList()[0];
    EXPECT_EQ(lSearch->Title, QString::fromUtf8(lCase.Title));
    EXPECT_EQ(lSearch->FilesAndFolders, lCase.ExpectedKind);
    EXPECT_EQ(lSearch->TopmostMatchesOnly, lCase.ExpectedTopmost);
    EXPECT_FALSE(lSearch->IsEmpty());
    // The old ID stood in front of the basic search, the new one is behind it. The definitions
    // below still begin with the advanced search, as their order does not follow this list.
    EXPECT_EQ(lCopy->ActiveSearchIDs, (TPresenterIDs{PresenterIDBasicSearch, lNewID}));
    // An exclude filter that applied to the old kind must go on applying to the search that
    // replaces it.
    EXPECT_EQ(lCopy->UseExcludeFilterIDs, TPresenterIDs{lNewID});
    // Two searches are active after the conversion, so the options must allow more than one.
    EXPECT_TRUE(lWindow->AllowMultipleSearches);
    const TSearchDefinitions lDefinitions = lCopy->SearchDefinitions();
    ASSERT_EQ(lDefinitions.size(), 2);
    EXPECT_EQ(lDefinitions[0].SearchID, lNewID);
    if (lCase.Item) {
      EXPECT_EQ(DefinitionMatches(lDefinitions[0], lCase.Item), lCase.Matches);
    }
  }
  SetGlobalSearchOptions(nullptr);
}

// Values of the older kinds are still understood when a file is read, but writing leaves them out,
// so a file loses them the first time it is saved.
TEST(SearchOptions, AnOlderFilesFixedKindValuesAreReadAndNeverWritten)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    const char* Name;
    const char* Values;
    std::function<void(const TFileSearchOptions&)> Expect;
  };
  // The stored number chooses a date column: 0 is the last access and 3 the last save of a
  // document. 4 means no date and gives the last change.
  const QList<TCase> lCases = {
      {"the minimum size", "<BiggestMinSize>123</BiggestMinSize>",
       [](const TFileSearchOptions& pRead) { EXPECT_EQ(pRead.BiggestMinSize, 123); }},
      {"the last access", "<OldestDateToCheck>0</OldestDateToCheck>",
       [](const TFileSearchOptions& pRead) { EXPECT_EQ(pRead.OldestDateType, Own(vt_LastAccess)); }},
      {"the last save", "<OldestDateToCheck>3</OldestDateToCheck>",
       [](const TFileSearchOptions& pRead) { EXPECT_EQ(pRead.OldestDateType, Own(vt_OfficeLastSaveDate)); }},
      {"no date", "<OldestDateToCheck>4</OldestDateToCheck>",
       [](const TFileSearchOptions& pRead) { EXPECT_EQ(pRead.OldestDateType, Own(vt_LastChange)); }},
      {"the last days", "<OldestDays>30</OldestDays><OldestUseDays>True</OldestUseDays>",
       [](const TFileSearchOptions& pRead) {
         // Two values of the older file, the number of days and the switch for using it, become
         // one timespan of 30 days.
         EXPECT_TRUE(pRead.OldestSearchTimespan.Equals(TTimespan::Create(0, 30, dvDays, true)));
       }},
      {"folders only while active",
       "<OldestFoldersOnly>True</OldestFoldersOnly><ActiveSearchIDs><Item>{FDD41C9C-BB9C-4FE6-9167-12901663C2F8}</"
       "Item></ActiveSearchIDs>",
       [](const TFileSearchOptions& pRead) {
         // Read in place, the kind has become an advanced search for folders.
         ASSERT_EQ(pRead.CustomSearchOptionsList().size(), 1);
         EXPECT_EQ(pRead.CustomSearchOptionsList()[0].second->FilesAndFolders, ffFoldersOnly);
       }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFile = lFolder.filePath(QStringLiteral("older.xml"));
    {
      // Closes the file before it is read. Each case writes the same path anew.
      QFile lOut(lFile);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(QByteArrayLiteral("<TFileSearchOptions>") + lCase.Values + QByteArrayLiteral("</TFileSearchOptions>"));
    }
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    QString lError;
    // The error text is handed out only to be shown when reading fails.
    ASSERT_TRUE(lRead->ReadOptions(lFile, &lError)) << lError.toStdString();
    lCase.Expect(*lRead);
    // Writes over the file just read, so an old element found afterwards was either kept or
    // written again, and both are wrong.
    lRead->WriteOptions(lFile);
    QFile lIn(lFile);
    ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
    const QByteArray lWritten = lIn.readAll();
    // Searched with the opening bracket but without the closing one, so an element whose name
    // merely begins with one of these is found too: "OldestDate" also covers "OldestDateType".
    for (const char* lName :
         {"BiggestMinSize", "OldestFoldersOnly", "OldestDateToCheck", "OldestDate", "OldestDays", "OldestUseDays",
          "OldestDateType", "OldestSearchTimespan", "TempPatterns", "DuplicatesMinSize"})
      EXPECT_FALSE(lWritten.contains(QByteArray("<") + lName)) << lName;
  }
}

// Older files had one list of scan paths for all searches. Reading such a file gives those paths
// to the basic, the duplicates and each advanced search, in place of the paths they hold.
TEST(SearchOptions, AFileOfVersionEightGivesEverySearchTheCheckedScanPaths)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  // Unlike any scan path, so the result shows which of the two lists a search ended up with.
  const QStringList lOwnPaths{QStringLiteral("/own")};
  struct TCase
  {
    const char* Name;
    QByteArray Version; // the document element's attribute, empty: none
    bool Migrated;
  };
  // The border lies between 8.5 and 9.2. A file without a version is not treated as old and keeps
  // the searches' own paths.
  for (const TCase& lCase :
       {TCase{"version 8", " AppVersion=\"8.5\"", true}, TCase{"version 7", " AppVersion=\"7\"", true},
        TCase{"version 9", " AppVersion=\"9.2\"", false}, TCase{"no version", "", false}}) {
    SCOPED_TRACE(lCase.Name);
    {
      const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
      // The entry with the leading minus is unchecked and must not reach the searches: of these
      // three, "/data" and "/more" remain.
      lWritten->ScanPaths = {QStringLiteral("/data"), QStringLiteral("-/old"), QStringLiteral("/more")};
      lWritten->BasicSearchOptions()->SearchPaths = lOwnPaths;
      lWritten->DuplicateSearchOptions()->SearchPaths = lOwnPaths;
      Ref<TKRVFileMatchOptions> lAdvanced = SizeSearch(1, ffFilesOnly, false);
      lAdvanced->SearchPaths = lOwnPaths;
      lWritten->AddCustomSearch(cAdvancedA, lAdvanced);
      lWritten->WriteOptions(lFile);
    }
    // The version attribute as an older program wrote it.
    QFile lIn(lFile);
    ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
    QString lText = QString::fromUtf8(lIn.readAll());
    // Closed here because the same path is opened for writing below.
    lIn.close();
    // Without the attribute the replacement would do nothing, and the cases for old versions would
    // test a current file.
    ASSERT_TRUE(lText.contains(QStringLiteral(" AppVersion=\"")));
    // An empty version removes the attribute together with its leading blank, which leaves a
    // well-formed element.
    lText.replace(QRegularExpression(QStringLiteral(" AppVersion=\"[^\"]*\"")), QString::fromUtf8(lCase.Version));
    QFile lOut(lFile);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    lOut.write(lText.toUtf8());
    // Writes out the text before ReadOptions opens the file.
    lOut.close();

    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    ASSERT_TRUE(lRead->ReadOptions(lFile));
    const QStringList lExpected =
        lCase.Migrated ? QStringList{QStringLiteral("/data"), QStringLiteral("/more")} : lOwnPaths;
    EXPECT_EQ(lRead->BasicSearchOptions()->SearchPaths, lExpected);
    EXPECT_EQ(lRead->DuplicateSearchOptions()->SearchPaths, lExpected);
    ASSERT_EQ(lRead->CustomSearchOptionsList().size(), 1);
    EXPECT_EQ(lRead->CustomSearchOptionsList()[0].second->SearchPaths, lExpected);
  }
}

// Reading contents can make the system download an offline file. Where that is not wanted, the
// definition gets an extra condition that skips such files, which this test looks for in the tree.
TEST(SearchOptions, ContentSearchesLeaveOfflineFilesOutWhenTheyAreNotToBeDownloaded)
{
  const auto lContent = []() -> Ref<IExpression> {
    return Make<TFileContentExpression>(TStringExpressionParameters::CreateForFileContent(
        QStringLiteral("needle"), TStringOperator::Contains, TStringOperatorOptions(), false));
  };
  // Walks the whole tree, because the added condition may sit at any depth beside the search's own
  // expression.
  const auto lHoldsOfflineTest = [](const Ref<IExpression>& pTree) {
    bool lFound = false;
    TExpressionHelper::ForEachExpression(pTree, [&lFound](const Ref<IExpression>& pNode) {
      if (dynamic_cast<TSkipOfflineFilesExpression*>(pNode.get()))
        lFound = true;
    });
    return lFound;
  };
  struct TCase
  {
    const char* Name;
    TPresenterID Search;
    bool Content;
    bool DoNotDownload;
    bool Expected;
  };
  // The condition is expected only when the search looks at contents and downloads are not wanted.
  // The last case meets both and still expects none, because the duplicates definition is left
  // without it.
  const QList<TCase> lCases = {
      {"advanced, contents", cAdvancedA, true, true, true},
      {"advanced, contents, downloads allowed", cAdvancedA, true, false, false},
      {"advanced, no contents", cAdvancedA, false, true, false},
      {"basic, contents", PresenterIDBasicSearch, true, true, true},
      {"basic, no contents", PresenterIDBasicSearch, false, true, false},
      {"duplicates, contents", PresenterIDDuplicatesSearch, true, true, false},
  };
  // The model settings are shared by the whole process, so the current ones are kept and put back
  // at the end for the tests that follow.
  const std::shared_ptr<const TModelSettings> lPrevious = TModelSettings::Current();
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The current settings are constant, so a changed copy is put in their place. It starts from
    // the kept settings and not from those of the case before.
    auto lSettings = std::make_shared<TModelSettings>(*lPrevious);
    lSettings->DoNotDownloadOfflineFiles = lCase.DoNotDownload;
    // Has to be in force before SearchDefinitions is called below.
    TModelSettings::SetCurrent(lSettings);
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    const Ref<IExpression> lTree =
        lCase.Content ? lContent() : Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, 1, false);
    // An advanced search needs an object of its own added under its ID; the basic and the
    // duplicates search already have theirs, and only the expression is exchanged.
    if (lCase.Search == cAdvancedA) {
      Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
      lSearch->ExpressionTree = lTree;
      lOptions->AddCustomSearch(cAdvancedA, lSearch);
    } else if (lCase.Search == PresenterIDBasicSearch)
      lOptions->BasicSearchOptions()->ExpressionTree = lTree;
    else
      lOptions->DuplicateSearchOptions()->ExpressionTree = lTree;
    lOptions->ActiveSearchIDs = {lCase.Search};
    const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
    ASSERT_EQ(lDefinitions.size(), 1);
    EXPECT_EQ(lHoldsOfflineTest(lDefinitions[0].ExpressionTree), lCase.Expected);
  }
  TModelSettings::SetCurrent(lPrevious);
}
