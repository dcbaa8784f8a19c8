// THierarchicalObject, THierarchicalBaseDummy and the supplier of placeholder items.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"
#include "sizetree/Korvalin.Custom.Values.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QUrl>
#include <atomic>
#include <cmath>

namespace {

// The root column the item's root answers itself (the volume name).
constexpr TShellColumnId cRootVolumeColumn{RootColumnsFormatId, 53};

// Decodes on the UTF-8 bytes, so that an escape sequence spanning several bytes becomes one
// character: "%C3%A4" gives "ä" and "a%20b" gives "a b". A plus sign stays a plus sign.
QString UrlDecoded(const QString& pText)
{
  return QUrl::fromPercentEncoding(pText.toUtf8());
}

} // namespace

// ---- THierarchicalObject --------------------------------------------------------------------

THierarchicalObject::THierarchicalObject(const Ref<IHierarchicalRoot>& pRoot)
    : TBaseHierarchicalObject(pRoot.get())
    , fRootReference(pRoot)
{
  // Marks the size as not known yet, which keeps a new item apart from an empty file of size 0.
  SetSizeField(NoPlainValue);
}

// Without an enumerator the fields keep their defaults, and the size is not set to NoPlainValue as
// in the other constructor. The call to Assign is resolved to this class even while a derived
// object is being built, so an override further down does not run here.
THierarchicalObject::THierarchicalObject(const Ref<IHierarchicalBase>& pEnumerator, const Ref<IHierarchicalRoot>& pRoot)
    : TBaseHierarchicalObject(pRoot.get())
    , fRootReference(pRoot)
{
  if (pEnumerator)
    Assign(pEnumerator);
}

// Source must not be null. The path is written straight to fPath; the base's Assign then sets the
// name, and that step also drops a cached vt_FullPath that no longer fits the new path.
void THierarchicalObject::Assign(const Ref<IHierarchicalBase>& Source)
{
  fPath = AppendPathDelimiter(Source->GetFormattedString(Own(vt_PathWithoutName)));
  TBaseHierarchicalObject::Assign(Source);
  fFiles = Source->GetPlainValue(Own(vt_Files));
}

// Tries three sources in turn: the stored string, a value already in the cache, then the supplier.
// An empty result counts as not found, so the next call goes through the same steps again.
QString THierarchicalObject::GetFullPath()
{
  {
    // The read lock ends with this block. The supplier gets this item as its formatter and may
    // call back into it, and the write lock below could not be taken while this thread still held
    // the read lock. Two threads may therefore work out the path at the same time; the later one
    // overwrites the earlier.
    TReadLockGuard lGuard(fFullPathLock);
    if (!fFullPath.isEmpty())
      return fFullPath;
  }
  // Passing false only looks the value up: no cache is made for it and no supplier is asked.
  QString lPath = VarToDisplayText(CachedValue(Own(vt_FullPath), false));
  if (lPath.isEmpty())
    if (const Ref<IMetaDataSupplier> lSupplier = GetMetaDataSupplier()) {
      QVariant lValue;
      bool lCacheable = true;
      // The supplier is asked directly, past the cache. What it reports in lCacheable is ignored,
      // because the result is kept in fFullPath.
      lSupplier->GetMetaData(lValue, Ref<IMetaDataFormatter>(this), Own(vt_FullPath), lCacheable);
      lPath = VarToDisplayText(lValue);
    }
  TWriteLockGuard lGuard(fFullPathLock);
  fFullPath = lPath;
  return lPath;
}

// The base drops the vt_FullPath entry of the cache, this method the stored string. Both must go,
// or GetFullPath would go on returning the old name.
void THierarchicalObject::SetName(const QString& pName)
{
  TBaseHierarchicalObject::SetName(pName);
  TWriteLockGuard lGuard(fFullPathLock);
  fFullPath.clear();
}

// Stores the path as given; SetValue adds the trailing delimiter before it calls this. The stored
// string and the cache entry are both dropped, since GetFullPath would otherwise find the old
// folder in one of them.
void THierarchicalObject::SetPath(const QString& pValue)
{
  fPath = pValue;
  {
    TWriteLockGuard lGuard(fFullPathLock);
    fFullPath.clear();
  }
  if (const Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(Own(vt_FullPath));
}

void THierarchicalObject::SetFullPath(const QString& pValue)
{
  fPath = pValue.isEmpty() ? QString() : TPath::GetParentFolder(pValue);
  QString lName = pValue;
  if (!fPath.isEmpty()) {
    lName = TPath::ExtractFileName(pValue);
    if (TPath::IsURL(pValue))
      lName = UrlDecoded(lName);
  }
  NameField().Set(lName);
  {
    TWriteLockGuard lGuard(fFullPathLock);
    // Keeps the given string, so GetFullPath returns it unchanged instead of joining it again from
    // its parts. An empty value leaves fFullPath empty, which makes the next GetFullPath search
    // anew.
    fFullPath = pValue;
  }
  if (const Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(Own(vt_FullPath));
}

// A file counts as one whatever fFiles holds; a folder reports the number that Assign took over
// from its source.
int64_t THierarchicalObject::GetFiles()
{
  return GetHierarchicalObjectType() == htFile ? 1 : fFiles;
}

// Sums size and allocated space through the getters, so overridden getters take part. The file
// count fFiles is left as it is.
void THierarchicalObject::Add(const Ref<IBasicSizeData>& Other)
{
  SetAllocatedField(GetAllocated() + Other->GetAllocated());
  SetSizeField(GetSize() + Other->GetSize());
}

void THierarchicalObject::Subtract(const Ref<IBasicSizeData>& Other)
{
  SetAllocatedField(GetAllocated() - Other->GetAllocated());
  SetSizeField(GetSize() - Other->GetSize());
}

// Writes the same number to both fields, so Reset(0) prepares the item for a new sum with Add.
void THierarchicalObject::Reset(int64_t Value)
{
  SetSizeField(Value);
  SetAllocatedField(Value);
}

// Columns that are not view types go straight to the cache. The switch answers what the fields or
// the root know; a case that ends in break, and the default, fall through to the cached value at
// the end, which the supplier computes if needed.
QString THierarchicalObject::GetFormattedString(const TShellColumnId& pViewType)
{
  // Holding the pointer keeps one set of settings for the whole call, even if the current settings
  // are exchanged meanwhile.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (pViewType == cRootVolumeColumn) {
    if (IHierarchicalRoot* lRoot = RootPointer())
      return lRoot->GetFormattedString(pViewType);
    return VarToColumnText(CachedValue(pViewType, true), pViewType);
  }
  if (!TMetaDataHelper::IsViewType(pViewType))
    return VarToColumnText(CachedValue(pViewType, true), pViewType);
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Name:
  case vt_Title: return GetObjectName();
  case vt_Size: return lSettings->SizeFormat.Format(GetSize());
  case vt_Allocated: return lSettings->SizeFormat.Format(GetAllocated());
  // Counts, not sizes: a size format would write 2000 files as "1.95 KB".
  case vt_Files: return FormatFloatWithSeparators(static_cast<double>(GetFiles()), 0);
  case vt_Folders: return FormatFloatWithSeparators(static_cast<double>(GetPlainValue(pViewType)), 0);
  case vt_LastChange: return GetLastChangeDate().ToString(lSettings->DateTimeFormat);
  case vt_LastAccess: return GetLastAccessDate().ToString(lSettings->DateTimeFormat);
  case vt_CreationDate: return GetCreationDate().ToString(lSettings->DateTimeFormat);
  case vt_Attributes: return TAttributesHelper::ToLetters(GetAttributes());
  // A folder gets a fixed text. A file leaves the switch here and takes its type from the cache.
  case vt_FileType:
    if (GetHierarchicalObjectType() == htFolder)
      return ResStr("Folder");
    break;
  case vt_Extension: return TPath::FileExtensionOf(GetObjectName());
  // The plain value is a share in parts per million: 250,000 of 1,000,000 becomes 25 percent. The
  // lower bound of 0 matters because a negative number of decimals would turn into a huge one when
  // cast to unsigned.
  case vt_CompressionRate:
    return TSizeFormat::FormatPercent(static_cast<double>(GetPlainValue(pViewType)) * 100.0 / PartsPerMillion,
                                      static_cast<unsigned>(std::max(lSettings->SizeFormat.Decimals, 0)), iuAlways);
  case vt_DirLevel:
  case vt_PathLength:
  case vt_DirLevelAbsolute: return FormatFloatWithSeparators(static_cast<double>(GetPlainValue(pViewType)), 0);
  // The date is computed only while the root's state has RootStateValid set. Before that, a value
  // already in the cache is used, or 0 if there is none.
  case vt_OfficeLastSaveDate:
    return TQivFileTime(VarToInt64Def(CachedValue(pViewType, (RootState() & RootStateValid) != 0), 0))
        .ToString(lSettings->DateTimeFormat);
  case vt_LongHintText: return GetLongHintText();
  case vt_NameWithoutExtension: return TPath::RemoveFileExtension(GetObjectName());
  case vt_ProtocolPrefix:
    if (IHierarchicalRoot* lRoot = RootPointer())
      return lRoot->GetFormattedString(pViewType);
    return {};
  // The base class goes the other way, from GetFullPath to GetFormattedString. GetFullPath of this
  // class must therefore not ask GetFormattedString for vt_FullPath, or the two would call each
  // other without end.
  case vt_FullPath: return GetFullPath();
  case vt_PathWithoutName: return GetPath();
  default: break;
  }
  return VarToColumnText(CachedValue(pViewType, true), pViewType);
}

// There are two fallbacks: a column outside the view types gives 0 when it holds no number, while
// a view type without a case here gives NoPlainValue.
int64_t THierarchicalObject::GetPlainValue(const TShellColumnId& pViewType)
{
  if (pViewType == CompressionStateColumn)
    return GetCompression().Bits();
  if (!TMetaDataHelper::IsViewType(pViewType))
    return VarToInt64Def(CachedValue(pViewType, true), 0);
  IHierarchicalRoot* lRoot = RootPointer();
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Size: return GetSize();
  case vt_Allocated: return GetAllocated();
  // Rounds up to full blocks of 2048 bytes: 1 gives 2048, 2048 stays, 2049 gives 4096.
  case vt_CDSize: return RoundUpToMultiple(GetSize(), 2048);
  case vt_Files: return GetFiles();
  case vt_Folders: return 0;
  case vt_LastChange: return static_cast<int64_t>(GetLastChangeDate().Date);
  case vt_LastAccess: return static_cast<int64_t>(GetLastAccessDate().Date);
  case vt_CreationDate: return static_cast<int64_t>(GetCreationDate().Date);
  // Goes through a signed 32-bit number, so a value with all 32 bits set comes out as -1.
  // AttributesOfVariant turns that -1 back into 0xFFFFFFFF.
  case vt_Attributes: return static_cast<int32_t>(GetAttributes());
  case vt_CompressionRate: return TNodeValues::CompressionRate(GetSize(), GetAllocated());
  // The level counts from the root: an item at depth 5 below a root at depth 3 has level 2. Both
  // depths must use the same delimiter, hence the shared lDelimiter.
  case vt_DirLevel:
    if (!lRoot)
      return 0;
    {
      const QString lDelimiter = lRoot->GetFormattedString(Own(vt_PathDelimiter));
      return PathDepth(GetFullPath(), lDelimiter) - PathDepth(lRoot->GetPath(), lDelimiter);
    }
  case vt_AverageFileSize: {
    const int64_t lFiles = GetFiles();
    // Guards the division against a folder without files.
    if (lFiles < 1)
      return 0;
    // In the default rounding mode a half goes to the even neighbour: 5 bytes in 2 files are 2.5
    // and give 2, 7 bytes in 2 files are 3.5 and give 4.
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(GetSize()) / static_cast<double>(lFiles)));
  }
  case vt_CurrentDate: return static_cast<int64_t>(TQivFileTime::Now().Date);
  case vt_Hardlinks:
  case vt_ADS: return VarToInt64Def(CachedValue(pViewType, true), 0);
  case vt_OfficeLastSaveDate: return VarToInt64Def(CachedValue(pViewType, (RootState() & RootStateValid) != 0), 0);
  case vt_PathLength: return GetFullPath().size();
  case vt_DirLevelAbsolute:
    return PathDepth(GetFullPath(), lRoot ? lRoot->GetFormattedString(Own(vt_PathDelimiter)) : QString());
  case vt_VersionCount: return VarToInt64Def(CachedValue(pViewType, true), NoPlainValue);
  // Reads an error code that is already there and does not start a query to find one.
  case vt_ErrorCode: return VarToInt64Def(CachedValue(pViewType, false), 0);
  default: break;
  }
  return NoPlainValue;
}

// Columns with a field of their own are written there and reported at the end. The rest goes to
// the base, which puts it into the cache; the early return leaves the report to the cache, which
// was given MetaDataUpdated as its handler.
void THierarchicalObject::SetValue(const TShellColumnId& pViewType, const QVariant& pValue)
{
  if (TMetaDataHelper::IsViewType(pViewType, vt_Name))
    SetName(pValue.toString());
  else if (TMetaDataHelper::IsViewType(pViewType, vt_PathWithoutName)) {
    const QString lPath = pValue.toString();
    if (!lPath.isEmpty())
      SetPath(AppendPathDelimiter(lPath));
  } else if (TMetaDataHelper::IsViewType(pViewType, vt_FullPath))
    SetFullPath(pValue.toString());
  else if (TMetaDataHelper::IsViewType(pViewType, vt_Size))
    SetSizeField(VarToInt64Def(pValue, 0));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_Allocated))
    SetAllocatedField(VarToInt64Def(pValue, 0));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_LastChange))
    SetLastChangeDateField(TQivFileTime(VarToInt64Def(pValue, 0)));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_LastAccess))
    SetLastAccessDateField(TQivFileTime(VarToInt64Def(pValue, 0)));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_CreationDate))
    SetCreationDateField(TQivFileTime(VarToInt64Def(pValue, 0)));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_Attributes))
    SetAttributesField(AttributesOfVariant(pValue));
  else {
    TBaseHierarchicalObject::SetValue(pViewType, pValue);
    return;
  }
  MetaDataUpdated(pViewType);
}

QString THierarchicalObject::GetLongHintText()
{
  QString lText;
  for (TViewType lLine : {vt_DisplayPath, vt_Size, vt_FileType, vt_LastChange, vt_LastAccess, vt_CreationDate,
                          vt_Attributes, vt_Owner, vt_Permissions})
    lText += FormatHintLine(TMetaDataHelper::GetCaption(Own(lLine)), GetFormattedString(Own(lLine)));
  // Removes the line end after the last hint line. It counts on two characters, so a change to the
  // line ending in FormatHintLine has to be matched here.
  lText.chop(2);
  return lText;
}

// Accepts what converts to a whole number and keeps its low 32 bits as an unsigned value: -1
// becomes 0xFFFFFFFF and -2147483648 becomes 0x80000000. Other content throws; a variant without a
// type is named "Null" in the message.
TAttributes THierarchicalObject::AttributesOfVariant(const QVariant& pValue)
{
  bool lOk = false;
  const qlonglong lNumber = pValue.toLongLong(&lOk);
  if (!lOk)
    throw EConvertError(ResStr("Could not convert variant of type (%1) into type (Integer)")
                            .arg(QString::fromLatin1(pValue.typeName() ? pValue.typeName() : "Null")));
  return TAttributesHelper::FromVariant(QVariant::fromValue<qlonglong>(
      static_cast<int32_t>(lNumber) == -1 ? 0xFFFFFFFFll : static_cast<uint32_t>(lNumber)));
}

void* THierarchicalObject::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TBaseHierarchicalObject::QueryInterface(pQuery);
}

// ---- THierarchicalBaseDummy -----------------------------------------------------------------

THierarchicalBaseDummy::THierarchicalBaseDummy(const QString& pFullPath, const QString& pErrorMessage,
                                               const Ref<IHierarchicalRoot>& pRoot)
    : THierarchicalObject(pRoot)
{
  // Making the cache here, in the dummy's own constructor body, lets it pick up the dummy's
  // GetMetaDataSupplier. In the base constructor the call would still reach the base's version.
  const Ref<IMetaDataCache> lCache = GetMetaDataCache();
  lCache->SetValue(Own(vt_FullPath), pFullPath, TMetaDataCache::cNeverExpires);
  // Writes the field directly because SetName would remove the vt_FullPath entry stored just
  // above, and the dummy has no other source for its path.
  NameField().Set(TPath::ExtractFileName(pFullPath));
  if (!pErrorMessage.isEmpty())
    lCache->SetValue(Own(vt_Error), pErrorMessage, TMetaDataCache::cNeverExpires);
}

// Skips the fields and the switch of the parent class: texts come from the cache, and a column
// missing there is asked of the dummy supplier, which throws for those it cannot derive.
QString THierarchicalBaseDummy::GetFormattedString(const TShellColumnId& pViewType)
{
  return VarToDisplayText(CachedValue(pViewType, true));
}

// Reads the cached path instead of fFullPath, which the dummy's constructor does not fill.
QString THierarchicalBaseDummy::GetFullPath()
{
  return GetFormattedString(Own(vt_FullPath));
}

Ref<IMetaDataSupplier> THierarchicalBaseDummy::GetMetaDataSupplier()
{
  return THierarchicalDummyMetaDataSupplier::Instance();
}

// The field is updated first and the cache in addition, with no return in between. Getters such as
// GetSize read the field, while GetFormattedString reads the cache, so leaving out either would
// make the two disagree.
void THierarchicalBaseDummy::SetValue(const TShellColumnId& pViewType, const QVariant& pValue)
{
  if (TMetaDataHelper::IsViewType(pViewType, vt_Size))
    SetSizeField(VarToInt64Def(pValue, 0));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_Attributes))
    SetAttributesField(AttributesOfVariant(pValue));
  else if (TMetaDataHelper::IsViewType(pViewType, vt_Name))
    NameField().Set(pValue.toString());
  TBaseHierarchicalObject::SetValue(pViewType, pValue);
}

// ---- THierarchicalDummyMetaDataSupplier -----------------------------------------------------

Ref<IMetaDataSupplier> THierarchicalDummyMetaDataSupplier::Instance()
{
  // Holds a bare pointer that stays valid because the winning thread adds a reference that is not
  // released.
  static std::atomic<IMetaDataSupplier*> sInstance{nullptr};
  if (IMetaDataSupplier* lExisting = sInstance.load(std::memory_order_acquire))
    return Ref<IMetaDataSupplier>(lExisting);
  Ref<IMetaDataSupplier> lNew = Make<THierarchicalDummyMetaDataSupplier>();
  IMetaDataSupplier* lExpected = nullptr;
  // Threads may each build an instance, but one exchange succeeds. For the others lExpected then
  // holds the winner, and their own instance goes with lNew.
  if (sInstance.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    lNew->AddRef(); // kept to the end of the process
    return lNew;
  }
  return Ref<IMetaDataSupplier>(lExpected);
}

// Derives its answers from the formatter's full path. That path must already be in the cache:
// vt_FullPath has no branch here and would end in the exception below.
void THierarchicalDummyMetaDataSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                                     const TShellColumnId& Column, bool& Cacheable)
{
  if (Column == TMetaDataCache::ItemIdListColumn() || TMetaDataHelper::IsViewType(Column, vt_Error) ||
      TMetaDataHelper::IsViewType(Column, vt_LastAccess)) {
    // The Null is marked as not cacheable, so it does not settle the column for later queries.
    Cacheable = false;
    Value = VarNull();
    return;
  }
  const QString lFullPath = Formatter->GetFormattedString(Own(vt_FullPath));
  if (TMetaDataHelper::IsViewType(Column, vt_PathWithoutName)) {
    // Returns before the decoding step, so the parent of a URL keeps its escapes and can still be
    // used as an address. The display columns below are decoded.
    Value = lFullPath.isEmpty() ? QString() : TPath::GetParentFolder(lFullPath);
    return;
  }
  QString lText;
  if (TMetaDataHelper::IsViewType(Column, vt_DisplayPathWithoutName)) {
    Cacheable = false;
    lText = Formatter->GetFormattedString(Own(vt_PathWithoutName));
  } else if (TMetaDataHelper::IsViewType(Column, vt_DisplayPath)) {
    Cacheable = false;
    lText = lFullPath;
  } else if (TMetaDataHelper::IsViewType(Column, vt_Name))
    lText = TPath::ExtractFileName(lFullPath);
  else
    throw EInvalidOperation(ResStr("Querying meta data for a dummy object is not possible. Use IViewTypeSetter "
                                   "instead to define a result for viewtype") +
                            TMetaDataHelper::GetCaption(Column));
  // Affects names and display paths of URLs: "my%20file.txt" is shown as "my file.txt". A local
  // path is left alone, since a percent sign may be a real part of its name.
  if (TPath::IsURL(lFullPath))
    lText = UrlDecoded(lText);
  Value = lText;
}
