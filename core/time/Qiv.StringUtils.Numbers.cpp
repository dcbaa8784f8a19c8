/*
 * Checks and converts text that follows the locale: plain decimal numbers, numbers with a unit,
 * and dates. TryStrToFloatSep is the strict base through which the other number conversions pass,
 * after they have stripped units and group separators. The decimal separator comes from
 * TFormatSettings::Current() or from the caller, the group separator directly from QLocale().
 */
#include "core/time/Qiv.StringUtils.Numbers.h"

#include "core/time/Qiv.FormatSettings.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>

// ---- Numbers and dates ------------------------------------------------------------------------

// Reads a decimal number with pDecimalSeparator (no thousand separators, an optional
// sign and exponent).
bool TryStrToFloatSep(const QString& pText, QChar pDecimalSeparator, double& pValue)
{
  static const QRegularExpression cNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  QString lText = pText.trimmed();
  if (pDecimalSeparator != QLatin1Char('.')) {
    // With a decimal comma, "1,5" becomes "1.5" for the pattern below, while "1.5" is refused
    // instead of being read as a decimal.
    if (lText.contains(QLatin1Char('.')))
      return false;
    lText.replace(pDecimalSeparator, QLatin1Char('.'));
  }
  // Only ASCII digits: \d of PCRE2 without UCP.
  if (std::any_of(lText.begin(), lText.end(), [](QChar c) { return c.unicode() > 0x7F; }) ||
      !cNumber.match(lText).hasMatch())
    return false;
  bool lOk = false;
  // From here on pValue is overwritten even when the conversion fails, as with an exponent out of
  // range; the earlier returns leave it untouched.
  pValue = QLocale::c().toDouble(lText, &lOk);
  return lOk;
}

namespace {
QChar LocaleGroupSeparator()
{
  const QString lSeparator = QLocale().groupSeparator();
  // A locale without a group separator falls back to the no-break space, so callers always have a
  // character to compare.
  return lSeparator.isEmpty() ? QChar(0x00A0) : lSeparator.front();
}
} // namespace

bool IsNumericText(const QString& pText, bool pAllowSeparators)
{
  if (pText.isEmpty())
    return false;
  const QChar lDecimal = TFormatSettings::Current()->DecimalSeparator;
  const QChar lGroup = LocaleGroupSeparator();
  // Tests characters, not structure: "1,,2" passes with separators allowed, whereas a sign or a
  // blank fails.
  return std::all_of(pText.begin(), pText.end(),
                     [&](QChar c) { return c.isDigit() || (pAllowSeparators && (c == lDecimal || c == lGroup)); });
}

double StrToFloatDefSep(const QString& pText, double pDefault, QChar pDecimalSeparator)
{
  double lValue = 0;
  return TryStrToFloatSep(pText, pDecimalSeparator, lValue) ? lValue : pDefault;
}

namespace {
bool ThousandGroupsValid(const QString& pNumber, QChar pGroup, QChar pDecimal)
{
  // "1,234.50" splits into "1" and "234.50"; the last group may run past three characters only if
  // the decimal separator follows them. "12,34" fails. The part before the first separator is not
  // checked.
  const QStringList lGroups = pNumber.split(pGroup);
  for (qsizetype i = 1; i < lGroups.size(); ++i) {
    const QString& lGroup = lGroups.at(i);
    if (lGroup.size() == 3)
      continue;
    const bool lLast = i == lGroups.size() - 1;
    if (!(lLast && lGroup.size() > 3 && lGroup.at(3) == pDecimal))
      return false;
  }
  return true;
}
} // namespace

bool TryParseNumberWithUnit(const QString& pText, double& pValue, QString& pUnit)
{
  pUnit.clear();
  QString lNumber = pText.trimmed();
  const qsizetype lBlank = lNumber.lastIndexOf(QLatin1Char(' '));
  // "12.5 kg" gives the unit "kg", but in "1 234" a digit follows the blank, so nothing is split
  // off here.
  if (lBlank >= 0 && lBlank + 1 < lNumber.size() && !lNumber.at(lBlank + 1).isDigit()) {
    pUnit = lNumber.mid(lBlank + 1);
    lNumber = lNumber.left(lBlank).trimmed();
  } else {
    qsizetype lUnitPos = -1;
    for (QChar lMark : {QChar(u'%'), QChar(u'€'), QChar(u'$')})
      lUnitPos = std::max(lUnitPos, lNumber.lastIndexOf(lMark));
    if (lUnitPos >= 0) {
      pUnit = lNumber.mid(lUnitPos);
      if (!pUnit.contains(QLatin1Char('.')) && pUnit.size() < 8)
        lNumber = lNumber.left(lUnitPos).trimmed();
    }
  }
  const QChar lDecimal = TFormatSettings::Current()->DecimalSeparator;
  const QChar lGroup = LocaleGroupSeparator();
  if (lNumber.contains(lGroup)) {
    if (!ThousandGroupsValid(lNumber, lGroup, lDecimal))
      return false;
    lNumber.remove(lGroup);
  }
  // A price such as "20.-" is read as "20".
  if (lNumber.endsWith(QString(lDecimal) + QLatin1Char('-')))
    lNumber.chop(2);
  return TryStrToFloatSep(lNumber, lDecimal, pValue);
}

bool TextLooksLikeDateTime(const QString& pText, TDateTime& pValue)
{
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  if (!pText.contains(lSettings->DateSeparator))
    return false;
  if (lSettings->DateSeparator != QLatin1Char('\\') && pText.contains(QLatin1Char('\\')))
    return false;
  TDateTime lValue = 0;
  if (!TryStrToDateTime(pText, lValue, *lSettings))
    return false;
  const qsizetype lLength = pText.size();
  const qsizetype lDateLength = lSettings->ShortDateFormat.size();
  bool lPlausible = false;
  // A whole value has no time of day, so a time separator in the text rules it out. For
  // "dd/mm/yyyy" the text must have 6 to 12 characters.
  if (lValue == std::trunc(lValue))
    lPlausible = !pText.contains(lSettings->TimeSeparator) && lLength >= 6 && lLength <= lDateLength + 2;
  else
    lPlausible = lLength >= 11 && lLength <= lDateLength + lSettings->LongTimeFormat.size() + 3;
  if (lPlausible)
    pValue = lValue;
  return lPlausible;
}
