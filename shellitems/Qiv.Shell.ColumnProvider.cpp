/*
 * Describes a folder's columns from two constant tables, one for the Computer folder and one for
 * folders of files. GetShellFolder2 picks the table and wraps it in a TFolderColumnTable, whose
 * columns the other methods walk from index 0 until it answers false. ReadColumnInfo looks a key
 * up there first and turns to the property catalogue when the folder lacks it. A row's place in
 * its table is its column index, so reordering rows changes both the display order and the indexes
 * handed out.
 */
#include "shellitems/Qiv.Shell.ColumnProvider.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Catalog.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "shellitems/Qiv.Shell.Errors.h"

#include <span>

namespace {

struct TFolderColumn
{
  TShellColumnId Key;
  TAlignment Alignment;
  int WidthInChars;
  // The type part is a value, not separate bits: DATE (0x3) equals STR (0x1) | INT (0x2). A row
  // takes exactly one type, and a reader must compare both low bits instead of testing one.
  std::uint32_t State;
};

constexpr std::uint32_t cOn = SHCOLSTATE_ONBYDEFAULT;

// The columns of a folder of files, in the order a file manager shows them.
const TFolderColumn cFileSystemColumns[] = {
    {TShellColumns::Name(), taLeftJustify, 30, SHCOLSTATE_TYPE_STR | cOn},
    {TShellColumns::WriteTime(), taLeftJustify, 18, SHCOLSTATE_TYPE_DATE | cOn},
    {TShellColumns::ElementType(), taLeftJustify, 18, SHCOLSTATE_TYPE_STR | cOn},
    {TShellColumns::Size(), taRightJustify, 10, SHCOLSTATE_TYPE_INT | cOn},
    {TShellColumns::CreateTime(), taLeftJustify, 18, SHCOLSTATE_TYPE_DATE},
    {TShellColumns::AccessTime(), taLeftJustify, 18, SHCOLSTATE_TYPE_DATE},
    {TShellColumns::Attributes(), taLeftJustify, 10, SHCOLSTATE_TYPE_STR},
    {TShellColumns::Owner(), taLeftJustify, 16, SHCOLSTATE_TYPE_STR | SHCOLSTATE_SLOW},
};

// The columns of the Computer folder: one row per drive, its type the type of storage.
const TFolderColumn cDriveColumns[] = {
    {TShellColumns::Name(), taLeftJustify, 30, SHCOLSTATE_TYPE_STR | cOn},
    {TShellColumns::StorageType(), taLeftJustify, 18, SHCOLSTATE_TYPE_STR | cOn},
    {TShellColumns::FullCapacity(), taRightJustify, 12, SHCOLSTATE_TYPE_INT | cOn},
    {TShellColumns::FreeSize(), taRightJustify, 12, SHCOLSTATE_TYPE_INT | cOn},
    {TShellColumns::FileSystem(), taLeftJustify, 12, SHCOLSTATE_TYPE_STR},
};

// Answers by index out of one of the tables above. An index out of range gives false and leaves
// the out parameter as it was; the loops below rely on that false to end.
class TFolderColumnTable : public TInterfacedObject, public virtual IQivShellFolderColumns
{
public:
  explicit TFolderColumnTable(std::span<const TFolderColumn> pColumns)
      : fColumns(pColumns)
  {
  }

  bool MapColumnToSCID(int pColumn, TShellColumnId& pKey) const override
  {
    if (!Has(pColumn))
      return false;
    pKey = fColumns[pColumn].Key;
    return true;
  }
  bool GetDetailsOf(int pColumn, TShellDetails& pDetails) const override
  {
    if (!Has(pColumn))
      return false;
    const TFolderColumn& lColumn = fColumns[pColumn];
    pDetails.fmt = lColumn.Alignment;
    pDetails.cxChar = lColumn.WidthInChars;
    pDetails.str = lColumn.Key.DisplayName();
    return true;
  }
  bool GetDefaultColumnState(int pColumn, std::uint32_t& pState) const override
  {
    if (!Has(pColumn))
      return false;
    pState = fColumns[pColumn].State;
    return true;
  }

private:
  // With the eight file columns, 0 to 7 pass and 8 fails. A negative index is turned away before
  // the cast would make it a huge unsigned number.
  bool Has(int pColumn) const { return pColumn >= 0 && static_cast<std::size_t>(pColumn) < fColumns.size(); }

  // A view, not a copy: the rows must outlive this object, which holds for the constant tables at
  // namespace scope but would not for a local array.
  const std::span<const TFolderColumn> fColumns;
};

// Name has state 0x11 and is shown, Owner has 0x21 and is not; 0x111 would stay out too, since
// HIDDEN outweighs ONBYDEFAULT.
bool IsShownByDefault(std::uint32_t pState)
{
  return (pState & SHCOLSTATE_ONBYDEFAULT) != 0 && (pState & SHCOLSTATE_HIDDEN) == 0;
}

// Default widths in characters by display type, where the catalogue gives none.
int DefaultWidthInChars(std::uint8_t pDisplayType)
{
  switch (pDisplayType) {
  case 1: return 12; // number
  case 2: return 8;  // Boolean
  case 3: return 18; // date and time
  default: return 20;
  }
}

} // namespace

Ref<IQivShellFolderColumns> TQivShellColumnProvider::GetShellFolder2(const Ref<IItemIdList>& pFolder)
{
  // The Computer folder is tested before the path, so it gets the drive columns whatever its
  // Path() returns.
  if (pFolder && !pFolder->IsInvalid()) {
    if (pFolder->IsSpecialFolder(SF_DRIVES))
      return Make<TFolderColumnTable>(std::span<const TFolderColumn>(cDriveColumns));
    if (!pFolder->Path().isEmpty())
      return Make<TFolderColumnTable>(std::span<const TFolderColumn>(cFileSystemColumns));
  }
  throw ENavloraError(QStringLiteral("IShellFolder2 not supported"));
}

TShellColumnIdArray TQivShellColumnProvider::GetDefaultColumns(const IQivShellFolderColumns& pFolder)
{
  TShellColumnIdArray lResult;
  TShellColumnId lKey;
  // Files yield the keys of name, write time, type and size; drives those of name, storage type,
  // capacity and free size.
  for (int i = 0; pFolder.MapColumnToSCID(i, lKey); ++i) {
    std::uint32_t lState = 0;
    if (pFolder.GetDefaultColumnState(i, lState) && IsShownByDefault(lState))
      lResult.append(lKey);
  }
  return lResult;
}

TShellColumnIdArray TQivShellColumnProvider::GetColumns(const Ref<IItemIdList>& pFolder, bool pAll)
{
  const Ref<IQivShellFolderColumns> lFolder = GetShellFolder2(pFolder);
  if (!pAll)
    return GetDefaultColumns(*lFolder);
  TShellColumnIdArray lResult;
  TShellColumnId lKey;
  for (int i = 0; lFolder->MapColumnToSCID(i, lKey); ++i)
    lResult.append(lKey);
  return lResult;
}

TColumnInfo TQivShellColumnProvider::GetColumnInfo(const Ref<IItemIdList>& pFolder,
                                                   const TShellColumnId& pShellColumnId)
{
  return ReadColumnInfo(pFolder, pShellColumnId);
}

TColumnInfo TQivShellColumnProvider::ReadColumnInfo(const Ref<IItemIdList>& pFolder,
                                                    const TShellColumnId& pShellColumnId)
{
  // The percentage column is in neither table. It borrows the description of the free-size column,
  // so in the Computer folder it keeps the right alignment and the width of 12 * 8 = 96. Index 256
  // lies beyond both tables and cannot be mistaken for one of their columns.
  if (pShellColumnId == TShellColumns::QivDriveListFreePercentage()) {
    TColumnInfo lResult = ReadColumnInfo(pFolder, TShellColumns::FreeSize());
    lResult.fShellIndex = 256;
    lResult.fShellColumn = pShellColumnId;
    lResult.fTitle = QStringLiteral("% ") + lResult.fTitle;
    lResult.fDisplayType = 1;
    return lResult;
  }
  TColumnInfo lResult = TColumnInfo::Default();
  lResult.fShellColumn = pShellColumnId;
  // Raises for a folder without a column list even when the catalogue knows the key, since the
  // catalogue is asked only after the list was searched in vain.
  const Ref<IQivShellFolderColumns> lFolder = GetShellFolder2(pFolder);
  TShellColumnId lKey;
  for (int i = 0;; ++i) {
    if (!lFolder->MapColumnToSCID(i, lKey))
      return GetColumnInfoFromPropertySystem(pShellColumnId);
    TShellDetails lDetails;
    if (lKey == pShellColumnId && lFolder->GetDetailsOf(i, lDetails)) {
      lResult.fShellIndex = i;
      lResult.fAlignment = lDetails.fmt;
      // Eight units per character and 100 more for the first column: Name gets 30 * 8 + 100 = 340,
      // the write time 18 * 8 = 144.
      lResult.fWidth = static_cast<std::uint32_t>(lDetails.cxChar * 8 + (i == 0 ? 100 : 0));
      lResult.fTitle = lDetails.str;
      std::uint32_t lState = 0;
      if (lFolder->GetDefaultColumnState(i, lState)) {
        lResult.fFlags = lState;
        lResult.fVisibleByDefault = IsShownByDefault(lState);
      }
      return lResult;
    }
  }
}

TColumnInfo TQivShellColumnProvider::GetColumnInfoFromPropertySystem(const TShellColumnId& pShellColumn)
{
  TColumnInfo lResult = TColumnInfo::Default();
  lResult.fShellColumn = pShellColumn;
  // The invalid key returns with the defaults, before it could be titled like an unknown one.
  if (pShellColumn == TShellColumns::Invalid())
    return lResult;
  const TShellPropertyDescription* lDescription = TShellPropertyCatalog::FindByKey(pShellColumn);
  if (!lDescription) {
    lResult.fTitle = pShellColumn.Column.fmtid.ToString() + QLatin1Char(',') + QString::number(pShellColumn.Column.pid);
    return lResult;
  }
  lResult.fTitle = ResStr(lDescription->Caption);
  lResult.fWidth = static_cast<std::uint32_t>(DefaultWidthInChars(lDescription->DisplayType) * 8);
  lResult.fAlignment = lDescription->DisplayType == 1 ? taRightJustify : taLeftJustify;
  // A column from the catalogue is not one of the folder's own, so it is not shown unasked.
  lResult.fVisibleByDefault = false;
  return lResult;
}

TShellColumnIdArray TQivShellColumnProvider::GetProperties()
{
  TShellColumnIdArray lResult;
  for (const TShellPropertyDescription& lRow : TShellPropertyCatalog::All())
    lResult.append(lRow.Key);
  return lResult;
}
