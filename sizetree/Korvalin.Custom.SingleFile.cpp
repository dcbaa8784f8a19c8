#include "sizetree/Korvalin.Custom.SingleFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "sizetree/Korvalin.Custom.Folder.h"

#include <cmath>

namespace {

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

void NotifyRoot(IHierarchicalRoot* pRoot, const Ref<IHierarchicalObject>& pNode, TElementOperation pOperation)
{
  if (Ref<IObservable<Ref<IHierarchicalObject>>> lObservable = Supports<IObservable<Ref<IHierarchicalObject>>>(pRoot))
    lObservable->Notify(pNode, pOperation);
}

// The file's content as the node hands it out: a stream of the root's file operations,
// held counted by the view; identity and every other interface stay with the node.
class TFileStreamView : public TOwnerView<TCustomFileData, IStream>
{
public:
  TFileStreamView(TCustomFileData* pOwner, Ref<IStream> pStream)
      : TOwnerView(pOwner)
      , fStream(std::move(pStream))
  {
  }
  qint64 Read(char* pBuffer, qint64 pCount) override { return fStream->Read(pBuffer, pCount); }
  qint64 Write(const char* pBuffer, qint64 pCount) override { return fStream->Write(pBuffer, pCount); }
  qint64 Seek(qint64 pOffset, int pOrigin) override { return fStream->Seek(pOffset, pOrigin); }
  qint64 Size() override { return fStream->Size(); }
  void SetSize(qint64 pSize) override { fStream->SetSize(pSize); }

private:
  const Ref<IStream> fStream;
};

} // namespace

TCustomFileData::TCustomFileData(const Ref<IHierarchicalElement>& pParentFolder, IKorvalinRoot* pRoot,
                                 const Ref<IHierarchicalBase>& pAssignFrom)
    : TKorvalinNode(Ref<IHierarchicalRoot>(pRoot), pParentFolder)
{
  if (pAssignFrom)
    TBaseHierarchicalElement::Assign(pAssignFrom);
}

TCustomFileData::TCustomFileData(TCustomFileData& pSource)
    : TKorvalinNode(Ref<IHierarchicalRoot>(pSource.RootPointer()), nullptr)
{
  SetName(pSource.GetObjectName());
  SetCreationDateField(pSource.GetCreationDate());
  SetLastChangeDateField(pSource.LastChangeDateField());
  SetLastAccessDateField(pSource.LastAccessDateField());
  SetSizeField(pSource.GetSize());
  SetAllocatedField(pSource.GetAllocated());
  const TFolderStates lWanted = pSource.GetFolderState() - TFolderStates{fsScanning, fsUpdatePending, fsIsRoot};
  TBaseHierarchicalElement::ChangeFolderStatesInterlocked(lWanted, {});
}

Ref<IFolderData> TCustomFileData::Clone()
{
  return Make<TFileData>(*this);
}

TCompressionStates TCustomFileData::SetAttributes(TAttributes pAttributes)
{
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
  const TFolderStates lOld = GetFolderState();
  const bool lChanged = TBaseHierarchicalElement::ChangeFolderStatesInterlocked(pInlcude, pExclude);
  if (lChanged && pInlcude.Contains(fsContainsLongPaths) && !lOld.Contains(fsContainsLongPaths))
    if (Ref<IHierarchicalElement> lParent = GetParent())
      lParent->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
  return lChanged;
}

// ---- sizes and dates ---------------------------------------------------------------------------

void TCustomFileData::ApplySizes(const Ref<IFolderData>& pSource, int pSign)
{
  UpdateLastAccessDate(pSource->GetLastAccessDate());
  UpdateLastChangeDate(pSource->GetLastChangeDate());
  AddToSizeField(pSign * pSource->GetPlainValue(Own(vt_Size)));
  AddToAllocatedField(pSign * pSource->GetPlainValue(Own(vt_Allocated)));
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
  if (GetFolderState().Contains(fsRemoving))
    return;
  const int64_t lSizeDifference = GetSize() - pSizes->GetPlainValue(Own(vt_Size));
  const int64_t lAllocatedDifference = GetAllocated() - pSizes->GetPlainValue(Own(vt_Allocated));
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

void TCustomFileData::InvalidateColumn(const TShellColumnId& pColumn, bool)
{
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(pColumn);
}

// ---- values ------------------------------------------------------------------------------------

int64_t TCustomFileData::GetPlainValue(const TShellColumnId& pViewType)
{
  if (pViewType == CompressionStateColumn)
    return GetCompression().Bits();
  if (pViewType == ChildCountColumn || pViewType == ItemCountColumn)
    return 0;
  if (TMetaDataHelper::IsViewType(pViewType)) {
    const int64_t lSize = GetSize();
    const int64_t lAllocated = GetAllocated();
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Size:
    case vt_AverageFileSize: return lSize;
    case vt_Allocated: return lAllocated;
    case vt_Wasted: return std::max<int64_t>(0, lAllocated - lSize);
    case vt_CDSize: return lSize + 1024;
    case vt_Files: return GetFolderState().Contains(fsIsDummyForComparison) ? 0 : 1;
    case vt_Folders: return 0;
    case vt_LastChange: return int64_t(GetLastChangeDate().Date);
    case vt_LastAccess: return int64_t(GetLastAccessDate().Date);
    case vt_CreationDate: return int64_t(GetCreationDate().Date);
    case vt_Attributes: return int64_t(uint32_t(GetAttributes()));
    case vt_CompressionRate:
      if (lAllocated >= lSize || lSize == 0)
        return 0;
      return int64_t(std::nearbyint((1.0 - double(lAllocated) / double(lSize)) * 1000000.0));
    default: break;
    }
  }
  const QVariant lValue = CachedValue(pViewType, (RootState() & RootStateValid) != 0);
  bool lOk = false;
  const int64_t lResult = lValue.toLongLong(&lOk);
  return lOk ? lResult : 0;
}

QString TCustomFileData::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_Name) || pViewType == Own(vt_Title))
    return GetObjectName();
  if (!RootPointer())
    return QString();
  if (pViewType == Own(vt_FullPath))
    return GetFullPath();
  if (pViewType == Own(vt_PathDelimiter) || pViewType == Own(vt_ProtocolPrefix))
    return RootPointer()->GetFormattedString(pViewType);
  if (pViewType == Own(vt_Extension))
    return GetHierarchicalObjectType() == htFile ? TPath::ExtractFileExtension(GetObjectName(), 32) : QString();
  return TBaseHierarchicalElement::GetFormattedString(pViewType);
}

void TCustomFileData::SetValue(const TShellColumnId& pViewType, const QVariant& pValue)
{
  if (TMetaDataHelper::IsViewType(pViewType)) {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Name:
      if (pValue.toString() == GetObjectName())
        return;
      SetName(pValue.toString());
      break;
    case vt_Size: SetSizeField(pValue.toLongLong()); break;
    case vt_Allocated: SetAllocatedField(pValue.toLongLong()); break;
    case vt_Files:
    case vt_Folders: break;
    case vt_LastChange: SetLastChangeDateField(TQivFileTime(int64_t(pValue.toLongLong()))); break;
    case vt_LastAccess: SetLastAccessDateField(TQivFileTime(int64_t(pValue.toLongLong()))); break;
    case vt_CreationDate: SetCreationDateField(TQivFileTime(int64_t(pValue.toLongLong()))); break;
    default: TBaseHierarchicalElement::SetValue(pViewType, pValue); return;
    }
  } else {
    TBaseHierarchicalElement::SetValue(pViewType, pValue);
    return;
  }
  if (!IsConstructing() && RootPointer() && (RootState() & (RootStateScanning | 0x2 | 0x4)) == 0)
    NotifyRoot(RootPointer(), Ref<IHierarchicalObject>(this), tvoChanged);
}

// ---- disposal ----------------------------------------------------------------------------------

void TCustomFileData::SetParentFolder(const Ref<IFolderData>& pParent, bool pNotify)
{
  Ref<IHierarchicalElement> lOld = ExchangeParent(Ref<IHierarchicalElement>(pParent));
  if (!pNotify)
    return;
  Ref<IFolderData> lSelf(this);
  if (pParent)
    pParent->AddSubFolder(lSelf);
  if (Ref<IFolderData> lOldParent = Supports<IFolderData>(lOld)) {
    lOldParent->RemoveSubFolder(lSelf);
    if (pParent)
      pParent->AddSizesRecursive(lSelf);
  }
}

void TCustomFileData::Dispose()
{
  Ref<IFolderData> lParent = GetParentFolder();
  const bool lUpdate =
      lParent && RootPointer() && (RootState() & 0x8) == 0 && !lParent->GetFolderState().Contains(fsUpdatePending);
  Remove(lUpdate);
  TBaseHierarchicalElement::Dispose();
}

void TCustomFileData::Remove(bool pUpdateParent)
{
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot)
    return;
  ChangeFolderStatesInterlocked({fsRemoving}, {});
  if (!ChangeFolderStatesInterlocked({fsDisposed}, {}))
    return;
  Ref<IFolderData> lSelf(this);
  NotifyRoot(lRoot, lSelf, tvoRemove);
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Dispose();
  if (Ref<IFolderData> lParent = GetParentFolder()) {
    if (pUpdateParent)
      lParent->SubSizesRecursive(lSelf, true);
    lParent->RemoveSubFolder(lSelf);
    ReleaseParent();
  }
  TBaseHierarchicalElement::Dispose();
}

void TCustomFileData::Unload(bool pForce)
{
  if (pForce) {
    Remove(true);
    return;
  }
  if (!ChangeFolderStatesInterlocked({fsRemoving}, {}) || !ChangeFolderStatesInterlocked({fsDisposed}, {}) ||
      !RootPointer())
    return;
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Dispose();
  if (Ref<IFolderData> lParent = GetParentFolder()) {
    lParent->RemoveSubFolder(Ref<IFolderData>(this));
    ReleaseParent();
  }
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
    try {
      if (Ref<IStream> lStream = GetStream())
        return QueryView<TFileStreamView>(this, pQuery, std::move(lStream));
    } catch (...) {
    }
    return nullptr;
  }
  return TBaseHierarchicalElement::QueryInterface(pQuery);
}
