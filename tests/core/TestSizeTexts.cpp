// Size texts, percentages, size parsing and attribute letters.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Binary factors used both to build input sizes and to state expected results. The cast comes
// before the shift because shifting a 32-bit int by 40 would be undefined.
constexpr int64_t KB = int64_t(1) << 10;
constexpr int64_t MB = int64_t(1) << 20;
constexpr int64_t GB = int64_t(1) << 30;
constexpr int64_t TB = int64_t(1) << 40;

// English separators for every test here.
class SizeTexts : public ::testing::Test
{
protected:
  // The default locale is shared by the whole process, so each test starts from a known one.
  // Without this, texts such as "1,234 KB" would depend on the machine's settings.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  // Runs after a failed assertion too, so a test may switch the default locale without restoring
  // it itself.
  void TearDown() override { QLocale::setDefault(fSaved); }

private:
  // A default-constructed QLocale takes the current default. googletest builds a new fixture for
  // each test before calling SetUp, so this holds the locale from before the switch to English.
  QLocale fSaved;
};

// Runs one table through Format, so a new rule needs just one more row. The rows pin where suAuto
// changes unit, how values round, and when the unit and the group separators are written.
TEST_F(SizeTexts, FormatEveryUnitAndRounding)
{
  struct TCase
  {
    TSizeFormat Format;
    int64_t Size;
    const char* Expected;
  };
  // The automatic choice moves to the next unit at 1000, not at 1024. So 999 stays in bytes, while
  // 1000 becomes 1000 / 1024 = 0.977 KB, written "0.98 KB" with two decimals and "1 KB" with none.
  // In the same way 1023 KB already reads "1 MB". TB is the last unit, so 5000 TB stays as it is.
  const TCase lCases[] = {
      {TSizeFormat::Default(), 0, "0 Bytes"},
      {TSizeFormat::Default(), 999, "999 Bytes"},
      {TSizeFormat::Default(), 1000, "1 KB"},
      {TSizeFormat::Default(), 1536, "2 KB"}, // 1.5 rounds away from zero in number texts
      {TSizeFormat::Default(), 1023 * KB, "1 MB"},
      {TSizeFormat::Default(), -2048, "-2 KB"},
      {TSizeFormat::Create(suAuto, 2, iuSizeValues), 1000, "0.98 KB"},
      {TSizeFormat::Create(suAuto, 2, iuSizeValues), 999, "999 Bytes"}, // no decimals for bytes
      {TSizeFormat::Create(suAuto, 0, iuSizeValues), 5000 * TB, "5,000 TB"},
      {TSizeFormat::Create(suAuto, 1, iuNoUnit), 3 * GB / 2, "1.5"},
      {TSizeFormat::Plain(), 1234567, "1234567"},
      {TSizeFormat::Create(suByte, 0, iuSizeValues), 1234567, "1,234,567 Bytes"},
      {TSizeFormat::Create(suKilo, 2, iuSizeValues), 1536, "1.50 KB"},
      {TSizeFormat::Create(suKilo, 0, iuAlways), 1234 * KB, "1,234 KB"},
      {TSizeFormat::Create(suMega, 1, iuSizeValues), 3 * MB / 2, "1.5 MB"},
      {TSizeFormat::Create(suMega, 2, iuSizeValues), MB / 8, "0.13 MB"}, // 0.125
      {TSizeFormat::Create(suGiga, 0, iuSizeValues), 3 * GB, "3 GB"},
      {TSizeFormat::Create(suTera, 3, iuNoUnit), TB / 4, "0.250"},
      {TSizeFormat(suMega), 10 * MB, "10 MB"},
  };
  for (const TCase& lCase : lCases) {
    // Names the row by its expected text when a comparison fails, since the assertion line is the
    // same for every row.
    SCOPED_TRACE(lCase.Expected);
    EXPECT_EQ(lCase.Format.Format(lCase.Size), S(lCase.Expected));
  }
}

// A missing size must give an empty text, even with iuAlways, so that no lone unit shows up.
TEST_F(SizeTexts, NoValueIsEmptyInEveryFormat)
{
  // Covers 6 units times 3 unit modes. suDefault is left out because formatting with it throws, as
  // FormatRecord checks.
  for (TSizeUnit lUnit : {suByte, suKilo, suMega, suGiga, suTera, suAuto})
    for (TIncludeUnit lInclude : {iuNoUnit, iuSizeValues, iuAlways})
      EXPECT_TRUE(TSizeFormat::Create(lUnit, 2, lInclude).Format(NoPlainValue).isEmpty());
}

TEST_F(SizeTexts, FormatRecord)
{
  // Create drops decimals for bytes, as a byte count has no fraction: 3 is stored as 0. For suKilo
  // the 3 is kept.
  EXPECT_EQ(TSizeFormat::Create(suByte, 3, iuAlways).Decimals, 0);
  EXPECT_EQ(TSizeFormat::Create(suKilo, 3, iuAlways).Decimals, 3);
  // The constructor that takes just a unit means no decimals and iuSizeValues. Equality compares
  // whole formats, so changing either default breaks this line.
  EXPECT_EQ(TSizeFormat(suGiga), TSizeFormat::Create(suGiga, 0, iuSizeValues));
  EXPECT_DOUBLE_EQ(TSizeFormat::Create(suAuto, 0, iuSizeValues).FormatValue(3 * MB), 3.0);
  EXPECT_DOUBLE_EQ(TSizeFormat(suKilo).FormatValue(3 * KB), 3.0);
  // Receives the unit that was really used. With an automatic format the caller can't know it
  // beforehand: 5 GB comes back as 5.0 together with suGiga.
  TSizeUnit lUsed;
  EXPECT_DOUBLE_EQ(TSizeFormat::Default().FormatValue(5 * GB, lUsed), 5.0);
  EXPECT_EQ(lUsed, suGiga);
  // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
  try {
    TSizeFormat(suDefault).FormatValue(1);
    // Reached when nothing was thrown. FAIL leaves the test at once, so the checks below it don't
    // run.
    FAIL();
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("TSizeUnit.suDefault cannot be used to actually format a size value."));
  }
  // Format must refuse the placeholder unit as FormatValue does, rather than return some text.
  EXPECT_THROW(TSizeFormat(suDefault).Format(1), EInvalidArgumentValue);
}

TEST_F(SizeTexts, UnitSuffixes)
{
  EXPECT_EQ(TSizeUnitHelper::GetSuffix(suByte), QStringLiteral(" Bytes"));
  EXPECT_EQ(TSizeUnitHelper::GetSuffix(suTera), QStringLiteral(" TB"));
  // Each suffix carries its own leading space and the list joins them with a comma and a space,
  // which is why two spaces follow each comma. The error messages of StrToSize contain this same
  // text.
  EXPECT_EQ(TSizeUnitHelper::GetSuffixList(), QStringLiteral(" Bytes,  KB,  MB,  GB,  TB"));
  // Neither value names a real unit, so each must be resolved before a suffix is requested.
  for (TSizeUnit lUnit : {suAuto, suDefault}) {
    try {
      TSizeUnitHelper::GetSuffix(lUnit);
      FAIL();
    } catch (const EInvalidOperation& lError) {
      EXPECT_EQ(lError.Message(), QStringLiteral("At this point the size unit needs to be concrete."));
    }
  }
  int64_t lFactor = 0;
  // Parsing ignores surrounding blanks and accepts written-out names as well as short ones. The
  // factor is returned in bytes, here 1024.
  EXPECT_TRUE(TSizeUnitHelper::TryParseUnit(QStringLiteral(" kibibyte "), lFactor));
  EXPECT_EQ(lFactor, KB);
  EXPECT_TRUE(TSizeUnitHelper::TryParseUnit(QStringLiteral("bytes"), lFactor));
  EXPECT_EQ(lFactor, 1);
  // An unknown unit is reported through the return value, not by an exception. The factor isn't
  // checked afterwards, so callers shouldn't rely on it.
  EXPECT_FALSE(TSizeUnitHelper::TryParseUnit(QStringLiteral("XB"), lFactor));
}

TEST_F(SizeTexts, PercentagesGrowthAndCosts)
{
  // The arguments are the present size and the change that led to it, so the earlier size is their
  // difference. The result is in millionths: 200 after +100 was 100 before, which is +100 % or
  // 1000000; 100 after -100 was 200, which is -50 % or -500000. Growth from zero has no finite
  // percentage and gets the marker value, while 0 and 0 count as no change.
  EXPECT_EQ(TSizeFormat::GetPlainSizeChangePercentValue(0, 0), 0);
  EXPECT_EQ(TSizeFormat::GetPlainSizeChangePercentValue(100, 100), InfiniteGrowthValue);
  EXPECT_EQ(TSizeFormat::GetPlainSizeChangePercentValue(200, 100), 1000000);
  EXPECT_EQ(TSizeFormat::GetPlainSizeChangePercentValue(100, -100), -500000);
  // The marker for infinite growth is written as a signed infinity sign without a percent sign.
  EXPECT_EQ(TSizeFormat::GetFormattedSizeGrowthPercentString(100, 100, 0), QStringLiteral("+\u221E"));
  EXPECT_EQ(TSizeFormat::GetFormattedSizeGrowthPercentString(200, 100, 0), QStringLiteral("+100 %"));
  EXPECT_EQ(TSizeFormat::GetFormattedSizeGrowthPercentString(100, -100, 1), QStringLiteral("-50.0 %"));
  EXPECT_EQ(TSizeFormat::GetFormattedSizeGrowthPercentString(0, 0, 0), QStringLiteral("0 %"));

  // Parts per million of the parent: 1 of 2 is 500000.
  EXPECT_EQ(TSizeFormat::GetPercentOfParentInPPM(1, 2), 500000);
  EXPECT_EQ(TSizeFormat::GetPercentOfParentInPPM(0, 0), 0);
  EXPECT_GT(TSizeFormat::GetPercentOfParentInPPM(5, 0), int64_t(1e14));         // no division by zero
  EXPECT_EQ(TSizeFormat::GetPercentOfParentInPPM(INT64_MAX / 2, 0), INT64_MAX); // kept inside Int64

  // The argument type picks the meaning. An integer is in parts per million, so 125000 is 12.5 %,
  // while a double, as in the 12.25 rows, is already a percentage. The cast keeps the call on the
  // integer form.
  EXPECT_EQ(TSizeFormat::FormatPercent(int64_t(125000), 1), QStringLiteral("12.5 %"));
  EXPECT_EQ(TSizeFormat::FormatPercent(int64_t(123456789), 0), QStringLiteral("12,346 %"));
  // 12.25 is exact in binary and therefore a true tie at one decimal. It rounds away from zero to
  // 12.3.
  EXPECT_EQ(TSizeFormat::FormatPercent(12.25, 1, iuSizeValues), QStringLiteral("12.3 %"));
  EXPECT_EQ(TSizeFormat::FormatPercent(12.25, 2, iuNoUnit), QStringLiteral("12.25"));
  EXPECT_EQ(TSizeFormat::FormatCost(1234.5, 2, iuAlways, QStringLiteral("EUR")), QStringLiteral("1,234.50 EUR"));
  // Without the unit a cost also loses its group separators: "1234.50" instead of "1,234.50".
  EXPECT_EQ(TSizeFormat::FormatCost(1234.5, 2, iuNoUnit, QStringLiteral("EUR")), QStringLiteral("1234.50"));
  // A space is put before the unit unless it brings its own, so "Files" and " Bytes" both end up
  // with one. An empty unit leaves no trailing space.
  EXPECT_EQ(TSizeFormat::FormatNumber(1234, QStringLiteral("Files")), QStringLiteral("1,234 Files"));
  EXPECT_EQ(TSizeFormat::FormatNumber(1234, QStringLiteral(" Bytes")), QStringLiteral("1,234 Bytes"));
  EXPECT_EQ(TSizeFormat::FormatNumber(1234, QString()), QStringLiteral("1,234"));
}

TEST_F(SizeTexts, SeparatorsFollowTheLocale)
{
  // Replaces the locale from SetUp in mid-test. The next line shows that the separators are looked
  // up anew and not kept from an earlier call.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TSizeFormat::Create(suMega, 1, iuSizeValues).Format(1234 * MB + MB / 2), QStringLiteral("1.234,5 MB"));
  QLocale::setDefault(QLocale::c()); // the C locale omits groups by default; size texts keep them
  EXPECT_EQ(TSizeFormat::Create(suByte, 0, iuSizeValues).Format(1234567), QStringLiteral("1,234,567 Bytes"));
}

// Whole numbers are written by our own loop where the locale writes them as it does: the
// texts are the locale's in every locale, whatever its digits, signs and grouping, and
// they follow a change of the locale.
TEST_F(SizeTexts, WholeNumbersWithSeparatorsAreTheLocalesTexts)
{
  // Chosen for their different conventions, such as Indian grouping in pairs above the last three
  // digits (12,34,567), Arabic digits and the Swiss separator. The expected texts come from
  // QLocale itself, so no locale's data is written down here.
  const QLocale cLocales[] = {
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::Spanish, QLocale::Spain),        QLocale(QLocale::French, QLocale::France),
      QLocale(QLocale::Hindi, QLocale::India),          QLocale(QLocale::Arabic, QLocale::Egypt),
      QLocale(QLocale::German, QLocale::Switzerland),   QLocale::c()};
  // Covers both zeros, both sides of the first group marks, ties at zero decimals (0.5, 1.5, 2.5),
  // and 2^53 - 1 and 2^53, where doubles stop holding every whole number. 1e19 is beyond the range
  // of int64_t, so a conversion to that type must not be tried for it.
  const double cValues[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            999.0,
                            1000.0,
                            -1000.0,
                            9999.0,
                            10000.0,
                            123456.0,
                            -1234567.0,
                            4096.0,
                            1e15,
                            -1e15,
                            9007199254740991.0,
                            -9007199254740991.0,
                            9007199254740992.0,
                            1e19,
                            0.5,
                            1.5,
                            2.5,
                            -2.5,
                            1234.4999,
                            123456.789,
                            1e-9};
  for (const QLocale& lLocale : cLocales) {
    SCOPED_TRACE(lLocale.name().toStdString());
    QLocale::setDefault(lLocale);
    QLocale lWithGroups = lLocale;
    // Just the copy used for the expectation gets groups switched on. The default locale keeps its
    // own options, so for the C locale the tested function has to add the groups itself.
    lWithGroups.setNumberOptions(lLocale.numberOptions() & ~QLocale::OmitGroupSeparator);
    for (const double lValue : cValues)
      for (const int lDecimals : {0, 2, -1}) {
        SCOPED_TRACE(lValue);
        // A negative number of decimals counts as none, so -1 must give the same text as 0.
        EXPECT_EQ(FormatFloatWithSeparators(lValue, lDecimals),
                  lWithGroups.toString(lValue, 'f', lDecimals < 0 ? 0 : lDecimals));
      }
    EXPECT_EQ(TSizeFormat::FormatNumber(1234567.0, QString()), lWithGroups.toString(1234567.0, 'f', 0));
  }
}

// Numbers with decimals (percent texts and the like) come out as the locale writes them:
// exact ties of the binary value, values just below a tie, carries into the whole part and
// the next group, tiny and large values, and values of every magnitude.
TEST_F(SizeTexts, NumbersWithDecimalsAreTheLocalesTexts)
{
  const QLocale cLocales[] = {
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::French, QLocale::France),        QLocale(QLocale::Hindi, QLocale::India),
      QLocale(QLocale::Arabic, QLocale::Egypt),         QLocale::c()};
  // 0.125 is an exact tie at two decimals, while 2.675 is stored slightly below its decimal form
  // and must round down to 2.67. 99.9999 carries into 100.00. 5e-324 is the smallest positive
  // double, and 4503599627370495.5 is the largest one that still has a fraction.
  std::vector<double> lValues = {0.0,
                                 0.05,
                                 0.25,
                                 0.125,
                                 0.375,
                                 2.675,
                                 99.95,
                                 99.9999,
                                 100.0,
                                 999.95,
                                 1234.55,
                                 9999.95,
                                 1e-20,
                                 5e-324,
                                 1e15 + 0.5,
                                 4503599627370495.5,
                                 9007199254740991.0,
                                 0.1 + 0.2,
                                 1.0 / 3.0};
  // The seed is fixed, so every run checks the same values and a failure can be repeated.
  uint64_t lSeed = 11;
  for (int i = 0; i < 600; ++i) {
    // A linear congruential generator that relies on wrapping at 64 bits, which is well defined
    // for unsigned types.
    lSeed = lSeed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 53 bits, as many as a double holds exactly, and the divisor is
    // 2^53. The quotient is therefore exact and stays below 1.
    const double lUnit = static_cast<double>(lSeed >> 11) / 9007199254740992.0; // [0, 1)
    // Scales by a power of two from 2^-20 to 2^43. The exponent comes from the low six bits, which
    // the shift above dropped. Those bits run through all 64 values in turn, so 600 rounds reach
    // every exponent at least nine times.
    lValues.push_back(std::ldexp(lUnit, static_cast<int>(lSeed % 64) - 20));
  }
  for (const QLocale& lLocale : cLocales) {
    SCOPED_TRACE(lLocale.name().toStdString());
    QLocale::setDefault(lLocale);
    QLocale lWithGroups = lLocale;
    lWithGroups.setNumberOptions(lLocale.numberOptions() & ~QLocale::OmitGroupSeparator);
    for (const double lValue : lValues)
      for (const int lDecimals : {1, 2, 3, 7}) {
        // Hexadecimal output shows the exact binary value, which matters when a decimal rendering
        // would look like a tie but the stored number isn't one.
        SCOPED_TRACE(testing::Message() << std::hexfloat << lValue << " with " << lDecimals);
        EXPECT_EQ(FormatFloatWithSeparators(lValue, lDecimals), lWithGroups.toString(lValue, 'f', lDecimals));
      }
    // 123456 millionths are 12.3456 %. The number follows the locale, but the space and percent
    // sign are the same everywhere.
    EXPECT_EQ(TSizeFormat::FormatPercent(int64_t(123456), 1),
              lWithGroups.toString(12.3456, 'f', 1) + QStringLiteral(" %"));
  }
}

// Sizes with decimals come out as the locale writes the size divided by its unit: ties
// (a size of 0.125 MB with two decimals), carries into the whole part and into the next
// group, and sizes near the largest a double holds exactly.
TEST_F(SizeTexts, SizesWithDecimalsAreTheLocalesTexts)
{
  const QLocale cLocales[] = {
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::French, QLocale::France),        QLocale(QLocale::Hindi, QLocale::India),
      QLocale(QLocale::Arabic, QLocale::Egypt),         QLocale::c()};
  // MB / 8 is 0.125 MB, a tie at two decimals, and MB - 1 in MB carries to 1.00. The last entry
  // needs more than the 53 bits of a double, so it checks that Format and FormatValue lose the
  // same digits.
  std::vector<int64_t> lSizes = {0,
                                 1,
                                 1000,
                                 1023,
                                 1024,
                                 KB + KB / 2,
                                 MB / 8,
                                 MB - 1,
                                 999 * MB,
                                 1023 * MB + 1,
                                 5 * TB + TB / 3,
                                 1000 * TB,
                                 (int64_t(1) << 53) - 1,
                                 int64_t(1) << 53,
                                 (int64_t(1) << 62) + 12345};
  uint64_t lSeed = 7;
  for (int i = 0; i < 400; ++i) {
    lSeed = lSeed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The first shift leaves at most 53 bits and the second removes 0 to 39 more. This spreads the
    // sizes over many magnitudes, keeps them non-negative and lets a double hold each one exactly.
    lSizes.push_back(static_cast<int64_t>((lSeed >> 11) >> (lSeed % 40)));
  }
  for (const QLocale& lLocale : cLocales) {
    SCOPED_TRACE(lLocale.name().toStdString());
    QLocale::setDefault(lLocale);
    QLocale lWithGroups = lLocale;
    lWithGroups.setNumberOptions(lLocale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // suByte isn't listed because Create would drop its decimals. Bytes are still reached through
    // suAuto for sizes below 1000.
    for (const TSizeUnit lUnit : {suKilo, suMega, suGiga, suTera, suAuto})
      for (const int lDecimals : {1, 2, 3, 7})
        for (const int64_t lSize : lSizes) {
          // iuNoUnit leaves the bare number, which can be compared directly with the locale's
          // text. Unlike FormatCost, a size keeps its group separators in this mode.
          const TSizeFormat lFormat = TSizeFormat::Create(lUnit, lDecimals, iuNoUnit);
          TSizeUnit lUsed;
          // Takes the divided value and the chosen unit from the format itself, so this test
          // checks the writing of the number and not the choice of unit.
          const double lValue = lFormat.FormatValue(lSize, lUsed);
          SCOPED_TRACE(lSize);
          // When suAuto settles on bytes the requested decimals are ignored: size 1 with seven
          // decimals is "1".
          EXPECT_EQ(lFormat.Format(lSize), lWithGroups.toString(lValue, 'f', lUsed == suByte ? 0 : lDecimals));
        }
  }
}

TEST_F(SizeTexts, StrToSizeAcceptsSizeTexts)
{
  struct TCase
  {
    const char* Text;
    bool UnitRequired;
    int64_t Expected;
  };
  // A number without a unit is taken as MB when no unit is required. Dot, comma and blank are all
  // accepted as thousands marks whatever the locale, so "1.024 KB" means 1024 KB and not a little
  // over one.
  const TCase lCases[] = {
      {"500", false, 500 * MB},       {"  500 MB", true, 500 * MB},   {"500MB", true, 500 * MB},
      {"1.024 KB", true, 1024 * KB},  {"1,024 KB", true, 1024 * KB},  {"1 024 KB", true, 1024 * KB},
      {"1.000.000 B", true, 1000000}, {"7 Bytes", true, 7},           {"2 GiB", true, 2 * GB},
      {"3 tb", true, 3 * TB},         {"12 megabyte", true, 12 * MB},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    EXPECT_EQ(StrToSize(S(lCase.Text), lCase.UnitRequired), lCase.Expected);
  }
  // Rounds up to the next multiple, leaves an exact multiple alone and returns the value unchanged
  // for a multiple of 0.
  EXPECT_EQ(RoundUpToMultiple(5000, 4096), 8192);
  EXPECT_EQ(RoundUpToMultiple(8192, 4096), 8192);
  EXPECT_EQ(RoundUpToMultiple(5, 0), 5);
}

TEST_F(SizeTexts, StrToSizeRefusesWithTexts)
{
  struct TCase
  {
    const char* Text;
    bool UnitRequired;
    // The full text is compared, including the quoted part of the input, so each row also pins
    // which check refuses it.
    const char* Message;
  };
  // The digits after a mark decide the reason. One or two after a single mark, as in "1.5" and
  // "1.24", read as decimals, where the three in "1.024" would be thousands. "12.34.567" has a
  // short middle block and "1234.567" a first block that is too long, so both fail as thousands
  // marks. A number too large for 64 bits is reported as no valid number.
  const TCase lCases[] = {
      {"500", true,
       "\"500\" is expected to contain a unit, but none was found. Valid units are:  Bytes,  KB,  MB,  GB,  TB"},
      {"5 XB", false, "\"XB\" is no valid unit. Valid units are:  Bytes,  KB,  MB,  GB,  TB"},
      {"1,5 GB", false,
       "\"1,5\" is a decimal value and not supported. Please use a smaller size unit and provide the number as an "
       "integer."},
      {"1.5 GB", false,
       "\"1.5\" is a decimal value and not supported. Please use a smaller size unit and provide the number as an "
       "integer."},
      {"1.24 KB", false,
       "\"1.24\" is a decimal value and not supported. Please use a smaller size unit and provide the number as an "
       "integer."},
      {"1.000,5 KB", false,
       "\"1.000,5\" is a decimal value and not supported. Please use a smaller size unit and provide the number as an "
       "integer."},
      {"12.34.567 MB", false,
       "The thousands marks for \"12.34.567\" are invalid. Please assure each separated block represents a multiple of "
       "thousands."},
      {"1234.567 MB", false,
       "The thousands marks for \"1234.567\" are invalid. Please assure each separated block represents a multiple of "
       "thousands."},
      {"MB", false,
       "\"\" is no valid number. Valid numbers may only consist of digits (0-9) and a thousands separator (\".\" or "
       "\",\")"},
      {"99999999999999999999 B", false,
       "\"99999999999999999999\" is no valid number. Valid numbers may only consist of digits (0-9) and a thousands "
       "separator (\".\" or \",\")"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    try {
      StrToSize(S(lCase.Text), lCase.UnitRequired);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& lError) {
      EXPECT_EQ(lError.Message(), S(lCase.Message));
    }
  }
}

TEST_F(SizeTexts, AttributeLetters)
{
  // Lower case is accepted, and each letter sets one bit: R is 0x1, H is 0x2 and A is 0x20.
  EXPECT_EQ(TAttributesHelper::FromLetters(QStringLiteral("rha")), 0x1u | 0x2u | 0x20u);
  EXPECT_EQ(TAttributesHelper::FromLetters(QString()), 0u);
  EXPECT_EQ(TAttributesHelper::FromLetters(QStringLiteral("*")), 57143u);
  EXPECT_EQ(TAttributesHelper::FromLetters(QStringLiteral("N")), 1u << 13);
  EXPECT_EQ(TAttributesHelper::ToLetters((1u << 0) | (1u << 5) | (1u << 11)), QStringLiteral("RAC"));
  // The input order differs from the expected output on purpose: ToLetters writes letters in its
  // own fixed order, whatever order they were read in.
  const TAttributes lAllLettered = TAttributesHelper::FromLetters(QStringLiteral("MIZELPUOTQCADSHR"));
  EXPECT_EQ(TAttributesHelper::ToLetters(lAllLettered), QStringLiteral("RHSDACQTOUPLEZIM"));
  EXPECT_EQ(TAttributesHelper::ToLetters(AllStandardAttributes), QStringLiteral("RHSDACQTOLEZ"));
  EXPECT_EQ(TAttributesHelper::ToLetters(1u << 16), QString()); // virtual has no letter
  try {
    // A repeated letter is an error and isn't merged silently.
    TAttributesHelper::FromLetters(QStringLiteral("RAR"));
    FAIL();
  } catch (const EConvertError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("File Attribute 'R' exists more then one time in string 'RAR'"));
  }
  try {
    TAttributesHelper::FromLetters(QStringLiteral("RX"));
    FAIL();
  } catch (const EConvertError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Unknown File Attribute 'X' in string 'RX'"));
  }
  EXPECT_THROW(TAttributesHelper::FromLetters(QStringLiteral("IN")), EConvertError); // one bit, two letters
}

TEST_F(SizeTexts, AttributeCaptionsAndValues)
{
  // Captions are split at commas and trimmed. An unknown one such as "Nothing" is skipped, whereas
  // an unknown letter throws.
  EXPECT_EQ(TAttributesHelper::FromCaptionList(QStringLiteral("Hidden, Content not Indexed ,Nothing")),
            (1u << 1) | (1u << 13));
  // The single-attribute helper works with bit numbers, not masks: 10 here means 1 << 10. A bit
  // without a caption gives an empty text.
  EXPECT_EQ(TAttributeHelper::GetCaption(10), QStringLiteral("Mount Point / Symbolic Link"));
  EXPECT_EQ(TAttributeHelper::GetCaption(3), QString());
  EXPECT_EQ(TAttributeHelper::FromCaption(QStringLiteral("Recall on open")), 18);
  // 31 is what comes back when no caption matches.
  EXPECT_EQ(TAttributeHelper::FromCaption(QStringLiteral("hidden")), 31); // case-sensitive
  EXPECT_EQ(TAttributesHelper::FromFileAttributes(0xFFFFFFFFu), AttributesUnknown);
  EXPECT_EQ(TAttributesHelper::FromFileAttributes(0x21u), 0x21u);
  // A variant holding text is read as letters, R and A giving 0x1 + 0x20 = 0x21, and one holding a
  // number is taken as the mask itself. An empty variant means unknown, not "no attributes".
  EXPECT_EQ(TAttributesHelper::FromVariant(QVariant(QStringLiteral("RA"))), 0x21u);
  EXPECT_EQ(TAttributesHelper::FromVariant(QVariant(16)), 16u);
  // The 64-bit type keeps 0xFFFFFFFF positive, and it must still be recognised as the unknown
  // value.
  EXPECT_EQ(TAttributesHelper::FromVariant(QVariant(qint64(0xFFFFFFFF))), AttributesUnknown);
  EXPECT_EQ(TAttributesHelper::FromVariant(QVariant()), AttributesUnknown);
}

} // namespace
