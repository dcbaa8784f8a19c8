/*
 * Derives column values by asking the item for its other columns, so one request can lead to a
 * chain of further ones: a display folder asks for the display path, which asks for the full path.
 * The base supplier starts from Null and fills in the columns it knows; the intermediate supplier
 * gives quick placeholders without touching the content. Both share the helpers that read
 * attributes and the item's kind. The Cacheable flag is set just for some columns and otherwise
 * stays as the caller passed it.
 */
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "core/system/Qiv.HashUtils.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"

#include <cmath>

namespace {

// The delimiter of local paths; an item that names its own (vt_PathDelimiter) uses that.
const QString cLocalDelimiter = QStringLiteral("/");

QString TextOf(const Ref<IMetaDataFormatter>& pItem, TViewType pColumn)
{
  return pItem->GetFormattedString(TViewTypeHelper::ToMetaData(pColumn));
}

QString DelimiterOf(const Ref<IMetaDataFormatter>& pItem)
{
  const QString lDelimiter = TextOf(pItem, vt_PathDelimiter);
  return lDelimiter.isEmpty() ? cLocalDelimiter : lDelimiter;
}

// An empty path becomes the delimiter alone, which is why ParentFolderOf tests for empty text
// before calling this.
QString WithTrailingDelimiter(const QString& pPath, const QString& pDelimiter)
{
  return pPath.endsWith(pDelimiter) ? pPath : pPath + pDelimiter;
}

// The parent folder of pPath with a trailing delimiter; empty when either is empty.
QString ParentFolderOf(const QString& pPath, const QString& pDelimiter)
{
  if (pPath.isEmpty())
    return QString();
  const QString lParent = TPath::GetParentFolder(pPath);
  return lParent.isEmpty() ? QString() : WithTrailingDelimiter(lParent, pDelimiter);
}

// The lower-case hexadecimal digest of the item's content stream. Empty when the item has
// no stream; Null when reading it fails.
QVariant HashOf(const Ref<IMetaDataFormatter>& pItem, TViewType pColumn)
{
  Ref<IStream> lStream = Supports<IStream>(pItem);
  if (!lStream)
    return QVariant();
  try {
    lStream->Seek(0, 0); // the whole content, wherever an earlier reader left the stream
    std::unique_ptr<QIODevice> lDevice = CreateOleStream(lStream);
    // Any column other than vt_MD5 gets SHA-256, so callers must pass one of the two hash columns.
    // Exceptions other than EOSError go on to the caller.
    if (pColumn == vt_MD5)
      return TMD5::Calculate(lDevice.get(), 0).ToString();
    return TSHA256::Calculate(lDevice.get(), 0).ToString();
  } catch (const EOSError&) {
    return VarNull();
  }
}

} // namespace

// ---- TDSMIntermediateValueSupplier --------------------------------------------------------

uint32_t TDSMIntermediateValueSupplier::GetAttributes(const Ref<IMetaDataFormatter>& pObject)
{
  const int64_t lValue = pObject->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Attributes));
  // Tested on the 64-bit value, before the cast drops the upper half.
  if (lValue == NoPlainValue)
    return AttributesUnknown;
  const auto lAttributes = static_cast<uint32_t>(lValue);
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass for a folder and a link at once.
  // AttributesUnknown has neither of those bits, so GetObjectType takes an item with unknown
  // attributes for a file.
  return lAttributes == INVALID_FILE_ATTRIBUTES ? AttributesUnknown : lAttributes;
}

THierarchicalObjectType TDSMIntermediateValueSupplier::GetObjectType(const Ref<IMetaDataFormatter>& pObject)
{
  if (Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject))
    return lObject->GetHierarchicalObjectType();
  return (GetAttributes(pObject) & FILE_ATTRIBUTE_DIRECTORY) != 0 ? htFolder : htFile;
}

TImageIndex TDSMIntermediateValueSupplier::GetSystemImageIndex(const Ref<IMetaDataFormatter>&)
{
  return -1;
}

void TDSMIntermediateValueSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                                const TShellColumnId& Column, bool&)
{
  if (TMetaDataHelper::IsViewType(Column, vt_ImageIndex))
    Value = QVariant(GetSystemImageIndex(Formatter));
  else if (TMetaDataHelper::IsViewType(Column, vt_MD5) || TMetaDataHelper::IsViewType(Column, vt_SHA256))
    Value = ResStr("calculating...");
  else
    Value = VarNull();
}

// ---- TBaseMetaDataSupplier ----------------------------------------------------------------

void TBaseMetaDataSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                        const TShellColumnId& Column, bool& Cacheable)
{
  // Columns of other property sets and view types without a case below keep this Null.
  Value = VarNull();
  if (!TMetaDataHelper::IsViewType(Column))
    return;
  switch (TMetaDataHelper::AsViewType(Column)) {
  case vt_DisplayPath: {
    Cacheable = false;
    QString lPath = TextOf(Formatter, vt_FullPath);
    // A root folder without a full path shows its title; any other item without one gets an empty
    // text, not Null.
    if (lPath.isEmpty())
      if (Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(Formatter);
          lElement && lElement->GetFolderState().Contains(fsIsRoot))
        lPath = TextOf(Formatter, vt_Title);
    Value = lPath;
    break;
  }
  case vt_FileType: {
    const uint32_t lAttributes = GetAttributes(Formatter);
    // Tested before the directory bit because a link to a folder carries both: attributes 0x410
    // (0x400 reparse point, 0x10 directory) must give the link text, not "Folder".
    if ((lAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      Value = ResStr("Mount Point / Symbolic Link");
    else if ((lAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      Value = ResStr("Folder");
    else
      Value = QString(); // the file-type names of extensions are not available yet
    break;
  }
  case vt_DisplayPathWithoutName:
  case vt_PathWithoutName: {
    Cacheable = false;
    const QString lPath = TextOf(
        Formatter, TMetaDataHelper::AsViewType(Column) == vt_DisplayPathWithoutName ? vt_DisplayPath : vt_FullPath);
    // The path of a file collection is taken as the folder itself and returned unchanged, while
    // other items go up one level: a file "/a/b/c.txt" gives "/a/b/".
    if (GetObjectType(Formatter) == htFileCollection)
      Value = lPath;
    else
      Value = ParentFolderOf(lPath, DelimiterOf(Formatter));
    break;
  }
  case vt_Hardlinks: {
    Cacheable = false;
    Ref<IHierarchicalBase> lItem = Supports<IHierarchicalBase>(Formatter);
    // An item that is not an IHierarchicalBase counts as a file and answers 1.
    const bool lFolder = lItem && (lItem->GetAttributes() & FILE_ATTRIBUTE_DIRECTORY) != 0;
    Value = QVariant(qint64(lFolder ? NoPlainValue : 1));
    break;
  }
  case vt_ADS: Value = QVariant(qint64(0)); break;
  case vt_MD5:
  case vt_SHA256: Value = HashOf(Formatter, TMetaDataHelper::AsViewType(Column)); break;
  case vt_Cost: {
    // The held snapshot makes the column and the price come from the same settings, even if they
    // are replaced meanwhile.
    const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
    const double lPlain = double(Formatter->GetPlainValue(lSettings->CostViewType));
    // The cost is stored as a whole number of millionths: 536870912 bytes are 0.5 GB, which at
    // 0.02 per GB cost 0.01 and are stored as 10000.
    Value = QVariant(qint64(std::nearbyint(lPlain / 1073741824.0 * lSettings->DefaultCostPerGB * 1000000.0)));
    break;
  }
  case vt_DirLevelAbsolute: {
    // The delimiter comes from the root, not the item. It starts as the local one and is replaced
    // just by a non-empty text, so at(0) below has a character to read.
    QString lDelimiter = cLocalDelimiter;
    if (Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(Formatter))
      if (Ref<IHierarchicalRoot> lRoot = lObject->GetRoot()) {
        const QString lRootDelimiter = TextOf(lRoot, vt_PathDelimiter);
        if (!lRootDelimiter.isEmpty())
          lDelimiter = lRootDelimiter;
      }
    int lDepth = TPath::GetDepth(TextOf(Formatter, vt_FullPath), lDelimiter.at(0));
    // A file collection counts as one level below the folder whose path it carries.
    if (GetObjectType(Formatter) == htFileCollection)
      ++lDepth;
    Value = QVariant(lDepth);
    break;
  }
  case vt_FullPath: {
    // This case asks for vt_PathWithoutName, and that case asks for vt_FullPath. An item or
    // derived supplier must therefore answer one of the two itself, or the requests would go round
    // without end.
    Cacheable = true;
    QString lPath = WithTrailingDelimiter(TextOf(Formatter, vt_PathWithoutName), DelimiterOf(Formatter)) +
                    TextOf(Formatter, vt_Name);
    // Uses the item's own delimiter without the local fallback: folder "c" in "/a/b" becomes
    // "/a/b/c/" if the item names "/", and "/a/b/c" if it names none.
    if (GetObjectType(Formatter) == htFolder)
      lPath += TextOf(Formatter, vt_PathDelimiter);
    Value = lPath;
    break;
  }
  case vt_ImageIndex: Value = QVariant(GetSystemImageIndex(Formatter)); break;
  // QString counts UTF-16 units, so a character outside the basic plane adds two to the length.
  case vt_NameLength: Value = QVariant(int(TextOf(Formatter, vt_Name).size())); break;
  default: break;
  }
}

void RegisterMetaDataSuppliers()
{
  // The test is for the supplier's type, so a registered supplier of an unrelated type is
  // replaced.
  if (!Supports<TDSMIntermediateValueSupplier>(TMetaDataCache::GetIntermediateValueSupplier()))
    TMetaDataCache::SetIntermediateValueSupplier(Make<TDSMIntermediateValueSupplier>());
}
