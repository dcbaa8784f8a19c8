/*
 * Appends redacted, formatted messages to a text file and runs the opening steps lazily, on the
 * first write after construction or after a path change. DoWrite drives the work: it takes
 * fFileLock, calls Open while fFileClosed is set, then formats the line and hands it to
 * AppendText. The private instance methods take no lock of their own and rely on being called from
 * there. A changed mode, limit or header setting waits for the next opening.
 */
#include "core/logging/Qiv.Messages.FileMessageHandler.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.Errors.h"

#include <cstdio>

namespace {

// Clears the handler's writing mark when the write ends, also by an exception.
class TWritingMark
{
public:
  explicit TWritingMark(bool& pWriting)
      : fWriting(pWriting)
  {
    fWriting = true;
  }
  ~TWritingMark() { fWriting = false; }
  TWritingMark(const TWritingMark&) = delete;
  TWritingMark& operator=(const TWritingMark&) = delete;

private:
  bool& fWriting;
};

} // namespace

TFileMessageHandler::TFileMessageHandler()
    : fFilePath(TPath::Combine(GetSpecialFolderPath(SF_PERSONAL), DefaultFileName()))
{
}

TFileMessageHandlerModes TFileMessageHandler::GetAppend()
{
  std::lock_guard lGuard(fFileLock);
  return fAppend;
}

QString TFileMessageHandler::GetFilePath()
{
  std::lock_guard lGuard(fFileLock);
  return fFilePath;
}

int32_t TFileMessageHandler::GetMaxBakFileCount()
{
  std::lock_guard lGuard(fFileLock);
  return fMaxBakFileCount;
}

int32_t TFileMessageHandler::GetMaxFileSize()
{
  std::lock_guard lGuard(fFileLock);
  return fMaxFileSize;
}

bool TFileMessageHandler::GetPrintHeader()
{
  std::lock_guard lGuard(fFileLock);
  return fPrintHeader;
}

void TFileMessageHandler::SetAppend(TFileMessageHandlerModes pAppend)
{
  std::lock_guard lGuard(fFileLock);
  fAppend = pAppend;
}

void TFileMessageHandler::SetFilePath(const QString& pFilePath)
{
  // Both sides of the comparison below must be in canonical form. Setting the current path again
  // then changes nothing; reopening it in overwrite mode would delete the log written so far.
  const QString lFullPath = TPath::MakeCanonic(pFilePath);
  std::lock_guard lGuard(fFileLock);
  if (lFullPath == fFilePath)
    return;
  fFileClosed = true;
  fFilePath = lFullPath;
}

void TFileMessageHandler::SetMaxBakFileCount(int32_t pMaxBakFileCount)
{
  std::lock_guard lGuard(fFileLock);
  fMaxBakFileCount = std::max<int32_t>(pMaxBakFileCount, 0);
}

void TFileMessageHandler::SetMaxFileSize(int32_t pMaxSizeInMB)
{
  std::lock_guard lGuard(fFileLock);
  fMaxFileSize = std::max<int32_t>(pMaxSizeInMB, 1);
}

void TFileMessageHandler::SetPrintHeader(bool pPrintHeader)
{
  std::lock_guard lGuard(fFileLock);
  fPrintHeader = pPrintHeader;
}

int64_t TFileMessageHandler::RotationSize(int32_t pMaxSizeInMB) noexcept
{
  // Widened before the multiplication: 2048 * 1048576 is 2147483648, one more than an int32_t
  // holds.
  return int64_t(pMaxSizeInMB) * 1048576;
}

void TFileMessageHandler::DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                                  const QString& pCategory)
{
  std::lock_guard lGuard(fFileLock);
  // The recursive mutex lets the same thread come in again while it writes, so the lock alone does
  // not stop a nested call; this mark does.
  if (fWriting)
    return;
  TWritingMark lMark(fWriting);
  if (fFileClosed)
    Open();
  const QString lLine =
      FormatMessage(TLogRedaction::Redact(pMessage), TLogRedaction::Redact(pExceptionText), pMessageLevel, pCategory);
  AppendText(lLine + cCrLf);
}

// The opening steps; the header is decided before a rotation, so a rotated file that is
// continued (fmhmAppend) starts without one.
void TFileMessageHandler::Open()
{
  bool lExists = TFile::Exists(fFilePath);
  const bool lWriteHeader = fPrintHeader && (!lExists || fAppend == fmhmOverwrite);
  if (lExists && fAppend == fmhmOverwrite) {
    // An overwritten file is not backed up: with lExists cleared, the rotation below is skipped.
    TFile::TryDelete(fFilePath, false);
    lExists = false;
  }
  if (lExists)
    RotateIfTooLarge();
  // Must follow the rotation, which sets fFileClosed again; in the other order the next write
  // would repeat the opening steps.
  fFileClosed = false;
  if (lWriteHeader)
    AppendText(GetMessageFormat() + cCrLf);
}

void TFileMessageHandler::RotateIfTooLarge()
{
  const int64_t lSize = TFile::GetSize(fFilePath, false);
  // An unknown size counts as small enough. The limit itself already rotates: with 50 MiB,
  // 52428800 bytes do and 52428799 do not.
  if (lSize == TFile::cUnknownSize || lSize < RotationSize(fMaxFileSize))
    return;
  fFileClosed = true;
  if (fMaxBakFileCount > 0) {
    try {
      TFile::CreateBackup(fFilePath, fMaxBakFileCount, nullptr);
    } catch (const EOSError&) {
      return; // the oversized file stays in use
    }
  }
  TFile::TryDelete(fFilePath, false);
}

void TFileMessageHandler::AppendText(const QString& pText)
{
  try {
    TFile::WriteText(fFilePath, pText, true);
  } catch (const EOSError& e) {
    // Goes to standard error because this handler would drop a message about it: fWriting is still
    // set here.
    ReportWriteError(e.ErrorCode, fFilePath);
  }
}

// The console's error line: the system text, the path in quotes and the code.
void TFileMessageHandler::ReportWriteError(uint32_t pErrorCode, const QString& pPath)
{
  const QString lLine = SysErrorMessage(pErrorCode) + QStringLiteral(". ") + ResStr("Path") + QStringLiteral(": \"") +
                        pPath + QStringLiteral("\" (") + QString::number(pErrorCode) + QStringLiteral(")\n");
  std::fputs(lLine.toUtf8().constData(), stderr);
  std::fflush(stderr);
}
