// Plain downloads over the HTTP layer (THTTPClient): a URL into a file, with a progress
// control that can cancel, or into a text. The update check fetches its answer here.
//
// Threads: DownloadURLToFile may show a progress dialog, so it is called from the main
// thread when pShowProgress is set (the dialog is modal there); DownloadURLAsString runs
// on any thread.
#pragma once

#include <QByteArray>
#include <QString>

class IQivProgressControl;

// Writes the body of a GET of pUrl into pTargetFile: into a new file beside it that
// replaces it once the whole body has come (a symbolic link at that name is refused), so
// that a failed or cancelled download or an error answer leaves the former file as it was.
// Redirects are followed while scheme, host and port stay the same. True when the file was
// written, false when the user cancelled the progress control. pUseInternetAPI picks the
// same client (both ways end in one transfer here). Time-outs as DownloadURLAsString's.
// Raises EHTTPError for transfer failures, the EOSError of RaiseHTTPStatusError for an
// error status and EOSError (code 1) for another answer that is no success.
bool DownloadURLToFile(const QString& pUrl, const QString& pTargetFile, bool pUseInternetAPI = false,
                       bool pShowProgress = true);

// The body of a GET of pUrl as text (UTF-8). Reading stops once more than pMaxLength
// bytes have come (the text is then cut after them). Agent: application title "/" file
// version; time-outs: connect 10 s, no byte for the net settings' stall time-out (15 s).
// pNoCache asks caches not to answer.
// Raises EHTTPError for transfer failures and the EOSError of RaiseHTTPStatusError for an
// error status.
QString DownloadURLAsString(const QString& pUrl, bool pNoCache, qint64 pMaxLength);

// The steps of the progress bar of a download (bytes shown in kilobytes): what the
// progress callback does with each report of pProgress of pProgressMax bytes.
// fAllreadyProcessedBytes is the byte count of the previous report.
class TDownloadProgress
{
public:
  explicit TDownloadProgress(IQivProgressControl* pProgressBar)
      : fProgressBar(pProgressBar)
  {
  }
  // False when the user asked to cancel.
  bool OnProgress(quint64 pProgress, quint64 pProgressMax);
  void Start();

private:
  IQivProgressControl* fProgressBar; // not owned
  quint32 fAllreadyProcessedBytes = 0;
};
