/*
 * Turns download calls into THTTPRequest objects, runs them through THTTPClient::Execute and maps
 * the outcome to a result or an exception. The file variant lets the client write the target and
 * links the progress bar to the transfer by two callbacks that share a cancel flag. The text
 * variant collects the body itself through a ResponseWriter that ends the transfer when enough has
 * come.
 */
#include "core/net/Qiv.Net.Download.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "core/threading/Qiv.Progress.h"

namespace {

// Connect 10 s; sending 10 s and receiving 15 s become one stall limit: no byte moving
// in either direction for the net settings' stall time-out (15 s; fault tests shorten it).
constexpr int cConnectTimeoutMs = 10000;

QByteArray UserAgent()
{
  return (QStringLiteral("%1/%2").arg(TPath::ApplicationTitle(), TVersion::GetFileInfo(fiFileVersion, QString())))
      .toUtf8();
}

// May return normally for a status that RaiseHTTPStatusError does not raise for, so
// DownloadURLToFile tests for 2xx afterwards.
void RaiseForStatus(const THTTPResponse& pResponse)
{
  const QString lBody = QString::fromUtf8(pResponse.Body);
  RaiseHTTPStatusError(pResponse.Status,
                       QStringLiteral("HTTP %1 %2 (%3)").arg(pResponse.Status).arg(pResponse.Reason, pResponse.Url),
                       pResponse.Body.isEmpty() ? nullptr : &lBody);
}

} // namespace

void TDownloadProgress::Start()
{
  if (fProgressBar)
    fProgressBar->Show();
  fAllreadyProcessedBytes = 0;
}

bool TDownloadProgress::OnProgress(quint64 pProgress, quint64 pProgressMax)
{
  if (!fProgressBar)
    return true;
  const auto lMaxKB = static_cast<int32_t>(pProgressMax / 1024);
  // Without a known total the caller passes the received count as the maximum, so both are equal
  // and the bar gets 0. With 2048 of 10240 bytes it gets 10.
  if (fProgressBar->GetMax() != lMaxKB)
    fProgressBar->SetMax(pProgress == pProgressMax ? 0 : lMaxKB);
  // The step is the difference of two whole kilobyte counts, so fractions are not lost: reports of
  // 1000, 2000 and 3000 bytes step 0, 1 and 1, where 1000 / 1024 each time would stay at 0.
  fProgressBar->StepIt(static_cast<int32_t>(pProgress / 1024) - static_cast<int32_t>(fAllreadyProcessedBytes / 1024),
                       QString(), QString());
  fAllreadyProcessedBytes = static_cast<quint32>(pProgress);
  return !fProgressBar->IsCancellationRequested();
}

bool DownloadURLToFile(const QString& pUrl, const QString& pTargetFile, bool /*pUseInternetAPI*/, bool pShowProgress)
{
  Ref<IQivProgressControl> lProgressBar;
  if (pShowProgress) {
    TProgressDialogOptions lOptions = PROGDLG_AUTOTIME | PROGDLG_NOMINIMIZE;
    if (IsMainThread())
      lOptions |= PROGDLG_MODAL;
    lProgressBar = CreateProgressControl(
        lOptions,
        TProgressDialogStrings::Create(TPath::ApplicationTitle() + QLatin1Char(' ') + ResStr("Download Progress"),
                                       QString(), QString(), ResStr("KB"), QString()),
        nullptr);
  }
  TDownloadProgress lProgress(lProgressBar.get());
  lProgress.Start();
  bool lCancelled = false;
  THTTPRequest lRequest;
  lRequest.Url = pUrl;
  lRequest.Headers.Add("User-Agent", UserAgent());
  lRequest.ResponseFile = pTargetFile;
  lRequest.Redirects = THTTPRedirects::SameOrigin;
  lRequest.ConnectTimeoutMs = cConnectTimeoutMs;
  lRequest.Progress = [&](qint64 pReceived, qint64 pTotal) {
    // Progress returns nothing, so the wish to cancel is only noted here; the client reads it
    // through CancelCheck at its next progress call.
    if (!lProgress.OnProgress(static_cast<quint64>(pReceived), static_cast<quint64>(std::max(pTotal, pReceived))))
      lCancelled = true;
  };
  lRequest.CancelCheck = [&] { return lCancelled; };
  try {
    const THTTPResponse lResponse = THTTPClient::Execute(lRequest);
    // Closed before the status is judged, because an EOSError raised below does not enter the
    // EHTTPError handler that also closes it.
    if (lProgressBar)
      lProgressBar->Close();
    RaiseForStatus(lResponse);
    // Only a success wrote the file; a redirect that is not followed wrote nothing.
    if (lResponse.Status < 200 || lResponse.Status > 299)
      throw EOSError(ResStr("The download from %1 was answered with HTTP %2 %3; no file was written.")
                         .arg(lResponse.Url)
                         .arg(lResponse.Status)
                         .arg(lResponse.Reason),
                     1);
    return true;
  } catch (const EHTTPError& lError) {
    if (lProgressBar)
      lProgressBar->Close();
    if (lError.Failure == THTTPFailure::Cancelled)
      return false;
    throw;
  }
}

QString DownloadURLAsString(const QString& pUrl, bool pNoCache, qint64 pMaxLength)
{
  THTTPRequest lRequest;
  lRequest.Url = pUrl;
  lRequest.Headers.Add("User-Agent", UserAgent());
  if (pNoCache) {
    lRequest.Headers.Add("Cache-Control", "no-cache");
    lRequest.Headers.Add("Pragma", "no-cache");
  }
  lRequest.ConnectTimeoutMs = cConnectTimeoutMs;
  // Blocks of up to 1024 bytes are read until the text has grown beyond the maximum.
  QByteArray lBody;
  const qint64 lMax = std::max<qint64>(pMaxLength, 0);
  lRequest.ResponseWriter = [&](const char* pData, qint64 pSize) {
    // The room left is at least 1024 here, since a longer text has already stopped the transfer.
    // With a maximum of 1000, a first block of 16384 bytes is cut to 2024 and ends the reading.
    lBody.append(pData, static_cast<qsizetype>(std::min(pSize, lMax + 1024 - lBody.size())));
    // False is a normal end for the client, not a failure, so the cut text is still returned.
    return lBody.size() <= lMax;
  };
  THTTPResponse lResponse = THTTPClient::Execute(lRequest);
  if (lResponse.Status > 399) {
    // With a ResponseWriter the client leaves Body empty, so the collected text is put there for
    // the error, at most 65536 bytes of it.
    lResponse.Body = lBody.left(64 * 1024);
    RaiseForStatus(lResponse);
  }
  return QString::fromUtf8(lBody);
}
