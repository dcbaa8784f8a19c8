/*
 * Writes the log of a file operation as plain text or as CSV. The public writers put together
 * lists of fields and hand them to WriteLine, which adds the time columns, has FormatLine turn the
 * fields into bytes and appends the line to the report file; TCSVLog brings its own FormatLine.
 * fLock guards the file, the count of bytes written and the first write error, which is kept for
 * WriteError instead of being raised. Finish writes the closing lines and then disposes of the
 * file; lines that come later are dropped.
 */
#include "fileops/Qiv.FileOperations.Log.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "platform/Platform.FileNames.h"

namespace {

const QString cLogFieldBlank = QStringLiteral(" ");

// A line break in an error text would begin a line of its own.
QString ErrorDetailOnOneLine(const QString& pDetail)
{
  QString lText = pDetail;
  lText.replace(QStringLiteral("\r\n"), cLogFieldBlank);
  return lText;
}

} // namespace

TTextLog::TTextLog(const QString& pFilename, mode_t pCreateMode)
    : fFile(std::make_unique<TReportFile>(pFilename, TReportFile::TKind::Append, pCreateMode))
{
}

Ref<IFileOperationLogFile> TTextLog::Open(const QString& pFilename, mode_t pCreateMode)
{
  // Only a name with a folder part needs folders made: "/logs/run.csv" gives "/logs", while
  // "run.csv" (-1) and "/run.csv" (0) give nothing to create.
  const qsizetype lDelimiter = pFilename.lastIndexOf(QLatin1Char('/'));
  if (lDelimiter > 0)
    TFile::ForceDirectories(pFilename.left(lDelimiter));
  if (TFile::HasExtension(pFilename, QStringLiteral(".csv")))
    return Make<TCSVLog>(pFilename, pCreateMode);
  return Make<TTextLog>(pFilename, pCreateMode);
}

Ref<IFileOperationLogFile> TTextLog::OpenPrivate(const QString& pFilename)
{
  const Ref<IFileOperationLogFile> lLog = Open(pFilename, 0600);
  // The mode given to Open matters only when the file is created; a log that exists already would
  // keep its wider permissions, so they are set again here. The cast holds because Open makes
  // either a TTextLog or a TCSVLog, which derives from it.
  static_cast<TTextLog*>(lLog.get())->SetPermissions(0600);
  return lLog;
}

void TTextLog::SetPermissions(mode_t pMode)
{
  TWriteLockGuard lGuard(fLock);
  if (fFile)
    fFile->SetPermissions(pMode);
}

QString TTextLog::WithoutCredentials(const QString& pText)
{
  const auto lIsSchemeChar = [](QChar pChar, bool pFirst) {
    return (pChar >= QLatin1Char('a') && pChar <= QLatin1Char('z')) ||
           (pChar >= QLatin1Char('A') && pChar <= QLatin1Char('Z')) ||
           (!pFirst && ((pChar >= QLatin1Char('0') && pChar <= QLatin1Char('9')) || pChar == QLatin1Char('+') ||
                        pChar == QLatin1Char('-') || pChar == QLatin1Char('.')));
  };
  const auto lEndsWord = [](QChar pChar) { return pChar.isSpace() || pChar == QLatin1Char('"'); };
  QString lResult = pText;
  qsizetype lFrom = 0;
  for (;;) {
    const qsizetype lSlashes = lResult.indexOf(QStringLiteral("://"), lFrom);
    if (lSlashes < 0)
      return lResult;
    // Moved on before any test can skip this match, or the loop would find the same "://" forever.
    // It stays valid after a removal too, as the cut begins exactly here.
    lFrom = lSlashes + 3;
    // The scheme runs back to the start of the text or of a word.
    qsizetype lStart = lSlashes;
    while (lStart > 0 && lIsSchemeChar(lResult.at(lStart - 1), false))
      --lStart;
    // A scheme may hold digits, "+", "-" and "." but has to begin with a letter, so leading
    // characters of that kind are given back.
    while (lStart < lSlashes && !lIsSchemeChar(lResult.at(lStart), true))
      ++lStart;
    if (lStart == lSlashes || (lStart > 0 && !lEndsWord(lResult.at(lStart - 1))))
      continue;
    qsizetype lEnd = lFrom;
    while (lEnd < lResult.size() && !lEndsWord(lResult.at(lEnd)))
      ++lEnd;
    // The last "@" of the word counts, so a password that holds an "@" itself goes as a whole. A
    // position before lFrom belongs to earlier text and means that this URL has no user part.
    const qsizetype lAt = lResult.lastIndexOf(QLatin1Char('@'), lEnd - 1);
    if (lAt >= lFrom)
      lResult.remove(lFrom, lAt + 1 - lFrom);
  }
}

QByteArray TTextLog::FormatLine(const QStringList& pFields) const
{
  QByteArray lLine;
  for (const QString& lField : pFields) {
    lLine += EncodeFileName(lField);
    lLine += ' ';
  }
  return lLine;
}

// With a timestamp the fields follow a date and a time column; without one, two empty fields take
// their place so that the columns stay aligned. No fields and no timestamp make an empty line,
// which is written only when WritesEmptyLines allows it.
void TTextLog::WriteLine(const QStringList& pFields, bool pWithTimestamp)
{
  QStringList lFields;
  if (pWithTimestamp) {
    // Read once for both columns, so that a line written at midnight cannot pair the old date with
    // the new time.
    const TDateTime lNow = Now();
    lFields << TDateUtils::DateTimeToString(lNow, dfDate, true) << TDateUtils::DateTimeToString(lNow, dfTimeLong, true);
  } else if (!pFields.isEmpty())
    lFields << QString() << QString();
  else if (!WritesEmptyLines())
    return;
  lFields += pFields;
  const QByteArray lLine = (lFields.isEmpty() ? QByteArray() : FormatLine(lFields)) + "\r\n";

  TWriteLockGuard lGuard(fLock);
  // The file is gone after Dispose, and a late line is dropped without an error.
  if (!fFile)
    return;
  try {
    // From the first line on, the file ends with the cut line until Finish (or Dispose)
    // closes it: a run killed on the way leaves a log that says so.
    if (fWritten == 0)
      fFile->KeepTrailer(FormatLine({QString(), QString(), CutShortText()}) + "\r\n");
    fFile->Write(lLine.constData(), lLine.size());
    // Counted only after the write succeeded: if the first line fails, fWritten stays 0 and the
    // next line sets the trailer again.
    fWritten += lLine.size();
  } catch (const EOSError& lError) {
    // The first error is kept, as it is the one nearest the cause; later ones do not overwrite it.
    if (fWriteError.isEmpty())
      fWriteError = lError.Message();
  }
}

QString TTextLog::CutShortText()
{
  return ResStr("The operation was cut short: the program ended before it finished; the items not named above were "
                "not handled.");
}

// Source, destination and information pass through WithoutCredentials here, so WriteResult and
// LogOperation need not do it. A new writer that calls WriteLine directly with paths or error
// texts would bypass that.
void TTextLog::WriteEntry(bool pWithTimestamp, const QString& pOperation, const QString& pSource,
                          const QString& pDestination, const QString& pInformation)
{
  WriteLine(
      {pOperation, WithoutCredentials(pSource), WithoutCredentials(pDestination), WithoutCredentials(pInformation)},
      pWithTimestamp);
}

void TTextLog::WriteHeader(const TFileOperationOptions& /*pOptions*/)
{
  // The answer is taken in a scope of its own, because WriteLine takes the write lock on the same
  // fLock and must not be called while the read lock is held. Lines of an earlier run count as
  // well, so an appended run is set apart by an empty line.
  bool lFileHoldsLines;
  {
    TReadLockGuard lGuard(fLock);
    lFileHoldsLines = fFile && (fFile->FormerLength() > 0 || fWritten > 0);
  }
  if (lFileHoldsLines)
    WriteLine({}, false);
  WriteLine({ResStr("Log file") + cLogFieldBlank + TProductInfo::ProductName() + cLogFieldBlank +
             TVersion::ProductVersion().ToString()},
            true);
  WriteLine({ResStr("Starting file operation.")}, true);
}

void TTextLog::WriteColumnHeader()
{
  // The order of these names has to match the fields WriteEntry passes; the date and time columns
  // come from WriteLine.
  WriteLine({ResStr("Operation"), ResStr("Source"), ResStr("Destination"), ResStr("Information")}, true);
}

void TTextLog::WriteAborted()
{
  WriteLine({ResStr("Operation aborted by user.")}, true);
}

void TTextLog::WriteSummary(const QString& pAffectedSize, int pAffectedCount, int pFailedCount)
{
  WriteLine({ResStr("Affected objects ({0}): {1}")
                 .replace(QStringLiteral("{0}"), pAffectedSize)
                 .replace(QStringLiteral("{1}"), QString::number(pAffectedCount)),
             ResStr("Failed objects: {0}").replace(QStringLiteral("{0}"), QString::number(pFailedCount))},
            true);
}

void TTextLog::WriteFinished()
{
  WriteLine({ResStr("File operation finished.")}, true);
}

void TTextLog::WriteResult(TFileOperationType pOperation, const QString& pSource, const QString& pDestination,
                           bool pSucceeded, const QString& pDetail)
{
  const QString lInformation = pSucceeded ? ResStr("Success.") + cLogFieldBlank + pDetail
                                          : ResStr("Error") + QStringLiteral(": ") + ErrorDetailOnOneLine(pDetail);
  WriteEntry(true, TFileOperationTypeHelper::GetCaption(pOperation), pSource, pDestination, lInformation);
}

// Unlike WriteResult, this takes the step's name as text and writes a success result unchanged,
// without putting "Success." before it. Failures look the same in both.
void TTextLog::LogOperation(bool pSuccess, const QString& pStep, const QString& pSource, const QString& pTarget,
                            const QString& pResult)
{
  WriteEntry(true, pStep, pSource, pTarget,
             pSuccess ? pResult : ResStr("Error") + QStringLiteral(": ") + ErrorDetailOnOneLine(pResult));
}

void TTextLog::Finish(bool pAborted, const QString& pAffectedSize, int pAffectedCount, int pFailedCount)
{
  if (pAborted)
    WriteAborted();
  WriteFinished();
  WriteSummary(pAffectedSize, pAffectedCount, pFailedCount);
  // Has to come last, since WriteLine writes nothing once the file is released.
  Dispose();
}

// Empty while no write has failed. Committing the file can still fail, so the answer is final only
// after Finish or Dispose.
QString TTextLog::WriteError()
{
  TReadLockGuard lGuard(fLock);
  return fWriteError;
}

void TTextLog::Dispose()
{
  // Declared outside the locked scope, so the file object is destroyed after the lock is released.
  // Moving fFile out under the lock makes a second Dispose return at once.
  std::unique_ptr<TReportFile> lFile;
  {
    TWriteLockGuard lGuard(fLock);
    lFile = std::move(fFile);
    if (!lFile)
      return;
    try {
      lFile->Commit();
    } catch (const EOSError& lError) {
      if (fWriteError.isEmpty())
        fWriteError = lError.Message();
    }
  }
}

// A field is quoted only when it holds a comma, a quote or a line break, and its quotes are
// doubled: a,b becomes "a,b" and a "b" becomes "a ""b""".
QByteArray TCSVLog::QuoteField(const QString& pField)
{
  QByteArray lBytes = EncodeFileName(pField);
  if (!lBytes.contains(',') && !lBytes.contains('"') && !lBytes.contains('\r') && !lBytes.contains('\n'))
    return lBytes;
  lBytes.replace("\"", "\"\"");
  return '"' + lBytes + '"';
}

QByteArray TCSVLog::FormatLine(const QStringList& pFields) const
{
  QByteArray lLine;
  for (qsizetype lIndex = 0; lIndex < pFields.size(); ++lIndex) {
    // Commas stand between fields only, and an empty field keeps its place: a line without a
    // timestamp and with the single field x reads ,,x.
    if (lIndex > 0)
      lLine += ',';
    lLine += QuoteField(pFields.at(lIndex));
  }
  return lLine;
}
