/*
 * Builds the lists a column chooser offers and keeps none of them between calls. GetColumns picks
 * the list by the ID of the type asked for: the shell list is gathered folder by folder and then
 * filtered, the own list walks the columns fixed at construction. Visibility comes from the
 * virtual IsColumnVisible and the folders from the virtual GetShellColumnFolders, so a subclass
 * changes the lists by overriding these two. ApplyChanges goes through the virtual ApplyChange,
 * which raises here.
 */
#include "presenters/columns/Qiv.ColumnManager.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <algorithm>
#include <array>

namespace {

// Canonical names of properties that no column chooser offers.
constexpr std::array<const char*, 23> cHiddenShellColumnPrefixes{
    "System.PropGroup.",    "System.Search.",        "System.DeviceInterface.",  "System.Logon.",
    "System.AppUserModel.", "System.Generic.",       "System.IdentityProvider.", "System.Launcher.",
    "System.Printer.",      "System.PrintStatus.",   "System.PROFILE.",          "System.SAM.",
    "System.ScanStatus.",   "System.SecondaryTile.", "System.StructuredQuery.",  "System.Winx.",
    "System.Computer.",     "System.Devices.",       "System.Device.",           "System.Calendar.",
    "System.Contact.",      "System.Journal.",       "System.Wireless."};

// A name is hidden when it begins with one of the prefixes, upper and lower case counting as
// different. The dot that ends each prefix limits the match to whole name parts:
// "System.Device.Model" falls under "System.Device.", "System.DeviceModel" does not.
bool IsHiddenShellColumnName(const QString& pCanonicalName)
{
  return std::any_of(cHiddenShellColumnPrefixes.begin(), cHiddenShellColumnPrefixes.end(),
                     [&pCanonicalName](const char* pPrefix) {
                       return pCanonicalName.startsWith(QLatin1String(pPrefix), Qt::CaseSensitive);
                     });
}

} // namespace

TBaseColumnManager::TBaseColumnManager(const TMetaDataArray& pCustomColumns)
    : fCustomColumns(TMetaDataArrayHelper::DistinctValid(pCustomColumns))
{
}

TColumnType TBaseColumnManager::ShellColumnType()
{
  return TColumnType{ShellColumnTypeId, ResStr("Shell/Windows Explorer columns"), QString()};
}

TColumnType TBaseColumnManager::OwnColumnType()
{
  return TColumnType{ViewTypeFormatId, ResStr("Miscellaneous"), QString()};
}

TColumnTypes TBaseColumnManager::GetColumnTypes()
{
  TColumnTypes lTypes{ShellColumnType()};
  if (!fCustomColumns.isEmpty())
    lTypes.append(OwnColumnType());
  return lTypes;
}

TColumnInfoArray TBaseColumnManager::GetColumns(const TColumnType& pColumnType)
{
  if (pColumnType.ID == ShellColumnTypeId)
    return GetShellColumnList();
  if (pColumnType.ID == ViewTypeFormatId)
    return GetCustomColumnList();
  RaiseUnknownColumnType(pColumnType);
  // RaiseUnknownColumnType throws on every call, so this line only gives the path a return value.
  return {};
}

void TBaseColumnManager::RaiseUnknownColumnType(const TColumnType& pColumnType)
{
  throw EInvalidOperation(QStringLiteral("Unknown column type requested: ") + pColumnType.Caption);
}

bool TBaseColumnManager::ApplyChange(const TCanonicalColumnInfo& /*pColumn*/, bool /*pVisible*/)
{
  throw ENotImplemented(QStringLiteral("Base class cannot apply changes, as it doesn't know the columns."));
}

bool TBaseColumnManager::ApplyChanges(const TColumnInfoArray& pColumns)
{
  bool lChanged = false;
  // ApplyChange stands left of || so that it runs for each element; the other way round, the first
  // change would make || skip the remaining calls. An empty list gives false. An exception from
  // ApplyChange ends the loop with the earlier changes already made.
  for (const TCanonicalColumnInfo& lColumn : pColumns)
    lChanged = ApplyChange(lColumn, lColumn.Visible) || lChanged;
  return lChanged;
}

bool TBaseColumnManager::IsColumnVisible(const TShellColumnId& /*pColumn*/)
{
  return false;
}

QStringList TBaseColumnManager::GetShellColumnFolders()
{
  return {QStringLiteral("/")};
}

QList<TShellFolderColumn> TBaseColumnManager::GetShellFolderColumns(const QString& pFolder)
{
  QList<TShellFolderColumn> lColumns;
  if (!pFolder.startsWith(QLatin1Char('/')))
    return lColumns;
  for (int lIndex = 0; lIndex < ViewTypeCount; ++lIndex) {
    const TViewType lViewType = static_cast<TViewType>(lIndex);
    const TShellColumnId lShellColumn = TViewTypeHelper::ToShellColumn(lViewType);
    if (lShellColumn.IsValid())
      lColumns.append({lShellColumn, TViewTypeHelper::GetCaption(lViewType)});
  }
  lColumns.append({MimeDescriptionColumn(), ResStr("Content type")});
  lColumns.append({ImageSizeColumn(), ResStr("Dimensions")});
  return lColumns;
}

TColumnInfoArray TBaseColumnManager::GetCustomColumnList()
{
  TColumnInfoArray lResult;
  for (const TShellColumnId& lColumn : std::as_const(fCustomColumns))
    lResult.append({lColumn, IsColumnVisible(lColumn), TMetaDataHelper::GetCaption(lColumn),
                    QStringLiteral("ZOR.") + TMetaDataHelper::GetCategoryCaption(lColumn) + QLatin1Char('.') +
                        TMetaDataHelper::GetCanonicalName(lColumn)});
  return lResult;
}

TColumnInfoArray TBaseColumnManager::GetShellColumnList()
{
  TColumnInfoArray lMerged;
  for (const QString& lFolder : GetShellColumnFolders())
    for (const TShellFolderColumn& lFolderColumn : GetShellFolderColumns(lFolder)) {
      const TShellColumnId lId = TMetaDataHelper::ToShellColumn(lFolderColumn.Column);
      TViewType lOwn;
      if (TViewTypeHelper::TryFromShellColumn(lId, lOwn))
        continue; // offered as an own column
      lMerged.append({lId, IsColumnVisible(lId), lFolderColumn.Title, TMetaDataHelper::GetCanonicalName(lId)});
    }
  // The hidden properties and the own columns go, then every repeat after the first.
  TColumnInfoArray lResult;
  for (const TCanonicalColumnInfo& lColumn : std::as_const(lMerged)) {
    if (IsHiddenShellColumnName(lColumn.CanonicalName) || TMetaDataHelper::IsIn(lColumn.ColumnID, fCustomColumns))
      continue;
    // Repeats are found by id alone, so when two folders name the same column, the title and place
    // of the first one stay. Comparing with lResult instead of lMerged keeps filtered columns out
    // of the comparison.
    if (std::any_of(lResult.cbegin(), lResult.cend(),
                    [&lColumn](const TCanonicalColumnInfo& pKept) { return pKept.ColumnID == lColumn.ColumnID; }))
      continue;
    lResult.append(lColumn);
  }
  return lResult;
}
