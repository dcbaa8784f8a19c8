/*
 * Implements a condition that a date column of an item lies inside, or when negated outside, a
 * time span. Matching runs on two resolved bounds that are computed from the span at the first
 * match and then reused, while the text, query and filter outputs each work on a fresh copy of the
 * span. Both paths share one lock around the span, and setting a new span marks the resolved
 * bounds as stale. The same condition can be cloned, compared, and written to or read from an
 * options tree field by field.
 */
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/time/Qiv.FileTime.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

QIV_REGISTER_CLASS(TTimespanExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

namespace {

// Gives local wall time with an explicit UTC offset, such as 14:00:00.000+02:00 for 12:00 UTC. The
// detour through toOffsetFromUtc is needed because Qt prints a plain local QDateTime without its
// offset. The offset is the one in force at that instant, so summer and winter dates can differ.
// Ticks below a millisecond are dropped by the integer division.
QString FileTimeToIso(TQivFileTime pTime)
{
  const QDateTime lUtc = QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>((pTime.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerMilliSecond),
      QTimeZone::utc());
  return lUtc.toLocalTime().toOffsetFromUtc(lUtc.toLocalTime().offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

// ---- TTimespanExpression ------------------------------------------------------------------

TTimespanExpression::TTimespanExpression(const TTimespan& pTimespan, const TShellColumnId& pMetaData,
                                         bool pNegateCondition)
    : TMetaDataExpression(pMetaData, pNegateCondition)
    , fTimespan(pTimespan)
{
}

// Returns a copy made under the lock, so callers can format or compare it without holding
// fTimespanLock.
TTimespan TTimespanExpression::GetValue() const
{
  std::lock_guard lGuard(fTimespanLock);
  return fTimespan;
}

void TTimespanExpression::SetValue(const TTimespan& pValue)
{
  std::lock_guard lGuard(fTimespanLock);
  fTimespan = pValue;
  // Cleared inside the lock together with the new value. Without this, Matches would go on testing
  // against the bounds of the previous span.
  fBoundsReady.store(false, std::memory_order_release);
}

// Called from Matches when the bounds are not ready. It reads fTimespan directly instead of
// through GetValue because it already holds the lock.
void TTimespanExpression::ResolveBounds()
{
  std::lock_guard lGuard(fTimespanLock);
  // Two threads can both find the flag unset in Matches. The second one gets the lock after the
  // first has finished and leaves here. Relaxed order is enough because the mutex already orders
  // the accesses.
  if (fBoundsReady.load(std::memory_order_relaxed))
    return;
  fStart = fTimespan.GetTimespanStart();
  fEnd = fTimespan.GetTimespanEnd();
  // Has to come after both bounds are stored: the release pairs with the acquire in Matches, so a
  // thread that sees true also sees fStart and fEnd.
  fBoundsReady.store(true, std::memory_order_release);
}

// Span, column and negation go in through the constructor; CopyStateTo is left to carry over the
// remaining state.
Ref<IExpression> TTimespanExpression::Clone()
{
  Ref<TTimespanExpression> lClone = Make<TTimespanExpression>(GetValue(), fMetaData, GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

bool TTimespanExpression::IsEqualTo(IExpression* Other)
{
  if (!TMetaDataExpression::IsEqualTo(Other))
    return false;
  auto lOther = dynamic_cast<TTimespanExpression*>(Other);
  // Each GetValue releases its lock before the other one takes its own, so two expressions
  // compared with each other in opposite directions cannot deadlock.
  return lOther && lOther->GetValue().Equals(GetValue());
}

Ref<IMatchResult> TTimespanExpression::Matches(IMetaDataFormatter* pItem)
{
  const int64_t lPlain = pItem->GetPlainValue(fMetaData);
  // An item without a value for the column matches neither the plain nor the negated condition, so
  // "not changed in this span" does not pick up items that have no date.
  if (lPlain == NoPlainValue)
    return TMatchResult::NoMatch();
  if (!fBoundsReady.load(std::memory_order_acquire))
    ResolveBounds();
  const TQivFileTime lDate(static_cast<uint64_t>(lPlain));
  // Both ends are inclusive: a date equal to fStart or fEnd counts as contained.
  const bool lContained = fStart <= lDate && lDate <= fEnd;
  // The inequality applies the negation. A contained date gives true != false, a match, for the
  // plain condition, and true != true, no match, for the negated one.
  return lContained != GetNegated() ? GetMatchedResult() : TMatchResult::NoMatch();
}

// Builds the text for the user from localized captions. Any negated column other than the three
// named dates falls back to its caption followed by a lower-case "is not".
QString TTimespanExpression::GetDisplayText()
{
  QString lPrefix;
  if (!GetNegated())
    lPrefix = TMetaDataHelper::GetCaption(fMetaData);
  else if (fMetaData == Own(vt_CreationDate))
    lPrefix = ResStr("Not created");
  else if (fMetaData == Own(vt_LastAccess))
    lPrefix = ResStr("Not accessed");
  else if (fMetaData == Own(vt_LastChange))
    lPrefix = ResStr("Not changed");
  else
    lPrefix = TMetaDataHelper::GetCaption(fMetaData) + QLatin1Char(' ') + QLocale().toLower(ResStr("Is not"));
  TTimespan lSpan = GetValue();
  return lPrefix + QStringLiteral(": ") + lSpan.ToString();
}

// Counterpart of GetDisplayText with fixed, untranslated prefixes and the serializable form of the
// span. A negated condition on a column other than the three dates has no such prefix and throws.
QString TTimespanExpression::GetStringRepresentation()
{
  QString lPrefix;
  if (!GetNegated())
    lPrefix = TMetaDataHelper::GetCanonicalName(fMetaData);
  else if (fMetaData == Own(vt_CreationDate))
    lPrefix = QStringLiteral("Not created");
  else if (fMetaData == Own(vt_LastAccess))
    lPrefix = QStringLiteral("Not accessed");
  else if (fMetaData == Own(vt_LastChange))
    lPrefix = QStringLiteral("Not changed");
  else
    throw EInvalidArgumentValue(QStringLiteral(
        "Date match reason is only valid for TMetaData values [vtCreationDate, vtLastAccess, vtLastChange]."));
  TTimespan lSpan = GetValue();
  return lPrefix + QStringLiteral(": ") + lSpan.ToSerializableString();
}

// Produces property:"start..end" and wraps it in NOT (...) when negated, so unlike
// GetStringRepresentation it accepts a negated condition on any column.
QString TTimespanExpression::ToSharePointQuery()
{
  TTimespan lSpan = GetValue();
  QString lText = TMetaDataHelper::GetSearchPropertyName(fMetaData) + QStringLiteral(":\"") +
                  FileTimeToIso(lSpan.GetTimespanStart()) + QStringLiteral("..") +
                  FileTimeToIso(lSpan.GetTimespanEnd()) + QLatin1Char('"');
  return GetNegated() ? QStringLiteral("NOT (") + lText + QLatin1Char(')') : lText;
}

// Carries the negation in the operator name and joins both ends with "..". The ends go through
// ToUTCDateTime here, whereas ToSharePointQuery writes local time with an offset.
QString TTimespanExpression::ToJSONFilter()
{
  TTimespan lSpan = GetValue();
  const QString lRange = TDateUtils::ToSQLString(lSpan.GetTimespanStart().ToUTCDateTime()) + QStringLiteral("..") +
                         TDateUtils::ToSQLString(lSpan.GetTimespanEnd().ToUTCDateTime());
  return JsonFilter(TMetaDataHelper::GetCanonicalName(fMetaData),
                    GetNegated() ? QStringLiteral("NotBetween") : QStringLiteral("Between"), lRange);
}

namespace {

// Stores the time twice, as two 32-bit halves and as one 64-bit number. A missing value is written
// as zero time with an empty fHasValue, which ReadOptionalFileTime turns back into no value.
void WriteOptionalFileTime(IOptionsReaderWriter* pWriter, const QString& pName, const TOptionalFileTime& pValue)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  const TQivFileTime lTime = pValue.value_or(TQivFileTime());
  {
    TSectionScope lValue(pWriter, QStringLiteral("fValue"), coIfNotExists);
    pWriter->WriteInteger(QStringLiteral("dwLowDateTime"), static_cast<int32_t>(lTime.dwLowDateTime()));
    pWriter->WriteInteger(QStringLiteral("dwHighDateTime"), static_cast<int32_t>(lTime.dwHighDateTime()));
    pWriter->WriteInt64(QStringLiteral("Date"), static_cast<int64_t>(lTime.Date));
  }
  pWriter->WriteString(QStringLiteral("fHasValue"), pValue.has_value() ? QStringLiteral("True") : QString());
}

// Returns false and leaves pValue alone if the section is missing. Otherwise fHasValue decides:
// unless it is "True" in any case, "-1" or "1", pValue is emptied, whatever time was read.
bool ReadOptionalFileTime(IOptionsReaderWriter* pReader, const QString& pName, TOptionalFileTime& pValue)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  TQivFileTime lTime = pValue.value_or(TQivFileTime());
  {
    TSectionScope lValue(pReader, QStringLiteral("fValue"), coNever);
    if (lValue.Entered()) {
      int32_t lLow = 0;
      int32_t lHigh = 0;
      int64_t lDate = 0;
      // Both halves must be present to be used. The cast to uint32_t stops a negative low half
      // from spreading its sign into the high half: high 1 and low -1 give 0x1FFFFFFFF.
      if (pReader->ReadInteger(QStringLiteral("dwLowDateTime"), lLow) &&
          pReader->ReadInteger(QStringLiteral("dwHighDateTime"), lHigh))
        lTime.Date = (uint64_t(uint32_t(lHigh)) << 32) | uint32_t(lLow);
      // Read last, so the 64-bit number wins over the two halves when both are stored.
      if (pReader->ReadInt64(QStringLiteral("Date"), lDate))
        lTime.Date = static_cast<uint64_t>(lDate);
    }
  }
  QString lHasValue;
  pReader->ReadString(QStringLiteral("fHasValue"), lHasValue);
  if (lHasValue.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || lHasValue == QStringLiteral("-1") ||
      lHasValue == QStringLiteral("1"))
    pValue = lTime;
  else
    pValue.reset();
  return true;
}

} // namespace

// Handles properties of type TTimespan and passes the others to the base class. Field names have
// to stay the same as in ReadSpecialProperty.
bool TTimespanExpression::WriteSpecialProperty(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty)
{
  if (pProperty.metaType() != QMetaType::fromType<TTimespan>())
    return TMetaDataExpression::WriteSpecialProperty(pWriter, pProperty);
  const TTimespan lSpan = GetValue();
  TSectionScope lSection(pWriter, QString::fromLatin1(pProperty.name()), coIfNotExists);
  pWriter->WriteBool(QStringLiteral("fRelative"), lSpan.fRelative);
  pWriter->WriteFloat(QStringLiteral("fDateFrom"), lSpan.fDateFrom, false);
  pWriter->WriteFloat(QStringLiteral("fDateTo"), lSpan.fDateTo, false);
  WriteOptionalFileTime(pWriter, QStringLiteral("fTimespanStart"), lSpan.fTimespanStart);
  WriteOptionalFileTime(pWriter, QStringLiteral("fTimespanEnd"), lSpan.fTimespanEnd);
  pWriter->WriteInteger(QStringLiteral("fIntervalUnit"), static_cast<int32_t>(lSpan.fIntervalUnit));
  pWriter->WriteInteger(QStringLiteral("fOffsetFromToday"), lSpan.fOffsetFromToday);
  pWriter->WriteInteger(QStringLiteral("fIntervalLength"), lSpan.fIntervalLength);
  pWriter->WriteBool(QStringLiteral("fUseExactInterval"), lSpan.fUseExactInterval);
  return true;
}

// Starts from the current span, so a field missing from the options keeps its present value.
// pFound is set once any field was read and is never set back to false here.
bool TTimespanExpression::ReadSpecialProperty(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty,
                                              bool& pFound)
{
  if (pProperty.metaType() != QMetaType::fromType<TTimespan>())
    return TMetaDataExpression::ReadSpecialProperty(pReader, pProperty, pFound);
  TSectionScope lSection(pReader, QString::fromLatin1(pProperty.name()), coNever);
  if (!lSection.Entered())
    return true;
  TTimespan lSpan = GetValue();
  bool lBool = false;
  double lFloat = 0;
  int32_t lInt = 0;
  if (pReader->ReadBool(QStringLiteral("fRelative"), lBool))
    lSpan.fRelative = lBool, pFound = true;
  if (pReader->ReadFloat(QStringLiteral("fDateFrom"), lFloat, false))
    lSpan.fDateFrom = lFloat, pFound = true;
  if (pReader->ReadFloat(QStringLiteral("fDateTo"), lFloat, false))
    lSpan.fDateTo = lFloat, pFound = true;
  // The call stands left of the || on purpose: with pFound first, a true value would short-circuit
  // and the section would not be read.
  pFound = ReadOptionalFileTime(pReader, QStringLiteral("fTimespanStart"), lSpan.fTimespanStart) || pFound;
  pFound = ReadOptionalFileTime(pReader, QStringLiteral("fTimespanEnd"), lSpan.fTimespanEnd) || pFound;
  // A unit outside dvDays to dvYears is ignored, which keeps the cast from producing an undefined
  // enum value.
  if (pReader->ReadInteger(QStringLiteral("fIntervalUnit"), lInt) && lInt >= dvDays && lInt <= dvYears)
    lSpan.fIntervalUnit = static_cast<TDateValue>(lInt), pFound = true;
  if (pReader->ReadInteger(QStringLiteral("fOffsetFromToday"), lInt))
    lSpan.fOffsetFromToday = lInt, pFound = true;
  if (pReader->ReadInteger(QStringLiteral("fIntervalLength"), lInt))
    lSpan.fIntervalLength = lInt, pFound = true;
  if (pReader->ReadBool(QStringLiteral("fUseExactInterval"), lBool))
    lSpan.fUseExactInterval = lBool, pFound = true;
  // Bounds a relative span cached on the day it was written would hold it to that day:
  // they are computed afresh on first use.
  if (lSpan.fRelative) {
    lSpan.fTimespanStart.reset();
    lSpan.fTimespanEnd.reset();
  }
  // Stores the finished span in one step, so other threads do not see a half-read one, and makes
  // Matches resolve its bounds again.
  SetValue(lSpan);
  return true;
}
