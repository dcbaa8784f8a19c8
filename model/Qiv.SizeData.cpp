/*
 * Computes, formats, copies and parses sets of size totals. A request for text goes through
 * GetFormattedString, which takes nearly all its numbers from the virtual GetPlainValue, so
 * TSizeData reuses the formatting and replaces only the values it answers differently. Sums and
 * copies handle size, allocated space and file count in the base class first; TSizeData then adds
 * folder count and compression states where the objects involved support ISizeData. The two
 * ReadFromXML overloads fill the same fields from different attribute forms and have to accept the
 * same names and numbers.
 */
#include "model/Qiv.SizeData.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "model/Qiv.ModelSettings.h"

#include <algorithm>
#include <cmath>

QString FormatHintLine(const QString& pCaption, const QString& pValue)
{
  // Padding never truncates: "Size" becomes "Size :" plus 24 blanks, while a caption longer than
  // 28 characters keeps its full length. Later lines are therefore indented by the real length of
  // the lead, not by 30.
  const QString lLead = (pCaption + QStringLiteral(" :")).leftJustified(30, QLatin1Char(' '));
  QString lResult;
  // An empty value still gives one empty part, so the caption line appears in any case.
  const QStringList lParts = pValue.split(QStringLiteral(" | "));
  for (qsizetype i = 0; i < lParts.size(); ++i)
    lResult += (i == 0 ? lLead : QString(lLead.size(), QLatin1Char(' '))) + lParts.at(i) + QStringLiteral("\r\n");
  return lResult;
}

namespace {

// The kilobyte form of a size: kilobytes rounded up, with thousands separators.
QString FormatKiloByteSize(int64_t pSize)
{
  // Adding 1023 before the division rounds up: 1 byte gives 1, 1024 give 1 and 1025 give 2. Totals
  // that became negative through Subtract show as 0.
  const int64_t lKiloBytes = pSize <= 0 ? 0 : (pSize + 1023) / 1024;
  return TSizeFormat::FormatNumber(static_cast<double>(lKiloBytes), ResStr("KB"));
}

// Blanks around the number are accepted; empty text, other characters and values beyond the chosen
// width raise EConvertError. With p32Bit, "3000000000" is refused although the result type could
// hold it.
int64_t StrToInt(QStringView pText, bool p32Bit)
{
  bool lOk = false;
  const int64_t lValue = p32Bit ? pText.trimmed().toInt(&lOk) : pText.trimmed().toLongLong(&lOk);
  if (!lOk)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(pText));
  return lValue;
}

} // namespace

// ---- TBasicSizeData -------------------------------------------------------------------------

TBasicSizeData::TBasicSizeData(int64_t pInitialValue)
{
  // The qualified call sets just the three totals of this class; while this constructor runs, the
  // fields of a derived object do not exist yet.
  TBasicSizeData::Reset(pInitialValue);
}

TBasicSizeData::TBasicSizeData(const Ref<IBasicSizeData>& pSizeData)
{
  Assign(pSizeData, Ref<IBasicSizeData>(this), {});
}

// A total whose column is in pExcludeTypes keeps the 0 of its field initialiser.
TBasicSizeData::TBasicSizeData(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pExcludeTypes)
{
  Assign(pFormattable, Ref<IBasicSizeData>(this), pExcludeTypes);
}

double TBasicSizeData::CompressionRatio()
{
  return CompressionRatio(GetSize(), GetAllocated());
}

double TBasicSizeData::CompressionRatio(int64_t pSize, int64_t pAllocated) noexcept
{
  // Size 1000 with 250 allocated gives 0.75. The test for 0 prevents a division by zero when the
  // size is 0 and the allocated total is negative.
  if (pAllocated < pSize && pSize != 0)
    return 1.0 - static_cast<double>(pAllocated) / static_cast<double>(pSize);
  return 0.0;
}

int64_t TBasicSizeData::GetBasicPlainValue(const TShellColumnId& pViewType)
{
  return PlainValueOf(GetSize(), GetAllocated(), GetFiles(), pViewType);
}

int64_t TBasicSizeData::PlainValueOf(int64_t pSize, int64_t pAllocated, int64_t pFiles, const TShellColumnId& pViewType)
{
  // Has to come before the view-type switch, which has no case for this column. Totals without
  // compression states answer 0.
  if (pViewType == CompressionStateColumn)
    return 0;
  if (!TMetaDataHelper::IsViewType(pViewType))
    throw EUnknownEnumException::CreateForValue(TMetaDataHelper::AsViewType(pViewType));
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Size: return pSize;
  case vt_Allocated: return pAllocated;
  case vt_Files: return pFiles;
  case vt_Folders: return 0;
  // Allocated space below the size, as with compressed files, counts as no waste instead of a
  // negative amount.
  case vt_Wasted: return std::max<int64_t>(pAllocated - pSize, 0);
  // Adds 1024 bytes for each file: 3 files of 10000 bytes together give 13072. TSizeData answers
  // this column with its own calculation.
  case vt_CDSize: return Round(static_cast<double>(pFiles) * 1024.0) + pSize;
  // The ratio is kept as an integer in millionths: 0.75 becomes 750000.
  case vt_CompressionRate: return Round(CompressionRatio(pSize, pAllocated) * 1000000.0);
  case vt_DirLevel: return NoPlainValue;
  // Without files the average is 0, which also avoids dividing by zero; 1000 bytes in 3 files give
  // 333.
  case vt_AverageFileSize: return pFiles < 1 ? 0 : Round(static_cast<double>(pSize) / static_cast<double>(pFiles));
  default: throw EUnknownEnumException::CreateForValue(TMetaDataHelper::AsViewType(pViewType));
  }
}

int64_t TBasicSizeData::GetPlainValue(const TShellColumnId& pViewType)
{
  return GetBasicPlainValue(pViewType);
}

// GetPlainValue is called virtually, so a TSizeData object gets its own folder count and vt_CDSize
// value formatted here. A column that GetPlainValue does not answer raises its exception through
// this method too.
QString TBasicSizeData::GetFormattedString(const TShellColumnId& pViewType)
{
  static constexpr TViewTypes cSizeKinds{vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_AverageFileSize};
  const TSizeFormat lFormat = TModelSettings::Current()->SizeFormat;
  if (TMetaDataHelper::IsInViewTypes(pViewType, cSizeKinds))
    return lFormat.Format(GetPlainValue(pViewType));
  if (TMetaDataHelper::IsInViewTypes(pViewType, CountViewTypes)) {
    QString lText = FormatFloatWithSeparators(static_cast<double>(GetPlainValue(pViewType)), 0);
    if (lFormat.IncludeUnit == iuAlways)
      lText += QLatin1Char(' ') + TMetaDataHelper::GetCaption(pViewType);
    return lText;
  }
  if (TMetaDataHelper::IsViewType(pViewType, vt_CompressionRate)) {
    const double lRatio = CompressionRatio();
    // Negative totals can push the ratio outside 0 to 1, for example size 100 with -50 allocated
    // gives 1.5; such a ratio is shown as empty text.
    if (lRatio < 0.0 || lRatio > 1.0)
      return {};
    return TSizeFormat::FormatPercent(lRatio * 100.0, static_cast<unsigned>(std::max(lFormat.Decimals, 0)),
                                      lFormat.IncludeUnit);
  }
  // Needs its own branch because this column has no plain value. Each line comes from a nested
  // call for its own column.
  if (TMetaDataHelper::IsViewType(pViewType, vt_LongHintText)) {
    QString lText;
    for (TViewType lLine : {vt_Size, vt_Allocated, vt_Files})
      lText += FormatHintLine(TMetaDataHelper::GetCaption(Own(lLine)), GetFormattedString(Own(lLine)));
    // Removes the CR LF that FormatHintLine put after the last line.
    lText.chop(2);
    return lText;
  }
  return FormatFloatWithSeparators(static_cast<double>(GetPlainValue(pViewType)), 0);
}

// Other must not be nil. Each total is read and then stored in separate steps, so two threads
// adding to one object could lose an addition.
void TBasicSizeData::Add(const Ref<IBasicSizeData>& Other)
{
  SetSize(GetSize() + Other->GetSize());
  SetAllocated(GetAllocated() + Other->GetAllocated());
  SetFiles(GetFiles() + Other->GetFiles());
}

// Nothing is clamped at 0: taking 5 files from 3 leaves -2.
void TBasicSizeData::Subtract(const Ref<IBasicSizeData>& Other)
{
  SetSize(GetSize() - Other->GetSize());
  SetAllocated(GetAllocated() - Other->GetAllocated());
  SetFiles(GetFiles() - Other->GetFiles());
}

void TBasicSizeData::Reset(int64_t Value)
{
  SetSize(Value);
  SetAllocated(Value);
  SetFiles(Value);
}

void TBasicSizeData::Assign(const Ref<IBasicSizeData>& pSource, const Ref<IBasicSizeData>& pDestination,
                            const TMetaDataArray& pExcludeTypes)
{
  // A nil source resets everything, even the columns in pExcludeTypes. Reset is virtual, so a
  // TSizeData destination loses its folder count and compression states as well.
  if (!pSource) {
    pDestination->Reset(0);
    return;
  }
  if (!TMetaDataHelper::IsIn(Own(vt_Size), pExcludeTypes))
    pDestination->SetSize(pSource->GetSize());
  if (!TMetaDataHelper::IsIn(Own(vt_Allocated), pExcludeTypes))
    pDestination->SetAllocated(pSource->GetAllocated());
  if (!TMetaDataHelper::IsIn(Own(vt_Files), pExcludeTypes))
    pDestination->SetFiles(pSource->GetFiles());
}

// The source is asked only for columns that are not excluded, so a formatter that cannot answer
// one of the three can still be used by excluding it.
void TBasicSizeData::Assign(const Ref<IMetaDataFormatter>& pSource, const Ref<IBasicSizeData>& pDestination,
                            const TMetaDataArray& pExcludeTypes)
{
  if (!pSource) {
    pDestination->Reset(0);
    return;
  }
  if (!TMetaDataHelper::IsIn(Own(vt_Size), pExcludeTypes))
    pDestination->SetSize(pSource->GetPlainValue(Own(vt_Size)));
  if (!TMetaDataHelper::IsIn(Own(vt_Allocated), pExcludeTypes))
    pDestination->SetAllocated(pSource->GetPlainValue(Own(vt_Allocated)));
  if (!TMetaDataHelper::IsIn(Own(vt_Files), pExcludeTypes))
    pDestination->SetFiles(pSource->GetPlainValue(Own(vt_Files)));
}

bool TBasicSizeData::IsZero(const Ref<IBasicSizeData>& pBasicSizeData)
{
  return pBasicSizeData->GetSize() == 0 && pBasicSizeData->GetAllocated() == 0 && pBasicSizeData->GetFiles() == 0;
}

QString TBasicSizeData::ToString()
{
  return Format(QStringLiteral("%s: %s    %s: %s    %s: %d"),
                {ResStr("Size"), FormatKiloByteSize(GetSize()), ResStr("Allocated"), FormatKiloByteSize(GetAllocated()),
                 ResStr("Files"), QString::number(GetFiles())});
}

// ---- TSizeData ------------------------------------------------------------------------------

TSizeData::TSizeData(int64_t pInitialValue)
    : TBasicSizeData(pInitialValue)
    , fFolders(pInitialValue)
{
}

TSizeData::TSizeData(const Ref<ISizeData>& pSizeData)
    : TBasicSizeData(int64_t(0))
{
  // The copy is made here and not by the base constructor, whose Assign carries only the three
  // basic totals. The casts choose the overload that takes size data; a nil source leaves all
  // values 0.
  Assign(Ref<IBasicSizeData>(pSizeData), Ref<IBasicSizeData>(this), {});
}

TSizeData::TSizeData(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pExcludeTypes)
    : TBasicSizeData(int64_t(0))
{
  Assign(pFormattable, Ref<IBasicSizeData>(this), pExcludeTypes);
}

int64_t TSizeData::GetPlainValue(const TShellColumnId& pViewType)
{
  // Columns that differ from the base class are answered first; the rest go to GetBasicPlainValue.
  if (pViewType == CompressionStateColumn)
    return fCompression.Bits();
  if (TMetaDataHelper::IsViewType(pViewType, vt_Folders))
    return fFolders;
  // Counts in sectors of 2048 bytes. No files and 2 folders give 3 sectors, 6144 bytes; a single
  // file of 5000 bytes is rounded up to 6144.
  if (TMetaDataHelper::IsViewType(pViewType, vt_CDSize)) {
    constexpr int64_t cSector = 2048;
    const int64_t lFiles = GetFiles();
    if (lFiles == 0)
      return (fFolders + 1) * cSector;
    if (lFiles == 1)
      return RoundUpToMultiple(GetSize(), cSector);
    // One extra sector per file covers its partly filled last sector, since the division drops the
    // remainder. For 10000 bytes in 3 files and 1 folder: 4 + 3 + 1 + 1 = 9 sectors, 18432 bytes.
    return (GetSize() / cSector + lFiles + fFolders + 1) * cSector;
  }
  return GetBasicPlainValue(pViewType);
}

void TSizeData::Add(const Ref<IBasicSizeData>& Other)
{
  TBasicSizeData::Add(Other);
  // When Other holds only the basic totals, folder count and compression states stay as they are.
  if (Ref<ISizeData> lOther = Supports<ISizeData>(Other)) {
    fFolders += lOther->GetFolders();
    fCompression = fCompression + lOther->GetCompression();
  }
}

void TSizeData::Subtract(const Ref<IBasicSizeData>& Other)
{
  TBasicSizeData::Subtract(Other);
  if (Ref<ISizeData> lOther = Supports<ISizeData>(Other)) {
    fFolders -= lOther->GetFolders();
    fCompression = fCompression + lOther->GetCompression();
  }
}

// Value applies to the folder count too, but the compression states are emptied whatever Value is.
void TSizeData::Reset(int64_t Value)
{
  TBasicSizeData::Reset(Value);
  fFolders = Value;
  fCompression = {};
}

namespace {

// Folder count and compression states are copied together or not at all: excluding either column
// leaves both unchanged in the destination.
bool CopiesFoldersAndCompression(const TMetaDataArray& pExcludeTypes)
{
  return !TMetaDataHelper::IsIn(Own(vt_Folders), pExcludeTypes) &&
         !TMetaDataHelper::IsIn(CompressionStateColumn, pExcludeTypes);
}

} // namespace

void TSizeData::Assign(const Ref<IBasicSizeData>& pSource, const Ref<IBasicSizeData>& pDestination,
                       const TMetaDataArray& pExcludeTypes)
{
  TBasicSizeData::Assign(pSource, pDestination, pExcludeTypes);
  // For a nil source the base assignment has already reset the destination, folders and states
  // included.
  if (!pSource || !CopiesFoldersAndCompression(pExcludeTypes))
    return;
  Ref<ISizeData> lSource = Supports<ISizeData>(pSource);
  Ref<ISizeData> lDestination = Supports<ISizeData>(pDestination);
  if (lSource && lDestination) {
    lDestination->SetFolders(lSource->GetFolders());
    lDestination->SetCompression(lSource->GetCompression());
  }
}

void TSizeData::Assign(const Ref<IMetaDataFormatter>& pSource, const Ref<IBasicSizeData>& pDestination,
                       const TMetaDataArray& pExcludeTypes)
{
  TBasicSizeData::Assign(pSource, pDestination, pExcludeTypes);
  if (!pSource || !CopiesFoldersAndCompression(pExcludeTypes))
    return;
  if (Ref<ISizeData> lDestination = Supports<ISizeData>(pDestination)) {
    lDestination->SetFolders(pSource->GetPlainValue(Own(vt_Folders)));
    // Only the low byte of the plain value carries state bits; higher bits are dropped.
    lDestination->SetCompression(
        TCompressionStates::FromBits(static_cast<uint8_t>(pSource->GetPlainValue(CompressionStateColumn) & 0xFF)));
  }
}

// Units with text bring their own leading blank where it is written here, so callers append them
// directly. Folder counts fall to the default and get no unit, unlike file counts.
QString TSizeData::GetUnitString(TSizeUnit pUnit, TViewType pShowType)
{
  switch (pShowType) {
  case vt_Size:
  case vt_Allocated:
  case vt_Wasted:
  case vt_CDSize:
  case vt_AverageFileSize: return TSizeUnitHelper::GetSuffix(pUnit);
  case vt_Percent:
  case vt_CompressionRate: return QStringLiteral(" %");
  case vt_Files: return QLatin1Char(' ') + TViewTypeHelper::GetCaption(vt_Files);
  default: return {};
  }
}

// Attributes that are absent leave their field unchanged, and unknown names are skipped; the
// folder count is not read. Values are stored one by one, so those before an invalid one remain
// set when the exception leaves.
void TSizeData::ReadFromXML(const QXmlStreamAttributes& pAttributes)
{
  // Names and values are read where they stand (this runs for every entry of a scan file).
  for (const QXmlStreamAttribute& lAttribute : pAttributes) {
    const QStringView lName = lAttribute.qualifiedName();
    const QStringView lValue = lAttribute.value();
    if (lName.compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0)
      SetSize(StrToInt(lValue, false));
    else if (lName.compare(QLatin1String("Allocated"), Qt::CaseInsensitive) == 0)
      SetAllocated(StrToInt(lValue, false));
    else if (lName.compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0)
      SetFiles(StrToInt(lValue, true));
    else if (lName.compare(QLatin1String("Compression"), Qt::CaseInsensitive) == 0)
      fCompression = TCompressionStates::FromBits(static_cast<uint8_t>(StrToInt(lValue, true) & 0xFF));
  }
}

void TSizeData::ReadFromXML(const TXMLRawAttributes& pAttributes)
{
  // Names in any case, as above: ASCII ones compared here, others by their folded text.
  auto lIs = [](std::string_view pName, std::string_view pKnown) {
    // The cast matters where char is signed, as bytes from 0x80 up would be negative there. Such
    // names need Unicode folding because a non-ASCII character can match an ASCII letter, as the
    // long s matches "s".
    if (std::any_of(pName.begin(), pName.end(), [](char c) { return uint8_t(c) >= 0x80; }))
      return QString::fromUtf8(pName.data(), qsizetype(pName.size()))
                 .compare(QLatin1String(pKnown.data(), qsizetype(pKnown.size())), Qt::CaseInsensitive) == 0;
    // Lengths are compared first, since std::equal takes its end from pName and would otherwise
    // read past a shorter pKnown. Setting bit 0x20 makes upper and lower case letters equal.
    return pName.size() == pKnown.size() && std::equal(pName.begin(), pName.end(), pKnown.begin(), [](char a, char b) {
             return (a | 0x20) == (b | 0x20) && ((a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z'));
           });
  };
  auto lNumber = [](std::string_view pValue, bool p32Bit) {
    int64_t lValue;
    // The fast path takes plain numbers without building a QString. Everything else, including a
    // number outside 32 bits where p32Bit asks for that range, goes to StrToInt, which accepts
    // surrounding blanks or raises EConvertError as in the other overload.
    if (TXMLRawAttributes::PlainInt64(pValue, lValue) && (!p32Bit || (lValue >= INT32_MIN && lValue <= INT32_MAX)))
      return lValue;
    return StrToInt(QString::fromUtf8(pValue.data(), qsizetype(pValue.size())), p32Bit);
  };
  for (const TXMLRawAttributes::TItem& lAttribute : pAttributes) {
    if (lIs(lAttribute.Name, "Size"))
      SetSize(lNumber(lAttribute.Value, false));
    else if (lIs(lAttribute.Name, "Allocated"))
      SetAllocated(lNumber(lAttribute.Value, false));
    else if (lIs(lAttribute.Name, "Files"))
      SetFiles(lNumber(lAttribute.Value, true));
    else if (lIs(lAttribute.Name, "Compression"))
      fCompression = TCompressionStates::FromBits(static_cast<uint8_t>(lNumber(lAttribute.Value, true) & 0xFF));
  }
}

void TSizeData::WriteToXML()
{
  throw ENotImplemented(QStringLiteral("TSizeData.WriteToXML not implemented."));
}
