#include "fileops/Qiv.RemoteStorage.Clipboard.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QUrl>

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
  if (!lBytes.startsWith('/') || lBytes.contains('\0'))
    RaiseClipboardRefused(ResStr("\"%1\" is no file of this computer.").arg(pUri.left(200)));
  return DecodeFileName(lBytes);
}

} // namespace

void SetRemoteClipboardSource(TRemoteClipboardSource pSource)
{
  TWriteLockGuard lGuard(gRemoteClipboardLock);
  gRemoteClipboardSource = std::move(pSource);
}

TRemoteClipboard ReadRemoteClipboard(const QString& pProtocolPrefix)
{
  TRemoteClipboardSource lSource;
  {
    TReadLockGuard lGuard(gRemoteClipboardLock);
    lSource = gRemoteClipboardSource;
  }
  TRemoteClipboard lClipboard;
  if (!lSource)
    return lClipboard;
  const TRemoteClipboardContent lContent = lSource();
  const QStringList lLines = lContent.Text.split(u'\n', Qt::SkipEmptyParts);
  int64_t lBytes = lContent.Text.size();
  for (const QString& lUri : lContent.Uris)
    lBytes += lUri.size();
  if (int64_t(lContent.Uris.size()) + int64_t(lLines.size()) > cMaxClipboardEntries || lBytes > cMaxClipboardBytes)
    RaiseClipboardRefused(ResStr("it holds more than %1 entries or %2 characters.")
                              .arg(QString::number(cMaxClipboardEntries), QString::number(cMaxClipboardBytes)));
  for (const QString& lUri : lContent.Uris)
    lClipboard.Files.append(LocalPathOfFileUri(lUri.trimmed()));
  for (const QString& lLine : lLines) {
    const QString lAddress = lLine.trimmed();
    if (lAddress.startsWith(pProtocolPrefix, Qt::CaseInsensitive))
      lClipboard.Addresses.append(lAddress);
  }
  return lClipboard;
}
