// The column values of the folder nodes: what a folder answers itself (counts, child
// counts, statistics) and what it accepts through SetValue; the rules a folder shares
// with the file node are in TNodeValues and TKorvalinNode.
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.IO.Files.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.Values.h"

int64_t TCustomFolderData::StatisticValue(const TShellColumnId& pColumn)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TShellColumnId lBase = lSettings->DefaultViewTypeForPercent;
  switch (TNodeValues::FamilyOf(pColumn)) {
  case TNodeValues::TFamily::FileTypeGroup:
  case TNodeValues::TFamily::Extension:
    if (!GetExtensionSizeArray())
      return NoPlainValue;
    return THierarchicalComparer::GetFilteredValue(*lSettings, this, lBase, pColumn);
  case TNodeValues::TFamily::Owner:
    if (!GetUserSizeArray())
      return NoPlainValue;
    return THierarchicalComparer::GetFilteredValue(*lSettings, this, lBase, pColumn);
  case TNodeValues::TFamily::FileAge: {
    // The intervals are those of the distribution (the scan's file ages).
    const Ref<IFileAgeDistribution> lDistribution = GetFileAgeDistribution(nullptr, dtNone);
    const Ref<IFileAges> lAges = lDistribution ? lDistribution->GetFileAges() : nullptr;
    if (!lAges)
      return NoPlainValue;
    const int lIndex = lAges->GetIndexOfMatchingInterval(static_cast<int64_t>(pColumn.Column.pid));
    const Ref<IBasicSizeData> lEntry = lIndex >= 0 ? lDistribution->GetItem(lIndex) : nullptr;
    return lEntry ? lEntry->GetPlainValue(lBase) : 0;
  }
  default: return NoPlainValue;
  }
}

int64_t TCustomFolderData::ChildCount()
{
  const int64_t lFiles = GetPlainValue(Own(vt_Files));
  if (GetPlainValue(Own(vt_Folders)) == 0)
    return lFiles;
  bool lEmpty;
  {
    TReadLockGuard lGuard(fLock);
    lEmpty = !fSubItems || fSubItems->GetCount() == 0;
  }
  if (lEmpty)
    GetEnumeratorFiltered(TRecursionLevel::Full())->GetValue();
  int64_t lCount;
  {
    TReadLockGuard lGuard(fLock);
    lCount = fSubItems ? fSubItems->GetCount() : 0;
  }
  if (!GetFilesNode() && lFiles > 0)
    GetEnumeratorFiltered(TRecursionLevel::AllFiles())->GetValue();
  // The tree shows the files of the "[Files]" node in its place.
  if (const Ref<IFolderData> lFilesNode = GetFilesNode())
    lCount += lFilesNode->GetPlainValue(Own(vt_Files)) - 1;
  return lCount;
}

int64_t TCustomFolderData::GetPlainValue(const TShellColumnId& pViewType)
{
  // Own columns first: the scan reads sizes and counts of every folder level.
  if (TMetaDataHelper::IsViewType(pViewType)) {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Size: return GetSize();
    case vt_Allocated: return GetAllocated();
    case vt_Files: return GetFilesCount();
    case vt_Folders: return GetFolderState().Contains(fsIsDummyForComparison) ? 0 : GetFoldersCount();
    // The access date of a folder is the newest of its items, never read from the cache.
    case vt_LastAccess: return int64_t(LastAccessDateField().Date);
    default: return TNodeValues::PlainValue(*this, pViewType);
    }
  }
  if (pViewType == CompressionStateColumn)
    return GetCompression().Bits();
  if (pViewType == ChildCountColumn)
    return ChildCount();
  if (pViewType == ItemCountColumn)
    return GetPlainValue(Own(vt_Folders)) + GetPlainValue(Own(vt_Files));
  switch (TNodeValues::FamilyOf(pViewType)) {
  case TNodeValues::TFamily::None:
  case TNodeValues::TFamily::Root: return TNodeValues::PlainValue(*this, pViewType);
  default: return StatisticValue(pViewType);
  }
}

bool TCustomFolderData::GetScannedOwnerText(QString& pText)
{
  const uint32_t lUser = fScannedOwnerId.load(std::memory_order_relaxed);
  if (lUser == cNoKeptOwnerId || !RootPointer())
    return false;
  pText = TFile::GetOwnerNameOfId(lUser);
  return true;
}

QString TCustomFolderData::GetFormattedString(const TShellColumnId& pViewType)
{
  // As a file's filled owner: a value stored on the node wins, and a root without security
  // information shows none.
  QString lOwner;
  if (KeptOwnerNamesColumn(pViewType) && GetScannedOwnerText(lOwner))
    return lOwner;
  return TNodeValues::FormattedString(*this, pViewType);
}

double TCustomFolderData::GetFormattedValue(const TShellColumnId& pViewType, const TSizeFormat& pSizeFormat)
{
  return TNodeValues::FormattedValue(*this, pViewType, pSizeFormat);
}

void TCustomFolderData::SetValue(const TShellColumnId& pViewType, const QVariant& pValue)
{
  if (!TMetaDataHelper::IsViewType(pViewType)) {
    if (pViewType == CompressionStateColumn)
      SetCompressionField(TCompressionStates::FromBits(static_cast<uint8_t>(VarToInt64Def(pValue, 0))));
    else {
      // The cache tells the root's observers of a changed value.
      TContainerHierarchicalElement::SetValue(pViewType, pValue);
      return;
    }
  } else {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Name:
    case vt_DisplayPath:
    case vt_FullPath:
      if (!SetNameValue(pViewType, pValue, true))
        return;
      break;
    case vt_Size: SetSizeField(VarToInt64Def(pValue, 0)); break;
    case vt_Allocated: SetAllocatedField(VarToInt64Def(pValue, 0)); break;
    case vt_Files: SetFilesCount(VarToInt64Def(pValue, 0)); break;
    case vt_Folders: SetFoldersCount(VarToInt64Def(pValue, 0)); break;
    case vt_LastChange: SetLastChangeDateField(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0)))); break;
    case vt_LastAccess: SetLastAccessDateField(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0)))); break;
    case vt_CreationDate: SetCreationDateField(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0)))); break;
    case vt_Attributes: {
      TAttributes lAttributes = TNodeValues::AttributesOf(pValue);
      if (GetFolderState().Contains(fsIsRoot))
        lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
      AddCompression((lAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0 ? TCompressionStates{compr_yes}
                                                                    : TCompressionStates{compr_no});
      SetAttributesField(lAttributes);
      break;
    }
    case vt_Error:
    case vt_ErrorCode: SetErrorValue(pViewType, pValue); return;
    default: TContainerHierarchicalElement::SetValue(pViewType, pValue); return;
    }
  }
  // Nothing is announced while the root is being scanned, read or compared (asked first:
  // it is the cheaper question). Only nodes of the tree are announced: a free-standing
  // accumulator or copy (a level being summed, a difference being applied) is shown nowhere.
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot || (lRoot->GetState() & (RootStateScanning | RootStateScanRunning | RootStateCompareReversed)) != 0)
    return;
  if (IsConstructing() || (!GetParentFolder() && !IsRoot()))
    return;
  if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
          Supports<IObservable<Ref<IHierarchicalObject>>>(lRoot))
    lObservable->Notify(Ref<IHierarchicalObject>(this), tvoChanged);
}
