// User-interface levels, their flag sets, the stored form of a flag set, and the colour
// style and touch mode resolution.
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/system/Qiv.RegUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "settings/Qiv.VizoZorerEvorizizuz.UITypes.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

// A settings class that publishes a flag set.
class TUIOptionsHolder : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(IUIOptions* UIOptions READ UIOptions WRITE SetUIOptions)

public:
  // Lends the pointer without handing over ownership: it holds only as long as the holder keeps
  // this set.
  IUIOptions* UIOptions() const { return fUIOptions.get(); }
  // The holder needs a reference of its own, since a caller may pass the pointer of a temporary
  // Ref that is gone after the statement.
  void SetUIOptions(IUIOptions* pValue) { fUIOptions = Ref<IUIOptions>(pValue); }

private:
  // Starts as Expert, so a test that reads Normal into a new holder sees a real change, and there
  // is already a set to read into.
  Ref<IUIOptions> fUIOptions = TUILevelHelper::UIOptions(TUILevel::Expert);
};

namespace {

// Casts without a check, so the caller must pass ordinals that exist. Their order and duplicates
// do not matter, as the result is a set.
QSet<TUIOption> Flags(std::initializer_list<int> pOrdinals)
{
  QSet<TUIOption> lResult;
  for (int lOrdinal : pOrdinals)
    lResult.insert(static_cast<TUIOption>(lOrdinal));
  return lResult;
}

// Which levels hold each flag: R(estricted), S(imple), N(ormal), E(xpert).
struct TFlagRow
{
  int Ordinal;
  const char* Levels;
};
// A level is not simply the one below plus more: 23 belongs to Simple alone, so Normal and Expert
// lack it. Restricted consists of 34 only. Ordinal 18 has no row, which leaves 36 rows for the
// ordinals 0 to 36. A new flag needs a row here, or the size check against AllUIOptions fails.
constexpr TFlagRow cFlagTable[] = {
    {0, "NE"},   {1, "NE"},   {2, "NE"},   {3, "NE"},   {4, "SNE"}, {5, "NE"},  {6, "NE"},   {7, "NE"},  {8, "NE"},
    {9, "NE"},   {10, "SNE"}, {11, "NE"},  {12, "NE"},  {13, "NE"}, {14, "NE"}, {15, "NE"},  {16, "NE"}, {17, "SNE"},
    {19, "SNE"}, {20, "SNE"}, {21, "SNE"}, {22, "SNE"}, {23, "S"},  {24, "NE"}, {25, "NE"},  {26, "NE"}, {27, "E"},
    {28, "E"},   {29, "E"},   {30, "E"},   {31, "E"},   {32, "E"},  {33, "NE"}, {34, "RNE"}, {35, "NE"}, {36, "NE"}};

// Expects one of the letters R, S, N or E. Another letter gives an empty set, but a null character
// would match every row, since strchr also finds the end of the string.
QSet<TUIOption> ExpectedSet(char pLevelLetter)
{
  QSet<TUIOption> lResult;
  for (const TFlagRow& lRow : cFlagTable)
    if (std::strchr(lRow.Levels, pLevelLetter))
      lResult.insert(static_cast<TUIOption>(lRow.Ordinal));
  return lResult;
}

// A new store for each call keeps the cases apart. The tests compare its current section with
// "Settings" afterwards to see that a read or write returned to where it began.
Ref<TXMLOptionsReaderWriter> NewSettingsStore()
{
  return Make<TXMLOptionsReaderWriter>(QString(), S("Settings"), false, true, 0, false);
}

} // namespace

// ---- Levels and their flags ---------------------------------------------------------------

TEST(UIOptions, EveryLevelHoldsItsFlagsAndIsRecognisedFromThem)
{
  struct TCase
  {
    TUILevel Level;
    char Letter;
    TUILevel Recognised;
  };
  // Custom has no flags of its own: asking for it gives the Expert flags, and the set is then
  // recognised as Expert. The level is thus worked out from the flags, not remembered from the
  // request.
  const TCase cCases[] = {{TUILevel::Restricted, 'R', TUILevel::Restricted},
                          {TUILevel::Simple, 'S', TUILevel::Simple},
                          {TUILevel::Normal, 'N', TUILevel::Normal},
                          {TUILevel::Expert, 'E', TUILevel::Expert},
                          {TUILevel::Custom, 'E', TUILevel::Expert}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(EnumValueName(lCase.Level).toStdString());
    const Ref<IUIOptions> lOptions = TUILevelHelper::UIOptions(lCase.Level);
    EXPECT_EQ(lOptions->ToSet(), ExpectedSet(lCase.Letter));
    EXPECT_EQ(lOptions->GetUILevel(), lCase.Recognised);
    // Each call makes a set of its own.
    lOptions->Clear();
    EXPECT_EQ(TUILevelHelper::UIOptions(lCase.Level)->ToSet(), ExpectedSet(lCase.Letter));
  }
  // 18 is the gap in the table, between 17 and 19.
  EXPECT_FALSE(IsUIOptionOrdinal(18));
  EXPECT_EQ(AllUIOptions().size(), std::size(cFlagTable));
}

TEST(UIOptions, ASetThatMatchesNoLevelIsCustom)
{
  // Each set fails to be a level by a different route: no flags at all, a single flag, Normal
  // without 36, Expert with 23 that only Simple has, and Simple without 20. Recognition needs an
  // exact match, so neither a subset nor a superset will do.
  const QSet<TUIOption> cSets[] = {
      {}, Flags({4}), ExpectedSet('N') - Flags({36}), ExpectedSet('E') + Flags({23}), ExpectedSet('S') - Flags({20})};
  for (const QSet<TUIOption>& lSet : cSets)
    EXPECT_EQ(Make<TUIOptionSet>(lSet)->GetUILevel(), TUILevel::Custom);

  // The level follows each change: one flag too many turns Normal into Custom, and taking it out
  // again brings Normal back.
  Ref<TUIOptionSet> lSet = Make<TUIOptionSet>(ExpectedSet('N'));
  lSet->Add(TUIOption::ShowThreadOptions);
  EXPECT_EQ(lSet->GetUILevel(), TUILevel::Custom);
  lSet->Remove(TUIOption::ShowThreadOptions);
  EXPECT_EQ(lSet->GetUILevel(), TUILevel::Normal);
  EXPECT_TRUE(lSet->SetEquals(ExpectedSet('N')));
}

TEST(UIOptions, RestrictedOptionsAreOneSharedSet)
{
  const Ref<IUIOptions> lFirst = RestrictedUIOptions();
  // lFirst keeps the first set alive, so a second object could not have the same address by
  // chance. Being shared, this set must not be changed by a test, unlike those from
  // TUILevelHelper::UIOptions.
  EXPECT_EQ(lFirst.get(), RestrictedUIOptions().get());
  EXPECT_EQ(lFirst->ToSet(), ExpectedSet('R'));
  EXPECT_EQ(lFirst->GetUILevel(), TUILevel::Restricted);
}

// ---- Names --------------------------------------------------------------------------------

TEST(UIOptions, LevelNamesConvertBothWaysWithExactCase)
{
  // In the order of the ordinals, since the loop casts the index to the level: Restricted is 0 and
  // Custom is 4. The stored form uses the same numbers.
  const char* const cNames[] = {"Restricted", "Simple", "Normal", "Expert", "Custom"};
  for (int lOrdinal = 0; lOrdinal < 5; ++lOrdinal) {
    const TUILevel lLevel = static_cast<TUILevel>(lOrdinal);
    EXPECT_EQ(TUILevelHelper::ToString(lLevel), S(cNames[lOrdinal]));
    TUILevel lRead = TUILevel::Restricted;
    EXPECT_TRUE(TUILevelHelper::TryFromString(S(cNames[lOrdinal]), lRead));
    EXPECT_EQ(lRead, lLevel);
  }
  for (const char* lText : {"expert", "EXPERT", " Expert", "Expert ", "", "Normalx"}) {
    // Starts as neither the expected value nor a default, so finding Custom proves that a failed
    // conversion still writes its result.
    TUILevel lRead = TUILevel::Simple;
    EXPECT_FALSE(TUILevelHelper::TryFromString(S(lText), lRead)) << lText;
    EXPECT_EQ(lRead, TUILevel::Custom) << lText;
  }
  // 5 is the first ordinal past Custom.
  EXPECT_THROW(TUILevelHelper::ToString(static_cast<TUILevel>(5)), EUnknownEnumException);
}

// ---- Stored form --------------------------------------------------------------------------

TEST(UIOptions, ALevelIsStoredAloneAndACustomSetByItsItems)
{
  struct TCase
  {
    QSet<TUIOption> Set;
    const char* Xml;
  };
  // A set that matches a level is stored as its number only, such as 2 for Normal. Otherwise the
  // items come first, in ascending order although a QSet has none: 36, 4, 0 is written as 0, 4,
  // 36. They are followed by 4 for Custom. The empty set is Custom too, with no items.
  const TCase cCases[] = {
      {ExpectedSet('N'), "<UI Type=\"TUIOptionSet\"><UILevel>2</UILevel></UI>"},
      {ExpectedSet('R'), "<UI Type=\"TUIOptionSet\"><UILevel>0</UILevel></UI>"},
      {Flags({36, 4, 0}),
       "<UI Type=\"TUIOptionSet\"><Item>0</Item><Item>4</Item><Item>36</Item><UILevel>4</UILevel></UI>"},
      {{}, "<UI Type=\"TUIOptionSet\"><UILevel>4</UILevel></UI>"}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Xml);
    Ref<TXMLOptionsReaderWriter> lStore = NewSettingsStore();
    // What was in the section before is replaced.
    lStore->Assign(S("<Settings><UI><Old>1</Old><Item>9</Item></UI></Settings>"));
    // The Item 9 put there before must vanish, or the next read would bring it back as a flag.
    Make<TUIOptionSet>(lCase.Set)->WriteProperties(lStore.get(), S("UI"));
    EXPECT_EQ(lStore->GetXMLString(false, S("UI")), S(lCase.Xml));
    EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));

    // Filled beforehand, so a read that only added flags would leave 1 and 2 behind and fail, most
    // plainly for the empty set.
    Ref<TUIOptionSet> lRead = Make<TUIOptionSet>(Flags({1, 2}));
    EXPECT_TRUE(lRead->ReadProperties(lStore.get(), S("UI")));
    EXPECT_EQ(lRead->ToSet(), lCase.Set);
    EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
  }
}

TEST(UIOptions, ReadingAppliesTheStoredLevelAndUpgradesOldSections)
{
  struct TCase
  {
    const char* Name;
    const char* Section;
    QSet<TUIOption> Expected;
  };
  // Without a UILevel, the items decide. 4, 10, 17, 19, 21, 22 and 23 are Simple but for 20, so 20
  // is added and the result is Simple, without 34 to 36. A set that already forms a level, such as
  // 34 alone, stays. Other sets gain 34, 35 and 36, so 4 becomes 4, 34, 35, 36. A UILevel, even
  // the invalid 9, shuts this upgrade off: 7 stays 7. Of the unknown items, 18 is the gap, 99 lies
  // past the end and x is no number.
  const TCase cCases[] = {
      {"level replaces the items", "<UI><Item>4</Item><UILevel>2</UILevel></UI>", ExpectedSet('N')},
      {"custom keeps the items even when they form a level", "<UI><Item>34</Item><UILevel>4</UILevel></UI>",
       ExpectedSet('R')},
      {"no level: simple without the file search becomes simple",
       "<UI><Item>4</Item><Item>10</Item><Item>17</Item><Item>19</Item><Item>21</Item><Item>22</Item>"
       "<Item>23</Item></UI>",
       ExpectedSet('S')},
      {"no level: a custom set gains the later flags", "<UI><Item>4</Item></UI>", Flags({4, 34, 35, 36})},
      {"no level: a set that forms a level stays", "<UI><Item>34</Item></UI>", ExpectedSet('R')},
      {"no level and no items: only the later flags", "<UI><Other>1</Other></UI>", Flags({34, 35, 36})},
      {"no children: empty", "<UI/>", {}},
      {"names compare with case; unknown flags are skipped",
       "<UI><item>5</item><Item>18</Item><Item>99</Item><Item>x</Item><Item>7</Item><UILevel>4</UILevel></UI>",
       Flags({7})},
      {"a level that is no level keeps the items", "<UI><Item>7</Item><UILevel>9</UILevel></UI>", Flags({7})}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TXMLOptionsReaderWriter> lStore = NewSettingsStore();
    lStore->Assign(S("<Settings>") + S(lCase.Section) + S("</Settings>"));
    Ref<TUIOptionSet> lRead = Make<TUIOptionSet>(Flags({1, 2, 3}));
    // True for the childless section as well: what counts is that the section exists, not that it
    // holds something.
    EXPECT_TRUE(lRead->ReadProperties(lStore.get(), S("UI")));
    EXPECT_EQ(lRead->ToSet(), lCase.Expected);
    EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
  }
}

TEST(UIOptions, AMissingSectionLeavesTheSetUnchanged)
{
  Ref<TXMLOptionsReaderWriter> lStore = NewSettingsStore();
  lStore->Assign(S("<Settings><Other/></Settings>"));
  Ref<TUIOptionSet> lRead = Make<TUIOptionSet>(Flags({1, 2, 3}));
  // False tells the caller that nothing was read. An absent section keeps the former flags,
  // whereas an empty one clears them.
  EXPECT_FALSE(lRead->ReadProperties(lStore.get(), S("UI")));
  EXPECT_EQ(lRead->ToSet(), Flags({1, 2, 3}));
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
}

TEST(UIOptions, WithoutPrefixTheCurrentSectionIsUsedAndKept)
{
  Ref<TXMLOptionsReaderWriter> lStore = NewSettingsStore();
  lStore->Assign(S("<Settings><UI/></Settings>"));
  // The store now stands in UI. With an empty prefix, writing and reading must work right there
  // and neither enter nor leave a section.
  ASSERT_TRUE(lStore->MoveToChildSection(S("UI"), coNever));
  Make<TUIOptionSet>(Flags({3}))->WriteProperties(lStore.get(), QString());
  EXPECT_EQ(lStore->ReadCurrentName(), S("UI"));
  Ref<TUIOptionSet> lRead = Make<TUIOptionSet>();
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QString()));
  EXPECT_EQ(lRead->ToSet(), Flags({3}));
  EXPECT_EQ(lStore->ReadCurrentName(), S("UI"));
}

TEST(UIOptions, ASettingsClassPublishesTheSetAsAnInterface)
{
  Ref<TXMLOptionsReaderWriter> lStore = NewSettingsStore();
  Ref<TUIOptionsHolder> lWritten = Make<TUIOptionsHolder>();
  // The Ref returned by UIOptions lives only to the end of this statement; after that the holder's
  // own reference keeps the set alive.
  lWritten->SetUIOptions(TUILevelHelper::UIOptions(TUILevel::Normal).get());
  WritePublishedProperties(lWritten.get(), lStore.get(), S("Holder"));
  // The property is declared as an interface, yet its Type attribute names the class of the object
  // behind it. The set writes its usual short form inside, nested under the holder's section.
  EXPECT_EQ(lStore->GetXMLString(false, S("Holder")),
            S("<Holder Type=\"TUIOptionsHolder\"><UIOptions Type=\"TUIOptionSet\"><UILevel>2</UILevel></UIOptions>"
              "</Holder>"));

  Ref<TUIOptionsHolder> lRead = Make<TUIOptionsHolder>();
  // Kept to show that reading fills the set already there and does not swap in a new one, so a
  // pointer taken before the read still sees the new flags.
  IUIOptions* const lInPlace = lRead->UIOptions();
  EXPECT_TRUE(ReadPublishedProperties(lRead.get(), lStore.get(), S("Holder")));
  EXPECT_EQ(lRead->UIOptions(), lInPlace);
  EXPECT_EQ(lRead->UIOptions()->ToSet(), ExpectedSet('N'));
}

// ---- Style and touch mode -----------------------------------------------------------------

TEST(UIStyles, StylesResolveAgainstTheUserTheme)
{
  const QString lThemePath = S("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\AppsUseLightTheme");
  struct TCase
  {
    int ThemeValue; // -2: missing
    TUIStyle Auto;
  };
  // The value says whether apps use the light theme, so 0 means dark. With no value the style
  // falls back to light.
  const TCase cCases[] = {{-2, TUIStyle::Light}, {1, TUIStyle::Light}, {0, TUIStyle::Dark}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.ThemeValue);
    // Declared inside the loop, so it lasts for one case and is in place before the value is
    // written. The case with -2 relies on no theme value being found.
    TRegistryTestFolder lRegistry;
    if (lCase.ThemeValue != -2)
      TRegUtils::SetKeyValue(lThemePath, lCase.ThemeValue);
    EXPECT_EQ(TUIStyleHelper::GetEffectiveStyle(TUIStyle::Auto), lCase.Auto);
    EXPECT_EQ(TUIStyleHelper::IsDark(TUIStyle::Auto), lCase.Auto == TUIStyle::Dark);
    EXPECT_EQ(TUIStyleHelper::GetStyleName(TUIStyle::Auto),
              lCase.Auto == TUIStyle::Dark ? S("QivWindows11Dark") : S("Windows"));
    struct TFixed
    {
      TUIStyle Style;
      bool Dark;
      const char* Name;
    };
    // Repeated under each theme value to show that a style chosen outright does not depend on the
    // theme. DarkDirectoryTree counts as dark but stays itself and is not reduced to Dark, so it
    // keeps a style name of its own.
    for (const TFixed& lFixed :
         {TFixed{TUIStyle::Light, false, "Windows"}, TFixed{TUIStyle::Dark, true, "QivWindows11Dark"},
          TFixed{TUIStyle::DarkDirectoryTree, true, "QivWindows10DarkDirectoryTree"}}) {
      EXPECT_EQ(TUIStyleHelper::GetEffectiveStyle(lFixed.Style), lFixed.Style);
      EXPECT_EQ(TUIStyleHelper::IsDark(lFixed.Style), lFixed.Dark);
      EXPECT_EQ(TUIStyleHelper::GetStyleName(lFixed.Style), S(lFixed.Name));
    }
  }
}

TEST(UIStyles, TouchModeFollowsTabletMode)
{
  const QString lTabletPath = S("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ImmersiveShell\\TabletMode\\TabletMode");
  struct TCase
  {
    int TabletValue; // -2: missing
    TTouchMode Auto;
    int AutoHeight;
  };
  // Only the value 1 means tablet mode. The case with 2 guards against a test for non-zero: it
  // must give normal mode and a height of 20, not 35.
  const TCase cCases[] = {{-2, tmNormal, 20}, {0, tmNormal, 20}, {1, tmTouch, 35}, {2, tmNormal, 20}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.TabletValue);
    TRegistryTestFolder lRegistry;
    if (lCase.TabletValue != -2)
      TRegUtils::SetKeyValue(lTabletPath, lCase.TabletValue);
    EXPECT_EQ(IsTabletModeEnabled(), lCase.Auto == tmTouch);
    EXPECT_EQ(TTouchModeHelper::GetEffectiveMode(tmAuto), lCase.Auto);
    EXPECT_EQ(TTouchModeHelper::GetNodeHeight(tmAuto), lCase.AutoHeight);
    // A mode set outright has to win over the registry, so these four checks expect the same
    // results in every case.
    EXPECT_EQ(TTouchModeHelper::GetEffectiveMode(tmTouch), tmTouch);
    EXPECT_EQ(TTouchModeHelper::GetEffectiveMode(tmNormal), tmNormal);
    EXPECT_EQ(TTouchModeHelper::GetNodeHeight(tmTouch), 35);
    EXPECT_EQ(TTouchModeHelper::GetNodeHeight(tmNormal), 20);
  }
}

TEST(UIStyles, ValuesOutsideTheTypesRaiseWithTheirMessages)
{
  // Returns an empty text if nothing is thrown, which matches none of the expected messages, so a
  // missing exception fails the comparison. An exception of an unrelated type is not caught here
  // and fails the test by itself.
  auto lMessageOf = [](auto pCall) -> QString {
    try {
      pCall();
    } catch (const EInvalidOperation& lError) {
      return lError.Message();
    }
    return QString();
  };
  // 7 and 9 belong to no named value, so the helpers must reach their final raise and not fall
  // back to a default style or mode.
  const TUIStyle lBadStyle = static_cast<TUIStyle>(7);
  const TTouchMode lBadMode = static_cast<TTouchMode>(9);
  EXPECT_EQ(lMessageOf([&] { TUIStyleHelper::GetEffectiveStyle(lBadStyle); }),
            S("No effective style defined for this value."));
  EXPECT_EQ(lMessageOf([&] { TUIStyleHelper::GetStyleName(lBadStyle); }), S("No stylename defined for this value."));
  EXPECT_EQ(lMessageOf([&] { TTouchModeHelper::GetEffectiveMode(lBadMode); }),
            S("No effective mode defined for this value."));
  EXPECT_EQ(lMessageOf([&] { TTouchModeHelper::GetNodeHeight(lBadMode); }),
            S("No node height defined for this TouchMode."));
}

#include "TestUIOptions.moc"
