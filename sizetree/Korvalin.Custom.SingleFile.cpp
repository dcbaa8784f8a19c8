/*
 * Implements the leaf of the size tree: one file's sizes, dates, attributes and state flags behind
 * the same interface as a folder. Size changes travel towards the root: SetNewSize builds a
 * difference, and SubSizesRecursive hands it to the parent before applying it here. Column reads
 * answer what a file knows by itself and leave the rest to TNodeValues. A set root pointer means
 * the node still belongs to a tree, so removal, size subtraction and notification test it first.
 * Remove marks the node, tells the root while it is still attached, corrects the ancestors and
 * only then detaches.
 */
#include "sizetree/Korvalin.Custom.SingleFile.h"

#include "classification/Qiv.PatternMatching.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.Values.h"

#include <cmath>
#include <sys/stat.h>

TCustomFileData::TCustomFileData(const Ref<IHierarchicalElement>& pParentFolder, IKorvalinRoot* pRoot,
                                 const Ref<IHierarchicalBase>& pAssignFrom)
    : TKorvalinNode(static_cast<IHierarchicalRoot*>(pRoot), pParentFolder)
{
  if (pAssignFrom)
    TBaseHierarchicalElement::Assign(pAssignFrom);
}

// The kept owner id is not carried over either: it starts as cNoKeptOwnerId, so the copy's owner
// is looked up the general way.
TCustomFileData::TCustomFileData(TCustomFileData& pSource)
    : TKorvalinNode(pSource.RootPointer(), nullptr)
{
  SetName(pSource.GetObjectName());
  SetCreationDateField(pSource.GetCreationDate());
  SetLastChangeDateField(pSource.LastChangeDateField());
  SetLastAccessDateField(pSource.LastAccessDateField());
  SetSizeField(pSource.GetSize());
  SetAllocatedField(pSource.GetAllocated());
  // Drops the flags tied to the source's place in its tree or to work under way there. A source
  // with fsContainsLongPaths and fsShownInView gives a copy with fsContainsLongPaths alone.
  const TFolderStates lWanted =
      pSource.GetFolderState() -
      TFolderStates{fsScanning, fsUpdatePending, fsIsRoot, fsRefreshRequested, fsShownInView, fsInShownFolder};
  // Calls the base version directly, because this class's override would pass a long-path flag on
  // to the parent, and the copy has none.
  TBaseHierarchicalElement::ChangeFolderStatesInterlocked(lWanted, {});
}

Ref<IFolderData> TCustomFileData::Clone()
{
  return Make<TFileData>(*this);
}

TCompressionStates TCustomFileData::SetAttributes(TAttributes pAttributes)
{
  // Only stores the bits. Unlike SetValue with vt_Attributes, this neither measures the file again
  // nor notifies the root; the compression state is read afterwards so that it reflects the new
  // bits.
  SetAttributesField(pAttributes);
  return GetCompression();
}

Ref<IFolderData> TCustomFileData::CreateSubItem(const Ref<IHierarchicalBase>&)
{
  throw EInvalidOperation(QStringLiteral("A file can't have child elements"));
}

Ref<IHierarchicalElement> TCustomFileData::GetSubFolder(const QString&, bool, THierarchicalObjectTypes)
{
  throw EInvalidOperation(QStringLiteral("A file cannot find subfolders."));
}

bool TCustomFileData::ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude)
{
  // Has to be read before the change: the ancestors are told only when this call turns
  // fsContainsLongPaths on, not when the flag was already there or other flags changed.
  const TFolderStates lOld = GetFolderState();
  const bool lChanged = TBaseHierarchicalElement::ChangeFolderStatesInterlocked(pInlcude, pExclude);
  if (lChanged && pInlcude.Contains(fsContainsLongPaths) && !lOld.Contains(fsContainsLongPaths))
    TCustomFolderData::MarkLongPathsBelow(GetParent());
  return lChanged;
}

// ---- sizes and dates ---------------------------------------------------------------------------

void TCustomFileData::ApplySizes(const Ref<IFolderData>& pSource, int pSign)
{
  // The dates are only ever raised, also when pSign is -1, so taking sizes away never brings back
  // an older date.
  UpdateLastAccessDate(pSource->GetLastAccessDate());
  UpdateLastChangeDate(pSource->GetLastChangeDate());
  // A pSign of -1 with a source of 300 takes 300 off; with a source of -500, as SetNewSize can
  // build, it adds 500.
  AddToSizeField(pSign * pSource->GetPlainValue(Own(vt_Size)));
  AddToAllocatedField(pSign * pSource->GetPlainValue(Own(vt_Allocated)));
  // The flag spreads only when sizes are added, and through the base version, since
  // AddSizesRecursive has already visited the parent by then.
  if (pSign > 0 && pSource->GetFolderState().Contains(fsContainsLongPaths))
    TBaseHierarchicalElement::ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
}

void TCustomFileData::AddSizesRecursive(const Ref<IFolderData>& pSource)
{
  if (Ref<IFolderData> lParent = GetParentFolder())
    lParent->AddSizesRecursive(pSource);
  ApplySizes(pSource, 1);
}

void TCustomFileData::SubSizesRecursive(const Ref<IFolderData>& pSource, bool pNotify)
{
  // A node that has left its tree keeps its numbers and reaches no parent.
  if (!RootPointer())
    return;
  if (Ref<IFolderData> lParent = GetParentFolder())
    lParent->SubSizesRecursive(pSource, pNotify);
  ApplySizes(pSource, -1);
  if (pNotify)
    NotifyRoot(RootPointer(), Ref<IHierarchicalObject>(this), tvoChanged);
}

void TCustomFileData::SetNewSize(const Ref<IFolderData>& pSizes)
{
  // A node being removed ignores late measurements, so its sizes don't shift while Remove takes
  // them off the ancestors.
  if (GetFolderState().Contains(fsRemoving))
    return;
  // Old minus new, because the result is subtracted below. A stored size of 1000 and a measured
  // 1500 give -500, and subtracting -500 makes this file and its ancestors grow by 500.
  const int64_t lSizeDifference = GetSize() - pSizes->GetPlainValue(Own(vt_Size));
  const int64_t lAllocatedDifference = GetAllocated() - pSizes->GetPlainValue(Own(vt_Allocated));
  // Equal sizes end the call before the dates are looked at and without a notification.
  if (lSizeDifference == 0 && lAllocatedDifference == 0)
    return;
  // The difference old - new, carrying the newer of the dates and no file or folder
  // count: the ancestors' counts stay as they are.
  Ref<IFolderData> lDifference = Make<TFileGroupData>(nullptr, KorvalinRoot(), nullptr);
  auto& lValues = dynamic_cast<TBaseHierarchicalObject&>(*lDifference);
  lValues.SetValue(Own(vt_Size), qlonglong(lSizeDifference));
  lValues.SetValue(Own(vt_Allocated), qlonglong(lAllocatedDifference));
  lDifference->UpdateLastAccessDate(std::max(LastAccessDateField(), pSizes->GetLastAccessDate()));
  lDifference->UpdateLastChangeDate(std::max(LastChangeDateField(), pSizes->GetLastChangeDate()));
  SubSizesRecursive(lDifference, true);
}

void TCustomFileData::AssignFrom(const Ref<IHierarchicalBase>& pSource)
{
  // The id belongs to the entry the node held before. If it stayed, GetFormattedString would go on
  // naming that owner after the new values are in.
  fFilledOwnerId.store(cNoKeptOwnerId, std::memory_order_relaxed);
  Assign(pSource);
}

bool TCustomFileData::GetFilledOwnerId(uint32_t& pUser) const noexcept
{
  // Relaxed order is enough because the id stands alone: no other data is published through it.
  const uint32_t lUser = fFilledOwnerId.load(std::memory_order_relaxed);
  // cNoKeptOwnerId is reserved as the empty mark; pUser is left untouched in this case.
  if (lUser == cNoKeptOwnerId)
    return false;
  pUser = lUser;
  return true;
}

void TCustomFileData::KeepFilledOwner(IRawEntrySource& pRaw) noexcept
{
  uint32_t lUser = 0;
  // When the entry tells no owner, an id kept earlier stays as it is.
  if (RawOwnerOfEntry(pRaw, lUser))
    fFilledOwnerId.store(lUser, std::memory_order_relaxed);
}

bool TCustomFileData::GetFilledOwnerText(QString& pText)
{
  uint32_t lUser = 0;
  if (!RootPointer() || !GetFilledOwnerId(lUser))
    return false;
  pText = TFile::GetOwnerNameOfId(lUser);
  return true;
}

void TCustomFileData::InvalidateColumn(const TShellColumnId& pColumn, bool)
{
  // The kept id lives outside the cache, so removing the column from the cache alone would leave
  // the old owner on display.
  if (TMetaDataHelper::IsViewType(pColumn, vt_Owner))
    fFilledOwnerId.store(cNoKeptOwnerId, std::memory_order_relaxed);
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(pColumn);
}

// ---- values ------------------------------------------------------------------------------------

// The file's own value of a statistic column: its measure when it belongs to the member
// the column names, else 0.
int64_t TCustomFileData::StatisticValue(const TShellColumnId& pViewType)
{
  // Held for the whole call, so the key of the column and the measure returned at the end come
  // from the same settings.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  bool lMember = false;
  switch (TNodeValues::FamilyOf(pViewType)) {
  case TNodeValues::TFamily::FileTypeGroup: {
    const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
    const Ref<IFileTypeGroup> lGroup =
        lGroups ? lGroups->GetGroupByCaption(TNodeValues::KeyOf(*lSettings, pViewType)) : nullptr;
    // A group that is not found, or one without patterns, leaves lMember false and the value 0.
    TPatterns* lPatterns = lGroup ? lGroup->GetPatterns() : nullptr;
    lMember = lPatterns && lPatterns->Matches(GetObjectName());
    break;
  }
  case TNodeValues::TFamily::Extension: {
    QString lExtension = GetFormattedString(Own(vt_Extension));
    // Files without an extension are collected under the key ".", since an empty text would not
    // match it.
    if (lExtension.isEmpty())
      lExtension = QStringLiteral(".");
    lMember = lExtension.compare(TNodeValues::KeyOf(*lSettings, pViewType), Qt::CaseInsensitive) == 0;
    break;
  }
  // Goes through GetFormattedString, so an owner id kept from the fill is used before the general
  // lookup.
  case TNodeValues::TFamily::Owner:
    lMember =
        GetFormattedString(Own(vt_Owner)).compare(TNodeValues::KeyOf(*lSettings, pViewType), Qt::CaseInsensitive) == 0;
    break;
  case TNodeValues::TFamily::FileAge: {
    const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(RootPointer());
    const Ref<IFileAges> lAges = lProvider ? lProvider->GetFileAges() : nullptr;
    if (!lAges)
      return 0;
    TQivFileTime lDate;
    switch (lSettings->FileAgesDateType) {
    case dtLastAccess: lDate = GetLastAccessDate(); break;
    case dtLastChange: lDate = GetLastChangeDate(); break;
    case dtCreation: lDate = GetCreationDate(); break;
    default: return 0;
    }
    // The column's pid identifies an interval, not its position; an index outside the list counts
    // as no match.
    lMember = TNodeValues::DateInAgeInterval(
        lAges, lAges->GetIndexOfMatchingInterval(static_cast<int64_t>(pViewType.Column.pid)), lDate);
    break;
  }
  default: return 0;
  }
  // A member counts with the column that percentages are based on: 1 when that is vt_Files, its
  // size when it is vt_Size.
  return lMember ? GetPlainValue(lSettings->DefaultViewTypeForPercent) : 0;
}

int64_t TCustomFileData::GetPlainValue(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType)) {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Size:
    case vt_AverageFileSize: return GetSize();
    case vt_Allocated: return GetAllocated();
    // A placeholder that exists only for a comparison must not be counted as a file.
    case vt_Files: return GetFolderState().Contains(fsIsDummyForComparison) ? 0 : 1;
    case vt_Folders: return 0;
    // The same 1024 per file that TNodeValues::PlainValue adds for folders: a file of 5000 gives
    // 6024.
    case vt_CDSize: return GetSize() + 1024;
    default: return TNodeValues::PlainValue(*this, pViewType);
    }
  }
  if (pViewType == CompressionStateColumn)
    return GetCompression().Bits();
  if (pViewType == ChildCountColumn || pViewType == ItemCountColumn)
    return 0;
  switch (TNodeValues::FamilyOf(pViewType)) {
  case TNodeValues::TFamily::None:
  case TNodeValues::TFamily::Root: return TNodeValues::PlainValue(*this, pViewType);
  default: return StatisticValue(pViewType);
  }
}

QString TCustomFileData::GetFormattedString(const TShellColumnId& pViewType)
{
  // The owner the fill read is named without a cache: a value stored on the node wins, and
  // a root without security information shows none.
  QString lOwner;
  if (KeptOwnerNamesColumn(pViewType) && GetFilledOwnerText(lOwner))
    return lOwner;
  return TNodeValues::FormattedString(*this, pViewType);
}

double TCustomFileData::GetFormattedValue(const TShellColumnId& pViewType, const TSizeFormat& pSizeFormat)
{
  return TNodeValues::FormattedValue(*this, pViewType, pSizeFormat);
}

void TCustomFileData::SetValue(const TShellColumnId& pViewType, const QVariant& pValue)
{
  if (pViewType == CompressionStateColumn) {
    // Rewritten as a change of the attributes, so that the vt_Attributes branch below does the
    // measuring and notifying. An unreadable value counts as not compressed.
    const bool lCompressed = (VarToInt64Def(pValue, 0) & TCompressionStates{compr_yes}.Bits()) != 0;
    const TAttributes lAttributes = lCompressed ? (GetAttributes() | FILE_ATTRIBUTE_COMPRESSED)
                                                : (GetAttributes() & ~TAttributes(FILE_ATTRIBUTE_COMPRESSED));
    SetValue(Own(vt_Attributes), qlonglong(lAttributes));
    return;
  }
  if (!TMetaDataHelper::IsViewType(pViewType)) {
    // The cache tells the root's observers of a changed value.
    TBaseHierarchicalElement::SetValue(pViewType, pValue);
    return;
  }
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Name:
  case vt_DisplayPath:
  case vt_FullPath:
    if (!SetNameValue(pViewType, pValue, false))
      return;
    break;
  case vt_Size: SetSizeField(pValue.toLongLong()); break;
  case vt_Allocated: SetAllocatedField(VarToInt64Def(pValue, 0)); break;
  case vt_Files:
  case vt_Folders: break;
  case vt_LastChange: SetLastChangeDateField(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0)))); break;
  case vt_LastAccess: SetLastAccessDateField(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0)))); break;
  case vt_CreationDate: SetCreationDateField(TQivFileTime(static_cast<uint64_t>(VarToInt64Def(pValue, 0)))); break;
  case vt_Attributes: {
    // The exclusive-or below singles out a changed compression bit, so other attribute changes
    // don't cause a new measurement. The new bits are stored after the refresh, so they are what
    // remains.
    const TAttributes lAttributes = TNodeValues::AttributesOf(pValue);
    // Compression changes the allocated space: measure the file again first.
    if (!IsFolder() && ((lAttributes ^ GetAttributes()) & FILE_ATTRIBUTE_COMPRESSED) != 0)
      if (const Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(static_cast<IFolderData*>(this)))
        lRefreshable->Refresh(false);
    SetAttributesField(lAttributes);
    break;
  }
  // Error values and the columns of the default branch return here and skip the notification at
  // the end.
  case vt_Error:
  case vt_ErrorCode: SetErrorValue(pViewType, pValue); return;
  default: TBaseHierarchicalElement::SetValue(pViewType, pValue); return;
  }
  // Observers hear nothing while the node is being built, while a scan runs or while the
  // comparison is reversed.
  if (!IsConstructing() && RootPointer() &&
      (RootState() & (RootStateScanning | RootStateScanRunning | RootStateCompareReversed)) == 0)
    NotifyRoot(RootPointer(), Ref<IHierarchicalObject>(this), tvoChanged);
}

// ---- disposal ----------------------------------------------------------------------------------

void TCustomFileData::Dispose()
{
  // A node on its way out has forgotten its root (BeforeDestruction): Remove leaves it
  // alone, so its parent is not looked up (the file records of an export end so, a million
  // of them in a run).
  if (RootPointer()) {
    Ref<IFolderData> lParent = GetParentFolder();
    // The ancestors' totals are left alone when the whole root is disposed or when the parent
    // already waits for an update.
    const bool lUpdate =
        lParent && (RootState() & rsDisposed) == 0 && !lParent->GetFolderState().Contains(fsUpdatePending);
    Remove(lUpdate);
  }
  // Remove ends with this same call, so the base's Dispose can run more than once for a node and
  // has to stay repeatable.
  TBaseHierarchicalElement::Dispose();
}

void TCustomFileData::Remove(bool pUpdateParent)
{
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot)
    return;
  // Set before anything else, so that SetNewSize stops changing the sizes that are about to be
  // taken off.
  ChangeFolderStatesInterlocked({fsRemoving}, {});
  // Works as a gate: a further call changes nothing, gets false and leaves, so the sizes are
  // subtracted once.
  if (!ChangeFolderStatesInterlocked({fsDisposed}, {}))
    return;
  // Holds a reference to the end of the method, since the parent's list may give up its own in
  // RemoveSubFolder.
  Ref<IFolderData> lSelf(this);
  NotifyRoot(lRoot, lSelf, tvoRemove);
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Dispose();
  if (Ref<IFolderData> lParent = GetParentFolder()) {
    // Starts at the parent with this node as the amount. Starting at the node itself would change
    // its own sizes while they serve as that amount.
    if (pUpdateParent)
      lParent->SubSizesRecursive(lSelf, true);
    lParent->RemoveSubFolder(lSelf);
    ReleaseParent();
  }
  TBaseHierarchicalElement::Dispose();
}

void TCustomFileData::Unload(bool pForce)
{
  // A forced unload is a full removal and lowers the ancestors' totals. The ordinary one below
  // subtracts nothing, so the folder still counts the file.
  if (pForce) {
    Remove(true);
    return;
  }
  if (!BeginUnload())
    return;
  LeaveParentOnUnload();
  TBaseHierarchicalElement::Dispose();
}

void TCustomFileData::BeforeDestruction()
{
  // The tree has let go of this node: forget the root first so that disposal leaves the
  // tree alone.
  TBaseHierarchicalElement::Dispose();
  TBaseHierarchicalElement::BeforeDestruction();
}

Ref<IStream> TCustomFileData::GetStream()
{
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(RootPointer());
  if (!lOperations)
    return nullptr;
  return lOperations->GetStream(Ref<IHierarchicalObject>(this), TStreamRetrieval::Always);
}

void* TCustomFileData::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IStream>()) {
    // The method is noexcept, so an exception leaving it would end the program; a failure to open
    // the content is answered as a missing interface instead.
    try {
      if (Ref<IStream> lStream = GetStream())
        return QueryView<TOwnedStreamView<TCustomFileData>>(this, pQuery, std::move(lStream));
    } catch (...) {
    }
    return nullptr;
  }
  if (pQuery.Is<IViewTypeSetter>())
    return QueryView<TNodeValueSetterView<TCustomFileData>>(this, pQuery);
  return TBaseHierarchicalElement::QueryInterface(pQuery);
}
