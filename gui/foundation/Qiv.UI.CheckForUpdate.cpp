/*
 * Builds the version request from the settings, fetches the answer, parses it as XML and compares
 * the version found with the running one. QueryCurrentVersion is the core without dialogs;
 * RunAutomaticCheck puts the due test and the time stamp before it, and CheckInteractively turns
 * its result into a dialog. OffReason is the common gate: an empty reason also guarantees that the
 * settings and their update options exist, and several methods dereference them on that ground.
 * Apart from those settings there is no shared state; results travel in TUpdateCheckResult. The
 * dialogs go through ShowUpdateDialog, which also reads and writes the user's wish for regular
 * checks.
 */
#include "gui/foundation/Qiv.UI.CheckForUpdate.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/net/Qiv.Net.Download.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/time/Qiv.DateTime.h"
#include "platform/Platform.FileNames.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QXmlStreamReader>

namespace {

// Button answers 1 and 2 stay distinct from cButtonGoToWebsite (100) and cButtonShowChanges (101),
// so one dialog result tells all buttons apart.
constexpr int cOkAnswer = 1;
constexpr int cCancelAnswer = 2;

QString ErrorTitle()
{
  return ResStr("Error while performing \"Check for Update\"");
}

// Used for failed transfers and also for an answer that names no version, so the text alone does
// not prove a network fault.
QString NoAnswerText()
{
  return ResStr("Unable to connect to the server.");
}

QString EventLogHint()
{
  return ResStr("For more details please take a look in your Windows event log (category \"Application\").");
}

// NoAnswerText already ends with a full stop and ErrorTitle does not; this lets both be followed
// by the event log hint in the same way.
QString WithFullStop(const QString& pText)
{
  return pText.endsWith(QLatin1Char('.')) ? pText : pText + QLatin1Char('.');
}

QString ApplicationTitle()
{
  return QCoreApplication::applicationName();
}

// Null when there is no settings object, so one test of the result covers both objects.
TCheckForUpdateOptions* UpdateOptions()
{
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  return lSettings ? lSettings->CheckForUpdateOptions() : nullptr;
}

// The task dialog of the check: the product's full name as caption, pButtons, and the
// "check regularly" box.
int ShowUpdateDialog(TTaskDialogProperties pProperties)
{
  pProperties.Caption = TProductInfo::ProductName({piEdition, piVersion});
  // The box starts with the stored choice. lChecked is a local the dialog gets by address, so it
  // must outlive the ShowTaskDialog call; without options the box is left out and nothing is
  // written back.
  TCheckForUpdateOptions* lOptions = UpdateOptions();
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
  // Without a host that can open web pages the request is dropped silently.
  if (const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(TDialog::Host()))
    lHost->OpenWebPage(pUrl);
}

} // namespace

// The reasons are tested in a fixed order and the first that applies is returned.
QString TCheckForUpdate::OffReason()
{
  const TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  const TCheckForUpdateOptions* lOptions = UpdateOptions();
  // A missing settings object also gives null options and returns here, which is why lSettings can
  // be dereferenced below without a test of its own.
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
  // The empty OffReason above guarantees options and a non-blank address.
  QString lBase = UpdateOptions()->UpdateServiceURL().trimmed();
  // The path added below begins with a slash, so "base//" is first cut to "base".
  while (lBase.endsWith(QLatin1Char('/')))
    lBase.chop(1);
  // arg applies to the literal alone, not to the joined string, so a percent sequence in the
  // configured address is left as it is.
  return lBase + QStringLiteral("/functions/getCurrentVersion.php?article=%1&full=1&version=1")
                     .arg(TProductInfo::ArticleNumber());
}

bool TCheckForUpdate::IsAutomaticCheckDue(int pIntervalDays)
{
  // lOptions may be null here; the OffReason test has to stay first in the condition, as it stops
  // the evaluation before the pointer is used. The comparison is strict: with a last check at day
  // 100.5 and an interval of 7, the check becomes due after 107.5, not at it.
  const TCheckForUpdateOptions* lOptions = UpdateOptions();
  return OffReason().isEmpty() && lOptions->CheckForUpdatesAutomatically() &&
         Now() > lOptions->LastAutomaticCheckForUpdate() + pIntervalDays;
}

TVersion TCheckForUpdate::ParseVersionText(const QString& pText)
{
  const QString lText = pText.trimmed();
  const qsizetype lDot = lText.indexOf(QLatin1Char('.'));
  // Without a dot, or with nothing after it ("9" or "9."), there is no digit to split off and the
  // text is parsed as it stands.
  if (lDot < 0 || lDot + 1 >= lText.size())
    return TVersion::Parse(lText);
  // For "9.12" lDot is 1: left(3) gives "9.1", mid(3) gives "2", and the joined text is "9.1.2".
  return TVersion::Parse(lText.left(lDot + 2) + QLatin1Char('.') + lText.mid(lDot + 2));
}

// Walks the XML once, counting depth so that version and minOS are accepted as children of the
// document element and not deeper. The outputs are reset first, so values left by an earlier call
// cannot survive a failure.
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
      // The document element makes the depth 1 and its children 2; deeper elements are counted but
      // not looked at.
      if (++lDepth != 2)
        break;
      if (!lHasVersion && CompareText(lReader.name().toString(), QStringLiteral("version")) == 0) {
        // Set even when the element turns out empty, so a second version element cannot replace
        // the first.
        lHasVersion = true;
        lVersionText = lReader.readElementText(QXmlStreamReader::IncludeChildElements);
        // readElementText has already consumed the end tag, so the EndElement case will not see
        // it. Without this step the depth would stay one too high and the following siblings would
        // be missed.
        --lDepth;
      } else if (!lHasMinOS && CompareText(lReader.name().toString(), QStringLiteral("minOS")) == 0) {
        lHasMinOS = true;
        bool lOk = false;
        const int lValue = lReader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toInt(&lOk);
        // Text that is no number, or one too large for an int, leaves the -1 for "none named".
        if (lOk)
          pMinOSBuildNumber = lValue;
        --lDepth;
      }
      break;
    case QXmlStreamReader::EndElement: --lDepth; break;
    default: break;
    }
  }
  // Malformed or cut-off text returns true with an invalid version, although pError is filled;
  // QueryCurrentVersion then takes its no-version branch and logs the raw answer. Other reader
  // errors return false and are logged as parse errors.
  if (lReader.hasError()) {
    // Text that is no XML has no document element: no version, as the service gave none.
    pVersion = TVersion::Invalid();
    pMinOSBuildNumber = -1;
    pError = lReader.errorString();
    return lReader.error() == QXmlStreamReader::NotWellFormedError ||
           lReader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
  }
  // The version is converted after the whole document has been read, so an error late in the text
  // never leaves a version behind.
  if (lHasVersion && !lVersionText.trimmed().isEmpty())
    pVersion = ParseVersionText(lVersionText);
  return true;
}

QByteArray TCheckForUpdate::Fetch(const QString& pUrl)
{
  QString lAnswer;
  try {
    // One byte more than allowed tells an answer that is too large.
    lAnswer = DownloadURLAsString(pUrl, true, cMaxAnswerSize + 1);
  } catch (const EHTTPError& lError) {
    // A refused address keeps its own message; the other failures get the general "Unable to
    // connect" text in front of theirs.
    if (lError.Failure == THTTPFailure::Refused)
      throw;
    throw Exception(NoAnswerText() + QLatin1Char(' ') + lError.Message());
  } catch (const EOSError& lError) {
    throw Exception(NoAnswerText() + QLatin1Char(' ') + lError.Message());
  }
  QByteArray lBytes = lAnswer.toUtf8();
  // The size is measured in UTF-8 bytes: 65536 pass, 65537 raise the exception.
  if (lBytes.size() > cMaxAnswerSize)
    throw Exception(ResStr("The answer of the update service is larger than %1 KiB.").arg(cMaxAnswerSize / 1024));
  return lBytes;
}

TUpdateCheckResult TCheckForUpdate::QueryCurrentVersion()
{
  // The outcome starts as Off, which is right for the return just below.
  TUpdateCheckResult lResult;
  const QString lUrl = VersionRequestUrl();
  if (lUrl.isEmpty()) {
    lResult.Error = OffReason();
    return lResult;
  }
  // Set before the request, so the early returns that follow report Failed without setting it
  // themselves.
  lResult.Outcome = TUpdateCheckOutcome::Failed;
  QByteArray lAnswer;
  try {
    // Trimming matters to the parser too: an XML declaration must stand at the very start of the
    // text.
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
    TWindowsEventLog::LogError(ErrorTitle() + QStringLiteral(":\n") + ResStr("XML parse error") + QStringLiteral(": ") +
                               lParseError);
    lResult.Error = WithFullStop(ErrorTitle()) + QStringLiteral("\n\n") + EventLogHint();
    return lResult;
  }
  // The raw answer goes to the event log, since it may show what the service sent instead of a
  // version.
  if (!lResult.OnlineVersion.IsValid()) {
    TWindowsEventLog::LogError(ErrorTitle() + QStringLiteral(":\n") + NoAnswerText() + QLatin1Char('\n') +
                               QString::fromUtf8(lAnswer));
    lResult.Error = WithFullStop(NoAnswerText()) + QStringLiteral("\n\n") + EventLogHint();
    return lResult;
  }
  // An online version equal to or lower than the running one counts as Current, and NewVersion
  // stays empty.
  if (lResult.OnlineVersion.Greater(TVersion::ProductVersion())) {
    lResult.Outcome = TUpdateCheckOutcome::Newer;
    lResult.NewVersion = lResult.OnlineVersion.ToString();
  } else {
    lResult.Outcome = TUpdateCheckOutcome::Current;
  }
  // Reached for Newer and Current alike; a failed query keeps the version stored before. The
  // options are fetched again because they may be absent by now.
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
  // Stamped before the request, so a failed one also uses up the interval: with 7 days, a failure
  // today is not repeated until more than 7 days have passed.
  UpdateOptions()->SetLastAutomaticCheckForUpdate(Now());
  return QueryCurrentVersion();
}

TUpdateCheckResult TCheckForUpdate::CheckInteractively(bool pShowOfferAlways, bool pSilentWhenCurrent)
{
  // The query blocks the thread, hence the busy cursor. Override cursors form a stack, so set and
  // restore must stay paired; they enclose the query alone and the dialogs show the normal cursor.
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  TUpdateCheckResult lResult = QueryCurrentVersion();
  QGuiApplication::restoreOverrideCursor();
  switch (lResult.Outcome) {
  case TUpdateCheckOutcome::Off:
  case TUpdateCheckOutcome::Failed: ShowCheckError(lResult.Error); break;
  case TUpdateCheckOutcome::Newer: ShowNewerExistsMessage(lResult.NewVersion); break;
  case TUpdateCheckOutcome::Current:
    // pShowOfferAlways wins over pSilentWhenCurrent. The text comes from OnlineVersion because
    // NewVersion is empty in this case.
    if (pShowOfferAlways)
      ShowNewerExistsMessage(lResult.OnlineVersion.ToString());
    else if (!pSilentWhenCurrent)
      ShowNoUpdateMessage();
    break;
  }
  return lResult;
}

int TCheckForUpdate::ShowNewerExistsMessage(const QString& pNewVersion)
{
  const QString lTitle = ApplicationTitle();
  TTaskDialogProperties lProperties;
  lProperties.Title = ResStr("Update Available");
  // Both values are passed to one arg call, so a percent sign inside the version text is not taken
  // for a placeholder.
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
  // Cancel and closing answers fall through both tests and are simply returned.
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

// Both parameters are ignored. True means the page was passed to the host, not that a browser
// opened it; false means no host can open pages.
bool DownloadAndInstallUpdate(int32_t, bool)
{
  const Ref<IQivWebPageHost> lHost = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lHost)
    return false;
  lHost->OpenWebPage(TProductInfo::ProductPage());
  return true;
}
