// File-age intervals: defaults, labels, lookups, text form, assignment, colours, and the
// settings value of an interval list held by a settings object.
#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "classification/content/Qiv.SearchUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/time/Qiv.DateTime.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include <gtest/gtest.h>

// A settings object holding the three classification settings as the disk-space settings do.
class TClassificationSettings : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(IFileAges* FileAges READ FileAges WRITE SetFileAges)
  Q_PROPERTY(IFileTypeGroups* FileTypes READ FileTypes)
  Q_PROPERTY(IPatterns* Patterns READ Patterns)

public:
  // Checks the interval list on its own first: text form, labels, lookup of an age, colours, and
  // bounds taken from attribute names. Bounds come out ascending and without repeats however they
  // go in, which the text form makes visible. The settings object then offers intervals, type
  // groups and masks as Qt properties, is written to an XML store and read back into a second
  // object that starts from the defaults. Since the class with Q_OBJECT stands in a source file,
  // the .moc include at the end is needed to build it.
  IFileAges* FileAges() const { return fFileAges.get(); }
  void SetFileAges(IFileAges* pValue) { fFileAges = pValue; }
  // This property and the masks have no setter, so reading the settings has to fill the object
  // that is already held.
  IFileTypeGroups* FileTypes() const { return fFileTypes.get(); }
  IPatterns* Patterns() const { return fPatterns.get(); }

  // These references keep the objects alive whose raw pointers the property getters hand out.
  Ref<IFileAges> fFileAges = Make<TFileAges>(true);
  Ref<IFileTypeGroups> fFileTypes = Make<TStandardFileTypes>();
  Ref<IPatterns> fPatterns = Make<TPatternList>(false, ptyExclude, false);
};

namespace {

// Uses an interval list that starts empty as the plain sequence which EqualsTo and Assign take.
// For {} it stays empty, the input that Assign has to refuse.
Ref<IEnumerable<int64_t>> Values(std::initializer_list<int64_t> pValues)
{
  const auto lList = Make<TFileAges>(false);
  for (int64_t lValue : pValues)
    lList->Add(lValue);
  return lList;
}

} // namespace

TEST(FileAges, DefaultIntervalsAndTheirTextForm)
{
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  EXPECT_EQ(lAges->GetAsString(), QStringLiteral("1;7;30;182;365;730;2147483647"));
  EXPECT_EQ(Make<TFileAges>(false)->GetCount(), 0);
  EXPECT_TRUE(lAges->EqualsTo(Values({1, 7, 30, 182, 365, 730, 2147483647})));
  // Equality needs the same number of bounds as well as the same values; a list that is merely the
  // beginning of the other is not equal.
  EXPECT_FALSE(lAges->EqualsTo(Values({1, 7, 30, 182, 365, 730})));
  EXPECT_FALSE(lAges->EqualsTo(Values({2, 7, 30, 182, 365, 730, 2147483647})));
}

TEST(FileAges, LabelsOfTheDefaultIntervals)
{
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  // A label names the bound before its interval and its own: 30 and 182 give "1 month - 6 months".
  // The first has no bound before it, and the last shows only the one before.
  const QStringList cExpected{QStringLiteral("1 day"),
                              QStringLiteral("1 day - 1 week"),
                              QStringLiteral("1 week - 1 month"),
                              QStringLiteral("1 month - 6 months"),
                              QStringLiteral("6 months - 1 year"),
                              QStringLiteral("1 year - 2 years"),
                              QStringLiteral("> 2 years")};
  for (int i = 0; i < cExpected.size(); ++i)
    EXPECT_EQ(lAges->GetLabel(i), cExpected[i]) << i;
}

TEST(FileAges, MatchingIntervalOfAValue)
{
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  // An interval includes its own bound: 7 gives index 1 and 8 gives index 2. Values above the last
  // bound still go to the last interval, as INT64_MAX does.
  const std::pair<int64_t, int> cCases[] = {{8, 2}, {0, 0}, {1, 0}, {7, 1}, {3000, 6}, {INT64_MAX, 6}};
  for (const auto& [lValue, lIndex] : cCases)
    EXPECT_EQ(lAges->GetIndexOfMatchingInterval(lValue), lIndex) << lValue;
  // Without intervals there is no last one to fall back on, so the answer is -1, which must not be
  // used as an index.
  EXPECT_EQ(Make<TFileAges>(false)->GetIndexOfMatchingInterval(5), -1);
}

TEST(FileAges, TextAssignmentSkipsWhatIsNoNumberAndRefusesNothingParsable)
{
  const auto lAges = Make<TFileAges>(true);
  // The part that is no number is skipped and the rest sorted, so "7;x;1" becomes "1;7". Each
  // assignment replaces the earlier bounds, and quotes around a number are dropped.
  lAges->SetAsString(QStringLiteral("7;x;1"));
  EXPECT_EQ(lAges->GetAsString(), QStringLiteral("1;7"));
  lAges->SetAsString(QStringLiteral("\"30\";5"));
  EXPECT_EQ(lAges->GetAsString(), QStringLiteral("5;30"));
  // With no number at all the text is refused, where "7;x;1" only lost one part.
  EXPECT_THROW(lAges->SetAsString(QStringLiteral("a;b")), EInvalidArgumentValue);
}

TEST(FileAges, AssignMakesTheSetOfValuesEqual)
{
  const auto lAges = Make<TFileAges>(false);
  // The repeated 7 is kept once.
  lAges->Assign(Values({1, 7, 7}));
  EXPECT_EQ(lAges->GetAsString(), QStringLiteral("1;7"));
  lAges->Assign(Make<TFileAges>(true));
  EXPECT_TRUE(lAges->EqualsTo(Make<TFileAges>(true)));
  // Assigning an empty sequence is an error and no way to clear the list.
  EXPECT_THROW(lAges->Assign(Values({})), EInvalidArgumentValue);
  const auto lCopy = Make<TFileAges>(Values({30, 1}));
  EXPECT_EQ(lCopy->GetAsString(), QStringLiteral("1;30"));
}

TEST(FileAges, ColoursSpreadOverTheGradient)
{
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  EXPECT_EQ(lAges->GetColor(0), 0x00D000u);
  EXPECT_EQ(lAges->GetColor(1), 0x00D057u);
  EXPECT_EQ(lAges->GetColor(6), 0x0040E0u);
  // Caught by hand because the message with the index is checked as well; FAIL covers the case
  // that nothing is thrown. Index 7 is the first one past the seven intervals.
  try {
    lAges->GetColor(7);
    FAIL() << "no exception";
  } catch (const EListError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("List index out of bounds (7)"));
  }
}

TEST(FileAges, AgeFromNowOfAnInterval)
{
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  // Interval 1 has the bound 7, so the result is today's date, without the time, less 7 days. The
  // bound of interval 6 is far larger than today's day number, and the result is held at 0.
  EXPECT_DOUBLE_EQ(lAges->FileAgeFromNow(1), DateOf(Now()) - 7);
  EXPECT_DOUBLE_EQ(lAges->FileAgeFromNow(6), 0.0); // would be negative
}

TEST(FileAges, IntervalsFromTheAttributesOfAScanFileElement)
{
  QXmlStreamAttributes lAttributes;
  // Only names starting with Days_ supply bounds, in any letter case and counted once: Days_7,
  // days_1 and the second Days_7 give "1;7". The attribute values play no part.
  for (const char* lName : {"Days_7", "Size_7", "Allocated_7", "days_1", "Size_1", "Days_7"})
    lAttributes.append(QString::fromUtf8(lName), QStringLiteral("3"));
  EXPECT_EQ(TFileAges::CreateFromXML(lAttributes)->GetAsString(), QStringLiteral("1;7"));

  QXmlStreamAttributes lNone;
  lNone.append(QStringLiteral("Size_7"), QStringLiteral("3"));
  // No Days_ attribute at all is an invalid argument, while one whose bound is no number is a
  // conversion error; callers can tell the two apart by type.
  EXPECT_THROW(TFileAges::CreateFromXML(lNone), EInvalidArgumentValue);
  QXmlStreamAttributes lBad;
  lBad.append(QStringLiteral("Days_x"), QStringLiteral("3"));
  EXPECT_THROW(TFileAges::CreateFromXML(lBad), EConvertError);
}

TEST(FileAges, DateTypeCaptions)
{
  EXPECT_EQ(TFileAges::DateTypeToStr(dtLastChange), QStringLiteral("Last Modified Date"));
  // dtNone has an empty caption and raises no error.
  EXPECT_EQ(TFileAges::DateTypeToStr(dtNone), QString());
}

TEST(ClassificationSettings, TheThreeSettingsRoundTripThroughTheSettingsFile)
{
  const Ref<TClassificationSettings> lWritten = Make<TClassificationSettings>();
  // All three settings are moved away from their defaults, because the object read into starts
  // with the defaults and would otherwise look right without any reading.
  lWritten->fFileAges->SetAsString(QStringLiteral("2;14;60"));
  lWritten->fFileTypes->AddNewGroup(
      Make<TFileTypeGroup>(QStringLiteral("Mine"), QStringLiteral("*.mine"), QStringLiteral("d"), QString()));
  lWritten->fPatterns->AddStrings(QStringLiteral("*.tmp;(+)/keep/"), ptyExclude);

  const auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Settings"), false, false, 0, true);
  WriteObjectOptions(lWritten.get(), lStore.get(), QString());
  const QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  EXPECT_TRUE(lXML.contains(QStringLiteral("<AsString>2;14;60</AsString>"))) << qPrintable(lXML.left(300));

  const Ref<TClassificationSettings> lRead = Make<TClassificationSettings>();
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), lStore.get(), QString()));
  EXPECT_TRUE(lRead->fFileAges->EqualsTo(lWritten->fFileAges));
  // 18 standard groups and the added one. Reading replaces the groups; appending them to the
  // defaults would give 37.
  EXPECT_EQ(lRead->fFileTypes->GetCount(), 19);
  EXPECT_TRUE(lRead->fFileTypes->GetGroupByCaption(QStringLiteral("Mine")));
  EXPECT_TRUE(lRead->fPatterns->Equal(lWritten->fPatterns, false));
  EXPECT_FALSE(lRead->fPatterns->Matches(QStringLiteral("/x/a.tmp")));
}

TEST(TextFileExtensions, StartsWithTheTextGroupsMasksAndCanBeReplaced)
{
  EXPECT_EQ(TextFileExtensions(), QStringLiteral("*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st;*.csv;*.xml;"));
  // The extensions are shared by the whole program, so the default is put back at the end;
  // otherwise later tests would see only "*.md".
  SetTextFileExtensions(QStringLiteral("*.md"));
  EXPECT_EQ(TextFileExtensions(), QStringLiteral("*.md"));
  SetTextFileExtensions(DefaultTextFileExtensions());
}

#include "TestFileAges.moc"
