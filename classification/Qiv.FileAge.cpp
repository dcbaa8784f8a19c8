/*
 * Sorts files into age intervals given by ascending day bounds, and keeps file count, size and
 * allocated size for each interval. The list classes hold the bounds with their labels and
 * colours; the rule functions turn bounds into file time limits, pick a file's interval and
 * convert the counters to and from XML attributes. The distribution combines both: bounds, limits
 * and entries are exchanged under the write lock, while counters change atomically under the read
 * lock, so several threads can add at once. Methods that depend on the interval count call
 * BringInLine before they take the lock, since it may need the write lock itself.
 */
#include "classification/Qiv.FileAge.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "core/time/Qiv.FileTime.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "model/Qiv.FileAgeCounters.h"
#include "model/Qiv.SizeData.h"

#include <algorithm>
#include <cmath>

QIV_REGISTER_CLASS(TFileAges, "Qiv.FileAge");
QIV_REGISTER_INTERFACE_TYPE(IFileAges);

namespace {

// Copies the whole sequence; nil gives an empty list. Callers can therefore change their own list
// even when it is the source.
QList<int64_t> ValuesOf(const Ref<IEnumerable<int64_t>>& pValue)
{
  QList<int64_t> lResult;
  if (!pValue)
    return lResult;
  const Ref<IEnumerator<int64_t>> lEnumerator = pValue->GetEnumerator();
  while (lEnumerator->MoveNext())
    lResult.append(lEnumerator->GetCurrent());
  return lResult;
}

// Splits at ";" with double quotes grouping an entry (a doubled quote inside is one quote).
QStringList SplitQuoted(const QString& pText)
{
  QStringList lParts;
  QString lCurrent;
  bool lQuoted = false;
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar lChar = pText[i];
    if (lChar == QLatin1Char('"')) {
      // Inside quotes, two quotes in a row yield one and the second is skipped; a single one opens
      // or closes the quoted stretch. So 1;"a;b";3 gives the three entries 1, a;b and 3.
      if (lQuoted && i + 1 < pText.size() && pText[i + 1] == QLatin1Char('"')) {
        lCurrent += lChar;
        ++i;
      } else {
        lQuoted = !lQuoted;
      }
    } else if (lChar == QLatin1Char(';') && !lQuoted) {
      lParts.append(lCurrent);
      lCurrent.clear();
    } else {
      lCurrent += lChar;
    }
  }
  // An empty text gives no entries, while a text ending in ";" gives an empty last entry.
  if (!lCurrent.isEmpty() || !lParts.isEmpty())
    lParts.append(lCurrent);
  return lParts;
}

// GetColor scales to these 21 entries with the constants 21.0 and 20, so the length and those
// constants must change together.
constexpr TFileAgeColor cColors[21] = {0x00D000, 0x00D020, 0x00D040, 0x00D057, 0x00D070, 0x00D080, 0x00D090,
                                       0x00D8A0, 0x00E0B0, 0x00E0C8, 0x00E0E0, 0x00C8E0, 0x00B0E0, 0x0098E0,
                                       0x0080E0, 0x0070E0, 0x0060E0, 0x0050E0, 0x0040E0, 0x0020E0, 0x0000E0};

} // namespace

// ---- TIntegerList -------------------------------------------------------------------------

Ref<IEnumerator<int64_t>> TIntegerList::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<int64_t>>(fValues);
}

void TIntegerList::Assign(const Ref<IEnumerable<int64_t>>& pValue)
{
  Assign(ValuesOf(pValue));
}

// Goes through Add, so the result is sorted and obeys the duplicates setting whatever the order of
// the input.
void TIntegerList::Assign(const QList<int64_t>& pValue)
{
  fValues.clear();
  for (int64_t lValue : pValue)
    Add(lValue);
}

int TIntegerList::Add(int64_t pValue)
{
  // Keeps the list ascending, which the binary search here and the interval lookups depend on. An
  // equal value goes behind those present, or is left out when duplicates are not allowed.
  const auto lPosition = std::upper_bound(fValues.begin(), fValues.end(), pValue);
  if (!fAllowDuplicates && std::binary_search(fValues.begin(), fValues.end(), pValue))
    return -1;
  fValues.insert(lPosition - fValues.begin(), pValue);
  return -1;
}

int64_t TIntegerList::GetItem(int pIndex) const
{
  if (pIndex < 0 || pIndex >= fValues.size())
    throw EArgumentOutOfRangeException();
  return fValues[pIndex];
}

// Compares value by value in order, so the same numbers in another order are not equal; nil equals
// an empty list.
bool TIntegerList::EqualsTo(const Ref<IEnumerable<int64_t>>& pIntegerList)
{
  return ValuesOf(pIntegerList) == fValues;
}

QString TIntegerList::GetAsString() const
{
  QStringList lParts;
  for (int64_t lValue : fValues)
    lParts.append(QString::number(lValue));
  return lParts.join(QLatin1Char(';'));
}

void TIntegerList::SetAsString(const QString& Value)
{
  fValues.clear();
  // An entry that is no integer is logged and skipped, and the others are still taken: "1;x;30"
  // leaves 1 and 30.
  for (const QString& lPart : SplitQuoted(Value)) {
    bool lOk = false;
    const int64_t lNumber = lPart.trimmed().toLongLong(&lOk);
    if (lOk)
      Add(lNumber);
    else
      TWindowsEventLog::LogError(QStringLiteral("'%1' is not a valid integer value").arg(lPart));
  }
}

// ---- TDistributionList --------------------------------------------------------------------

void TDistributionList::Assign(const Ref<IEnumerable<int64_t>>& pValue)
{
  const QList<int64_t> lSource = ValuesOf(pValue);
  // Changes the list by difference: values missing from the source go, new ones are added once,
  // the rest stay. From 1, 7, 30 and the source 7, 7, 90 comes 7, 90.
  fValues.removeIf([&lSource](int64_t lValue) { return !lSource.contains(lValue); });
  for (int64_t lValue : lSource)
    if (!fValues.contains(lValue))
      Add(lValue);
  // Checked after the change, so the list is already empty when the exception is raised.
  if (fValues.isEmpty())
    throw EInvalidArgumentValue(
        QStringLiteral("TDistributionList.Assign: Count of list is lower 1 (%1) after assign from given enumerable")
            .arg(lSource.size()));
}

TFileAgeColor TDistributionList::GetColor(int pIndex) const
{
  const int lCount = GetCount();
  if (pIndex < 0 || pIndex >= lCount)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(pIndex));
  // Round half to even, as the original rounding does.
  const int lEntry = static_cast<int>(std::nearbyint(static_cast<double>(pIndex) / lCount * 21.0));
  // Spreads the colours over the list: index 3 of 7 gives entry 9, index 1 of 2 gives 10.5 and
  // thus entry 10. In long lists the rounding can reach 21 (index 49 of 50 gives 20.58), hence the
  // cap.
  return cColors[std::min(lEntry, 20)];
}

// ---- TFileAges ----------------------------------------------------------------------------

TFileAges::TFileAges(bool pInitWithDefaultValues)
{
  if (pInitWithDefaultValues)
    TIntegerList::Assign(DefaultValues());
}

TFileAges::TFileAges(const Ref<IEnumerable<int64_t>>& pCopyFrom)
{
  TDistributionList::Assign(pCopyFrom);
}

// Upper bounds in days, ascending. The last is the largest 32-bit integer and serves as the open
// end: LimitsOf makes its limit 0, which takes files of any age.
const QList<int64_t>& TFileAges::DefaultValues()
{
  static const QList<int64_t> cDefaults{1, 7, 30, 182, 365, 730, 2147483647};
  return cDefaults;
}

void TFileAges::SetAsString(const QString& Value)
{
  TIntegerList::SetAsString(Value);
  // The list has already been replaced by the empty one at this point; the former bounds are not
  // restored.
  if (fValues.isEmpty())
    throw EInvalidArgumentValue(
        QStringLiteral("TFileAges.SetAsString: Given string (\"%1\") conatins no parsable data.").arg(Value));
}

QString TFileAges::FileAgeLabelFromDays(int pDays)
{
  int lCount = 0;
  const TDateValue lUnit = TDateValueHelper::FromDays(pDays, lCount);
  static const char* const cSingular[] = {"day", "week", "month", "year"};
  static const char* const cPlural[] = {"days", "weeks", "months", "years"};
  // Keeps the unit inside the two word tables, which have four entries each.
  const int lIndex = std::clamp(static_cast<int>(lUnit), 0, 3);
  return QStringLiteral("%1 %2").arg(lCount).arg(ResStr(lCount == 1 ? cSingular[lIndex] : cPlural[lIndex]));
}

// The first interval is named by its own bound, a middle one by the bound before it and its own,
// the last by "> " and the bound before it. With the defaults, index 1 runs from the label of 1
// day to that of 7 days, and index 6 reads "> " with the label of 730 days. An index outside the
// list raises the exception of GetItem.
QString TFileAges::GetLabel(int pIndex)
{
  const int lCount = TIntegerList::GetCount();
  const auto lPart = [this, lCount](int i) {
    // The last bound is not shown, being just the open end; a list with a single bound has no
    // predecessor and shows its own.
    if (i == lCount - 1 && i > 0)
      return QStringLiteral("> ") + FileAgeLabelFromDays(static_cast<int>(TIntegerList::GetItem(i - 1)));
    return FileAgeLabelFromDays(static_cast<int>(TIntegerList::GetItem(i)));
  };
  if (pIndex > 0 && pIndex < lCount - 1)
    return lPart(pIndex - 1) + QStringLiteral(" - ") + lPart(pIndex);
  return lPart(pIndex);
}

double TFileAges::FileAgeFromNow(int pIndex)
{
  // A negative index gives the present moment with its time of day; the others give midnight at
  // the start of a day.
  if (pIndex < 0)
    return Now();
  const double lResult = DateOf(Now()) - static_cast<double>(TIntegerList::GetItem(pIndex));
  // A bound that reaches back before day 0 of TDateTime, as the default last one does, is cut to
  // 0.
  return lResult < 0 ? 0.0 : lResult;
}

// The first bound not below the value wins, so bounds are inclusive: with the defaults, 7 days
// gives index 1 and 8 days index 2. A value beyond the last bound falls into the last interval; an
// empty list gives -1.
int TFileAges::GetIndexOfMatchingInterval(int64_t pValue)
{
  for (int i = 0; i < fValues.size(); ++i)
    if (fValues[i] >= pValue)
      return i;
  return static_cast<int>(fValues.size()) - 1;
}

QString TFileAges::DateTypeToStr(TDateType pValue)
{
  switch (pValue) {
  case dtLastAccess: return ResStr("Last Accessed Date");
  case dtLastChange: return ResStr("Last Modified Date");
  case dtCreation: return ResStr("Creation Date");
  case dtLastSave: return ResStr("Last Save Date");
  case dtNone: break;
  }
  return QString();
}

Ref<IFileAges> TFileAges::CreateFromXML(const QXmlStreamAttributes& pAttributes)
{
  // Starts without the default bounds, so that only those of the attributes count.
  const auto lBounds = Make<TFileAges>(false);
  bool lFound = false;
  for (const QXmlStreamAttribute& lAttribute : pAttributes) {
    const QString lName = lAttribute.qualifiedName().toString();
    if (!lName.startsWith(QLatin1String("Days_"), Qt::CaseInsensitive))
      continue;
    // The bound is in the attribute's name, behind the first "_": Days_30 gives 30, whatever the
    // attribute's value.
    lBounds->TIntegerList::Add(TQIVXMLDomElement::StrToInt64XML(lName.mid(lName.indexOf(QLatin1Char('_')) + 1)));
    lFound = true;
  }
  if (!lFound)
    throw EInvalidArgumentValue(
        QStringLiteral("TFileAges.CreateFromXML: Given XML attributes did not contain any FileAge info"));
  // Each distinct bound once.
  return Make<TFileAges>(Ref<IEnumerable<int64_t>>(lBounds));
}

// ---- TFileAgeRules ------------------------------------------------------------------------

namespace {

// An integer of a scan file's attribute; a value with escapes or of another form takes the
// general route (and its errors).
int64_t IntegerOf(QStringView pText)
{
  // The direct conversion needs no decoded copy of the text; a failed one falls through to the
  // general conversion below.
  if (!pText.contains(QChar(TXMLFileStream::cEscapeChar))) {
    bool lOk = false;
    const int64_t lValue = pText.toLongLong(&lOk);
    if (lOk)
      return lValue;
  }
  return TQIVXMLDomElement::StrToInt64XML(TXMLFileStream::DecodeText(pText.toString()));
}

bool HasPrefix(QStringView pName, QLatin1String pPrefix)
{
  return pName.startsWith(pPrefix, Qt::CaseInsensitive);
}

} // namespace

std::vector<int64_t> TFileAgeRules::BoundsOf(const Ref<IFileAges>& pFileAges)
{
  std::vector<int64_t> lBounds;
  if (!pFileAges)
    return lBounds;
  const int lCount = pFileAges->GetCount();
  lBounds.reserve(static_cast<size_t>(std::max(lCount, 0)));
  for (int i = 0; i < lCount; ++i)
    lBounds.push_back(pFileAges->GetItem(i));
  return lBounds;
}

void TFileAgeRules::CheckFileAges(const Ref<IFileAges>& pFileAges)
{
  if (!pFileAges)
    throw EInvalidArgumentValue(QStringLiteral("TFileAgeDistribution.SetFileAges: Given IFileAges is nil."));
  const int lCount = pFileAges->GetCount();
  if (lCount < 1)
    throw EInvalidArgumentValue(
        QStringLiteral(
            "TFileAgeDistribution.SetFileAges: Count of given IFileAges is lower 1 (%1), which is not allowed.")
            .arg(lCount));
}

// The creation date is fetched as a plain value and holds the file time's raw number. Date types
// without a case here, such as dtLastSave, raise an exception.
TQivFileTime TFileAgeRules::FileDateOf(IHierarchicalBase& pItem, TDateType pDateType)
{
  switch (pDateType) {
  case dtLastAccess: return pItem.GetLastAccessDate();
  case dtLastChange: return pItem.GetLastChangeDate();
  case dtCreation: return TQivFileTime(static_cast<uint64_t>(pItem.GetPlainValue(Own(vt_CreationDate))));
  default: throw EUnknownEnumException::CreateForValue(pDateType);
  }
}

// Comparing the file time with the local time of each bound gives the interval of the
// file's local date (as converting every file's date would) at a few integer comparisons.
std::vector<uint64_t> TFileAgeRules::LimitsOf(const std::vector<int64_t>& pBounds, TDateTime pToday)
{
  std::vector<uint64_t> lLimits;
  lLimits.reserve(pBounds.size());
  for (const int64_t lBound : pBounds) {
    const TDateTime lLimit = pToday - static_cast<double>(lBound);
    // Limit 0 stands for bounds that reach back before day 0; as file times are unsigned, each
    // date passes it.
    lLimits.push_back(lLimit > 0 ? TQivFileTime::FromLocalDateTime(lLimit).Date : 0);
  }
  return lLimits;
}

// The limits fall as the bounds rise, so the first limit that the date reaches is the narrowest
// interval. With the defaults, a file dated 10 days ago misses the limits of 1 and 7 days and gets
// index 2 (30 days); a date in the future gets index 0.
int TFileAgeRules::IntervalOf(const std::vector<uint64_t>& pLimits, TQivFileTime pDate) noexcept
{
  for (size_t i = 0; i < pLimits.size(); ++i)
    if (pDate.Date >= pLimits[i])
      return static_cast<int>(i);
  // A date older than all limits counts in the last interval; without limits the result is -1,
  // which callers must check.
  return static_cast<int>(pLimits.size()) - 1;
}

TStatisticValues TFileAgeRules::SizesOf(const Ref<IMetaDataFormatter>& pSizeData)
{
  // Size data offering the three counters directly is read through them; other objects are asked
  // for the same three as plain values.
  if (const Ref<IBasicSizeData> lSizes = Supports<IBasicSizeData>(pSizeData))
    return {lSizes->GetFiles(), lSizes->GetSize(), lSizes->GetAllocated()};
  return {pSizeData->GetPlainValue(Own(vt_Files)), pSizeData->GetPlainValue(Own(vt_Size)),
          pSizeData->GetPlainValue(Own(vt_Allocated))};
}

namespace {

// One attribute of a distribution element applied to pValues (see ReadValues).
void ReadValue(QStringView pName, QStringView pValue, const std::vector<int64_t>& pBounds,
               std::vector<TStatisticValues>& pValues, size_t& pCurrent)
{
  const bool lDays = HasPrefix(pName, QLatin1String("Days_"));
  const bool lSize = !lDays && HasPrefix(pName, QLatin1String("Size_"));
  const bool lAllocated = !lDays && !lSize && HasPrefix(pName, QLatin1String("Allocated_"));
  // Leaves before the value is parsed, because foreign attributes of the element need not hold
  // numbers.
  if (!lDays && !lSize && !lAllocated)
    return;
  const int64_t lValue = IntegerOf(pValue);
  if (lDays) {
    // A Days_ attribute selects the interval for the Size_ and Allocated_ attributes after it,
    // whose own numbers are not looked at. The order of the attributes therefore matters, and
    // AddValueAttributes writes them in this order.
    const int64_t lBound = IntegerOf(pName.mid(pName.indexOf(QLatin1Char('_')) + 1));
    const int lIndex = TFileAgeAccumulator::IntervalOf(pBounds, static_cast<double>(lBound));
    // Keeps the index within the values, whatever bound the name holds; the callers make sure
    // there is at least one.
    pCurrent = static_cast<size_t>(std::clamp(lIndex, 0, static_cast<int>(pValues.size()) - 1));
    pValues[pCurrent].Files = lValue;
  } else if (lSize) {
    pValues[pCurrent].Size = lValue;
    // Without an allocated size the size stands in for it: Days_30="4" and Size_30="1000" give 4,
    // 1000 and 1000, and a following Allocated_30="4096" replaces the last.
    if (pValues[pCurrent].Allocated == 0)
      pValues[pCurrent].Allocated = lValue;
  } else {
    pValues[pCurrent].Allocated = lValue;
  }
}

// Whether pName begins with pPrefix (ASCII letters and "_"), in any case.
bool HasAsciiPrefix(std::string_view pName, std::string_view pPrefix)
{
  if (pName.size() < pPrefix.size())
    return false;
  // Setting bit 0x20 makes upper and lower case letters equal. The "_" is compared exactly, as
  // with that bit it would also equal the character 0x7F.
  for (size_t i = 0; i < pPrefix.size(); ++i)
    if (pPrefix[i] == '_' ? pName[i] != '_' : (pName[i] | 0x20) != (pPrefix[i] | 0x20))
      return false;
  return true;
}

} // namespace

void TFileAgeRules::ReadValues(const QXmlStreamAttributes& pAttributes, const std::vector<int64_t>& pBounds,
                               std::vector<TStatisticValues>& pValues)
{
  // The clamping of the interval index needs a valid range, so an empty list has to leave here.
  if (pValues.empty())
    return;
  size_t lCurrent = 0;
  // Names and values are read where they stand (this runs for every node of a scan file).
  for (const QXmlStreamAttribute& lAttribute : pAttributes)
    ReadValue(lAttribute.qualifiedName(), lAttribute.value(), pBounds, pValues, lCurrent);
}

void TFileAgeRules::ReadValues(const TXMLRawAttributes& pAttributes, const std::vector<int64_t>& pBounds,
                               std::vector<TStatisticValues>& pValues)
{
  if (pValues.empty())
    return;
  size_t lCurrent = 0;
  for (const TXMLRawAttributes::TItem& lAttribute : pAttributes) {
    // ASCII names with plain numbers are read from the bytes; all else as text.
    const std::string_view lName = lAttribute.Name;
    // The cast is needed because char may be signed, and bytes from 0x80 up would then compare as
    // negative.
    const bool lAscii = std::none_of(lName.begin(), lName.end(), [](char c) { return uint8_t(c) >= 0x80; });
    int64_t lValue;
    int64_t lBound = 0;
    if (lAscii && TXMLRawAttributes::PlainInt64(lAttribute.Value, lValue)) {
      const bool lDays = HasAsciiPrefix(lName, "Days_");
      // The prefix has matched, so the name has at least five characters and the cut is valid. If
      // the bound is not a plain number, the attribute goes on to the text route below.
      if (lDays && TXMLRawAttributes::PlainInt64(lName.substr(5), lBound)) {
        const int lIndex = TFileAgeAccumulator::IntervalOf(pBounds, static_cast<double>(lBound));
        lCurrent = static_cast<size_t>(std::clamp(lIndex, 0, static_cast<int>(pValues.size()) - 1));
        pValues[lCurrent].Files = lValue;
        continue;
      }
      if (!lDays && HasAsciiPrefix(lName, "Size_")) {
        pValues[lCurrent].Size = lValue;
        if (pValues[lCurrent].Allocated == 0)
          pValues[lCurrent].Allocated = lValue;
        continue;
      }
      if (!lDays && HasAsciiPrefix(lName, "Allocated_")) {
        pValues[lCurrent].Allocated = lValue;
        continue;
      }
      if (!lDays)
        continue; // no value of a distribution
    }
    ReadValue(*lAttribute.QName, QString::fromUtf8(lAttribute.Value.data(), qsizetype(lAttribute.Value.size())),
              pBounds, pValues, lCurrent);
  }
}

void TFileAgeRules::WriteValues(TXMLFileStream& pStream, const QString& pTag, const std::vector<int64_t>& pBounds,
                                const std::vector<TStatisticValues>& pValues)
{
  // Kept per thread to reuse its memory between elements; it must be cleared first, or the
  // previous element's attributes would be written again.
  thread_local TXMLAttributes tAttributes;
  tAttributes.Clear();
  if (AddValueAttributes(tAttributes, pBounds, pValues))
    pStream.AddElement(pTag, &tAttributes);
}

bool TFileAgeRules::AddValueAttributes(TXMLAttributes& pAttributes, const std::vector<int64_t>& pBounds,
                                       const std::vector<TStatisticValues>& pValues)
{
  // With no bounds or nothing but zeros, false is returned and pAttributes stays untouched, so
  // WriteValues writes no element.
  if (pBounds.empty() ||
      std::all_of(pValues.begin(), pValues.end(), [](const TStatisticValues& pItem) { return pItem.IsZero(); }))
    return false;
  // Every folder of a file writes the same bounds: their attribute names are made once.
  thread_local std::vector<int64_t> tBounds;
  // Three names per bound, in the order files, size, allocated: those of bound i stand at 3 * i to
  // 3 * i + 2, for example Days_30, Size_30 and Allocated_30 at 6 to 8 with the defaults.
  thread_local QStringList tNames;
  if (tBounds != pBounds) {
    tNames.clear();
    for (const int64_t lBound : pBounds) {
      const QString lText = QString::number(lBound);
      tNames << QStringLiteral("Days_") + lText << QStringLiteral("Size_") + lText
             << QStringLiteral("Allocated_") + lText;
    }
    tBounds = pBounds;
  }
  for (size_t i = 0; i < pBounds.size(); ++i) {
    // A bound without a value is written as zeros; values beyond the bounds are not written.
    const TStatisticValues lValues = i < pValues.size() ? pValues[i] : TStatisticValues{};
    pAttributes.AddAttribute(tNames.at(qsizetype(3 * i)), lValues.Files);
    pAttributes.AddAttribute(tNames.at(qsizetype(3 * i + 1)), lValues.Size);
    pAttributes.AddAttribute(tNames.at(qsizetype(3 * i + 2)), lValues.Allocated);
  }
  return true;
}

// ---- TFileAgeDistribution -----------------------------------------------------------------

// One entry: size data whose additions through the distribution are atomic per counter.
class TFileAgeDistribution::TEntry final : public TBasicSizeData
{
public:
  // Relaxed order is enough for sums, as no other data is published through them. Each counter is
  // atomic by itself, not the three together: a reader may see the new file count with the old
  // size.
  void AddValues(const TStatisticValues& pValues, int pSign) noexcept
  {
    fFiles.fetch_add(pSign * pValues.Files, std::memory_order_relaxed);
    fSize.fetch_add(pSign * pValues.Size, std::memory_order_relaxed);
    fAllocated.fetch_add(pSign * pValues.Allocated, std::memory_order_relaxed);
  }
  void SetValues(const TStatisticValues& pValues) noexcept
  {
    fFiles.store(pValues.Files, std::memory_order_relaxed);
    fSize.store(pValues.Size, std::memory_order_relaxed);
    fAllocated.store(pValues.Allocated, std::memory_order_relaxed);
  }
  TStatisticValues Values() const noexcept
  {
    return {fFiles.load(std::memory_order_relaxed), fSize.load(std::memory_order_relaxed),
            fAllocated.load(std::memory_order_relaxed)};
  }
};

TFileAgeDistribution::TFileAgeDistribution(const Ref<IFileAges>& pFileAges)
    : fFileAges(pFileAges)
    , fBounds(TFileAgeRules::BoundsOf(pFileAges))
    , fToday(DateOf(Now()))
{
  // Limits and entries both follow fBounds position by position, so an index from IntervalOf can
  // be used directly on fEntries.
  fLimits = TFileAgeRules::LimitsOf(fBounds, fToday);
  fEntries.reserve(fBounds.size());
  for (size_t i = 0; i < fBounds.size(); ++i)
    fEntries.push_back(Make<TEntry>());
}

// Takes over the intervals and then adds the values into entries of its own, so the two
// distributions count separately afterwards. Nil gives a distribution without intervals.
TFileAgeDistribution::TFileAgeDistribution(const Ref<IFileAgeDistribution>& pAssignFrom)
    : TFileAgeDistribution(pAssignFrom ? pAssignFrom->GetFileAges() : nullptr)
{
  AddDistribution(pAssignFrom);
}

TFileAgeDistribution::~TFileAgeDistribution() = default;

Ref<IFileAgeDistribution> TFileAgeDistribution::Construct(const Ref<IFileAges>& pFileAges)
{
  if (!pFileAges)
    return nullptr;
  return Make<TFileAgeDistribution>(pFileAges);
}

Ref<IFileAgeDistribution> TFileAgeDistribution::CreateFromXML(const Ref<IFileAges>& pFileAges,
                                                              const QXmlStreamAttributes& pAttributes)
{
  const auto lResult = Make<TFileAgeDistribution>(pFileAges);
  lResult->ReadFromXML(pAttributes);
  return lResult;
}

Ref<IFileAges> TFileAgeDistribution::GetFileAges()
{
  TReadLockGuard lGuard(fLock);
  return fFileAges;
}

// Exchanges the intervals and sets all counters to zero, since the old sums cannot be divided
// among new bounds. The list is checked before anything changes, so a refused one leaves the
// distribution as it was.
void TFileAgeDistribution::SetFileAges(const Ref<IFileAges>& pFileAges)
{
  TFileAgeRules::CheckFileAges(pFileAges);
  std::vector<int64_t> lBounds = TFileAgeRules::BoundsOf(pFileAges);
  Ref<IFileAges> lOld; // let go after the lock
  {
    TWriteLockGuard lGuard(fLock);
    lOld = std::exchange(fFileAges, pFileAges);
    fBounds = std::move(lBounds);
  }
  // Called outside the block above because Reset takes the write lock itself.
  Reset();
}

void TFileAgeDistribution::Assign(const Ref<IFileAgeDistribution>& pFileAgeDistribution)
{
  // Assigning to itself must end here: SetFileAges would clear the counters before they could be
  // added.
  if (!pFileAgeDistribution || pFileAgeDistribution.get() == static_cast<IFileAgeDistribution*>(this))
    return;
  SetFileAges(pFileAgeDistribution->GetFileAges());
  AddDistribution(pFileAgeDistribution);
}

// Also takes the current day anew. Until the next call the limits stay those of the day stored
// here, even when midnight passes.
void TFileAgeDistribution::Reset()
{
  std::vector<Ref<TEntry>> lOld; // let go after the lock
  const TDateTime lToday = DateOf(Now());
  TWriteLockGuard lGuard(fLock);
  fToday = lToday;
  fLimits = TFileAgeRules::LimitsOf(fBounds, fToday);
  // With an unchanged count the entry objects are kept and zeroed, so references given out by
  // GetItem or GetItems go on showing this distribution.
  if (fEntries.size() == fBounds.size()) {
    for (const Ref<TEntry>& lEntry : fEntries)
      lEntry->SetValues({});
    return;
  }
  // The old entries move to a variable declared before the guard; being destroyed in reverse
  // order, it releases them after the unlock.
  lOld.swap(fEntries);
  fEntries.reserve(fBounds.size());
  for (size_t i = 0; i < fBounds.size(); ++i)
    fEntries.push_back(Make<TEntry>());
}

// The list of bounds is a shared object whose length can change after it was set. When its count
// differs from the entries or the stored bounds, the bounds are read again and the counters start
// from zero. Must not be called with fLock held.
void TFileAgeDistribution::BringInLine()
{
  const Ref<IFileAges> lFileAges = GetFileAges();
  const int lCount = lFileAges ? lFileAges->GetCount() : 0;
  {
    TReadLockGuard lGuard(fLock);
    if (fEntries.size() == static_cast<size_t>(lCount) && fBounds.size() == static_cast<size_t>(lCount))
      return;
  }
  std::vector<int64_t> lBounds = TFileAgeRules::BoundsOf(lFileAges);
  {
    TWriteLockGuard lGuard(fLock);
    // The lock was free while the bounds were read, so the list may have been replaced; storing
    // bounds of the former list would then undo the newer exchange.
    if (fFileAges != lFileAges)
      return; // exchanged meanwhile; the exchange made the entries anew
    fBounds = std::move(lBounds);
  }
  Reset();
}

bool TFileAgeDistribution::IsEmpty()
{
  TReadLockGuard lGuard(fLock);
  if (!fFileAges)
    return true;
  // Holds for a distribution without entries too, which therefore counts as empty.
  return std::all_of(fEntries.begin(), fEntries.end(),
                     [](const Ref<TEntry>& pEntry) { return pEntry->Values().IsZero(); });
}

int TFileAgeDistribution::GetCount()
{
  BringInLine();
  TReadLockGuard lGuard(fLock);
  return static_cast<int>(fBounds.size());
}

std::vector<TStatisticValues> TFileAgeDistribution::Values()
{
  TReadLockGuard lGuard(fLock);
  std::vector<TStatisticValues> lValues;
  lValues.reserve(fEntries.size());
  for (const Ref<TEntry>& lEntry : fEntries)
    lValues.push_back(lEntry->Values());
  return lValues;
}

// Adds or subtracts by position, not by bound, so both sides should have the same intervals. As
// the other's values are copied first, a distribution can be combined with itself: adding doubles
// it, subtracting leaves zeros.
void TFileAgeDistribution::ChangeBy(const Ref<IFileAgeDistribution>& pOther, int pSign)
{
  if (!pOther)
    return;
  BringInLine();
  // The other's values first: its lock (or a folder's) is never taken inside ours.
  std::vector<TStatisticValues> lOther;
  if (auto* lDistribution = dynamic_cast<TFileAgeDistribution*>(pOther.get())) {
    lOther = lDistribution->Values();
  } else {
    const QList<Ref<IBasicSizeData>> lItems = pOther->GetItems();
    lOther.reserve(static_cast<size_t>(lItems.size()));
    for (const Ref<IBasicSizeData>& lItem : lItems)
      lOther.push_back({lItem->GetFiles(), lItem->GetSize(), lItem->GetAllocated()});
  }
  // The read lock suffices, since the entries themselves stay in place and their counters are
  // atomic; it just keeps an exchange of the entries out.
  TReadLockGuard lGuard(fLock);
  // If the counts differ, the surplus intervals of either side are left alone.
  const size_t lCount = std::min(lOther.size(), fEntries.size());
  for (size_t i = 0; i < lCount; ++i)
    fEntries[i]->AddValues(lOther[i], pSign);
}

void TFileAgeDistribution::AddDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution)
{
  ChangeBy(pFileAgeDistribution, 1);
}

void TFileAgeDistribution::SubtractDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution)
{
  ChangeBy(pFileAgeDistribution, -1);
}

void TFileAgeDistribution::AddFile(const Ref<IHierarchicalBase>& pItem, TDateType pDateType,
                                   const Ref<IMetaDataFormatter>& pSizeData)
{
  // Date and sizes are fetched before the lock is taken, so no call into the item runs while it is
  // held.
  const TQivFileTime lDate = TFileAgeRules::FileDateOf(*pItem, pDateType);
  const TStatisticValues lSizes = TFileAgeRules::SizesOf(pSizeData);
  BringInLine();
  TReadLockGuard lGuard(fLock);
  const int lIndex = TFileAgeRules::IntervalOf(fLimits, lDate);
  // The index is -1 when there are no intervals; the file is then not counted.
  if (lIndex >= 0 && static_cast<size_t>(lIndex) < fEntries.size())
    fEntries[static_cast<size_t>(lIndex)]->AddValues(lSizes, 1);
}

// The list is a copy, but its items are the live entries: later additions show in them.
QList<Ref<IBasicSizeData>> TFileAgeDistribution::GetItems()
{
  TReadLockGuard lGuard(fLock);
  QList<Ref<IBasicSizeData>> lItems;
  lItems.reserve(static_cast<qsizetype>(fEntries.size()));
  for (const Ref<TEntry>& lEntry : fEntries)
    lItems.append(Ref<IBasicSizeData>(lEntry));
  return lItems;
}

Ref<IBasicSizeData> TFileAgeDistribution::GetItem(int pIndex)
{
  BringInLine();
  TReadLockGuard lGuard(fLock);
  if (pIndex < 0 || static_cast<size_t>(pIndex) >= fEntries.size())
    throw EArgumentOutOfRangeException(
        QStringLiteral("Age interval %1 out of range (0..%2)").arg(pIndex).arg(static_cast<int>(fEntries.size()) - 1));
  return fEntries[static_cast<size_t>(pIndex)];
}

template <class TRead>
void TFileAgeDistribution::ReadValuesWith(const TRead& pRead)
{
  BringInLine();
  std::vector<int64_t> lBounds;
  {
    TReadLockGuard lGuard(fLock);
    lBounds = fBounds;
  }
  // Starts from the present values, so intervals that the attributes do not name keep their
  // counters.
  std::vector<TStatisticValues> lValues = Values();
  // Parsed whole before any entry changes: a damaged element leaves the entries as they were.
  pRead(lBounds, lValues);
  TReadLockGuard lGuard(fLock);
  // The parsed values belong to the intervals copied above; with another number of entries they no
  // longer fit and are dropped.
  if (lValues.size() != fEntries.size())
    return; // the intervals were exchanged meanwhile
  for (size_t i = 0; i < lValues.size(); ++i)
    fEntries[i]->SetValues(lValues[i]);
}

void TFileAgeDistribution::ReadFromXML(const QXmlStreamAttributes& pAttributes)
{
  ReadValuesWith([&pAttributes](const std::vector<int64_t>& pBounds, std::vector<TStatisticValues>& pValues) {
    TFileAgeRules::ReadValues(pAttributes, pBounds, pValues);
  });
}

void TFileAgeDistribution::ReadFromRawXML(const TXMLRawAttributes& pAttributes)
{
  ReadValuesWith([&pAttributes](const std::vector<int64_t>& pBounds, std::vector<TStatisticValues>& pValues) {
    TFileAgeRules::ReadValues(pAttributes, pBounds, pValues);
  });
}

void TFileAgeDistribution::WriteToXML(TXMLFileStream& pXMLStream, const QString& pName)
{
  std::vector<int64_t> lBounds;
  {
    TReadLockGuard lGuard(fLock);
    lBounds = fBounds;
  }
  // The lock above is released before this call, because Values takes it again.
  TFileAgeRules::WriteValues(pXMLStream, pName, lBounds, Values());
}

bool TFileAgeDistribution::AddXMLAttributes(TXMLAttributes& pAttributes)
{
  std::vector<int64_t> lBounds;
  {
    TReadLockGuard lGuard(fLock);
    lBounds = fBounds;
  }
  return TFileAgeRules::AddValueAttributes(pAttributes, lBounds, Values());
}

// The day from which the limits were last computed, which is not necessarily the current one.
TDateTime TFileAgeDistribution::Today()
{
  TReadLockGuard lGuard(fLock);
  return fToday;
}
