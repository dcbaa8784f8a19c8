#include "classification/Qiv.FileAge.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.Timespan.h"

#include <algorithm>
#include <cmath>

QIV_REGISTER_CLASS(TFileAges, "Qiv.FileAge");
QIV_REGISTER_INTERFACE_TYPE(IFileAges);

namespace {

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
  if (!lCurrent.isEmpty() || !lParts.isEmpty())
    lParts.append(lCurrent);
  return lParts;
}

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

void TIntegerList::Assign(const QList<int64_t>& pValue)
{
  fValues.clear();
  for (int64_t lValue : pValue)
    Add(lValue);
}

int TIntegerList::Add(int64_t pValue)
{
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
  fValues.removeIf([&lSource](int64_t lValue) { return !lSource.contains(lValue); });
  for (int64_t lValue : lSource)
    if (!fValues.contains(lValue))
      Add(lValue);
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

const QList<int64_t>& TFileAges::DefaultValues()
{
  static const QList<int64_t> cDefaults{1, 7, 30, 182, 365, 730, 2147483647};
  return cDefaults;
}

void TFileAges::SetAsString(const QString& Value)
{
  TIntegerList::SetAsString(Value);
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
  const int lIndex = std::clamp(static_cast<int>(lUnit), 0, 3);
  return QStringLiteral("%1 %2").arg(lCount).arg(ResStr(lCount == 1 ? cSingular[lIndex] : cPlural[lIndex]));
}

QString TFileAges::GetLabel(int pIndex)
{
  const int lCount = TIntegerList::GetCount();
  const auto lPart = [this, lCount](int i) {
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
  if (pIndex < 0)
    return Now();
  const double lResult = DateOf(Now()) - static_cast<double>(TIntegerList::GetItem(pIndex));
  return lResult < 0 ? 0.0 : lResult;
}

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
  const auto lBounds = Make<TFileAges>(false);
  bool lFound = false;
  for (const QXmlStreamAttribute& lAttribute : pAttributes) {
    const QString lName = lAttribute.qualifiedName().toString();
    if (!lName.startsWith(QLatin1String("Days_"), Qt::CaseInsensitive))
      continue;
    const QString lNumber = lName.mid(lName.indexOf(QLatin1Char('_')) + 1);
    bool lOk = false;
    const int64_t lValue = lNumber.toLongLong(&lOk);
    if (!lOk)
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(lNumber));
    lBounds->TIntegerList::Add(lValue);
    lFound = true;
  }
  if (!lFound)
    throw EInvalidArgumentValue(
        QStringLiteral("TFileAges.CreateFromXML: Given XML attributes did not contain any FileAge info"));
  // Each distinct bound once.
  return Make<TFileAges>(Ref<IEnumerable<int64_t>>(lBounds));
}
