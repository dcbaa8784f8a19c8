// The free-standing file-age distribution: the interval of a file's date, the date types,
// adding and subtracting distributions, exchanging the intervals, and the scan-file
// element (writing, reading, damaged values).
#include "classification/Qiv.FileAge.h"
#include "core/time/Qiv.DateTime.h"
#include "model/Qiv.SizeData.h"
#include "tests/classification/FileAgeTestItems.h"
#include "tests/support/XmlElementTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks how files are spread over age intervals by comparing plain triples of file count, size
// and allocated space. Most tests start from a fresh distribution over the seven default
// intervals, add files dated relative to its own Today(), and read the entries back through
// ValuesOf. The same triples serve for adding, subtracting, assigning and exchanging intervals and
// for the way through the scan-file element. Reading is done both from parsed attributes and from
// the raw tag, and the two must agree.
const QString cTag = QStringLiteral("FileAgeDistribution");

// The true asks for the default bounds 1, 7, 30, 182, 365, 730 and 2147483647. The Ref<IFileAges>
// picks the constructor taking intervals, as another one takes a distribution to copy.
Ref<TFileAgeDistribution> DefaultDistribution()
{
  return Make<TFileAgeDistribution>(Ref<IFileAges>(Make<TFileAges>(true)));
}

// The members start at zero, so a vector of seven TValues describes an empty distribution and {}
// an empty interval. The defaulted comparison lets whole vectors be compared at once.
struct TValues
{
  int64_t Files = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;
  friend bool operator==(const TValues&, const TValues&) = default;
};

// GoogleTest finds this operator through the namespace of TValues, so it must stay beside the
// type; otherwise a failed comparison prints raw bytes in place of the numbers.
std::ostream& operator<<(std::ostream& pStream, const TValues& pValues)
{
  return pStream << "{" << pValues.Files << ", " << pValues.Size << ", " << pValues.Allocated << "}";
}

TValues ValuesOf(const Ref<IBasicSizeData>& pItem)
{
  return {pItem->GetFiles(), pItem->GetSize(), pItem->GetAllocated()};
}

// Copies the numbers of each interval in index order. The result is a snapshot: values taken
// before a change can be compared with the distribution after it.
std::vector<TValues> ValuesOf(const Ref<IFileAgeDistribution>& pDistribution)
{
  std::vector<TValues> lValues;
  for (const Ref<IBasicSizeData>& lItem : pDistribution->GetItems())
    lValues.push_back(ValuesOf(lItem));
  return lValues;
}

// Returns the message of a TException thrown by the action. An exception of another type passes
// through and fails the test, and a missing one gives a text that no expected message equals.
template <class TException>
QString MessageOf(const std::function<void()>& pAction)
{
  try {
    pAction();
  } catch (const TException& lError) {
    return lError.Message();
  }
  return QStringLiteral("no exception");
}

} // namespace

// Ages count in days from today's local midnight; an interval takes ages up to its bound.
TEST(FileAgeDistribution, AFileLandsInTheIntervalOfItsAgeFromLocalMidnight)
{
  struct TCase
  {
    const char* What;
    double DaysBefore; // before today's midnight; negative: later
    int Interval;
  };
  // A bound belongs to its own interval: 7 days gives interval 1, and one second more, 1/86400 of
  // a day, gives interval 2. Fractions are not rounded: 2.5 is above 1 and up to 7, so interval 1.
  // Negative ages, that is later dates, go to interval 0, and 3652 lies above 730 and so goes to
  // interval 6.
  const TCase cCases[] = {
      {"today, 00:00", 0, 0},
      {"today at noon", -0.5, 0},
      {"in two days (future)", -2, 0},
      {"yesterday, 00:00", 1, 0},
      {"a second before yesterday", 1 + 1.0 / 86400, 1},
      {"3 days ago", 3, 1},
      {"3 days ago at noon", 2.5, 1},
      {"exactly 7 days ago, 00:00", 7, 1},
      {"a second before that", 7 + 1.0 / 86400, 2},
      {"exactly 2 years ago, 00:00", 730, 5},
      {"10 years ago", 3652, 6},
  };
  for (const TCase& lCase : cCases) {
    // Each case gets its own distribution, so exactly one of the seven entries may differ from
    // zero.
    const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
    const TQivFileTime lDate = DaysBefore(lDistribution->Today(), lCase.DaysBefore);
    const auto lFile = Make<TAgeTestFile>(lDate, 100, 4096);
    // The file goes in twice: the first argument supplies the date, the last one the size data to
    // count. They can be different objects.
    lDistribution->AddFile(lFile, dtLastChange, lFile);
    std::vector<TValues> lExpected(7);
    lExpected[size_t(lCase.Interval)] = {1, 100, 4096};
    EXPECT_EQ(ValuesOf(lDistribution), lExpected) << lCase.What;
  }
}

TEST(FileAgeDistribution, AFileWithoutDateFallsIntoTheLastInterval)
{
  const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
  // A default TQivFileTime carries no date. The file is still counted, in the oldest interval, so
  // it is not missing from the totals.
  const auto lFile = Make<TAgeTestFile>(TQivFileTime(), 5, 8);
  lDistribution->AddFile(lFile, dtLastChange, lFile);
  EXPECT_EQ(ValuesOf(lDistribution->GetItem(6)), (TValues{1, 5, 8}));
  // The last label is built from the bound before it, 730, and not from its own bound 2147483647;
  // label 1 names both of its ends, 1 and 7.
  EXPECT_EQ(lDistribution->GetFileAges()->GetLabel(6), QStringLiteral("> 2 years"));
  EXPECT_EQ(lDistribution->GetFileAges()->GetLabel(1), QStringLiteral("1 day - 1 week"));
}

TEST(FileAgeDistribution, TheDateTypeChoosesTheDateAndSizeDataItsOwnFields)
{
  const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
  const TDateTime lToday = lDistribution->Today();
  // The three dates fall into three different intervals, so a mix-up of date types would show as a
  // count in the wrong entry.
  const auto lFile = Make<TAgeTestFile>(DaysBefore(lToday, 3), 10, 10); // changed: interval 1
  lFile->fAccessed = DaysBefore(lToday, 0);                             // interval 0
  lFile->fCreated = DaysBefore(lToday, 100);                            // interval 3
  lDistribution->AddFile(lFile, dtLastAccess, lFile);
  lDistribution->AddFile(lFile, dtLastChange, lFile);
  lDistribution->AddFile(lFile, dtCreation, lFile);
  // Size data given as such: its size, allocated space and file count.
  const auto lSizes = Make<TBasicSizeData>();
  lSizes->SetSize(7000);
  lSizes->SetAllocated(8192);
  lSizes->SetFiles(3);
  lDistribution->AddFile(lFile, dtCreation, lSizes);

  // Interval 3 holds the file by its creation date and the separate size data: 1 + 3 files, 10 +
  // 7000 bytes, 10 + 8192 allocated.
  EXPECT_EQ(ValuesOf(lDistribution), (std::vector<TValues>{{1, 10, 10}, {1, 10, 10}, {}, {4, 7010, 8202}, {}, {}, {}}));
  // A date type that AddFile does not take raises an error; it is not treated like a file without
  // a date.
  EXPECT_THROW(lDistribution->AddFile(lFile, dtNone, lFile), EUnknownEnumException);
  EXPECT_THROW(lDistribution->AddFile(lFile, dtLastSave, lFile), EUnknownEnumException);
}

TEST(FileAgeDistribution, SubtractingWhatWasAddedRestoresEveryEntry)
{
  const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
  const TDateTime lToday = lDistribution->Today();
  // The ages give intervals 0, 1, 3 and 6 with the sizes 1, 4, 41 and 4001, so entries that got
  // swapped would be noticed.
  for (double lDays : {0.0, 3.0, 40.0, 4000.0}) {
    const auto lFile = Make<TAgeTestFile>(DaysBefore(lToday, lDays), int64_t(lDays) + 1, 4096);
    lDistribution->AddFile(lFile, dtLastChange, lFile);
  }
  const std::vector<TValues> lBefore = ValuesOf(lDistribution);

  // The copy shares the intervals object but has entries of its own. With shared entries, the
  // addition below would double both sides and the subtraction would leave zeros.
  const Ref<IFileAgeDistribution> lOther = Make<TFileAgeDistribution>(Ref<IFileAgeDistribution>(lDistribution));
  EXPECT_EQ(lOther->GetFileAges(), lDistribution->GetFileAges()); // the same intervals object
  EXPECT_EQ(ValuesOf(lOther), lBefore);
  lDistribution->AddDistribution(lOther);
  // The 40-day file is in interval 3, above 30 and up to 182: twice 41 bytes and twice 4096
  // allocated.
  EXPECT_EQ(ValuesOf(lDistribution->GetItem(3)), (TValues{2, 82, 8192}));
  lDistribution->SubtractDistribution(lOther);
  EXPECT_EQ(ValuesOf(lDistribution), lBefore);
  // A null distribution adds nothing and raises no error.
  lDistribution->AddDistribution(nullptr);
  EXPECT_EQ(ValuesOf(lDistribution), lBefore);

  const Ref<IFileAgeDistribution> lAssigned = TFileAgeDistribution::Construct(Make<TFileAges>(true));
  lAssigned->Assign(lDistribution);
  EXPECT_EQ(ValuesOf(lAssigned), lBefore);
  // Construct answers null intervals with a null distribution, whereas SetFileAges refuses them
  // with an exception.
  EXPECT_EQ(TFileAgeDistribution::Construct(nullptr), nullptr);
}

TEST(FileAgeDistribution, ExchangingTheIntervalsChecksThemAndEmptiesTheDistribution)
{
  const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
  const auto lFile = Make<TAgeTestFile>(DaysBefore(lDistribution->Today(), 3), 1, 1);
  lDistribution->AddFile(lFile, dtLastChange, lFile);
  ASSERT_FALSE(lDistribution->IsEmpty());

  // Both refusals must come before any entry is dropped, as the checks after them expect the file
  // and all seven intervals to be still there.
  EXPECT_EQ(MessageOf<EInvalidArgumentValue>([&] { lDistribution->SetFileAges(nullptr); }),
            QStringLiteral("TFileAgeDistribution.SetFileAges: Given IFileAges is nil."));
  EXPECT_EQ(MessageOf<EInvalidArgumentValue>([&] { lDistribution->SetFileAges(Make<TFileAges>(false)); }),
            QStringLiteral("TFileAgeDistribution.SetFileAges: Count of given IFileAges is lower 1 (0), which is not "
                           "allowed."));
  EXPECT_FALSE(lDistribution->IsEmpty()); // refused: nothing changed
  EXPECT_EQ(lDistribution->GetCount(), 7);

  const auto lTwo = Make<TFileAges>(false);
  lTwo->SetAsString(QStringLiteral("10;100"));
  lDistribution->SetFileAges(lTwo);
  // Counts made for the old bounds cannot be assigned to the new ones, so the exchange empties the
  // distribution and files have to be added again.
  EXPECT_TRUE(lDistribution->IsEmpty());
  EXPECT_EQ(lDistribution->GetCount(), 2);
  EXPECT_EQ(lDistribution->GetFileAges(), Ref<IFileAges>(lTwo));
  lDistribution->AddFile(lFile, dtLastChange, lFile);
  // With the bounds 10 and 100 the file of 3 days moves from interval 1 to interval 0.
  EXPECT_EQ(ValuesOf(lDistribution), (std::vector<TValues>{{1, 1, 1}, {}}));
  // Valid indexes end at count - 1, so with two intervals index 2 is already out of range.
  EXPECT_THROW(lDistribution->GetItem(2), EArgumentOutOfRangeException);
  lDistribution->Reset();
  EXPECT_TRUE(lDistribution->IsEmpty());
}

TEST(FileAgeDistribution, AnEmptyDistributionWritesNoElement)
{
  const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
  QString lText;
  EXPECT_TRUE(WrittenElement(*lDistribution, cTag, &lText).isEmpty());
  EXPECT_FALSE(lText.contains(QStringLiteral("FileAgeDistribution")));
  // The root element shows that a document was written, so the missing element was left out and
  // did not get lost with the rest.
  EXPECT_TRUE(lText.contains(QStringLiteral("Root")));
}

TEST(FileAgeDistribution, TheElementHoldsDaysSizeAllocatedPerIntervalAndReadsBack)
{
  const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
  const TDateTime lToday = lDistribution->Today();
  const auto lRecent = Make<TAgeTestFile>(DaysBefore(lToday, 3), 100, 4096);
  // Both numbers exceed 32 bits (4294967295 at most), so a narrower type on the way to the text or
  // back would change them.
  const auto lOld = Make<TAgeTestFile>(DaysBefore(lToday, 4000), 5000000000, 5000003584);
  lDistribution->AddFile(lRecent, dtLastChange, lRecent);
  lDistribution->AddFile(lRecent, dtLastChange, lRecent);
  lDistribution->AddFile(lOld, dtLastChange, lOld);

  QString lText;
  const QXmlStreamAttributes lAttributes = WrittenElement(*lDistribution, cTag, &lText);
  QStringList lNames;
  QStringList lValues;
  for (const QXmlStreamAttribute& lAttribute : lAttributes) {
    lNames.append(lAttribute.qualifiedName().toString());
    lValues.append(lAttribute.value().toString());
  }
  QStringList lExpectedNames;
  QStringList lExpectedValues;
  // The bound is part of each attribute name, and the order is Days, Size, Allocated per interval.
  // The reader depends on that order, because sizes go to the interval that the preceding Days
  // attribute selected.
  for (const char* lBound : {"1", "7", "30", "182", "365", "730", "2147483647"})
    for (const char* lPrefix : {"Days_", "Size_", "Allocated_"})
      lExpectedNames.append(QString::fromUtf8(lPrefix) + QString::fromUtf8(lBound));
  // Intervals without files are written too, as zeros, so all seven bounds can be recovered.
  // Interval 1 holds the recent file twice: 2 files, 200 bytes, 8192 allocated.
  for (int lInterval = 0; lInterval < 7; ++lInterval)
    if (lInterval == 1)
      lExpectedValues << QStringLiteral("2") << QStringLiteral("200") << QStringLiteral("8192");
    else if (lInterval == 6)
      lExpectedValues << QStringLiteral("1") << QStringLiteral("5000000000") << QStringLiteral("5000003584");
    else
      lExpectedValues << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
  EXPECT_EQ(lNames, lExpectedNames);
  EXPECT_EQ(lValues, lExpectedValues);

  // The scan file reader takes the intervals from the element, then the values.
  const Ref<IFileAges> lAges = TFileAges::CreateFromXML(lAttributes);
  // The bounds have to be read first: the values can only be placed in intervals that exist
  // already.
  EXPECT_EQ(lAges->GetAsString(), QStringLiteral("1;7;30;182;365;730;2147483647"));
  const Ref<IFileAgeDistribution> lRead = TFileAgeDistribution::CreateFromXML(lAges, lAttributes);
  EXPECT_EQ(ValuesOf(lRead), ValuesOf(lDistribution));
}

TEST(FileAgeDistribution, ReadingAppliesSizesToTheIntervalOfThePrecedingDays)
{
  struct TCase
  {
    const char* What;
    QXmlStreamAttributes Attributes;
    int Interval;
    TValues Expected;
  };
  // The number after Days_ selects the interval, that of a size attribute does not count: Size_1
  // after Days_30 still goes to interval 2, and size_x is accepted. Letter case is ignored. A size
  // also fills the allocated space unless that was given before: 3 files with size 100 read as {3,
  // 100, 100}, but an earlier 40 stays 40. Bound 8 is above 7 and up to 30, hence interval 2.
  const TCase cCases[] = {
      {"size alone also sets the allocated space",
       XmlAttributes({{"Days_7", "3"}, {"Size_7", "100"}}),
       1,
       {3, 100, 100}},
      {"allocated space after the size",
       XmlAttributes({{"Days_30", "2"}, {"Size_30", "100"}, {"Allocated_30", "40"}}),
       2,
       {2, 100, 40}},
      {"allocated space before the size stays",
       XmlAttributes({{"Days_30", "2"}, {"Allocated_30", "40"}, {"Size_1", "9"}}),
       2,
       {2, 9, 40}},
      {"a bound between the intervals selects the next",
       XmlAttributes({{"Days_8", "4"}, {"Size_8", "1"}}),
       2,
       {4, 1, 1}},
      {"a bound beyond every interval selects the last",
       XmlAttributes({{"DAYS_9999999999", "1"}, {"size_x", "6"}}),
       6,
       {1, 6, 6}},
      {"other attributes are ignored", XmlAttributes({{"Name", "x"}, {"Days_1", "5"}, {"Other_1", "y"}}), 0, {5, 0, 0}},
  };
  for (const TCase& lCase : cCases) {
    const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
    lDistribution->ReadFromXML(lCase.Attributes);
    std::vector<TValues> lExpected(7);
    lExpected[size_t(lCase.Interval)] = lCase.Expected;
    EXPECT_EQ(ValuesOf(lDistribution), lExpected) << lCase.What;
    // The same from the bytes of the tag.
    const Ref<TFileAgeDistribution> lFromBytes = DefaultDistribution();
    WithRawAttributes(lCase.Attributes, [&](const TXMLRawAttributes& pRaw) { lFromBytes->ReadFromRawXML(pRaw); });
    EXPECT_EQ(ValuesOf(lFromBytes), lExpected) << lCase.What;
  }
}

TEST(FileAgeDistribution, ADamagedValueRaisesTheConversionErrorAndChangesNothing)
{
  // In order: a trailing letter, an empty value, an exponent, a bound that is no number, and a
  // number too large for 64 bits. The second and third begin with a valid Days_7, so a reader that
  // applied values as it went would leave 3 files behind.
  const QXmlStreamAttributes cDamaged[] = {
      XmlAttributes({{"Days_7", "3x"}}),
      XmlAttributes({{"Days_7", "3"}, {"Size_7", ""}}),
      XmlAttributes({{"Days_7", "3"}, {"Allocated_7", "1e5"}}),
      XmlAttributes({{"Days_seven", "3"}}),
      XmlAttributes({{"Days_7", "99999999999999999999"}}),
  };
  for (const QXmlStreamAttributes& lAttributes : cDamaged) {
    const Ref<TFileAgeDistribution> lDistribution = DefaultDistribution();
    // Interval 0 is filled first, so that unchanged can be told from emptied.
    lDistribution->ReadFromXML(XmlAttributes({{"Days_1", "1"}, {"Size_1", "2"}}));
    EXPECT_THROW(lDistribution->ReadFromXML(lAttributes), EConvertError)
        << lAttributes.first().value().toString().toStdString();
    EXPECT_EQ(ValuesOf(lDistribution->GetItem(0)), (TValues{1, 2, 2}));
    // Nothing of the damaged element may arrive here, not even its valid part.
    EXPECT_EQ(ValuesOf(lDistribution->GetItem(1)), (TValues{}));
    // The raw reader gets the same distribution, which works because the failed read before it
    // left the values alone.
    WithRawAttributes(lAttributes, [&](const TXMLRawAttributes& pRaw) {
      EXPECT_THROW(lDistribution->ReadFromRawXML(pRaw), EConvertError)
          << lAttributes.first().value().toString().toStdString();
    });
    EXPECT_EQ(ValuesOf(lDistribution->GetItem(0)), (TValues{1, 2, 2}));
    EXPECT_EQ(ValuesOf(lDistribution->GetItem(1)), (TValues{}));
  }
}
