// The view models of the extensions and users lists: rows, texts, values, styles, order
// and export counts over a small folder with extension and owner statistics.
#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.FileTypes.h"
#include "platform/Platform.Quotas.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"
#include "tests/presenters/StatisticsViewModelTestSupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The plain format gives bare digits, such as "300" or "12288", with no separator and no unit. The
// one-decimal format is used mainly for shares and ratios: 1500 of 3000 bytes reads "50.0 %".
const TSizeFormat cPlain = TSizeFormat::Plain();
const TSizeFormat cOneDecimal = TSizeFormat::Create(suAuto, 1, iuSizeValues);

// The names the columns mapper gives the filter columns' property ids.
const QStringList cMappedKeys{QStringLiteral(".mp3"), QStringLiteral("carol"), QStringLiteral("Audio"),
                              QStringLiteral("Video")};

// The index is a position in cMappedKeys, so 0 stands for ".mp3". The same list also serves the
// user and group filters; the format id decides which kind of filter a column id is, and thereby
// which view model reacts to it. Reordering the list changes the meaning of the indexes used in
// the tests.
TShellColumnId ExtensionFilter(uint32_t pIndex)
{
  return TShellColumnId(ExtensionColumnsFormatId, pIndex);
}

// A folder of 3000 bytes in 6 files: ".txt" 3 × 100, ".jpg" 2 × 750, no extension 1 × 1200;
// owners alice (4 × 500) and bob (2 × 500).
class StatisticsViewModels : public ::testing::Test
{
protected:
  // The numbers must stay in step with each other: 300 + 1500 + 1200 by extension and 2000 + 1000
  // by owner both give the 3000 bytes and 6 files set on the folder. The expected shares, such as
  // 50.0 % for ".jpg", rest on that.
  void SetUp() override
  {
    // The root comes first because NewFolder hands it to each folder it makes.
    fRoot = Make<TTestRoot>(QStringLiteral("/"), RootStateValid);
    fFolder = NewFolder(QStringLiteral("data"));
    // The arguments after the key are the number of files and the bytes of one file, so this entry
    // holds 300 bytes, not 100.
    AddFiles(fExtensions, QStringLiteral(".txt"), 3, 100);
    AddFiles(fExtensions, QStringLiteral(".jpg"), 2, 750);
    AddFiles(fExtensions, QString(), 1, 1200);
    AddFiles(fUsers, QStringLiteral("alice"), 4, 500);
    AddFiles(fUsers, QStringLiteral("bob"), 2, 500);
    fFolder->SetExtensions(fExtensions);
    fFolder->SetUsers(fUsers);
    fFolder->Set(vt_Size, 3000)->Set(vt_Allocated, 6 * 4096)->Set(vt_Files, 6);
  }
  // The compared folders refer to the root that holds them: let them go.
  void TearDown() override { fRoot->Dispose(); }

  // The folder gets no parent, just the shared root. Two folders made with the same name stand for
  // the same place in two scans, which is how Compare uses it.
  Ref<TTestItem> NewFolder(const QString& pName)
  {
    return Make<TTestItem>(htFolder, pName, nullptr, Ref<IHierarchicalRoot>(fRoot));
  }

  // Size as the share base, no grouping, no filter, the mapper of cMappedKeys.
  static TModelSettings Settings()
  {
    // The settings are returned by value, so a test can change single fields before it passes them
    // to a TModelSettingsScope. The scope has to be a named local: it must still exist while the
    // view models are asked.
    TModelSettings lSettings;
    lSettings.DefaultViewTypeForPercent = Own(vt_Size);
    lSettings.GroupExtensionsByFileType = false;
    lSettings.CustomColumnsMapper = Make<TTestColumnsMapper>(cMappedKeys);
    return lSettings;
  }

  // Compared against an older scan of the same folder: ".txt" 1 × 100 (now 300), ".jpg"
  // unchanged, ".old" 1 × 50 (gone now); the file without extension is new.
  void Compare()
  {
    // Expected changes in bytes: ".txt" 300 - 100 = +200, ".jpg" 0, ".old" 0 - 50 = -50, no
    // extension +1200. Owners get no older statistics here, so the users list has nothing to be
    // compared with.
    Ref<TTestItem> lPrevious = NewFolder(QStringLiteral("data"));
    Ref<ICustomAssocSizeArray> lExtensions = Make<TExtensionSizeArray>();
    AddFiles(lExtensions, QStringLiteral(".txt"), 1, 100);
    AddFiles(lExtensions, QStringLiteral(".jpg"), 2, 750);
    AddFiles(lExtensions, QStringLiteral(".old"), 1, 50);
    lPrevious->SetExtensions(lExtensions);
    // The older folder is registered under the path of the current one, so that path must not
    // change between this call and the computing of the rows.
    fRoot->SetCounterpart(fFolder->GetFullPath(), lPrevious);
    // Comparison needs both parts: the flag on the root and a counterpart for the folder. With the
    // flag but no counterpart, all content of the folder counts as new. Call Compare before
    // ComputeViewModel, since the set of rows depends on it.
    fRoot->SetState(RootStateValid | rsCompared);
  }

  // Root and folder are empty until SetUp has run; the arrays and view models below exist from
  // construction on. Google Test builds a new fixture for each test, so entries or sort columns
  // added in one test do not reach the next.
  Ref<TTestRoot> fRoot;
  Ref<TTestItem> fFolder;
  // The folder is given this same array, and tests add entries to it after SetUp to change what
  // the folder holds.
  Ref<ICustomAssocSizeArray> fExtensions = Make<TExtensionSizeArray>();
  Ref<ICustomAssocSizeArray> fUsers = Make<TUserSizeArray>();
  Ref<TExtensionsViewModelProvider> fExtensionsModel = Make<TExtensionsViewModelProvider>(QStringLiteral("Extensions"));
  Ref<TUsersViewModelProvider> fUsersModel = Make<TUsersViewModelProvider>(QStringLiteral("Users"));
};

// A scan root without comparison data.
class TFolderlessRoot : public TInterfacedObject, public virtual IHierarchicalRoot
{
public:
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return QStringLiteral("/"); }
  // There is no folder to return, and the class does not implement ICompareDataProvider either.
  // That lets a test set the compared flag on a root that cannot deliver an older scan.
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return State; }
  void SetState(TRootStates pValue) override { State = pValue; }
  QString GetRootTypeName() override { return QStringLiteral("TFolderlessRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  void Dispose() override {}

  // Starts out valid and not compared; SetState replaces the whole set, so a caller that adds
  // rsCompared has to pass RootStateValid again.
  TRootStates State = RootStateValid;
};

// Works on its own copy and leaves the caller's list alone. Tests about which rows exist compare
// sorted keys, so they do not depend on the order in which ComputeViewModel delivers rows. The
// sort is by character code: "." comes before ".jpg", and upper case before lower case.
QStringList Sorted(QStringList pKeys)
{
  pKeys.sort();
  return pKeys;
}

TEST_F(StatisticsViewModels, RowsAreTheNonZeroEntriesOfTheFoldersArray)
{
  const TModelSettingsScope lScope(Settings());
  fExtensions->GetOrCreate(QStringLiteral(".mp3")); // an empty entry is no row
  // Files without extension were added under an empty string, but their row has the key ".". The
  // visible name of that row is a third form, "(none)".
  EXPECT_EQ(Sorted(KeysOf(fExtensionsModel->ComputeViewModel(fFolder))),
            (QStringList{QStringLiteral("."), QStringLiteral(".jpg"), QStringLiteral(".txt")}));
  EXPECT_EQ(Sorted(KeysOf(fUsersModel->ComputeViewModel(fFolder))),
            (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
  // Starts as true so that a write of false by either export count would show up in the check
  // below.
  bool lIncludes = true;
  // The count follows the rows, not the array: the array holds four entries by now, and the empty
  // ".mp3" is left out.
  EXPECT_EQ(fExtensionsModel->GetExportItemCount(fFolder, TRecursionLevel::Full(), lIncludes), 3);
  EXPECT_TRUE(lIncludes); // left alone
  EXPECT_EQ(fUsersModel->GetExportItemCount(fFolder, TRecursionLevel::Full(), lIncludes), 2);
}

TEST_F(StatisticsViewModels, TextsAndValuesOfEntryRows)
{
  const TModelSettingsScope lScope(Settings());
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  struct TCase
  {
    const char* Key;
    TViewType Column;
    TSizeFormat Format;
    QString Expected;
  };
  // How the less obvious texts arise: 1500 bytes are about 1.46 KB and read "1 KB" in the default
  // format; the allocated size is 3 files × 4096 = 12288; the file without extension has 1200 of
  // 3000 bytes, which is 40.0 %. With iuNoUnit the percent sign is dropped too.
  const TCase lCases[] = {
      {".txt", vt_Name, cPlain, QStringLiteral(".txt")},
      {".", vt_Name, cPlain, QStringLiteral("(none)")},
      {".txt", vt_Size, cPlain, QStringLiteral("300")},
      {".jpg", vt_Size, TSizeFormat::Create(suByte, 0, iuSizeValues), QStringLiteral("1,500 Bytes")},
      {".jpg", vt_Size, TSizeFormat::Default(), QStringLiteral("1 KB")},
      {".txt", vt_Allocated, cPlain, QStringLiteral("12288")},
      {".jpg", vt_Percent, cOneDecimal, QStringLiteral("50.0 %")},
      {".jpg", vt_Percent, TSizeFormat::Create(suAuto, 2, iuNoUnit), QStringLiteral("50.00")},
      {".", vt_Percent, cOneDecimal, QStringLiteral("40.0 %")},
      {".txt", vt_Files, cPlain, QStringLiteral("3")},
      {".txt", vt_FileType, cPlain, FileTypeOfExtension(QStringLiteral("txt"))},
      {".jpg", vt_Description, cPlain, FileTypeOfExtension(QStringLiteral("jpg"))},
      {".", vt_FileType, cPlain, QStringLiteral("No file extension")},
      // Not compared: no change texts.
      {".txt", vt_SizeChange, cPlain, QString()},
      {".txt", vt_SizeChangePercent, cPlain, QString()},
  };
  for (const TCase& lCase : lCases) {
    const Ref<IMetaDataFormatter> lRow = RowOf(lRows, QString::fromLatin1(lCase.Key));
    // ASSERT ends the test here, so a missing row is reported by its key and is not passed on to
    // GetText as null.
    ASSERT_TRUE(lRow) << lCase.Key;
    EXPECT_EQ(fExtensionsModel->GetText(lRow, Own(lCase.Column), fFolder, lCase.Format), lCase.Expected)
        << lCase.Key << " " << int(lCase.Column);
  }
  // The table takes its expected type names from the same function the check is about, so it would
  // also hold if that function merely built a name from the extension. Here such a built name is
  // ruled out.
  EXPECT_NE(FileTypeOfExtension(QStringLiteral("txt")), QStringLiteral("TXT File")); // a real type name

  const Ref<IMetaDataFormatter> lJpeg = RowOf(lRows, QStringLiteral(".jpg"));
  // Shares are whole numbers in millionths: 1500 / 3000 = 0.5 gives 500000. The text for the same
  // cell is "50.0 %".
  EXPECT_EQ(fExtensionsModel->GetValue(lJpeg, Own(vt_Percent), fFolder), 500000);
  EXPECT_EQ(fExtensionsModel->GetValue(lJpeg, Own(vt_Size), fFolder), 1500);
  EXPECT_EQ(fExtensionsModel->GetValue(lJpeg, Own(vt_Files), fFolder), 2);
  // Without a comparison the value of a change is 0 while its text is empty, so the value alone
  // does not tell "unchanged" from "not compared".
  EXPECT_EQ(fExtensionsModel->GetValue(lJpeg, Own(vt_SizeChange), fFolder), 0);

  const Ref<IViewModelRows> lUsers = fUsersModel->ComputeViewModel(fFolder);
  const Ref<IMetaDataFormatter> lAlice = RowOf(lUsers, QStringLiteral("alice"));
  ASSERT_TRUE(lAlice);
  EXPECT_EQ(fUsersModel->GetText(lAlice, Own(vt_Owner), fFolder, cPlain), QStringLiteral("alice"));
  EXPECT_EQ(fUsersModel->GetText(lAlice, Own(vt_Size), fFolder, cPlain), QStringLiteral("2000"));
  EXPECT_EQ(fUsersModel->GetText(lAlice, Own(vt_Percent), fFolder, cOneDecimal), QStringLiteral("66.7 %"));
  // 2000 / 3000 is 0.6666666…, which is rounded up to 666667 and not cut off to 666666.
  EXPECT_EQ(fUsersModel->GetValue(lAlice, Own(vt_Percent), fFolder), 666667);
  // the quota columns ask the file system of a local folder about the owner, who has no
  // account here: unknown where the file system keeps quotas, else not available; a folder
  // that is no local path has none
  for (const TViewType lColumn : {vt_UserQuotaUsage, vt_UserQuotaLimit})
    EXPECT_EQ(fUsersModel->GetText(lAlice, Own(lColumn), fFolder, cPlain), QString());
  // The directory is removed when this object goes out of scope, so it has to stay in the test
  // body until the last quota text has been read.
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  // From here on the folder has a real local path. The checks for empty quota texts had to come
  // before this step.
  fFolder->SetFullPath(lLocal.path());
  TUserDiskQuota lProbe;
  // The expected text depends on the machine. The probe asks the same directory for the quota of
  // the current user: if that works, the file system keeps quotas and the unknown owner reads
  // "unknown", otherwise "not available".
  const bool lKeepsQuotas = ReadUserDiskQuota(lLocal.path(), ::geteuid(), lProbe).Succeeded();
  for (const TViewType lColumn : {vt_UserQuotaUsage, vt_UserQuotaLimit})
    EXPECT_EQ(fUsersModel->GetText(lAlice, Own(lColumn), fFolder, cPlain),
              lKeepsQuotas ? QStringLiteral("unknown") : QStringLiteral("not available"));
}

TEST_F(StatisticsViewModels, TheFilteredKeyIsAlwaysARowAndBold)
{
  // The filter has to be set before the settings are moved into the scope; the local object is not
  // used after that.
  TModelSettings lSettings = Settings();
  lSettings.FilteredViewType = ExtensionFilter(0); // ".mp3", which the folder does not hold
  const TModelSettingsScope lScope(std::move(lSettings));
  // The limit element comes from the current settings and the mapper, so it can be asked before
  // any rows have been computed.
  EXPECT_EQ(fExtensionsModel->GetLimitElement(), QStringLiteral(".mp3"));
  EXPECT_EQ(fUsersModel->GetLimitElement(), QString()); // not a user filter
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  EXPECT_EQ(Sorted(KeysOf(lRows)),
            (QStringList{QStringLiteral("."), QStringLiteral(".jpg"), QStringLiteral(".mp3"), QStringLiteral(".txt")}));
  const Ref<IMetaDataFormatter> lMp3 = RowOf(lRows, QStringLiteral(".mp3"));
  ASSERT_TRUE(lMp3);
  // The row holds nothing. Without the filter an entry of size 0 would not be listed, so it is the
  // filter that brings this row in.
  EXPECT_EQ(fExtensionsModel->GetValue(lMp3, Own(vt_Size), fFolder), 0);
  for (const Ref<IMetaDataFormatter>& lRow : RowsOf(lRows)) {
    TCustomStyleSettings lStyle;
    // Bold is set beforehand so that the loop tests both directions: it must stay on the ".mp3"
    // row and be taken away from the other three. Rows are told apart by object identity, which
    // works because both lookups use the same lRows.
    lStyle.FontStyle.Include(fsBold); // the incoming style is changed both ways
    fExtensionsModel->GetStyleSettings(lRow, Own(vt_Size), fFolder, lStyle);
    EXPECT_EQ(lStyle.FontStyle.Contains(fsBold), lRow.get() == lMp3.get())
        << lRow->GetFormattedString(Own(vt_Name)).toStdString();
  }
  // An extension filter adds no row to the users list, even though both view models read the same
  // settings.
  EXPECT_EQ(Sorted(KeysOf(fUsersModel->ComputeViewModel(fFolder))),
            (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
}

TEST_F(StatisticsViewModels, TheFilteredOwnerIsARowOfTheUsersList)
{
  TModelSettings lSettings = Settings();
  // Index 1 of cMappedKeys. The user format id makes it an owner filter, so the extensions list
  // reports an empty limit element.
  lSettings.FilteredViewType = TShellColumnId(UserColumnsFormatId, 1); // "carol"
  const TModelSettingsScope lScope(std::move(lSettings));
  EXPECT_EQ(fExtensionsModel->GetLimitElement(), QString());
  const Ref<IViewModelRows> lRows = fUsersModel->ComputeViewModel(fFolder);
  EXPECT_EQ(Sorted(KeysOf(lRows)),
            (QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}));
  // The style starts without bold here, so the view model itself has to add it for the filtered
  // owner, who has no files.
  TCustomStyleSettings lStyle;
  fUsersModel->GetStyleSettings(RowOf(lRows, QStringLiteral("carol")), Own(vt_Name), fFolder, lStyle);
  EXPECT_TRUE(lStyle.FontStyle.Contains(fsBold));
  // A key the mapper does not hold filters by nothing.
  TModelSettings lUnknown = Settings();
  // Index 99 lies far beyond the four mapped keys. The result is an empty limit element, not an
  // error.
  lUnknown.FilteredViewType = TShellColumnId(UserColumnsFormatId, 99);
  // Opened while the first scope still exists; the settings of the inner scope are the ones in
  // force from here.
  const TModelSettingsScope lUnknownScope(std::move(lUnknown));
  EXPECT_EQ(fUsersModel->GetLimitElement(), QString());
}

TEST_F(StatisticsViewModels, OrderBySizeAndNameWithoutTieBreak)
{
  const TModelSettingsScope lScope(Settings());
  // The additions come before ComputeViewModel so that the new extensions get rows. 1 × 300 bytes
  // equals the 3 × 100 bytes of ".txt", which makes the tie that the size order needs.
  AddFiles(fExtensions, QStringLiteral(".png"), 1, 300); // as large as ".txt"
  AddFiles(fExtensions, QStringLiteral(".file10"), 1, 1);
  AddFiles(fExtensions, QStringLiteral(".file9"), 1, 1);
  QList<Ref<IMetaDataFormatter>> lRows = RowsOf(fExtensionsModel->ComputeViewModel(fFolder));
  // Sorts lRows in place, so each call starts from the order the previous one left. Swapping the
  // two checks below would change how ties come out.
  const auto lSorted = [&](TViewType pColumn, TSignedSortDirection pDirection) {
    fExtensionsModel->SetSortColumn(Own(pColumn), pDirection);
    std::stable_sort(lRows.begin(), lRows.end(), [&](const auto& pLeft, const auto& pRight) {
      // Compare answers for ascending order even when -1 was set as direction; the caller applies
      // the direction. For ".txt" (300) against ".jpg" (1500) it is negative, times -1 positive,
      // so ".jpg" goes first. The sort must be stable, or rows with result 0 could change places.
      return fExtensionsModel->Compare(pLeft, pRight, fFolder) * pDirection < 0;
    });
    QStringList lKeys;
    for (const Ref<IMetaDataFormatter>& lRow : lRows)
      lKeys.append(fExtensionsModel->GetText(lRow, Own(vt_Name), fFolder, cPlain));
    return lKeys;
  };
  // Names in natural order: digits by value (punctuation is no letter: "(none)" comes last).
  EXPECT_EQ(lSorted(vt_Name, 1),
            (QStringList{QStringLiteral(".file9"), QStringLiteral(".file10"), QStringLiteral(".jpg"),
                         QStringLiteral(".png"), QStringLiteral(".txt"), QStringLiteral("(none)")}));
  // Largest first; ".png" and ".txt" are equal and keep their order (no tie-break).
  EXPECT_EQ(lSorted(vt_Size, -1),
            (QStringList{QStringLiteral(".jpg"), QStringLiteral("(none)"), QStringLiteral(".png"),
                         QStringLiteral(".txt"), QStringLiteral(".file9"), QStringLiteral(".file10")}));
  fExtensionsModel->SetSortColumn(Own(vt_Size), 1);
  // The two rows come from separate ComputeViewModel calls, so the 0 has to come from their equal
  // sizes of 300 and not from shared objects or positions.
  EXPECT_EQ(fExtensionsModel->Compare(RowOf(fExtensionsModel->ComputeViewModel(fFolder), QStringLiteral(".png")),
                                      RowOf(fExtensionsModel->ComputeViewModel(fFolder), QStringLiteral(".txt")),
                                      fFolder),
            0);
}

TEST_F(StatisticsViewModels, TheChangeViewListsEveryKeyOfBothScans)
{
  const TModelSettingsScope lScope(Settings());
  Compare();
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  // With the change view on, the rows are the union of both scans: ".old" is listed although the
  // folder no longer holds it, and ".jpg" although nothing changed.
  EXPECT_EQ(Sorted(KeysOf(lRows)),
            (QStringList{QStringLiteral("."), QStringLiteral(".jpg"), QStringLiteral(".old"), QStringLiteral(".txt")}));
  struct TCase
  {
    const char* Key;
    TViewType Column;
    TSizeFormat Format;
    QString Text;
    int64_t Value;
  };
  // Ratios are taken from the older size, in millionths: ".txt" grew by 200 from 100, so 2.0 gives
  // 2000000 and "+200.0 %"; ".old" lost 50 of 50, which is -1000000. For "." the older size is 0,
  // so no ratio can be formed: the text is the infinity sign and the value the constant
  // InfiniteGrowthValue.
  const TCase lCases[] = {
      {".txt", vt_SizeChange, cPlain, QStringLiteral("+200"), 200},
      {".txt", vt_SizeChange, TSizeFormat::Create(suByte, 0, iuSizeValues), QStringLiteral("+200 Bytes"), 200},
      {".jpg", vt_SizeChange, cPlain, QStringLiteral("0"), 0},
      {".old", vt_SizeChange, cPlain, QStringLiteral("-50"), -50},
      {".old", vt_Size, cPlain, QStringLiteral("0"), 0}, // the current entry is empty
      {".txt", vt_SizeChangePercent, cOneDecimal, QStringLiteral("+200.0 %"), 2000000},
      {".old", vt_SizeChangePercent, cOneDecimal, QStringLiteral("-100.0 %"), -1000000},
      {".", vt_SizeChangePercent, cOneDecimal, QStringLiteral("+\u221E"), InfiniteGrowthValue},
  };
  for (const TCase& lCase : lCases) {
    const Ref<IMetaDataFormatter> lRow = RowOf(lRows, QString::fromLatin1(lCase.Key));
    ASSERT_TRUE(lRow) << lCase.Key;
    EXPECT_EQ(fExtensionsModel->GetText(lRow, Own(lCase.Column), fFolder, lCase.Format), lCase.Text) << lCase.Key;
    EXPECT_EQ(fExtensionsModel->GetValue(lRow, Own(lCase.Column), fFolder), lCase.Value) << lCase.Key;
  }
  // Decreases are green, increases red; unchanged keys keep the colour.
  const struct
  {
    const char* Key;
    TColor Colour;
  } lColours[] = {{".old", 0x00009900}, {".txt", 0x000052BB}, {".jpg", clBlack}};
  for (const auto& lCase : lColours) {
    // A fresh style for each row, so a colour set for one key cannot carry over. For ".jpg" the
    // expected black is simply what the style started with.
    TCustomStyleSettings lStyle;
    fExtensionsModel->GetStyleSettings(RowOf(lRows, QString::fromLatin1(lCase.Key)), Own(vt_SizeChange), fFolder,
                                       lStyle);
    EXPECT_EQ(lStyle.FontColor, lCase.Colour) << lCase.Key;
  }
  // The folder's own array is not changed by the comparison.
  EXPECT_EQ(fExtensions->GetValue(QStringLiteral(".txt"), Own(vt_Size), nullptr), 300);

  // Without the change view the keys are the current non-zero ones, but the change texts
  // stay.
  TModelSettings lNoChanges = Settings();
  // The switch decides which keys are listed, not whether changes are known: the root is still
  // marked as compared, so ".old" disappears while ".txt" still reads "+200".
  lNoChanges.ShowSizeChangesIfCompared = false;
  const TModelSettingsScope lNoChangesScope(std::move(lNoChanges));
  const Ref<IViewModelRows> lCurrent = fExtensionsModel->ComputeViewModel(fFolder);
  EXPECT_EQ(Sorted(KeysOf(lCurrent)),
            (QStringList{QStringLiteral("."), QStringLiteral(".jpg"), QStringLiteral(".txt")}));
  EXPECT_EQ(fExtensionsModel->GetText(RowOf(lCurrent, QStringLiteral(".txt")), Own(vt_SizeChange), fFolder, cPlain),
            QStringLiteral("+200"));
}

TEST_F(StatisticsViewModels, ChangesCountedInFilesAreOrderedByTheirNumber)
{
  TModelSettings lSettings = Settings();
  // The view type used as share base also decides what a change is counted in. With vt_Files the
  // vt_SizeChange column shows numbers of files.
  lSettings.DefaultViewTypeForPercent = Own(vt_Files);
  const TModelSettingsScope lScope(std::move(lSettings));
  Ref<ICustomAssocSizeArray> lExtensions = Make<TExtensionSizeArray>();
  AddFiles(lExtensions, QStringLiteral(".many"), 1234, 1);
  AddFiles(lExtensions, QStringLiteral(".some"), 999, 1);
  // Replaces the array from SetUp, so ".txt", ".jpg" and the rest play no part in this test.
  fFolder->SetExtensions(lExtensions);
  // The older folder has no extension statistics, so each change equals the current count: +1234
  // and +999.
  fRoot->SetCounterpart(fFolder->GetFullPath(), NewFolder(QStringLiteral("data"))); // had nothing
  fRoot->SetState(RootStateValid | rsCompared);
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  const Ref<IMetaDataFormatter> lMany = RowOf(lRows, QStringLiteral(".many"));
  const Ref<IMetaDataFormatter> lSome = RowOf(lRows, QStringLiteral(".some"));
  ASSERT_TRUE(lMany && lSome);
  // The format asks for one decimal, but a number of files is shown whole, with a separator and
  // without a unit.
  EXPECT_EQ(fExtensionsModel->GetText(lMany, Own(vt_SizeChange), fFolder, cOneDecimal), QStringLiteral("+1,234"));
  EXPECT_EQ(fExtensionsModel->GetText(lSome, Own(vt_SizeChange), fFolder, cOneDecimal), QStringLiteral("+999"));
  fExtensionsModel->SetSortColumn(Own(vt_SizeChange), 1);
  // As texts the order would be the reverse, since "+1,234" comes before "+999" character by
  // character. The check holds only if Compare uses the numbers.
  EXPECT_GT(fExtensionsModel->Compare(lMany, lSome, fFolder), 0);
  EXPECT_LT(fExtensionsModel->Compare(lSome, lMany, fFolder), 0);
  EXPECT_EQ(fExtensionsModel->Compare(lMany, lMany, fFolder), 0);
}

TEST_F(StatisticsViewModels, ChangeRatiosAreOrderedByTheirNumberInAnyLocale)
{
  const TModelSettingsScope lScope(Settings());
  Compare();
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "12,5 %"
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  // Added after the rows were computed, and the text below must already include it: 1550 against
  // 1500 bytes is 50 / 1500, about 3.3 %. The test thus relies on a row reading its entry at the
  // time it is asked.
  AddFiles(fExtensions, QStringLiteral(".jpg"), 1, 50); // +3.3 %: a ratio with decimals
  fExtensionsModel->SetSortColumn(Own(vt_SizeChangePercent), 1);
  const Ref<IMetaDataFormatter> lJpeg = RowOf(lRows, QStringLiteral(".jpg"));
  const Ref<IMetaDataFormatter> lText = RowOf(lRows, QStringLiteral(".txt"));
  const Ref<IMetaDataFormatter> lOld = RowOf(lRows, QStringLiteral(".old"));
  EXPECT_EQ(fExtensionsModel->GetText(lJpeg, Own(vt_SizeChangePercent), fFolder, cOneDecimal),
            QStringLiteral("+3,3 %"));
  // By number the order is -100 % (".old"), +3.3 % (".jpg"), +200 % (".txt"). The decimal comma in
  // the German text must have no influence on it.
  EXPECT_LT(fExtensionsModel->Compare(lOld, lJpeg, fFolder), 0);
  EXPECT_LT(fExtensionsModel->Compare(lJpeg, lText, fFolder), 0);
  EXPECT_GT(fExtensionsModel->Compare(lText, lOld, fFolder), 0);
}

TEST_F(StatisticsViewModels, ClonesKeepTitleAndSortState)
{
  const TModelSettingsScope lScope(Settings());
  // The sort state is set before cloning, with values that differ from the initial ones, so a
  // clone that merely started afresh would fail.
  fExtensionsModel->SetSortColumn(Own(vt_Size), -1);
  const Ref<IViewModelProvider<IHierarchicalElement>> lClone = fExtensionsModel->Clone();
  ASSERT_TRUE(Supports<TExtensionsViewModelProvider>(lClone));
  // The cast gives both pointers the same interface type; that way the comparison really tells
  // whether Clone made a second object.
  EXPECT_NE(lClone.get(), static_cast<IViewModelProvider<IHierarchicalElement>*>(fExtensionsModel.get()));
  EXPECT_EQ(lClone->GetSortColumn(), Own(vt_Size));
  EXPECT_EQ(lClone->GetSortDirection(), -1);
  EXPECT_EQ(Supports<IHasTitle>(lClone)->GetTitle(ms_UnSpecified), QStringLiteral("Extensions"));
  const Ref<IViewModelProvider<IHierarchicalElement>> lUsers = fUsersModel->Clone();
  ASSERT_TRUE(Supports<TUsersViewModelProvider>(lUsers));
  // The users model was never given a sort column, so its clone shows the initial state: column
  // vt_Name and direction 0, which means unsorted.
  EXPECT_EQ(lUsers->GetSortDirection(), 0);
  EXPECT_EQ(lUsers->GetSortColumn(), Own(vt_Name));
}

TEST_F(StatisticsViewModels, FoldersWithoutStatisticsAndElementsWithoutArrays)
{
  const TModelSettingsScope lScope(Settings());
  // Neither SetExtensions nor SetUsers is called for this folder. Missing statistics give an empty
  // list and a count of 0, unlike an element that cannot offer statistics at all, which raises an
  // error below.
  const Ref<TTestItem> lBare = NewFolder(QStringLiteral("bare"));
  EXPECT_TRUE(KeysOf(fExtensionsModel->ComputeViewModel(lBare)).isEmpty());
  bool lIncludes = false;
  EXPECT_EQ(fUsersModel->GetExportItemCount(lBare, TRecursionLevel::Full(), lIncludes), 0);

  // An element that offers no statistics at all.
  const Ref<TElementWithoutStatistics> lElement =
      Make<TElementWithoutStatistics>(htFolder, QStringLiteral("x"), nullptr, Ref<IHierarchicalRoot>(fRoot));
  // Checks the precondition first: if the test element did support the interface, the error
  // expected next would have another cause or not come at all.
  ASSERT_FALSE(Supports<IDistributionProvider>(lElement));
  // A root that keeps no comparison data.
  const Ref<TFolderlessRoot> lRoot = Make<TFolderlessRoot>();
  // The exception is caught by hand because its message is compared too. ADD_FAILURE covers the
  // case that the call returns normally; an exception of another type is not caught here and fails
  // the test.
  try {
    fExtensionsModel->ComputeViewModel(lElement);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOpException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("An element needs to implement IDistributionProvider to be used as "
                                               "base of a size array statistic."));
  }
  // A compared folder whose root keeps no comparison data.
  lRoot->SetState(RootStateValid | rsCompared);
  const Ref<TTestItem> lOrphan = Make<TTestItem>(htFolder, QStringLiteral("o"), nullptr, Ref<IHierarchicalRoot>(lRoot));
  // The folder needs statistics of its own, so that the check for IDistributionProvider passes and
  // the one for the root's comparison data is reached.
  lOrphan->SetExtensions(fExtensions);
  try {
    fExtensionsModel->ComputeViewModel(lOrphan);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOpException& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("We need the root to implement ICompareDataProvider to create compare information."));
  }
  // A compared folder the older scan did not have: everything it holds is new.
  fRoot->SetState(RootStateValid | rsCompared);
  // The root is marked as compared, but no counterpart was registered for this path. That is not
  // an error: the older sizes count as 0, so ".txt" changes by its full 300 bytes.
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  EXPECT_EQ(Sorted(KeysOf(lRows)), (QStringList{QStringLiteral("."), QStringLiteral(".jpg"), QStringLiteral(".txt")}));
  EXPECT_EQ(fExtensionsModel->GetValue(RowOf(lRows, QStringLiteral(".txt")), Own(vt_SizeChange), fFolder), 300);
}

// File type groups: "Text" (*.txt), "Images" (*.jpg), "Notes" (*.txt again), "Audio"
// (*.mp3) and the catch-all "Other" (*).
class GroupedExtensions : public StatisticsViewModels
{
protected:
  void SetUp() override
  {
    // The base fixture goes first; the groups are put in force after it and taken back before it
    // in TearDown.
    StatisticsViewModels::SetUp();
    Ref<TFileTypeGroups> lGroups = Make<TFileTypeGroups>();
    lGroups->Add(
        Make<TFileTypeGroup>(QStringLiteral("Text"), QStringLiteral("*.txt"), QStringLiteral("Text files"), QString()));
    lGroups->Add(
        Make<TFileTypeGroup>(QStringLiteral("Images"), QStringLiteral("*.jpg"), QStringLiteral("Pictures"), QString()));
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Notes"), QStringLiteral("*.txt"), QString(), QString()));
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Audio"), QStringLiteral("*.mp3"), QString(), QString()));
    // The pattern "*" would fit any key, but the rows show that this group receives just the keys
    // no other group takes, such as ".". Among the other groups a key is not taken by the first
    // match alone: ".txt" goes to both "Text" and "Notes".
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString()));
    // Held by pointer because the scope has to begin in SetUp and end in TearDown, beyond the life
    // of a local variable.
    fGroups = std::make_unique<TFileTypeGroupsScope>(lGroups);
  }
  void TearDown() override
  {
    fGroups.reset();
    StatisticsViewModels::TearDown();
  }

  static TModelSettings GroupedSettings()
  {
    TModelSettings lSettings = Settings();
    lSettings.GroupExtensionsByFileType = true;
    return lSettings;
  }

  // The keys of a group row's members.
  static QStringList MembersOf(const Ref<IMetaDataFormatter>& pGroup)
  {
    // The list stays empty both for a group without members and for a row that is no parent, so
    // tests that need the difference check the row separately.
    QStringList lKeys;
    if (const Ref<IParent<Ref<IBasicSizeData>>> lParent = Supports<IParent<Ref<IBasicSizeData>>>(pGroup))
      for (const Ref<IBasicSizeData>& lMember : lParent->GetChildList()->ToArray())
        lKeys.append(lMember->GetFormattedString(Own(vt_Name)));
    return lKeys;
  }

  std::unique_ptr<TFileTypeGroupsScope> fGroups;
};

TEST_F(GroupedExtensions, RowsAreTheGroupsWithTheirExtensions)
{
  const TModelSettingsScope lScope(GroupedSettings());
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  // "Audio" is missing because the folder has no ".mp3" files: a group without entries gets no row
  // unless a filter asks for it.
  EXPECT_EQ(Sorted(KeysOf(lRows)), (QStringList{QStringLiteral("Images"), QStringLiteral("Notes"),
                                                QStringLiteral("Other"), QStringLiteral("Text")}));
  // The shares add up to 110 %, not 100 %: the 300 bytes of ".txt" count in full in "Text" and
  // again in "Notes". An empty file type is expected where the group was made without a
  // description.
  const struct
  {
    const char* Group;
    QStringList Members;
    int64_t Size;
    QString FileType;
    QString Percent;
  } lCases[] = {
      {"Text", {QStringLiteral(".txt")}, 300, QStringLiteral("Text files"), QStringLiteral("10.0 %")},
      {"Notes", {QStringLiteral(".txt")}, 300, QString(), QStringLiteral("10.0 %")},
      {"Images", {QStringLiteral(".jpg")}, 1500, QStringLiteral("Pictures"), QStringLiteral("50.0 %")},
      {"Other", {QStringLiteral(".")}, 1200, QString(), QStringLiteral("40.0 %")},
  };
  for (const auto& lCase : lCases) {
    const Ref<IMetaDataFormatter> lGroup = RowOf(lRows, QString::fromLatin1(lCase.Group));
    ASSERT_TRUE(lGroup) << lCase.Group;
    EXPECT_TRUE(TAssocSizeArrayViewModelProvider::IsGroupRow(lGroup));
    EXPECT_EQ(MembersOf(lGroup), lCase.Members) << lCase.Group;
    EXPECT_EQ(fExtensionsModel->GetValue(lGroup, Own(vt_Size), fFolder), lCase.Size) << lCase.Group;
    EXPECT_EQ(fExtensionsModel->GetText(lGroup, Own(vt_FileType), fFolder, cPlain), lCase.FileType);
    EXPECT_EQ(fExtensionsModel->GetText(lGroup, Own(vt_Percent), fFolder, cOneDecimal), lCase.Percent);
    TCustomStyleSettings lStyle;
    fExtensionsModel->GetStyleSettings(lGroup, Own(vt_Name), fFolder, lStyle);
    // Group rows are bold without any filter being set, unlike entry rows, where bold marks the
    // filtered key.
    EXPECT_TRUE(lStyle.FontStyle.Contains(fsBold)) << lCase.Group;
  }
  // ".txt" belongs to two groups as two distinct objects.
  const auto lFirstMember = [&](const char* pGroup) {
    // Takes for granted that the group has a row and at least one member; the loop above has
    // checked both for the groups used here.
    return Supports<IParent<Ref<IBasicSizeData>>>(RowOf(lRows, QString::fromLatin1(pGroup)))
        ->GetChildList()
        ->GetItem(0);
  };
  EXPECT_NE(lFirstMember("Text").get(), lFirstMember("Notes").get());
  EXPECT_EQ(lFirstMember("Notes")->GetSize(), 300);
  // Entry rows of a group: the texts of the entries.
  EXPECT_EQ(fExtensionsModel->GetText(lFirstMember("Other"), Own(vt_Name), fFolder, cPlain), QStringLiteral("(none)"));
}

TEST_F(GroupedExtensions, FilteredKeysWithoutFilesGetEmptyRows)
{
  {
    // Each case has its own block, so the first settings are given up before the second ones take
    // effect.
    TModelSettings lSettings = GroupedSettings();
    lSettings.FilteredViewType = ExtensionFilter(0); // ".mp3"
    const TModelSettingsScope lScope(std::move(lSettings));
    const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
    const Ref<IMetaDataFormatter> lAudio = RowOf(lRows, QStringLiteral("Audio"));
    ASSERT_TRUE(lAudio);
    // The filtered extension is placed in the group whose pattern fits it, as an empty member, and
    // that brings the otherwise missing "Audio" row into the list.
    EXPECT_EQ(MembersOf(lAudio), QStringList{QStringLiteral(".mp3")});
    EXPECT_EQ(lAudio->GetPlainValue(Own(vt_Size)), 0);
  }
  {
    TModelSettings lSettings = GroupedSettings();
    // Index 3 of cMappedKeys, read as a group name through the group format id.
    lSettings.FilteredViewType = TShellColumnId(FileTypeGroupColumnsFormatId, 3); // "Video": no such group
    const TModelSettingsScope lScope(std::move(lSettings));
    const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
    const Ref<IMetaDataFormatter> lVideo = RowOf(lRows, QStringLiteral("Video"));
    ASSERT_TRUE(lVideo);
    // No group of that name is defined, so there is neither a pattern to collect members nor a
    // description; the row exists because of the filter alone.
    EXPECT_TRUE(MembersOf(lVideo).isEmpty());
    EXPECT_EQ(fExtensionsModel->GetText(lVideo, Own(vt_Description), fFolder, cPlain), QString());
    EXPECT_EQ(KeysOf(lRows).count(QStringLiteral("Video")), 1);
  }
}

TEST_F(GroupedExtensions, GroupChangesSumTheirExtensions)
{
  const TModelSettingsScope lScope(GroupedSettings());
  Compare();
  const Ref<IViewModelRows> lRows = fExtensionsModel->ComputeViewModel(fFolder);
  // ".old" exists only in the compared scan: the catch-all group lists it with "." .
  const Ref<IMetaDataFormatter> lOther = RowOf(lRows, QStringLiteral("Other"));
  ASSERT_TRUE(lOther);
  EXPECT_EQ(Sorted(MembersOf(lOther)), (QStringList{QStringLiteral("."), QStringLiteral(".old")}));
  // A group's change is the sum over its members, including those that exist in just one scan:
  // "Other" went from 50 bytes (".old") to 1200 ("."), which makes +1150.
  const struct
  {
    const char* Group;
    QString Change;
    int64_t Value;
  } lCases[] = {
      {"Text", QStringLiteral("+200"), 200},
      {"Notes", QStringLiteral("+200"), 200},
      {"Images", QStringLiteral("0"), 0},
      {"Other", QStringLiteral("+1150"), 1150}, // + 1200 new, - 50 gone
  };
  for (const auto& lCase : lCases) {
    const Ref<IMetaDataFormatter> lGroup = RowOf(lRows, QString::fromLatin1(lCase.Group));
    ASSERT_TRUE(lGroup) << lCase.Group;
    EXPECT_EQ(fExtensionsModel->GetText(lGroup, Own(vt_SizeChange), fFolder, cPlain), lCase.Change) << lCase.Group;
    EXPECT_EQ(fExtensionsModel->GetValue(lGroup, Own(vt_SizeChange), fFolder), lCase.Value) << lCase.Group;
  }
  EXPECT_EQ(fExtensionsModel->GetText(RowOf(lRows, QStringLiteral("Other")), Own(vt_SizeChange), fFolder,
                                      TSizeFormat::Create(suByte, 0, iuSizeValues)),
            QStringLiteral("+1,150 Bytes"));
  // The ratio of a group is formed from its summed sizes: "Text" grew from 100 to 300 bytes, so
  // +200 on 100.
  EXPECT_EQ(
      fExtensionsModel->GetText(RowOf(lRows, QStringLiteral("Text")), Own(vt_SizeChangePercent), fFolder, cOneDecimal),
      QStringLiteral("+200.0 %"));
  // A group row without a current object shows nothing.
  EXPECT_EQ(fExtensionsModel->GetText(lOther, Own(vt_Size), nullptr, cPlain), QString());
  // The value falls back to 0 where the text is empty, just as for a change that was not compared.
  EXPECT_EQ(fExtensionsModel->GetValue(lOther, Own(vt_Size), nullptr), 0);
}

TEST_F(GroupedExtensions, GroupingOffListsTheEntries)
{
  // The groups from SetUp are still in force; the setting alone decides that the plain entries are
  // listed instead of group rows.
  const TModelSettingsScope lScope(Settings());
  EXPECT_EQ(Sorted(KeysOf(fExtensionsModel->ComputeViewModel(fFolder))),
            (QStringList{QStringLiteral("."), QStringLiteral(".jpg"), QStringLiteral(".txt")}));
}

} // namespace
