// The update check: asks the update service which version of the product is current,
// compares it with the running version and offers the newer one (the offer opens the
// product page: the package manager installs), or reports that the program is up to date.
//
// The service is a setting (TCheckForUpdateOptions::UpdateServiceURL) with no built-in
// address: while it is empty the check is off and nothing is sent. Nothing is sent either
// in a run without a user interface (NOGUI) or with the switch RESTRICTED. https with
// certificate and host checks; plain http only to this machine (loopback). The answer is
// read up to 64 KiB and parsed as XML without a document type (no entities). Interactive
// checks run on the main thread and block it; the request itself may run on any thread.
#pragma once

#include "core/files/Qiv.Version.h"

#include <QByteArray>
#include <QString>

enum class TUpdateCheckOutcome {
  Off,     // the check is off here: nothing was sent
  Newer,   // the service names a newer version
  Current, // the running version is the current one
  Failed   // no usable answer; Error says why
};

struct TUpdateCheckResult
{
  TUpdateCheckOutcome Outcome = TUpdateCheckOutcome::Off;
  TVersion OnlineVersion = TVersion::Invalid();
  // The online version's text when it is newer, else empty.
  QString NewVersion;
  // The lowest system build the new version supports; -1 when the answer names none.
  int32_t MinOSBuildNumber = -1;
  // The text shown (interactive) or logged for a failure.
  QString Error;
};

class TCheckForUpdate
{
public:
  TCheckForUpdate() = delete;

  static constexpr qsizetype cMaxAnswerSize = 64 * 1024;
  static constexpr int cAutomaticCheckInterval = 7; // days
  static constexpr int cButtonGoToWebsite = 100;
  static constexpr int cButtonShowChanges = 101;

  // Why the check is off here (no service address, NOGUI, RESTRICTED); empty when it may run.
  static QString OffReason();
  // The version request: the service address + "/functions/getCurrentVersion.php" +
  // "?article=" + the article number + "&full=1&version=1"; empty while the check is off.
  static QString VersionRequestUrl();
  // A background check is due: the check may run, the user wants regular checks, and the
  // last one is more than pIntervalDays days ago.
  static bool IsAutomaticCheckDue(int pIntervalDays = cAutomaticCheckInterval);

  // The request, without dialogs: fetches and reads the answer, stores the online version
  // in the settings (LatestOnlineVersion), logs failures to the event log.
  static TUpdateCheckResult QueryCurrentVersion();
  // The background check: when one is due, records now as the last automatic check and asks
  // the service; no dialog (failures are only logged). Off when none is due. Runs on a
  // worker thread while nothing else writes the update options; the caller shows the offer
  // of a newer version on the main thread (ShowNewerExistsMessage).
  static TUpdateCheckResult RunAutomaticCheck(int pIntervalDays = cAutomaticCheckInterval);
  // QueryCurrentVersion with its dialogs (main thread): the offer when newer (or always with
  // pShowOfferAlways), else the up-to-date message unless pSilentWhenCurrent, or the error.
  static TUpdateCheckResult CheckInteractively(bool pShowOfferAlways = false, bool pSilentWhenCurrent = false);

  // "9.12" → 9.1.2: a "." after the first character that follows the first ".".
  static TVersion ParseVersionText(const QString& pText);
  // Reads version and minOS from the direct children of the document element (names in any
  // letter case, the first of each counting). False with pError for text that is no XML or
  // has a document type declaration; a missing version leaves pVersion invalid.
  static bool ParseAnswer(const QByteArray& pAnswer, TVersion& pVersion, int32_t& pMinOSBuildNumber, QString& pError);
  // The GET of pUrl (DownloadURLAsString), at most cMaxAnswerSize bytes; raises an
  // Exception with a text for the user when the address is refused, the transfer fails,
  // the server answers an error status or the answer is larger.
  static QByteArray Fetch(const QString& pUrl);

  // The dialogs; the answer is the button pressed.
  static int ShowNewerExistsMessage(const QString& pNewVersion);
  static int ShowNoUpdateMessage();
  static int ShowCheckError(const QString& pText);
};

// The update downloader's stand-in: the package manager installs updates, so accepting
// the offer opens the product page. True when the page was handed to the desktop.
bool DownloadAndInstallUpdate(int32_t pArticleNumber, bool pInstallLater);
