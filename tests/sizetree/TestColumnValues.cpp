// Column values of folder and file nodes over one fixture tree: the plain value and the
// text of every column the nodes compute, with the edge cases of shares, compression
// rates, averages, comparisons, child counts and the owner filter; and what SetValue
// stores and whom it tells.
#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.FullPathMemo.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "platform/Platform.Errors.h"
#include "tests/sizetree/ColumnTestSupport.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Keys of the statistic columns: property id = index.
const QStringList cKeys{QStringLiteral("alice"), QStringLiteral(".txt"), QStringLiteral("bob"),
                        QStringLiteral(".iso"),  QStringLiteral("."),    QStringLiteral("Documents"),
                        QStringLiteral("Other")};
constexpr TShellColumnId cAliceColumn{THierarchicalComparer::UsersFilterFormatId, 0};
constexpr TShellColumnId cTxtColumn{THierarchicalComparer::ExtensionsFilterFormatId, 1};
constexpr TShellColumnId cIsoColumn{THierarchicalComparer::ExtensionsFilterFormatId, 3};
// The key "." is the entry for files without an extension.
constexpr TShellColumnId cNoExtensionColumn{THierarchicalComparer::ExtensionsFilterFormatId, 4};
constexpr TShellColumnId cDocumentsColumn{THierarchicalComparer::GroupsFilterFormatId, 5};
constexpr TShellColumnId cOtherColumn{THierarchicalComparer::GroupsFilterFormatId, 6};
// Here the property id is no index into cKeys, which ends at 6: an age column carries the days of
// its interval.
constexpr TShellColumnId cAgeColumn{THierarchicalComparer::FileAgesFilterFormatId, 7};

// Makes a file node below pParent. The totals of the folders come from the published levels, so
// nodes made here leave them alone: the top folder still counts 13 files with two such nodes below
// it.
Ref<TFileData> AddFile(const Ref<IFolderData>& pParent, TFolderTestRoot* pRoot, const QString& pName, int64_t pSize,
                       int64_t pAllocated)
{
  return Make<TFileData>(pParent, pRoot, Make<TFolderTestItem>(pName, false, pSize, pAllocated));
}

// A folder of another scan with the given allocated space, for comparisons.
Ref<IFolderData> OldFolder(TFolderTestRoot* pRoot, int64_t pAllocated)
{
  Ref<TFolderData> lFolder = Make<TFolderData>(pRoot);
  // Allocated space is the one value stored, as the comparisons of these tests are made on it.
  lFolder->SetValue(Own(vt_Allocated), qlonglong(pAllocated));
  return lFolder;
}

// data: a (2 × 1000 bytes, alice), b (empty, with "big" that claims more than b holds),
// c (1 × 500 bytes, bob), and 10 files of 100 bytes (alice) in its "[Files]" node, with
// two file nodes below it.
class ColumnValues : public ::testing::Test
{
protected:
  // Builds the tree that the expected numbers below rest on. Levels take twice a file's size as
  // allocated space, so the top folder has 2 × 1000 + 1 × 500 + 10 × 100 = 3500 bytes, 7000
  // allocated, in 2 + 1 + 10 = 13 files and 4 folders (a, b, c, big).
  void SetUp() override
  {
    // Both kinds of statistics are switched on before the first level is made for this root.
    fRoot->Users = true;
    fRoot->Extensions = true;
    fTop = MakeRootFolder(fRoot.get());
    fTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
    fA = AddFolder(fTop, QStringLiteral("a"));
    fB = AddFolder(fTop, QStringLiteral("b"));
    fC = AddFolder(fTop, QStringLiteral("c"));
    Publish(fA, MakeOwnedLevel(fRoot.get(), 2, 1000, QStringLiteral(".txt"), QStringLiteral("alice")), true);
    Publish(fC, MakeOwnedLevel(fRoot.get(), 1, 500, QStringLiteral(".iso"), QStringLiteral("bob")), true);
    Publish(fTop, MakeOwnedLevel(fRoot.get(), 10, 100, QStringLiteral(".txt"), QStringLiteral("alice")), true);
    fBig = AddFolder(fB, QStringLiteral("big"));
    // Stored straight into the node and not passed up: b stays at 0 and the top folder at 7000,
    // which makes "big" larger than its parent.
    dynamic_cast<TCustomFolderData&>(*fBig).SetValue(Own(vt_Allocated), qlonglong(5000));
    // Fetched after the sub-folders were added and the level was published; a folder without
    // sub-folders keeps its files itself and has no such node.
    fFilesNode = fTop->GetFilesNode();
    // 250 of 1000 bytes allocated make this the compressed file, with a rate of 1 - 250 / 1000 =
    // 75 %. The upper-case extension serves the case-insensitive match against ".txt".
    fCompressed = AddFile(fFilesNode, fRoot.get(), QStringLiteral("f.TXT"), 1000, 250);
    // An extension of 33 letters is over the length that counts as one, so the file is treated as
    // having none.
    fLongExtension = AddFile(fFilesNode, fRoot.get(), QStringLiteral("x.") + QString(33, QLatin1Char('e')), 0, 0);
  }
  void TearDown() override
  {
    fTop->Remove(false);
    fRoot->Counterparts.clear(); // the old folders go before their root
  }

  // The roots are declared before the nodes, so they are destroyed after them. Nodes refer to
  // their root by a plain pointer and must not outlive it.
  Ref<TColumnTestRoot> fRoot = Make<TColumnTestRoot>();
  Ref<TColumnTestRoot> fOldRoot = Make<TColumnTestRoot>();
  Ref<IFolderData> fTop, fA, fB, fC, fBig, fFilesNode;
  Ref<TFileData> fCompressed, fLongExtension;
};

TEST_F(ColumnValues, EveryColumnGivesItsPlainValueAndText)
{
  // The mapper turns the property id of a statistic column into its key from cKeys. It is in force
  // until the guard goes at the end of the test.
  TColumnSettingsGuard lSettings(
      [](TModelSettings& pSettings) { pSettings.CustomColumnsMapper = Make<TColumnTestMapper>(cKeys); });
  const Ref<IFolderData> lFile(fCompressed);
  const Ref<IFolderData> lLong(fLongExtension);
  // A file of a, changed at a fixed time.
  constexpr uint64_t cDate = 133000000000000000ull;
  Ref<TFileData> lDatedFile =
      Make<TFileData>(fA, fRoot.get(), Make<TFolderTestItem>(QStringLiteral("d.txt"), false, 0, 0, cDate));
  // The date is passed to the folder by hand. The row for the folder's newest date depends on this
  // call.
  fA->UpdateLastChangeDate(TQivFileTime(cDate));
  const Ref<IFolderData> lDated(lDatedFile);
  // Shares and rates are in millionths: a has 4000 of 7000 allocated bytes, so 571429, shown as
  // 57.1 %. The file has 250 of the same 7000, so 35714, because the files node is skipped as
  // parent. CD size adds 1024 bytes for each file, wasted space is allocated less size and at
  // least 0, and the item count is 13 files + 4 folders = 17.
  struct
  {
    const char* Case;
    Ref<IFolderData> Node;
    TShellColumnId Column;
    // Without a value here the plain value is not checked, which suits columns that are text by
    // nature.
    std::optional<int64_t> Plain;
    // No value means the text is not checked, while an empty QString demands an empty text.
    std::optional<QString> Text;
  } const lRows[] = {
      {"size", fTop, Own(vt_Size), 3500, QStringLiteral("3.4 KB")},
      {"allocated", fTop, Own(vt_Allocated), 7000, QStringLiteral("6.8 KB")},
      {"percent of the parent", fA, Own(vt_Percent), 571429, QStringLiteral("57.1 %")},
      {"percent without parent", fTop, Own(vt_Percent), 1000000, QStringLiteral("100.0 %")},
      {"percent capped for a folder larger than its parent", fBig, Own(vt_Percent), 1000000, QStringLiteral("100.0 %")},
      {"percent of a file of the files node relates to the folder", lFile, Own(vt_Percent), 35714,
       QStringLiteral("3.6 %")},
      {"wasted", fA, Own(vt_Wasted), 2000, std::nullopt},
      {"wasted never negative", lFile, Own(vt_Wasted), 0, std::nullopt},
      {"CD size of a folder", fA, Own(vt_CDSize), 2000 + 2 * 1024, std::nullopt},
      {"CD size of a file", lLong, Own(vt_CDSize), 1024, std::nullopt},
      {"files", fTop, Own(vt_Files), 13, QStringLiteral("13")},
      {"folders", fTop, Own(vt_Folders), 4, QStringLiteral("4")},
      {"file counts as one file", lFile, Own(vt_Files), 1, QStringLiteral("1")},
      {"compression rate of an empty folder", fB, Own(vt_CompressionRate), 0, QStringLiteral("0.0 %")},
      {"compression rate when allocated exceeds size", fA, Own(vt_CompressionRate), 0, QStringLiteral("0.0 %")},
      {"compression rate of a compressed file", lFile, Own(vt_CompressionRate), 750000, QStringLiteral("75.0 %")},
      {"average without files", fB, Own(vt_AverageFileSize), 0, std::nullopt},
      {"average", fA, Own(vt_AverageFileSize), 1000, std::nullopt},
      {"average of a file is its size", lFile, Own(vt_AverageFileSize), 1000, std::nullopt},
      {"level below the top", fBig, Own(vt_DirLevel), 2, QStringLiteral("2")},
      {"level of a file of the files node", lFile, Own(vt_DirLevel), 1, QStringLiteral("1")},
      {"child count with a files node", fTop, ChildCountColumn, 13, QStringLiteral("13")},
      {"child count of a folder without sub-folders", fA, ChildCountColumn, 2, QStringLiteral("2")},
      {"child count of a file", lFile, ChildCountColumn, 0, QStringLiteral("0")},
      {"item count", fTop, ItemCountColumn, 17, QStringLiteral("17")},
      {"item count of a file", lFile, ItemCountColumn, 0, QStringLiteral("0")},
      {"extension of a file", lFile, Own(vt_Extension), std::nullopt, QStringLiteral(".TXT")},
      {"no extension for folders", fA, Own(vt_Extension), std::nullopt, QString()},
      {"over-long extension is none", lLong, Own(vt_Extension), std::nullopt, QString()},
      {"name without extension", lFile, Own(vt_NameWithoutExtension), std::nullopt, QStringLiteral("f")},
      {"extension statistics of a folder", fTop, cTxtColumn, 6000, QStringLiteral("5.9 KB")},
      {"extension statistics, other key", fTop, cIsoColumn, 1000, std::nullopt},
      {"extension of a file ignores case", lFile, cTxtColumn, 250, std::nullopt},
      {"extension of a file, other key", lFile, cIsoColumn, 0, std::nullopt},
      {"over-long extension counts as none", lLong, cNoExtensionColumn, 0, std::nullopt},
      {"owner statistics of a folder", fTop, cAliceColumn, 6000, std::nullopt},
      {"owner statistics without owner statistics", fB, cAliceColumn, 0, std::nullopt},
      {"no file ages: no value", fTop, cAgeColumn, NoPlainValue, QString()},
      {"root column", fA, ColumnTestRootColumn, 42, QStringLiteral("root text")},
      {"root column of a file", lFile, ColumnTestRootColumn, 42, QStringLiteral("root text")},
      {"no comparison: no change", fA, Own(vt_SizeChangePercent), 0, QString()},
      {"error code without error", fA, Own(vt_ErrorCode), 0, QString()},
      {"path delimiter", fA, Own(vt_PathDelimiter), std::nullopt, QStringLiteral("/")},
      {"full path", fA, Own(vt_FullPath), std::nullopt, QStringLiteral("/data/a/")},
      {"full path of a file", lFile, Own(vt_FullPath), std::nullopt, QStringLiteral("/data/f.TXT")},
      // A root that supplies no display text: the display path is the full path.
      {"display path without a supplier", fA, Own(vt_DisplayPath), std::nullopt, QStringLiteral("/data/a/")},
      {"path length", fA, Own(vt_PathLength), 8, QStringLiteral("8")},
      {"attributes", fA, Own(vt_Attributes), FILE_ATTRIBUTE_DIRECTORY, QStringLiteral("D")},
      {"name", fA, Own(vt_Name), std::nullopt, QStringLiteral("a")},
      {"title", fA, Own(vt_Title), std::nullopt, QStringLiteral("a")},
      {"checksums are empty for folders", fA, Own(vt_MD5), std::nullopt, QString()},
      {"no date: no text", lFile, Own(vt_LastChange), 0, QString()},
      {"date of a file", lDated, Own(vt_LastChange), int64_t(cDate), std::nullopt},
      {"newest date reaches the folder", fA, Own(vt_LastChange), int64_t(cDate), std::nullopt},
      {"level of the root folder", fTop, Own(vt_DirLevel), 0, QStringLiteral("0")},
      {"level of the files node", fFilesNode, Own(vt_DirLevel), 1, std::nullopt},
  };
  for (const auto& lRow : lRows) {
    SCOPED_TRACE(lRow.Case);
    if (lRow.Plain) {
      EXPECT_EQ(lRow.Node->GetPlainValue(lRow.Column), *lRow.Plain);
    }
    if (lRow.Text) {
      EXPECT_EQ(lRow.Node->GetFormattedString(lRow.Column), *lRow.Text);
    }
  }
}

// The date cells of a folder's files, asked one after the other as an export asks them:
// each gives the text of its own moment, whatever the cell before it was (the same day,
// the next one, the first day of 1970, whose midnight is not shown), also after the format or the locale changed on
// the same day.
TEST_F(ColumnValues, DateCellsOfFilesFollowTheirMomentFormatAndLocale)
{
  // Turns a local day and time into file-time ticks: milliseconds since 1970 times 10000, plus the
  // tick value of the start of 1970 in UTC. Days before 1970 give a negative number that wraps
  // when made unsigned, and the addition wraps it back: with UTC as local time, noon on 31
  // December 1969 gives 116444304000000000.
  const auto lTicks = [](QDate pDay, QTime pTime) {
    return uint64_t(QDateTime(pDay, pTime).toMSecsSinceEpoch()) * 10000u + 116444736000000000ull;
  };
  const QDate lDay(2023, 11, 15);
  // Neighbours share a day or change it on purpose: the fifth entry goes back to the first day
  // after the next one was shown, and the last repeats the second after several other days. A text
  // kept from the cell before would show up as a wrong cell.
  const uint64_t lMoments[] = {
      lTicks(lDay, QTime(0, 0)),
      lTicks(lDay, QTime(13, 30, 5)),
      lTicks(lDay, QTime(23, 59, 59)),
      lTicks(lDay.addDays(1), QTime(0, 0)),
      lTicks(lDay, QTime(8, 0)),
      lTicks(QDate(1970, 1, 1), QTime(12, 0)),
      lTicks(QDate(1970, 1, 1), QTime(0, 0)), // not after 1970: no text
      lTicks(QDate(1969, 12, 31), QTime(12, 0)),
      lTicks(QDate(1970, 1, 2), QTime(0, 0, 1)),
      lTicks(lDay, QTime(13, 30, 5)),
  };
  // Same order as lMoments, so index i means the same moment in both.
  QList<Ref<IFolderData>> lFiles;
  for (const uint64_t lMoment : lMoments)
    lFiles.append(Ref<IFolderData>(
        Make<TFileData>(fA, fRoot.get(), Make<TFolderTestItem>(QStringLiteral("d.txt"), false, 0, 0, lMoment))));
  // A default-made QLocale is the current default, kept here to be put back after the runs.
  const QLocale lLocale;
  // From one run to the next just the format or just the language changes, so a text kept under
  // the old setting cannot pass unnoticed.
  struct
  {
    const char* Case;
    TDateFormat Format;
    QLocale::Language Language;
  } const lRuns[] = {
      {"dates", dfDate, QLocale::English},       {"dates and times", dfDateTimeShort, QLocale::English},
      {"dates again", dfDate, QLocale::English}, {"dates of another locale", dfDate, QLocale::German},
      {"ISO dates", dfDateISO, QLocale::German},
  };
  for (const auto& lRun : lRuns) {
    SCOPED_TRACE(lRun.Case);
    // The country stays the same in all runs; the language alone makes the difference. It is set
    // before the first cell of the run is asked.
    QLocale::setDefault(QLocale(lRun.Language, QLocale::Germany));
    // Lives for one run: the settings are put back before the next run sets its own.
    TColumnSettingsGuard lSettings([&lRun](TModelSettings& pSettings) { pSettings.DateTimeFormat = lRun.Format; });
    for (qsizetype i = 0; i < lFiles.size(); ++i) {
      SCOPED_TRACE(i);
      // The expected text is made directly from the moment, under the same format and locale as
      // the cell.
      EXPECT_EQ(lFiles[i]->GetFormattedString(Own(vt_LastChange)), TQivFileTime(lMoments[i]).ToString(lRun.Format));
    }
  }
  // Put back for the tests that follow, as the default locale belongs to the whole process.
  QLocale::setDefault(lLocale);
  // The last run's guard is gone too, so the cell is back to the format in force before the runs,
  // which is dfDate.
  EXPECT_EQ(lFiles[0]->GetFormattedString(Own(vt_LastChange)), TQivFileTime(lMoments[0]).ToString(dfDate));
  // The loop would also pass if cell and expected text were both empty. These lines settle which
  // moments have a text: noon on the first day of 1970 does, its midnight and the day before do
  // not.
  EXPECT_FALSE(lFiles[5]->GetFormattedString(Own(vt_LastChange)).isEmpty());
  EXPECT_TRUE(lFiles[6]->GetFormattedString(Own(vt_LastChange)).isEmpty());
  EXPECT_TRUE(lFiles[7]->GetFormattedString(Own(vt_LastChange)).isEmpty());
  // Shows that the runs can tell moments apart: two times of one day differ in the format with a
  // time, and two days differ in the plain date format.
  EXPECT_NE(TQivFileTime(lMoments[0]).ToString(dfDateTimeShort), TQivFileTime(lMoments[1]).ToString(dfDateTimeShort));
  EXPECT_NE(TQivFileTime(lMoments[0]).ToString(dfDate), TQivFileTime(lMoments[3]).ToString(dfDate));
}

// An export's walk asks every row for its level inside a TFullPathMemoScope, which keeps
// the parents' levels: the answers and the depth cut of a recursion level stay those of
// the tree asked without a scope, in whatever order the rows are asked.
TEST_F(ColumnValues, LevelsInAWalkAreTheTreesAtEveryAwkwardPlace)
{
  // Continues the chain b (1), big (2) with d3 (3), d4 (4) and d5 (5), so that it crosses the
  // depth cut at 4.
  const Ref<IFolderData> lD3 = AddFolder(fBig, QStringLiteral("d3"));
  const Ref<IFolderData> lD4 = AddFolder(lD3, QStringLiteral("d4"));
  const Ref<IFolderData> lD5 = AddFolder(lD4, QStringLiteral("d5")); // cut
  // Published after d5 was added: with a sub-folder present, d4 keeps its files in a files node,
  // which the next lines need.
  Publish(lD4, MakeOwnedLevel(fRoot.get(), 1, 10, QStringLiteral(".txt"), QStringLiteral("alice")), true);
  // A folder without sub-folders holds its files itself.
  const Ref<IFolderData> lD5File(AddFile(lD5, fRoot.get(), QStringLiteral("cut.txt"), 10, 10));
  const Ref<IFolderData> lD4Files = lD4->GetFilesNode();
  const Ref<IFolderData> lDeepFile(AddFile(lD4Files, fRoot.get(), QStringLiteral("deep.txt"), 10, 10));
  const Ref<IFolderData> lTopFile(fCompressed);
  // A folder whose level is stored: what lies below it counts from there.
  const Ref<IFolderData> lStored = AddFolder(fC, QStringLiteral("stored"));
  // By its place the folder would be at level 2, below c at 1. The stored 7 takes precedence, and
  // the folder below it gets 7 + 1 = 8.
  dynamic_cast<TCustomFolderData&>(*lStored).SetValue(Own(vt_DirLevel), qlonglong(7));
  const Ref<IFolderData> lBelowStored = AddFolder(lStored, QStringLiteral("below"));
  constexpr int cExpand = 4; // as /EXPAND 4
  // A files node is one level below its folder, but its files share its level: both are 5 below
  // d4. A file directly below a folder is one deeper than the folder, so the one in d5 is at 5 + 1
  // = 6.
  struct
  {
    const char* Case;
    Ref<IFolderData> Node;
    int64_t Level;
  } const lRows[] = {
      {"the root folder", fTop, 0},
      {"the root's [Files] node", fFilesNode, 1},
      {"a file of the root's [Files] node", lTopFile, 1},
      {"a folder below the root", fA, 1},
      {"two levels down", fBig, 2},
      {"the deepest level shown", lD4, cExpand},
      {"the [Files] node of the deepest level shown", lD4Files, cExpand + 1},
      {"a file of the deepest level shown", lDeepFile, cExpand + 1},
      {"the level cut", lD5, cExpand + 1},
      {"a file of a folder without a [Files] node", lD5File, cExpand + 2},
      {"a folder whose level is stored", lStored, 7},
      {"below a folder whose level is stored", lBelowStored, 8},
  };
  // The filter that includes nodes up to level 4 for folders, files and files nodes alike.
  const TRecursionLevel lCut =
      TRecursionLevel::Create(Own(vt_DirLevel), cExpand, false, {htFolder, htFile, htFileCollection}, nullptr);
  // One check for the three passes below, so that they expect the same answers with and without a
  // walk.
  const auto lCheck = [&](const auto& pRow) {
    SCOPED_TRACE(pRow.Case);
    // A files node that was not made would be null; the assertion leaves the lambda before the
    // node is used.
    ASSERT_TRUE(pRow.Node);
    EXPECT_EQ(pRow.Node->GetPlainValue(Own(vt_DirLevel)), pRow.Level);
    // The cut must agree with the level: d4 at 4 is included, its files node at 5 is not.
    EXPECT_EQ(lCut.ShouldInclude(Ref<IMetaDataFormatter>(pRow.Node), false), pRow.Level <= cExpand);
  };
  // First without a scope: this is the answer of the tree itself, which the walks must repeat.
  for (const auto& lRow : lRows)
    lCheck(lRow);
  {
    SCOPED_TRACE("in a walk, parents first");
    // Needs a name, because the scope lasts as long as the object: to the end of this block.
    const TFullPathMemoScope lWalk;
    for (const auto& lRow : lRows)
      lCheck(lRow);
  }
  {
    SCOPED_TRACE("in a walk, the deepest first");
    const TFullPathMemoScope lWalk;
    // Backwards, a node is asked before its parents, so their levels are not yet kept and have to
    // be worked out on the way.
    for (auto lRow = std::rbegin(lRows); lRow != std::rend(lRows); ++lRow)
      lCheck(*lRow);
    // Once more in the same scope, now with the levels of the backward pass already kept.
    for (const auto& lRow : lRows)
      lCheck(lRow);
  }
}

TEST_F(ColumnValues, ComparisonsGiveGrowthInfinityAndNoCounterpart)
{
  // Compared by allocated space: a went from 2000 to 4000, which is 1000000 millionths or +100 %;
  // b has 0 on both sides; c went from 0 to 1000, which no percentage can express. The top folder
  // is left out on purpose.
  fRoot->Counterparts.insert(fA.get(), OldFolder(fOldRoot.get(), 2000));
  fRoot->Counterparts.insert(fB.get(), OldFolder(fOldRoot.get(), 0));
  fRoot->Counterparts.insert(fC.get(), OldFolder(fOldRoot.get(), 0));
  // Comparison columns look at the counterparts only in this state, so it is set once they are in
  // place.
  fRoot->State = RootStateValid | RootStateCompared;
  struct
  {
    const char* Case;
    Ref<IFolderData> Node;
    TViewType Column;
    int64_t Plain;
    QString Text;
  } const lRows[] = {
      {"doubled", fA, vt_SizeChangePercent, 1000000, QStringLiteral("+100.0 %")},
      {"both 0", fB, vt_SizeChangePercent, 0, QStringLiteral("0.0 %")},
      {"grown from 0", fC, vt_SizeChangePercent, InfiniteGrowthValue, QStringLiteral("+\u221E")},
      {"no counterpart", fTop, vt_SizeChangePercent, -101, QString()},
      {"size change against the counterpart", fA, vt_SizeChange, 2000, QString()},
      {"size change without counterpart is the whole value", fTop, vt_SizeChange, 7000, QString()},
  };
  for (const auto& lRow : lRows) {
    SCOPED_TRACE(lRow.Case);
    EXPECT_EQ(lRow.Node->GetPlainValue(Own(lRow.Column)), lRow.Plain);
    // The texts of the size-change rows are not checked; their empty QString just fills the table.
    if (lRow.Column == vt_SizeChangePercent) {
      EXPECT_EQ(lRow.Node->GetFormattedString(Own(lRow.Column)), lRow.Text);
    }
  }
  fRoot->State = RootStateValid | RootStateCompared | RootStateCompareReversed;
  EXPECT_EQ(fA->GetPlainValue(Own(vt_SizeChangePercent)), 0) << "the second comparison state compares nothing";
  auto& lFolder = dynamic_cast<TCustomFolderData&>(*fA);
  // Back to the first comparison state, so that the error below comes from the column and not from
  // the state.
  fRoot->State = RootStateValid | RootStateCompared;
  EXPECT_THROW(lFolder.GetFormattedValue(Own(vt_FilesChange), TSizeFormat::Plain()), EInvalidArgumentValue);
}

TEST_F(ColumnValues, AnOwnerFilterMeasuresThatOwnersFilesOnly)
{
  auto& lTop = dynamic_cast<TCustomFolderData&>(*fTop);
  // The size without a filter, for comparison with the filtered one below.
  EXPECT_EQ(lTop.GetFormattedValue(Own(vt_Size), TSizeFormat::Plain()), 3500);
  // The filter names its column by id, so the mapper that leads from the id to "alice" has to be
  // set with it.
  TColumnSettingsGuard lSettings([](TModelSettings& pSettings) {
    pSettings.CustomColumnsMapper = Make<TColumnTestMapper>(cKeys);
    pSettings.FilteredViewType = cAliceColumn;
  });
  // Alice's files are 2 × 1000 in a and 10 × 100 in the top folder, 3000 together; bob's 500 drop
  // out.
  EXPECT_EQ(lTop.GetFormattedValue(Own(vt_Size), TSizeFormat::Plain()), 3000);
  // GetFormattedValue gives the share as a fraction, so 1.0 is the whole, where the plain value
  // would be 1000000.
  EXPECT_EQ(lTop.GetFormattedValue(Own(vt_Percent), TSizeFormat::Plain()), 1.0);
  auto& lEmpty = dynamic_cast<TCustomFolderData&>(*fB);
  EXPECT_EQ(lEmpty.GetFormattedValue(Own(vt_Size), TSizeFormat::Plain()), 0) << "no files: the plain value";
}

TEST_F(ColumnValues, SetValueStoresAndNotifiesOncePerChange)
{
  auto& lFolder = dynamic_cast<TCustomFolderData&>(*fA);
  // Building the fixture may already have reported changes, so the test counts from here.
  const int lBefore = fRoot->Changed;
  lFolder.SetValue(Own(vt_Name), QStringLiteral("a"));
  EXPECT_EQ(fRoot->Changed, lBefore) << "an unchanged name tells nobody";
  lFolder.SetValue(Own(vt_Name), QStringLiteral("renamed"));
  EXPECT_EQ(fRoot->Changed, lBefore + 1);
  EXPECT_EQ(fA->GetFormattedString(Own(vt_Name)), QStringLiteral("renamed"));

  // -1 is the stored form of unknown attributes.
  lFolder.SetValue(Own(vt_Attributes), qlonglong(-1));
  EXPECT_EQ(fA->GetAttributes(), AttributesUnknown);
  // Attributes are also accepted as their letters, the form the column shows: D for directory, C
  // for compressed. The compression state follows from the same bits.
  lFolder.SetValue(Own(vt_Attributes), QStringLiteral("DC"));
  EXPECT_EQ(fA->GetAttributes(), TAttributes(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED));
  EXPECT_TRUE(lFolder.GetCompression().Contains(compr_yes));

  // The code reaches the root as an error and is shown as eight hexadecimal digits.
  lFolder.SetValue(Own(vt_ErrorCode), qlonglong(5));
  EXPECT_EQ(fRoot->Errors, 1);
  EXPECT_EQ(fA->GetFormattedString(Own(vt_ErrorCode)), QStringLiteral("00000005"));
  EXPECT_EQ(fA->GetFormattedString(Own(vt_Error)), SystemErrorText(5)) << "the code's text when none was stored";
  // A stored text takes precedence over the system's text for the code, which still stands at 5.
  lFolder.SetValue(Own(vt_Error), QStringLiteral("gone"));
  EXPECT_EQ(fA->GetFormattedString(Own(vt_Error)), QStringLiteral("gone"));

  // The state travels as the bits of a set. It ends in the attributes, so setting compr_no below
  // has to clear the bit again.
  fCompressed->SetValue(CompressionStateColumn, qlonglong(TCompressionStates{compr_yes}.Bits()));
  EXPECT_NE(fCompressed->GetAttributes() & FILE_ATTRIBUTE_COMPRESSED, 0u) << "the compression state sets the bit";
  fCompressed->SetValue(CompressionStateColumn, qlonglong(TCompressionStates{compr_no}.Bits()));
  EXPECT_EQ(fCompressed->GetAttributes() & FILE_ATTRIBUTE_COMPRESSED, 0u);

  // Only the last part of the path is taken over, as the folder's name; the path above it belongs
  // to the parents.
  lFolder.SetValue(Own(vt_FullPath), QStringLiteral("/data/other"));
  EXPECT_EQ(fA->GetObjectName(), QStringLiteral("other"));

  // Stores the name once before the count is noted, so the next call is certain to repeat a stored
  // name.
  fCompressed->SetValue(Own(vt_Name), QStringLiteral("f.TXT"));
  const int lFileBefore = fRoot->Changed;
  fCompressed->SetValue(Own(vt_Name), QStringLiteral("f.TXT"));
  EXPECT_EQ(fRoot->Changed, lFileBefore);
  fCompressed->SetValue(Own(vt_Name), QStringLiteral("g.txt"));
  EXPECT_EQ(fRoot->Changed, lFileBefore + 1);
}

TEST(ColumnValuesOfAges, AgeColumnsCountTheFilesOfTheirInterval)
{
  Ref<TColumnTestRoot> lRoot = Make<TColumnTestRoot>();
  lRoot->Ages = Make<TFileAges>(true); // 1, 7, 30, 182, ... days
  // Ten days lie between the limits 7 and 30, so the files belong to the interval of 30 days, well
  // away from either edge.
  const uint64_t lTenDaysAgo = TQivFileTime::Now().Date - 10ull * 86400ull * TQivFileTime::TicksPerSecond;
  Ref<IFolderData> lTop = MakeRootFolder(lRoot.get());
  // 3 files of 100 bytes take 200 each, so the folder's interval shows 600. The single file below
  // is given 200 allocated bytes itself.
  Publish(lTop, MakeLevel(lRoot.get(), 3, 100, QStringLiteral(".txt"), lTenDaysAgo), true);
  Ref<TFileData> lFile =
      Make<TFileData>(lTop, lRoot.get(), Make<TFolderTestItem>(QStringLiteral("f.txt"), false, 100, 200, lTenDaysAgo));
  // The property id is the interval's limit in days and must be one of the limits of Ages.
  const TShellColumnId lWeek{THierarchicalComparer::FileAgesFilterFormatId, 7};
  const TShellColumnId lMonth{THierarchicalComparer::FileAgesFilterFormatId, 30};
  struct
  {
    const char* Case;
    Ref<IFolderData> Node;
    TShellColumnId Column;
    int64_t Plain;
  } const lRows[] = {
      {"folder, interval of its files", lTop, lMonth, 600},
      {"folder, other interval", lTop, lWeek, 0},
      {"file in its interval", Ref<IFolderData>(lFile), lMonth, 200},
      {"file, later interval", Ref<IFolderData>(lFile), lWeek, 0},
  };
  for (const auto& lRow : lRows) {
    SCOPED_TRACE(lRow.Case);
    EXPECT_EQ(lRow.Node->GetPlainValue(lRow.Column), lRow.Plain);
  }
  // This test has no fixture to take the tree down, so it does so itself while the root is still
  // held.
  lTop->Remove(false);
}

// Hands the groups of a test to code that asks the service container for them.
class TGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  explicit TGroupsProvider(Ref<IFileTypeGroups> pGroups = nullptr)
      : fGroups(std::move(pGroups))
  {
  }
  Ref<IFileTypeGroups> GetFileTypeGroups() override { return fGroups; }

private:
  Ref<IFileTypeGroups> fGroups;
};

TEST_F(ColumnValues, GroupColumnsSumTheGroupsExtensionsAndMatchFileNames)
{
  Ref<TFileTypeGroups> lGroups = Make<TFileTypeGroups>();
  // The order matters: "*" matches .txt files too, but the group before it has taken them. So
  // "Other" gets the 1000 bytes of the .iso file and not all 7000.
  lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Documents"), QStringLiteral("*.txt"), QString(), QString()));
  lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString()));
  Ref<IFileTypeGroups> lInForce = lGroups;
  // The groups are captured by value, so the registration keeps them for as long as it lasts. Each
  // request makes a new provider around the same groups.
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TGroupsProvider>().DelegateTo(
      [lInForce](const QVariantList&) {
        return Ref<IInterface>(Ref<IFileTypeGroupsProvider>(Make<TGroupsProvider>(lInForce)));
      });
  // After the registration, so the provider can be found from here on.
  TQivGlobalContainer::Build();
  TColumnSettingsGuard lSettings(
      [](TModelSettings& pSettings) { pSettings.CustomColumnsMapper = Make<TColumnTestMapper>(cKeys); });
  const Ref<IFolderData> lFile(fCompressed);
  const Ref<IFolderData> lIso(AddFile(fFilesNode, fRoot.get(), QStringLiteral("disk.iso"), 10, 10));
  struct
  {
    const char* Case;
    Ref<IFolderData> Node;
    TShellColumnId Column;
    int64_t Plain;
  } const lRows[] = {
      {"folder, group of its .txt files", fTop, cDocumentsColumn, 6000},
      {"folder, catch-all takes what no other group takes", fTop, cOtherColumn, 1000},
      {"folder without statistics of the group", fB, cDocumentsColumn, 0},
      {"file whose name the group's masks match", lFile, cDocumentsColumn, 250},
      {"file of another group", lIso, cDocumentsColumn, 0},
  };
  for (const auto& lRow : lRows) {
    SCOPED_TRACE(lRow.Case);
    EXPECT_EQ(lRow.Node->GetPlainValue(lRow.Column), lRow.Plain);
  }
  // The container is global; without this the groups would stay in force for later tests.
  TQivGlobalContainer::Finalize();
}

TEST_F(ColumnValues, WhileTheRootStartsItsFolderShowsOnlyWhatIsKnown)
{
  // The state of a root that is valid but still scanning, with the tree already filled. The root
  // folder then holds back its size, while name and file count are shown.
  fRoot->State = RootStateValid | RootStateScanning;
  EXPECT_EQ(fTop->GetFormattedString(Own(vt_Size)), QString());
  EXPECT_EQ(fTop->GetFormattedString(Own(vt_Files)), QStringLiteral("13"));
  EXPECT_EQ(fTop->GetFormattedString(Own(vt_Name)), QStringLiteral("data"));
  // 2000 / 1024 is 1.95, shown as 2.0 KB.
  EXPECT_EQ(fA->GetFormattedString(Own(vt_Size)), QStringLiteral("2.0 KB")) << "only the root folder waits";
}

TEST_F(ColumnValues, ANodeWithoutRootAnswersOnlyItsName)
{
  // No root means no settings of a scan, no delimiter and no supplier to ask. The name is stored
  // in the node and is still there.
  Ref<TFolderData> lFree = Make<TFolderData>(nullptr);
  lFree->SetValue(Own(vt_Name), QStringLiteral("free"));
  EXPECT_EQ(lFree->GetFormattedString(Own(vt_Name)), QStringLiteral("free"));
  EXPECT_EQ(lFree->GetFormattedString(Own(vt_Size)), QString());
  EXPECT_EQ(lFree->GetFormattedString(Own(vt_Title)), QString());
}

} // namespace

namespace {

// A supplier of the base kind that counts the display paths it is asked for.
class TCountingBaseSupplier : public TBaseMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override
  {
    // Counted first, then answered by the base supplier as usual, so counting does not change the
    // result.
    if (Column == Own(vt_DisplayPath))
      ++DisplayPathsAsked;
    TBaseMetaDataSupplier::GetMetaData(Value, Formatter, Column, Cacheable);
  }
  std::atomic<int> DisplayPathsAsked{0};
};

// A supplier with display texts of its own.
class TOwnDisplaySupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool&) override
  {
    // Asks the node for its name and not for its display path, which would lead back into this
    // method.
    Value = Column == Own(vt_DisplayPath)
                ? QVariant(QStringLiteral("shown ") + Formatter->GetFormattedString(Own(vt_Name)))
                : QVariant();
  }
};

// A root that hands queries for its supplier to Supplier, as the scan roots do.
class TSupplyingRoot : public TColumnTestRoot
{
public:
  // Without a supplier the answer is null and the base class is not asked, so tests can switch the
  // supplier by setting one field.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IMetaDataSupplier>())
      return Supplier ? Supplier->QueryInterface(pQuery) : nullptr;
    return TColumnTestRoot::QueryInterface(pQuery);
  }
  Ref<IMetaDataSupplier> Supplier;
};

} // namespace

// The path cell of a root whose supplier shows full paths is the node's full path, made
// without asking the supplier for every row; a supplier with texts of its own is asked.
TEST(ColumnValuesOfPaths, DisplayPathsAreFullPathsUnlessTheSupplierHasItsOwn)
{
  const Ref<TSupplyingRoot> lRoot = Make<TSupplyingRoot>();
  const Ref<TCountingBaseSupplier> lCounting = Make<TCountingBaseSupplier>();
  const Ref<IFolderData> lTop = MakeRootFolder(lRoot.get());
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  // The blank here and the quotes in the file name below show that paths come out unquoted and
  // unescaped.
  const Ref<IFolderData> lFolder = AddFolder(lTop, QStringLiteral("a b"));
  const Ref<IFolderData> lDeeper = AddFolder(lFolder, QStringLiteral("c"));
  const Ref<IFolderData> lFile(AddFile(lDeeper, lRoot.get(), QStringLiteral("f \"q\".txt"), 10, 10));
  struct
  {
    const char* Case;
    Ref<IFolderData> Node;
    QString FullPath;
  } const lNodes[] = {
      {"folder", lFolder, QStringLiteral("/data/a b/")},
      {"folder below a folder", lDeeper, QStringLiteral("/data/a b/c/")},
      {"file", lFile, QStringLiteral("/data/a b/c/f \"q\".txt")},
  };
  lRoot->Supplier = lCounting;
  for (const auto& lNode : lNodes) {
    SCOPED_TRACE(lNode.Case);
    EXPECT_EQ(lNode.Node->GetFormattedString(Own(vt_FullPath)), lNode.FullPath);
    EXPECT_EQ(lNode.Node->GetFormattedString(Own(vt_DisplayPath)), lNode.FullPath);
  }
  // Three display paths were read and none was asked of the supplier, so the nodes answered with
  // their full paths.
  EXPECT_EQ(lCounting->DisplayPathsAsked.load(), 0);
  // Changed while the tree stands: the same nodes must now follow the new supplier and not a
  // decision or text kept from the old one.
  lRoot->Supplier = Make<TOwnDisplaySupplier>();
  for (const auto& lNode : lNodes) {
    SCOPED_TRACE(lNode.Case);
    EXPECT_EQ(lNode.Node->GetFormattedString(Own(vt_DisplayPath)),
              QStringLiteral("shown ") + lNode.Node->GetFormattedString(Own(vt_Name)));
  }
  lRoot->Supplier = nullptr;
  lTop->Remove(false);
}

namespace {

// A supplier that notes its count while it works out a value.
class TCountInCallSupplier : public TBaseMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override
  {
    // Read before the base class works, while the caller's way to the supplier is still in use; a
    // reference held for the call would show as one more.
    CountInCall = RefCount();
    TBaseMetaDataSupplier::GetMetaData(Value, Formatter, Column, Cacheable);
  }
  // -1 is no possible count, so it shows that the supplier was not asked.
  int32_t CountInCall = -1;
};

} // namespace

// The threads of an export ask the one supplier of a root for cells of every row: a
// node's cell reaches it without counting on it.
TEST(ColumnValuesOfPaths, CellsReachTheRootsSupplierWithoutACountOnIt)
{
  const Ref<TSupplyingRoot> lRoot = Make<TSupplyingRoot>();
  const Ref<TCountInCallSupplier> lSupplier = Make<TCountInCallSupplier>();
  lRoot->Supplier = lSupplier;
  const Ref<IFolderData> lTop = MakeRootFolder(lRoot.get());
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  const Ref<IFolderData> lFolder = AddFolder(lTop, QStringLiteral("a"));
  const Ref<IFolderData> lFile(AddFile(lFolder, lRoot.get(), QStringLiteral("f.txt"), 10, 10));
  // The count at rest, with the references of the test and of the root. It is taken after the tree
  // is built, so whatever the nodes might hold is included.
  const int32_t lHeld = lSupplier->RefCount();
  EXPECT_EQ(lFolder->GetFormattedString(Own(vt_FileType)), ResStr("Folder"));
  EXPECT_EQ(lSupplier->CountInCall, lHeld);
  // Reset so that the file's cell has to reach the supplier itself; the folder's number would
  // otherwise pass for it.
  lSupplier->CountInCall = -1;
  // The base supplier gives no file type for this file, but the next line shows that it was asked.
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_FileType)), QString());
  EXPECT_EQ(lSupplier->CountInCall, lHeld);
  lRoot->Supplier = nullptr;
  lTop->Remove(false);
}
