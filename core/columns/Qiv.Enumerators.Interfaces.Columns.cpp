/*
 * Turns sizes, percentages, attributes and column ids into display texts and back, and supplies
 * the title, alignment and width of a column. The column and pattern-target tables are indexed by
 * enum value, so the order of their rows matters as much as their content. Number texts run from
 * TSizeFormat to FormatFloatWithSeparators or straight to the digit loops, which replace QLocale
 * where probes found both to write the same text; the probe results are cached per thread by
 * NumberLocales. Column lookups try the program's own table first, then the fixed extra columns,
 * then a registered provider or the property system. Parsing of captions compares against the same
 * ResStr texts that the display methods return.
 */
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// The shell columns the table names beyond TShellColumns.
struct TOwnShellColumns : TShellColumns
{
  static constexpr TShellColumnId AllocationSize() noexcept { return TShellColumnId(Fmt_Storage, 18); }
  static TShellColumnId FileCount() { return TShellColumnId::FromString(u"System.FileCount"); }
};

// One row of the column table. A row has no field for its view type: its position in
// cViewTypeInfos is the enum value, which is how InfoOf finds it.
struct TViewTypeInfo
{
  const char* ShortCaption;
  const char* LongCaption; // "" when the column has no long form
  TAlignment Alignment;
  int Width;
  // A function instead of a stored id, so that filling the table does not yet run lookups such as
  // TShellColumnId::FromString; they run when a caller asks for the shell column.
  TShellColumnId (*ShellColumn)();
};

// Shapes each entry of the included table into one initializer row. The lambda captures nothing,
// which is what lets it convert to the plain function pointer in TViewTypeInfo.
#define QIV_VIEW_TYPE(pValue, pShort, pLong, pAlign, pWidth, pShell)                                                   \
  {pShort, pLong, pAlign, pWidth, []() -> TShellColumnId { return TOwnShellColumns::pShell(); }},
const TViewTypeInfo cViewTypeInfos[] = {
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.Table.inc"
};
#undef QIV_VIEW_TYPE
// Catches an entry added to the enum or to the table alone. It compares counts, so two swapped
// rows would still compile and exchange their captions, widths and shell columns.
static_assert(std::size(cViewTypeInfos) == ViewTypeCount);

bool IsKnownViewType(TViewType pViewType) noexcept
{
  return static_cast<int>(pViewType) < ViewTypeCount;
}

// The checked way into the table: caption, width, alignment and shell column lookups pass through
// here, so a number outside the enum raises instead of reading past the array.
const TViewTypeInfo& InfoOf(TViewType pViewType)
{
  if (!IsKnownViewType(pViewType))
    throw EUnknownEnumException::CreateForValue(pViewType);
  return cViewTypeInfos[pViewType];
}

// Rounds half to even and keeps the result inside Int64 (a share of a parent of 0 is huge).
int64_t RoundClamped(double pValue) noexcept
{
  // NaN fails every ordered comparison, so it would slip past both limits below and reach the
  // integer rounding.
  if (std::isnan(pValue))
    return 0;
  // The limit is 2^63, the first double that no longer fits. A child of 100000 bytes under a
  // parent of 0 gives 1e19 in GetPercentOfParentInPPM and ends here.
  if (pValue >= 9.2233720368547758e18)
    return std::numeric_limits<int64_t>::max();
  // The lower clamp stops one above the smallest Int64, so that smallest value is never a result
  // of this function.
  if (pValue <= -9.2233720368547758e18)
    return std::numeric_limits<int64_t>::min() + 1;
  return Round(pValue);
}

// The number formats of the process locale, made once per thread and again when the
// locale changes. Whole numbers are written by our own loop where the locale writes them
// as we do (ASCII digits, "-" and groups of three with one separator; some locales group
// only from five digits on): the loop must then give the locale's text for every number,
// which the probe below checks for every length of number.
struct TNumberLocales
{
  // The key of the cache: NumberLocales rebuilds the whole record when the current default locale
  // differs from this one.
  QLocale Locale;
  QLocale WithGroups;
  QLocale WithoutGroups;
  QString GroupSeparator;
  int MinimumDigitsToGroup = 0; // 0: no plain whole-number form, the locale writes them
  // With a plain whole-number form: the decimal point, and whether the locale writes a
  // positive number with decimals as that form, the point and the decimal digits.
  QString DecimalPoint;
  bool PlainDecimals = false;
};

// pValue with its digits grouped by threes from the right when it has at least
// pMinimumDigitsToGroup digits, the groups joined by pSeparator.
void AppendGrouped(QString& pText, int64_t pValue, const QString& pSeparator, int pMinimumDigitsToGroup)
{
  // The magnitude of an Int64 has at most 19 digits, so the buffer has room to spare.
  char lDigits[24];
  int lCount = 0;
  // The negation is done in unsigned arithmetic because the magnitude of the smallest Int64, 2^63,
  // has no signed counterpart; negating it as int64_t would overflow.
  uint64_t lRest = pValue < 0 ? uint64_t(0) - static_cast<uint64_t>(pValue) : static_cast<uint64_t>(pValue);
  // The digits come out lowest first. The test sits at the end so that 0 still produces one digit.
  do {
    lDigits[lCount++] = static_cast<char>('0' + lRest % 10);
    lRest /= 10;
  } while (lRest != 0);
  if (pValue < 0)
    pText += QLatin1Char('-');
  // With a minimum of 5, 1234 stays "1234" while 12345 is split after the "12"; with a minimum of
  // 4 both are grouped.
  const bool lGrouped = lCount >= pMinimumDigitsToGroup;
  // Index i is also the number of digits still to come, so a separator follows wherever that
  // number is a multiple of three. 1234567 has 7 digits: separators go in after i = 6 and i = 3,
  // none after the last digit.
  for (int i = lCount - 1; i >= 0; --i) {
    pText += QLatin1Char(lDigits[i]);
    if (lGrouped && i > 0 && i % 3 == 0)
      pText += pSeparator;
  }
}

// Finds out by trial from how many digits on the locale groups. Returns 4 or 5 when AppendGrouped
// reproduces the locale's text for every probe, or 0, which sends callers back to QLocale.
int PlainWholeNumberForm(const QLocale& pWithGroups, const QString& pSeparator)
{
  if (pSeparator.isEmpty())
    return 0;
  for (int lMinimum : {4, 5}) {
    bool lSame = true;
    int64_t lProbe = 0;
    for (int lLength = 1; lLength <= 16 && lSame; ++lLength) {
      // Builds 1, 12, 123 and so on up to 1234567890123456. That last probe has 16 digits and is
      // still below 2^53, so the conversion to double below is exact.
      lProbe = lProbe * 10 + lLength % 10;
      // Both signs are tried because a locale may write a minus sign other than "-", which
      // AppendGrouped cannot produce.
      for (const int64_t lValue : {lProbe, -lProbe}) {
        QString lOwn;
        AppendGrouped(lOwn, lValue, pSeparator, lMinimum);
        if (lOwn != pWithGroups.toString(static_cast<double>(lValue), 'f', 0)) {
          lSame = false;
          break;
        }
      }
    }
    if (lSame)
      return lMinimum;
  }
  return 0;
}

// pValue / 2^pShift (pValue >= 0, below 2^53) with pDecimals decimals (1 to 18), rounded
// as the locale rounds (the nearest, halves away from zero), in the plain form.
void AppendScaled(QString& pText, int64_t pValue, int pShift, int pDecimals, const TNumberLocales& pLocales)
{
  // The product needs 128 bits: a value below 2^53 times 10^18, which is below 2^60, stays below
  // 2^113.
  unsigned __int128 lPower = 1;
  for (int i = 0; i < pDecimals; ++i)
    lPower *= 10;
  const unsigned __int128 lScaled = static_cast<unsigned __int128>(pValue) * lPower;
  unsigned __int128 lRounded = lScaled >> pShift;
  // The highest bit shifted out tells whether the rest is at least one half. For 1023 / 1024 with
  // one decimal, 10230 >> 10 is 9 and bit 9 is set, so the result becomes 10 tenths. A shift of 0
  // drops nothing and must skip the test, since it would shift by -1.
  if (pShift > 0 && ((lScaled >> (pShift - 1)) & 1) != 0)
    ++lRounded; // the rest is half of the unit or more
  // The number is split only after rounding, so a carry reaches the whole part: the 10 tenths of
  // 1023 / 1024 become 1 and 0, written with one decimal as a 1, the decimal point and a 0.
  AppendGrouped(pText, static_cast<int64_t>(lRounded / lPower), pLocales.GroupSeparator, pLocales.MinimumDigitsToGroup);
  pText += pLocales.DecimalPoint;
  uint64_t lFraction = static_cast<uint64_t>(lRounded % lPower);
  char lDigits[20];
  // Fills exactly pDecimals places from the right, which keeps leading zeros: a fraction of 5 with
  // two decimals is written "05".
  for (int i = pDecimals - 1; i >= 0; --i) {
    lDigits[i] = static_cast<char>('0' + lFraction % 10);
    lFraction /= 10;
  }
  pText += QLatin1StringView(lDigits, pDecimals);
}

// Decides whether AppendScaled may stand in for the locale. It needs the grouping result and the
// decimal point already stored in pLocales, because AppendScaled reads both.
bool PlainDecimalForm(const TNumberLocales& pLocales)
{
  if (pLocales.MinimumDigitsToGroup == 0 || pLocales.DecimalPoint.isEmpty())
    return false;
  // Halves, thirds, ties and carries into the whole part, in every grouping length.
  struct TProbe
  {
    int64_t Value;
    int Shift;
  };
  // Each pair stands for Value / 2^Shift. {5, 2} is 1.25, a tie at one decimal that must give 13
  // tenths; {1023, 10} must carry into the whole part. One mismatch with the locale rejects the
  // plain form.
  static const TProbe cProbes[] = {{1, 1},           {3, 3},        {1, 10},
                                   {1023, 10},       {1048575, 20}, {1234567, 10},
                                   {987654321, 20},  {5, 2},        {123456789012, 30},
                                   {0, 10},          {1000, 10},    {999999999, 10},
                                   {1152921504, 40}, {7, 0}};
  for (const TProbe& lProbe : cProbes)
    for (int lDecimals = 1; lDecimals <= 3; ++lDecimals) {
      QString lOwn;
      AppendScaled(lOwn, lProbe.Value, lProbe.Shift, lDecimals, pLocales);
      // Scaling by a power of two is exact here, so the locale and AppendScaled are given the same
      // number and a difference can only come from rounding or spelling.
      const double lValue = std::ldexp(static_cast<double>(lProbe.Value), -lProbe.Shift);
      if (lOwn != pLocales.WithGroups.toString(lValue, 'f', lDecimals))
        return false;
    }
  return true;
}

// Returns this thread's record, probing again only when the locale has changed. The reference
// points into thread-local storage that a later rebuild overwrites in place, so use it at once and
// do not hand it to another thread.
const TNumberLocales& NumberLocales()
{
  thread_local std::optional<TNumberLocales> tLocales;
  // The locale scope in which the locale was last compared on this thread.
  thread_local uint64_t tComparedInScope = 0;
  const bool lCompared = TLocaleScope::ComparedIn(tComparedInScope);
  // The short way for nearly every number: while the locale scope counts as compared, not even a
  // QLocale is constructed.
  if (tLocales && lCompared)
    return *tLocales;
  // A default-constructed QLocale is the default locale of the process at this moment.
  const QLocale lLocale;
  if (!tLocales || tLocales->Locale != lLocale) {
    TNumberLocales lNew;
    lNew.Locale = lLocale;
    lNew.WithGroups = lLocale;
    // Grouping is forced on here and off in WithoutGroups below, whatever the process locale
    // itself has set, so callers choose by member and not by locale.
    lNew.WithGroups.setNumberOptions(lLocale.numberOptions() & ~QLocale::OmitGroupSeparator);
    lNew.WithoutGroups = lLocale;
    lNew.WithoutGroups.setNumberOptions(lLocale.numberOptions() | QLocale::OmitGroupSeparator);
    // The order of the next steps matters: PlainWholeNumberForm needs the separator, and
    // PlainDecimalForm reads the separator, the grouping minimum and the decimal point from lNew.
    lNew.GroupSeparator = lNew.WithGroups.groupSeparator();
    lNew.MinimumDigitsToGroup = PlainWholeNumberForm(lNew.WithGroups, lNew.GroupSeparator);
    lNew.DecimalPoint = lNew.WithGroups.decimalPoint();
    lNew.PlainDecimals = PlainDecimalForm(lNew);
    tLocales = std::move(lNew);
  }
  return *tLocales;
}

const QLocale& NumberLocale(bool pWithGroups)
{
  const TNumberLocales& lLocales = NumberLocales();
  return pWithGroups ? lLocales.WithGroups : lLocales.WithoutGroups;
}

// Indexes the name table without a check, so the caller must pass a known view type. The names
// carry the "vt_" prefix that GetCanonicalName cuts off and TryParse puts in front.
QString ViewTypeName(TViewType pViewType)
{
  return QString::fromLatin1(TEnumNames<TViewType>::Names[pViewType]);
}

} // namespace

// ---- Number texts -------------------------------------------------------------------------

QString FormatFloatWithSeparators(double pValue, int pDecimals)
{
  // Picks one of three ways: whole numbers by AppendGrouped, non-negative numbers with decimals by
  // AppendScaled, and everything else by QLocale. NaN fails the range tests and so reaches
  // QLocale, as do infinities, numbers of 2^53 and more, and negative numbers with decimals.
  const TNumberLocales& lLocales = NumberLocales();
  // Whole numbers that a double holds exactly (no -0, which the locale may write as "-0").
  constexpr double cExact = 9007199254740992.0; // 2^53
  if (pDecimals <= 0 && lLocales.MinimumDigitsToGroup > 0 && pValue > -cExact && pValue < cExact &&
      pValue == std::trunc(pValue) && !(pValue == 0 && std::signbit(pValue))) {
    QString lText;
    lText.reserve(24);
    AppendGrouped(lText, static_cast<int64_t>(pValue), lLocales.GroupSeparator, lLocales.MinimumDigitsToGroup);
    return lText;
  }
  // With decimals, a non-negative value below 2^53 is its mantissa divided by a power of
  // two, exactly: its digits are counted from the mantissa as those of a size (percent
  // texts, one in every row of a report).
  if (pDecimals >= 1 && pDecimals <= 18 && lLocales.PlainDecimals && pValue >= 0 && pValue < cExact &&
      !std::signbit(pValue)) {
    // Takes the double apart without loss. 12.5 is 0.78125 * 2^4, so the mantissa is 0.78125 *
    // 2^53 and the shift 49. A value below 2^53 has an exponent of at most 53, which keeps the
    // shift from going negative.
    int lExponent = 0;
    const double lFraction = std::frexp(pValue, &lExponent); // pValue = lFraction * 2^lExponent
    int64_t lMantissa = static_cast<int64_t>(std::ldexp(lFraction, 53));
    int lShift = 53 - lExponent;
    if (lShift > 114) {
      // Below 2^-61: every decimal shown is 0 (and the product below would not fit).
      lMantissa = 0;
      // Also keeps the shift below the 128 bits of the type used in AppendScaled; shifting by the
      // full width or more is undefined.
      lShift = 0;
    }
    QString lText;
    lText.reserve(24);
    AppendScaled(lText, lMantissa, lShift, pDecimals, lLocales);
    return lText;
  }
  // A negative number of decimals counts as 0.
  return lLocales.WithGroups.toString(pValue, 'f', pDecimals < 0 ? 0 : pDecimals);
}

// ---- Size units ---------------------------------------------------------------------------

QString TSizeUnitHelper::GetSuffix(TSizeUnit pUnit)
{
  // The suffixes start with a blank because Format appends them directly to the digits;
  // TryParseUnit trims it off again before comparing.
  switch (pUnit) {
  case suByte: return ResStr(" Bytes");
  case suKilo: return ResStr(" KB");
  case suMega: return ResStr(" MB");
  case suGiga: return ResStr(" GB");
  case suTera: return ResStr(" TB");
  // These two are requests and not units. They must be resolved to a concrete unit before a suffix
  // can be chosen, so arriving here with them is a caller's error.
  case suAuto:
  case suDefault: throw EInvalidOperation(QStringLiteral("At this point the size unit needs to be concrete."));
  }
  // Reached only by a number that is no enumerator, since every case above returns or throws.
  throw EUnknownEnumException::CreateForValue(pUnit);
}

QString TSizeUnitHelper::GetSuffixList()
{
  QStringList lSuffixes;
  for (TSizeUnit lUnit : {suByte, suKilo, suMega, suGiga, suTera})
    lSuffixes.append(GetSuffix(lUnit));
  return lSuffixes.join(QStringLiteral(", "));
}

int64_t TSizeUnitHelper::GetFactor(TSizeUnit pUnit)
{
  switch (pUnit) {
  case suByte: return 1;
  // The units are powers of 1024. The 1 is widened first because the tera shift of 40 would not
  // fit a 32-bit int.
  case suKilo: return int64_t(1) << 10;
  case suMega: return int64_t(1) << 20;
  case suGiga: return int64_t(1) << 30;
  case suTera: return int64_t(1) << 40;
  case suAuto:
  case suDefault: throw EInvalidOperation(QStringLiteral("At this point the size unit needs to be concrete."));
  }
  throw EUnknownEnumException::CreateForValue(pUnit);
}

// Accepts the translated suffix as well as fixed English names, in any letter case and with blanks
// around it: " kib " gives 1024, the same as "KB". pFactor is written only on success.
bool TSizeUnitHelper::TryParseUnit(const QString& pText, int64_t& pFactor)
{
  struct TUnitNames
  {
    TSizeUnit Unit;
    std::array<const char*, 4> Names;
  };
  // Every row has four name slots; the nullptr fills the unused one for bytes and is skipped in
  // the comparison below.
  static const TUnitNames cUnits[] = {
      {suByte, {"B", "BYTE", "BYTES", nullptr}},       {suKilo, {"KB", "KIB", "KIBIBYTE", "KILOBYTE"}},
      {suMega, {"MB", "MIB", "MEBIBYTE", "MEGABYTE"}}, {suGiga, {"GB", "GIB", "GIBIBYTE", "GIGABYTE"}},
      {suTera, {"TB", "TIB", "TEBIBYTE", "TERABYTE"}},
  };
  const QString lWord = pText.trimmed().toUpper();
  for (const TUnitNames& lUnit : cUnits) {
    bool lMatch = lWord == GetSuffix(lUnit.Unit).trimmed().toUpper();
    for (const char* lName : lUnit.Names)
      lMatch = lMatch || (lName && lWord == QLatin1String(lName));
    if (lMatch) {
      pFactor = GetFactor(lUnit.Unit);
      return true;
    }
  }
  return false;
}

// ---- Size formats -------------------------------------------------------------------------

double TSizeFormat::FormatValue(int64_t pSize) const
{
  const double lSize = static_cast<double>(pSize);
  switch (SizeUnit) {
  case suByte: return lSize;
  case suKilo: return lSize / 1024.0;
  case suMega:
  // This overload has no way to report a chosen unit, so automatic sizes are expressed in
  // megabytes here. The overload with pUsedUnit handles suAuto itself and does not come this way.
  case suAuto: return lSize / 1048576.0;
  case suGiga: return lSize / 1073741824.0;
  case suTera: return lSize / 1099511627776.0;
  case suDefault:
    throw EInvalidArgumentValue(QStringLiteral("TSizeUnit.suDefault cannot be used to actually format a size value."));
  }
  throw EUnknownEnumException::CreateForValue(SizeUnit);
}

// Tells the caller which unit the value is in, so that Format can append the matching suffix and
// pick the shift.
double TSizeFormat::FormatValue(int64_t pSize, TSizeUnit& pUsedUnit) const
{
  if (SizeUnit != suAuto) {
    double lValue = FormatValue(pSize);
    pUsedUnit = SizeUnit;
    return lValue;
  }
  double lValue = static_cast<double>(pSize);
  pUsedUnit = suByte;
  // The step happens at 1000 and not at 1024, which keeps four-digit values out of every unit
  // below tera: 1000 bytes become about 0.98 KB, and 1500000 bytes pass 1464.8 KB to end at about
  // 1.43 MB. The absolute value lets negative sizes scale alike.
  while (std::fabs(lValue) >= 1000.0 && pUsedUnit < suTera) {
    lValue /= 1024.0;
    // Relies on the enumerators from suByte to suTera being consecutive and in ascending order.
    pUsedUnit = static_cast<TSizeUnit>(pUsedUnit + 1);
  }
  return lValue;
}

QString TSizeFormat::Format(int64_t pSize) const
{
  // NoPlainValue marks a missing size and gives an empty text. It must be caught before any
  // arithmetic treats it as a number.
  if (pSize == NoPlainValue)
    return {};
  if (SizeUnit != suByte) {
    TSizeUnit lUsedUnit;
    const double lValue = FormatValue(pSize, lUsedUnit);
    // Bytes have no fractions, so an automatic size that stays in bytes is shown without decimals
    // whatever Decimals says.
    const int lDecimals = lUsedUnit == suByte ? 0 : Decimals;
    QString lText;
    const TNumberLocales& lLocales = NumberLocales();
    // The value is the size divided by a power of two, exactly (below 2^53): its digits
    // are counted from the size itself.
    if (lLocales.PlainDecimals && lDecimals >= 1 && lDecimals <= 18 && pSize >= 0 && pSize < (int64_t(1) << 53) &&
        lUsedUnit >= suKilo && lUsedUnit <= suTera && SizeUnit != suDefault) {
      lText.reserve(24);
      // Each unit is ten bits above the one before. 1536 in kilobytes with one decimal shifts by
      // 10: 15360 >> 10 is 15 tenths, which is one and a half.
      AppendScaled(lText, pSize, 10 * (lUsedUnit - suByte), lDecimals, lLocales);
    } else
      lText = FormatFloatWithSeparators(lValue, lDecimals);
    if (IncludeUnit != iuNoUnit)
      lText += TSizeUnitHelper::GetSuffix(lUsedUnit);
    return lText;
  }
  // Sizes set to bytes take two forms: with the unit the number is grouped as the locale groups
  // it, without the unit it is bare digits that other programs can read back.
  if (IncludeUnit != iuNoUnit)
    return FormatNumber(static_cast<double>(pSize), QString()) + ResStr(" Bytes");
  return QString::number(pSize);
}

QString TSizeFormat::FormatNumber(double pNumber, const QString& pUnitString)
{
  QString lText = FormatFloatWithSeparators(pNumber, 0);
  if (pUnitString.isEmpty())
    return lText;
  // Adds the blank only when neither side brings one, so units written with or without a leading
  // blank both end up separated by one blank.
  if (!lText.endsWith(QLatin1Char(' ')) && !pUnitString.startsWith(QLatin1Char(' ')))
    lText += QLatin1Char(' ');
  return lText + pUnitString;
}

QString TSizeFormat::FormatPercent(int64_t pValueInPpm, unsigned pDecimals)
{
  // This value is a marker and not a percentage, so it has to be recognised before the division;
  // its text has no percent sign.
  if (pValueInPpm == InfiniteGrowthValue)
    return QStringLiteral("+\u221E");
  // One million ppm is the whole: 125000 ppm becomes 12.5 percent.
  return FormatFloatWithSeparators(static_cast<double>(pValueInPpm) / 1000000.0 * 100.0, static_cast<int>(pDecimals)) +
         QStringLiteral(" %");
}

// Unlike the overload above, takes a number that is already in percent: 12.5 means 12.5 %.
QString TSizeFormat::FormatPercent(double pPercentValue, unsigned pDecimals, TIncludeUnit pIncludeUnit)
{
  QString lText = FormatFloatWithSeparators(pPercentValue, static_cast<int>(pDecimals));
  if (pIncludeUnit != iuNoUnit)
    lText += QStringLiteral(" %");
  return lText;
}

QString TSizeFormat::FormatCost(double pCostValue, unsigned pDecimals, TIncludeUnit pIncludeUnit,
                                const QString& pCostUnit)
{
  // Without a unit the cost is written without group separators, using the locale's decimal point;
  // with a unit it is grouped.
  if (pIncludeUnit == iuNoUnit)
    return NumberLocale(false).toString(pCostValue, 'f', static_cast<int>(pDecimals));
  return FormatFloatWithSeparators(pCostValue, static_cast<int>(pDecimals)) + QLatin1Char(' ') + pCostUnit;
}

int64_t TSizeFormat::GetPercentOfParentInPPM(int64_t pValue, int64_t pParentValue) noexcept
{
  // The tiny addend keeps a parent of 0 from dividing by zero: 0 of 0 gives 0, and 5 of 0 gives
  // the huge but finite 5e14. For ordinary sizes it vanishes in the rounding: 250 of 1000 gives
  // 250000.
  return RoundClamped(1000000.0 * static_cast<double>(pValue) / (static_cast<double>(pParentValue) + 1e-8));
}

// Despite its name, pComparedSize is used as the change: the earlier size is the current one minus
// it. A current size of 150 with a change of 50 means 100 before, which gives 500000 ppm, or 50
// percent.
int64_t TSizeFormat::GetPlainSizeChangePercentValue(int64_t pCurrentSize, int64_t pComparedSize) noexcept
{
  // Must come before the equality test, which would otherwise report nothing growing to nothing as
  // infinite growth.
  if (pCurrentSize == 0 && pComparedSize == 0)
    return 0;
  // A change as large as the current size means the earlier size was 0, for which no finite
  // percentage exists.
  if (pCurrentSize == pComparedSize)
    return InfiniteGrowthValue;
  const double lCurrent = static_cast<double>(pCurrentSize);
  const double lEarlier = static_cast<double>(pCurrentSize) - static_cast<double>(pComparedSize);
  return RoundClamped((lCurrent / (lEarlier + 1e-8) - 1.0) * 1000000.0);
}

QString TSizeFormat::GetFormattedSizeGrowthPercentString(int64_t pCurrentSize, int64_t pComparedSize, int pDecimals)
{
  const int64_t lValue = GetPlainSizeChangePercentValue(pCurrentSize, pComparedSize);
  QString lText = FormatPercent(lValue, static_cast<unsigned>(pDecimals < 0 ? 0 : pDecimals));
  // Only finite growth gets its plus sign here: the text for infinite growth already contains one,
  // shrinking has its minus from the number, and 0 stays without a sign.
  if (lValue > 0 && lValue != InfiniteGrowthValue)
    lText.prepend(QLatin1Char('+'));
  return lText;
}

// ---- Size texts ---------------------------------------------------------------------------

namespace {

[[noreturn]] void RaiseSizeError(const char* pText, const QStringList& pArgs)
{
  throw EConvertError(Format(ResStr(pText), pArgs));
}

// The number of a number part that passed the patterns: ASCII digits and separators.
int64_t ParseGroupedDigits(const QString& pNumber, int64_t pFactor)
{
  // Expects digits and separators only, as the patterns in StrToSize ensure. "1.500" with a factor
  // of 1024 is read as 1500 and returns 1536000.
  int64_t lValue = 0;
  for (QChar lChar : pNumber) {
    if (lChar == QLatin1Char(' ') || lChar == QLatin1Char('.') || lChar == QLatin1Char(','))
      continue;
    const int lDigit = lChar.unicode() - u'0';
    // The overflow builtins report a value beyond Int64, so an oversized number raises an error
    // instead of wrapping around to a wrong size. The addition runs only if the multiplication
    // fitted.
    if (__builtin_mul_overflow(lValue, int64_t(10), &lValue) || __builtin_add_overflow(lValue, lDigit, &lValue))
      RaiseSizeError("\"%s\" is no valid number. Valid numbers may only consist of digits (0-9) and a thousands "
                     "separator (\".\" or \",\")",
                     {pNumber});
  }
  // Checked separately because a number that fits by itself may no longer fit once multiplied by
  // its unit.
  if (__builtin_mul_overflow(lValue, pFactor, &lValue))
    RaiseSizeError("\"%s\" is no valid number. Valid numbers may only consist of digits (0-9) and a thousands "
                   "separator (\".\" or \",\")",
                   {pNumber});
  return lValue;
}

} // namespace

int64_t StrToSize(const QString& pText, bool pUnitRequired)
{
  // Only asks for a digit somewhere in the text. The strict check of the form is cThousands, so
  // the three patterns work as a sequence in which each one leads to a more specific message.
  static const QRegularExpression cNumber(QStringLiteral("\\d[\\d,. ]*"), QRegularExpression::CaseInsensitiveOption);
  // Matches two different separators in one number, or a last "." or "," followed by one, two or
  // at least four digits. "1.5", "1.2345" and "1,234.567" count as decimals, while "1.234" does
  // not and is read as 1234.
  static const QRegularExpression cDecimal(
      QStringLiteral("(.*\\..*[, ].*)|(.*,.*[\\. ].*)|(.* .*[\\.,].*)|(.*[,.]((\\d\\d?)|(\\d{4}\\d*)))$"),
      QRegularExpression::CaseInsensitiveOption);
  // Accepts plain digits, or a first block of one to three digits followed by blocks of exactly
  // three with one kind of separator. "1.234.567" passes, "12345.678" does not.
  static const QRegularExpression cThousands(
      QStringLiteral("(^\\d*$)|(^\\d\\d?\\d?(\\.\\d{3})*$)|(^\\d\\d?\\d?(,\\d{3})*$)|(^\\d\\d?\\d?( \\d{3})*$)"),
      QRegularExpression::CaseInsensitiveOption);

  const QString lText = pText.trimmed();
  // Splits behind the last digit: "1.500 KB" gives "1.500" and "KB". With no digit at all, the
  // whole text becomes the unit part and the number part stays empty. isDigit also accepts digits
  // of other scripts, which the ASCII-only \d of the patterns then refuses.
  qsizetype lLastDigit = lText.size() - 1;
  while (lLastDigit >= 0 && !lText.at(lLastDigit).isDigit())
    --lLastDigit;
  const QString lUnitPart = lText.mid(lLastDigit + 1).trimmed();
  const QString lNumberPart = lText.left(lLastDigit + 1).trimmed();

  // A number without a unit means megabytes: "5" returns 5242880, unless pUnitRequired turns the
  // missing unit into an error.
  int64_t lFactor = int64_t(1) << 20;
  if (!lUnitPart.isEmpty()) {
    if (!TSizeUnitHelper::TryParseUnit(lUnitPart, lFactor))
      RaiseSizeError("\"%s\" is no valid unit. Valid units are: %s", {lUnitPart, TSizeUnitHelper::GetSuffixList()});
  } else if (pUnitRequired) {
    RaiseSizeError("\"%s\" is expected to contain a unit, but none was found. Valid units are: %s",
                   {lText, TSizeUnitHelper::GetSuffixList()});
  }
  if (!cNumber.match(lNumberPart).hasMatch())
    RaiseSizeError("\"%s\" is no valid number. Valid numbers may only consist of digits (0-9) and a thousands "
                   "separator (\".\" or \",\")",
                   {lNumberPart});
  if (cDecimal.match(lNumberPart).hasMatch())
    RaiseSizeError("\"%s\" is a decimal value and not supported. Please use a smaller size unit and provide the "
                   "number as an integer.",
                   {lNumberPart});
  if (!cThousands.match(lNumberPart).hasMatch())
    RaiseSizeError("The thousands marks for \"%s\" are invalid. Please assure each separated block represents a "
                   "multiple of thousands.",
                   {lNumberPart});
  return ParseGroupedDigits(lNumberPart, lFactor);
}

int64_t RoundUpToMultiple(int64_t pValue, int64_t pMultiple) noexcept
{
  // A multiple of 0 means no rounding, and also avoids a division by zero in the remainder.
  if (pMultiple == 0)
    return pValue;
  const int64_t lRemainder = pValue % pMultiple;
  if (lRemainder == 0)
    return pValue;
  // Rounds toward positive infinity for a positive multiple. 5000 with 4096 leaves 904 and gives
  // 8192; -5000 leaves -904, and removing that already gives -4096, so nothing is added.
  return pValue - lRemainder + (pValue > 0 ? pMultiple : 0);
}

// ---- Attributes ---------------------------------------------------------------------------

namespace {

struct TAttributeInfo
{
  // The position of the bit and not its mask; it is used as 1u << Bit.
  int Bit;
  // Rows without a letter have a caption only: ToLetters leaves their bits out, so a trip through
  // letters loses them.
  char Letter; // 0: no letter
  const char* Caption;
};

// In the order the letters are written.
const TAttributeInfo cAttributeInfos[] = {
    {0, 'R', "Readonly"},
    {1, 'H', "Hidden"},
    {2, 'S', "System"},
    {4, 'D', "Directory"},
    {5, 'A', "Archive"},
    {11, 'C', "Compressed"},
    {9, 'Q', "Sparse File"},
    {8, 'T', "Temporary"},
    {12, 'O', "Offline"},
    {20, 'U', "Unpinned"},
    {19, 'P', "Pinned"},
    {10, 'L', "Mount Point / Symbolic Link"},
    {14, 'E', "Encrypted"},
    {15, 'Z', "Alternate Data Streams"},
    {13, 'I', "Content not Indexed"},
    {22, 'M', "Recall on data access"},
    {16, 0, "Virtual"},
    {18, 0, "Recall on open"},
};

int BitOfLetter(QChar pLetter) noexcept
{
  // A second letter for bit 13. It is accepted on input only: ToLetters writes that bit as "I".
  // The caller passes upper case, as FromLetters does.
  if (pLetter == QLatin1Char('N'))
    return 13;
  for (const TAttributeInfo& lInfo : cAttributeInfos)
    if (lInfo.Letter && pLetter == QLatin1Char(lInfo.Letter))
      return lInfo.Bit;
  return -1;
}

} // namespace

TAttributes TAttributesHelper::FromFileAttributes(uint32_t pValue) noexcept
{
  // A value with all 32 bits set stands for unknown attributes; any other value is taken over bit
  // for bit.
  return pValue == 0xFFFFFFFFu ? AttributesUnknown : pValue;
}

TAttributes TAttributesHelper::FromVariant(const QVariant& pValue)
{
  switch (pValue.typeId()) {
  // A string is read as attribute letters, so this conversion can raise EConvertError, while a
  // type that is not listed quietly gives AttributesUnknown.
  case QMetaType::QString: return FromLetters(pValue.toString());
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::UChar:
  // Keeps the low 32 bits, so an int of -1 becomes all bits set and therefore AttributesUnknown.
  case QMetaType::SChar: return FromFileAttributes(static_cast<uint32_t>(pValue.toLongLong()));
  default: return AttributesUnknown;
  }
}

// Reads a text such as "rh" in any order and letter case: bits 0 and 1 give 3. An empty text means
// no attributes, and "*" counts as a wildcard only when it stands alone.
TAttributes TAttributesHelper::FromLetters(const QString& pText)
{
  if (pText.isEmpty())
    return 0;
  if (pText == QLatin1String("*"))
    return AllStandardAttributes;
  TAttributes lResult = 0;
  for (QChar lChar : pText) {
    const int lBit = BitOfLetter(lChar.toUpper());
    if (lBit < 0)
      throw EConvertError(ResStr("Unknown File Attribute '") + lChar + ResStr("' in string '") + pText +
                          QLatin1Char('\''));
    // The bit is tested and not the letter, so "I" together with its second spelling "N" is also
    // refused as a repeat.
    if (lResult & (1u << lBit))
      throw EConvertError(ResStr("File Attribute '") + lChar + ResStr("' exists more then one time in string '") +
                          pText + QLatin1Char('\''));
    lResult |= 1u << lBit;
  }
  return lResult;
}

QString TAttributesHelper::ToLetters(TAttributes pAttributes)
{
  QString lText;
  // Follows the table and not the order in which the letters were once entered: attributes read
  // from "HR" are written as "RH".
  for (const TAttributeInfo& lInfo : cAttributeInfos)
    if (lInfo.Letter && (pAttributes & (1u << lInfo.Bit)))
      lText += QLatin1Char(lInfo.Letter);
  return lText;
}

TAttributes TAttributesHelper::FromCaptionList(const QString& pText)
{
  TAttributes lResult = 0;
  for (const QString& lPart : pText.split(QLatin1Char(','))) {
    const int lBit = TAttributeHelper::FromCaption(lPart.trimmed());
    // 31 is the "not found" answer of FromCaption, and no row uses that bit. Unknown captions are
    // therefore skipped here, whereas FromLetters raises on an unknown letter.
    if (lBit != 31)
      lResult |= 1u << lBit;
  }
  return lResult;
}

QString TAttributeHelper::GetCaption(int pBit)
{
  for (const TAttributeInfo& lInfo : cAttributeInfos)
    if (lInfo.Bit == pBit)
      return ResStr(lInfo.Caption);
  return {};
}

int TAttributeHelper::FromCaption(const QString& pText)
{
  // Compares with the translated caption exactly, including letter case, so the text has to come
  // from the same language as the running program.
  for (const TAttributeInfo& lInfo : cAttributeInfos)
    if (ResStr(lInfo.Caption) == pText)
      return lInfo.Bit;
  return 31;
}

// ---- Pattern targets ----------------------------------------------------------------------

namespace {

// The row number is the TPatternTarget value, so a new target needs its row at the matching place.
struct TPatternTargetInfo
{
  const char* Caption;
  TShellColumnId Column;
};

// Path and Owner reuse the ids of the ordinary columns vt_DisplayPath and vt_Owner, which is why
// FromMetaData tests for those two separately.
const TPatternTargetInfo cPatternTargets[PatternTargetCount] = {
    {"File Name", PatternColumn(54)},
    {"Path", TViewTypeHelper::ToMetaData(vt_DisplayPath)},
    {"Owner", TViewTypeHelper::ToMetaData(vt_Owner)},
    {"Parent Folder Name", PatternColumn(57)},
    {"Any Parent Folder Name", PatternColumn(58)},
    {"Folder Name", PatternColumn(55)},
    {"File or Folder Name", PatternColumn(61)},
    {"File Content", PatternColumn(59)},
    {"File Content (Case Insensitive)", PatternColumn(60)},
    {"File Group", PatternColumn(56)},
};

bool IsPatternColumn(const TShellColumnId& pColumn) noexcept
{
  return pColumn.Column.fmtid == PatternTargetFormatId;
}

// The target of a pattern column with a known property id.
bool TryPatternTargetOf(const TShellColumnId& pColumn, TPatternTarget& pTarget) noexcept
{
  // Columns of other formats leave here, so Path and Owner are not found by this function even
  // though they have rows in the table.
  if (!IsPatternColumn(pColumn))
    return false;
  for (int i = 0; i < PatternTargetCount; ++i)
    if (cPatternTargets[i].Column == pColumn) {
      pTarget = static_cast<TPatternTarget>(i);
      return true;
    }
  return false;
}

} // namespace

TShellColumnId TPatternTargetHelper::ToMetaData(TPatternTarget pTarget)
{
  // Checked before the index is used; the table itself has no guard.
  if (static_cast<int>(pTarget) >= PatternTargetCount)
    throw EUnknownEnumException(QStringLiteral("TPatternTarget %1 cannot be converted to TMetaData").arg(int(pTarget)));
  return cPatternTargets[pTarget].Column;
}

QString TPatternTargetHelper::GetCaption(TPatternTarget pTarget)
{
  if (static_cast<int>(pTarget) >= PatternTargetCount)
    throw EUnknownEnumException::CreateForValue(pTarget);
  return ResStr(cPatternTargets[pTarget].Caption);
}

TPatternTarget TPatternTargetHelper::FromMetaData(const TShellColumnId& pColumn)
{
  TPatternTarget lTarget;
  if (TryPatternTargetOf(pColumn, lTarget))
    return lTarget;
  if (TMetaDataHelper::IsViewType(pColumn, vt_DisplayPath))
    return ptaFullPath;
  if (TMetaDataHelper::IsViewType(pColumn, vt_Owner))
    return ptaOwner;
  // vt_Name has no row of its own. It is accepted as an additional spelling, so converting it to a
  // target and back gives the target's pattern column and not vt_Name.
  if (TMetaDataHelper::IsViewType(pColumn, vt_Name))
    return ptaObjectName;
  throw EUnknownValueException(QStringLiteral("Given TMetaData cannot be converted to TPatternTarget"));
}

bool TPatternTargetHelper::TryFromCaption(const QString& pCaption, TPatternTarget& pTarget)
{
  for (int i = 0; i < PatternTargetCount; ++i)
    if (ResStr(cPatternTargets[i].Caption) == pCaption) {
      pTarget = static_cast<TPatternTarget>(i);
      return true;
    }
  return false;
}

// ---- Own columns --------------------------------------------------------------------------

TShellColumnId TViewTypeHelper::ToShellColumn(TViewType pViewType)
{
  return InfoOf(pViewType).ShellColumn();
}

bool TViewTypeHelper::TryFromShellColumn(const TShellColumnId& pColumn, TViewType& pViewType)
{
  // Searches in enum order, so if two view types ever share a shell column, the one declared first
  // is returned. pViewType stays untouched when nothing matches.
  for (int i = 0; i < ViewTypeCount; ++i)
    if (cViewTypeInfos[i].ShellColumn() == pColumn) {
      pViewType = static_cast<TViewType>(i);
      return true;
    }
  return false;
}

QString TViewTypeHelper::GetCaption(TViewType pViewType, bool pLongForm)
{
  const TViewTypeInfo& lInfo = InfoOf(pViewType);
  // The cost caption is composed, naming the allocated size it is based on in brackets. The nested
  // call cannot come back here because it asks for another view type.
  if (pViewType == vt_Cost)
    return ResStr("Cost") + QStringLiteral(" (") + GetCaption(vt_Allocated) + QLatin1Char(')');
  // An empty long caption falls back to the short one, so asking for the long form always yields
  // the row's usable text.
  if (pLongForm && *lInfo.LongCaption)
    return ResStr(lInfo.LongCaption);
  return ResStr(lInfo.ShortCaption);
}

bool TViewTypeHelper::TryParse(const QString& pText, TViewType& pViewType)
{
  QString lText = pText;
  // The minimum of two characters keeps a single quotation mark from being treated as both the
  // opening and the closing one.
  if (lText.size() >= 2 && lText.startsWith(QLatin1Char('"')) && lText.endsWith(QLatin1Char('"')))
    lText = lText.mid(1, lText.size() - 2);
  if (SameText(lText, u"Fullpath")) {
    pViewType = vt_DisplayPath;
    return true;
  }
  if (SameText(lText, u"System.FileCount")) {
    pViewType = vt_Files;
    return true;
  }
  // Enumerator names are tried for all view types before any caption. A name therefore wins over
  // an equal caption, and names keep working whatever language the captions are in.
  const QString lName = QStringLiteral("vt_") + lText;
  for (int i = 0; i < ViewTypeCount; ++i)
    if (SameText(lName, ViewTypeName(static_cast<TViewType>(i)))) {
      pViewType = static_cast<TViewType>(i);
      return true;
    }
  for (int i = 0; i < ViewTypeCount; ++i) {
    const auto lViewType = static_cast<TViewType>(i);
    // Without a long caption GetCaption would return the short one again, so the second comparison
    // is skipped.
    const bool lHasLong = *cViewTypeInfos[i].LongCaption != 0;
    if (GetCaption(lViewType).compare(lText, Qt::CaseInsensitive) == 0 ||
        (lHasLong && GetCaption(lViewType, true).compare(lText, Qt::CaseInsensitive) == 0)) {
      pViewType = lViewType;
      return true;
    }
  }
  return false;
}

int TViewTypeHelper::GetDefaultWidth(TViewType pViewType)
{
  return InfoOf(pViewType).Width;
}

TAlignment TViewTypeHelper::GetAlignment(TViewType pViewType)
{
  return InfoOf(pViewType).Alignment;
}

// ---- Column ids ---------------------------------------------------------------------------

namespace {

bool IsKnownOwnColumn(const TShellColumnId& pColumn) noexcept
{
  // The property id of an own column is its view type number. The upper bound makes sure that the
  // number has a row in the table before AsViewType is used on it.
  return TMetaDataHelper::IsViewType(pColumn) && pColumn.Column.pid < static_cast<uint32_t>(ViewTypeCount);
}

bool IsAnyOf(const TShellColumnId& pColumn, std::initializer_list<TShellColumnId> pColumns) noexcept
{
  for (const TShellColumnId& lColumn : pColumns)
    if (lColumn == pColumn)
      return true;
  return false;
}

// The fixed description of an extra column; false for other columns.
bool TryAdditionalColumnInfo(const TShellColumnId& pColumn, TColumnInfo& pInfo)
{
  struct TExtra
  {
    TShellColumnId Column;
    const char* Title;
    int Width;
    TAlignment Alignment;
  };
  // Holds the titles untranslated; ResStr is applied when a column is asked for and not when this
  // static table is first built.
  static const TExtra cExtras[] = {
      {ChildCountColumn, "Child item count", 55, taRightJustify},
      {ItemCountColumn, "Items total", 55, taRightJustify},
      {UserGroupColumn, "User/Group", 160, taLeftJustify},
      {PermissionAddedColumn, "Permission added", 180, taLeftJustify},
      {PermissionRemovedColumn, "Permission removed", 180, taLeftJustify},
      {InheritanceColumn, "Inheritance", 80, taLeftJustify},
  };
  for (const TExtra& lExtra : cExtras)
    if (lExtra.Column == pColumn) {
      pInfo = TColumnInfo::Create(-1, pColumn);
      pInfo.fTitle = ResStr(lExtra.Title);
      pInfo.fWidth = static_cast<uint32_t>(lExtra.Width);
      pInfo.fAlignment = lExtra.Alignment;
      return true;
    }
  return false;
}

// A column of a foreign format: its provider, or the property catalogue. Most formats have
// no provider: they are not asked for one (a failed resolve raises, which walks the stack).
TColumnInfo ForeignColumnInfo(const TShellColumnId& pColumn)
{
  // Providers are registered under the text of the format id, so one provider serves all columns
  // of its format.
  const QString lFormat = pColumn.Column.fmtid.ToString();
  Ref<IColumnInfoProvider> lProvider;
  if (TQivGlobalContainer::IsRegistered<IColumnInfoProvider>(lFormat)) {
    // Being registered does not guarantee that the provider can be built. A failure is absorbed
    // and the column is described by the property system instead.
    try {
      lProvider = TQivGlobalContainer::Resolve<IColumnInfoProvider>(lFormat);
    } catch (const EContainerException&) {
      lProvider = nullptr;
    }
  }
  if (lProvider)
    return lProvider->GetColumnInfo(pColumn);
  return TMetaDataHelper::GetColumnInfoFromPropertySystem(pColumn);
}

} // namespace

TColumnInfo TMetaDataHelper::GetColumnInfoFromPropertySystem(const TShellColumnId& pColumn)
{
  TColumnInfo lInfo = TColumnInfo::Create(-1, pColumn);
  lInfo.fTitle = pColumn.DisplayName();
  // The two volume sizes are right-aligned here; other property-system columns keep what
  // TColumnInfo::Create set.
  if (pColumn == TShellColumns::Volume_FreeSpace() || pColumn == TShellColumns::Volume_TotalSpace())
    lInfo.fAlignment = taRightJustify;
  return lInfo;
}

bool TMetaDataHelper::IsIn(const TShellColumnId& pColumn, const TMetaDataArray& pColumns) noexcept
{
  for (const TShellColumnId& lColumn : pColumns)
    if (lColumn == pColumn)
      return true;
  return false;
}

TShellColumnId TMetaDataHelper::ToShellColumn(const TShellColumnId& pColumn)
{
  // An own column with an unknown number is handed back unchanged, as foreign columns are, so this
  // conversion does not raise for it.
  if (IsKnownOwnColumn(pColumn))
    return TViewTypeHelper::ToShellColumn(AsViewType(pColumn));
  return pColumn;
}

QString TMetaDataHelper::GetCanonicalName(const TShellColumnId& pColumn)
{
  // Drops the "vt_" prefix: vt_Size gives "Size", which TryParse turns into the same column by
  // adding the prefix again.
  if (IsKnownOwnColumn(pColumn))
    return ViewTypeName(AsViewType(pColumn)).mid(3);
  TPatternTarget lTarget;
  if (TryPatternTargetOf(pColumn, lTarget))
    return EnumValueName(lTarget).mid(3);
  if (pColumn == ChildCountColumn)
    return QStringLiteral("Qiv.ChildCount");
  if (pColumn == ItemCountColumn)
    return QStringLiteral("Qiv.ItemCount");
  return ToShellColumn(pColumn).ToString();
}

// The order decides ambiguous texts: own columns, then pattern target captions, then the two count
// columns, and shell property names last. pColumn is written only on success.
bool TMetaDataHelper::TryParse(const QString& pText, TShellColumnId& pColumn)
{
  TViewType lViewType;
  if (TViewTypeHelper::TryParse(pText, lViewType)) {
    pColumn = Own(lViewType);
    return true;
  }
  TPatternTarget lTarget;
  if (TPatternTargetHelper::TryFromCaption(pText, lTarget)) {
    pColumn = TPatternTargetHelper::ToMetaData(lTarget);
    return true;
  }
  if (SameText(pText, u"Qiv.ChildCount") || SameText(pText, u"ChildCount")) {
    pColumn = ChildCountColumn;
    return true;
  }
  if (SameText(pText, u"Qiv.ItemCount") || SameText(pText, u"ItemCount")) {
    pColumn = ItemCountColumn;
    return true;
  }
  TShellColumnId lColumn = TShellColumnId::FromString(pText);
  // Lets the common prefix be left out: "Author" is tried again as "System.Author". A text that
  // already has the prefix is not tried twice.
  if (!lColumn.IsValid() && !pText.startsWith(QLatin1String("System.")))
    lColumn = TShellColumnId::FromString(QString(QStringLiteral("System.") + pText));
  if (!lColumn.IsValid())
    return false;
  // The shell's save time is replaced by the program's own column for it, so both spellings lead
  // to one column id.
  pColumn = lColumn == TShellColumns::SaveTime() ? Own(vt_OfficeLastSaveDate) : lColumn;
  return true;
}

QString TMetaDataHelper::GetCaption(const TShellColumnId& pColumn)
{
  // Tests the format without the number, so an own column with an unknown number raises in
  // TViewTypeHelper::GetCaption. A pattern column with an unknown id likewise raises in
  // FromMetaData.
  if (IsViewType(pColumn))
    return TViewTypeHelper::GetCaption(AsViewType(pColumn));
  if (IsPatternColumn(pColumn))
    return TPatternTargetHelper::GetCaption(TPatternTargetHelper::FromMetaData(pColumn));
  if (pColumn == ChildCountColumn)
    return ResStr("Child item count");
  if (pColumn == ItemCountColumn)
    return ResStr("Items total");
  // GetColumnInfo calls back into GetCaption only for known own columns, and those have returned
  // above, so the two methods cannot call each other endlessly.
  QString lTitle = GetColumnInfo(pColumn).fTitle;
  return lTitle.isEmpty() ? pColumn.ToString() : lTitle;
}

QString TMetaDataHelper::GetCategoryCaption(const TShellColumnId& pColumn)
{
  if (IsAnyOf(pColumn, {Own(vt_Name), Own(vt_DisplayPath), Own(vt_Size), Own(vt_Allocated), Own(vt_Extension),
                        Own(vt_DisplayPathWithoutName), PatternColumn(56), Own(vt_Owner), Own(vt_Attributes),
                        ChildCountColumn, ItemCountColumn}))
    return ResStr("Common");
  if (IsAnyOf(pColumn, {Own(vt_LastChange), Own(vt_LastAccess), Own(vt_CreationDate)}))
    return ResStr("Date and Time");
  if (IsAnyOf(pColumn, {Own(vt_MD5), Own(vt_SHA256)}))
    return ResStr("Checksum");
  if (IsAnyOf(pColumn, {Own(vt_OwnPermissions), Own(vt_Permissions), Own(vt_InheritPermissions)}))
    return ResStr("Permissions");
  return ResStr("Others");
}

TColumnInfo TMetaDataHelper::GetColumnInfo(const TShellColumnId& pColumn)
{
  TColumnInfo lInfo;
  if (IsKnownOwnColumn(pColumn)) {
    const TViewType lViewType = AsViewType(pColumn);
    lInfo = TColumnInfo::Create(-1, pColumn);
    lInfo.fTitle = GetCaption(pColumn);
    lInfo.fAlignment = TViewTypeHelper::GetAlignment(lViewType);
    lInfo.fWidth = static_cast<uint32_t>(TViewTypeHelper::GetDefaultWidth(lViewType));
  } else if (!TryAdditionalColumnInfo(pColumn, lInfo)) {
    lInfo = ForeignColumnInfo(pColumn);
  }
  // Applies to every source: a missing or very small width, under 20, is replaced by 100 so that
  // the column stays readable.
  if (lInfo.fWidth < 20)
    lInfo.fWidth = 100;
  return lInfo;
}

QString TMetaDataHelper::GetSearchPropertyName(const TShellColumnId& pColumn)
{
  struct TSearchName
  {
    std::initializer_list<TShellColumnId> Columns;
    const char* Name;
  };
  // The initializer lists refer to arrays that live only as long as lNames, so none of them may be
  // kept beyond this call; the name returned is copied into a QString.
  const TSearchName lNames[] = {
      {{Own(vt_Name), PatternColumn(61)}, "filename"},
      {{Own(vt_FullPath), Own(vt_DisplayPath), Own(vt_DisplayPathWithoutName), Own(vt_PathWithoutName),
        PatternColumn(57), PatternColumn(58)},
       "parentlink"},
      {{Own(vt_FileType), Own(vt_Extension), PatternColumn(56)}, "filetype"},
      {{Own(vt_Size)}, "size"},
      {{Own(vt_LastAccess)}, "DisplayDate"},
      {{Own(vt_CreationDate)}, "created"},
      {{Own(vt_LastChange)}, "LastModifiedTime"},
      {{Own(vt_Owner), Own(vt_OfficeAuthor)}, "CreatedBy"},
      {{PatternColumn(59), PatternColumn(60)}, "body"},
      {{TShellColumns::LastSavedBy()}, "LastModifiedBy"},
      {{TShellColumns::Photo_DateTaken()}, "ImageDateCreated"},
      {{TShellColumns::Keywords()}, "keywords"},
  };
  for (const TSearchName& lName : lNames)
    if (IsAnyOf(pColumn, lName.Columns))
      return QString::fromLatin1(lName.Name);
  // A column without a counterpart gives this word and not an empty text, so callers have to
  // compare with it to notice the missing mapping.
  return QStringLiteral("unknown");
}

void TMetaDataHelper::FormatValue(const TShellColumnId& pColumn, QString& pText, IMetaDataFormatter* pFormatter,
                                  const TSizeFormat& pSizeFormat)
{
  // This list is narrower in purpose than SizeViewTypes, which FormatNumericValue uses; a new size
  // column may have to be added in both places. pFormatter is used in every branch and must not be
  // null.
  static constexpr TViewTypes cSizeKinds{vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_AverageFileSize, vt_ADS};
  if (IsInViewTypes(pColumn, cSizeKinds)) {
    pText = pSizeFormat.Format(pFormatter->GetPlainValue(pColumn));
  } else if (IsInViewTypes(pColumn, CountViewTypes)) {
    pText = FormatFloatWithSeparators(static_cast<double>(pFormatter->GetPlainValue(pColumn)), 0);
    if (pSizeFormat.IncludeUnit == iuAlways)
      pText += QLatin1Char(' ') + GetCaption(pColumn);
  } else {
    pText = pFormatter->GetFormattedString(pColumn);
  }
}

void TMetaDataHelper::FormatNumericValue(const TShellColumnId& pColumn, QString& pText, IMetaDataFormatter* pFormatter,
                                         const TSizeFormat& pSizeFormat)
{
  // Sizes are tested before the general numeric kinds, so a column that belongs to both sets is
  // written with a size unit.
  if (IsInViewTypes(pColumn, SizeViewTypes)) {
    pText = pSizeFormat.Format(pFormatter->GetPlainValue(pColumn));
  } else if (IsInViewTypes(pColumn, NumericViewTypes)) {
    const int64_t lValue = pFormatter->GetPlainValue(pColumn);
    pText.clear();
    // For ordinary columns NoPlainValue leaves the text empty. In a change column the same number
    // is displayed like any other.
    if (IsChangeColumn(pColumn) || lValue != NoPlainValue) {
      pText = FormatFloatWithSeparators(static_cast<double>(lValue), 0);
      if (IsInViewTypes(pColumn, CountViewTypes) && pSizeFormat.IncludeUnit == iuAlways)
        pText += QLatin1Char(' ') + GetCaption(pColumn);
    }
  } else {
    pText = pFormatter->GetFormattedString(pColumn);
  }
}

// ---- Hash -----------------------------------------------------------------------------------

uint32_t Lookup3HashLittle(const void* pKey, size_t pLength, uint32_t pInitValue) noexcept
{
  auto lRot = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
  const auto* k = static_cast<const uint8_t*>(pKey);
  uint32_t a, b, c;
  a = b = c = 0xdeadbeefu + static_cast<uint32_t>(pLength) + pInitValue;
  // Assembles each word byte by byte, lowest first. The result therefore depends neither on the
  // byte order of the machine nor on the alignment of the key.
  auto lWord = [&k](size_t pAt, size_t pCount) {
    uint32_t lValue = 0;
    for (size_t i = 0; i < pCount; ++i)
      lValue |= uint32_t(k[pAt + i]) << (8 * i);
    return lValue;
  };
  // The test is "more than 12" so that the last 1 to 12 bytes are left for the closing mix. A key
  // of 20 bytes runs once through this loop and leaves 8.
  while (pLength > 12) {
    a += lWord(0, 4);
    b += lWord(4, 4);
    c += lWord(8, 4);
    a -= c;
    a ^= lRot(c, 4);
    c += b;
    b -= a;
    b ^= lRot(a, 6);
    a += c;
    c -= b;
    c ^= lRot(b, 8);
    b += a;
    a -= c;
    a ^= lRot(c, 16);
    c += b;
    b -= a;
    b ^= lRot(a, 19);
    a += c;
    c -= b;
    c ^= lRot(b, 4);
    b += a;
    pLength -= 12;
    k += 12;
  }
  // Only an empty key gets here with nothing left; it returns the starting value without the
  // closing mix.
  if (pLength == 0)
    return c;
  // Bytes beyond the end count as 0. With 8 bytes left, a and b take four each and c is not added
  // to.
  a += lWord(0, pLength < 4 ? pLength : 4);
  if (pLength > 4)
    b += lWord(4, pLength < 8 ? pLength - 4 : 4);
  if (pLength > 8)
    c += lWord(8, pLength - 8);
  c ^= b;
  c -= lRot(b, 14);
  a ^= c;
  a -= lRot(c, 11);
  b ^= a;
  b -= lRot(a, 25);
  c ^= b;
  c -= lRot(b, 16);
  a ^= c;
  a -= lRot(c, 4);
  b ^= a;
  b -= lRot(a, 14);
  c ^= b;
  c -= lRot(b, 24);
  return c;
}

uint32_t TMetaDataHelper::Lookup3Hash(const TShellColumnId& pColumn) noexcept
{
  // The key is laid out by hand, 16 bytes of format id and 4 of property id, lowest byte first.
  // Equal ids thus give equal hashes, which the comparer below depends on.
  uint8_t lBytes[20];
  uint8_t lGuid[16];
  pColumn.Column.fmtid.ToBytes(lGuid);
  std::memcpy(lBytes, lGuid, 16);
  const uint32_t lPid = pColumn.Column.pid;
  for (int i = 0; i < 4; ++i)
    lBytes[16 + i] = static_cast<uint8_t>(lPid >> (8 * i));
  return Lookup3HashLittle(lBytes, sizeof lBytes, 0);
}

Ref<IEqualityComparer<TShellColumnId>> TMetaDataHelper::GetComparer()
{
  // Created on first use and shared by all callers. Equality and hash cover the same two parts of
  // the id and have to be changed together.
  static const Ref<IEqualityComparer<TShellColumnId>> cComparer = Make<TDelegatedEqualityComparer<TShellColumnId>>(
      [](const TShellColumnId& pLeft, const TShellColumnId& pRight) { return pLeft == pRight; },
      [](const TShellColumnId& pValue) { return static_cast<size_t>(Lookup3Hash(pValue)); });
  return cComparer;
}

// ---- Arrays of column ids -----------------------------------------------------------------

bool TMetaDataArrayHelper::Equals(const TMetaDataArray& pLeft, const TMetaDataArray& pRight, bool pIgnoreOrder)
{
  // The equal sizes are what makes the one-way containment test below enough for arrays without
  // repeated columns.
  if (pLeft.size() != pRight.size())
    return false;
  if (pIgnoreOrder) {
    for (const TShellColumnId& lColumn : pLeft)
      if (!Contains(pRight, lColumn))
        return false;
    return true;
  }
  return pLeft == pRight;
}

bool TMetaDataArrayHelper::Contains(const TMetaDataArray& pArray, const TShellColumnId& pColumn) noexcept
{
  return TMetaDataHelper::IsIn(pColumn, pArray);
}

bool TMetaDataArrayHelper::ContainsAny(const TMetaDataArray& pArray, const TMetaDataArray& pOther) noexcept
{
  for (const TShellColumnId& lColumn : pOther)
    if (Contains(pArray, lColumn))
      return true;
  return false;
}

TMetaDataArray TMetaDataArrayHelper::Without(const TMetaDataArray& pArray, const TMetaDataArray& pOther)
{
  TMetaDataArray lResult;
  // Keeps the order of pArray and also its repeated columns; DistinctValid is the one that removes
  // repeats.
  for (const TShellColumnId& lColumn : pArray)
    if (!Contains(pOther, lColumn))
      lResult.append(lColumn);
  return lResult;
}

TMetaDataArray TMetaDataArrayHelper::DistinctValid(const TMetaDataArray& pArray)
{
  TMetaDataArray lResult;
  // Looks each column up in the result built so far, so the first occurrence keeps its place. The
  // cost grows with the square of the length, which suits short column lists.
  for (const TShellColumnId& lColumn : pArray)
    if (lColumn.IsValid() && !Contains(lResult, lColumn))
      lResult.append(lColumn);
  return lResult;
}
