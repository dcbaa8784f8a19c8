/*
 * Computes the columns shared by files and folders in three forms: PlainValue gives the raw
 * integer, FormattedValue the number in display units and FormattedString the cell text. These
 * call back into the node's own GetPlainValue and GetFormattedString, so a node class can answer a
 * column itself and still be used by the columns derived from it. Ratios travel as parts per
 * million and become fractions or percentages only on display. NoPlainValue and NoCounterpartValue
 * stand for a missing number and are turned into empty text. The root's state decides which
 * columns may be answered while it starts, without security information or without a comparison.
 */
#include "sizetree/Korvalin.Custom.Values.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FileTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.FullPathMemo.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Korvalin.Custom.Folder.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// Behind IsSizeColumn, which FormattedValue asks whether a number is to be converted to the chosen
// size unit.
constexpr TViewTypes cSizeColumns{vt_Size,       vt_Allocated,          vt_Wasted,
                                  vt_CDSize,     vt_AverageFileSize,    vt_ADS,
                                  vt_SizeChange, vt_SizeChangeLastWeek, vt_SizeChangeLastMonth};
// Columns whose number is the plain value itself.
constexpr TViewTypes cPlainNumberColumns{
    vt_Folders, vt_LastChange,  vt_LastAccess, vt_CreationDate, vt_Attributes,         vt_DirLevel,
    vt_Error,   vt_CurrentDate, vt_Hardlinks,  vt_ADS,          vt_OfficeLastSaveDate, vt_PathLength};
// Their plain values are parts per million: FormattedValue turns 250,000 into 0.25.
constexpr TViewTypes cRatioColumns{vt_Percent, vt_CompressionRate, vt_SizeChangePercent, vt_Cost};
// Their text comes from TMetaDataHelper::FormatValue, except that a zero on a folder that was not
// scanned gets a text of its own.
constexpr TViewTypes cSizeTextColumns{vt_Size,    vt_Allocated,       vt_Wasted,    vt_CDSize, vt_Files,
                                      vt_Folders, vt_AverageFileSize, vt_Hardlinks, vt_ADS};
// What the root's folder may answer while the root is still starting; other columns stay empty
// until then.
constexpr TViewTypes cKnownWhileStarting{vt_Files,
                                         vt_Error,
                                         vt_Name,
                                         vt_DisplayPath,
                                         vt_FullPath,
                                         vt_PathWithoutName,
                                         vt_DisplayPathWithoutName,
                                         vt_ProtocolPrefix,
                                         vt_PathDelimiter};
// Left empty when the root carries RootStateNoSecurity.
constexpr TViewTypes cSecurityColumns{vt_Owner,       vt_Permissions,        vt_UserFullName,
                                      vt_UserComment, vt_InheritPermissions, vt_OwnPermissions};

bool IsFilesNode(const Ref<IHierarchicalElement>& pElement)
{
  // A null element gives false, so callers can pass a parent without testing it first.
  return pElement && pElement->GetHierarchicalObjectType() == htFileCollection;
}

// The folder a share is taken of: the parent, or the folder of a "[Files]" node.
Ref<IHierarchicalElement> ShareParentOf(TBaseHierarchicalElement& pNode)
{
  // For a file listed under the "[Files]" node of a folder, the share is taken of that folder and
  // not of the grouping node. The result is null for a node without a parent.
  Ref<IHierarchicalElement> lParent = pNode.GetParent();
  if (IsFilesNode(lParent))
    lParent = lParent->GetParent();
  return lParent;
}

int64_t DirLevel(TBaseHierarchicalElement& pNode)
{
  // A level stored with the node wins over the one worked out from its position.
  QVariant lStored;
  if (pNode.TryGetMetaData(Own(vt_DirLevel), lStored))
    return VarToInt64Def(lStored, 0);
  if (pNode.IsRoot())
    return 0;
  const bool lFilesNode = pNode.GetHierarchicalObjectType() == htFileCollection;
  // A files node gives its children its own level. Under a folder at level 2, a subfolder, the
  // files node and a file below that files node all come out as 3, so grouping doesn't push files
  // deeper.
  if (Ref<IHierarchicalElement> lParent = pNode.GetParent()) {
    // A walk's rows share their parents (TFullPathMemoScope).
    int64_t lParentLevel = 0;
    if (!FindMemoDirLevel(lParent.get(), lParentLevel)) {
      lParentLevel = lParent->GetPlainValue(Own(vt_DirLevel));
      KeepMemoDirLevel(lParent, lParentLevel);
    }
    return lParentLevel + (IsFilesNode(lParent) ? 0 : 1);
  }
  // Without a parent the level is the difference in path depth: a path of depth 5 under a root of
  // depth 2 is at level 3. A files node counts one more, as it does in the branch above.
  if (Ref<IHierarchicalRoot> lRoot = pNode.GetRoot()) {
    const QString lDelimiter = lRoot->GetFormattedString(Own(vt_PathDelimiter));
    return PathDepth(pNode.GetFullPath(), lDelimiter) - PathDepth(lRoot->GetPath(), lDelimiter) + (lFilesNode ? 1 : 0);
  }
  return pNode.GetPlainValue(Own(vt_DirLevelAbsolute));
}

int64_t SizeChangePercent(TBaseHierarchicalElement& pNode)
{
  const Ref<IHierarchicalElement> lCounterpart = TNodeValues::Counterpart(pNode);
  // Within a forward comparison the missing partner is reported as NoCounterpartValue, which
  // FormattedString shows as an empty cell; outside one, the change is simply 0.
  // RootShowsComparison comes first because it also establishes that there is a root to ask.
  if (!lCounterpart) {
    const bool lCompared = TNodeValues::RootShowsComparison(pNode) &&
                           (pNode.GetRoot()->GetState() & RootStateCompareReversed) == 0 &&
                           Supports<ICompareDataProvider>(pNode.GetRoot());
    return lCompared ? TNodeValues::NoCounterpartValue : 0;
  }
  const TShellColumnId lBase = TModelSettings::TThreadSnapshot()->DefaultViewTypeForPercent;
  const int64_t lOwn = pNode.GetPlainValue(lBase);
  // Takes the current value and the change: 150 now against 100 before is passed as 150 and 50.
  return TSizeFormat::GetPlainSizeChangePercentValue(lOwn, lOwn - lCounterpart->GetPlainValue(lBase));
}

QString CountText(int64_t pValue)
{
  return FormatFloatWithSeparators(static_cast<double>(pValue), 0);
}

QString IntToHex8(uint32_t pValue)
{
  // Pads with zeros to eight digits, so 255 becomes 000000FF.
  return QStringLiteral("%1").arg(pValue, 8, 16, QLatin1Char('0')).toUpper();
}

// The value of a node in the measured column, restricted to the settings' filter when
// the node is a folder with files and the statistics the filter needs.
int64_t MeasuredValue(const TModelSettings& pSettings, IHierarchicalBase* pNode, const TShellColumnId& pMeasured)
{
  const TShellColumnId& lFilter = pSettings.FilteredViewType;
  const TNodeValues::TFamily lKind = TNodeValues::FamilyOf(lFilter);
  // Only owner and extension filters narrow the value; with another filter, or none, the whole
  // value is measured.
  if (lKind == TNodeValues::TFamily::Owner || lKind == TNodeValues::TFamily::Extension) {
    Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pNode);
    Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(pNode);
    // Files, and folders that hold no files, skip the filter and return their plain value below.
    if (lElement && lProvider && lElement->GetHierarchicalObjectType() != htFile &&
        pNode->GetPlainValue(Own(vt_Files)) > 0) {
      Ref<ICustomAssocSizeArray> lArray =
          lKind == TNodeValues::TFamily::Owner ? lProvider->GetUserSizeArray() : lProvider->GetExtensionSizeArray();
      if (lArray) {
        const int64_t lValue = THierarchicalComparer::GetFilteredValue(pSettings, pNode, pMeasured, lFilter);
        // A filter without a result counts as 0, since the marker value would distort the
        // subtraction in FormattedValue.
        return lValue == NoPlainValue ? 0 : lValue;
      }
    }
  }
  return pNode->GetPlainValue(pMeasured);
}

} // namespace

TNodeValues::TFamily TNodeValues::FamilyOf(const TShellColumnId& pColumn) noexcept
{
  // The format id alone tells the family; the pid then picks the member within it, see KeyOf. A
  // column with another format id is None.
  const TFormatId& lFormat = pColumn.Column.fmtid;
  if (lFormat == THierarchicalComparer::GroupsFilterFormatId)
    return TFamily::FileTypeGroup;
  if (lFormat == THierarchicalComparer::ExtensionsFilterFormatId)
    return TFamily::Extension;
  if (lFormat == THierarchicalComparer::UsersFilterFormatId)
    return TFamily::Owner;
  if (lFormat == THierarchicalComparer::FileAgesFilterFormatId)
    return TFamily::FileAge;
  if (lFormat == RootColumnsFormatId)
    return TFamily::Root;
  return TFamily::None;
}

bool TNodeValues::IsSizeColumn(const TShellColumnId& pColumn) noexcept
{
  return TMetaDataHelper::IsInViewTypes(pColumn, cSizeColumns);
}

QString TNodeValues::KeyOf(const TModelSettings& pSettings, const TShellColumnId& pColumn)
{
  // Without a mapper no pid can be turned into a name, and the key is empty.
  if (!pSettings.CustomColumnsMapper)
    return {};
  return pSettings.CustomColumnsMapper->GetName(static_cast<int32_t>(pColumn.Column.pid));
}

int64_t TNodeValues::ShareOf(int64_t pValue, int64_t pParent) noexcept
{
  // Capped at the whole, because parent and child are read one after the other and may not match:
  // 300 under a parent of 200 would otherwise show as 150 percent.
  return std::min(PartsPerMillion, TSizeFormat::GetPercentOfParentInPPM(pValue, pParent));
}

int64_t TNodeValues::CompressionRate(int64_t pSize, int64_t pAllocated) noexcept
{
  // Also keeps a size of 0 away from the division. A file that takes up as much as its size or
  // more has a rate of 0, not a negative one.
  if (pAllocated >= pSize || pSize == 0)
    return 0;
  // A size of 1000 with 250 allocated gives 0.75, returned as 750,000.
  return Round((1.0 - static_cast<double>(pAllocated) / static_cast<double>(pSize)) *
               static_cast<double>(PartsPerMillion));
}

TAttributes TNodeValues::AttributesOf(const QVariant& pValue)
{
  // Text is read as attribute letters, everything else as a number.
  if (pValue.typeId() == QMetaType::QString)
    return TAttributesHelper::FromLetters(pValue.toString());
  bool lNumber = false;
  const qlonglong lValue = pValue.toLongLong(&lNumber);
  if (!lNumber || !pValue.isValid() || pValue.isNull())
    return AttributesUnknown;
  // Narrowed to 32 bits first, so that -1 and 4294967295 are both recognised as unknown.
  return static_cast<int32_t>(lValue) == -1 ? AttributesUnknown : static_cast<TAttributes>(lValue);
}

QString TNodeValues::NameOfPath(const QString& pPath, bool pDecodeUrl)
{
  // A server path is all name: only its leading backslashes are removed, so \\server gives
  // "server".
  if (TQivPathList::IsUncServer(pPath)) {
    QString lName = pPath;
    while (lName.startsWith(QLatin1Char('\\')))
      lName.remove(0, 1);
    return lName;
  }
  const QString lName = TPath::ExtractFileName(pPath);
  // Decoding is limited to URLs, where my%20file.txt becomes "my file.txt". In a file system path
  // a percent sign is an ordinary character and stays.
  if (pDecodeUrl && TPath::IsURL(pPath))
    return QUrl::fromPercentEncoding(lName.toUtf8());
  return lName;
}

bool TNodeValues::DateInAgeInterval(const Ref<IFileAges>& pAges, int pIndex, TQivFileTime pDate)
{
  // A date of 0 means that none is known, and such a node belongs to no interval.
  if (!pAges || pIndex < 0 || pIndex >= pAges->GetCount() || pDate.Date == 0)
    return false;
  // Interval i runs from its own limit, included, up to the limit of i - 1, excluded, so the
  // limits must fall as the index rises. With limits at day 100 and day 70, day 80 and day 70
  // belong to interval 1 and day 100 to interval 0. Interval 0 has no upper end and also takes
  // dates in the future.
  const double lDate = pDate.ToLocalDateTime();
  if (lDate < pAges->FileAgeFromNow(pIndex))
    return false;
  return pIndex == 0 || lDate < pAges->FileAgeFromNow(pIndex - 1);
}

bool TNodeValues::RootShowsComparison(TBaseHierarchicalElement& pNode)
{
  Ref<IHierarchicalRoot> lRoot = pNode.GetRoot();
  // True for a reversed comparison too, whereas Counterpart excludes that case.
  return lRoot && (lRoot->GetState() & RootStateCompared) != 0;
}

Ref<IHierarchicalElement> TNodeValues::Counterpart(TBaseHierarchicalElement& pNode)
{
  Ref<IHierarchicalRoot> lRoot = pNode.GetRoot();
  if (!lRoot || (lRoot->GetState() & RootStateCompared) == 0 || (lRoot->GetState() & RootStateCompareReversed) != 0)
    return nullptr;
  Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(lRoot);
  Ref<IHierarchicalElement> lCounterpart =
      lProvider ? lProvider->GetCompareElement(Ref<IHierarchicalElement>(&pNode)) : nullptr;
  // A placeholder made for the comparison stands for an item that is absent on the other side, so
  // it counts as no counterpart.
  if (lCounterpart && lCounterpart->GetFolderState().Contains(fsIsDummyForComparison))
    return nullptr;
  return lCounterpart;
}

int64_t TNodeValues::PlainValue(TBaseHierarchicalElement& pNode, const TShellColumnId& pColumn)
{
  const bool lLive = (pNode.RootState() & RootStateValid) != 0;
  if (!TMetaDataHelper::IsViewType(pColumn)) {
    // A root column has the same value for the whole tree and is asked of the root; without one it
    // is 0.
    if (FamilyOf(pColumn) == TFamily::Root) {
      Ref<IHierarchicalRoot> lRoot = pNode.GetRoot();
      return lRoot ? lRoot->GetPlainValue(pColumn) : 0;
    }
    return VarToInt64Def(pNode.CachedValue(pColumn, lLive), 0);
  }
  const int64_t lSize = pNode.GetSize();
  const int64_t lAllocated = pNode.GetAllocated();
  switch (TMetaDataHelper::AsViewType(pColumn)) {
  case vt_Size: return lSize;
  case vt_Allocated: return lAllocated;
  case vt_Percent: {
    const TShellColumnId lBase = TModelSettings::TThreadSnapshot()->DefaultViewTypeForPercent;
    // A percentage based on the percent column would call itself through GetPlainValue without
    // end.
    if (TMetaDataHelper::IsViewType(lBase, vt_Percent))
      return NoPlainValue;
    const Ref<IHierarchicalElement> lParent = ShareParentOf(pNode);
    // A node with nothing above it is the whole.
    if (!lParent)
      return PartsPerMillion;
    return ShareOf(pNode.GetPlainValue(lBase), lParent->GetPlainValue(lBase));
  }
  // The allocated space can be smaller than the size, as with compressed files: 1000 allocated for
  // 4000 gives 0 and not -3000.
  case vt_Wasted: return std::max<int64_t>(0, lAllocated - lSize);
  // Adds 1024 for each file: 10 files of 50,000 together give 60,240.
  case vt_CDSize: return lSize + pNode.GetPlainValue(Own(vt_Files)) * 1024;
  case vt_LastChange: return static_cast<int64_t>(pNode.GetLastChangeDate().Date);
  case vt_LastAccess: return static_cast<int64_t>(pNode.GetLastAccessDate().Date);
  case vt_CreationDate: return static_cast<int64_t>(pNode.GetCreationDate().Date);
  case vt_Attributes: return static_cast<int64_t>(TAttributesHelper::ToCardinal(pNode.GetAttributes()));
  case vt_CompressionRate: return CompressionRate(lSize, lAllocated);
  case vt_DirLevel: return DirLevel(pNode);
  case vt_AverageFileSize: {
    const int64_t lFiles = pNode.GetPlainValue(Own(vt_Files));
    // An empty folder has no average, and the test keeps 0 out of the division.
    if (lFiles <= 0)
      return 0;
    return Round(static_cast<double>(lSize) / static_cast<double>(lFiles));
  }
  case vt_CurrentDate: return static_cast<int64_t>(TQivFileTime::Now().Date);
  // Reuses the subtraction in FormattedValue with the plain format, so that number and text rest
  // on the same difference.
  case vt_SizeChange: return Round(FormattedValue(pNode, pColumn, TSizeFormat::Plain()));
  case vt_SizeChangePercent: return SizeChangePercent(pNode);
  // Counted in QString units, so a character outside the basic Unicode plane counts as two.
  case vt_PathLength: return pNode.GetFormattedString(Own(vt_DisplayPath)).size();
  case vt_ErrorCode: {
    QVariant lCode;
    if (!pNode.TryGetMetaData(pColumn, lCode))
      return 0;
    // The detour through 32 unsigned bits keeps a code stored as a negative number positive: -1
    // becomes 4294967295.
    return static_cast<int64_t>(static_cast<uint32_t>(VarToInt64Def(lCode, 0)));
  }
  default: break;
  }
  // Columns without a rule above come from the node's cached values; what cannot be read as a
  // number is 0.
  return VarToInt64Def(pNode.CachedValue(pColumn, lLive), 0);
}

double TNodeValues::FormattedValue(TBaseHierarchicalElement& pNode, const TShellColumnId& pColumn,
                                   const TSizeFormat& pSizeFormat)
{
  // A node on its way out of the tree shows 0 rather than sizes that are being subtracted.
  if (pNode.GetFolderState().Contains(fsRemoving))
    return 0;
  const TModelSettings::TThreadSnapshot lSettings;
  const TShellColumnId lBase = lSettings->DefaultViewTypeForPercent;
  if (!TMetaDataHelper::IsViewType(pColumn)) {
    const int64_t lValue = pNode.GetPlainValue(pColumn);
    // Statistic columns hold amounts of the percent base column, so that column decides whether a
    // size unit applies.
    return IsSizeColumn(lBase) ? pSizeFormat.FormatValue(lValue) : static_cast<double>(lValue);
  }
  if (TMetaDataHelper::IsInViewTypes(pColumn, cRatioColumns))
    return static_cast<double>(pNode.GetPlainValue(pColumn)) / static_cast<double>(PartsPerMillion);
  if (TMetaDataHelper::IsInViewTypes(pColumn, cPlainNumberColumns))
    return static_cast<double>(pNode.GetPlainValue(pColumn));
  TShellColumnId lMeasured = pColumn;
  const bool lSizeChange = TMetaDataHelper::IsViewType(pColumn, vt_SizeChange);
  if (TMetaDataHelper::IsChangeColumn(pColumn)) {
    // Without a comparison a change column is 0, and this is settled before the test below can
    // throw. vt_SizeChangePercent has already been answered among the ratio columns.
    if (!RootShowsComparison(pNode))
      return 0;
    if (!lSizeChange)
      throw EInvalidArgumentValue(QStringLiteral("pViewType"), TMetaDataHelper::GetCaption(pColumn),
                                  QStringLiteral("TCustomFolderData.GetFormattedValue: Unexpected View Type "));
    lMeasured = lBase;
  }
  // The change is the current value minus the counterpart's: 700 against 500 gives 200. A node
  // without a counterpart keeps its full 700, so a new item counts as growth. Both sides are
  // measured with the same filter.
  int64_t lValue = MeasuredValue(*lSettings, &pNode, lMeasured);
  if (lSizeChange)
    if (const Ref<IHierarchicalElement> lCounterpart = Counterpart(pNode))
      lValue -= MeasuredValue(*lSettings, lCounterpart.get(), lMeasured);
  return IsSizeColumn(lMeasured) ? pSizeFormat.FormatValue(lValue) : static_cast<double>(lValue);
}

namespace {

// The root's supplier shows full paths as display paths (IFullPathsDisplayed). Asked
// without a count: a root's supplier is set while the root is made and lives as long as
// the root, which outlives the reads of its nodes.
bool FullPathsDisplayed(IHierarchicalRoot* pRoot)
{
  auto* lSupplier = static_cast<IMetaDataSupplier*>(pRoot->QueryInterface(InterfaceQueryOf<IMetaDataSupplier>()));
  return lSupplier && lSupplier->QueryInterface(InterfaceQueryOf<IFullPathsDisplayed>()) != nullptr;
}

} // namespace

QString TNodeValues::FormattedString(TBaseHierarchicalElement& pNode, const TShellColumnId& pColumn)
{
  // Read as the node's other reads of its root are (RootState), without a count: a count
  // per cell would make every thread that writes rows of one tree change the same counter.
  IHierarchicalRoot* const lRoot = pNode.RootPointer();
  // While the root starts, its folder answers only what the start already knows.
  if (!lRoot || ((lRoot->GetState() & RootStateScanning) != 0 && pNode.IsRoot() &&
                 !TMetaDataHelper::IsInViewTypes(pColumn, cKnownWhileStarting)))
    return TMetaDataHelper::IsViewType(pColumn, vt_Name) ? pNode.GetObjectName() : QString();
  // The root's columns (the path delimiter of every row's path among them) need no
  // settings.
  const TFamily lFamily = FamilyOf(pColumn);
  if (lFamily == TFamily::Root)
    return lRoot->GetFormattedString(pColumn);
  const TModelSettings::TThreadSnapshot lSettings;
  const TRootStates lState = lRoot->GetState();
  const bool lLive = (lState & RootStateValid) != 0;
  // A negative setting is raised to 0 first; cast directly, -1 would become a huge number of
  // decimals.
  const unsigned lDecimals = static_cast<unsigned>(std::max(lSettings->SizeFormat.Decimals, 0));
  switch (lFamily) {
  case TFamily::Root:
  case TFamily::None: break;
  default: {
    // The order matters: a missing number gives an empty cell, then a zero on a folder that was
    // not scanned gets its own text, and only then is a number formatted.
    const int64_t lValue = pNode.GetPlainValue(pColumn);
    if (lValue == NoPlainValue)
      return {};
    if (lValue == 0 && IsNotScannedFolder(pNode))
      return NotScannedCellText();
    // The amount is in the percent base column, so it is written as a count of files when that
    // column is vt_Files and as a size otherwise.
    if (!TMetaDataHelper::IsViewType(lSettings->DefaultViewTypeForPercent, vt_Files))
      return lSettings->SizeFormat.Format(lValue);
    const QString lFiles = ResStr("Files");
    return lFiles.isEmpty() ? CountText(lValue) : CountText(lValue) + QLatin1Char(' ') + lFiles;
  }
  }
  if (pColumn == ChildCountColumn || pColumn == ItemCountColumn)
    return CountText(pNode.GetPlainValue(pColumn));
  if (!TMetaDataHelper::IsViewType(pColumn))
    return VarToColumnText(pNode.CachedValue(pColumn, lLive), pColumn);
  const TViewType lViewType = TMetaDataHelper::AsViewType(pColumn);
  if (TMetaDataHelper::IsInViewTypes(pColumn, cSizeTextColumns)) {
    // A folder a stopped scan never listed has no figures rather than zeros.
    if (pNode.GetPlainValue(pColumn) == 0 && IsNotScannedFolder(pNode))
      return NotScannedCellText();
    QString lText;
    TMetaDataHelper::FormatValue(pColumn, lText, &pNode, lSettings->SizeFormat);
    return lText;
  }
  const bool lFile = pNode.GetHierarchicalObjectType() == htFile;
  switch (lViewType) {
  case vt_Name: return pNode.GetObjectName();
  case vt_Title: return pNode.IsRoot() ? lRoot->GetFormattedString(pColumn) : pNode.GetObjectName();
  case vt_DisplayPath:
    if (pNode.IsRoot() && !lFile)
      return lRoot->GetFormattedString(pColumn);
    {
      // The supplier would answer the full path as the node gives it: read here, without
      // the round trip through the supplier (an empty one is left to the supplier's rule).
      if (FullPathsDisplayed(lRoot)) {
        const QString lPath = pNode.GetFormattedString(Own(vt_FullPath));
        if (!lPath.isEmpty())
          return lPath;
      }
      // A root that supplies no display text (local roots) shows the node's own path: an
      // empty path would make conditions built from it (exclusions) match the wrong items.
      const QString lText = VarToDisplayText(pNode.GetMetaDataFromSupplier(pColumn));
      return lText.isEmpty() ? pNode.GetFullPath() : lText;
    }
  case vt_FileType: return VarToDisplayText(pNode.GetMetaDataFromSupplier(pColumn));
  case vt_Percent: {
    // The parent's total still changes while it is scanned, and a share of it would mislead, so
    // the cell stays empty.
    if (const Ref<IHierarchicalElement> lParent = pNode.GetParent())
      if (lParent->GetFolderState().Contains(fsScanning))
        return {};
    const double lShare = FormattedValue(pNode, pColumn, TSizeFormat(lSettings->SizeFormat.SizeUnit));
    return FormatFloatWithSeparators(lShare * 100.0, static_cast<int>(lDecimals)) + QStringLiteral(" %");
  }
  case vt_LastChange:
  case vt_LastAccess:
  case vt_CreationDate:
  case vt_OfficeLastSaveDate:
    return TQivFileTime(static_cast<uint64_t>(pNode.GetPlainValue(pColumn))).ToString(lSettings->DateTimeFormat);
  case vt_CurrentDate: return TQivFileTime::Now().ToString(lSettings->DateTimeFormat);
  case vt_Attributes: return TAttributesHelper::ToLetters(pNode.GetAttributes());
  // A dot in a folder's name starts no extension, so folders give an empty text.
  case vt_Extension: return lFile ? TPath::FileExtensionOf(pNode.GetObjectName()) : QString();
  case vt_CompressionRate: {
    const double lRate = FormattedValue(pNode, pColumn, lSettings->SizeFormat);
    // A rate outside 0 to 1 is no usable ratio and is shown as nothing.
    if (lRate < 0 || lRate > 1)
      return {};
    return TSizeFormat::FormatPercent(lRate * 100.0, lDecimals, lSettings->SizeFormat.IncludeUnit);
  }
  case vt_DirLevel:
  case vt_PathLength:
  case vt_DirLevelAbsolute: return CountText(pNode.GetPlainValue(pColumn));
  case vt_Error: {
    QVariant lText;
    // A message stored with the node comes first; the system's text for the error code is used
    // only when there is none or it is empty.
    if (pNode.TryGetMetaData(pColumn, lText)) {
      const QString lMessage = VarToDisplayText(lText);
      if (!lMessage.isEmpty())
        return lMessage;
    }
    const int64_t lCode = pNode.GetPlainValue(Own(vt_ErrorCode));
    return lCode != 0 ? SystemErrorText(static_cast<uint32_t>(lCode)) : QString();
  }
  case vt_ErrorCode: {
    const int64_t lCode = pNode.GetPlainValue(pColumn);
    // Code 0 stands for no error and leaves the cell empty.
    return lCode != 0 ? IntToHex8(static_cast<uint32_t>(lCode)) : QString();
  }
  case vt_UserFullName:
  case vt_UserComment: {
    // Both columns are looked up by the owner's name, so without security information there is
    // nothing to start from.
    if ((lState & RootStateNoSecurity) != 0)
      return {};
    const QString lOwner = pNode.GetFormattedString(Own(vt_Owner));
    if (lOwner.isEmpty())
      return {};
    return lViewType == vt_UserFullName ? UserFullNameOf(lOwner) : UserCommentOf(lOwner);
  }
  case vt_SizeChange: return RootShowsComparison(pNode) ? pNode.FormatSizeChange(lSettings->SizeFormat) : QString();
  case vt_SizeChangePercent: {
    if (!RootShowsComparison(pNode))
      return {};
    const int64_t lValue = pNode.GetPlainValue(pColumn);
    // Neither marker is a percentage, so they are caught before formatting.
    if (lValue == NoCounterpartValue || lValue == NoPlainValue)
      return {};
    QString lText = TSizeFormat::FormatPercent(lValue, lDecimals);
    // Growth gets an explicit plus sign. InfiniteGrowthValue is positive too but only a marker, so
    // it gets none.
    if (lValue > 0 && lValue != InfiniteGrowthValue)
      lText.prepend(QLatin1Char('+'));
    return lText;
  }
  case vt_LongHintText: return pNode.GetLongHintText();
  case vt_Cost:
    return TSizeFormat::FormatCost(FormattedValue(pNode, pColumn, TSizeFormat::Default()), lDecimals,
                                   lSettings->SizeFormat.IncludeUnit, lSettings->DefaultCostUnit);
  case vt_NameWithoutExtension: return TPath::RemoveFileExtension(pNode.GetObjectName());
  case vt_ProtocolPrefix:
  case vt_PathDelimiter: return lRoot->GetFormattedString(pColumn);
  case vt_FullPath: return pNode.GetFullPath();
  case vt_MD5:
  case vt_SHA256:
  case vt_Version:
    // These columns describe the content of one file. For other nodes the answer is empty before
    // the cached values are asked; files leave the switch and go on to them.
    if (!lFile)
      return {};
    break;
  default: break;
  }
  // Has to come before the cached values are read, so that an owner or permission text stored
  // earlier is not shown for a root without security information.
  if ((lState & RootStateNoSecurity) != 0 && TMetaDataHelper::IsInViewTypes(pColumn, cSecurityColumns))
    return {};
  // vt_PathWithoutName is requested as on a valid root even when the root is not in that state.
  return VarToColumnText(pNode.CachedValue(pColumn, lLive || TMetaDataHelper::IsViewType(pColumn, vt_PathWithoutName)),
                         pColumn);
}
