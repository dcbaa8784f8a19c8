#include "targets/ssh/Qiv.SSH.KnownHosts.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <sys/stat.h>

namespace {

// A known_hosts file larger than this is not read (a damaged or hostile file).
constexpr int64_t cKnownHostsMaxSize = int64_t(16) << 20;

} // namespace

TSshKnownHosts::TSshKnownHosts(QString pPath)
    : fPath(std::move(pPath))
{
}

QString TSshKnownHosts::DefaultPath()
{
  QString lConfig = EnvironmentPath("XDG_CONFIG_HOME");
  if (lConfig.isEmpty())
    lConfig = EnvironmentPath("HOME") + QStringLiteral("/.config");
  return lConfig + QStringLiteral("/korvalin/ssh/known_hosts");
}

QString TSshKnownHosts::HostKeyName(const QString& pHost, int pPort)
{
  if (pPort == 22)
    return pHost;
  return QStringLiteral("[%1]:%2").arg(pHost).arg(pPort);
}

QString TSshKnownHosts::Fingerprint(const QByteArray& pKeyBlob)
{
  QByteArray lHash = QCryptographicHash::hash(pKeyBlob, QCryptographicHash::Sha256).toBase64();
  while (lHash.endsWith('='))
    lHash.chop(1);
  return QStringLiteral("SHA256:") + QString::fromLatin1(lHash);
}

TSshKnownHosts::TLookup TSshKnownHosts::Find(const QString& pHostKeyName, const QString& pKeyType,
                                             const QByteArray& pKeyBlob) const
{
  TLookup lLookup;
  if (!PathExists(fPath, TItemKind::Any, TFollowLinks::No))
    return lLookup;
  const QByteArray lText = TFile::ReadAllBytes(fPath, cKnownHostsMaxSize);
  const QByteArray lHostKeyName = pHostKeyName.toUtf8();
  for (const QByteArray& lLine : lText.split('\n')) {
    const QList<QByteArray> lFields = lLine.simplified().split(' ');
    if (lFields.size() < 3 || lFields[0].startsWith('#') || lFields[0].startsWith('@'))
      continue;
    if (!lFields[0].split(',').contains(lHostKeyName))
      continue;
    const QString lType = QString::fromLatin1(lFields[1]);
    const QByteArray lBlob = QByteArray::fromBase64(lFields[2]);
    if (lType == pKeyType && lBlob == pKeyBlob) {
      lLookup = TLookup();
      lLookup.Match = TMatch::Known;
      return lLookup;
    }
    if (lLookup.Match == TMatch::Unknown) {
      lLookup.Match = TMatch::Changed;
      lLookup.StoredType = lType;
      lLookup.StoredBlob = lBlob;
    }
  }
  return lLookup;
}

void TSshKnownHosts::Add(const QString& pHostKeyName, const QString& pKeyType, const QByteArray& pKeyBlob) const
{
  const QString lFolder = QFileInfo(fPath).path();
  bool lCreated = false;
  if (const int lError = MakeFolderPath(lFolder, 0700, nullptr, &lCreated))
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError), lFolder);
  ::chmod(EncodeFileName(lFolder).constData(), 0700);
  TReportFile lFile(fPath, TReportFile::TKind::Append, 0600);
  lFile.SetPermissions(0600);
  QByteArray lLine;
  if (lFile.FormerLength() > 0) {
    // A file that does not end with a line end gets one first.
    const QByteArray lFormer = TFile::ReadAllBytes(fPath, cKnownHostsMaxSize);
    if (!lFormer.endsWith('\n'))
      lLine.append('\n');
  }
  lLine.append(pHostKeyName.toUtf8() + ' ' + pKeyType.toLatin1() + ' ' + pKeyBlob.toBase64() + '\n');
  lFile.Write(lLine.constData(), lLine.size());
  lFile.Commit();
}
