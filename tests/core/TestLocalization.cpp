// The user-interface language: the texts of ResStr from the test catalogue "xx"
// (tests/core/catalogues/xx.po) under LANGUAGE=xx, the English texts without a catalogue,
// catalogues refused for broken plural forms, the choice of the start-up language and the
// plural rules.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Localization.Catalogue.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/system/Qiv.Localization.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The 20 texts of the test catalogue, as the program writes them.
const char* const cCatalogueTexts[] = {
    " Bytes",
    " KB",
    " MB",
    " GB",
    " TB",
    "Common",
    "Date and Time",
    "Checksum",
    "Permissions",
    "Others",
    "Whole time span",
    "Today",
    "Yesterday",
    "Just now",
    "{0} minutes ago",
    "{0} hours ago",
    "The HTTP client could not be started.",
    "A request cannot be signed without an access key.",
    "A request cannot be signed without its region.",
    "The storage account key is not valid Base64.",
};

QString Marked(const char* pText)
{
  return QStringLiteral("⟦") + QString::fromUtf8(pText) + QStringLiteral("⟧");
}

// A compiled catalogue: the header (with pPluralForms, when not empty) and pEntries (id,
// translation; a NUL inside either makes a plural entry), in the layout msgfmt writes.
QByteArray MakeCatalogue(const QByteArray& pPluralForms, std::vector<std::pair<QByteArray, QByteArray>> pEntries)
{
  QByteArray lHeader = "Content-Type: text/plain; charset=UTF-8\n";
  if (!pPluralForms.isEmpty())
    lHeader += "Plural-Forms: " + pPluralForms + "\n";
  pEntries.insert(pEntries.begin(), {QByteArray(), lHeader});
  std::sort(pEntries.begin(), pEntries.end());
  const quint32 lCount = quint32(pEntries.size());
  const quint32 lOriginals = 28;
  const quint32 lTranslations = lOriginals + 8 * lCount;
  QByteArray lTables(int(lTranslations + 8 * lCount), '\0');
  QByteArray lStrings;
  const quint32 lStringsAt = quint32(lTables.size());
  const auto lPut = [&](quint32 pOffset, quint32 pValue) { qToLittleEndian(pValue, lTables.data() + pOffset); };
  lPut(0, 0x950412de);
  lPut(8, lCount);
  lPut(12, lOriginals);
  lPut(16, lTranslations);
  for (quint32 i = 0; i < lCount; ++i) {
    const std::pair<quint32, QByteArray> lParts[] = {{lOriginals, pEntries[i].first},
                                                     {lTranslations, pEntries[i].second}};
    for (const auto& [lTable, lText] : lParts) {
      lPut(lTable + 8 * i, quint32(lText.size()));
      lPut(lTable + 8 * i + 4, lStringsAt + quint32(lStrings.size()));
      lStrings += lText;
      lStrings += '\0';
    }
  }
  return lTables + lStrings;
}

QByteArray Plural(const char* pSingular, const char* pPlural)
{
  return QByteArray(pSingular) + '\0' + pPlural;
}

// Each test starts in English with its own catalogue folders (KORVALIN_LOCALE_DIR) and
// languages, and ends in English with the environment as it was.
class Localization : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    for (const char* lName : cVariables)
      fSaved.emplace_back(lName, qgetenv(lName), qEnvironmentVariableIsSet(lName));
    for (const char* lName : cVariables)
      qunsetenv(lName);
    qputenv("KORVALIN_LOCALE_DIR", EncodeFileName(PathOf(QStringLiteral("locale"))));
    TLocalization::SetCurrentLanguage(QStringLiteral("en"));
    ASSERT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en"));
  }
  void TearDown() override
  {
    qputenv("KORVALIN_LOCALE_DIR", EncodeFileName(TestProgramPath(QStringLiteral("locale"))));
    TLocalization::SetCurrentLanguage(QStringLiteral("en"));
    for (const auto& [lName, lValue, lSet] : fSaved)
      if (lSet)
        qputenv(lName, lValue);
      else
        qunsetenv(lName);
  }

  // The built test catalogue as the catalogue folder.
  static void UseTestCatalogue()
  {
    qputenv("KORVALIN_LOCALE_DIR", EncodeFileName(TestProgramPath(QStringLiteral("locale"))));
  }
  // pCatalogue as the catalogue of pLang in the test's own folder.
  void WriteCatalogue(const QString& pLang, const QByteArray& pCatalogue)
  {
    const QString lFolder = PathOf(QStringLiteral("locale/") + pLang + QStringLiteral("/LC_MESSAGES"));
    ASSERT_TRUE(QDir().mkpath(lFolder));
    WriteFile(lFolder + QStringLiteral("/korvalin.mo"), pCatalogue);
  }

  static constexpr const char* cVariables[] = {"KORVALIN_LOCALE_DIR", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::tuple<const char*, QByteArray, bool>> fSaved;
};

TEST_F(Localization, TestCatalogueSwitchesTheResourceStrings)
{
  UseTestCatalogue();
  qputenv("LANGUAGE", "xx");
  qputenv("LANG", "C.UTF-8");
  const QString lLang = TLocalization::StartupLanguage({QStringLiteral("korvalin")});
  ASSERT_EQ(lLang, QStringLiteral("xx"));
  TLocalization::SetCurrentLanguage(lLang);
  ASSERT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("xx"));
  EXPECT_TRUE(TLocalization::IsTranslated());

  for (const char* lText : cCatalogueTexts)
    EXPECT_EQ(ResStr(lText), Marked(lText)) << lText;
  // The program's own routines return them, and a text the catalogue lacks stays English.
  EXPECT_EQ(TSizeUnitHelper::GetSuffix(suKilo), Marked(" KB"));
  EXPECT_EQ(TIntervalDefinitionHelper::ToString(TIntervalDefinition::Yesterday), Marked("Yesterday"));
  EXPECT_EQ(ResStr("Items total"), QStringLiteral("Items total"));

  // Back in English every text is the program's own again.
  TLocalization::SetCurrentLanguage(QStringLiteral("EN"));
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en"));
  EXPECT_FALSE(TLocalization::IsTranslated());
  EXPECT_EQ(TSizeUnitHelper::GetSuffix(suKilo), QStringLiteral(" KB"));
}

TEST_F(Localization, InitializeChoosesOnce)
{
  UseTestCatalogue();
  qputenv("LANGUAGE", "xx");
  TLocalization::Initialize({QStringLiteral("korvalin")});
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("xx"));
  EXPECT_EQ(ResStr("Checksum"), Marked("Checksum"));
  // A second start-up changes nothing, whatever it is given.
  TLocalization::Initialize({QStringLiteral("korvalin"), QStringLiteral("-Language"), QStringLiteral("en")});
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("xx"));
}

TEST_F(Localization, WithoutCatalogueEveryTextIsTheEnglishOne)
{
  // LANGUAGE asks for xx, but no folder holds its catalogue.
  qputenv("LANGUAGE", "xx");
  EXPECT_EQ(TLocalization::GetAvailableLanguages(), QStringList{QStringLiteral("en")});
  const QString lLang = TLocalization::StartupLanguage({QStringLiteral("korvalin")});
  EXPECT_EQ(lLang, QStringLiteral("en"));
  TLocalization::SetCurrentLanguage(QStringLiteral("xx"));
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en"));
  for (const char* lText : cCatalogueTexts) {
    EXPECT_EQ(ResStr(lText).toUtf8(), QByteArray(lText)) << lText;
  }
  EXPECT_EQ(ResStr("Zürich – “quoted” ✓").toUtf8(), QByteArray("Zürich – “quoted” ✓"));
}

TEST_F(Localization, CataloguesWithBrokenPluralFormsAreRefused)
{
  const auto lEntries = [] {
    return std::vector<std::pair<QByteArray, QByteArray>>{{"Today", "xx Today"},
                                                          {Plural("%1 file", "%1 files"), Plural("one", "many")}};
  };
  struct TCase
  {
    const char* What;
    QByteArray PluralForms;
  };
  const TCase cCases[] = {
      {"no plural rule", "nplurals=2;"},
      {"no form count", "plural=n != 1;"},
      {"zero forms", "nplurals=0; plural=0;"},
      {"too many forms", "nplurals=17; plural=0;"},
      {"a count that is no number", "nplurals=two; plural=n != 1;"},
      {"an operator without operand", "nplurals=2; plural=n %;"},
      {"an open parenthesis", "nplurals=2; plural=(n != 1;"},
      {"a choice without else", "nplurals=2; plural=n ? 1;"},
      {"an unknown name", "nplurals=2; plural=m != 1;"},
      {"a form beyond the count", "nplurals=2; plural=n > 1 ? 2 : 0;"},
      {"a division by zero", "nplurals=2; plural=n / (n - n);"},
      {"forms that do not match the count", "nplurals=3; plural=n == 1 ? 0 : n == 2 ? 1 : 2;"},
  };
  // The same catalogue with a sound rule is taken, so what refuses the others is their rule.
  WriteCatalogue(QStringLiteral("xx"), MakeCatalogue("nplurals=2; plural=n != 1;", lEntries()));
  TLocalization::SetCurrentLanguage(QStringLiteral("xx"));
  ASSERT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("xx"));
  EXPECT_EQ(ResStr("Today"), QStringLiteral("xx Today"));
  TLocalization::SetCurrentLanguage(QStringLiteral("en"));

  int lLanguage = 0;
  for (const TCase& lCase : cCases) {
    const QString lLang = QStringLiteral("x%1").arg(QChar(u'a' + lLanguage++));
    WriteCatalogue(lLang, MakeCatalogue(lCase.PluralForms, lEntries()));
    ASSERT_TRUE(TLocalization::GetAvailableLanguages().contains(lLang)) << lCase.What;
    TLocalization::SetCurrentLanguage(lLang);
    EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en")) << lCase.What;
    EXPECT_EQ(ResStr("Today"), QStringLiteral("Today")) << lCase.What;
  }
}

TEST_F(Localization, DamagedOrForeignCataloguesAreRefused)
{
  const QByteArray lSound = MakeCatalogue(QByteArray(), {{"Today", "xx Today"}});
  QByteArray lOutside = lSound;
  qToLittleEndian<quint32>(0x7fffffff, lOutside.data() + 12); // the table of ids lies beyond the end
  QByteArray lUnterminated = lSound;
  lUnterminated.chop(1); // the last string is not ended by a NUL
  const std::pair<const char*, QByteArray> cCases[] = {
      {"empty", QByteArray()},
      {"no catalogue", QByteArray("# a .po file\nmsgid \"Today\"\nmsgstr \"xx\"\n")},
      {"tables outside", lOutside},
      {"unterminated", lUnterminated},
  };
  int lLanguage = 0;
  for (const auto& [lWhat, lBytes] : cCases) {
    const QString lLang = QStringLiteral("y%1").arg(QChar(u'a' + lLanguage++));
    WriteCatalogue(lLang, lBytes);
    TLocalization::SetCurrentLanguage(lLang);
    EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en")) << lWhat;
    EXPECT_EQ(ResStr("Today"), QStringLiteral("Today")) << lWhat;
  }
  // A link in the catalogue's place is not followed, though it leads to a sound catalogue.
  WriteFile(PathOf(QStringLiteral("sound.mo")), lSound);
  ASSERT_TRUE(QDir().mkpath(PathOf(QStringLiteral("locale/zz/LC_MESSAGES"))));
  ASSERT_EQ(symlink(EncodeFileName(PathOf(QStringLiteral("sound.mo"))).constData(),
                    EncodeFileName(PathOf(QStringLiteral("locale/zz/LC_MESSAGES/korvalin.mo"))).constData()),
            0);
  TLocalization::SetCurrentLanguage(QStringLiteral("zz"));
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en"));
}

TEST_F(Localization, SwitchingTellsTheSubscribersOfRealChangesOnly)
{
  UseTestCatalogue();
  QStringList lSeen;
  const int lSubscription = TLocalization::Subscribe([&](const QString& pLang) { lSeen << pLang; });
  TLocalization::SetCurrentLanguage(QStringLiteral("en")); // the current one
  TLocalization::SetCurrentLanguage(QStringLiteral("de")); // no catalogue
  TLocalization::SetCurrentLanguage(QStringLiteral("XX")); // letter case ignored
  TLocalization::SetCurrentLanguage(QStringLiteral("xx")); // the current one again
  TLocalization::SetCurrentLanguage(QStringLiteral("en"));
  TLocalization::Unsubscribe(lSubscription);
  TLocalization::SetCurrentLanguage(QStringLiteral("xx"));
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("xx"), QStringLiteral("en")}));
  EXPECT_EQ(TLocalization::GetAvailableLanguages(), (QStringList{QStringLiteral("en"), QStringLiteral("xx")}));
}

TEST_F(Localization, StartupLanguage)
{
  for (const char* lLang : {"de", "fr", "pt_BR", "zh-Hans", "zh-Hant"})
    WriteCatalogue(QString::fromLatin1(lLang), MakeCatalogue(QByteArray(), {{"Today", "?"}}));
  EXPECT_EQ(TLocalization::GetAvailableLanguages(),
            (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("pt-BR"),
                         QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant")}));
  struct TCase
  {
    const char* Language; // LANGUAGE
    const char* Lang;     // LANG
    QStringList Arguments;
    const char* Expected;
  };
  const QStringList lProgram{QStringLiteral("korvalin")};
  const TCase cCases[] = {
      {"", "", lProgram + QStringList{QStringLiteral("-Language"), QStringLiteral("de")}, "de"},
      {"fr", "", lProgram + QStringList{QStringLiteral("-language"), QStringLiteral("de")}, "de"},
      {"fr_CA:de_DE", "", lProgram, "fr"},
      {"", "de_AT.UTF-8@euro", lProgram, "de"},
      {"it:pt_BR", "de_DE.UTF-8", lProgram, "pt-BR"},
      {"zh_CN", "", lProgram, "zh-Hans"},
      {"zh_HK", "", lProgram, "zh-Hant"},
      {"it:es", "C", lProgram, "en"},
      {"", "POSIX", lProgram, "en"},
  };
  for (const TCase& lCase : cCases) {
    qputenv("LANGUAGE", lCase.Language);
    qputenv("LANG", lCase.Lang);
    EXPECT_EQ(TLocalization::StartupLanguage(lCase.Arguments), QString::fromLatin1(lCase.Expected))
        << lCase.Language << " / " << lCase.Lang;
  }
  // A region code in any spelling selects its catalogue.
  TLocalization::SetCurrentLanguage(QStringLiteral("PT_br"));
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("pt-BR"));
}

TEST_F(Localization, NativeNames)
{
  WriteCatalogue(QStringLiteral("de"), MakeCatalogue(QByteArray(), {{"Today", "?"}}));
  EXPECT_EQ(TLocalization::GetNativeName(QStringLiteral("de")), QStringLiteral("Deutsch"));
  EXPECT_EQ(TLocalization::GetNativeName(QStringLiteral("pt-BR")), QStringLiteral("português (Brasil)"));
  EXPECT_EQ(TLocalization::GetNativeName(QStringLiteral("xx")), QStringLiteral("xx"));
  EXPECT_EQ(TLocalization::GetLangID(QStringLiteral("deutsch")), QStringLiteral("de"));
  try {
    TLocalization::GetLangID(QStringLiteral("Klingon"));
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("No available language found!")))
        << lError.Message().toStdString();
  }
}

TEST_F(Localization, CataloguePluralsAndContexts)
{
  QByteArray lBytes;
  {
    QFile lFile(TestProgramPath(QStringLiteral("locale/xx/LC_MESSAGES/korvalin.mo")));
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    lBytes = lFile.readAll();
  }
  QString lError;
  const std::unique_ptr<const TGettextCatalogue> lCatalogue = TGettextCatalogue::Parse(lBytes, lError);
  ASSERT_TRUE(lCatalogue) << lError.toStdString();
  EXPECT_EQ(lCatalogue->PluralCount(), 3);
  EXPECT_EQ(lCatalogue->HeaderField(QStringLiteral("Language")), QStringLiteral("xx"));
  // The rule: one, few (2-4, not 12-14), many.
  const std::pair<quint64, const char*> cForms[] = {
      {1, "⟦%1 file, one⟧"},    {2, "⟦%1 files, few⟧"},  {4, "⟦%1 files, few⟧"},  {5, "⟦%1 files, many⟧"},
      {12, "⟦%1 files, many⟧"}, {22, "⟦%1 files, few⟧"}, {0, "⟦%1 files, many⟧"}, {111, "⟦%1 files, many⟧"},
  };
  for (const auto& [lCount, lForm] : cForms)
    EXPECT_EQ(lCatalogue->FindPlural("%1 file", lCount), QString::fromUtf8(lForm)) << lCount;
  EXPECT_TRUE(lCatalogue->FindPlural("%1 folder", 2).isNull());
  EXPECT_EQ(lCatalogue->Find("Menu", "Today"), QStringLiteral("⟦Today in the menu⟧"));
  EXPECT_EQ(lCatalogue->Find("Today"), QStringLiteral("⟦Today⟧"));
  EXPECT_TRUE(lCatalogue->Find("Other", "Today").isNull());

  // The rules of real languages evaluate as gettext does, C precedence included.
  struct TRule
  {
    const char* Rule;
    std::vector<std::pair<quint64, quint64>> Values;
  };
  const TRule cRules[] = {
      {"nplurals=1; plural=0;", {{0, 0}, {1, 0}, {7, 0}}},
      {"nplurals=2; plural=n > 1;", {{0, 0}, {1, 0}, {2, 1}}},
      {"nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;",
       {{1, 0}, {11, 2}, {21, 0}, {3, 1}, {13, 2}, {25, 2}}},
      {"nplurals=4; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);",
       {{1, 0}, {102, 1}, {4, 2}, {5, 3}}},
      {"nplurals=2; plural=!(n == 1);", {{1, 0}, {2, 1}}},
      {"nplurals=6; plural=2 + 3 * 4 - 10 == 4 ? 5 : 0;", {{0, 5}}},
  };
  for (const TRule& lRule : cRules) {
    std::vector<TGettextCatalogue::TNode> lNodes;
    const int lForms = TGettextCatalogue::ParsePluralForms(QString::fromLatin1(lRule.Rule), lNodes, lError);
    ASSERT_GT(lForms, 0) << lRule.Rule << ": " << lError.toStdString();
    for (const auto& [lCount, lExpected] : lRule.Values) {
      quint64 lValue = 99;
      ASSERT_TRUE(TGettextCatalogue::Evaluate(lNodes, lCount, lValue)) << lRule.Rule;
      EXPECT_EQ(lValue, lExpected) << lRule.Rule << " n=" << lCount;
    }
  }
}

} // namespace
