/*
 * Pins the default column set of TColumns, its re-initialization and its round trip through an XML
 * options store. The default cases compare a fresh object, medium by medium, with literal
 * expectations. The storage cases write one object into a store from NewStore and read it into a
 * second fresh object, so a value that never reached the store shows up as a default. The writer
 * version recorded in between decides whether text widths are converted or the section is refused.
 * The tests share no objects, so their order does not matter.
 */
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "settings/Korvalin.Options.Columns.h"
#include "tests/support/OptionsStoreSupport.h"

#include <gtest/gtest.h>

namespace {

// Expected sets are written as this full set minus exceptions. VisibleMedia walks up to
// MediaTypeCount instead, so a visible medium missing from this list makes the comparison fail.
constexpr TMediaTypes cAll{cmScreen, cmExcel, cmText,    cmPrinter, cmHTML,  cmCSV,
                           cmXML,    cmMail,  cmTouchUI, cmPDF,     cmSQLite};

// Collapses the visible flags of one column into a set that can be compared in one step. The loop
// needs media values that run from 0 without gaps, and a settings item for each of them, because
// the result of GetItem is dereferenced directly.
TMediaTypes VisibleMedia(const Ref<IColumn>& pColumn)
{
  TMediaTypes lVisible;
  for (int i = 0; i < MediaTypeCount; ++i)
    if (pColumn->GetMedia()->GetItem(static_cast<TMediaType>(i))->GetVisible())
      lVisible.Include(static_cast<TMediaType>(i));
  return lVisible;
}

TEST(MainColumns, DefaultColumnsInOrderWithTheirMedia)
{
  // The position of a row is part of the expectation: it is both the index in GetColumnIds and the
  // order in the Excel medium. vt_Size stands in the third row, so its Excel order must be 2.
  struct TCase
  {
    TShellColumnId Column;
    TMediaTypes Visible;
  } lCases[] = {
      {Own(vt_Name), cAll - TMediaTypes{cmExcel, cmText, cmCSV}},
      {Own(vt_DisplayPath), cAll - TMediaTypes{cmScreen, cmPrinter, cmHTML, cmTouchUI, cmPDF}},
      {Own(vt_Size), cAll},
      {Own(vt_Allocated), cAll},
      {Own(vt_Files), cAll},
      {Own(vt_Folders), cAll - TMediaTypes{cmSQLite}},
      {Own(vt_SizeChange), {}},
      {Own(vt_SizeChangePercent), {}},
      {Own(vt_Percent), cAll - TMediaTypes{cmXML, cmSQLite}},
      {Own(vt_LastChange), cAll},
      {Own(vt_LastAccess), cAll},
      {Own(vt_CompressionRate), {}},
      {Own(vt_Owner), {cmScreen, cmTouchUI, cmXML, cmSQLite}},
      {Own(vt_Permissions), {}},
      {Own(vt_InheritPermissions), {}},
      {Own(vt_OwnPermissions), {}},
      {Own(vt_Attributes), {cmXML, cmSQLite}},
      {Own(vt_FileType), {}},
      {Own(vt_CreationDate), {cmXML, cmSQLite}},
      {Own(vt_DisplayPathWithoutName), {}},
      {Own(vt_Cost), {}},
      {Own(vt_Version), {}},
      {Own(vt_OfficeAuthor), {}},
      {Own(vt_MD5), {}},
      {Own(vt_SHA256), {}},
      {Own(vt_Extension), {}},
      {Own(vt_PathLength), {}},
      {Own(vt_ADS), {}},
      {TShellColumnId(TShellColumns::Fmt_Volume, 2), {}},
      {Own(vt_Description), {}},
  };
  const Ref<TColumns> lColumns = Make<TColumns>();
  const TMetaDataArray lIds = lColumns->GetColumnIds();
  // Must stop the test on a mismatch, because the loop indexes lCases with positions taken from
  // lIds.
  ASSERT_EQ(lIds.size(), int(std::size(lCases)));
  for (qsizetype i = 0; i < lIds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lIds.at(i), lCases[i].Column);
    const Ref<IColumn> lColumn = lColumns->GetColumn(lIds.at(i));
    EXPECT_EQ(VisibleMedia(lColumn).Bits(), lCases[i].Visible.Bits());
    EXPECT_EQ(lColumn->GetMedia()->GetItem(cmExcel)->GetOrder(), i);
    EXPECT_FALSE(lColumn->GetSanitizeWhenHidden()); // defaults survive clean-up
  }
  EXPECT_EQ(lColumns->GetHiddenAtStartup(), (TMetaDataArray{Own(vt_SizeChange), Own(vt_SizeChangePercent)}));

  // The printer width of the name column is its plain width, plus 22 where letter paper is used.
  const int32_t lPlain = TViewTypeHelper::GetDefaultWidth(vt_Name);
  EXPECT_EQ(lColumns->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmPrinter)->GetWidth(),
            lPlain + (TSystem::CurrentLocaleIsMetric() ? 0 : 22));
  // The control for the check above: this column gets its plain default in both locales.
  EXPECT_EQ(lColumns->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmPrinter)->GetWidth(),
            TViewTypeHelper::GetDefaultWidth(vt_Size));
}

// Marks the set twice, by a width of 1 and by an extra column, and checks which marks survive.
// Without force both stay and the count is 30 + 1 = 31; with force both are gone and the count is
// 30 again.
TEST(MainColumns, InitializeWithoutForceKeepsAFilledSet)
{
  const Ref<TColumns> lColumns = Make<TColumns>();
  const Ref<IColumn> lSize = lColumns->GetColumn(Own(vt_Size));
  lSize->GetMedia()->GetItem(cmScreen)->SetWidth(1);
  lColumns->AddColumn(TShellColumnId(TShellColumns::Fmt_Volume, 3), TMediaTypes());
  lColumns->Initialize(false);
  EXPECT_EQ(lColumns->GetCount(), 31);
  // Compares the references: the column must be the same object, so a reference held from before
  // stays connected to the set.
  EXPECT_EQ(lColumns->GetColumn(Own(vt_Size)), lSize);
  EXPECT_EQ(lSize->GetMedia()->GetItem(cmScreen)->GetWidth(), 1);

  lColumns->Initialize(true);
  EXPECT_EQ(lColumns->GetCount(), 30);
  EXPECT_EQ(lColumns->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen)->GetWidth(),
            TViewTypeHelper::GetDefaultWidth(vt_Size));
}

TEST(MainColumns, OldFilesGetTextWidthsInCharacters)
{
  // Files before 7.1.0.0 stored text widths in pixels. A file that records no version
  // counts as such; a versioned 7.0 file is two major versions behind this program and is
  // not read at all.
  struct TCase
  {
    double Version; // 0: the file records none
    int32_t StoredTextWidth;
    bool Read;
    int32_t ExpectedTextWidth;
  } lCases[] = {
      {0, 160, true, 20},
      {0, 80, true, 80}, // not more than 80: left alone
      {8.0, 160, true, 160},
      {7.09, 160, false, TViewTypeHelper::GetDefaultWidth(vt_Size) / 8},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Version);
    SCOPED_TRACE(lCase.StoredTextWidth);
    const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    const Ref<TColumns> lWritten = Make<TColumns>();
    // With 160 stored, the text width becomes 160 / 8 = 20 and the CSV width 168 / 8 = 21. The
    // HTML width 161 is above 80 as well but belongs to no text medium, so it has to come back
    // unchanged.
    lWritten->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmText)->SetWidth(lCase.StoredTextWidth);
    lWritten->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmCSV)->SetWidth(lCase.StoredTextWidth + 8);
    lWritten->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmHTML)->SetWidth(161);
    lWritten->WriteProperties(lStore.get(), QStringLiteral("Columns"));
    if (lCase.Version > 0)
      SetWriterVersion(lStore.get(), lCase.Version);

    const Ref<TColumns> lRead = Make<TColumns>();
    EXPECT_EQ(lRead->ReadProperties(lStore.get(), QStringLiteral("Columns")), lCase.Read);
    // Checked before the refused case is left, because a refused read must leave the defaults of
    // the fresh object in place.
    EXPECT_EQ(lRead->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmText)->GetWidth(), lCase.ExpectedTextWidth);
    if (!lCase.Read)
      continue;
    // The expectation for the CSV width follows the text width of the size column. In the row with
    // 80 the CSV width is 88, above the limit, and is still expected unchanged.
    const bool lRepaired = lCase.ExpectedTextWidth != lCase.StoredTextWidth;
    EXPECT_EQ(lRead->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmCSV)->GetWidth(),
              lRepaired ? (lCase.StoredTextWidth + 8) / 8 : lCase.StoredTextWidth + 8);
    EXPECT_EQ(lRead->GetColumn(Own(vt_Name))->GetMedia()->GetItem(cmHTML)->GetWidth(), 161);
  }
}

TEST(MainColumns, HiddenAtStartupAndMissingSection)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TColumns> lWritten = Make<TColumns>();
  lWritten->ShowSizeChangeColumns(TMediaTypes{cmScreen, cmExcel});
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Columns"));
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Columns"), coNever));
  EXPECT_EQ(lStore->ReadObjectType(), QStringLiteral("TColumns"));
  // The store keeps a current section, so it is moved back out before the section is looked up
  // again by name.
  lStore->MoveToFirstLevelSection();

  const Ref<TColumns> lRead = Make<TColumns>();
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Columns")));
  for (TViewType lViewType : {vt_SizeChange, vt_SizeChangePercent}) {
    const Ref<IColumn> lColumn = lRead->GetColumn(Own(lViewType));
    EXPECT_FALSE(lColumn->GetMedia()->GetItem(cmScreen)->GetVisible());
    EXPECT_TRUE(lColumn->GetMedia()->GetItem(cmExcel)->GetVisible());
  }
  EXPECT_FALSE(lRead->ReadProperties(lStore.get(), QStringLiteral("Nothing")));
  // A failed read must also leave the store where it was, or the next reader would start in the
  // wrong section.
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
}

} // namespace
