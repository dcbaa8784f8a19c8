// TProductInfo: how the product presents itself. Its name (optionally with the edition text,
// the version and an "outdated" marker), the application title and help file name that
// follow from it, its version and bitness, its article number, its support mail address,
// the addresses of its pages on the maker's web site, knowledge base and online manual,
// and the identifiers under which usage telemetry is reported.
//
// - The product's own name and short name are the constants below; TVersion's version
//   information of the running executable reads them, and nothing else spells them out.
// - The web addresses and the mail domains are settings of the build (CMake cache
//   variables KORVALIN_HOME_URL, KORVALIN_HOME_URL_DE, KORVALIN_KNOWLEDGEBASE_URL,
//   KORVALIN_KNOWLEDGEBASE_URL_DE, KORVALIN_MANUAL_URL, KORVALIN_MANUAL_URL_DE,
//   KORVALIN_CUSTOMERS_URL, KORVALIN_MAIL_DOMAIN, KORVALIN_MAIL_DOMAIN_DE); only the paths
//   and queries below are fixed. The German address is chosen when the language begins
//   with "de" (any case).
// - The user-interface language is the default QLocale's name (the translation layer sets
//   the default locale).
// - One program-wide instance (Instance()): empty until the start-up assigns it; Finalize
//   empties it again and drops the cached values. Assign and ChangeEdition run on the main
//   thread at start-up; the queries may be called from any thread.
#pragma once

#include "core/files/Qiv.Version.h"
#include "core/time/Qiv.DateUtils.h"

#include <QString>
#include <cstdint>
#include <functional>

enum TAdditionalProductInfo : uint8_t { piEdition, piVersion, piOutDated };
QIV_ENUM_NAMES(TAdditionalProductInfo, "piEdition", "piVersion", "piOutDated");
using TAdditionalProductInfos = TEnumSet<TAdditionalProductInfo, 3>;

struct TProductInfo
{
  // The product's name and the short name under which telemetry knows it.
  static constexpr const char* cProductName = "Korvalin";
  static constexpr const char* cShortName = "KV";

  QString fProductName;
  // Shown only where a caller asks for it.
  QString fEdition;
  // The edition text becomes part of the application title, the help file name and the
  // addresses of the product's pages.
  bool fIncludeEditionInApplicationTitle = false;
  int32_t fMatomoTelemetryID = 0;
  QString fMatomoShortName;

  // The program-wide instance. Readers get a copy (Get); the start-up changes it through
  // Assign and ChangeEdition of Instance().
  static TProductInfo Get();

  // Sets name, flag and telemetry id on the program-wide instance; the short name only when
  // pMatomoShortName is not empty; then ChangeEdition(pEdition).
  static void Assign(const QString& pProductName, const QString& pEdition, bool pIncludeEditionInApplicationTitle,
                     const QString& pMatomoShortName, int32_t pMatomoTelemetryID);
  // Stores the edition; sets the application title to the product name (followed by a blank
  // and the edition when the flag is set); drops the cached application-data path; when no
  // help file is set yet, sets it to the product name (directly followed by the edition when
  // the flag is set) and ".chm"; sets the crash-report application name likewise.
  static void ChangeEdition(const QString& pEdition);
  // Empties the instance and drops the cached values, the help file and the crash-report
  // name (program end; tests).
  static void Finalize();

  // The product name (the application title when the name is empty); with pAdditionalInfo
  // not empty followed by a blank and GetInfoString(pAdditionalInfo), the whole trimmed.
  static QString ProductName(TAdditionalProductInfos pAdditionalInfo = {});
  static QString Edition();
  // The edition for piEdition; "%s V%s" with the product version for piVersion ("V%s" when
  // the text is empty so far); "%s (outdated)" for piOutDated when the outdated test says so.
  static QString GetInfoString(TAdditionalProductInfos pInfoTypes);
  // The file version of the running executable.
  static TVersion Version();
  // "64 Bit Edition" (a 32-bit build: "32 Bit Edition").
  static QString Bitness();
  // The internal name of the executable's version information read as an integer (0 when
  // it is none); read once.
  static int32_t ArticleNumber();
  // The product name up to its first "-", lower-cased, "@" and the support mail domain
  // (German or international by the language).
  static QString MailAddress();
  // The maker's web site: German when pForceLanguage (or, when empty, the language) begins
  // with "de".
  static QString QivHomeURL(const QString& pForceLanguage = QString());
  static QString QivKnowledgeBaseURL();
  // The customer portal + "/?language=" and the two-letter language in upper case.
  static QString QivCustomersAreaURL();
  // The customer portal + "/contact.php?article_no=%d&version_no=%s&language=%s".
  static QString QivSupportURL();
  // QivHomeURL() + "/" + the page name (the lower-cased product name, with "_" and the
  // lower-cased edition when the flag is set).
  static QString ProductPage();
  static QString KnowledgeBasePage();
  // The online manual's address for the page name; with pChapter followed by "?" and the
  // chapter, ".html" appended unless it ends with it (any case).
  static QString HelpPage(const QString& pChapter = QString());
  static int32_t MatomoTelemetryID();
  // The short name when set; in a test run the article number as text; otherwise
  // EInvalidOperation.
  static QString MatomoShortName();

  // The help file of the application (empty until ChangeEdition or the program sets one).
  static QString HelpFile();
  static void SetHelpFile(const QString& pHelpFile);
  // The application name crash reports use once ChangeEdition has run (empty before).
  static QString CrashReportApplicationName();

  // What the product information asks of higher layers: whether the settings report the
  // installed version as outdated, and whether this run is a test run. Unset: false.
  static void SetOutdatedTest(std::function<bool()> pTest);
  static void SetTestRunTest(std::function<bool()> pTest);

private:
  static QString PageName();
};
