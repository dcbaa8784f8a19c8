// The operation log of a file operation: a text log, or a CSV log when the file name ends
// in ".csv" (any case). The operation work item opens it and writes the header, each
// handled source reaches it once through WriteResult, and the end of the operation calls
// Finish, which writes the closing lines and closes the file.
//
// - Every line begins with the date and the time (or two empty fields) and ends with CR LF.
//   The text log ends each field with one blank and writes fields as they are. The CSV log
//   follows RFC 4180: fields separated by commas, a field holding a comma, a double quote,
//   CR or LF enclosed in double quotes with its double quotes doubled, no empty field at
//   the end of a line.
// - Until the log is closed, it ends with a line of CutShortText, so that the log of a run
//   killed on the way says that it was cut.
// - The credentials of an address ("scheme://user:password@host/...") never reach the
//   file: every address in a field loses its user part.
// - Fields are written through the file-name codec: a name is written as the bytes it has
//   on the disk (also where they are no UTF-8), so a logged path opens the file it names;
//   other text is its UTF-8.
// - The file is opened through TReportFile (appended, created when missing, no final link
//   followed, locked while open). A line that cannot be written raises nothing: the first
//   such error is kept for WriteError, and the operation goes on.
//
// Any thread may write; each line is written whole under the log's lock.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"

#include <QString>
#include <QStringList>
#include <memory>

class IFileOperationLogFile : public virtual IQivFileOperationLogFile, public virtual IDisposable
{
public:
  virtual void WriteEntry(bool pWithTimestamp, const QString& pOperation, const QString& pSource,
                          const QString& pDestination, const QString& pInformation) = 0;
  // The product line and "Starting file operation." (after an empty line when the file
  // was not empty).
  virtual void WriteHeader(const TFileOperationOptions& pOptions) = 0;
  virtual void WriteColumnHeader() = 0;
  virtual void WriteAborted() = 0;
  virtual void WriteSummary(const QString& pAffectedSize, int pAffectedCount, int pFailedCount) = 0;
  virtual void WriteFinished() = 0;

  // One handled source: the caption of pOperation, its old place, its new place (empty
  // when it has none) and "Success." with pDetail, or "Error: " with pDetail on one line.
  virtual void WriteResult(TFileOperationType pOperation, const QString& pSource, const QString& pDestination,
                           bool pSucceeded, const QString& pDetail) = 0;
  // The end of the operation: the aborted line when pAborted, "File operation finished.",
  // the summary; then the file is closed (Dispose).
  virtual void Finish(bool pAborted, const QString& pAffectedSize, int pAffectedCount, int pFailedCount) = 0;

  // The first error met while writing (an EOSError's text and code), empty when none.
  virtual QString WriteError() = 0;
};

class TTextLog : public TDisposableObject, public IFileOperationLogFile
{
public:
  // Opens pFilename for appending (a missing file is created with pCreateMode, less the
  // umask); raises EOSError.
  explicit TTextLog(const QString& pFilename, mode_t pCreateMode = 0666);

  // A TCSVLog for a name with the extension ".csv" (any case), otherwise a TTextLog. The
  // folder of pFilename is created when missing. Raises EOSError.
  static Ref<IFileOperationLogFile> Open(const QString& pFilename, mode_t pCreateMode = 0666);
  // As Open, for a log that only its user may read (a deduplication's: it names every
  // file that was kept and replaced): a new file is created 0600, an existing one becomes
  // 0600.
  static Ref<IFileOperationLogFile> OpenPrivate(const QString& pFilename);

  // The record as one line of this log's format, without the line end.
  virtual QByteArray FormatLine(const QStringList& pFields) const;

  void WriteEntry(bool pWithTimestamp, const QString& pOperation, const QString& pSource, const QString& pDestination,
                  const QString& pInformation) override;
  void WriteHeader(const TFileOperationOptions& pOptions) override;
  void WriteColumnHeader() override;
  void WriteAborted() override;
  void WriteSummary(const QString& pAffectedSize, int pAffectedCount, int pFailedCount) override;
  void WriteFinished() override;
  void WriteResult(TFileOperationType pOperation, const QString& pSource, const QString& pDestination, bool pSucceeded,
                   const QString& pDetail) override;
  void Finish(bool pAborted, const QString& pAffectedSize, int pAffectedCount, int pFailedCount) override;
  QString WriteError() override;
  // The backup rotation's steps.
  void LogOperation(bool pSuccess, const QString& pStep, const QString& pSource, const QString& pTarget,
                    const QString& pResult) override;
  void Dispose() override;

  // The last line of a log whose run ended before Finish (a process killed): from the
  // first line written on, the file ends with it (two empty fields, then this text) until
  // the log is closed.
  static QString CutShortText();

  // pText with the user part of every address "scheme://user:password@host/..." removed:
  // from the "//" to the last "@" of the address (an address runs to a blank or a double
  // quote), so that a password holding "/" or "@" goes with it. A scheme begins the text
  // or a word; the rest of the text stays as it is.
  static QString WithoutCredentials(const QString& pText);

protected:
  // pFields as one line, with the date and time first when pWithTimestamp (else two empty
  // fields before a non-empty record); an empty record without time stamp is an empty line.
  void WriteLine(const QStringList& pFields, bool pWithTimestamp);
  virtual bool WritesEmptyLines() const { return true; }

private:
  // The permissions of the log file; raises EOSError.
  void SetPermissions(mode_t pMode);

  TSlimReaderWriterLock fLock; // guards the fields below
  std::unique_ptr<TReportFile> fFile;
  qint64 fWritten = 0;
  QString fWriteError;
};

class TCSVLog : public TTextLog
{
public:
  explicit TCSVLog(const QString& pFilename, mode_t pCreateMode = 0666)
      : TTextLog(pFilename, pCreateMode)
  {
  }

  QByteArray FormatLine(const QStringList& pFields) const override;
  // One field as RFC 4180 writes it, its bytes through the file-name codec.
  static QByteArray QuoteField(const QString& pField);

protected:
  // RFC 4180 knows no empty record.
  bool WritesEmptyLines() const override { return false; }
};
