/*
 * Keeps the product's identity in one record behind a mutex and builds titles, file names and web
 * and mail addresses from it on request. Assign stores the basic values and hands over to
 * ChangeEdition, which derives the application title, help file and crash-report name from them;
 * Finalize returns the record to its empty state. The mutex is not recursive and many queries call
 * one another, so a method copies what it needs and releases the lock before calling another
 * query, a callback or the path code.
 */
#include "core/files/Qiv.Product.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"

#include <QCoreApplication>
#include <QLocale>
#include <mutex>

#if !defined(KORVALIN_HOME_URL) || !defined(KORVALIN_HOME_URL_DE) || !defined(KORVALIN_KNOWLEDGEBASE_URL) ||           \
    !defined(KORVALIN_KNOWLEDGEBASE_URL_DE) || !defined(KORVALIN_MANUAL_URL) || !defined(KORVALIN_MANUAL_URL_DE) ||    \
    !defined(KORVALIN_CUSTOMERS_URL) || !defined(KORVALIN_MAIL_DOMAIN) || !defined(KORVALIN_MAIL_DOMAIN_DE)
#error "The product's web addresses and mail domains come from CMake (core/CMakeLists.txt)."
#endif

namespace {

struct TProductState
{
  std::mutex Lock;
  TProductInfo Info;                  // guarded by Lock
  QString HelpFile;                   // guarded by Lock
  QString CrashReportName;            // guarded by Lock
  int64_t ArticleNumber = -1;         // guarded by Lock; -1 until first read
  std::function<bool()> OutdatedTest; // guarded by Lock
  std::function<bool()> TestRunTest;  // guarded by Lock
};

// The function-local static is built on first use, even when threads race for it, so callers need
// no set-up step.
TProductState& State()
{
  static TProductState sState;
  return sState;
}

QString Language()
{
  return QLocale().name();
}

bool IsGerman(const QString& pLanguage)
{
  return pLanguage.startsWith(QStringLiteral("de"), Qt::CaseInsensitive);
}

// The first two letters of the language in upper case ("DE", "EN").
QString LanguageCode()
{
  return QLocale().toUpper(Language().left(2));
}

// Copies the callback under the lock and runs it after release, so a test may itself query
// TProductInfo without deadlocking. An unset callback counts as false.
bool AskTest(std::function<bool()> TProductState::*pTest)
{
  std::function<bool()> lTest;
  {
    std::lock_guard lGuard(State().Lock);
    lTest = State().*pTest;
  }
  return lTest && lTest();
}

} // namespace

TProductInfo TProductInfo::Get()
{
  std::lock_guard lGuard(State().Lock);
  return State().Info;
}

void TProductInfo::Assign(const QString& pProductName, const QString& pEdition, bool pIncludeEditionInApplicationTitle,
                          const QString& pMatomoShortName, int32_t pMatomoTelemetryID)
{
  {
    // This guard has to end before ChangeEdition, which locks the same mutex.
    std::lock_guard lGuard(State().Lock);
    TProductInfo& lInfo = State().Info;
    lInfo.fProductName = pProductName;
    lInfo.fIncludeEditionInApplicationTitle = pIncludeEditionInApplicationTitle;
    lInfo.fMatomoTelemetryID = pMatomoTelemetryID;
    if (!pMatomoShortName.isEmpty())
      lInfo.fMatomoShortName = pMatomoShortName;
  }
  ChangeEdition(pEdition);
}

void TProductInfo::ChangeEdition(const QString& pEdition)
{
  QString lTitle;
  {
    std::lock_guard lGuard(State().Lock);
    TProductInfo& lInfo = State().Info;
    lInfo.fEdition = pEdition;
    const bool lWithEdition = lInfo.fIncludeEditionInApplicationTitle;
    // With name "Korvalin", edition "Pro" and the flag set, the title is "Korvalin Pro", while
    // lJoined is "KorvalinPro" and the help file "KorvalinPro.chm".
    lTitle = lWithEdition ? lInfo.fProductName + QLatin1Char(' ') + pEdition : lInfo.fProductName;
    const QString lJoined = lWithEdition ? lInfo.fProductName + pEdition : lInfo.fProductName;
    // A help file already present is kept, so a second edition change leaves it alone, whereas the
    // crash-report name follows each change.
    if (State().HelpFile.isEmpty())
      State().HelpFile = lJoined + QStringLiteral(".chm");
    State().CrashReportName = lJoined;
  }
  // Set before the cached path is dropped: in the reverse order another thread could rebuild that
  // path from the old title. It runs unlocked because Qt signals a changed name, and connected
  // slots may query this record.
  QCoreApplication::setApplicationName(lTitle);
  // The application-data path is made from the title.
  TPath::InvalidateCommonAppDataPath();
}

void TProductInfo::Finalize()
{
  std::lock_guard lGuard(State().Lock);
  // The two test callbacks and Qt's application name are left as they are.
  State().Info = TProductInfo();
  State().HelpFile.clear();
  State().CrashReportName.clear();
  State().ArticleNumber = -1;
}

QString TProductInfo::ProductName(TAdditionalProductInfos pAdditionalInfo)
{
  QString lName = Get().fProductName;
  if (lName.isEmpty())
    lName = TPath::ApplicationTitle();
  if (!pAdditionalInfo.IsEmpty())
    lName += QLatin1Char(' ') + GetInfoString(pAdditionalInfo);
  // Trimming matters when the info text is empty: asking only for piOutDated on a current version
  // would otherwise leave a blank at the end.
  return lName.trimmed();
}

QString TProductInfo::Edition()
{
  return Get().fEdition;
}

QString TProductInfo::GetInfoString(TAdditionalProductInfos pInfoTypes)
{
  // The text grows left to right: edition "Pro" and version 9.1 give "Pro V9.1", then "Pro V9.1
  // (outdated)". The marker stands without brackets when nothing precedes it.
  QString lResult = pInfoTypes.Contains(piEdition) ? Edition() : QString();
  if (pInfoTypes.Contains(piVersion)) {
    const QString lVersion = TVersion::GetFileInfo(fiProductVersion, QString());
    lResult = lResult.isEmpty() ? QStringLiteral("V") + lVersion : lResult + QStringLiteral(" V") + lVersion;
  }
  if (pInfoTypes.Contains(piOutDated) && AskTest(&TProductState::OutdatedTest)) {
    const QString lOutdated = ResStr("outdated");
    lResult = lResult.isEmpty() ? lOutdated : lResult + QStringLiteral(" (") + lOutdated + QLatin1Char(')');
  }
  return lResult;
}

TVersion TProductInfo::Version()
{
  return TVersion::GetFileVersion();
}

QString TProductInfo::Bitness()
{
  return ResStr(sizeof(void*) == 8 ? "64 Bit" : "32 Bit") + QStringLiteral(" Edition");
}

int32_t TProductInfo::ArticleNumber()
{
  {
    std::lock_guard lGuard(State().Lock);
    // A stored 0, also the result of an unreadable number, counts as read; a negative one is read
    // again on the next call. The version information is read unlocked, so two first callers may
    // both read it and store the same number.
    if (State().ArticleNumber >= 0)
      return static_cast<int32_t>(State().ArticleNumber);
  }
  bool lOk = false;
  int32_t lNumber = TVersion::GetFileInfo(fiInternalName, QString()).trimmed().toInt(&lOk);
  if (!lOk)
    lNumber = 0;
  std::lock_guard lGuard(State().Lock);
  State().ArticleNumber = lNumber;
  return lNumber;
}

QString TProductInfo::MailAddress()
{
  // A name such as "Korvalin-Net" gives "korvalin" before the "@".
  const QString lName = QLocale().toLower(ProductName().section(QLatin1Char('-'), 0, 0));
  const char* lDomain = IsGerman(Language()) ? KORVALIN_MAIL_DOMAIN_DE : KORVALIN_MAIL_DOMAIN;
  return lName + QLatin1Char('@') + QString::fromUtf8(lDomain);
}

QString TProductInfo::QivHomeURL(const QString& pForceLanguage)
{
  const QString lLanguage = pForceLanguage.isEmpty() ? Language() : pForceLanguage;
  return QString::fromUtf8(IsGerman(lLanguage) ? KORVALIN_HOME_URL_DE : KORVALIN_HOME_URL);
}

QString TProductInfo::QivKnowledgeBaseURL()
{
  return QString::fromUtf8(IsGerman(Language()) ? KORVALIN_KNOWLEDGEBASE_URL_DE : KORVALIN_KNOWLEDGEBASE_URL);
}

QString TProductInfo::QivCustomersAreaURL()
{
  return QString::fromUtf8(KORVALIN_CUSTOMERS_URL) + QStringLiteral("/?language=%1").arg(LanguageCode());
}

QString TProductInfo::QivSupportURL()
{
  // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order
  // article, version, language.
  return QString::fromUtf8(KORVALIN_CUSTOMERS_URL) +
         QStringLiteral("/contact.php?article_no=%1&version_no=%2&language=%3")
             .arg(ArticleNumber())
             .arg(TVersion::GetFileInfo(fiFileVersion, QString()))
             .arg(LanguageCode());
}

QString TProductInfo::PageName()
{
  const TProductInfo lInfo = Get();
  // "Korvalin" with edition "Pro" becomes "korvalin_pro" when the flag is set, else "korvalin".
  QString lName = QLocale().toLower(ProductName());
  if (lInfo.fIncludeEditionInApplicationTitle)
    lName += QLatin1Char('_') + QLocale().toLower(lInfo.fEdition);
  return lName;
}

QString TProductInfo::ProductPage()
{
  return QivHomeURL() + QLatin1Char('/') + PageName();
}

QString TProductInfo::KnowledgeBasePage()
{
  return QivKnowledgeBaseURL() + QLatin1Char('/') + PageName();
}

QString TProductInfo::HelpPage(const QString& pChapter)
{
  const char* lManual = IsGerman(Language()) ? KORVALIN_MANUAL_URL_DE : KORVALIN_MANUAL_URL;
  QString lResult = QString::fromUtf8(lManual) + QLatin1Char('/') + PageName();
  if (!pChapter.isEmpty()) {
    lResult += QLatin1Char('?') + pChapter;
    // Chapter "intro" becomes "?intro.html", while "Intro.HTML" is kept as given.
    if (!pChapter.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
      lResult += QStringLiteral(".html");
  }
  return lResult;
}

int32_t TProductInfo::MatomoTelemetryID()
{
  return Get().fMatomoTelemetryID;
}

QString TProductInfo::MatomoShortName()
{
  const QString lShortName = Get().fMatomoShortName;
  if (!lShortName.isEmpty())
    return lShortName;
  if (AskTest(&TProductState::TestRunTest))
    return QString::number(ArticleNumber());
  throw EInvalidOperation(
      QStringLiteral("MatomoShortName is not defined. Please ensure to assign a value for this application."));
}

QString TProductInfo::HelpFile()
{
  std::lock_guard lGuard(State().Lock);
  return State().HelpFile;
}

void TProductInfo::SetHelpFile(const QString& pHelpFile)
{
  // A name set before the first ChangeEdition survives it; setting an empty one lets the next
  // ChangeEdition derive it again.
  std::lock_guard lGuard(State().Lock);
  State().HelpFile = pHelpFile;
}

QString TProductInfo::CrashReportApplicationName()
{
  std::lock_guard lGuard(State().Lock);
  return State().CrashReportName;
}

void TProductInfo::SetOutdatedTest(std::function<bool()> pTest)
{
  // AskTest may still be running a copy of the former callback after this returns, so whatever
  // that callback refers to must outlive such a call.
  std::lock_guard lGuard(State().Lock);
  State().OutdatedTest = std::move(pTest);
}

void TProductInfo::SetTestRunTest(std::function<bool()> pTest)
{
  std::lock_guard lGuard(State().Lock);
  State().TestRunTest = std::move(pTest);
}
