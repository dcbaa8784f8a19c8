#include "sizetree/Qiv.Hierarchical.Data.h"

#include "core/base/Qiv.Exceptions.h"

// ---- TBaseHierarchicalObject ----------------------------------------------------------------

TBaseHierarchicalObject::TBaseHierarchicalObject(const Ref<IHierarchicalRoot>& pRoot)
    : fRoot(pRoot.get())
{
}

void TBaseHierarchicalObject::Assign(const Ref<IHierarchicalBase>&)
{
  throw ENotImplemented();
}
TMetaDataArray TBaseHierarchicalObject::GetAdditionalMetaData()
{
  throw ENotImplemented();
}
void TBaseHierarchicalObject::Dispose()
{
  throw ENotImplemented();
}
QString TBaseHierarchicalObject::GetObjectName()
{
  throw ENotImplemented();
}
QString TBaseHierarchicalObject::GetFullPath()
{
  throw ENotImplemented();
}
int64_t TBaseHierarchicalObject::GetSize()
{
  throw ENotImplemented();
}
int64_t TBaseHierarchicalObject::GetAllocated()
{
  throw ENotImplemented();
}
TAttributes TBaseHierarchicalObject::GetAttributes()
{
  throw ENotImplemented();
}
TQivFileTime TBaseHierarchicalObject::GetLastChangeDate()
{
  throw ENotImplemented();
}
THierarchicalObjectType TBaseHierarchicalObject::GetHierarchicalObjectType()
{
  throw ENotImplemented();
}
TCompressionStates TBaseHierarchicalObject::GetCompression()
{
  throw ENotImplemented();
}
Ref<IHierarchicalRoot> TBaseHierarchicalObject::GetRoot()
{
  throw ENotImplemented();
}
Ref<IMetaDataSupplier> TBaseHierarchicalObject::GetMetaDataSupplier()
{
  throw ENotImplemented();
}
void TBaseHierarchicalObject::SetValue(const TShellColumnId&, const QVariant&)
{
  throw ENotImplemented();
}
void TBaseHierarchicalObject::MetaDataUpdated(const TShellColumnId&)
{
  throw ENotImplemented();
}
void TBaseHierarchicalObject::SetName(const QString&)
{
  throw ENotImplemented();
}
TQivFileTime TBaseHierarchicalObject::GetLastAccessDate()
{
  throw ENotImplemented();
}
bool TBaseHierarchicalObject::IsFolder()
{
  throw ENotImplemented();
}
Ref<IMetaDataCache> TBaseHierarchicalObject::GetMetaDataCache()
{
  throw ENotImplemented();
}
Ref<IMetaDataCache> TBaseHierarchicalObject::ExistingMetaDataCache() const noexcept
{
  return nullptr;
}
QString TBaseHierarchicalObject::AppendPathDelimiter(const QString&)
{
  throw ENotImplemented();
}
void* TBaseHierarchicalObject::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TBaseVariantMetaDataProvider::QueryInterface(pQuery);
}
void TBaseHierarchicalObject::BeforeDestruction() {}
TRootStates TBaseHierarchicalObject::RootState() const
{
  throw ENotImplemented();
}
QVariant TBaseHierarchicalObject::CachedValue(const TShellColumnId&, bool)
{
  throw ENotImplemented();
}

// ---- TBaseHierarchicalElement ---------------------------------------------------------------

TBaseHierarchicalElement::TBaseHierarchicalElement(const Ref<IHierarchicalRoot>& pRoot,
                                                   const Ref<IHierarchicalElement>& pParent)
    : TBaseHierarchicalObject(pRoot)
    , fParentFolder(pParent)
{
}

void TBaseHierarchicalElement::Assign(const Ref<IHierarchicalBase>&)
{
  throw ENotImplemented();
}
QString TBaseHierarchicalElement::GetFullPath()
{
  throw ENotImplemented();
}
TQivFileTime TBaseHierarchicalElement::GetLastChangeDate()
{
  throw ENotImplemented();
}
Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
TBaseHierarchicalElement::GetEnumeratorFiltered(const TRecursionLevel&)
{
  throw ENotImplemented();
}
bool TBaseHierarchicalElement::ChangeFolderStatesInterlocked(TFolderStates, TFolderStates)
{
  throw ENotImplemented();
}
void TBaseHierarchicalElement::AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&)
{
  throw ENotImplemented();
}
void TBaseHierarchicalElement::SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&)
{
  throw ENotImplemented();
}
Ref<IHierarchicalElement> TBaseHierarchicalElement::GetParent()
{
  return fParentFolder;
}
TFolderStates TBaseHierarchicalElement::GetFolderState()
{
  throw ENotImplemented();
}
bool TBaseHierarchicalElement::IsRoot()
{
  throw ENotImplemented();
}
QVariant TBaseHierarchicalElement::GetMetaDataFromSupplier(const TShellColumnId&)
{
  throw ENotImplemented();
}
bool TBaseHierarchicalElement::TryGetMetaData(const TShellColumnId&, QVariant&) const
{
  throw ENotImplemented();
}
QString TBaseHierarchicalElement::FormatSizeChange(const TSizeFormat&)
{
  throw ENotImplemented();
}
QString TBaseHierarchicalElement::GetLongHintText()
{
  throw ENotImplemented();
}
void* TBaseHierarchicalElement::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TBaseHierarchicalObject::QueryInterface(pQuery);
}
void TBaseHierarchicalElement::ReleaseParent() noexcept {}

// ---- TContainerHierarchicalElement ----------------------------------------------------------

void TContainerHierarchicalElement::Assign(const Ref<IHierarchicalBase>&)
{
  throw ENotImplemented();
}
TCompressionStates TContainerHierarchicalElement::GetCompression()
{
  throw ENotImplemented();
}
QString TContainerHierarchicalElement::GetObjectName()
{
  throw ENotImplemented();
}
void TContainerHierarchicalElement::AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&)
{
  throw ENotImplemented();
}
void TContainerHierarchicalElement::SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&)
{
  throw ENotImplemented();
}
void* TContainerHierarchicalElement::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TBaseHierarchicalElement::QueryInterface(pQuery);
}

// ---- THierarchicalObject --------------------------------------------------------------------

THierarchicalObject::THierarchicalObject(const Ref<IHierarchicalRoot>& pRoot)
    : TBaseHierarchicalObject(pRoot)
{
}
THierarchicalObject::THierarchicalObject(const Ref<IHierarchicalBase>&, const Ref<IHierarchicalRoot>& pRoot)
    : TBaseHierarchicalObject(pRoot)
{
}
QString THierarchicalObject::GetFormattedString(const TShellColumnId&)
{
  throw ENotImplemented();
}
int64_t THierarchicalObject::GetPlainValue(const TShellColumnId&)
{
  throw ENotImplemented();
}
void THierarchicalObject::Assign(const Ref<IHierarchicalBase>&)
{
  throw ENotImplemented();
}
QString THierarchicalObject::GetFullPath()
{
  throw ENotImplemented();
}
void THierarchicalObject::SetValue(const TShellColumnId&, const QVariant&)
{
  throw ENotImplemented();
}
void THierarchicalObject::SetName(const QString&)
{
  throw ENotImplemented();
}
void THierarchicalObject::SetPath(const QString&)
{
  throw ENotImplemented();
}
void THierarchicalObject::SetFullPath(const QString&)
{
  throw ENotImplemented();
}
QString THierarchicalObject::GetLongHintText()
{
  throw ENotImplemented();
}
int64_t THierarchicalObject::GetFiles()
{
  throw ENotImplemented();
}
void THierarchicalObject::Add(const Ref<IBasicSizeData>&)
{
  throw ENotImplemented();
}
void THierarchicalObject::Subtract(const Ref<IBasicSizeData>&)
{
  throw ENotImplemented();
}
void THierarchicalObject::Reset(int64_t)
{
  throw ENotImplemented();
}
void* THierarchicalObject::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TBaseHierarchicalObject::QueryInterface(pQuery);
}

// ---- THierarchicalBaseDummy -----------------------------------------------------------------

THierarchicalBaseDummy::THierarchicalBaseDummy(const QString&, const QString&, const Ref<IHierarchicalRoot>& pRoot)
    : THierarchicalObject(pRoot)
{
}
QString THierarchicalBaseDummy::GetFormattedString(const TShellColumnId&)
{
  throw ENotImplemented();
}
QString THierarchicalBaseDummy::GetFullPath()
{
  throw ENotImplemented();
}
Ref<IMetaDataSupplier> THierarchicalBaseDummy::GetMetaDataSupplier()
{
  throw ENotImplemented();
}
void THierarchicalBaseDummy::SetValue(const TShellColumnId&, const QVariant&)
{
  throw ENotImplemented();
}

// ---- THierarchicalDummyMetaDataSupplier -----------------------------------------------------

Ref<IMetaDataSupplier> THierarchicalDummyMetaDataSupplier::Instance()
{
  throw ENotImplemented();
}
void THierarchicalDummyMetaDataSupplier::GetMetaData(QVariant&, const Ref<IMetaDataFormatter>&, const TShellColumnId&,
                                                     bool&)
{
  throw ENotImplemented();
}
