// The user names of a domain as an enumerator: sorted and each once, without computer
// accounts, read once per enumerator, bounded in count and time; and the system's source
// over the user database.
#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"
#include "enumerators/Qiv.Security.User.h"
#include "tests/support/TestAccountSource.h"

#include <gtest/gtest.h>

namespace {

QStringList NamesOf(IHierarchicalEnumerator& pEnumerator)
{
  QStringList lNames;
  pEnumerator.Reset(THierarchicalEnumeratorFlags{heoDefault});
  while (pEnumerator.Next())
    lNames.append(pEnumerator.GetObjectName());
  return lNames;
}

} // namespace

TEST(DomainUserEnumerator, ListsEachUserOnceSortedWithoutComputerAccounts)
{
  struct TCase
  {
    QStringList Source;
    QStringList Listed;
  };
  const TCase cCases[] = {
      {{QStringLiteral("bob"), QStringLiteral("Alice"), QStringLiteral("FILESRV$"), QStringLiteral("ALICE"),
        QStringLiteral("dave")},
       {QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("dave")}},
      {{QStringLiteral("CORP\\zoe"), QStringLiteral("CORP\\adam")},
       {QStringLiteral("CORP\\adam"), QStringLiteral("CORP\\zoe")}},
      {{QStringLiteral("PC01$")}, {}},
      {{}, {}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Source.join(u',').toStdString());
    auto lSource = Make<TFixedAccountSource>(lCase.Source);
    const auto lEnumerator = Make<TDomainUserEnumerator>(QStringLiteral("CORP"), 0, lSource);
    EXPECT_EQ(NamesOf(*lEnumerator), lCase.Listed);
    // Reset goes back over the same names without asking again.
    EXPECT_EQ(NamesOf(*lEnumerator), lCase.Listed);
    EXPECT_EQ(lSource->Asked, 1);
    EXPECT_EQ(lSource->AskedDomain, QStringLiteral("CORP"));
    EXPECT_EQ(lSource->AskedMaxCount, TDomainUserEnumerator::cMaxListedAccounts);
    EXPECT_EQ(lSource->AskedDeadline, std::chrono::steady_clock::time_point::max()) << "no time-out";
  }
}

TEST(DomainUserEnumerator, TheDefaultDomainAndTheTimeOut)
{
  auto lSource = Make<TFixedAccountSource>(QStringList{QStringLiteral("eve"), QStringLiteral("adam")}, true);
  const auto lBefore = std::chrono::steady_clock::now();
  const auto lEnumerator = Make<TDomainUserEnumerator>(QString(), 10000, lSource);
  EXPECT_EQ(lEnumerator->Domain(), TUser::GetLoggedOnUserDomainName());
  EXPECT_EQ(lEnumerator->GetEnumeratedPath(), QStringLiteral("LDAP://") + TUser::GetLoggedOnUserDomainName());
  // A time-out keeps the names read until then.
  EXPECT_EQ(NamesOf(*lEnumerator), (QStringList{QStringLiteral("adam"), QStringLiteral("eve")}));
  EXPECT_EQ(lSource->AskedDomain, TUser::GetLoggedOnUserDomainName());
  EXPECT_GE(lSource->AskedDeadline, lBefore + std::chrono::milliseconds(10000));
  EXPECT_LE(lSource->AskedDeadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10000));
}

TEST(DomainUserEnumerator, TheSystemSourceListsTheUsersOfThisMachinesDomainOnly)
{
  const auto lOwn = Make<TDomainUserEnumerator>(QString(), 0);
  const QStringList lOwnNames = NamesOf(*lOwn);
  EXPECT_TRUE(lOwnNames.contains(QStringLiteral("root"))) << "every Linux system has root";
  EXPECT_TRUE(lOwnNames.contains(TUser::GetLoggedOnUser()));
  // The same domain in other letters.
  const auto lOwnInOtherCase = Make<TDomainUserEnumerator>(TUser::GetLoggedOnUserDomainName().toLower(), 0);
  EXPECT_EQ(NamesOf(*lOwnInOtherCase), lOwnNames);
  // Names without a domain part are this machine's: another domain has none of them.
  const auto lOther = Make<TDomainUserEnumerator>(QStringLiteral("NO-SUCH-DOMAIN-7"), 0);
  for (const QString& lName : NamesOf(*lOther))
    EXPECT_TRUE(lName.startsWith(QStringLiteral("NO-SUCH-DOMAIN-7\\"), Qt::CaseInsensitive)) << lName.toStdString();
}
