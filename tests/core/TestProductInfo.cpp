/*
 * Checks the texts that the static product information builds from an assigned name, edition,
 * short name and telemetry id: titles, file names, web addresses and mail addresses. Each test
 * calls Assign or a setter and then compares what the getters return. Results also depend on
 * program-wide state, namely Qt's application name, the default locale and two registered test
 * functions. The fixture therefore clears the product information on both sides of a test and puts
 * back the name and the locale afterwards.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

const QString cName = QString::fromUtf8(TProductInfo::cProductName);

// Every test starts from an empty product information in the English locale and leaves
// the program-wide state as it found it.
class ProductInfo : public ::testing::Test
{
protected:
  // The old name and locale are saved before anything is changed, because TearDown can only
  // restore what was read here.
  void SetUp() override
  {
    fApplicationName = QCoreApplication::applicationName();
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault.
    fLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TProductInfo::Finalize();
  }
  void TearDown() override
  {
    TProductInfo::Finalize();
    // A test may register a function that captures its own local variable by reference. That
    // variable is gone once the test body ends, so the function must not stay registered.
    TProductInfo::SetOutdatedTest(nullptr);
    TProductInfo::SetTestRunTest(nullptr);
    QLocale::setDefault(fLocale);
    // Assign also sets Qt's application name, so clearing the product information is not enough to
    // undo a test.
    QCoreApplication::setApplicationName(fApplicationName);
    TPath::InvalidateCommonAppDataPath();
  }
  // Assigns the standard names with telemetry id 0. Without arguments there is no edition and none
  // is included in the names.
  static void AssignStandard(const QString& pEdition = QString(), bool pIncludeEdition = false)
  {
    TProductInfo::Assign(cName, pEdition, pIncludeEdition, QString::fromUtf8(TProductInfo::cShortName), 0);
  }

private:
  QString fApplicationName;
  QLocale fLocale;
};

TEST_F(ProductInfo, TheExecutablesVersionInformationNamesTheProduct)
{
  // The literal ties cName to the spelled-out names and addresses that the other tests expect.
  EXPECT_EQ(cName, QStringLiteral("Korvalin"));
  EXPECT_EQ(TVersion::ProductVersionInfo().ProductName, cName);
  EXPECT_EQ(TVersion::GetFileInfo(fiProductName, QString()), cName);
}

// With the flag, the title joins name and edition with a space ("Korvalin Server"), while the help
// file and crash name join them directly ("KorvalinServer"). Edition() returns the edition with or
// without the flag.
TEST_F(ProductInfo, EditionReachesTitleHelpFileAndCrashNameOnlyWithTheFlag)
{
  struct TCase
  {
    const char* Edition;
    bool Include;
    const char* Title;
    const char* HelpFile;
    const char* CrashName;
  };
  const TCase cCases[] = {
      {"", false, "Korvalin", "Korvalin.chm", "Korvalin"},
      {"Server", false, "Korvalin", "Korvalin.chm", "Korvalin"},
      {"Server", true, "Korvalin Server", "KorvalinServer.chm", "KorvalinServer"},
  };
  for (const TCase& lCase : cCases) {
    // A help file name already set survives a new assignment. Without this call the third row
    // would still see "Korvalin.chm" from the first.
    TProductInfo::Finalize();
    AssignStandard(QString::fromUtf8(lCase.Edition), lCase.Include);
    EXPECT_EQ(QCoreApplication::applicationName(), QString::fromUtf8(lCase.Title)) << lCase.Edition;
    EXPECT_EQ(TPath::ApplicationTitle(), QString::fromUtf8(lCase.Title)) << lCase.Edition;
    EXPECT_EQ(TProductInfo::HelpFile(), QString::fromUtf8(lCase.HelpFile)) << lCase.Edition;
    EXPECT_EQ(TProductInfo::CrashReportApplicationName(), QString::fromUtf8(lCase.CrashName)) << lCase.Edition;
    EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), QString::fromUtf8(lCase.CrashName)) << lCase.Edition;
    EXPECT_EQ(TProductInfo::Edition(), QString::fromUtf8(lCase.Edition));
  }
}

TEST_F(ProductInfo, AHelpFileAlreadySetIsKept)
{
  TProductInfo::SetHelpFile(QStringLiteral("manual.chm"));
  AssignStandard(QStringLiteral("Server"), true);
  EXPECT_EQ(TProductInfo::HelpFile(), QStringLiteral("manual.chm"));
  // The first assignment sets it; a second with another edition keeps it.
  TProductInfo::Finalize();
  // Finalize has dropped "manual.chm", so this assignment derives the name afresh.
  AssignStandard();
  TProductInfo::ChangeEdition(QStringLiteral("Pro"));
  EXPECT_EQ(TProductInfo::HelpFile(), QStringLiteral("Korvalin.chm"));
}

// The edition comes before the version whatever the row asks for besides. The outdated mark is a
// bare word directly after the name, but stands in brackets after a version: " outdated" against "
// V... (outdated)".
TEST_F(ProductInfo, ProductNameWithAdditionalInformation)
{
  const QString lVersion = TVersion::ProductVersion().ToString();
  bool lOutdated = false;
  // Registered once and bound by reference, so each row switches the answer just by setting
  // lOutdated.
  TProductInfo::SetOutdatedTest([&lOutdated] { return lOutdated; });
  struct TCase
  {
    TAdditionalProductInfos Infos;
    const char* Edition;
    bool Outdated;
    QString Expected;
  };
  const TCase cCases[] = {
      {{}, "Pro", false, cName},
      {{piVersion}, "", false, cName + QStringLiteral(" V") + lVersion},
      {{piVersion}, "Pro", false, cName + QStringLiteral(" V") + lVersion},
      {{piEdition}, "Pro", false, cName + QStringLiteral(" Pro")},
      {{piEdition}, "", false, cName},
      {{piEdition, piVersion}, "Pro", false, cName + QStringLiteral(" Pro V") + lVersion},
      {{piOutDated}, "", false, cName},
      {{piOutDated}, "", true, cName + QStringLiteral(" outdated")},
      {{piVersion, piOutDated}, "", true, cName + QStringLiteral(" V") + lVersion + QStringLiteral(" (outdated)")},
  };
  for (const TCase& lCase : cCases) {
    // No Finalize is needed between rows: an empty edition replaces the previous one, as the row
    // with piEdition and "" after "Pro" shows.
    AssignStandard(QString::fromUtf8(lCase.Edition));
    lOutdated = lCase.Outdated;
    EXPECT_EQ(TProductInfo::ProductName(lCase.Infos), lCase.Expected) << qPrintable(lCase.Expected);
  }
}

TEST_F(ProductInfo, AnEmptyNameFallsBackToTheApplicationTitle)
{
  // Nothing has been assigned since SetUp cleared the product information, so the name is still
  // empty here.
  QCoreApplication::setApplicationName(QStringLiteral("Some Title"));
  EXPECT_EQ(TProductInfo::ProductName(), QStringLiteral("Some Title"));
}

// The ending is compared without regard to case, so "Scan.HTML" stays as it is, while "scan.htm"
// does not count and becomes "scan.htm.html". An empty chapter adds no question mark either.
TEST_F(ProductInfo, HelpPageAddsHtmlOnce)
{
  AssignStandard();
  const QString lBase = QStringLiteral("https://manual.korvalin.example/en/korvalin");
  const struct
  {
    const char* Chapter;
    QString Expected;
  } cCases[] = {
      {"", lBase},
      {"scan", lBase + QStringLiteral("?scan.html")},
      {"scan.html", lBase + QStringLiteral("?scan.html")},
      {"Scan.HTML", lBase + QStringLiteral("?Scan.HTML")},
      {"scan.htm", lBase + QStringLiteral("?scan.htm.html")},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TProductInfo::HelpPage(QString::fromUtf8(lCase.Chapter)), lCase.Expected) << lCase.Chapter;
}

TEST_F(ProductInfo, AddressesFollowTheLanguageAndTheEdition)
{
  AssignStandard(QStringLiteral("Server"), true);
  EXPECT_EQ(TProductInfo::ProductPage(), QStringLiteral("https://www.korvalin.example/en/korvalin_server"));
  EXPECT_EQ(TProductInfo::KnowledgeBasePage(), QStringLiteral("https://kb.korvalin.example/en/korvalin_server"));
  // Only the language part of the code is used, in lower case: "DE-at" gives "de". The customers
  // area address takes the language in upper case instead.
  EXPECT_EQ(TProductInfo::QivHomeURL(QStringLiteral("DE-at")), QStringLiteral("https://www.korvalin.example/de"));
  EXPECT_EQ(TProductInfo::QivCustomersAreaURL(), QStringLiteral("https://customers.korvalin.example/?language=EN"));
  EXPECT_EQ(TProductInfo::QivSupportURL(),
            QStringLiteral("https://customers.korvalin.example/contact.php?article_no=0&version_no=%1&language=EN")
                .arg(TVersion::GetFileInfo(fiFileVersion, QString())));

  // The locale changes without a new Assign, so the addresses must be worked out at each call and
  // not when the product is assigned.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TProductInfo::QivHomeURL(), QStringLiteral("https://www.korvalin.example/de"));
  // A language passed in wins over the German default locale.
  EXPECT_EQ(TProductInfo::QivHomeURL(QStringLiteral("en")), QStringLiteral("https://www.korvalin.example/en"));
  EXPECT_EQ(TProductInfo::QivKnowledgeBaseURL(), QStringLiteral("https://kb.korvalin.example/de"));
  EXPECT_TRUE(TProductInfo::HelpPage().startsWith(QStringLiteral("https://manual.korvalin.example/de/")));
  EXPECT_EQ(TProductInfo::QivCustomersAreaURL(), QStringLiteral("https://customers.korvalin.example/?language=DE"));
  // German adds "-de" to the host name; under the English locale the host is plain "support".
  EXPECT_EQ(TProductInfo::MailAddress(), QStringLiteral("korvalin@support-de.korvalin.example"));
}

TEST_F(ProductInfo, MailAddressUsesTheNameUpToTheFirstDash)
{
  // "Korvalin-Server-X" is cut at its first dash and put in lower case, which leaves "korvalin".
  TProductInfo::Assign(QStringLiteral("Korvalin-Server-X"), QString(), false, QString(), 0);
  EXPECT_EQ(TProductInfo::MailAddress(), QStringLiteral("korvalin@support.korvalin.example"));
}

TEST_F(ProductInfo, ShortNameTelemetryAndBuildFacts)
{
  // With no short name assigned the getter throws; once the program counts as a test run, the same
  // call returns "0".
  EXPECT_THROW(TProductInfo::MatomoShortName(), EInvalidOperation);
  TProductInfo::SetTestRunTest([] { return true; });
  EXPECT_EQ(TProductInfo::MatomoShortName(), QStringLiteral("0")); // no numeric internal name
  TProductInfo::Assign(cName, QString(), false, QStringLiteral("KV"), 7);
  EXPECT_EQ(TProductInfo::MatomoShortName(), QStringLiteral("KV"));
  EXPECT_EQ(TProductInfo::MatomoTelemetryID(), 7);
  // An empty short name keeps the one assigned before.
  TProductInfo::Assign(cName, QString(), false, QString(), 8);
  EXPECT_EQ(TProductInfo::MatomoShortName(), QStringLiteral("KV"));
  EXPECT_EQ(TProductInfo::Bitness(), QStringLiteral("64 Bit Edition"));
  EXPECT_EQ(TProductInfo::Version(), TVersion::ProductVersion());
  EXPECT_EQ(TProductInfo::ArticleNumber(), 0);
}

} // namespace
