#include "platform/Platform.Network.h"

#include "platform/Platform.FileSystem.h"

bool IsPartOfDomain(const QString& pRootFolder)
{
  QString lRoot = pRootFolder.isEmpty() ? QStringLiteral("/") : pRootFolder;
  if (!lRoot.endsWith(QLatin1Char('/')))
    lRoot += QLatin1Char('/');
  return PathExists(lRoot + QStringLiteral("etc/krb5.keytab"), TItemKind::Any, TFollowLinks::No) ||
         PathExists(lRoot + QStringLiteral("etc/sssd/sssd.conf"), TItemKind::Any, TFollowLinks::No);
}
