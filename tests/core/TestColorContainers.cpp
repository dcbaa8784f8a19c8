/*
 * Checks how a colour list and a dictionary of named colours index their entries, write them into
 * an XML store and read them back. The writing tests compare the whole printed XML with a fixed
 * text and then read the same store into a second object. Entries that the writer would not
 * produce, such as texts, missing values and numbers beyond 32 bits, are put into the store by
 * hand first. Reading and writing start at the Root section, and the list tests check that the
 * store is back there afterwards, even when reading raised an exception.
 */
#include "SerializableTestTypes.h"
#include "core/persistence/Qiv.GraphicsUtils.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Three different values, so that a colour returned by index tells which position was used.
constexpr TColor cRed = 0x000000FF;
constexpr TColor cGreen = 0x0000FF00;
constexpr TColor cBlue = 0x00FF0000;
constexpr TColor cSystemWindow = 0xFF000005; // a system colour: negative when stored

QList<TColor> ColorsOf(TQivColorList& pList)
{
  return pList.ToList();
}

// Writes hand-made entries into section "Palette": each text becomes one "Item"'s own
// value; a null text leaves the item empty.
void WritePaletteByHand(TXMLOptionsReaderWriter* pStore, const QStringList& pTexts)
{
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(pStore->MoveToChildSection(QStringLiteral("Palette"), coIfNotExists));
  for (const QString& lText : pTexts) {
    // A new Item is added for every text. Without coAlways the entries could fall together into
    // one section.
    pStore->MoveToChildSection(QStringLiteral("Item"), coAlways);
    if (!lText.isNull())
      pStore->WriteString(QString(), lText);
    pStore->MoveToParentSection();
  }
  pStore->MoveToParentSection();
}

TEST(ColorList, ItemsAreAddressedCyclicallyInBothDirections)
{
  struct TCase
  {
    int Index;
    TColor Expected;
  };
  // The remainder is taken from the magnitude of the index, so negative ones do not count from the
  // end: -1 gives position 1 and -4 gives 4 mod 3 = 1, both green. INT_MIN has the magnitude
  // 2147483648, which does not fit an int; its remainder is 2, blue.
  const TCase lCases[] = {{0, cRed},    {2, cBlue},  {3, cRed},        {-4, cGreen},
                          {-1, cGreen}, {7, cGreen}, {INT_MIN, cBlue}, {INT_MAX, cGreen}};
  auto lList = Make<TQivColorList>(QList<TColor>{cRed, cGreen, cBlue});
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lList->GetItem(lCase.Index), lCase.Expected) << lCase.Index;

  lList->SetItem(-5, cSystemWindow); // |-5| mod 3 = 2
  EXPECT_EQ(ColorsOf(*lList), (QList<TColor>{cRed, cGreen, cSystemWindow}));
}

TEST(ColorList, AnEmptyListRaisesWithItsClassName)
{
  auto lList = Make<TQivColorList>();
  // With no entries there is no count to divide by, so even index 0 has to be refused before the
  // remainder is taken.
  for (int lIndex : {0, 1, -1}) {
    try {
      lList->GetItem(lIndex);
      ADD_FAILURE() << "no exception for index " << lIndex;
    } catch (const EArgumentOutOfRangeException& lError) {
      EXPECT_EQ(lError.Message(), QStringLiteral("TQivColorList is empty"));
    }
    EXPECT_THROW(lList->SetItem(lIndex, cRed), EArgumentOutOfRangeException);
  }
}

TEST(ColorList, WritesSignedNumbersAndReadsTheSameColoursBack)
{
  const auto lStore = NewStore();
  Make<TQivColorList>(QList<TColor>{cSystemWindow, 0x00FFFFFF, 0})
      ->WriteProperties(lStore.get(), QStringLiteral("Palette"));
  // The 32 bits are written as a signed number: 0xFF000005 is 4278190085, less 4294967296 gives
  // -16777211.
  EXPECT_EQ(Print(lStore.get()), QStringLiteral("<Root><Palette Type=\"TQivColorList\"><Item>-16777211</Item>"
                                                "<Item>16777215</Item><Item>0</Item></Palette></Root>"));

  // The list starts with a colour of its own, which must be gone after reading.
  auto lRead = Make<TQivColorList>(QList<TColor>{cRed});
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Palette")));
  EXPECT_EQ(ColorsOf(*lRead), (QList<TColor>{cSystemWindow, 0x00FFFFFF, 0}));
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
}

TEST(ColorList, ReadingReplacesTheListAndStopsAtTheFirstEntryThatIsNoNumber)
{
  struct TCase
  {
    const char* Name;
    QStringList Texts;
    bool Missing;
    bool Raises;
    bool ExpectedResult;
    QList<TColor> Expected;
  };
  // A missing section leaves the old list alone, while an empty one clears it; both return false.
  // Entries read before a bad one stay: "7", "red", "8" raises and leaves just 7. 4294967296 is
  // 2^32, the first number that 32 bits cannot hold.
  const TCase lCases[] = {
      {"missing section", {}, true, false, false, {cRed}},
      {"no entries", {}, false, false, false, {}},
      {"decimal and hexadecimal",
       {QStringLiteral("5"), QStringLiteral("$FF"), QStringLiteral("-1")},
       false,
       false,
       true,
       {5, 0xFF, 0xFFFFFFFF}},
      {"a text", {QStringLiteral("7"), QStringLiteral("red"), QStringLiteral("8")}, false, true, false, {7}},
      {"an empty entry", {QStringLiteral("7"), QString()}, false, true, false, {7}},
      {"beyond 32 bits", {QStringLiteral("4294967296")}, false, true, false, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const auto lStore = NewStore();
    if (!lCase.Missing)
      WritePaletteByHand(lStore.get(), lCase.Texts);
    auto lList = Make<TQivColorList>(QList<TColor>{cRed});
    if (lCase.Raises)
      EXPECT_THROW(lList->ReadProperties(lStore.get(), QStringLiteral("Palette")), EConvertError);
    else
      EXPECT_EQ(lList->ReadProperties(lStore.get(), QStringLiteral("Palette")), lCase.ExpectedResult);
    EXPECT_EQ(ColorsOf(*lList), lCase.Expected);
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
  }
}

TEST(CustomColorDictionary, ColoursAreStoredAsSignExtended64BitValues)
{
  auto lColors = Make<TCustomColorDictionary>(false);
  lColors->Add(QStringLiteral("Other"), 0x00C0C0C0);
  lColors->Add(QStringLiteral("Window"), cSystemWindow);
  const auto lStore = NewStore();
  lColors->WriteProperties(lStore.get(), QStringLiteral("CustomSliceColors"));
  EXPECT_EQ(Print(lStore.get()),
            QStringLiteral("<Root><CustomSliceColors Type=\"TCustomColorDictionary\">"
                           "<Item><Key>Other</Key><Value>12632256</Value></Item>"
                           "<Item><Key>Window</Key><Value>-16777211</Value></Item></CustomSliceColors></Root>"));

  // Hand-written entries: one without a value, one with a number beyond 32 bits.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("CustomSliceColors"), coNever));
  // The -1 is only a mark for this loop, which then leaves out the Value element.
  for (const auto& [lKey, lValue] : {std::pair{"NoValue", int64_t(-1)}, std::pair{"Wide", int64_t(0x1000000FF)}}) {
    lStore->MoveToChildSection(QStringLiteral("Item"), coAlways);
    lStore->WriteString(QStringLiteral("Key"), QString::fromLatin1(lKey));
    if (lValue >= 0)
      lStore->WriteInt64(QStringLiteral("Value"), lValue);
    lStore->MoveToParentSection();
  }
  lStore->MoveToParentSection();

  auto lRead = Make<TCustomColorDictionary>(false);
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("CustomSliceColors")));
  // The entry without a value is skipped and does not stop the reading, so Other, Window and Wide
  // remain.
  EXPECT_EQ(lRead->GetCount(), 3);
  EXPECT_EQ(lRead->GetItem(QStringLiteral("Other")), TColor(0x00C0C0C0));
  EXPECT_EQ(lRead->GetItem(QStringLiteral("Window")), cSystemWindow);
  // The dictionary keeps the low 32 bits, 0x1000000FF becoming 0xFF, where the list raises for a
  // number that is too wide.
  EXPECT_EQ(lRead->GetItem(QStringLiteral("Wide")), TColor(0xFF));
  EXPECT_FALSE(lRead->ContainsKey(QStringLiteral("NoValue")));
}

} // namespace
