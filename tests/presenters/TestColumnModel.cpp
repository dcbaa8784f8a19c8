/*
 * Checks the column model from the inside out: the settings of one medium, the collection that
 * holds one such object per medium, the column that combines an id with a collection, and the
 * storing of all three. Collections and columns hand out live objects, so a change made through a
 * getter alters the owner, while copying, cloning and assigning carry values over. Stored media
 * items are matched by position and not by medium, so writer and reader need the same media in the
 * same order. Reading and writing move a cursor in the options store, which has to be back at the
 * root before the next section is looked up.
 */
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "tests/support/OptionsStoreSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The other fields keep their defaults, so a test sees the effect of width and visibility alone.
TColumnInfo InfoOfWidth(uint32_t pWidth, bool pVisible)
{
  TColumnInfo lInfo;
  lInfo.fWidth = pWidth;
  lInfo.fVisibleByDefault = pVisible;
  return lInfo;
}

// An empty media set stands for all media. Printer and PDF get twice the given width, so 150
// becomes 300 there.
TEST(ColumnSettings, WidthsPerMediumAndScaling)
{
  const Ref<TColumnInfoCollection> lMedia = Make<TColumnInfoCollection>(InfoOfWidth(150, true), TMediaTypes());
  ASSERT_EQ(lMedia->GetCount(), MediaTypeCount);
  // The cast relies on the media being numbered from 0 without gaps.
  for (int i = 0; i < MediaTypeCount; ++i) {
    const auto lMedium = static_cast<TMediaType>(i);
    const Ref<IColumnSettings> lSettings = lMedia->GetItem(lMedium);
    EXPECT_EQ(lSettings->GetWidth(), lMedium == cmPrinter || lMedium == cmPDF ? 300 : 150) << i;
    EXPECT_TRUE(lSettings->GetVisible());
    EXPECT_EQ(lSettings->GetOrder(), 0);
    EXPECT_FALSE(lSettings->GetFixed());
  }

  // The scaled width is the stored width times PPI divided by 96. 101 at 120 gives 126.25 and
  // becomes 126; 10 at 120 gives 12.5 and 3 at 144 gives 4.5, and both go to the even neighbour,
  // 12 and 4.
  struct TCase
  {
    int32_t Stored, PPI, Scaled;
  } lCases[] = {{100, 144, 150}, {100, 96, 100}, {101, 120, 126}, {10, 120, 12}, {3, 144, 4}, {5, 120, 6}};
  for (const TCase& lCase : lCases) {
    const Ref<TColumnSettings> lSettings = Make<TColumnSettings>();
    lSettings->SetWidth(lCase.Stored);
    EXPECT_EQ(lSettings->GetScaledWidth(lCase.PPI), lCase.Scaled) << lCase.Stored << "@" << lCase.PPI;
  }
  const Ref<TColumnSettings> lSettings = Make<TColumnSettings>();
  // The reverse way: 150 * 96 / 144 = 100 is stored, so the stored width does not depend on the
  // screen. At 96 PPI the value passes unchanged.
  lSettings->SetScaledWidth(150, 144);
  EXPECT_EQ(lSettings->GetWidth(), 100);
  lSettings->SetScaledWidth(77, 96);
  EXPECT_EQ(lSettings->GetWidth(), 77);
  // Half values round to even: 3 * 96 / 64 = 4.5 gives 4.
  lSettings->SetScaledWidth(3, 64);
  EXPECT_EQ(lSettings->GetWidth(), 4);
}

// A collection answers for the media it was made with. Asking for another one or adding one twice
// is an error, and the failed call leaves the count as it was.
TEST(ColumnInfoCollection, SupportedMediaAndErrors)
{
  const Ref<TColumnInfoCollection> lScreenOnly =
      Make<TColumnInfoCollection>(InfoOfWidth(80, false), TMediaTypes{cmScreen});
  EXPECT_EQ(lScreenOnly->GetCount(), 1);
  EXPECT_THROW(lScreenOnly->GetItem(cmExcel), EInvalidArgumentValue);
  EXPECT_THROW(lScreenOnly->GetItem(cmTouchUI), EInvalidArgumentValue);
  EXPECT_THROW(lScreenOnly->AddMediaType(cmScreen), EListError);
  EXPECT_EQ(lScreenOnly->GetCount(), 1);
  lScreenOnly->AddMediaType(cmExcel);
  // A medium added later starts with the default width of 100 and hidden; it does not take over
  // the 80 of the screen.
  EXPECT_EQ(lScreenOnly->GetItem(cmExcel)->GetWidth(), 100);
  EXPECT_FALSE(lScreenOnly->IsAnyVisible());
  lScreenOnly->GetItem(cmExcel)->SetVisible(true);
  // One visible medium is enough, even though the screen is still hidden.
  EXPECT_TRUE(lScreenOnly->IsAnyVisible());

  // Assign makes deep copies.
  const Ref<TColumnInfoCollection> lCopy = Make<TColumnInfoCollection>(Ref<IColumnInfoCollection>(lScreenOnly));
  lCopy->GetItem(cmExcel)->SetWidth(5);
  EXPECT_EQ(lScreenOnly->GetItem(cmExcel)->GetWidth(), 100);
  EXPECT_EQ(lCopy->GetCount(), 2);
}

// Only the name column is fixed, and only on screen. If the screen is not among the media, as with
// Excel alone, nothing is fixed.
TEST(Column, FixedNameColumnPlaceholderAndSharing)
{
  struct TCase
  {
    TShellColumnId Id;
    TMediaTypes Media;
    bool FixedOnScreen;
  } lCases[] = {
      {Own(vt_Name), {}, true},
      {Own(vt_Name), {cmExcel}, false},
      {Own(vt_Name), {cmScreen, cmPrinter}, true},
      {Own(vt_Size), {}, false},
  };
  for (const TCase& lCase : lCases) {
    const Ref<TColumn> lColumn = Make<TColumn>(lCase.Id, lCase.Media);
    const Ref<IEnumerator<TPair<TMediaType, Ref<IColumnSettings>>>> lPairs = lColumn->GetMedia()->GetEnumerator();
    // The enumerator starts before the first pair, so MoveNext has to succeed before GetCurrent is
    // called.
    while (lPairs->MoveNext()) {
      const auto lPair = lPairs->GetCurrent();
      EXPECT_EQ(lPair.Value->GetFixed(), lCase.FixedOnScreen && lPair.Key == cmScreen) << int(lPair.Key);
    }
  }
  const Ref<TColumn> lSize = Make<TColumn>(Own(vt_Size), TMediaTypes());
  EXPECT_EQ(lSize->GetAlignment(), TViewTypeHelper::GetAlignment(vt_Size));
  EXPECT_EQ(lSize->GetMedia()->GetItem(cmScreen)->GetWidth(), TViewTypeHelper::GetDefaultWidth(vt_Size));

  // A column made from media alone is a placeholder for reading into. It carries the id of the
  // name column but not its fixed flag.
  const Ref<TColumn> lPlaceholder = Make<TColumn>(TMediaTypes());
  EXPECT_EQ(lPlaceholder->GetMetaData(), Own(vt_Name));
  EXPECT_FALSE(lPlaceholder->GetMedia()->GetItem(cmScreen)->GetFixed());
  EXPECT_EQ(lPlaceholder->GetMedia()->GetCount(), MediaTypeCount);

  // Live objects change the column; a clone does not.
  lSize->GetMedia()->GetItem(cmScreen)->SetWidth(42);
  // The clone is taken while the width is 42. The later change to 43 reaches the column and leaves
  // the clone alone.
  const Ref<IColumn> lClone = lSize->Clone();
  lSize->GetMedia()->GetItem(cmScreen)->SetWidth(43);
  EXPECT_EQ(lSize->GetMedia()->GetItem(cmScreen)->GetWidth(), 43);
  EXPECT_EQ(lClone->GetMedia()->GetItem(cmScreen)->GetWidth(), 42);

  // Assign keeps the media object of the target.
  const Ref<IColumnInfoCollection> lTargetMedia = lPlaceholder->GetMedia();
  // Values are copied into the existing media object, so a caller that fetched it earlier goes on
  // seeing the column's current state.
  lPlaceholder->Assign(lSize);
  EXPECT_EQ(lPlaceholder->GetMedia(), lTargetMedia);
  EXPECT_EQ(lPlaceholder->GetMetaData(), Own(vt_Size));
  EXPECT_EQ(lPlaceholder->GetMedia()->GetItem(cmScreen)->GetWidth(), 43);
}

// Translates between view types and the tags of stored columns. Some tags differ from the
// identifier, such as "CurrentData" for vt_CurrentDate, and must be kept letter for letter for
// stored settings to be found. A column without such a tag raises an error.
TEST(Column, XMLTagNames)
{
  EXPECT_EQ(TColumn::MetaDataToXMLTagName(Own(vt_CurrentDate)), QStringLiteral("CurrentData"));
  EXPECT_EQ(TColumn::MetaDataToXMLTagName(Own(vt_FilesChange)), QStringLiteral("FileChange"));
  EXPECT_THROW(TColumn::MetaDataToXMLTagName(Own(vt_Size)), EInvalidArgumentValue);
  EXPECT_THROW(TColumn::MetaDataToXMLTagName(TShellColumnId(ExtensionColumnsFormatId, 1)), EInvalidArgumentValue);

  struct TCase
  {
    const char* Tag;
    bool Found;
    TShellColumnId Expected;
  } lCases[] = {
      {"pathwithoutname", true, Own(vt_DisplayPathWithoutName)},
      {"COMPRESSION", true, Own(vt_CompressionRate)},
      {"CurrentData", true, Own(vt_CurrentDate)},
      {"Title", false, Own(vt_Name)},
      {"SizeChange", false, Own(vt_Name)},
      {"Nothing", false, Own(vt_Name)},
  };
  for (const TCase& lCase : lCases) {
    // Starts as size so that a miss is visible: a failed lookup returns false and also sets the id
    // to the name column. Upper and lower case make no difference to the lookup.
    TShellColumnId lId = Own(vt_Size);
    EXPECT_EQ(TColumn::GetViewTypeByXMLTagName(QString::fromLatin1(lCase.Tag), lId), lCase.Found) << lCase.Tag;
    EXPECT_EQ(lId, lCase.Expected) << lCase.Tag;
  }
}

// The suffix comes from DefaultViewTypeForPercent at the time of the call. With size as reference,
// the percent column reads as its caption followed by the size caption in brackets, and the
// allocated column stays without one.
TEST(Column, RelativeColumnsNameTheirReferenceColumn)
{
  auto lSettings = std::make_shared<TModelSettings>();
  lSettings->DefaultViewTypeForPercent = Own(vt_Size);
  TModelSettings::SetCurrent(lSettings);
  const QString lSize = TMetaDataHelper::GetCaption(Own(vt_Size));
  for (TViewType lRelative : {vt_Percent, vt_SizeChange, vt_SizeChangePercent})
    EXPECT_EQ(Make<TColumn>(Own(lRelative), TMediaTypes())->GetCaption(),
              TMetaDataHelper::GetCaption(Own(lRelative)) + QStringLiteral(" (") + lSize + QStringLiteral(")"));
  EXPECT_EQ(Make<TColumn>(Own(vt_Allocated), TMediaTypes())->GetCaption(),
            TMetaDataHelper::GetCaption(Own(vt_Allocated)));
  // There is no fixture to restore the settings, so the test clears them itself. The checks below
  // work on the id and need none.
  TModelSettings::SetCurrent(nullptr);

  EXPECT_TRUE(TColumn::ShouldIncludeRelativeViewType(TShellColumnId(FileTypeGroupColumnsFormatId, 7)));
  EXPECT_TRUE(TColumn::ShouldIncludeRelativeViewType(TShellColumnId(UserColumnsFormatId, 0)));
  EXPECT_FALSE(TColumn::ShouldIncludeRelativeViewType(TShellColumnId(RootColumnsFormatId, 2)));
  EXPECT_FALSE(TColumn::ShouldIncludeRelativeViewType(Own(vt_Size)));
}

TEST(ColumnPersistence, MediaItemsMatchByPositionAndMissingValuesReadZero)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TColumnInfoCollection> lWritten =
      Make<TColumnInfoCollection>(InfoOfWidth(50, true), TMediaTypes{cmScreen, cmExcel});
  lWritten->GetItem(cmScreen)->SetOrder(3);
  lWritten->GetItem(cmExcel)->SetWidth(70);
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Media"));

  // A screen-only reader takes the first item and ignores the second.
  const Ref<TColumnInfoCollection> lScreen = Make<TColumnInfoCollection>(InfoOfWidth(9, false), TMediaTypes{cmScreen});
  // The first stored item goes to the reader's first medium. Both are the screen here, so width 50
  // and order 3 arrive, and the surplus Excel item is no error.
  EXPECT_TRUE(lScreen->ReadProperties(lStore.get(), QStringLiteral("Media")));
  EXPECT_EQ(lScreen->GetItem(cmScreen)->GetWidth(), 50);
  EXPECT_EQ(lScreen->GetItem(cmScreen)->GetOrder(), 3);
  // ReadProperties returns the cursor to where it started; otherwise the next read would search
  // for "Media" inside "Media".
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));

  // A reader with more media keeps the values of those beyond the stored items.
  const Ref<TColumnInfoCollection> lThree =
      Make<TColumnInfoCollection>(InfoOfWidth(9, false), TMediaTypes{cmScreen, cmExcel, cmText});
  EXPECT_TRUE(lThree->ReadProperties(lStore.get(), QStringLiteral("Media")));
  EXPECT_EQ(lThree->GetItem(cmExcel)->GetWidth(), 70);
  // There are two stored items for three media, so the third keeps the 9 it was made with.
  EXPECT_EQ(lThree->GetItem(cmText)->GetWidth(), 9);

  // An item without "Width" reads width 0.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Media"), coNever));
  // The first child is the item of the screen, the one the next reader will take.
  ASSERT_TRUE(lStore->MoveToFirstChild());
  lStore->DeleteOption(QStringLiteral("Width"));
  // Leads back up, so that "Media" can be found again by name.
  lStore->MoveToFirstLevelSection();
  const Ref<TColumnInfoCollection> lNoWidth = Make<TColumnInfoCollection>(InfoOfWidth(9, false), TMediaTypes{cmScreen});
  EXPECT_TRUE(lNoWidth->ReadProperties(lStore.get(), QStringLiteral("Media")));
  // An item that exists but lacks a value overwrites with zero, unlike a medium without an item,
  // which keeps its own value. The 9 given at construction is lost here.
  EXPECT_EQ(lNoWidth->GetItem(cmScreen)->GetWidth(), 0);
  EXPECT_TRUE(lNoWidth->GetItem(cmScreen)->GetVisible());

  // A missing section reads nothing.
  EXPECT_FALSE(lNoWidth->ReadProperties(lStore.get(), QStringLiteral("Nothing")));
  // The order still stems from the successful read before, so a missing section returns false and
  // leaves the object untouched.
  EXPECT_EQ(lNoWidth->GetItem(cmScreen)->GetOrder(), 3);
}

// Writes each part that can differ from the defaults and reads it into a placeholder, whose id,
// alignment and media must all be replaced.
TEST(ColumnPersistence, ColumnRoundTripAndBadGuid)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TColumn> lWritten =
      Make<TColumn>(TShellColumnId(ExtensionColumnsFormatId, 4), TMediaTypes{cmScreen, cmHTML});
  lWritten->SetAlignment(taCenter);
  lWritten->SetSanitizeWhenHidden(true);
  lWritten->GetMedia()->GetItem(cmHTML)->SetWidth(33);
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Col"));

  // Has the same media in the same order as the written column, as the HTML width of 33 is the
  // second item and is found by its position.
  const Ref<TColumn> lRead = Make<TColumn>(TMediaTypes{cmScreen, cmHTML});
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Col")));
  EXPECT_EQ(lRead->GetMetaData(), TShellColumnId(ExtensionColumnsFormatId, 4));
  EXPECT_EQ(lRead->GetAlignment(), taCenter);
  EXPECT_TRUE(lRead->GetSanitizeWhenHidden());
  EXPECT_EQ(lRead->GetMedia()->GetItem(cmHTML)->GetWidth(), 33);

  // The backslashes separate nested sections: the format id lies two levels below the column's own
  // section.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Col\\MetaData\\Column"), coNever));
  lStore->WriteString(QStringLiteral("fmtid"), QStringLiteral("not a guid"));
  lStore->MoveToFirstLevelSection();
  // A damaged format id is reported as an exception, in contrast to a missing section, which just
  // returns false.
  EXPECT_THROW(Make<TColumn>(TMediaTypes())->ReadProperties(lStore.get(), QStringLiteral("Col")), EConvertError);
}

} // namespace
