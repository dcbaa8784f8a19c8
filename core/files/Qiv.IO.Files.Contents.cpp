/*
 * Rotates numbered backups of a file, reads and writes whole files as bytes or text, and tests
 * paths by extension. Reads go down one path: text is decoded from bytes, which come through a
 * descriptor that was opened as a regular file and is checked again before reading. Writes meet in
 * one routine that settles the encoding, the byte-order mark and the lock for appending. Failures
 * are mostly raised as exceptions; the opening helper returns a code instead.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Streams.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Files.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace QivFilesInternal;

// --- Backups, whole files, extensions -------------------------------------------------------

QString TFile::CreateBackup(const QString& pPath, int pNumberOfBackups, const Ref<IQivFileOperationLogFile>& pLog)
{
  return RotateBackups(pPath, QStringLiteral("bak"), pNumberOfBackups, pLog);
}

// Number 0 is the newest backup. With a.txt, the tag "bak" and a count of 3, the names are
// a.bak0.txt, a.bak1.txt and a.bak2.txt: the number goes before the extension, so a backup keeps
// its file type. Returns the path of the new backup.
QString TFile::RotateBackups(const QString& pPath, const QString& pTag, int pCount,
                             const Ref<IQivFileOperationLogFile>& pLog)
{
  if (!Exists(pPath)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    RaiseCode(ERROR_FILE_NOT_FOUND, pPath);
  }
  const qsizetype lExtensionStart = ExtensionStart(pPath);
  const QString lBase = pPath.left(lExtensionStart);
  const QString lExtension = pPath.mid(lExtensionStart);
  const QString lTag = pTag.startsWith(u'.') ? pTag : u'.' + pTag;
  auto lBackup = [&](int pNumber) { return lBase + lTag + QString::number(pNumber) + lExtension; };
  // The oldest backup falls out first, which frees the last number for the shift below.
  TryDelete(lBackup(pCount - 1), true);
  int lFirstMissing = 0;
  // Only the unbroken run from 0 has to shift. With a count of 4 and backups 0, 2 and 3 present, 3
  // is deleted, the gap is found at 1, 0 becomes 1, and 2 stays where it is.
  while (lFirstMissing < pCount && Exists(lBackup(lFirstMissing)))
    ++lFirstMissing;
  // Goes from the highest number down, so that each backup moves to a name that was just vacated.
  if (pCount > 1 && lFirstMissing > 0)
    for (int lNumber = lFirstMissing; lNumber >= 1; --lNumber) {
      MoveWithDefaults(lBackup(lNumber - 1), lBackup(lNumber));
      if (pLog)
        pLog->LogOperation(true, ResStr("Rename old backup"), lBackup(lNumber - 1), lBackup(lNumber),
                           ResStr("Success."));
    }
  // The original is copied, not moved, and number 0 must be free by now: the copy fails if that
  // name exists.
  Copy(pPath, lBackup(0), true);
  if (pLog)
    pLog->LogOperation(true, ResStr("Back up existing"), pPath, lBackup(0), ResStr("Success."));
  return lBackup(0);
}

// Returns 0 or a Windows error code and does not raise for a failed open. On success the caller
// owns the descriptor; on failure pHandle is -1.
uint32_t TFile::TryOpenRegularFile(const QString& pPath, int& pHandle)
{
  pHandle = -1;
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return SetLastErrorFromErrno(lPath.Error());
  const int lHandle = OpenRegularFileAt(lPath.Dir(), lPath.Name());
  if (lHandle < 0)
    return SetLastErrorFromErrno(errno);
  pHandle = lHandle;
  return 0;
}

QByteArray TFile::ReadAllBytes(const QString& pPath, int64_t pMaxSize)
{
  int lHandle = -1;
  if (const uint32_t lCode = TryOpenRegularFile(pPath, lHandle))
    RaiseCode(lCode, pPath);
  TDescriptor lFile(lHandle);
  return ReadAllBytesByHandle(lFile.Get(), pPath, pMaxSize);
}

// The descriptor stays the caller's to close; pPath only names the file in errors.
QByteArray TFile::ReadAllBytesByHandle(int pHandle, const QString& pPath, int64_t pMaxSize)
{
  struct stat lStat;
  if (::fstat(pHandle, &lStat) != 0)
    RaiseErrno(errno, pPath);
  if (!S_ISREG(lStat.st_mode))
    RaiseErrno(S_ISDIR(lStat.st_mode) ? EISDIR : EOPNOTSUPP, pPath);
  QByteArray lBytes;
  if (!ReadRegularFile(pHandle, pMaxSize, lBytes))
    RaiseErrno(errno, pPath);
  return lBytes;
}

QString TFile::ReadText(const QString& pPath, bool pKeepAccessDate, int pMaxLines, int pSkipLines)
{
  TQivFileTime lAccess;
  // Taken before the read, since reading can itself change the access time.
  if (pKeepAccessDate)
    lAccess = TryGetTimeStamps(pPath).LastAccess;
  QString lPath = pPath;
  // A path pasted in double quotes is accepted; the size test keeps a lone quote from counting as
  // both ends.
  if (lPath.size() >= 2 && lPath.startsWith(u'"') && lPath.endsWith(u'"'))
    lPath = lPath.mid(1, lPath.size() - 2);
  const QByteArray lBytes = ReadAllBytes(lPath);
  // The encoding is decided as the plain-text search decides it: the byte-order mark, else
  // UTF-8 when the start of the file is valid UTF-8, else the ANSI code page.
  const TBOM lBOM = TBOM::Detect(lBytes);
  const QByteArray lBody = lBytes.mid(lBOM.Length);
  QString lText;
  switch (lBOM.Encoding) {
  case TEncodingKind::Utf16LE: lText = QStringDecoder(QStringDecoder::Utf16LE).decode(lBody); break;
  case TEncodingKind::Utf16BE: lText = QStringDecoder(QStringDecoder::Utf16BE).decode(lBody); break;
  case TEncodingKind::Utf8: lText = QString::fromUtf8(lBody); break;
  default: lText = QStringDecoder("windows-1252").decode(lBody); break;
  }
  // Drops all trailing CRLF pairs, so blank lines at the end go too; a bare LF stays.
  while (lText.endsWith(QStringLiteral("\r\n")))
    lText.chop(2);
  if (pMaxLines != -1 || pSkipLines != 0) {
    QStringList lLines = lText.split(QStringLiteral("\r\n"));
    // The skip is clamped to the lines there are. For lines a, b, c, skipping 1 with a maximum of
    // 1 gives b; skipping 5 gives an empty text.
    lLines.remove(0, std::min<qsizetype>(std::max(pSkipLines, 0), lLines.size()));
    if (pMaxLines >= 0 && pMaxLines < lLines.size())
      lLines.resize(pMaxLines);
    lText = lLines.join(QStringLiteral("\r\n"));
  }
  if (pKeepAccessDate && lAccess.IsValid()) {
    // The text is already read, so a failure to put the access time back does not cost the caller
    // the result.
    try {
      SetTimeStamp(lPath, lAccess, 1, false);
    } catch (const EOSError&) {
    }
  }
  return lText;
}

void TFile::WriteText(const QString& pPath, const QString& pText, bool pAppend)
{
  WriteTextWithEncoding(pPath, pText, pAppend, QStringLiteral("UTF-8"));
}

// An empty pEncoding means windows-1252, unless text is appended to a file whose byte-order mark
// names another encoding.
void TFile::WriteTextWithEncoding(const QString& pPath, const QString& pText, bool pAppend, const QString& pEncoding)
{
  // Appending nothing creates neither file nor folder, while overwriting with an empty text still
  // goes on and truncates.
  if (pAppend && pText.isEmpty())
    return;
  ForceFolders(ParentOf(pPath));
  // Appending writes with O_APPEND: every write lands at the end as it is then, also when
  // other processes append to the same file (a log shared by several runs). The lock
  // makes the byte-order mark of a new file and the text one step for those writers.
  TDescriptor lHandle(OpenAt(pPath, pAppend ? (O_RDWR | O_CREAT | O_APPEND) : (O_WRONLY | O_CREAT | O_TRUNC), 0666));
  if (lHandle.Get() < 0)
    RaiseLastOSError(SetLastErrorFromErrno(errno));
  if (pAppend)
    while (::flock(lHandle.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  QString lEncoding = pEncoding;
  struct stat lStat;
  // Measured after the lock is obtained, so a mark written by another appender during the wait is
  // counted.
  const off_t lSize = ::fstat(lHandle.Get(), &lStat) == 0 ? lStat.st_size : 0;
  if (pAppend && lEncoding.isEmpty() && lSize > 0) {
    // Zero-filled, so a file shorter than a mark matches none. The pread is why appending opens
    // for reading too.
    char lHead[4] = {};
    const QByteArray lStart(lHead, std::max<ssize_t>(0, ::pread(lHandle.Get(), lHead, 4, 0)));
    const QByteArray lRead(lHead, 4);
    if (lRead.startsWith("\xFF\xFE"))
      lEncoding = QStringLiteral("UTF-16LE");
    else if (lRead.startsWith("\xFE\xFF"))
      lEncoding = QStringLiteral("UTF-16BE");
    else if (lRead.startsWith("\xEF\xBB\xBF"))
      lEncoding = QStringLiteral("UTF-8");
  }
  QByteArray lBytes;
  if (lEncoding.isEmpty()) {
    lBytes = QStringEncoder("windows-1252").encode(pText);
  } else {
    // Only an empty file, new or just truncated, gets a mark; one in the middle of a file would be
    // read as text.
    QStringEncoder lEncoder(lEncoding.toLatin1().constData(),
                            lSize == 0 ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    lBytes = lEncoder.encode(pText);
  }
  // A write may take fewer bytes than offered, so the loop goes on from what was accepted and
  // repeats an interrupted call.
  for (qsizetype lDone = 0; lDone < lBytes.size();) {
    const ssize_t lWritten = ::write(lHandle.Get(), lBytes.constData() + lDone, lBytes.size() - lDone);
    if (lWritten < 0) {
      if (errno == EINTR)
        continue;
      RaiseLastOSError(SetLastErrorFromErrno(errno));
    }
    lDone += lWritten;
  }
}

void TFile::SetShortcutRunAsAdministrator(const QString& pPath)
{
  if (!HasExtension(pPath, QStringLiteral(".lnk")))
    return;
  SetLastError(ERROR_NOT_SUPPORTED);
  RaiseCode(ERROR_NOT_SUPPORTED, pPath);
}

// The case, a missing dot in pExtension and one trailing slash do not matter: "/a/B.XLSX/" matches
// "xlsx".
bool TFile::HasExtension(const QString& pPath, const QString& pExtension)
{
  QString lPath = pPath;
  if (lPath.endsWith(u'/'))
    lPath.chop(1);
  const QString lWanted = pExtension.startsWith(u'.') ? pExtension : u'.' + pExtension;
  return lPath.mid(ExtensionStart(lPath)).compare(lWanted, Qt::CaseInsensitive) == 0;
}

bool TFile::HasAnyExtension(const QString& pPath, const QStringList& pExtensions)
{
  for (const QString& lExtension : pExtensions)
    if (HasExtension(pPath, lExtension))
      return true;
  return false;
}

bool TFile::IsExcelFile(const QString& pPath)
{
  return HasAnyExtension(pPath, {QStringLiteral(".xls"), QStringLiteral(".xlsx"), QStringLiteral(".xlsm")});
}

bool TFile::IsImageFile(const QString& pPath)
{
  return HasAnyExtension(pPath, {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".png"),
                                 QStringLiteral(".jpeg"), QStringLiteral(".gif")});
}

bool TFile::IsHTMLFile(const QString& pPath)
{
  return HasAnyExtension(pPath, {QStringLiteral(".html"), QStringLiteral(".htm")});
}

// --- TStreamWriterHelper ---------------------------------------------------------------------------

void TStreamWriterHelper::WriteStream(QTextStream& pWriter, const QByteArray& pStream)
{
  // Text still buffered in the writer must reach the device first, or the raw bytes would land
  // ahead of it.
  pWriter.flush();
  QIODevice* lDevice = pWriter.device();
  // A QTextStream that writes to a string has no device.
  if (!lDevice)
    throw EInvalidOperation(QStringLiteral("The text writer has no stream to write to."));
  // A short write counts as a failure, just as an error does; the rest is not retried.
  if (lDevice->write(pStream) != pStream.size())
    throw EStreamError(QStringLiteral("Stream write error"));
}
