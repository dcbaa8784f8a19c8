/*
 * Checks IsPartOfDomain on temporary root folders: an empty key table or an empty sssd.conf is
 * enough for a yes, while krb5.conf or another file in etc/sssd is not.
 */
#include "platform/Platform.Network.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DomainMembership, AJoinedRealmLeavesAKeyTableOrAnSssdConfiguration)
{
  struct TCase
  {
    QStringList Files;
    bool Expected;
  };
  const TCase lCases[] = {
      {{}, false},
      {{QStringLiteral("etc/krb5.conf"), QStringLiteral("etc/sssd/other.conf")}, false},
      {{QStringLiteral("etc/krb5.keytab")}, true},
      {{QStringLiteral("etc/sssd/sssd.conf")}, true},
  };
  for (const TCase& lCase : lCases) {
    // A new root for each case, so files of an earlier case cannot decide a later one.
    QTemporaryDir lRoot;
    ASSERT_TRUE(lRoot.isValid());
    for (const QString& lFile : lCase.Files) {
      const QString lPath = lRoot.filePath(lFile);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(lPath).path()));
      QFile lOut(lPath);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(IsPartOfDomain(lRoot.path()), lCase.Expected) << lCase.Files.join(u',').toStdString();
  }
}
