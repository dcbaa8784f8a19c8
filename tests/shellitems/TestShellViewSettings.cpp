// What folder views remember: every value of the view-state bags written and read back by a
// new settings object, the stored forms, the shared bag of plain folders, the in-memory
// kinds, and stored data that is short or wrong.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.ViewStateBags.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ViewSettings.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Fixture for tests that write through a settings object and then look at the result twice:
// through a second settings object, and through the raw bag that FolderBag opens beside it. Folder
// and PerSpecialFolderBag supply the items and the shared-bag variant. The tests rely on a fresh
// folder having nothing stored, since several expect an icon size of 0 before the first write.
class ShellViewSettingsTest : public ::testing::Test
{
protected:
  // The bag the settings of a folder were written into (the Generic template's).
  std::unique_ptr<TViewStatePropertyBag> FolderBag(const QString& pPath) const
  {
    // A failed open is reported with EXPECT, because ASSERT returns without a value and cannot be
    // used in a function that returns one. The caller then gets whatever Open left in the pointer.
    std::unique_ptr<TViewStatePropertyBag> lBag;
    EXPECT_EQ(
        TViewStatePropertyBag::Open(pPath, S("Shell\\{5C4F28B5-F869-4E84-8E60-F11DB97C5CC7}"), SHGVSPB_FOLDER, &lBag),
        0u);
    return lBag;
  }
  // Builds an item from a name below the temporary folder and a given kind. The folder itself is
  // not created here, so the tests depend on path and kind alone.
  Ref<IItemIdList> Folder(const char* pName, TQivShellFolder pKind = SF_FILESYSTEMFOLDER) const
  {
    return TestItem(fFolders.path() + QLatin1Char('/') + S(pName), pKind);
  }
  // The callback turns a path into an item. With the flag set, plain folders are redirected to one
  // common folder, and that folder's item has to be made from its path.
  static Ref<TQivViewSettingsPropertyBag> PerSpecialFolderBag()
  {
    return Make<TQivViewSettingsPropertyBag>(true, [](const QString& pPath) { return TestItem(pPath); });
  }

  QTemporaryDir fFolders;

  TRegistryTestFolder fRegistry{false};
};

TEST_F(ShellViewSettingsTest, EveryValueComesBackInANewSettingsObject)
{
  // The inner block drops the writing object before the reading one opens the same folder, so the
  // values below have to come out of the stored bag.
  const Ref<IItemIdList> lFolder = Folder("music");
  {
    const Ref<TQivViewSettingsPropertyBag> lSettings = Make<TQivViewSettingsPropertyBag>(false);
    ASSERT_TRUE(lSettings->Open(lFolder, QString()));
    EXPECT_EQ(lSettings->Name(), S("Shell"));
    // A folder without a sort value opens sorted by name, ascending, and keeps that.
    EXPECT_EQ(lSettings->GetSortColumn(), (SORTCOLUMN{TShellColumns::Name(), 1}));
    EXPECT_EQ(lSettings->GetViewMode(), fvmDetails);
    // From here on the values differ from what an untouched folder returns (icon size 0, view mode
    // details, sort by name ascending), so a lost write cannot pass for a default.
    lSettings->SetFolderFlags(0x41);
    lSettings->SetGroupBy(TShellColumns::ElementType());
    lSettings->SetGroupByDirection(true);
    lSettings->SetGroupView(true);
    lSettings->SetIconSize(48);
    lSettings->SetViewMode(fvmTiles);
    lSettings->SetSortColumnId(TShellColumns::Size());
    lSettings->SetSortDirection(-1);
    TColumnInfoArray lColumns = lSettings->ReadColumnInfo();
    ASSERT_EQ(lColumns.size(), 4);
    // The default columns are name, date, type and size. This drops size, and index 1 on the next
    // line is the date column.
    lColumns.removeLast();
    lColumns[1].fWidth = 222;
    lSettings->WriteColumnInfo(lColumns);
  }
  const Ref<TQivViewSettingsPropertyBag> lSettings = Make<TQivViewSettingsPropertyBag>(false);
  ASSERT_TRUE(lSettings->Open(lFolder, QString()));
  EXPECT_EQ(lSettings->GetFolderFlags(), 0x41);
  EXPECT_EQ(lSettings->GetGroupBy(), TShellColumns::ElementType());
  EXPECT_TRUE(lSettings->GetGroupByDirection());
  EXPECT_TRUE(lSettings->GetGroupView());
  EXPECT_EQ(lSettings->GetIconSize(), 48);
  EXPECT_EQ(lSettings->GetViewMode(), fvmTiles);
  EXPECT_EQ(lSettings->GetSortColumnId(), TShellColumns::Size());
  EXPECT_EQ(lSettings->GetSortDirection(), -1);
  const TColumnInfoArray lColumns = lSettings->ReadColumnInfo();
  ASSERT_EQ(lColumns.size(), 3);
  EXPECT_EQ(lColumns[0].fShellColumn, TShellColumns::Name());
  EXPECT_EQ(lColumns[1].fShellColumn, TShellColumns::WriteTime());
  EXPECT_EQ(lColumns[1].fWidth, 222u);
  EXPECT_EQ(lColumns[1].fTitle, S("Date modified"));

  // The stored forms: three columns are 24 + 3 x 24 bytes, the sort value one record.
  const auto lBag = FolderBag(lFolder->Path());
  ASSERT_TRUE(lBag);
  const QByteArray lColInfo = lBag->ReadStream(S("ColInfo")).value_or(QByteArray());
  EXPECT_EQ(lColInfo.size(), 96);
  EXPECT_EQ(qFromLittleEndian<std::uint32_t>(lColInfo.constData()), 0xFDDFDFFDu);
  // The column count sits at offset 16 of the 24-byte header, little-endian. The test of wrong
  // data patches the same place.
  EXPECT_EQ(qFromLittleEndian<std::uint32_t>(lColInfo.constData() + 16), 3u);
  // A four-byte record count followed by one 24-byte sort record.
  EXPECT_EQ(lBag->ReadStream(S("Sort")).value_or(QByteArray()).size(), 4 + 24);
  EXPECT_EQ(lBag->ReadString(S("GroupByKey:FMTID")), TShellColumns::Fmt_ShellDetails.ToString());
  // Another folder has its own bag.
  const Ref<TQivViewSettingsPropertyBag> lOther = Make<TQivViewSettingsPropertyBag>(false);
  ASSERT_TRUE(lOther->Open(Folder("other"), QString()));
  // 0 is what a missing icon size reads as, so the 48 written for "music" did not reach this
  // folder.
  EXPECT_EQ(lOther->GetIconSize(), 0);
}

TEST_F(ShellViewSettingsTest, ViewModesAreStoredAsTheTableSays)
{
  // One row gives the mode set, the two integers expected in the bag, and the mode read back.
  // Large and small icons share logical mode 3, so only the "Mode" value tells them apart. The
  // default mode is stored as -1 in both and comes back as large icons.
  struct TCase
  {
    TQivFolderViewMode Mode;
    int Stored;
    int Logical;
    TQivFolderViewMode ReadBack;
  };
  const TCase lCases[] = {
      {fvmLargeIcons, 1, 3, fvmLargeIcons}, {fvmSmallIcons, 2, 3, fvmSmallIcons},  {fvmList, 3, 4, fvmList},
      {fvmDetails, 4, 1, fvmDetails},       {fvmThumbnails, 5, -1, fvmThumbnails}, {fvmTiles, 6, 2, fvmTiles},
      {fvmContent, 8, 5, fvmContent},       {fvmDefault, -1, -1, fvmLargeIcons},
  };
  const Ref<IItemIdList> lFolder = Folder("modes");
  const Ref<TQivViewSettingsPropertyBag> lSettings = Make<TQivViewSettingsPropertyBag>(false);
  ASSERT_TRUE(lSettings->Open(lFolder, QString()));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(EnumValueName(lCase.Mode).toStdString());
    lSettings->SetViewMode(lCase.Mode);
    // The bag is opened anew for each row, while the settings object stays the same and overwrites
    // the previous row's values.
    const auto lBag = FolderBag(lFolder->Path());
    EXPECT_EQ(lBag->ReadInteger(S("Mode")), lCase.Stored);
    EXPECT_EQ(lBag->ReadInteger(S("LogicalViewMode")), lCase.Logical);
    // Only the presence of this string is checked, not its content.
    EXPECT_TRUE(lBag->ReadString(S("Vid")).has_value());
    EXPECT_EQ(lSettings->GetViewMode(), lCase.ReadBack);
  }
  // The thumbnail strip (7) reads as large icons.
  FolderBag(lFolder->Path())->WriteInteger(S("Mode"), 7);
  EXPECT_EQ(lSettings->GetViewMode(), fvmLargeIcons);
}

TEST_F(ShellViewSettingsTest, PlainFoldersShareOneBagWhileSpecialFoldersKeepTheirOwn)
{
  {
    const Ref<TQivViewSettingsPropertyBag> lSettings = PerSpecialFolderBag();
    ASSERT_TRUE(lSettings->Open(Folder("one"), QString()));
    // Opening another folder on the same object switches the bag it writes to: this 32 goes to the
    // shared bag, the 96 below to that of the special folder.
    lSettings->SetIconSize(32);
    ASSERT_TRUE(lSettings->Open(Folder("documents", SF_PERSONAL), QString()));
    lSettings->SetIconSize(96);
  }
  const Ref<TQivViewSettingsPropertyBag> lSettings = PerSpecialFolderBag();
  ASSERT_TRUE(lSettings->Open(Folder("two"), QString()));
  EXPECT_EQ(lSettings->GetIconSize(), 32);
  // After a plain folder is opened, the object reports the folder whose bag it uses, here the
  // temporary path, and not "two".
  EXPECT_EQ(lSettings->FolderIdList()->Path(), QDir::tempPath());
  ASSERT_TRUE(lSettings->Open(Folder("documents", SF_PERSONAL), QString()));
  EXPECT_EQ(lSettings->GetIconSize(), 96);
  // A folder without a path has a bag of its own.
  ASSERT_TRUE(lSettings->Open(TestItem(QString(), SF_DRIVES), QString()));
  EXPECT_EQ(lSettings->GetIconSize(), 0);
  lSettings->SetIconSize(16);
  const Ref<TQivViewSettingsPropertyBag> lComputer = PerSpecialFolderBag();
  ASSERT_TRUE(lComputer->Open(TestItem(QString(), SF_DRIVES), QString()));
  EXPECT_EQ(lComputer->GetIconSize(), 16);
  // Without the shared bag each plain folder is on its own.
  const Ref<TQivViewSettingsPropertyBag> lOwn = Make<TQivViewSettingsPropertyBag>(false);
  ASSERT_TRUE(lOwn->Open(Folder("two"), QString()));
  // The 32 read for "two" above came from the shared bag; its own bag is still empty.
  EXPECT_EQ(lOwn->GetIconSize(), 0);
}

TEST_F(ShellViewSettingsTest, ShortOrWrongStoredDataAndWritesWithoutABag)
{
  const Ref<IItemIdList> lFolder = Folder("short");
  const Ref<TQivViewSettingsPropertyBag> lSettings = Make<TQivViewSettingsPropertyBag>(false);
  // Written as try and catch because EXPECT_THROW checks only the exception's type, and the
  // message matters here too.
  try {
    lSettings->SetIconSize(1);
    ADD_FAILURE() << "wrote without a bag";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), S("Cannot write settings: No property bag was opened yet"));
  }
  ASSERT_TRUE(lSettings->Open(lFolder, QString()));
  EXPECT_THROW(lSettings->SetSortDirection(0), EArgumentException);
  // Direction 0 is refused by SetSortDirection, but inside a whole sort column it is accepted and
  // reads back as ascending, 1.
  lSettings->SetSortColumn(SORTCOLUMN{TShellColumns::Size(), 0});
  EXPECT_EQ(lSettings->GetSortDirection(), 1);

  const auto lBag = FolderBag(lFolder->Path());
  // A sort stream that promises more records than it holds gives the default.
  QByteArray lSort = lBag->ReadStream(S("Sort")).value();
  // The stream holds one record in 4 + 24 = 28 bytes; a count of 2 would need 52.
  qToLittleEndian<std::uint32_t>(2, lSort.data());
  lBag->WriteStream(S("Sort"), lSort);
  // The bag was changed behind the open settings object, so the getter must read the stored stream
  // again and not answer from the column set above.
  EXPECT_FALSE(lSettings->GetSortColumnId().IsValid());
  // A column layout shorter than its count is an error, as is a count beyond any folder's.
  QByteArray lColInfo = TQivViewSettingsPropertyBag::ColumnInfoStream(lSettings->ReadColumnInfo());
  // Four default columns take 24 + 4 x 24 = 120 bytes, so this stores 119. left() returns a copy,
  // and lColInfo keeps its full length for the next case.
  lBag->WriteStream(S("ColInfo"), lColInfo.left(lColInfo.size() - 1));
  EXPECT_THROW(lSettings->ReadColumnInfo(), ENavloraError);
  // The length this count calls for, 24 x (0x7FFFFFFF + 1), is a multiple of 2^32. Computed in 32
  // bits it would wrap to 0 and a length check would let it through.
  qToLittleEndian<std::uint32_t>(0x7FFFFFFF, lColInfo.data() + 16);
  lBag->WriteStream(S("ColInfo"), lColInfo);
  EXPECT_THROW(lSettings->ReadColumnInfo(), ENavloraError);
  // A value of another type reads as missing.
  lBag->WriteString(S("IconSize"), S("48"));
  // The text "48" is not converted to a number; the result is the same 0 as for no value.
  EXPECT_EQ(lSettings->GetIconSize(), 0);
}

TEST_F(ShellViewSettingsTest, StoredColumnsComeBackWithTheFoldersFirstColumnFirst)
{
  const Ref<TQivViewSettingsPropertyBag> lSettings = Make<TQivViewSettingsPropertyBag>(false);
  ASSERT_TRUE(lSettings->Open(Folder("order"), QString()));
  TColumnInfoArray lColumns = lSettings->ReadColumnInfo();
  ASSERT_EQ(lColumns.size(), 4);
  lColumns.move(0, 2); // date, type, name, size
  lSettings->WriteColumnInfo(lColumns);
  const TColumnInfoArray lRead = lSettings->ReadColumnInfo();
  ASSERT_EQ(lRead.size(), 4);
  // Name was stored third but is moved to the front; date, type and size keep their order among
  // themselves.
  EXPECT_EQ(lRead[0].fShellColumn, TShellColumns::Name());
  EXPECT_EQ(lRead[1].fShellColumn, TShellColumns::WriteTime());
  EXPECT_EQ(lRead[2].fShellColumn, TShellColumns::ElementType());
  EXPECT_EQ(lRead[3].fShellColumn, TShellColumns::Size());
}

TEST_F(ShellViewSettingsTest, InMemorySettingsPerKindOfFolder)
{
  const Ref<TNoPersistViewSettings> lNone = Make<TNoPersistViewSettings>();
  EXPECT_FALSE(lNone->Open(nullptr, QString()));
  ASSERT_TRUE(lNone->Open(Folder("a"), QString()));
  EXPECT_EQ(lNone->GetSortColumn(), (SORTCOLUMN{TShellColumns::Name(), 1}));
  // Unlike the stored settings, which start in details, these leave the view mode at its default.
  EXPECT_EQ(lNone->GetViewMode(), fvmDefault);

  // A single object is used to the end, as its values live in memory. They are kept by kind of
  // folder and not by path, so "other docs" later finds what was set for "docs".
  const Ref<TPerSpecialFolderViewSettings> lKinds = Make<TPerSpecialFolderViewSettings>();
  ASSERT_TRUE(lKinds->Open(Folder("docs", SF_PERSONAL), QString()));
  lKinds->SetSortColumnId(TShellColumns::Size());
  TColumnInfoArray lColumns = lKinds->ReadColumnInfo();
  lColumns.removeLast();
  lKinds->WriteColumnInfo(lColumns);
  // A ZIP file sorts by its own remembered column.
  ASSERT_TRUE(lKinds->Open(Folder("archive.Zip", SF_PERSONAL), QString()));
  // Still the default: the sort column set for the personal folder does not carry over, although
  // this item was given the same special kind. The extension decides first.
  EXPECT_EQ(lKinds->GetSortColumnId(), TShellColumns::Name());
  lKinds->SetSortColumnId(TShellColumns::WriteTime());
  ASSERT_TRUE(lKinds->Open(Folder("other docs", SF_PERSONAL), QString()));
  EXPECT_EQ(lKinds->GetSortColumnId(), TShellColumns::Size());
  // The shortened column list survived the opening of the ZIP file in between.
  EXPECT_EQ(lKinds->ReadColumnInfo().size(), 3);
  ASSERT_TRUE(lKinds->Open(Folder("archive.zip"), QString()));
  // The extension is matched without regard to case, and the ZIP's column is found again even
  // though this item is a plain file system one.
  EXPECT_EQ(lKinds->GetSortColumnId(), TShellColumns::WriteTime());
}

} // namespace
