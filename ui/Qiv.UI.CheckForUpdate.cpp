/*
 * Asks the update service for the current version and tells the user how it compares with the
 * running one. RunAutomaticCheck and CheckInteractively both go through QueryCurrentVersion, which
 * builds the address, fetches the answer with libcurl, parses its XML and turns failures of the
 * transfer into a result with an error text. The transfer blocks the calling thread. The options
 * are looked up through UpdateOptions at each use, and an empty OffReason is what allows the code
 * after it to use them without a null test.
 */
#include "ui/Qiv.UI.CheckForUpdate.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/time/Qiv.DateTime.h"
#include "platform/Platform.FileNames.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QUrl>
#include <QXmlStreamReader>
#include <curl/curl.h>
#include <memory>

namespace {

// The answers are told apart by number, so these two must differ from cButtonGoToWebsite and
// cButtonShowChanges.
constexpr int cOkAnswer = 1;
constexpr int cCancelAnswer = 2;

QString ErrorTitle()
{
  return ResStr("Error while performing \"Check for Update\"");
}

QString NoAnswerText()
{
  return ResStr("Unable to connect to the server.");
}

QString EventLogHint()
{
  return ResStr("For more details please take a look in your Windows event log (category \"Application\").");
}

// Some of the texts end with a full stop already (NoAnswerText) and some do not (ErrorTitle); this
// avoids a doubled one.
QString WithFullStop(const QString& pText)
{
  return pText.endsWith(QLatin1Char('.')) ? pText : pText + QLatin1Char('.');
}

QString ApplicationTitle()
{
  return QCoreApplication::applicationName();
}

// Null while there are no global options. Callers that keep the pointer across a dialog must look
// it up again before they use it.
TCheckForUpdateOptions* UpdateOptions()
{
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  return lSettings ? lSettings->CheckForUpdateOptions() : nullptr;
}

// Plain http leaves this machine only encrypted: loopback names and addresses only.
bool IsLoopbackHost(const QString& pHost)
{
  if (pHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  if (pHost == QLatin1String("::1"))
    return true;
  // 127.0.0.0/8, written as four decimal numbers.
  const QStringList lParts = pHost.split(QLatin1Char('.'));
  // Testing the first part alone would not do: a host named "127.a.b.c" also has four parts and
  // starts with 127, but its other parts are no numbers, so the loop below refuses it.
  if (lParts.size() != 4 || lParts[0] != QLatin1String("127"))
    return false;
  for (const QString& lPart : lParts) {
    bool lOk = false;
    const int lValue = lPart.toInt(&lOk);
    if (!lOk || lValue < 0 || lValue > 255 || lPart.size() > 3)
      return false;
  }
  return true;
}

struct TAnswerBuffer
{
  QByteArray Data;
  bool TooLarge = false;
};

// libcurl's write callback, called once for each piece of the body. The size is tested before
// appending, so Data never grows beyond cMaxAnswerSize; an answer of exactly that size is still
// accepted. Returning fewer bytes than were handed in makes libcurl fail the transfer, and
// TooLarge lets Fetch tell this case from a network error.
size_t CollectAnswer(char* pData, size_t pSize, size_t pCount, void* pBuffer)
{
  auto* lBuffer = static_cast<TAnswerBuffer*>(pBuffer);
  const size_t lBytes = pSize * pCount;
  if (lBuffer->Data.size() + static_cast<qsizetype>(lBytes) > TCheckForUpdate::cMaxAnswerSize) {
    lBuffer->TooLarge = true;
    return 0; // ends the transfer
  }
  lBuffer->Data.append(pData, static_cast<qsizetype>(lBytes));
  return lBytes;
}

struct TCurlHandleDeleter
{
  void operator()(CURL* pHandle) const { curl_easy_cleanup(pHandle); }
};

struct TCurlHeaderListDeleter
{
  void operator()(curl_slist* pList) const { curl_slist_free_all(pList); }
};

// The task dialog of the check: the product's full name as caption, pButtons, and the
// "check regularly" box.
int ShowUpdateDialog(TTaskDialogProperties pProperties)
{
  pProperties.Caption = TProductInfo::ProductName({piEdition, piVersion});
  TCheckForUpdateOptions* lOptions = UpdateOptions();
  // The dialog gets a pointer to this local and the box's state is read back from it afterwards,
  // so it has to live until the dialog has closed. Without options there is no box and nothing is
  // stored.
  bool lChecked = lOptions && lOptions->CheckForUpdatesAutomatically();
  if (lOptions) {
    pProperties.VerificationText = ResStr("&Check for updates regularly");
    pProperties.VerificationChecked = &lChecked;
  }
  const int lAnswer = TDialog::ShowTaskDialog(pProperties);
  // The settings object may have gone while the dialog was open.
  if (lOptions && UpdateOptions() == lOptions)
    lOptions->SetCheckForUpdatesAutomatically(lChecked);
  return lAnswer;
}

void OpenPage(const QString& pUrl)
{
  if (const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(TDialog::Host()))
    lHost->OpenWebPage(pUrl);
}

} // namespace

// Gives the first reason that applies, or an empty string when the check may run. The order
// matters: the first test also establishes that lSettings is not null, since options can only come
// from an existing instance, and the second test relies on it.
QString TCheckForUpdate::OffReason()
{
  const TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  const TCheckForUpdateOptions* lOptions = UpdateOptions();
  if (!lOptions || lOptions->UpdateServiceURL().trimmed().isEmpty())
    return ResStr("No update service is set up (UpdateServiceURL).");
  if (lSettings->NOGUI())
    return ResStr("The update check does not run without a user interface.");
  if (FindCmdLineSwitch(ProgramArguments(), QStringLiteral("RESTRICTED")))
    return ResStr("The update check does not run in a restricted run.");
  return QString();
}

QString TCheckForUpdate::VersionRequestUrl()
{
  if (!OffReason().isEmpty())
    return QString();
  QString lBase = UpdateOptions()->UpdateServiceURL().trimmed();
  // The path added below starts with a slash, so all trailing ones go: "base//" becomes "base".
  while (lBase.endsWith(QLatin1Char('/')))
    lBase.chop(1);
  return lBase + QStringLiteral("/functions/getCurrentVersion.php?article=%1&full=1&version=1")
                     .arg(TProductInfo::ArticleNumber());
}

bool TCheckForUpdate::IsAutomaticCheckDue(int pIntervalDays)
{
  const TCheckForUpdateOptions* lOptions = UpdateOptions();
  // OffReason has to come first, because lOptions may be null unless it is empty. Times count in
  // days: with a last check at 100.5 and an interval of 7, the next one is due only after 107.5.
  return OffReason().isEmpty() && lOptions->CheckForUpdatesAutomatically() &&
         Now() > lOptions->LastAutomaticCheckForUpdate() + pIntervalDays;
}

// The service writes the second and third number without a dot between them. The first digit after
// the dot is taken as the second number and the rest as what follows: "8.61" has its dot at index
// 1, so "8.6" and "1" are joined to "8.6.1". A text without a dot, or with nothing after its first
// dot, is parsed as it stands.
TVersion TCheckForUpdate::ParseVersionText(const QString& pText)
{
  const QString lText = pText.trimmed();
  const qsizetype lDot = lText.indexOf(QLatin1Char('.'));
  if (lDot < 0 || lDot + 1 >= lText.size())
    return TVersion::Parse(lText);
  return TVersion::Parse(lText.left(lDot + 2) + QLatin1Char('.') + lText.mid(lDot + 2));
}

// Returns true also when the answer holds no usable version; pVersion is then invalid and the
// caller has to test it. False means that the answer was refused or could not be read, with the
// reason in pError.
bool TCheckForUpdate::ParseAnswer(const QByteArray& pAnswer, TVersion& pVersion, int32_t& pMinOSBuildNumber,
                                  QString& pError)
{
  pVersion = TVersion::Invalid();
  pMinOSBuildNumber = -1;
  QXmlStreamReader lReader(pAnswer);
  QString lVersionText;
  bool lHasVersion = false;
  bool lHasMinOS = false;
  int lDepth = 0;
  while (!lReader.atEnd()) {
    switch (lReader.readNext()) {
    case QXmlStreamReader::DTD:
      // A document type may declare entities; the answer has no use for one.
      pError = ResStr("The answer has a document type declaration, which is not accepted.");
      return false;
    case QXmlStreamReader::EntityReference:
      pError = ResStr("The answer refers to an entity, which is not accepted.");
      return false;
    case QXmlStreamReader::StartElement:
      // lDepth counts the open elements. Only direct children of the document element (depth 2)
      // are looked at, and of each name only the first one counts.
      if (++lDepth != 2)
        break;
      if (!lHasVersion && CompareText(lReader.name().toString(), QStringLiteral("version")) == 0) {
        lHasVersion = true;
        lVersionText = lReader.readElementText(QXmlStreamReader::IncludeChildElements);
        // readElementText has consumed the end tag too, so the EndElement case never sees it.
        // Without this step the next sibling would be counted at depth 3 and passed over.
        --lDepth;
      } else if (!lHasMinOS && CompareText(lReader.name().toString(), QStringLiteral("minOS")) == 0) {
        lHasMinOS = true;
        bool lOk = false;
        const int lValue = lReader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toInt(&lOk);
        // A text that is no number leaves the -1 set at the start.
        if (lOk)
          pMinOSBuildNumber = lValue;
        --lDepth;
      }
      break;
    case QXmlStreamReader::EndElement: --lDepth; break;
    default: break;
    }
  }
  if (lReader.hasError()) {
    // Text that is no XML has no document element: no version, as the service gave none.
    pVersion = TVersion::Invalid();
    pMinOSBuildNumber = -1;
    pError = lReader.errorString();
    // These two errors count as an answer without a version: the result is true although pError is
    // set, and a version read before the error has been dropped. The caller then logs the answer
    // itself instead of a parse error. Other reader errors return false.
    return lReader.error() == QXmlStreamReader::NotWellFormedError ||
           lReader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
  }
  if (lHasVersion && !lVersionText.trimmed().isEmpty())
    pVersion = ParseVersionText(lVersionText);
  return true;
}

// Returns the body of an answer with a status below 400 and throws Exception for everything else.
// The address is checked completely before libcurl is touched.
QByteArray TCheckForUpdate::Fetch(const QString& pUrl)
{
  const QUrl lUrl(pUrl, QUrl::StrictMode);
  const QString lScheme = lUrl.scheme().toLower();
  if (!lUrl.isValid() || lUrl.host().isEmpty() ||
      (lScheme != QLatin1String("https") && lScheme != QLatin1String("http")))
    throw Exception(ResStr("The update service address \"%1\" is no http or https address.").arg(pUrl));
  if (lScheme == QLatin1String("http") && !IsLoopbackHost(lUrl.host()))
    throw Exception(
        ResStr("The update service address \"%1\" uses plain http, which is allowed only to this machine.").arg(pUrl));
  if (!lUrl.userInfo().isEmpty())
    throw Exception(ResStr("The update service address must not hold a user name or password."));

  // Runs once in the process, at the first fetch that gets this far; C++ makes other threads wait
  // for it. A failure is remembered, and later fetches fail here as well.
  static const CURLcode sInitialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (sInitialised != CURLE_OK)
    throw Exception(NoAnswerText());
  std::unique_ptr<CURL, TCurlHandleDeleter> lCurl(curl_easy_init());
  if (!lCurl)
    throw Exception(NoAnswerText());
  CURL* lHandle = lCurl.get();
  const QByteArray lAddress = lUrl.toEncoded();
  // libcurl keeps only pointers to this buffer, the header list and the error text, so all three
  // must stay alive until curl_easy_perform has returned.
  TAnswerBuffer lBuffer;
  std::unique_ptr<curl_slist, TCurlHeaderListDeleter> lHeaders(curl_slist_append(nullptr, "Cache-Control: no-cache"));
  char lErrorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(lHandle, CURLOPT_URL, lAddress.constData());
  // Redirects are not followed: they could lead to another scheme or host.
  curl_easy_setopt(lHandle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(lHandle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(lHandle, CURLOPT_SSL_VERIFYPEER, 1L);
  // With 2 the certificate must also be issued for the host asked; the option above checks only
  // its chain of trust.
  curl_easy_setopt(lHandle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which a process with several threads cannot
  // have.
  curl_easy_setopt(lHandle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(lHandle, CURLOPT_CONNECTTIMEOUT, 30L);
  // In seconds and for the whole transfer, including the up to 30 for connecting.
  curl_easy_setopt(lHandle, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(lHandle, CURLOPT_HTTPHEADER, lHeaders.get());
  curl_easy_setopt(lHandle, CURLOPT_WRITEFUNCTION, CollectAnswer);
  curl_easy_setopt(lHandle, CURLOPT_WRITEDATA, &lBuffer);
  curl_easy_setopt(lHandle, CURLOPT_ERRORBUFFER, lErrorText);
  const CURLcode lResult = curl_easy_perform(lHandle);
  // Has to be tested before lResult: a transfer ended by CollectAnswer also reports an error, and
  // its general text would hide the real reason.
  if (lBuffer.TooLarge)
    throw Exception(ResStr("The answer of the update service is larger than %1 KiB.").arg(cMaxAnswerSize / 1024));
  if (lResult != CURLE_OK)
    throw Exception(NoAnswerText() + QLatin1Char(' ') +
                    QString::fromUtf8(lErrorText[0] ? lErrorText : curl_easy_strerror(lResult)));
  long lStatus = 0;
  // For libcurl a transfer that ends with an HTTP error status is a success, so the status has to
  // be asked for separately.
  curl_easy_getinfo(lHandle, CURLINFO_RESPONSE_CODE, &lStatus);
  if (lStatus >= 400)
    throw Exception(NoAnswerText() + QStringLiteral(" (HTTP %1)").arg(lStatus));
  return lBuffer.Data;
}

TUpdateCheckResult TCheckForUpdate::QueryCurrentVersion()
{
  TUpdateCheckResult lResult;
  const QString lUrl = VersionRequestUrl();
  if (lUrl.isEmpty()) {
    lResult.Error = OffReason();
    return lResult;
  }
  // Set in advance so that each early return below reports a failure; only the comparison of the
  // versions replaces it.
  lResult.Outcome = TUpdateCheckOutcome::Failed;
  QByteArray lAnswer;
  try {
    lAnswer = Fetch(lUrl).trimmed();
  } catch (const Exception& lError) {
    TDebug::Log(QStringLiteral("EOSError when download URL: ") + lError.Message());
    lResult.Error = lError.Message();
    return lResult;
  }
  if (lAnswer.isEmpty()) {
    lResult.Error = NoAnswerText();
    return lResult;
  }
  QString lParseError;
  if (!ParseAnswer(lAnswer, lResult.OnlineVersion, lResult.MinOSBuildNumber, lParseError)) {
    // The parser's text goes to the event log, while the user gets a general message that points
    // there.
    TWindowsEventLog::LogError(ErrorTitle() + QStringLiteral(":\n") + ResStr("XML parse error") + QStringLiteral(": ") +
                               lParseError);
    lResult.Error = WithFullStop(ErrorTitle()) + QStringLiteral("\n\n") + EventLogHint();
    return lResult;
  }
  // Reached by an answer that was read without a version as well as by text that is no XML. The
  // whole answer is logged, as it may be a message from the server.
  if (!lResult.OnlineVersion.IsValid()) {
    TWindowsEventLog::LogError(ErrorTitle() + QStringLiteral(":\n") + NoAnswerText() + QLatin1Char('\n') +
                               QString::fromUtf8(lAnswer));
    lResult.Error = WithFullStop(NoAnswerText()) + QStringLiteral("\n\n") + EventLogHint();
    return lResult;
  }
  // An equal or older online version both count as Current: with 8.6.1 installed, 8.6.1 online is
  // no news and 8.6.2 is.
  if (lResult.OnlineVersion.Greater(TVersion::ProductVersion())) {
    lResult.Outcome = TUpdateCheckOutcome::Newer;
    lResult.NewVersion = lResult.OnlineVersion.ToString();
  } else {
    lResult.Outcome = TUpdateCheckOutcome::Current;
  }
  // Looked up anew, as the options may have gone during the transfer. Only a valid version gets
  // here, so a failed check keeps the number stored before.
  if (TCheckForUpdateOptions* lOptions = UpdateOptions())
    lOptions->SetLatestOnlineVersion(lResult.OnlineVersion.ToFloat());
  return lResult;
}

TUpdateCheckResult TCheckForUpdate::RunAutomaticCheck(int pIntervalDays)
{
  if (!IsAutomaticCheckDue(pIntervalDays)) {
    TUpdateCheckResult lResult;
    lResult.Error = ResStr("No automatic update check is due.");
    return lResult;
  }
  // Stored before the request, so a failed attempt counts too and the next one waits for the full
  // interval. The options exist here, because a due check implies an empty OffReason.
  UpdateOptions()->SetLastAutomaticCheckForUpdate(Now());
  return QueryCurrentVersion();
}

// Runs the check and shows at most one dialog for its outcome. pShowOfferAlways wins over
// pSilentWhenCurrent: with both set, a current version still brings up the offer, with the online
// version in its text.
TUpdateCheckResult TCheckForUpdate::CheckInteractively(bool pShowOfferAlways, bool pSilentWhenCurrent)
{
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  TUpdateCheckResult lResult = QueryCurrentVersion();
  // Override cursors are stacked, so each one set needs its restore. It comes before the dialogs,
  // which would otherwise show the busy cursor.
  QGuiApplication::restoreOverrideCursor();
  switch (lResult.Outcome) {
  case TUpdateCheckOutcome::Off:
  case TUpdateCheckOutcome::Failed: ShowCheckError(lResult.Error); break;
  case TUpdateCheckOutcome::Newer: ShowNewerExistsMessage(lResult.NewVersion); break;
  case TUpdateCheckOutcome::Current:
    if (pShowOfferAlways)
      ShowNewerExistsMessage(lResult.OnlineVersion.ToString());
    else if (!pSilentWhenCurrent)
      ShowNoUpdateMessage();
    break;
  }
  return lResult;
}

// Acts on the answer before returning it, so a caller must not open the page again. Cancel, or any
// other number, does nothing more.
int TCheckForUpdate::ShowNewerExistsMessage(const QString& pNewVersion)
{
  const QString lTitle = ApplicationTitle();
  TTaskDialogProperties lProperties;
  lProperties.Title = ResStr("Update Available");
  lProperties.Text = ResStr("A newer version (V%1) of %2 is now available.").arg(pNewVersion, lTitle) +
                     QLatin1Char('\n') + ResStr("Do you want to download the latest version?");
  lProperties.IconType = diInformation;
  lProperties.DefaultButton = cButtonGoToWebsite;
  // The package manager installs: the offer leads to the product's page.
  lProperties.CommandButtons = {
      {ResStr("&Go to website"), ResStr("Open the %1 product website.").arg(lTitle), cButtonGoToWebsite},
      {ResStr("Show &Changes"), FormatNumbered(ResStr("Show recent changes for {0}."), {lTitle}), cButtonShowChanges},
      {ResStr("Cancel"), QString(), cCancelAnswer}};
  const int lAnswer = ShowUpdateDialog(lProperties);
  if (lAnswer == cButtonGoToWebsite)
    DownloadAndInstallUpdate(TProductInfo::ArticleNumber(), false);
  else if (lAnswer == cButtonShowChanges)
    OpenPage(TProductInfo::ProductPage() + QStringLiteral("/changes.shtml"));
  return lAnswer;
}

int TCheckForUpdate::ShowNoUpdateMessage()
{
  TTaskDialogProperties lProperties;
  lProperties.Title = ResStr("Your version is up to date");
  lProperties.Text = ResStr("There are no updates available.") + QLatin1Char('\n') +
                     ResStr("You are already using the latest version of %1.").arg(ApplicationTitle());
  lProperties.IconType = diInformation;
  lProperties.DefaultButton = cOkAnswer;
  lProperties.CommandButtons = {{ResStr("OK"), QString(), cOkAnswer}};
  return ShowUpdateDialog(lProperties);
}

// As it goes through ShowUpdateDialog, an error message also offers the box for regular checks,
// and the user can turn them off right there.
int TCheckForUpdate::ShowCheckError(const QString& pText)
{
  TTaskDialogProperties lProperties;
  lProperties.Title = ErrorTitle();
  lProperties.Text = pText;
  lProperties.IconType = diError;
  lProperties.DefaultButton = cOkAnswer;
  lProperties.CommandButtons = {{ResStr("OK"), QString(), cOkAnswer}};
  return ShowUpdateDialog(lProperties);
}

// False means that the dialog host cannot open web pages. True says only that it was asked to, not
// that the page came up.
bool DownloadAndInstallUpdate(int32_t, bool)
{
  const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lHost)
    return false;
  lHost->OpenWebPage(TProductInfo::ProductPage());
  return true;
}
