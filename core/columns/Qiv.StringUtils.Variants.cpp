/*
 * Turns QVariant values into integers, doubles and display texts, branching on the stored type id.
 * TryVarToInteger handles integer types and whole-number strings itself and leaves the rest to
 * TryVarToDouble, rounding what comes back; the Def functions put a caller's default in place of
 * null, empty or unreadable input. Display text goes through VarToDisplayText, which calls
 * VarArrayToText for lists and is called back for each element, so nested lists are flattened into
 * one text. Nothing here keeps state; the decimal separator is read from the current format
 * settings at each use.
 */
#include "core/columns/Qiv.StringUtils.Variants.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Navlora.h"
#include "core/time/Qiv.FileTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "core/time/Qiv.StringUtils.Numbers.h"

#include <QDateTime>
#include <cmath>
#include <limits>

// ---- Variants -----------------------------------------------------------------------------------

namespace {
// Bool is deliberately not in the list: it has to reach its own branch in TryVarToDouble, where
// true becomes -1 and not 1.
bool IsIntegerType(int pTypeId)
{
  switch (pTypeId) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar: return true;
  default: return false;
  }
}

bool IsFloatType(int pTypeId)
{
  return pTypeId == QMetaType::Double || pTypeId == QMetaType::Float;
}

// A plain date counts as the start of that local day, and a QDateTime is moved to local time
// before it is split, so a UTC value can land on another calendar day.
TDateTime DateTimeOfVariant(const QVariant& V)
{
  const QDateTime lDateTime = V.typeId() == QMetaType::QDate ? V.toDate().startOfDay() : V.toDateTime().toLocalTime();
  const QDate lDate = lDateTime.date();
  const QTime lTime = lDateTime.time();
  return EncodeDateTime(lDate.year(), lDate.month(), lDate.day(), lTime.hour(), lTime.minute(), lTime.second(),
                        lTime.msec());
}

// The value as a double as the platform converts it: numbers, Booleans (true = -1),
// dates (TDateTime) and texts that read as numbers.
bool TryVarToDouble(const QVariant& V, double& pValue)
{
  const int lType = V.typeId();
  if (IsIntegerType(lType) || IsFloatType(lType)) {
    pValue = V.toDouble();
    return true;
  }
  if (lType == QMetaType::Bool) {
    pValue = V.toBool() ? -1 : 0;
    return true;
  }
  if (VarIsDate(V)) {
    pValue = DateTimeOfVariant(V);
    return true;
  }
  if (!V.canConvert<QString>())
    return false;
  const QString lText = V.toString().trimmed();
  bool lOk = false;
  // Whole numbers are tried first; a text such as "1.5" fails here, leaves 0 in pValue and goes on
  // to the locale-aware parse. pValue is therefore meaningful only when the result is true.
  pValue = static_cast<double>(lText.toLongLong(&lOk));
  return lOk || TryStrToFloatSep(lText, TFormatSettings::Current()->DecimalSeparator, pValue);
}

template <class T>
bool TryVarToInteger(const QVariant& V, T& pValue)
{
  const int lType = V.typeId();
  if (IsIntegerType(lType)) {
    if (lType == QMetaType::ULongLong || lType == QMetaType::ULong) {
      // Unsigned 64-bit values are compared as unsigned: read as signed, 18446744073709551615
      // would turn into -1 and pass the range check.
      const qulonglong lValue = V.toULongLong();
      if (lValue > static_cast<qulonglong>(std::numeric_limits<T>::max()))
        return false;
      pValue = static_cast<T>(lValue);
      return true;
    }
    const qlonglong lValue = V.toLongLong();
    if (lValue < std::numeric_limits<T>::min() || lValue > std::numeric_limits<T>::max())
      return false;
    pValue = static_cast<T>(lValue);
    return true;
  }
  if (lType == QMetaType::QString) {
    bool lOk = false;
    // Parsing the digits directly keeps values above 2^53 exact, which a detour through double
    // would not. A whole number outside T's range fails at once; only other texts, such as "2.5",
    // go on to the double path.
    const qlonglong lValue = V.toString().trimmed().toLongLong(&lOk);
    if (lOk) {
      if (lValue < std::numeric_limits<T>::min() || lValue > std::numeric_limits<T>::max())
        return false;
      pValue = static_cast<T>(lValue);
      return true;
    }
  }
  double lValue = 0;
  // NaN has to be stopped here, since both range comparisons below are false for it and the cast
  // would be undefined.
  if (!TryVarToDouble(V, lValue) || !std::isfinite(lValue))
    return false;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  const double lRounded = std::nearbyint(lValue);
  // The upper bound is written as -min because the largest int64_t, 2^63-1, has no exact double
  // and would round up to 2^63. -min is exactly 2^63, so >= rejects the first value that doesn't
  // fit. This needs a signed T.
  if (lRounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      lRounded >= -static_cast<double>(std::numeric_limits<T>::min()))
    return false;
  pValue = static_cast<T>(lRounded);
  return true;
}
} // namespace

QVariant VarNull()
{
  return QVariant::fromValue(nullptr);
}

bool VarIsNullOrEmpty(const QVariant& V)
{
  return !V.isValid() || V.isNull();
}

bool VarIsDate(const QVariant& V)
{
  return V.typeId() == QMetaType::QDateTime || V.typeId() == QMetaType::QDate;
}

int VarToIntDef(const QVariant& V, int pDefault)
{
  int lValue = 0;
  return (!VarIsNullOrEmpty(V) && TryVarToInteger(V, lValue)) ? lValue : pDefault;
}

double VarToFloatDef(const QVariant& V, double pDefault)
{
  double lValue = 0;
  return (!VarIsNullOrEmpty(V) && TryVarToDouble(V, lValue)) ? lValue : pDefault;
}

// Stricter with texts than VarToIntDef: only a whole number is accepted, so with "." as separator
// "12.5" gives pDefault here but 12 there. Dates differ too, as VarToIntDef rounds the TDateTime
// value.
int64_t VarToInt64Def(const QVariant& V, int64_t pDefault)
{
  if (VarIsNullOrEmpty(V))
    return pDefault;
  if (VarIsDate(V))
    return static_cast<int64_t>(static_cast<uint64_t>(TQivFileTime::FromLocalDateTime(DateTimeOfVariant(V))));
  if (IsIntegerType(V.typeId()) || IsFloatType(V.typeId()) || V.typeId() == QMetaType::Bool) {
    int64_t lValue = 0;
    return TryVarToInteger(V, lValue) ? lValue : pDefault;
  }
  bool lOk = false;
  const qlonglong lValue = V.toString().trimmed().toLongLong(&lOk);
  return lOk ? lValue : pDefault;
}

QString VarArrayToText(const QVariant& V, const QString& pSeparator)
{
  QStringList lItems;
  const QVariantList lElements = V.toList();
  for (const QVariant& lElement : lElements) {
    const QString lText = VarToDisplayText(lElement);
    // Only empty strings are skipped; a null element still takes its place. The list "a", "",
    // null, "b" joined with ", " gives "a, , b".
    if (lElement.typeId() == QMetaType::QString && lText.isEmpty())
      continue;
    lItems << lText;
  }
  return lItems.join(pSeparator);
}

QString VarToDisplayText(const QVariant& V)
{
  if (VarIsNullOrEmpty(V))
    return QString();
  if (V.typeId() == QMetaType::QVariantList || V.typeId() == QMetaType::QStringList)
    return VarArrayToText(V, QStringLiteral(", "));
  if (VarIsDate(V))
    return FormatDateTime(QString(), DateTimeOfVariant(V));
  if (IsFloatType(V.typeId()))
    return FloatToStrGeneral(V.toDouble(), TFormatSettings::Current()->DecimalSeparator);
  if (V.typeId() == QMetaType::Bool)
    return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return V.toString();
}

QString VarToColumnText(const QVariant& V, const TShellColumnId& pColumnId)
{
  constexpr std::uint8_t cDateTimeDisplay = 3;
  if (!TMetaDataHelper::IsViewType(pColumnId) && pColumnId.GetDisplayType() != cDateTimeDisplay) {
    const QString lText = FormatPropertyForDisplay(V, pColumnId);
    if (!lText.isEmpty())
      return lText;
  }
  return VarToDisplayText(V);
}

QString FormatTextArgs(const QString& pText, const QVariantList& pArgs)
{
  if (pArgs.isEmpty() || pArgs.size() > 9)
    throw ENotSupportedException(ResStr("Only 1 - 9 placeholders are supported."));
  // Null arguments stay in the list as empty texts, so each argument keeps the position its
  // placeholder number refers to.
  QStringList lArgs;
  for (const QVariant& lArg : pArgs)
    lArgs << VarToDisplayText(lArg);
  return FormatNumbered(pText, lArgs);
}
