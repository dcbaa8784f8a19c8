/*
 * Turns raw clipboard or drop data into local paths and target addresses; one bad URI or an
 * exceeded limit refuses the whole content by exception. Both clipboard readers take one snapshot
 * through ReadSource, check it in CheckedLines and only then convert it, while
 * ReadLocalFileUriList gets its bytes from the caller. All three convert URIs in
 * LocalPathOfFileUri, so they accept and refuse the same ones. The only shared state is the source
 * function, guarded by a reader/writer lock.
 */
#include "fileops/Qiv.RemoteStorage.Clipboard.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QUrl>
#include <algorithm>

namespace {

TSlimReaderWriterLock gRemoteClipboardLock;
TRemoteClipboardSource gRemoteClipboardSource; // guarded by gRemoteClipboardLock

[[noreturn]] void RaiseClipboardRefused(const QString& pReason)
{
  throw EOSError(ResStr("The clipboard's content is not pasted: %1").arg(pReason), ERROR_INVALID_PARAMETER);
}

// The local path of a "file:" URI of this machine.
QString LocalPathOfFileUri(const QString& pUri)
{
  const QUrl lUrl(pUri, QUrl::StrictMode);
  const QString lHost = lUrl.host();
  if (!lUrl.isValid() || lUrl.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0 ||
      !(lHost.isEmpty() || lHost.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) || lUrl.hasQuery() ||
      lUrl.hasFragment())
    RaiseClipboardRefused(ResStr("\"%1\" is no file of this computer.").arg(pUri.left(200)));
  // The path's bytes, as the file-name codec keeps names that are not valid UTF-8.
  const QByteArray lBytes = QByteArray::fromPercentEncoding(lUrl.path(QUrl::FullyEncoded).toLatin1());
  // Checked after decoding, since "%00" becomes a zero byte only then, and file APIs would end the
  // name there.
  if (!lBytes.startsWith('/') || lBytes.contains('\0'))
    RaiseClipboardRefused(ResStr("\"%1\" is no file of this computer.").arg(pUri.left(200)));
  return DecodeFileName(lBytes);
}

// The lines of the content's text, after the check of its limits.
QStringList CheckedLines(const TRemoteClipboardContent& pContent)
{
  const QStringList lLines = pContent.Text.split(u'\n', Qt::SkipEmptyParts);
  int64_t lBytes = pContent.Text.size();
  for (const QString& lUri : pContent.Uris)
    lBytes += lUri.size();
  // The limits cover both forms together: 6000 URIs and 5000 lines are refused, exactly 10000
  // entries pass.
  if (int64_t(pContent.Uris.size()) + int64_t(lLines.size()) > cMaxClipboardEntries || lBytes > cMaxClipboardBytes)
    RaiseClipboardRefused(ResStr("it holds more than %1 entries or %2 characters.")
                              .arg(QString::number(cMaxClipboardEntries), QString::number(cMaxClipboardBytes)));
  return lLines;
}

TRemoteClipboardContent ReadSource()
{
  TRemoteClipboardSource lSource;
  {
    // Only the copy is made under the lock. The source runs outside it, so a slow one blocks
    // nobody and one that calls SetRemoteClipboardSource does not deadlock.
    TReadLockGuard lGuard(gRemoteClipboardLock);
    lSource = gRemoteClipboardSource;
  }
  return lSource ? lSource() : TRemoteClipboardContent{};
}

} // namespace

void SetRemoteClipboardSource(TRemoteClipboardSource pSource)
{
  TWriteLockGuard lGuard(gRemoteClipboardLock);
  gRemoteClipboardSource = std::move(pSource);
}

TRemoteClipboard ReadRemoteClipboard(const QString& pProtocolPrefix)
{
  TRemoteClipboard lClipboard;
  const TRemoteClipboardContent lContent = ReadSource();
  const QStringList lLines = CheckedLines(lContent);
  for (const QString& lUri : lContent.Uris)
    lClipboard.Files.append(LocalPathOfFileUri(lUri.trimmed()));
  for (const QString& lLine : lLines) {
    const QString lAddress = lLine.trimmed();
    // Lines without the prefix are skipped silently, whereas a bad URI refuses everything.
    if (lAddress.startsWith(pProtocolPrefix, Qt::CaseInsensitive))
      lClipboard.Addresses.append(lAddress);
  }
  // Cut stays false when nothing usable was found.
  lClipboard.Cut = lContent.Cut && !lClipboard.IsEmpty();
  return lClipboard;
}

QStringList ReadClipboardFileNames()
{
  const TRemoteClipboardContent lContent = ReadSource();
  const QStringList lLines = CheckedLines(lContent);
  QStringList lPaths;
  // The text is ignored once there are URIs, though it has already counted towards the limits.
  if (!lContent.Uris.isEmpty()) {
    for (const QString& lUri : lContent.Uris)
      lPaths.append(LocalPathOfFileUri(lUri.trimmed()));
    return lPaths;
  }
  for (const QString& lLine : lLines)
    for (const QString& lField : lLine.split(u'\t')) {
      // "/a", a tab and " /b " give "/a" and "/b"; the paths are taken as written, without URI
      // decoding.
      const QString lPath = lField.trimmed();
      if (!lPath.isEmpty())
        lPaths.append(lPath);
    }
  return lPaths;
}

QList<QByteArray> UriListLines(const QByteArray& pUriList)
{
  QList<QByteArray> lUris;
  for (const QByteArray& lLine : pUriList.split('\n')) {
    // The trim also removes the "\r" of CRLF line ends.
    const QByteArray lUri = lLine.trimmed();
    if (!lUri.isEmpty() && !lUri.startsWith('#'))
      lUris.append(lUri);
  }
  return lUris;
}

QStringList ReadLocalFileUriList(const QByteArray& pUriList, int64_t pMaxBytes)
{
  // Checked before the split, so that oversized data is never taken apart.
  if (int64_t(pUriList.size()) > pMaxBytes)
    RaiseClipboardRefused(ResStr("it holds more than %1 bytes.").arg(QString::number(pMaxBytes)));
  const QList<QByteArray> lUris = UriListLines(pUriList);
  if (int64_t(lUris.size()) > cMaxClipboardEntries)
    RaiseClipboardRefused(ResStr("it holds more than %1 entries.").arg(QString::number(cMaxClipboardEntries)));
  QStringList lFiles;
  for (const QByteArray& lUri : lUris) {
    // URIs are ASCII (other bytes are percent-encoded); anything else is no URI.
    if (std::any_of(lUri.begin(), lUri.end(), [](char pByte) { return static_cast<unsigned char>(pByte) >= 0x80; }))
      RaiseClipboardRefused(ResStr("\"%1\" is no file of this computer.").arg(QString::fromLatin1(lUri.left(200))));
    lFiles.append(LocalPathOfFileUri(QString::fromLatin1(lUri)));
  }
  return lFiles;
}
