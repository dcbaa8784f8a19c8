#include "platform/Platform.Network.h"

#include "platform/Platform.FileNames.h"

#include <sys/stat.h>

namespace {

bool PathExists(const QString& pPath)
{
  struct stat lStat
  {
  };
  return ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0;
}

} // namespace

bool IsPartOfDomain(const QString& pRootFolder)
{
  QString lRoot = pRootFolder.isEmpty() ? QStringLiteral("/") : pRootFolder;
  if (!lRoot.endsWith(QLatin1Char('/')))
    lRoot += QLatin1Char('/');
  return PathExists(lRoot + QStringLiteral("etc/krb5.keytab")) ||
         PathExists(lRoot + QStringLiteral("etc/sssd/sssd.conf"));
}
