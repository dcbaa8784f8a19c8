// The running totals of a search and their summary text.
#include "core/base/Qiv.Exceptions.h"
#include "presenters/viewmodels/Qiv.ViewModels.SearchSummary.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// 1 MB is 2^20 = 1,048,576 bytes. The int64_t operand makes every product with it 64 bits wide,
// like the sizes the summary takes.
constexpr int64_t MB = int64_t(1) << 20;

const QUuid cSearchID{0x2C357C1D, 0x31EF, 0x488B, 0x96, 0xB3, 0xFE, 0xF7, 0x48, 0xD3, 0x31, 0x9A};

// English separators for every test here.
class SearchSummary : public ::testing::Test
{
protected:
  // Each test gets a new summary, so its totals start at zero and no test depends on what another
  // one added.
  void SetUp() override
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fSummary = Make<TSearchResultSummary>(cSearchID);
  }
  // The default locale belongs to the whole process. Without this step the English or German
  // locale set here would reach tests that run later.
  void TearDown() override { QLocale::setDefault(fSaved); }

  Ref<ISearchResultSummary> fSummary;

private:
  // A default-constructed QLocale copies the default locale of that moment. The fixture is
  // constructed before SetUp runs, so this holds the locale from before the change to English.
  QLocale fSaved;
};

TEST_F(SearchSummary, StartsEmptyWithItsSearchID)
{
  EXPECT_EQ(fSummary->GetSearchID(), cSearchID);
  for (TMarkState lState : {ms_All, ms_Checked, ms_Selected}) {
    EXPECT_EQ(fSummary->NumberOfItems(lState), 0);
    EXPECT_EQ(fSummary->SizeOfItems(lState), 0);
  }
}

// The amounts differ between the states, so a change booked to the wrong state shows up in the
// checks. Negative changes subtract: 4 - 1 leaves 3 checked items and 400 - 100 leaves a size of
// 300.
TEST_F(SearchSummary, EachMarkStateKeepsItsOwnTotals)
{
  fSummary->ChangeNumberOfItems(ms_All, 10);
  fSummary->ChangeSizeOfItems(ms_All, 1000);
  fSummary->ChangeNumberOfItems(ms_Checked, 4);
  fSummary->ChangeSizeOfItems(ms_Checked, 400);
  fSummary->ChangeNumberOfItems(ms_Selected, 2);
  fSummary->ChangeSizeOfItems(ms_Selected, 20);
  fSummary->ChangeNumberOfItems(ms_Checked, -1);
  fSummary->ChangeSizeOfItems(ms_Checked, -100);
  // States without totals are ignored.
  fSummary->ChangeNumberOfItems(ms_UnChecked, 99);
  fSummary->ChangeSizeOfItems(ms_UnSpecified, 99);

  EXPECT_EQ(fSummary->NumberOfItems(ms_All), 10);
  EXPECT_EQ(fSummary->SizeOfItems(ms_All), 1000);
  EXPECT_EQ(fSummary->NumberOfItems(ms_Checked), 3);
  EXPECT_EQ(fSummary->SizeOfItems(ms_Checked), 300);
  EXPECT_EQ(fSummary->NumberOfItems(ms_Selected), 2);
  EXPECT_EQ(fSummary->SizeOfItems(ms_Selected), 20);
}

// Reading is stricter than changing: a change for a state without totals passes silently, while
// asking for its number, size or text raises ENotImplemented.
TEST_F(SearchSummary, OtherMarkStatesAreNotImplemented)
{
  for (TMarkState lState : {ms_UnChecked, ms_UnSelected, ms_UnSpecified}) {
    // The failure line is reached only if the call returns. ADD_FAILURE records the failure
    // without leaving the test, so the remaining calls and states are still tried.
    try {
      fSummary->NumberOfItems(lState);
      ADD_FAILURE() << "NumberOfItems raised nothing";
    } catch (const ENotImplemented& lError) {
      EXPECT_EQ(lError.Message(),
                QStringLiteral("TSearchResultSummary.NumberOfItems not implemented for this mark state."));
    }
    try {
      fSummary->SizeOfItems(lState);
      ADD_FAILURE() << "SizeOfItems raised nothing";
    } catch (const ENotImplemented& lError) {
      EXPECT_EQ(lError.Message(),
                QStringLiteral("TSearchResultSummary.SizeOfItems not implemented for this mark state."));
    }
    // The summary text asks for the size first.
    try {
      fSummary->GetSummaryText(
          TSummaryFormatOptions::Create(lState, ffFilesAndFolders, false, TSizeFormat::Default(), QString()));
      ADD_FAILURE() << "GetSummaryText raised nothing";
    } catch (const ENotImplemented& lError) {
      // The options leave the size out of the text, yet the message names SizeOfItems. The size is
      // therefore read even when it isn't shown, and reading the count first would change this
      // message.
      EXPECT_EQ(lError.Message(),
                QStringLiteral("TSearchResultSummary.SizeOfItems not implemented for this mark state."));
    }
  }
}

TEST_F(SearchSummary, TextsByMarkStateAndContext)
{
  // 1234 is large enough to need a group separator, so each expected text also checks the number
  // format.
  for (TMarkState lState : {ms_All, ms_Checked, ms_Selected})
    fSummary->ChangeNumberOfItems(lState, 1234);
  struct TCase
  {
    TMarkState MarkState;
    TFilesFolders Context;
    const char* Expected;
  };
  const TCase lCases[] = {
      {ms_All, ffFilesOnly, "1,234 files found"},
      {ms_All, ffFoldersOnly, "1,234 folders found"},
      {ms_All, ffFilesAndFolders, "1,234 objects found"},
      {ms_Checked, ffFilesOnly, "1,234 files checked"},
      {ms_Checked, ffFoldersOnly, "1,234 folders checked"},
      {ms_Checked, ffFilesAndFolders, "1,234 objects checked"},
      {ms_Selected, ffFilesOnly, "1,234 files selected"},
      {ms_Selected, ffFoldersOnly, "1,234 folders selected"},
      {ms_Selected, ffFilesAndFolders, "1,234 objects selected"},
  };
  // The expected text is streamed into the failure message to tell which row of the table failed.
  for (const TCase& lCase : lCases)
    EXPECT_EQ(fSummary->GetSummaryText(TSummaryFormatOptions::Create(lCase.MarkState, lCase.Context, false,
                                                                     TSizeFormat::Default(), QString())),
              QString::fromLatin1(lCase.Expected))
        << lCase.Expected;
}

TEST_F(SearchSummary, TitleAndSize)
{
  fSummary->ChangeNumberOfItems(ms_Checked, 1234);
  // 12 * 1,048,576 + 524,288 = 13,107,200 bytes, which is exactly 12.5 MB, so the expected text
  // doesn't depend on rounding.
  fSummary->ChangeSizeOfItems(ms_Checked, 12 * MB + MB / 2);
  const TSizeFormat lFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
  EXPECT_EQ(fSummary->GetSummaryText(
                TSummaryFormatOptions::Create(ms_Checked, ffFilesAndFolders, true, lFormat, QStringLiteral("Result"))),
            QStringLiteral("Result: 1,234 objects checked (12.5 MB)"));
  // Without a title the text starts with the count; without the size it has no parenthesis.
  EXPECT_EQ(
      fSummary->GetSummaryText(TSummaryFormatOptions::Create(ms_Checked, ffFilesAndFolders, false, lFormat, QString())),
      QStringLiteral("1,234 objects checked"));
  // Nothing was added for ms_All in this test. Zero totals are still written out, and a null title
  // adds no colon.
  EXPECT_EQ(fSummary->GetSummaryText(TSummaryFormatOptions::Create(ms_All, ffFilesOnly, true, lFormat, QString())),
            QStringLiteral("0 files found (0 Bytes)"));
}

TEST_F(SearchSummary, CountsFollowTheLocale)
{
  // The summary was made in SetUp under the English locale. The German separators below show that
  // the locale is looked up when the text is built, not when the summary is created.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  fSummary->ChangeNumberOfItems(ms_All, 1234567);
  EXPECT_EQ(fSummary->GetSummaryText(
                TSummaryFormatOptions::Create(ms_All, ffFilesOnly, false, TSizeFormat::Default(), QString())),
            QStringLiteral("1.234.567 files found"));
}

} // namespace
