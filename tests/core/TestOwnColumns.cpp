// The program's own columns: identity, persisted names, captions, descriptions and the
// helpers on column ids.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One expected row per own column. The texts are plain literals, turned into QString with S()
// where they are compared.
struct TExpectedColumn
{
  // Must equal the row's index in the table, as TableCoversEveryColumnInOrder checks.
  TViewType ViewType;
  // GetCanonicalName must return this spelling exactly, while TryParse must also accept it in
  // upper case.
  const char* Name;
  const char* ShortCaption;
  // An empty text means the column has no long caption of its own, and the short one is expected
  // in its place. It must not be nullptr, because its first character is read to decide this.
  const char* LongCaption;
  uint32_t Width;
  TAlignment Alignment;
};

// Every own column as users and files see it.
const TExpectedColumn cExpectedColumns[] = {
    {vt_Name, "Name", "Name", "", 150, taLeftJustify},
    {vt_DisplayPath, "DisplayPath", "Path", "", 280, taLeftJustify},
    {vt_Size, "Size", "Size", "Real Size", 85, taRightJustify},
    {vt_Allocated, "Allocated", "Allocated", "Allocated Space", 85, taRightJustify},
    {vt_Percent, "Percent", "% of Parent", "", 85, taCenter},
    {vt_Wasted, "Wasted", "Wasted", "Wasted Space", 85, taRightJustify},
    {vt_CDSize, "CDSize", "Optical media size", "", 85, taRightJustify},
    {vt_Files, "Files", "Files", "", 55, taRightJustify},
    {vt_Folders, "Folders", "Folders", "", 55, taRightJustify},
    {vt_LastChange, "LastChange", "Last Modified", "Last Modified Date", 100, taLeftJustify},
    {vt_LastAccess, "LastAccess", "Last Accessed", "Last Accessed Date", 100, taLeftJustify},
    {vt_CreationDate, "CreationDate", "Creation Date", "", 100, taLeftJustify},
    {vt_Owner, "Owner", "Owner", "", 125, taLeftJustify},
    {vt_Attributes, "Attributes", "Attributes", "", 70, taLeftJustify},
    {vt_FileType, "FileType", "Type", "", 140, taLeftJustify},
    {vt_Extension, "Extension", "File Extension", "", 80, taLeftJustify},
    {vt_DisplayPathWithoutName, "DisplayPathWithoutName", "Folder Path", "Path (Without Name)", 280, taLeftJustify},
    {vt_CompressionRate, "CompressionRate", "Compression Rate", "", 60, taCenter},
    {vt_Permissions, "Permissions", "Permissions", "", 500, taLeftJustify},
    {vt_DirLevel, "DirLevel", "Dir Level (Relative)", "", 55, taRightJustify},
    {vt_AverageFileSize, "AverageFileSize", "Avg. File Size", "", 85, taRightJustify},
    {vt_Version, "Version", "File Version", "", 115, taLeftJustify},
    {vt_Error, "Error", "Error", "", 280, taLeftJustify},
    {vt_Annotation, "Annotation", "Annotation", "", 180, taLeftJustify},
    {vt_Title, "Title", "Title", "", 180, taLeftJustify},
    {vt_CurrentDate, "CurrentDate", "Current Date", "", 100, taLeftJustify},
    {vt_Hardlinks, "Hardlinks", "Hardlinks", "", 85, taRightJustify},
    {vt_ADS, "ADS", "Alternate Data Streams", "", 85, taRightJustify},
    {vt_MD5, "MD5", "MD5 Checksum", "", 125, taLeftJustify},
    {vt_UserFullName, "UserFullName", "Full User Name", "", 180, taLeftJustify},
    {vt_UserComment, "UserComment", "User Comment", "", 180, taLeftJustify},
    {vt_OfficeAuthor, "OfficeAuthor", "Author", "", 180, taLeftJustify},
    {vt_OfficeLastSaveDate, "OfficeLastSaveDate", "Last Save Date", "", 100, taLeftJustify},
    {vt_SizeChange, "SizeChange", "Growth", "", 90, taRightJustify},
    {vt_SizeChangePercent, "SizeChangePercent", "% Growth", "", 90, taRightJustify},
    {vt_SizeChangeLastWeek, "SizeChangeLastWeek", "Growth last Week", "", 90, taRightJustify},
    {vt_SizeChangeLastMonth, "SizeChangeLastMonth", "Growth last Month", "", 90, taRightJustify},
    {vt_PathLength, "PathLength", "Path Length", "", 100, taRightJustify},
    {vt_SHA256, "SHA256", "SHA256 Checksum", "", 180, taLeftJustify},
    {vt_InheritPermissions, "InheritPermissions", "Inherited Permissions", "", 400, taLeftJustify},
    {vt_OwnPermissions, "OwnPermissions", "Own Permissions", "", 300, taLeftJustify},
    {vt_LinkTarget, "LinkTarget", "Link Target", "", 280, taLeftJustify},
    {vt_FilesChange, "FilesChange", "Files Increase", "", 55, taRightJustify},
    {vt_FRN, "FRN", "File Reference Number", "", 150, taRightJustify},
    {vt_UserQuotaUsage, "UserQuotaUsage", "Quota Usage", "", 150, taRightJustify},
    {vt_UserQuotaLimit, "UserQuotaLimit", "Quota Limit", "", 150, taRightJustify},
    {vt_LongHintText, "LongHintText", "Long Hint", "", 150, taRightJustify},
    {vt_Cost, "Cost", "Cost (Allocated)", "", 100, taRightJustify},
    {vt_Description, "Description", "Description", "", 150, taLeftJustify},
    {vt_OwnerSID, "OwnerSID", "Owner SID", "", 150, taRightJustify},
    {vt_EffectiveFullPath, "EffectiveFullPath", "Effective Path", "", 150, taRightJustify},
    {vt_DirLevelAbsolute, "DirLevelAbsolute", "Dir Level", "", 150, taRightJustify},
    {vt_MatchReason, "MatchReason", "Match reason", "", 150, taRightJustify},
    {vt_NameWithoutExtension, "NameWithoutExtension", "Name without Extension", "", 150, taLeftJustify},
    {vt_VersionCount, "VersionCount", "Number of Versions", "", 150, taRightJustify},
    {vt_ProtocolPrefix, "ProtocolPrefix", "Protocol prefix", "", 150, taRightJustify},
    {vt_LocalPathOnRemoteSystem, "LocalPathOnRemoteSystem", "Local path on remote system", "", 150, taLeftJustify},
    {vt_FullPath, "FullPath", "Path (encoded)", "", 280, taLeftJustify},
    {vt_PathWithoutName, "PathWithoutName", "Folder Path (encoded)", "", 280, taLeftJustify},
    {vt_ErrorCode, "ErrorCode", "Error Code", "", 55, taRightJustify},
    {vt_ObjectID, "ObjectID", "Object ID", "", 150, taRightJustify},
    {vt_ImageIndex, "ImageIndex", "Image Index", "", 150, taRightJustify},
    {vt_PathDelimiter, "PathDelimiter", "Path Delimiter", "", 150, taRightJustify},
    {vt_GroupID, "GroupID", "Group ID", "", 150, taRightJustify},
    {vt_NameLength, "NameLength", "Name length", "", 150, taRightJustify},
    {vt_SimilarFilename, "SimilarFilename", "Similar Filename", "", 150, taRightJustify},
};

// Ties the table to the enumeration: a column that is added, removed or moved in TViewType without
// the same change here fails in this test.
TEST(OwnColumns, TableCoversEveryColumnInOrder)
{
  // Has to be an ASSERT: the loop below runs to ViewTypeCount and would read past the end of a
  // shorter table. The table has 66 rows, for the ordinals 0 to 65.
  ASSERT_EQ(std::size(cExpectedColumns), size_t(ViewTypeCount));
  // The ordinal is also the property number inside the column id, so a shifted row would mean a
  // changed id. Size, for example, is the third row and must be 2.
  for (int i = 0; i < ViewTypeCount; ++i)
    EXPECT_EQ(int(cExpectedColumns[i].ViewType), i);
}

// Takes each row through a full circle: ordinal to column id, id to name and captions, and these
// texts back to an id through TryParse.
TEST(OwnColumns, EveryColumnPrintsParsesAndCaptions)
{
  for (const TExpectedColumn& lExpected : cExpectedColumns) {
    // All rows share the same checks, so the trace is what tells which column a failure belongs
    // to.
    SCOPED_TRACE(lExpected.Name);
    const TShellColumnId lColumn = Own(lExpected.ViewType);
    // An own column is the pair of ViewTypeFormatId and the ordinal. IsViewType and AsViewType
    // below are the way back from that pair.
    EXPECT_EQ(lColumn.Column.fmtid, ViewTypeFormatId);
    EXPECT_EQ(lColumn.Column.pid, uint32_t(lExpected.ViewType));
    EXPECT_TRUE(TMetaDataHelper::IsViewType(lColumn));
    EXPECT_EQ(TMetaDataHelper::AsViewType(lColumn), lExpected.ViewType);

    EXPECT_EQ(TMetaDataHelper::GetCanonicalName(lColumn), S(lExpected.Name));
    EXPECT_EQ(TViewTypeHelper::GetCaption(lExpected.ViewType), S(lExpected.ShortCaption));
    // Asking for the long caption must not give an empty text: Size gives "Real Size", while Name,
    // which has no long caption, gives "Name" again.
    const QString lLong = *lExpected.LongCaption ? S(lExpected.LongCaption) : S(lExpected.ShortCaption);
    EXPECT_EQ(TViewTypeHelper::GetCaption(lExpected.ViewType, true), lLong);
    EXPECT_EQ(TMetaDataHelper::GetCaption(lColumn), S(lExpected.ShortCaption));

    // "Fullpath" is the old name of the display path, so "FullPath" reads back as that.
    const TShellColumnId lReadBack = lExpected.ViewType == vt_FullPath ? Own(vt_DisplayPath) : lColumn;
    // Reused by the four parses below. Each one is an ASSERT, so a failed parse ends the test and
    // no value left over from the parse before is compared.
    TShellColumnId lParsed;
    ASSERT_TRUE(TMetaDataHelper::TryParse(S(lExpected.Name), lParsed));
    EXPECT_EQ(lParsed, lReadBack);
    // Names are read without regard to case, and the exception for FullPath holds here too:
    // "FULLPATH" gives the display path.
    ASSERT_TRUE(TMetaDataHelper::TryParse(S(lExpected.Name).toUpper(), lParsed));
    EXPECT_EQ(lParsed, lReadBack);
    // Captions are compared with lColumn, not lReadBack: "Path (encoded)" does lead to
    // vt_FullPath, although its name does not. This also keeps the captions unique, since a
    // caption shared by two columns could come back as only one of them.
    ASSERT_TRUE(TMetaDataHelper::TryParse(S(lExpected.ShortCaption), lParsed));
    EXPECT_EQ(lParsed, lColumn);
    ASSERT_TRUE(TMetaDataHelper::TryParse(lLong, lParsed));
    EXPECT_EQ(lParsed, lColumn);

    // The description must agree with the single getters above and carry the column's own id, so
    // that a caller can get from the description back to the column.
    const TColumnInfo lInfo = TMetaDataHelper::GetColumnInfo(lColumn);
    EXPECT_EQ(lInfo.fTitle, S(lExpected.ShortCaption));
    EXPECT_EQ(lInfo.fWidth, lExpected.Width);
    EXPECT_EQ(lInfo.fAlignment, lExpected.Alignment);
    EXPECT_EQ(lInfo.fShellColumn, lColumn);
  }
}

// The last row of the table, SimilarFilename, has ordinal 65, so 66 is the first value without a
// column. It has to move up when a column is added. GetCaption raises here instead of returning an
// empty text.
TEST(OwnColumns, CaptionOfUnknownOrdinalRaises)
{
  EXPECT_THROW(TViewTypeHelper::GetCaption(static_cast<TViewType>(66)), EUnknownEnumException);
}

// Covers the mapping between own columns and Windows shell properties in both directions,
// including columns that have no partner on the other side.
TEST(OwnColumns, ShellColumns)
{
  EXPECT_EQ(TViewTypeHelper::ToShellColumn(vt_Size), TShellColumns::Size());
  // The expected id is given in three ways in this test: as a named constant, as a format id with
  // a property number, and by looking up its Windows name. All of them must lead to equal ids.
  EXPECT_EQ(TViewTypeHelper::ToShellColumn(vt_Allocated), TShellColumnId(TShellColumns::Fmt_Storage, 18));
  EXPECT_EQ(TViewTypeHelper::ToShellColumn(vt_Files), TShellColumnId::FromString(u"System.FileCount"));
  // The partner is the shell's Title property, so the names of the two sides can't be used to
  // guess the mapping.
  EXPECT_EQ(TViewTypeHelper::ToShellColumn(vt_Description), TShellColumns::Title());
  // An own column without a shell partner gives an invalid id and no exception, so callers have to
  // ask IsValid before they use the result.
  EXPECT_FALSE(TViewTypeHelper::ToShellColumn(vt_Wasted).IsValid());
  // This overload takes any column id: an own column is converted, and a column that already is a
  // shell property comes back unchanged.
  EXPECT_EQ(TMetaDataHelper::ToShellColumn(Own(vt_LastChange)), TShellColumns::WriteTime());
  EXPECT_EQ(TMetaDataHelper::ToShellColumn(TShellColumns::Owner()), TShellColumns::Owner());

  // Not initialised, so it may be read only after a successful call. The ASSERTs make sure of
  // that, and after the last, failing call it is not read.
  TViewType lViewType;
  // The shell's path belongs to the display path and not to vt_FullPath, in line with how the name
  // "FullPath" is parsed.
  ASSERT_TRUE(TViewTypeHelper::TryFromShellColumn(TShellColumns::Path(), lViewType));
  EXPECT_EQ(lViewType, vt_DisplayPath);
  ASSERT_TRUE(TViewTypeHelper::TryFromShellColumn(TShellColumns::ParentFolder(), lViewType));
  EXPECT_EQ(lViewType, vt_DisplayPathWithoutName);
  EXPECT_FALSE(TViewTypeHelper::TryFromShellColumn(TShellColumns::Keywords(), lViewType));
}

// Fixes which meaning wins when a text could name several columns. Changing the order of the
// lookups in TryParse changes how such texts are read.
TEST(OwnColumns, ParsingOrderAndSpecialNames)
{
  struct TCase
  {
    const char* Text;
    TShellColumnId Expected;
  };
  // Quotes around a name are dropped and case is ignored. Windows names don't all end at the same
  // kind of column: "system.filecount" and "System.Document.DateSaved" give own columns, while
  // "System.Size" stays the shell property and only "Size" means the own one.
  const TCase lCases[] = {
      {"Size", Own(vt_Size)},
      {"size", Own(vt_Size)},
      {"Real Size", Own(vt_Size)},
      {"\"Fullpath\"", Own(vt_DisplayPath)},
      {"FULLPATH", Own(vt_DisplayPath)},
      {"system.filecount", Own(vt_Files)},
      {"Qiv.ItemCount", ItemCountColumn},
      {"itemcount", ItemCountColumn},
      {"Qiv.ChildCount", ChildCountColumn},
      {"Author", Own(vt_OfficeAuthor)},  // the caption wins over the Windows name
      {"FileType", Own(vt_FileType)},    // the own name wins over the pattern column
      {"File Group", PatternColumn(56)}, // a pattern-target caption
      {"Cost (Allocated)", Own(vt_Cost)},
      {"Dir Level", Own(vt_DirLevelAbsolute)},
      {"System.Size", TShellColumns::Size()},
      {"DateModified", TShellColumns::WriteTime()},
      {"System.Document.DateSaved", Own(vt_OfficeLastSaveDate)},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    TShellColumnId lColumn;
    ASSERT_TRUE(TMetaDataHelper::TryParse(S(lCase.Text), lColumn));
    EXPECT_EQ(lColumn, lCase.Expected);
  }
  // Texts that name nothing, the empty one included, are answered with false and not with an
  // exception.
  TShellColumnId lColumn;
  EXPECT_FALSE(TMetaDataHelper::TryParse(QStringLiteral("No Such Column"), lColumn));
  EXPECT_FALSE(TMetaDataHelper::TryParse(QString(), lColumn));
}

TEST(OwnColumns, CanonicalNamesOfOtherColumns)
{
  // This name does not read back as the same column: TryParse gives the own column vt_FileType for
  // "FileType". The pattern column is reached through its caption, "File Group".
  EXPECT_EQ(TMetaDataHelper::GetCanonicalName(PatternColumn(56)), QStringLiteral("FileType"));
  EXPECT_EQ(TMetaDataHelper::GetCanonicalName(PatternColumn(58)), QStringLiteral("AnyParentFolderName"));
  EXPECT_EQ(TMetaDataHelper::GetCanonicalName(ChildCountColumn), QStringLiteral("Qiv.ChildCount"));
  EXPECT_EQ(TMetaDataHelper::GetCanonicalName(ItemCountColumn), QStringLiteral("Qiv.ItemCount"));
  // A shell property prints its full Windows name, which keeps it apart from the own column "Size"
  // when it is parsed again.
  EXPECT_EQ(TMetaDataHelper::GetCanonicalName(TShellColumns::Size()), QStringLiteral("System.Size"));
}

TEST(OwnColumns, CaptionsCategoriesAndSearchNamesOfOtherColumns)
{
  EXPECT_EQ(TMetaDataHelper::GetCaption(ChildCountColumn), QStringLiteral("Child item count"));
  EXPECT_EQ(TMetaDataHelper::GetCaption(ItemCountColumn), QStringLiteral("Items total"));
  EXPECT_EQ(TMetaDataHelper::GetCaption(PatternColumn(61)), QStringLiteral("File or Folder Name"));
  EXPECT_EQ(TMetaDataHelper::GetCaption(UserGroupColumn), QStringLiteral("User/Group"));

  struct TCase
  {
    TShellColumnId Column;
    const char* Category;
    const char* SearchName;
  };
  // "unknown" is the answer for a column without a search property. Search names are not unique,
  // as "parentlink" stands for both vt_FullPath and pattern column 58, so they can't be turned
  // back into one column. Their case matters in this comparison.
  const TCase lCases[] = {
      {Own(vt_Name), "Common", "filename"},
      {PatternColumn(56), "Common", "filetype"},
      {ItemCountColumn, "Common", "unknown"},
      {Own(vt_LastAccess), "Date and Time", "DisplayDate"},
      {Own(vt_CreationDate), "Date and Time", "created"},
      {Own(vt_LastChange), "Date and Time", "LastModifiedTime"},
      {Own(vt_SHA256), "Checksum", "unknown"},
      {Own(vt_InheritPermissions), "Permissions", "unknown"},
      {Own(vt_FullPath), "Others", "parentlink"},
      {PatternColumn(58), "Others", "parentlink"},
      {Own(vt_OfficeAuthor), "Others", "CreatedBy"},
      {PatternColumn(60), "Others", "body"},
      {TShellColumns::LastSavedBy(), "Others", "LastModifiedBy"},
      {TShellColumns::Photo_DateTaken(), "Others", "ImageDateCreated"},
      {TShellColumns::Keywords(), "Others", "keywords"},
      {Own(vt_Size), "Common", "size"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.SearchName);
    EXPECT_EQ(TMetaDataHelper::GetCategoryCaption(lCase.Column), S(lCase.Category));
    EXPECT_EQ(TMetaDataHelper::GetSearchPropertyName(lCase.Column), S(lCase.SearchName));
  }
}

TEST(OwnColumns, DescriptionsOfExtraAndForeignColumns)
{
  struct TCase
  {
    TShellColumnId Column;
    const char* Title;
    uint32_t Width;
    TAlignment Alignment;
  };
  // These columns are neither in TViewType nor in the table above, so their titles, widths and
  // alignments are pinned here.
  const TCase lCases[] = {
      {ChildCountColumn, "Child item count", 55, taRightJustify},
      {ItemCountColumn, "Items total", 55, taRightJustify},
      {UserGroupColumn, "User/Group", 160, taLeftJustify},
      {PermissionAddedColumn, "Permission added", 180, taLeftJustify},
      {PermissionRemovedColumn, "Permission removed", 180, taLeftJustify},
      {InheritanceColumn, "Inheritance", 80, taLeftJustify},
  };
  for (const TCase& lCase : lCases) {
    const TColumnInfo lInfo = TMetaDataHelper::GetColumnInfo(lCase.Column);
    EXPECT_EQ(lInfo.fTitle, S(lCase.Title));
    EXPECT_EQ(lInfo.fWidth, lCase.Width);
    EXPECT_EQ(lInfo.fAlignment, lCase.Alignment);
  }
  // Without a registered provider the catalogue describes the column.
  const TColumnInfo lSize = TMetaDataHelper::GetColumnInfo(TShellColumns::Size());
  // Compared with the catalogue's own display name and not with a fixed text, so the check does
  // not depend on the catalogue's wording.
  EXPECT_EQ(lSize.fTitle, TShellColumns::Size().DisplayName());
  EXPECT_EQ(lSize.fWidth, 100u);
  EXPECT_EQ(TMetaDataHelper::GetColumnInfo(TShellColumns::Volume_FreeSpace()).fAlignment, taRightJustify);
  EXPECT_EQ(TMetaDataHelper::GetCaption(TShellColumns::Size()), TShellColumns::Size().DisplayName());
}

// IsInViewTypes has to check the format id and the range of the number before it looks into the
// set, since a number alone does not identify an own column.
TEST(OwnColumns, SetTestsLookOnlyAtOwnColumnsUpTo71)
{
  TViewTypes lSet{vt_Size, vt_SimilarFilename};
  EXPECT_TRUE(TMetaDataHelper::IsInViewTypes(Own(vt_Size), lSet));
  EXPECT_TRUE(TMetaDataHelper::IsInViewTypes(Own(vt_SimilarFilename), lSet));
  EXPECT_FALSE(TMetaDataHelper::IsInViewTypes(Own(vt_Allocated), lSet));
  // Same number as vt_Size but another format id, so it is a different column.
  EXPECT_FALSE(TMetaDataHelper::IsInViewTypes(TShellColumnId(PatternTargetFormatId, vt_Size), lSet));
  // 72 + 2 = 74 would hit vt_Size if the number were taken modulo 72, and 256 + 2 = 258 would hit
  // it if the number were cut to 8 bits. Both must be turned down by the range check.
  EXPECT_FALSE(TMetaDataHelper::IsInViewTypes(TShellColumnId(ViewTypeFormatId, 72 + vt_Size), lSet));
  EXPECT_FALSE(TMetaDataHelper::IsInViewTypes(TShellColumnId(ViewTypeFormatId, 256 + vt_Size), lSet));
  for (TViewType lChange :
       {vt_SizeChange, vt_SizeChangePercent, vt_SizeChangeLastWeek, vt_SizeChangeLastMonth, vt_FilesChange})
    EXPECT_TRUE(TMetaDataHelper::IsChangeColumn(Own(lChange)));
  EXPECT_FALSE(TMetaDataHelper::IsChangeColumn(Own(vt_Size)));
}

TEST(OwnColumns, PatternTargets)
{
  // The round trip works only if the mapping is one to one: if two targets shared a column or a
  // caption, one of them would come back as the other.
  for (int i = 0; i < PatternTargetCount; ++i) {
    const auto lTarget = static_cast<TPatternTarget>(i);
    EXPECT_EQ(TPatternTargetHelper::FromMetaData(TPatternTargetHelper::ToMetaData(lTarget)), lTarget);
    TPatternTarget lFound;
    ASSERT_TRUE(TPatternTargetHelper::TryFromCaption(TPatternTargetHelper::GetCaption(lTarget), lFound));
    EXPECT_EQ(lFound, lTarget);
  }
  // Some targets have a pattern column of their own, others use an existing own column, such as
  // the display path for ptaFullPath. FromMetaData therefore has to accept both kinds.
  EXPECT_EQ(TPatternTargetHelper::ToMetaData(ptaFileName), PatternColumn(54));
  EXPECT_EQ(TPatternTargetHelper::ToMetaData(ptaFullPath), Own(vt_DisplayPath));
  EXPECT_EQ(TPatternTargetHelper::FromMetaData(Own(vt_Name)), ptaObjectName);
  EXPECT_EQ(TPatternTargetHelper::GetCaption(ptaFileContentCaseInsensitive),
            QStringLiteral("File Content (Case Insensitive)"));
  TPatternTarget lTarget;
  EXPECT_FALSE(TPatternTargetHelper::TryFromCaption(QStringLiteral("file name"), lTarget));
  // Written as try and catch because the message is checked as well, which EXPECT_THROW does not
  // do. FAIL is reached only if nothing was raised, and an exception of another type leaves the
  // block and fails the test.
  try {
    TPatternTargetHelper::FromMetaData(Own(vt_Size));
    FAIL();
  } catch (const EUnknownValueException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Given TMetaData cannot be converted to TPatternTarget"));
  }
  try {
    // The opposite direction raises a different type, EUnknownEnumException, and its message
    // contains the ordinal.
    TPatternTargetHelper::ToMetaData(static_cast<TPatternTarget>(12));
    FAIL();
  } catch (const EUnknownEnumException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("TPatternTarget 12 cannot be converted to TMetaData"));
  }
}

TEST(OwnColumns, Lookup3HashAndComparer)
{
  const char lText[] = "Four score and seven years ago";
  // The length is 30, the characters without the closing zero. The last argument is the seed, and
  // changing it from 0 to 1 must give an entirely different hash.
  EXPECT_EQ(Lookup3HashLittle(lText, 30, 0), 0x17770551u);
  // With a length of 0, lookup3 returns its start value without mixing: 0xdeadbeef plus length
  // plus seed, here 0xdeadbeef itself.
  EXPECT_EQ(Lookup3HashLittle(lText, 0, 0), 0xdeadbeefu);
  EXPECT_EQ(Lookup3HashLittle(lText, 30, 1), 0xcd628161u);

  Ref<IEqualityComparer<TShellColumnId>> lComparer = TMetaDataHelper::GetComparer();
  const TShellColumnId lSize = Own(vt_Size);
  EXPECT_TRUE(lComparer->Equals(lSize, TShellColumnId(ViewTypeFormatId, 2)));
  EXPECT_FALSE(lComparer->Equals(lSize, Own(vt_Allocated)));
  // Flips a single bit of the format id and keeps the number 2, so a comparer that looked only at
  // the number or at the upper half would fail.
  EXPECT_FALSE(lComparer->Equals(lSize, TShellColumnId(TFormatId(ViewTypeFormatId.Hi, ViewTypeFormatId.Lo ^ 1), 2)));
  // Equal columns must have equal hashes, or a hash table would not find them again. The check
  // after it is about this one pair only, as different columns may in general share a hash.
  EXPECT_EQ(lComparer->GetHashCode(lSize), lComparer->GetHashCode(TShellColumnId(ViewTypeFormatId, 2)));
  EXPECT_NE(lComparer->GetHashCode(lSize), lComparer->GetHashCode(Own(vt_Allocated)));
}

TEST(OwnColumns, ArraysOfColumns)
{
  const TMetaDataArray lAB{Own(vt_Size), Own(vt_Files)};
  const TMetaDataArray lBA{Own(vt_Files), Own(vt_Size)};
  // The last argument says whether order is ignored. Ignoring it does not relax the number of
  // elements, as the comparison with the shorter array shows.
  EXPECT_TRUE(TMetaDataArrayHelper::Equals(lAB, lBA, true));
  EXPECT_FALSE(TMetaDataArrayHelper::Equals(lAB, lBA, false));
  EXPECT_FALSE(TMetaDataArrayHelper::Equals(lAB, {Own(vt_Size)}, true));
  EXPECT_TRUE(TMetaDataArrayHelper::ContainsAny(lAB, {Own(vt_Name), Own(vt_Files)}));
  // An empty list has nothing in common with any array, so the answer is false and not true.
  EXPECT_FALSE(TMetaDataArrayHelper::ContainsAny(lAB, {}));
  EXPECT_EQ(TMetaDataArrayHelper::Without(lAB, {Own(vt_Size)}), TMetaDataArray{Own(vt_Files)});
  // Holds a repeated column, a default id and an id that has a number but only a default format
  // id. Both of these ids are dropped, and the first occurrences keep their order: Files, then
  // Size.
  const TMetaDataArray lMixed{Own(vt_Files), TShellColumnId(), Own(vt_Size), Own(vt_Files), TShellColumnId({}, 5)};
  EXPECT_EQ(TMetaDataArrayHelper::DistinctValid(lMixed), lBA);
}

// Answers fixed plain values and "text" for every formatted string.
class TFixedValues : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  QString GetFormattedString(const TShellColumnId&) override { return QStringLiteral("text"); }
  // Gives numbers for four columns only. NoPlainValue for the others lets the test below tell a
  // missing number from a real one.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_Size) || pViewType == Own(vt_SizeChange))
      return 1000;
    if (pViewType == Own(vt_Files))
      return 1234;
    if (pViewType == Own(vt_Folders))
      return 3;
    return NoPlainValue;
  }
};

TEST(OwnColumns, ValuesAsText)
{
  // A default-constructed QLocale takes over the current default, which is put back at the end.
  // The checks in between are EXPECTs, which don't leave the function; a failing ASSERT would skip
  // that last step and leave the US locale to later tests.
  const QLocale lSaved;
  // The expected texts need this locale: the comma in "1,234" is its thousands separator.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Ref<TFixedValues> lItem = Make<TFixedValues>();
  // iuAlways is what adds the caption to a count: 1234 files give "1,234 Files" with it and
  // "1,234" with the default format.
  const TSizeFormat lWithCaptions = TSizeFormat::Create(suAuto, 0, iuAlways);
  QString lText;
  TMetaDataHelper::FormatValue(Own(vt_Size), lText, lItem.get(), TSizeFormat::Default());
  EXPECT_EQ(lText, QStringLiteral("1 KB"));
  TMetaDataHelper::FormatValue(Own(vt_Files), lText, lItem.get(), lWithCaptions);
  EXPECT_EQ(lText, QStringLiteral("1,234 Files"));
  TMetaDataHelper::FormatValue(Own(vt_Files), lText, lItem.get(), TSizeFormat::Default());
  EXPECT_EQ(lText, QStringLiteral("1,234"));
  // The item has no plain value for the owner, so the text comes from GetFormattedString.
  TMetaDataHelper::FormatValue(Own(vt_Owner), lText, lItem.get(), TSizeFormat::Default());
  EXPECT_EQ(lText, QStringLiteral("text"));
  // The shell's size is not the own column vt_Size, so it gets the item's text and not "1 KB".
  TMetaDataHelper::FormatValue(TShellColumns::Size(), lText, lItem.get(), TSizeFormat::Default());
  EXPECT_EQ(lText, QStringLiteral("text"));

  // The plain format leaves out both unit and thousands separator, even under the US locale.
  TMetaDataHelper::FormatNumericValue(Own(vt_SizeChange), lText, lItem.get(), TSizeFormat::Plain());
  EXPECT_EQ(lText, QStringLiteral("1000"));
  TMetaDataHelper::FormatNumericValue(Own(vt_Folders), lText, lItem.get(), lWithCaptions);
  EXPECT_EQ(lText, QStringLiteral("3 Folders"));
  // The text still holds "3 Folders" from the call before, so this also shows that a missing
  // number clears it and does not leave the old text standing.
  TMetaDataHelper::FormatNumericValue(Own(vt_Percent), lText, lItem.get(), lWithCaptions);
  EXPECT_TRUE(lText.isEmpty()); // no value
  // Name has no plain value either, but unlike Percent it is no numeric column, so the item's text
  // is used and the result is not empty.
  TMetaDataHelper::FormatNumericValue(Own(vt_Name), lText, lItem.get(), lWithCaptions);
  EXPECT_EQ(lText, QStringLiteral("text"));
  QLocale::setDefault(lSaved);
}

} // namespace
