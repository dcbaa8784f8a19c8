// The group cache asked from several threads at once, each search on its own connection,
// while the directories of other domains change.
#include "targets/directory/Qiv.LDAP.Search.h"
#include "targets/directory/Qiv.Security.GroupMembership.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/directory/LdapTestPeer.h"

#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(DirectoryGroupsConcurrency, ThreadsAskTheCacheAtOnce)
{
  TLdapTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  TLdapDirectory lDirectory;
  lDirectory.Uri = lPeer.Uri();
  lDirectory.BaseDn = TLdapTestPeer::BaseDn();
  lDirectory.BindDn = TLdapTestPeer::AdminDn();
  lDirectory.Password = lPeer.Password();
  lDirectory.UserFilter = QStringLiteral("(&(objectClass=inetOrgPerson)(uid=%s))");
  lDirectory.GroupFilter = QStringLiteral("(&(objectClass=groupOfNames)(cn=%s))");
  lDirectory.PageSize = 4;
  TLdapDirectories::Set(TLdapTestPeer::Domain(), lDirectory);

  const Ref<TUserGroupCache> lCache = Make<TUserGroupCache>(TLdapTestPeer::Domain());
  std::atomic<bool> lStop{false};
  std::thread lChanger([&] {
    for (int i = 0; !lStop.load(); ++i) {
      TLdapDirectory lOther;
      lOther.Uri = QStringLiteral("ldap://127.0.0.1:1/");
      lOther.Password = QByteArray::number(i);
      TLdapDirectories::Set(QStringLiteral("other.test"), lOther);
      TLdapDirectories::Remove(QStringLiteral("other.test"));
    }
  });
  constexpr int cThreads = 6;
  std::vector<QSet<QString>> lFound(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      // Two threads per account: both may build its list, and either list is the same.
      const QString lAccount = QStringLiteral("user%1").arg(1 + (t / 2) * 7, 2, 10, QLatin1Char('0'));
      if (const std::optional<QStringList> lGroups = lCache->GetGroups(lAccount))
        lFound[static_cast<size_t>(t)] = QSet<QString>(lGroups->begin(), lGroups->end());
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  lStop = true;
  lChanger.join();
  TLdapDirectories::Remove(TLdapTestPeer::Domain());
  // user01: Sales and up; user08: the same; user15: Staff and Everyone.
  const QSet<QString> lSales = {QStringLiteral("Sales"), QStringLiteral("Staff"), QStringLiteral("Everyone")};
  const QSet<QString> lStaff = {QStringLiteral("Staff"), QStringLiteral("Everyone")};
  const QSet<QString> cExpected[] = {lSales, lSales, lSales, lSales, lStaff, lStaff};
  for (int t = 0; t < cThreads; ++t)
    EXPECT_EQ(lFound[static_cast<size_t>(t)], cExpected[t]) << "thread " << t;
}
