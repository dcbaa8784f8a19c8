// The list of columns offered for comparing duplicates: the defaults, preselection,
// picker rows and what the list answers as the chosen columns.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "search/settings/Search.Duplicates.CompareColumns.h"

#include <functional>
#include <gtest/gtest.h>

// Checks the list of comparable columns through its public answers. A fresh list holds the
// unchecked defaults; preselection, picker rows and unchecking then change it, and
// GetSelectedColumnIDs tells which columns are chosen. In the middle test each case gets a new
// list, applies one change and compares both the choice and the number of entries. A picker row
// comes from AddPickerRow, whose index PickColumn needs. The last test covers the captions such a
// row offers and their way back to a column.
TEST(DuplicatesCompareColumns, DefaultsComeUncheckedWithTheirCaptions)
{
  const TDuplicatesCompareColumnList lList;
  // Stops the test on another size, because the fixed indices 0, 3 and 8 below need nine entries.
  ASSERT_EQ(lList.Entries().size(), 9);
  EXPECT_EQ(lList.Entries()[0].Column, TPatternTargetHelper::ToMetaData(ptaFileContent));
  EXPECT_EQ(lList.Entries()[3].Column, Own(vt_SimilarFilename));
  EXPECT_EQ(lList.Entries()[8].Column, TShellColumns::Media_Duration());
  for (const TDuplicatesCompareColumnList::TEntry& lEntry : lList.Entries()) {
    EXPECT_FALSE(lEntry.Checked);
    EXPECT_EQ(lEntry.Caption, TMetaDataHelper::GetCaption(lEntry.Column));
  }
  EXPECT_TRUE(lList.GetSelectedColumnIDs().isEmpty());
}

TEST(DuplicatesCompareColumns, SelectionAndPickerRowsGiveTheChosenColumns)
{
  const QString lSizeCaption = TMetaDataHelper::GetCaption(Own(vt_Size));
  const QString lOwnerCaption = TMetaDataHelper::GetCaption(Own(vt_Owner));
  struct TCase
  {
    const char* Name;
    std::function<void(TDuplicatesCompareColumnList&)> Change;
    TMetaDataArray Expected;
    // Counts rows, not choices: unchecked entries and a picker row without a column are included.
    qsizetype Entries;
  };
  const QList<TCase> lCases = {
      {"file contents preselected",
       [](TDuplicatesCompareColumnList& pList) {
         pList.SetSelectedShellColumnIDs({TPatternTargetHelper::ToMetaData(ptaFileContent)});
       },
       {TPatternTargetHelper::ToMetaData(ptaFileContent)},
       9},
      {"a column the defaults lack gets a checked entry of its own",
       [](TDuplicatesCompareColumnList& pList) {
         // Given as MD5, Name but expected as Name, MD5: the answer follows the order of the
         // entries. Name is one of the nine defaults, MD5 is added behind them, so 9 + 1 = 10
         // entries.
         pList.SetSelectedShellColumnIDs({Own(vt_MD5), Own(vt_Name)});
       },
       {Own(vt_Name), Own(vt_MD5)},
       10},
      {"a picker row closed without a pick gives nothing",
       [](TDuplicatesCompareColumnList& pList) {
         pList.SetSelectedShellColumnIDs({Own(vt_Size)});
         pList.AddPickerRow();
       },
       {Own(vt_Size)},
       10},
      {"picking twice in a row keeps the second column",
       [&](TDuplicatesCompareColumnList& pList) {
         const qsizetype lRow = pList.AddPickerRow();
         // The upper-case caption is accepted, so captions are found without regard to case.
         EXPECT_TRUE(pList.PickColumn(lRow, lSizeCaption.toUpper()));
         EXPECT_TRUE(pList.PickColumn(lRow, lOwnerCaption));
         // A caption that is not found leaves the row's earlier pick in place: the answer is still
         // Owner.
         EXPECT_FALSE(pList.PickColumn(lRow, QStringLiteral("no such column")));
       },
       {Own(vt_Owner)},
       10},
      {"every entry unchecked gives an empty choice",
       [](TDuplicatesCompareColumnList& pList) {
         pList.SetSelectedShellColumnIDs({Own(vt_Name), Own(vt_Size)});
         for (qsizetype i = 0; i < pList.Entries().size(); ++i)
           pList.SetChecked(i, false);
       },
       {},
       9},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TDuplicatesCompareColumnList lList;
    lCase.Change(lList);
    EXPECT_EQ(lList.GetSelectedColumnIDs(), lCase.Expected);
    EXPECT_EQ(lList.Entries().size(), lCase.Entries);
  }
  TDuplicatesCompareColumnList lWithMD5;
  lWithMD5.SetSelectedShellColumnIDs({Own(vt_MD5)});
  EXPECT_EQ(lWithMD5.Entries().last().Caption, QStringLiteral("MD5 Checksum"));
  EXPECT_TRUE(lWithMD5.Entries().last().Checked);
}

TEST(DuplicatesCompareColumns, APickerRowOffersEachKnownCaptionOnceAndFindsItsColumn)
{
  const QStringList lCaptions = TDuplicatesCompareColumnList::PickableCaptions();
  for (const TShellColumnId& lColumn : TDuplicatesCompareColumnList::DefaultColumns())
    EXPECT_TRUE(lCaptions.contains(TMetaDataHelper::GetCaption(lColumn)))
        << TMetaDataHelper::GetCanonicalName(lColumn).toStdString();
  EXPECT_TRUE(lCaptions.contains(TMetaDataHelper::GetCaption(Own(vt_Owner))));
  QStringList lSorted = lCaptions;
  lSorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(lCaptions, lSorted);
  for (const QString& lCaption : lCaptions) {
    // The caption is the only key ColumnOfCaption receives, so two columns sharing one could not
    // be told apart.
    EXPECT_EQ(lCaptions.count(lCaption), 1) << lCaption.toStdString();
    TShellColumnId lColumn;
    EXPECT_TRUE(TDuplicatesCompareColumnList::ColumnOfCaption(lCaption, lColumn)) << lCaption.toStdString();
  }
}
