/*
 * Lists the columns that can be switched on for one medium and applies the switch to the column
 * set. GetColumnTypes names the families on offer, GetColumns lists the members of one, and
 * ApplyChange takes such an entry back to show or hide it. Extension, user and file-age columns
 * are gathered from the roots and then completed with those already shown, so a column whose data
 * is gone can still be hidden. A name the mapper does not hold travels under cUnmappedPid, is told
 * apart by its caption, and gets a real pid only when ApplyChange shows it.
 */
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Product.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <algorithm>

namespace {

// The pid of a name-based column whose name the mapper does not hold yet.
constexpr uint32_t cUnmappedPid = uint32_t(-1);

// Null when no provider is registered. Callers then list no group columns, or leave the group part
// of an extension's canonical name empty.
Ref<IFileTypeGroups> FileTypeGroupsInForce()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  if (!TQivGlobalContainer::TryResolve(lProvider))
    return nullptr;
  return lProvider->GetFileTypeGroups();
}

// The caption of the group an extension falls in; empty without groups.
QString GroupCaptionOfExtension(const Ref<IFileTypeGroups>& pGroups, const QString& pExtension)
{
  if (!pGroups || pGroups->GetCount() == 0)
    return {};
  // The index goes straight into GetItem, so GetGroupIndexByExtension has to give a valid one for
  // any extension as soon as there is a group.
  return pGroups->GetItem(pGroups->GetGroupIndexByExtension(pExtension))->GetCaption();
}

Ref<IDistributionProvider> DistributionOfRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  // The statistics are asked of the root folder, not of the root object. Callers have to accept
  // null for a folder that offers none.
  return Supports<IDistributionProvider>(pRoot->GetRootFolder());
}

// The statistics of a key-based family (extensions or users) of a root folder.
Ref<ICustomAssocSizeArray> KeyStatistics(const Ref<IDistributionProvider>& pDistribution, const TFormatId& pType)
{
  if (!pDistribution)
    return nullptr;
  // Any family other than extensions is read as users, so only these two ids may be passed.
  return pType == ExtensionColumnsFormatId ? pDistribution->GetExtensionSizeArray() : pDistribution->GetUserSizeArray();
}

// The file-age intervals a root collects; nil when it keeps no ages.
Ref<IFileAges> FileAgesOfRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  // The date type is tested before either source of intervals, so a root that keeps no ages offers
  // no age columns even if it can name intervals.
  if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot); lRoot && lRoot->GetFileAgesDateType() == dtNone)
    return nullptr;
  if (const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(pRoot))
    return lProvider->GetFileAges();
  if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot))
    return lRoot->GetFileAges();
  return nullptr;
}

// Whether pResult holds the column already. Columns whose name the mapper lacks share
// the unmapped pid, so those are told apart by their captions.
bool HoldsColumn(const TColumnInfoArray& pResult, const TCanonicalColumnInfo& pColumn)
{
  return std::any_of(pResult.cbegin(), pResult.cend(), [&pColumn](const TCanonicalColumnInfo& pHeld) {
    // For a mapped pid the id decides alone. Two unmapped extensions "*.abc" and "*.xyz" share pid
    // 4294967295 and still count as two columns, while "*.abc" found again under a second root is
    // dropped.
    return pHeld.ColumnID == pColumn.ColumnID &&
           (pColumn.ColumnID.Column.pid != cUnmappedPid || pHeld.Caption == pColumn.Caption);
  });
}

} // namespace

// pViewTypeColumns may be null: statistic columns are then listed as not visible, and ApplyChange
// raises.
TColumnManager::TColumnManager(const Ref<IHierarchicalRoot>& pRoot, const TMetaDataArray& pZORColumns,
                               const Ref<IViewTypeColumns>& pViewTypeColumns, TMediaType pMediaType,
                               const QList<TFormatId>& pSupportedColumnTypes)
    : TBaseColumnManager(pZORColumns)
    , fViewTypeColumns(pViewTypeColumns)
    , fMediaType(pMediaType)
    , fRoot(pRoot)
    , fSupportedColumnTypes(pSupportedColumnTypes)
{
  if (!fViewTypeColumns)
    return;
  // Own columns that the set holds are added to the list on offer, so they can be switched even
  // when pZORColumns leaves them out. The IsIn test prevents double entries.
  for (const TShellColumnId& lColumn : fViewTypeColumns->GetColumnIds())
    if (TMetaDataHelper::IsViewType(lColumn) && !TMetaDataHelper::IsIn(lColumn, fCustomColumns))
      fCustomColumns.append(lColumn);
}

TColumnType TColumnManager::OwnColumnType()
{
  // The product name is filled in here, whereas the {0} in the third text of the statistic types
  // stays in the returned value.
  return TColumnType{ViewTypeFormatId, FillPlaceholders(ResStr("{0} columns"), TProductInfo::ProductName()), QString()};
}

TColumnType TColumnManager::FileTypeGroupColumnType()
{
  return TColumnType{FileTypeGroupColumnsFormatId, ResStr("Statistics for file groups"),
                     ResStr("Space occupied by file group \"{0}\"")};
}

TColumnType TColumnManager::ExtensionColumnType()
{
  return TColumnType{ExtensionColumnsFormatId, ResStr("Statistics for file extensions"),
                     ResStr("Space occupied by \"{0}\" files")};
}

TColumnType TColumnManager::UserColumnType()
{
  return TColumnType{UserColumnsFormatId, ResStr("Statistics for users"),
                     ResStr("Space occupied by elements owned by {0}")};
}

TColumnType TColumnManager::FileAgeColumnType()
{
  return TColumnType{FileAgeColumnsFormatId, ResStr("Statistics for file ages"),
                     ResStr("Space occupied by elements created, changed or accessed since {0}")};
}

// An empty list means no restriction, not that nothing is supported.
bool TColumnManager::IsSupported(const TFormatId& pType) const
{
  return fSupportedColumnTypes.isEmpty() || fSupportedColumnTypes.contains(pType);
}

// A root given to the constructor is used alone; otherwise all registered scan roots count. Null
// roots are left out, so callers need no check. With no roots, the extension, user and age
// families shrink to the columns already shown.
QList<Ref<IHierarchicalRoot>> TColumnManager::GetRoots() const
{
  if (fRoot)
    return {fRoot};
  QList<Ref<IHierarchicalRoot>> lRoots;
  Ref<IScanRoots> lScanRoots;
  if (!TQivGlobalContainer::TryResolve(lScanRoots))
    return lRoots;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = lScanRoots->GetEnumerator();
  while (lEnumerator->MoveNext())
    if (Ref<IHierarchicalRoot> lRoot = lEnumerator->GetCurrent())
      lRoots.append(lRoot);
  return lRoots;
}

// Searches the mapper without adding the name. The -1 for an unknown name turns into cUnmappedPid
// when callers cast it to uint32_t.
int TColumnManager::GetPidForName(const QString& pName)
{
  const Ref<IReadOnlyDictionary<int32_t, QString>> lNames =
      Supports<IReadOnlyDictionary<int32_t, QString>>(TModelSettings::Current()->CustomColumnsMapper);
  if (!lNames)
    return -1;
  int lFound = -1;
  const auto lPairs = lNames->GetEnumerator();
  while (lPairs->MoveNext()) {
    const auto lPair = lPairs->GetCurrent();
    // The lowest matching key wins, so the result does not depend on the enumeration order: with 7
    // "TXT" and 3 "txt" the answer is 3 for either spelling.
    if (SameText(lPair.Value, pName) && (lFound < 0 || lPair.Key < lFound))
      lFound = lPair.Key;
  }
  return lFound;
}

// Decides by exclusion: a format not listed here counts as a shell column. A new family has to be
// added, or GetVisibleColumnsOfType reports its columns as shell ones.
bool TColumnManager::IsShellColumn(const TShellColumnId& pColumn)
{
  const TFormatId& lFormat = pColumn.Column.fmtid;
  return lFormat != FileAgeColumnsFormatId && lFormat != FileTypeGroupColumnsFormatId &&
         lFormat != ExtensionColumnsFormatId && lFormat != UserColumnsFormatId && lFormat != ViewTypeFormatId &&
         lFormat != AdditionalColumnsFormatId;
}

// Each test fills the pointer that the next one uses, so the order matters. A missing set, column
// or medium gives false instead of an exception.
bool TColumnManager::IsColumnVisible(const TShellColumnId& pColumn)
{
  Ref<IColumn> lColumn;
  Ref<IColumnSettings> lSettings;
  return fViewTypeColumns && fViewTypeColumns->TryGetValue(pColumn, lColumn) &&
         lColumn->GetMedia()->TryGetValue(fMediaType, lSettings) && lSettings->GetVisible();
}

// The unmapped pid stands for no particular name, so it is never looked up when pCheckPid is set.
// File ages pass false because their pid is an interval value and no value is reserved.
bool TColumnManager::IsStatisticColumnVisible(const TShellColumnId& pColumn, bool pCheckPid)
{
  return (!pCheckPid || pColumn.Column.pid != cUnmappedPid) && IsColumnVisible(pColumn);
}

QStringList TColumnManager::GetShellColumnFolders()
{
  QStringList lFolders = TBaseColumnManager::GetShellColumnFolders();
  for (const Ref<IHierarchicalRoot>& lRoot : GetRoots())
    lFolders.append(lRoot->GetPath());
  return lFolders;
}

TMetaDataArray TColumnManager::GetVisibleColumnsOfType(const TFormatId& pType)
{
  TMetaDataArray lColumns;
  if (!fViewTypeColumns)
    return lColumns;
  const Ref<IEnumerator<Ref<IColumn>>> lEnumerator = fViewTypeColumns->GetVisibleEnumerator(fMediaType);
  while (lEnumerator->MoveNext()) {
    const TShellColumnId lColumn = lEnumerator->GetCurrent()->GetMetaData();
    // ShellColumnTypeId stands for many formats at once and cannot be compared with a column's own
    // format, hence the separate test. The result keeps the set's visible order.
    if (pType == ShellColumnTypeId ? IsShellColumn(lColumn) : lColumn.Column.fmtid == pType)
      lColumns.append(lColumn);
  }
  return lColumns;
}

bool TColumnManager::AnyRootHasStatistics(const TFormatId& pType) const
{
  for (const Ref<IHierarchicalRoot>& lRoot : GetRoots()) {
    const Ref<IDistributionProvider> lDistribution = DistributionOfRoot(lRoot);
    if (!lDistribution)
      continue;
    // Only the presence of a distribution counts here; its contents are not looked at.
    if (pType == FileAgeColumnsFormatId ? bool(lDistribution->GetFileAgeDistribution(nullptr, dtNone))
                                        : bool(KeyStatistics(lDistribution, pType)))
      return true;
  }
  return false;
}

TColumnTypes TColumnManager::GetColumnTypes()
{
  TColumnTypes lTypes;
  if (IsSupported(ShellColumnTypeId))
    lTypes.append(ShellColumnType());
  if (IsSupported(ViewTypeFormatId) && !fCustomColumns.isEmpty())
    lTypes.append(OwnColumnType());
  if (IsSupported(FileTypeGroupColumnsFormatId))
    lTypes.append(FileTypeGroupColumnType());
  // These families depend on scan data, so they appear when some root has it. A column already
  // shown is enough too, because otherwise it could not be reached to hide it.
  for (const TColumnType& lType : {ExtensionColumnType(), UserColumnType(), FileAgeColumnType()})
    if (IsSupported(lType.ID) && (AnyRootHasStatistics(lType.ID) || !GetVisibleColumnsOfType(lType.ID).isEmpty()))
      lTypes.append(lType);
  return lTypes;
}

TColumnInfoArray TColumnManager::GetColumns(const TColumnType& pColumnType)
{
  if (pColumnType.ID == ShellColumnTypeId || pColumnType.ID == ViewTypeFormatId)
    return TBaseColumnManager::GetColumns(pColumnType);
  if (pColumnType.ID == FileTypeGroupColumnsFormatId)
    return GetFileTypeGroupColumns();
  if (pColumnType.ID == ExtensionColumnsFormatId || pColumnType.ID == UserColumnsFormatId)
    return GetKeyStatisticColumns(pColumnType.ID);
  if (pColumnType.ID == FileAgeColumnsFormatId)
    return GetFileAgeColumns();
  RaiseUnknownColumnType(pColumnType);
  return {};
}

TColumnInfoArray TColumnManager::GetFileTypeGroupColumns()
{
  TColumnInfoArray lResult;
  const Ref<IFileTypeGroups> lGroups = FileTypeGroupsInForce();
  if (!lGroups)
    return lResult;
  for (int lIndex = 0; lIndex < lGroups->GetCount(); ++lIndex) {
    const QString lCaption = lGroups->GetItem(lIndex)->GetCaption();
    // A group without a mapped name is still listed, as not visible and with pid 4294967295; its
    // caption is what ApplyChange later uses to obtain a pid.
    const TShellColumnId lColumn(FileTypeGroupColumnsFormatId, uint32_t(GetPidForName(lCaption)));
    lResult.append(
        {lColumn, IsStatisticColumnVisible(lColumn, true), lCaption, QStringLiteral("FileTypeGroups.") + lCaption});
  }
  return lResult;
}

TColumnInfoArray TColumnManager::GetKeyStatisticColumns(const TFormatId& pType)
{
  const bool lExtensions = pType == ExtensionColumnsFormatId;
  const Ref<IFileTypeGroups> lGroups = lExtensions ? FileTypeGroupsInForce() : nullptr;
  TColumnInfoArray lResult;
  for (const Ref<IHierarchicalRoot>& lRoot : GetRoots()) {
    const Ref<ICustomAssocSizeArray> lStatistics = KeyStatistics(DistributionOfRoot(lRoot), pType);
    if (!lStatistics)
      continue;
    for (const QString& lKey : lStatistics->GetKeys(true)) {
      TCanonicalColumnInfo lInfo;
      lInfo.ColumnID = TShellColumnId(pType, uint32_t(GetPidForName(lKey)));
      lInfo.Caption = lExtensions ? QStringLiteral("*") + lKey : lKey;
      // HoldsColumn compares captions for unmapped pids, so ColumnID and Caption must both be set
      // before this call.
      if (HoldsColumn(lResult, lInfo))
        continue;
      lInfo.Visible = IsStatisticColumnVisible(lInfo.ColumnID, true);
      lInfo.CanonicalName =
          lExtensions ? QStringLiteral("Extensions.") + GroupCaptionOfExtension(lGroups, lKey) + QLatin1Char('.') + lKey
                      : QStringLiteral("Users.") + lKey;
      lResult.append(lInfo);
    }
  }
  if (!lExtensions) {
    AppendShownColumns(pType, QStringLiteral("Users."), lResult);
    return lResult;
  }
  // Extensions cannot use AppendShownColumns: their canonical name has the group caption in the
  // middle, and finding that group takes the title without its star and dots.
  for (const TShellColumnId& lColumn : GetVisibleColumnsOfType(pType)) {
    if (std::any_of(lResult.cbegin(), lResult.cend(),
                    [&lColumn](const TCanonicalColumnInfo& pHeld) { return pHeld.ColumnID == lColumn; }))
      continue;
    const QString lTitle = TMetaDataHelper::GetColumnInfo(lColumn).fTitle;
    const QString lName = TrimCharsOf(lTitle, QStringLiteral("*."));
    lResult.append(
        {lColumn, true, lTitle,
         QStringLiteral("Extensions.") + GroupCaptionOfExtension(lGroups, lName) + QLatin1Char('.') + lName});
  }
  return lResult;
}

TColumnInfoArray TColumnManager::GetFileAgeColumns()
{
  TColumnInfoArray lResult;
  for (const Ref<IHierarchicalRoot>& lRoot : GetRoots()) {
    const Ref<IFileAges> lAges = FileAgesOfRoot(lRoot);
    if (!lAges)
      continue;
    for (int lIndex = 0; lIndex < lAges->GetCount(); ++lIndex) {
      const int64_t lValue = lAges->GetItem(lIndex);
      const TShellColumnId lColumn(FileAgeColumnsFormatId, uint32_t(lValue));
      // Roots that share an interval value yield one column, which keeps the label of the first
      // root.
      if (std::any_of(lResult.cbegin(), lResult.cend(),
                      [&lColumn](const TCanonicalColumnInfo& pHeld) { return pHeld.ColumnID == lColumn; }))
        continue;
      // The label is found by value, not by lIndex, which is the same lookup the file-age provider
      // uses for a column's title.
      const QString lCaption = lAges->GetLabel(lAges->GetIndexOfMatchingInterval(lValue));
      lResult.append(
          {lColumn, IsStatisticColumnVisible(lColumn, false), lCaption, QStringLiteral("FileAges.") + lCaption});
    }
  }
  AppendShownColumns(FileAgeColumnsFormatId, QStringLiteral("FileAges."), lResult);
  return lResult;
}

// Has to run after the roots' columns are in pResult, so that entries backed by data win. No root
// supplies a caption for the rest, so the catalogue's title serves as caption and as the end of
// the canonical name.
void TColumnManager::AppendShownColumns(const TFormatId& pType, const QString& pPrefix, TColumnInfoArray& pResult)
{
  for (const TShellColumnId& lColumn : GetVisibleColumnsOfType(pType)) {
    if (std::any_of(pResult.cbegin(), pResult.cend(),
                    [&lColumn](const TCanonicalColumnInfo& pHeld) { return pHeld.ColumnID == lColumn; }))
      continue;
    const QString lTitle = TMetaDataHelper::GetColumnInfo(lColumn).fTitle;
    pResult.append({lColumn, true, lTitle, pPrefix + lTitle});
  }
}

// Returns true only if the set changed; hiding a column the set does not hold changes nothing.
bool TColumnManager::ApplyChange(const TCanonicalColumnInfo& pColumn, bool pVisible)
{
  if (!fViewTypeColumns)
    throw EInvalidOperation(QStringLiteral("ViewTypeColumns are required to apply changes."));
  TShellColumnId lId = pColumn.ColumnID;
  TViewType lOwn;
  // A shell property that has an own counterpart is replaced by it before the lookup, so the set
  // does not end up with both columns for the same value.
  if (IsShellColumn(lId) && TViewTypeHelper::TryFromShellColumn(lId, lOwn))
    lId = Own(lOwn);
  Ref<IColumn> lColumn;
  const bool lHeld = fViewTypeColumns->TryGetValue(lId, lColumn);
  bool lChanged = false;
  if (lHeld) {
    // Unlike IsColumnVisible, this does not tolerate a column without settings for the medium:
    // GetItem raises instead of adding them.
    const Ref<IColumnSettings> lSettings = lColumn->GetMedia()->GetItem(fMediaType);
    lChanged = lSettings->GetVisible() != pVisible;
    lSettings->SetVisible(pVisible);
  } else if (pVisible) {
    lChanged = true;
    // A pid is requested only when a column is shown, so hiding never touches the mapper. Only the
    // local id is changed: pColumn keeps the unmapped pid, and hiding the column later takes a
    // fresh entry from GetColumns.
    if (lId.Column.pid == cUnmappedPid) {
      // The star belongs to the caption only: "*.log" is mapped as ".log", and the extension
      // provider puts the star back in the title.
      const QString lName = TrimCharsOf(pColumn.Caption, QStringLiteral("*"), true, false);
      const Ref<IColumnsMapper> lMapper = TModelSettings::Current()->CustomColumnsMapper;
      if (!lMapper)
        throw EInvalidOperation(QStringLiteral("No columns mapper to name the column ") + pColumn.Caption);
      lId.Column.pid = uint32_t(lMapper->GetIndex(lName));
    }
    // Sets one bit per medium: with eleven media, (1 << 11) - 1 = 2047. Taking out the current
    // medium leaves the column hidden on the other ten.
    TMediaTypes lHidden = TMediaTypes::FromBits(uint16_t((1u << MediaTypeCount) - 1));
    lHidden.Exclude(fMediaType);
    fViewTypeColumns->AddColumn(lId, lHidden);
  }
  // The visible flag is set on the column's settings, behind the set's back, so the set must be
  // told to drop its cached visible order.
  if (lChanged)
    fViewTypeColumns->InvalidateVisibleOrder();
  return lChanged;
}
