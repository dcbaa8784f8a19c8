/*
 * Holds one property value in a QVariant reduced to a few kinds, converts it to text, dates and
 * QVariant, and orders such values for sorting. KindOf classifies the stored variant, and the
 * conversions and comparisons of TShellPropertyValue start from its answer. Text is ordered by a
 * per-thread collator that counts digit runs as numbers; two shortcuts, one for numbers and one
 * for plain ASCII, answer first where they can and return false otherwise. Their answers must
 * agree with the collator's, because one sort mixes all three.
 */
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"

#include "core/time/Qiv.FormatSettings.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Empty is a variant that was never set, Null an explicit nullptr. FileTime counts in UTC and
// LocalDateTime is local clock time, so the two need a conversion before they are compared.
enum class TKind { Empty, Null, Number, Text, TextList, Bytes, FileTime, LocalDateTime };

bool IsNumberType(int pType) noexcept
{
  switch (pType) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Float:
  case QMetaType::Double: return true;
  default: return false;
  }
}

TKind KindOf(const QVariant& pValue) noexcept
{
  if (!pValue.isValid())
    return TKind::Empty;
  const int type = pValue.metaType().id();
  if (type == QMetaType::Nullptr)
    return TKind::Null;
  if (IsNumberType(type))
    return TKind::Number;
  if (type == QMetaType::QString)
    return TKind::Text;
  if (type == QMetaType::QStringList)
    return TKind::TextList;
  if (type == QMetaType::QByteArray)
    return TKind::Bytes;
  if (pValue.metaType() == QMetaType::fromType<TQivFileTime>())
    return TKind::FileTime;
  if (type == QMetaType::QDateTime)
    return TKind::LocalDateTime;
  // A type not listed above counts as Null, and the constructor then stores nullptr in its place.
  return TKind::Null;
}

TQivFileTime FileTimeOfUtc(const QDateTime& pUtc)
{
  const qint64 msecs = pUtc.toMSecsSinceEpoch();
  // Rounds down, not towards zero, so that the millisecond rest is 0 to 999 before 1970 too: -1500
  // ms gives -2 s and 500 ms.
  const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
  const auto millis = static_cast<uint32_t>(msecs - seconds * 1000);
  return TQivFileTime::FromUnixTime(seconds, millis * 1000000u);
}

TDateTime LocalDateTimeOf(const QDateTime& pLocal)
{
  const QDate d = pLocal.date();
  const QTime t = pLocal.time();
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(d.year(), d.month(), d.day(), date) ||
      !TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time))
    return 0;
  return ComposeDateTime(date, time);
}

bool ReadNumber(const QVariant& pValue, double& pNumber)
{
  const TKind kind = KindOf(pValue);
  if (kind == TKind::Number) {
    // True counts as -1, as in a COM variant, so True sorts before False.
    pNumber = pValue.metaType().id() == QMetaType::Bool ? (pValue.toBool() ? -1.0 : 0.0) : pValue.toDouble();
    return true;
  }
  if (kind == TKind::Text) {
    bool ok = false;
    pNumber = pValue.toString().trimmed().toDouble(&ok);
    return ok;
  }
  return false;
}

QString StampText(int pYear, int pMonth, int pDay, int pHour, int pMinute, int pSecond, int pMilli)
{
  // A colon, not a blank, parts date and time: 2024/03/05:14:07:09.042.
  return QString::asprintf("%04d/%02d/%02d:%02d:%02d:%02d.%03d", pYear, pMonth, pDay, pHour, pMinute, pSecond, pMilli);
}

QString StampText(TDateTime pValue)
{
  TDateTimeParts parts;
  if (!TryDecodeDateTime(pValue, parts))
    return QString();
  return StampText(parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
}

QString NumberText(const QVariant& pValue)
{
  switch (pValue.metaType().id()) {
  case QMetaType::Bool: return pValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case QMetaType::Float:
  case QMetaType::Double: return FloatToStrGeneral(pValue.toDouble(), QLatin1Char('.'));
  // Read as unsigned, so 18446744073709551615 does not come out as -1.
  case QMetaType::ULongLong:
  case QMetaType::ULong:
  case QMetaType::UInt:
  case QMetaType::UShort:
  case QMetaType::UChar: return QString::number(pValue.toULongLong());
  default: return QString::number(pValue.toLongLong());
  }
}

int Sign(double pValue) noexcept
{
  return pValue < 0 ? -1 : (pValue > 0 ? 1 : 0);
}

int CompareNumbers(const QVariant& pLeft, const QVariant& pRight)
{
  const int lt = pLeft.metaType().id(), rt = pRight.metaType().id();
  const bool lFloat = lt == QMetaType::Double || lt == QMetaType::Float;
  const bool rFloat = rt == QMetaType::Double || rt == QMetaType::Float;
  if (!lFloat && !rFloat) {
    // The narrower unsigned types are left out because their values fit in a signed 64-bit number.
    const bool lUnsigned = lt == QMetaType::ULongLong || lt == QMetaType::ULong;
    const bool rUnsigned = rt == QMetaType::ULongLong || rt == QMetaType::ULong;
    if (lUnsigned || rUnsigned) {
      // Exact for every 64-bit value: a negative signed value is below any unsigned one.
      const qlonglong ls = pLeft.toLongLong(), rs = pRight.toLongLong();
      // Without the sign tests -1 would convert to 18446744073709551615 and equal the largest
      // unsigned value.
      if (!lUnsigned && ls < 0)
        return -1;
      if (!rUnsigned && rs < 0)
        return 1;
      const qulonglong l = pLeft.toULongLong(), r = pRight.toULongLong();
      return l < r ? -1 : (l > r ? 1 : 0);
    }
    double l = 0, r = 0;
    ReadNumber(pLeft, l);
    ReadNumber(pRight, r);
    return Sign(l - r);
  }
  double l = 0, r = 0;
  ReadNumber(pLeft, l);
  ReadNumber(pRight, r);
  // NaN goes before every number and equals another NaN; with plain < it would tie with all
  // numbers and leave a sort without a consistent order.
  if (std::isnan(l) || std::isnan(r))
    return std::isnan(l) ? (std::isnan(r) ? 0 : -1) : 1;
  return l < r ? -1 : (l > r ? 1 : 0);
}

int CompareLists(const QStringList& pLeft, const QStringList& pRight)
{
  const qsizetype count = std::min(pLeft.size(), pRight.size());
  for (qsizetype i = 0; i < count; ++i) {
    if (const int c = CompareTextLogical(pLeft[i], pRight[i]))
      return c;
  }
  return pLeft.size() < pRight.size() ? -1 : (pLeft.size() > pRight.size() ? 1 : 0);
}

} // namespace

namespace {
// The collator of the natural order for this thread, made again when the process locale
// changes; inside a locale scope the locale is compared once (a QLocale made for every
// sort counts the process locale's shared data up and down, one word every thread writes).
// The C locale has no order of letters beyond ASCII (and Qt compares plain code units
// there, without digit runs), so it collates as US English. The collator opens the
// library's collation data (some 2 MB) on its first comparison only, so the comparisons
// whose answer is plain leave it closed.
struct TLogicalOrder
{
  QCollator& Collator;
  // The collator's locale orders printable ASCII plainly: its letters as the alphabet,
  // without contractions (English in any territory).
  bool PlainAscii;
};

TLogicalOrder LogicalOrder()
{
  thread_local QLocale tLocale;
  thread_local std::optional<QCollator> tCollator;
  thread_local bool tPlainAscii = false;
  thread_local uint64_t tComparedInScope = 0;
  const bool lCompared = TLocaleScope::ComparedIn(tComparedInScope);
  if (tCollator && lCompared)
    return {*tCollator, tPlainAscii};
  QLocale lLocale;
  if (lLocale.language() == QLocale::C)
    lLocale = QLocale(QLocale::English, QLocale::UnitedStates);
  // The collator lives in the thread's own storage, so the returned reference must stay on this
  // thread; a rebuild replaces the object behind it in place.
  if (!tCollator || tLocale != lLocale) {
    tCollator.emplace(lLocale);
    // Digit runs compare by value: file9 goes before file10.
    tCollator->setNumericMode(true);
    tCollator->setCaseSensitivity(Qt::CaseInsensitive);
    tLocale = lLocale;
    tPlainAscii = lLocale.language() == QLocale::English &&
                  (lLocale.script() == QLocale::LatinScript || lLocale.script() == QLocale::AnyScript);
  }
  return {*tCollator, tPlainAscii};
}

// Printable ASCII: characters the collator weighs one by one, none ignored.
bool IsPlainAscii(QStringView pText)
{
  return std::all_of(pText.begin(), pText.end(), [](QChar pChar) { return pChar >= u' ' && pChar <= u'~'; });
}

QChar LowerAscii(QChar pChar)
{
  return pChar >= u'A' && pChar <= u'Z' ? QChar(pChar.unicode() + (u'a' - u'A')) : pChar;
}

// The collator's groups of printable ASCII, in its order: spaces, punctuation and symbols
// first, then the digits, then the letters.
enum class TAsciiGroup { Other, Digit, Letter };

TAsciiGroup AsciiGroup(QChar pChar)
{
  const QChar lLower = LowerAscii(pChar);
  if (lLower >= u'a' && lLower <= u'z')
    return TAsciiGroup::Letter;
  return pChar >= u'0' && pChar <= u'9' ? TAsciiGroup::Digit : TAsciiGroup::Other;
}

// The answer of TryCompareTextLogicalAscii for the locale of pOrder.
bool CompareAscii(const TLogicalOrder& pOrder, QStringView pLeft, QStringView pRight, int& pResult)
{
  // False means no answer, and pResult is then left as it was.
  if (!pOrder.PlainAscii || !IsPlainAscii(pLeft) || !IsPlainAscii(pRight))
    return false;
  const qsizetype lShorter = std::min(pLeft.size(), pRight.size());
  qsizetype lSame = 0;
  // Case is skipped because the collator ignores it as well.
  while (lSame < lShorter && LowerAscii(pLeft[lSame]) == LowerAscii(pRight[lSame]))
    ++lSame;
  if (lSame == lShorter)
    return false;
  const TAsciiGroup lLeft = AsciiGroup(pLeft[lSame]);
  const TAsciiGroup lRight = AsciiGroup(pRight[lSame]);
  if (lLeft == TAsciiGroup::Letter && lRight == TAsciiGroup::Letter) {
    pResult = LowerAscii(pLeft[lSame]) < LowerAscii(pRight[lSame]) ? -1 : 1;
    return true;
  }
  // Punctuation among itself has an order of its own, and a digit that continues a number
  // before it compares as part of that number.
  if (lLeft == lRight || ((lLeft == TAsciiGroup::Digit || lRight == TAsciiGroup::Digit) && lSame > 0 &&
                          AsciiGroup(pLeft[lSame - 1]) == TAsciiGroup::Digit))
    return false;
  // The enumerators stand in collation order: "a_b" against "a1" meets Other and Digit and gives
  // -1, while "a1b" against "a12" was turned away above since the 2 continues a number.
  pResult = lLeft < lRight ? -1 : 1;
  return true;
}
} // namespace

bool TryCompareTextLogicalAscii(QStringView pLeft, QStringView pRight, int& pResult)
{
  return CompareAscii(LogicalOrder(), pLeft, pRight, pResult);
}

int CompareTextLogical(QStringView pLeft, QStringView pRight)
{
  const TLogicalOrder lLogical = LogicalOrder();
  int lResult = 0;
  if (CompareAscii(lLogical, pLeft, pRight, lResult))
    return lResult;
  lResult = lLogical.Collator.compare(pLeft, pRight);
  return lResult < 0 ? -1 : (lResult > 0 ? 1 : 0);
}

// Reorders pPlaces, which are indexes into pTexts and must lie inside it; pTexts stays as it is.
// pDirection is 1 for ascending and -1 for descending. Texts that compare equal keep their order
// in both directions, since the sort is stable and 0 times the direction is 0.
void SortPlacesByTextLogical(std::vector<size_t>& pPlaces, const std::vector<QString>& pTexts, int pDirection)
{
  if (pPlaces.size() < 2)
    return;
  // Names that differ in a number at their first difference ("d00012", "d00345") compare
  // by the numbers, and ASCII names by the letters and groups of characters that meet there
  // where the locale orders them plainly (English); only the others need the collator: a few texts
  // pairwise, more through keys made once per text, and only for the texts that come to it.
  constexpr size_t cFewTexts = 16;
  const bool lFew = pPlaces.size() < cFewTexts;
  const TLogicalOrder lLogical = LogicalOrder();
  QCollator& lCollator = lLogical.Collator;
  // One slot per position in pPlaces, which is why positions are sorted instead of the places
  // themselves. The vector is not resized later, so a reference from lKey stays valid while the
  // second key is made.
  std::vector<std::optional<QCollatorSortKey>> lKeys(pPlaces.size());
  const auto lKey = [&](size_t pAt) -> const QCollatorSortKey& {
    if (!lKeys[pAt])
      lKeys[pAt].emplace(lCollator.sortKey(pTexts[pPlaces[pAt]]));
    return *lKeys[pAt];
  };
  std::vector<size_t> lOrder(pPlaces.size());
  for (size_t i = 0; i < lOrder.size(); ++i)
    lOrder[i] = i;
  std::stable_sort(lOrder.begin(), lOrder.end(), [&](size_t pLeft, size_t pRight) {
    int lResult = 0;
    const QString& lLeft = pTexts[pPlaces[pLeft]];
    const QString& lRight = pTexts[pPlaces[pRight]];
    // lResult is set by the first test that has an answer; the collator is asked when both return
    // false.
    if (!TryCompareTextLogicalByDigits(lLeft, lRight, lResult) && !CompareAscii(lLogical, lLeft, lRight, lResult))
      lResult = lFew ? lCollator.compare(lLeft, lRight) : lKey(pLeft).compare(lKey(pRight));
    // Reduced to -1, 0 or 1 and then turned by the direction: with -1 a left text that compares
    // greater gives -1 and goes first.
    return (lResult < 0 ? -1 : (lResult > 0 ? 1 : 0)) * pDirection < 0;
  });
  std::vector<size_t> lSorted;
  lSorted.reserve(pPlaces.size());
  for (const size_t i : lOrder)
    lSorted.push_back(pPlaces[i]);
  pPlaces = std::move(lSorted);
}

// Takes the digit runs around the first difference and compares their values. For "d00012" and
// "d00345" the texts part at index 3, the runs start at index 1, and 12 < 345 gives -1. It needs
// no locale; false means that digits do not decide and leaves pResult alone.
bool TryCompareTextLogicalByDigits(QStringView pLeft, QStringView pRight, int& pResult)
{
  constexpr qsizetype cLongestRun = 18; // fits in 64 bits
  const auto lIsDigit = [](QChar pChar) { return pChar >= QLatin1Char('0') && pChar <= QLatin1Char('9'); };
  const qsizetype lShorter = std::min(pLeft.size(), pRight.size());
  qsizetype lSame = 0;
  // Exact match here, case included: "A1" and "a2" part at the first letter, have no run there and
  // give false.
  while (lSame < lShorter && pLeft[lSame] == pRight[lSame])
    ++lSame;
  // A run of ASCII digits ends where no digit of any script follows: the collator reads
  // every decimal digit into the number (and surrogates may stand for such digits).
  const auto lEndsRun = [](QStringView pText, qsizetype pIndex) {
    if (pIndex < 0 || pIndex >= pText.size())
      return true;
    const QChar lChar = pText[pIndex];
    return !lChar.isDigit() && !lChar.isSurrogate();
  };
  // The digit runs that meet at the first difference, from their first digit on.
  qsizetype lStart = lSame;
  // Looking at pLeft is enough, because both texts are equal before lSame.
  while (lStart > 0 && lIsDigit(pLeft[lStart - 1]))
    --lStart;
  if (!lEndsRun(pLeft, lStart - 1))
    return false;
  const auto lRunValue = [&](QStringView pText, uint64_t& pValue) {
    qsizetype lEnd = lStart;
    pValue = 0;
    while (lEnd < pText.size() && lIsDigit(pText[lEnd])) {
      // A 19th digit ends the attempt and leaves the pair to the caller's other comparison.
      if (lEnd - lStart >= cLongestRun)
        return false;
      pValue = pValue * 10 + static_cast<uint64_t>(pText[lEnd].unicode() - '0');
      ++lEnd;
    }
    // At least one digit is needed: "a1" against "ab" gives false.
    return lEnd > lStart && lEndsRun(pText, lEnd);
  };
  uint64_t lLeftValue = 0;
  uint64_t lRightValue = 0;
  // Equal values such as "01" and "1" prove no order, so the caller must go on.
  if (!lRunValue(pLeft, lLeftValue) || !lRunValue(pRight, lRightValue) || lLeftValue == lRightValue)
    return false;
  pResult = lLeftValue < lRightValue ? -1 : 1;
  return true;
}

TShellPropertyValue::TShellPropertyValue(const QVariant& pSource)
{
  switch (KindOf(pSource)) {
  case TKind::Empty: break;
  case TKind::Null: FPropertyVariant = QVariant::fromValue(nullptr); break;
  case TKind::LocalDateTime: {
    // A QDateTime in local time is kept as it is; one in UTC, with an offset or with a time zone
    // turns into a UTC file time, and an invalid one into Null.
    const QDateTime value = pSource.toDateTime();
    if (!value.isValid())
      FPropertyVariant = QVariant::fromValue(nullptr);
    else if (value.timeSpec() == Qt::LocalTime)
      FPropertyVariant = value;
    else
      FPropertyVariant = QVariant::fromValue(FileTimeOfUtc(value.toUTC()));
    break;
  }
  default: FPropertyVariant = pSource; break;
  }
}

// Differs from the empty value, for which IsNull is false, though both give empty text and compare
// equal.
TShellPropertyValue TShellPropertyValue::CreateNull()
{
  TShellPropertyValue value;
  value.FPropertyVariant = QVariant::fromValue(nullptr);
  return value;
}

TShellPropertyValue TShellPropertyValue::FromFileTime(TQivFileTime pUtc)
{
  TShellPropertyValue value;
  value.FPropertyVariant = QVariant::fromValue(pUtc);
  return value;
}

TShellPropertyValue TShellPropertyValue::FromLocalDateTime(TDateTime pLocal)
{
  TDateTimeParts parts;
  if (!TryDecodeDateTime(pLocal, parts))
    return CreateNull();
  TShellPropertyValue value;
  value.FPropertyVariant = QDateTime(QDate(parts.Year, parts.Month, parts.Day),
                                     QTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond), Qt::LocalTime);
  return value;
}

bool TShellPropertyValue::IsNull() const noexcept
{
  return KindOf(FPropertyVariant) == TKind::Null;
}

bool TShellPropertyValue::IsFileTime() const noexcept
{
  return KindOf(FPropertyVariant) == TKind::FileTime;
}

bool TShellPropertyValue::IsLocalDateTime() const noexcept
{
  return KindOf(FPropertyVariant) == TKind::LocalDateTime;
}

QVariant TShellPropertyValue::ToVariant() const
{
  if (IsFileTime()) {
    // Signed on both sides so that times before 1970 come out negative; the division drops what is
    // finer than a millisecond.
    const auto ticks =
        static_cast<qint64>(FPropertyVariant.value<TQivFileTime>().Date) - static_cast<qint64>(TQivFileTime::UnixEpoch);
    return QDateTime::fromMSecsSinceEpoch(ticks / static_cast<qint64>(TQivFileTime::TicksPerMilliSecond), Qt::UTC);
  }
  if (IsNull())
    return QVariant(QMetaType::fromType<std::nullptr_t>());
  return FPropertyVariant;
}

TDateTime TShellPropertyValue::ToLocalDateTime() const
{
  switch (KindOf(FPropertyVariant)) {
  case TKind::FileTime: return FPropertyVariant.value<TQivFileTime>().ToLocalDateTime();
  case TKind::LocalDateTime: return LocalDateTimeOf(FPropertyVariant.toDateTime());
  default: {
    // A number, or a text that holds one, is taken as the date value unchanged; other kinds that
    // get here give 0.
    double number = 0;
    return ReadNumber(FPropertyVariant, number) ? number : 0;
  }
  }
}

TDateTime TShellPropertyValue::ToFileDateTime() const
{
  switch (KindOf(FPropertyVariant)) {
  case TKind::FileTime: return FPropertyVariant.value<TQivFileTime>().ToUTCDateTime().fData;
  case TKind::LocalDateTime: return TUTCDateTime::FromLocal(LocalDateTimeOf(FPropertyVariant.toDateTime())).fData;
  default: {
    // No time zone is applied to a plain number, so it comes out the same as in ToLocalDateTime.
    double number = 0;
    return ReadNumber(FPropertyVariant, number) ? number : 0;
  }
  }
}

QString TShellPropertyValue::ToString() const
{
  switch (KindOf(FPropertyVariant)) {
  case TKind::Empty:
  case TKind::Null: return QString();
  case TKind::Number: return NumberText(FPropertyVariant);
  case TKind::Text: return FPropertyVariant.toString();
  case TKind::TextList: return FPropertyVariant.toStringList().join(QStringLiteral("; "));
  case TKind::Bytes: {
    // Each byte is printed unsigned: the bytes 01 FF give "1; 255", not "1; -1".
    QStringList bytes;
    for (const char byte : FPropertyVariant.toByteArray())
      bytes.append(QString::number(static_cast<unsigned char>(byte)));
    return bytes.join(QStringLiteral("; "));
  }
  // Printed in UTC, while a local date and time is printed in local time; the text does not say
  // which.
  case TKind::FileTime: return StampText(FPropertyVariant.value<TQivFileTime>().ToUTCDateTime().fData);
  case TKind::LocalDateTime: return StampText(LocalDateTimeOf(FPropertyVariant.toDateTime()));
  }
  return QString();
}

int TShellPropertyValue::CompareTo(const TShellPropertyValue& pValue2) const
{
  const TKind left = KindOf(FPropertyVariant), right = KindOf(pValue2.FPropertyVariant);
  const bool leftNone = left == TKind::Empty || left == TKind::Null;
  const bool rightNone = right == TKind::Empty || right == TKind::Null;
  // Empty and Null tie with each other and go before every other kind.
  if (leftNone || rightNone)
    return leftNone == rightNone ? 0 : (leftNone ? -1 : 1);
  const bool leftTime = left == TKind::FileTime || left == TKind::LocalDateTime;
  const bool rightTime = right == TKind::FileTime || right == TKind::LocalDateTime;
  // Both sides go to UTC first, so a file time and a local time can be compared.
  if (leftTime && rightTime)
    return Sign(ToFileDateTime() - pValue2.ToFileDateTime());
  if (left == TKind::Number && right == TKind::Number)
    return CompareNumbers(FPropertyVariant, pValue2.FPropertyVariant);
  if (left == TKind::TextList && right == TKind::TextList)
    return CompareLists(FPropertyVariant.toStringList(), pValue2.FPropertyVariant.toStringList());
  if ((left == TKind::Number) != (right == TKind::Number)) {
    // A number and a text: by value when the text holds a number.
    double l = 0, r = 0;
    // The text "10" against the number 9 gives 1; a text without a number falls through to the
    // text order below, as does a list.
    if (ReadNumber(FPropertyVariant, l) && ReadNumber(pValue2.FPropertyVariant, r))
      return Sign(l - r);
  }
  // Also reached by byte arrays and by a time against a text, which compare through their ToString
  // forms.
  const int c = CompareTextLogical(ToString(), pValue2.ToString());
  return c;
}

TQivFileTime LocalDateTimeToFileTime(TDateTime pLocal)
{
  return TQivFileTime::FromLocalDateTime(pLocal);
}

TDateTime LocalDateTimeToUtc(TDateTime pLocal)
{
  return LocalDateTimeToFileTime(pLocal).ToUTCDateTime().fData;
}

TDateTime UtcToLocalDateTime(TDateTime pUtc)
{
  const TQivFileTime stamp = TQivFileTime::FromUTCDateTime(TUTCDateTime(pUtc));
  // With a zero stamp the input is returned as it came, without the shift to local time.
  if (stamp.Date == 0)
    return pUtc;
  return stamp.ToLocalDateTime();
}
