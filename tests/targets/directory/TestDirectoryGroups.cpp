// The directory searches against a real slapd: paged answers past the server's limit, the
// group enumerators as ldapsearch answers over the same base, the groups of an account as
// id -Gn and the directory give them, the cache's hour on an injected clock, escaped names
// and the bind password going nowhere.
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/threading/Qiv.SysUtils.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "platform/Platform.FileNames.h"
#include "targets/directory/Qiv.Enumerators.DirectoryGroups.h"
#include "targets/directory/Qiv.LDAP.Search.h"
#include "targets/directory/Qiv.Security.GroupMembership.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/directory/LdapTestPeer.h"

#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QSet<QString> SetOf(const QStringList& pList)
{
  return QSet<QString>(pList.begin(), pList.end());
}

QStringList Names(IHierarchicalEnumerator& pEnumerator)
{
  QStringList lNames;
  while (pEnumerator.Next())
    lNames.append(pEnumerator.GetObjectName());
  return lNames;
}

class DirectoryGroups : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FIXTURE(StartPeer(fPeer));
    TLdapDirectory lDirectory;
    lDirectory.Uri = fPeer.Uri();
    lDirectory.BaseDn = TLdapTestPeer::BaseDn();
    lDirectory.BindDn = TLdapTestPeer::AdminDn();
    lDirectory.Password = fPeer.Password();
    lDirectory.UserFilter = QStringLiteral("(&(objectClass=inetOrgPerson)(uid=%s))");
    lDirectory.GroupFilter = QStringLiteral("(&(objectClass=groupOfNames)(cn=%s))");
    lDirectory.PageSize = 4;
    lDirectory.TimeOutMs = 10000;
    TLdapDirectories::Set(TLdapTestPeer::Domain(), lDirectory);
  }
  void TearDown() override { TLdapDirectories::Remove(TLdapTestPeer::Domain()); }

  // The common names of the memberOf values ldapsearch finds for pFilter (paged, as a
  // plain search stops at the server's limit).
  QSet<QString> LdapsearchGroups(const QString& pFilter) const
  {
    const TProgramRun lRun =
        RunProgram(QStringLiteral("/usr/bin/ldapsearch"),
                   {QStringLiteral("-x"), QStringLiteral("-LLL"), QStringLiteral("-o"), QStringLiteral("ldif-wrap=no"),
                    QStringLiteral("-H"), fPeer.Uri(), QStringLiteral("-b"), TLdapTestPeer::BaseDn(),
                    QStringLiteral("-E"), QStringLiteral("pr=3/noprompt"), pFilter, QStringLiteral("memberOf")});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
    QSet<QString> lGroups;
    for (const QByteArray& lLine : lRun.Output.split('\n'))
      if (lLine.startsWith("memberOf: cn="))
        lGroups.insert(QString::fromUtf8(lLine.mid(13, lLine.indexOf(',') - 13)));
    return lGroups;
  }

  TLdapTestPeer fPeer;
};

TEST_F(DirectoryGroups, AnAnswerPastTheServersLimitIsReadInPages)
{
  // The server answers a plain search with at most 5 entries.
  const TProgramRun lPlain =
      RunProgram(QStringLiteral("/usr/bin/ldapsearch"),
                 {QStringLiteral("-x"), QStringLiteral("-H"), fPeer.Uri(), QStringLiteral("-b"),
                  TLdapTestPeer::BaseDn(), QStringLiteral("(objectClass=*)"), QStringLiteral("dn")});
  EXPECT_EQ(lPlain.ExitCode, 4) << "size limit exceeded expected: " << lPlain.Output.constData();

  TDomainGroupEnumerator lGroups(TLdapTestPeer::Domain());
  lGroups.RaiseADSIException = true;
  const QStringList lNames = Names(lGroups);
  EXPECT_EQ(SetOf(lNames), LdapsearchGroups(QStringLiteral("(objectClass=*)")));
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("Everyone"), QStringLiteral("Sales"), QStringLiteral("Staff")}));
  // 26 entries, 4 a page.
  EXPECT_EQ(lGroups.PagesRead(), 7);
  // Every row came, one page at a time: the search component's own count.
  TADSISearch lSearch;
  lSearch.BasePath = QStringLiteral("LDAP://") + TLdapTestPeer::Domain();
  lSearch.Attributes = QStringLiteral("uid");
  lSearch.Search();
  int lRows = 0;
  for (auto lRow = lSearch.GetFirstRow(); lRow; lRow = lSearch.GetNextRow())
    ++lRows;
  EXPECT_EQ(lRows, 26);
  EXPECT_EQ(lSearch.PagesRead(), 7);
  // Reset rewinds without asking again.
  lGroups.Reset({heoDefault});
  EXPECT_EQ(Names(lGroups), lNames);
  EXPECT_EQ(lGroups.PagesRead(), 7);
}

TEST_F(DirectoryGroups, TheGroupsOfAccountsAndGroupsAreThoseLdapsearchFinds)
{
  const struct
  {
    const char* Account;
    QStringList Direct;
    QStringList Outer; // the groups the direct group belongs to
  } cCases[] = {
      {"user01", {QStringLiteral("Sales")}, {QStringLiteral("Staff")}},
      {"user12", {QStringLiteral("Staff")}, {QStringLiteral("Everyone")}},
      {"user20", {QStringLiteral("Everyone")}, {}},
      {"nobody-here", {}, {}},
  };
  for (const auto& lCase : cCases) {
    const QString lAccount = QString::fromUtf8(lCase.Account);
    TUserGroupsEnumerator lGroups(lAccount, TLdapTestPeer::Domain());
    lGroups.RaiseADSIException = true;
    ASSERT_EQ(SetOf(Names(lGroups)), LdapsearchGroups(QStringLiteral("(uid=%1)").arg(lAccount))) << lCase.Account;
    lGroups.Reset({heoDefault});
    EXPECT_EQ(Names(lGroups), lCase.Direct) << lCase.Account;
    lGroups.Reset({heoDefault});
    if (lGroups.Next()) {
      EXPECT_TRUE(lGroups.IsFolder());
      const Ref<IHierarchicalEnumerator> lOuter = lGroups.GetChildHierarchicalEnumerator();
      ASSERT_TRUE(lOuter);
      EXPECT_EQ(Names(*lOuter), lCase.Outer) << lCase.Account;
      EXPECT_EQ(SetOf(lCase.Outer), LdapsearchGroups(QStringLiteral("(cn=%1)").arg(lCase.Direct.constFirst())));
    }
  }
}

// The primary group is no memberOf value: found by the account's domain SID and
// primaryGroupID, or by its gidNumber, and walked like the others.
TEST_F(DirectoryGroups, AnAccountsPrimaryGroupIsAmongItsGroups)
{
  const struct
  {
    const char* Account;
    QStringList Groups;
    QStringList Nested; // with the groups they belong to
  } cCases[] = {
      {"user16",
       {QStringLiteral("Everyone"), QStringLiteral("Sales")},
       {QStringLiteral("Everyone"), QStringLiteral("Sales"), QStringLiteral("Staff")}},
      {"user17",
       {QStringLiteral("Everyone"), QStringLiteral("Staff")},
       {QStringLiteral("Everyone"), QStringLiteral("Staff")}},
      {"user18", {QStringLiteral("Everyone")}, {QStringLiteral("Everyone")}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Account);
    const QString lAccount = QString::fromUtf8(lCase.Account);
    // memberOf names Everyone only.
    EXPECT_EQ(LdapsearchGroups(QStringLiteral("(uid=%1)").arg(lAccount)), QSet<QString>{QStringLiteral("Everyone")});
    TUserGroupsEnumerator lGroups(lAccount, TLdapTestPeer::Domain());
    lGroups.RaiseADSIException = true;
    EXPECT_EQ(Names(lGroups), lCase.Groups);
    EXPECT_EQ(SetOf(TUserGroupCache::DirectoryGroups(lAccount, TLdapTestPeer::Domain())), SetOf(lCase.Nested));
  }
  // The SID of a group as a filter takes, and back from the directory's binary form.
  const QString lFilter = SidFilterValue(QStringLiteral("S-1-5-21-7-8-9-1200"));
  EXPECT_EQ(lFilter, QStringLiteral("\\01\\05\\00\\00\\00\\00\\00\\05\\15\\00\\00\\00\\07\\00\\00\\00"
                                    "\\08\\00\\00\\00\\09\\00\\00\\00\\b0\\04\\00\\00"));
  QByteArray lBytes;
  for (const QString& lByte : lFilter.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
    lBytes.append(static_cast<char>(lByte.toInt(nullptr, 16)));
  EXPECT_EQ(SidBytesToString(lBytes), QStringLiteral("S-1-5-21-7-8-9-1200"));
  // A record shorter or longer than its count says is no SID.
  EXPECT_EQ(SidBytesToString(lBytes.left(lBytes.size() - 1)), QString());
  EXPECT_EQ(SidBytesToString(lBytes + '\0'), QString());
  EXPECT_EQ(SidFilterValue(QStringLiteral("not-a-sid")), QString());
}

TEST_F(DirectoryGroups, AUsersGroupsAreItsLocalOnesAndTheDirectorysNestedOnes)
{
  const TProgramRun lId = RunProgram(QStringLiteral("id"), {QStringLiteral("-Gn"), TLdapTestPeer::LocalAccount()});
  ASSERT_TRUE(lId.Succeeded());
  QSet<QString> lExpected;
  for (const QByteArray& lName : lId.Output.trimmed().split(' '))
    lExpected.insert(QString::fromUtf8(lName));
  ASSERT_FALSE(lExpected.isEmpty());
  lExpected += {QStringLiteral("Sales"), QStringLiteral("Staff"), QStringLiteral("Everyone")};

  const Ref<TUserGroupCache> lCache = Make<TUserGroupCache>(TLdapTestPeer::Domain());
  const std::optional<QStringList> lGroups = lCache->GetGroups(TLdapTestPeer::LocalAccount());
  ASSERT_TRUE(lGroups);
  EXPECT_EQ(SetOf(*lGroups), lExpected);
  EXPECT_EQ(lGroups->size(), lExpected.size()) << "each group once";
  EXPECT_EQ(
      TUserGroupCache::LocalGroups(TLdapTestPeer::LocalAccount()).constFirst(),
      QString::fromUtf8(
          RunProgram(QStringLiteral("id"), {QStringLiteral("-gn"), TLdapTestPeer::LocalAccount()}).Output.trimmed()));
  // Patterns, in any letter case; an account of this computer named with its host name
  // has its local groups only.
  EXPECT_TRUE(lCache->IsInGroup(TLdapTestPeer::LocalAccount(), QStringLiteral("sal*")));
  EXPECT_TRUE(lCache->IsInGroup(TLdapTestPeer::LocalAccount(), QStringLiteral("EVERY?NE")));
  EXPECT_FALSE(lCache->IsInGroup(TLdapTestPeer::LocalAccount(), QStringLiteral("Sale")));
  EXPECT_TRUE(lCache->IsInAnyGroup(QStringLiteral("user05"), {QStringLiteral("nope"), QStringLiteral("staff")}));
  const QString lHere =
      TSystem::GetComputerName(ComputerNameDnsHostname) + QLatin1Char('\\') + TLdapTestPeer::LocalAccount();
  const std::optional<QStringList> lLocal = lCache->GetGroups(lHere);
  ASSERT_TRUE(lLocal);
  EXPECT_FALSE(lLocal->contains(QStringLiteral("Sales")));
  EXPECT_FALSE(lCache->IsInGroup(QStringLiteral("user05"), QStringLiteral("Other")));
}

TEST_F(DirectoryGroups, TheCacheKeepsAListForOneHourOnItsClock)
{
  auto lNow = std::make_shared<std::atomic<uint64_t>>(1000);
  const Ref<TUserGroupCache> lCache = Make<TUserGroupCache>(TLdapTestPeer::Domain(), [lNow] { return lNow->load(); });
  const QStringList lAll = {QStringLiteral("Sales"), QStringLiteral("Staff"), QStringLiteral("Everyone")};
  ASSERT_TRUE(lCache->GetGroups(QStringLiteral("user03")));
  EXPECT_EQ(SetOf(*lCache->GetGroups(QStringLiteral("user03"))), SetOf(lAll));
  // Without the directory, only the cache can answer.
  fPeer.Stop();
  lNow->store(1000 + TUserGroupCache::cTimeToLive - 1);
  const std::optional<QStringList> lCached = lCache->GetGroups(QStringLiteral("user03"));
  ASSERT_TRUE(lCached);
  EXPECT_EQ(SetOf(*lCached), SetOf(lAll));
  // After its hour the list is read again, and the stopped directory has none.
  lNow->store(1000 + TUserGroupCache::cTimeToLive);
  EXPECT_FALSE(lCache->GetGroups(QStringLiteral("user03")));
  EXPECT_FALSE(lCache->IsInGroup(QStringLiteral("user03"), QStringLiteral("Sales")));
}

TEST_F(DirectoryGroups, NamesAreEscapedInFilters)
{
  EXPECT_EQ(EscapeLdapFilterValue(QStringLiteral("a*b(c)d\\e") + QChar(0)),
            QStringLiteral("a\\2ab\\28c\\29d\\5ce\\00"));
  // Unescaped, each of these would match every account.
  for (const QString& lName : {QStringLiteral("user*"), QStringLiteral("*"), QStringLiteral("x)(uid=*")}) {
    TUserGroupsEnumerator lGroups(lName, TLdapTestPeer::Domain());
    lGroups.RaiseADSIException = true;
    EXPECT_TRUE(Names(lGroups).isEmpty()) << qPrintable(lName);
  }
  EXPECT_EQ(CommonNameOfDn(QStringLiteral("CN=Sales\\, North,OU=Groups,DC=x")), QStringLiteral("Sales, North"));
  EXPECT_EQ(CommonNameOfDn(QStringLiteral("uid=user01,dc=x")), QString());
  EXPECT_EQ(CommonNameOfDn(QStringLiteral("not a dn")), QString());
}

TEST_F(DirectoryGroups, AWrongPasswordOrAStoppedServerIsAnErrorWithoutThePassword)
{
  TLdapDirectory lWrong = TLdapDirectories::Get(TLdapTestPeer::Domain());
  lWrong.Password = fPeer.Password() + "x";
  TLdapDirectories::Set(TLdapTestPeer::Domain(), lWrong);
  {
    TDomainGroupEnumerator lGroups(TLdapTestPeer::Domain());
    lGroups.RaiseADSIException = true;
    try {
      lGroups.Next();
      FAIL() << "a wrong password signed in";
    } catch (const EADSISearchException& lError) {
      EXPECT_TRUE(lError.Message().contains(QStringLiteral("Invalid credentials"))) << qPrintable(lError.Message());
      EXPECT_FALSE(lError.Message().toUtf8().contains(fPeer.Password()));
    }
    // Not raised: logged, and no items.
    TDomainGroupEnumerator lQuiet(TLdapTestPeer::Domain());
    EXPECT_FALSE(lQuiet.Next());
  }
  fPeer.Stop();
  TDomainGroupEnumerator lStopped(TLdapTestPeer::Domain());
  lStopped.RaiseADSIException = true;
  EXPECT_THROW(lStopped.Next(), EADSISearchException);
  // A domain without directory, on a machine of no domain, is not searched at all.
  TUserGroupsEnumerator lNowhere(QStringLiteral("user01"), QStringLiteral("nowhere.invalid"));
  if (!TNetwork::IsPartOfDomain()) {
    EXPECT_FALSE(lNowhere.Next());
  }
}

// The directory of a domain is a setting (the snapshot the settings publish) and its bind
// password the login store's: the groups come as with a directory set here, a wrong
// password is refused without appearing, and a domain the setting does not name is not
// taken for it.
TEST_F(DirectoryGroups, TheDirectoryOfADomainIsASettingWithTheStoresPassword)
{
  TLdapDirectories::Remove(TLdapTestPeer::Domain());
  const std::shared_ptr<const TNetSettings> lBefore = TNetSettings::Current();
  const auto lRestore = qScopeGuard([&] {
    TNetSettings::SetCurrent(std::make_shared<TNetSettings>(*lBefore));
    TUserLoginHelper::GetTempLogins()->Clear();
  });
  auto lSettings = std::make_shared<TNetSettings>(*lBefore);
  lSettings->DomainDirectories = {
      QStringLiteral("other.test=ldap://127.0.0.1:1/"),
      QStringLiteral("KORV.test=%1;Base=%2;BindDn=%3;UserFilter=(&(objectClass=inetOrgPerson)(uid=%s));"
                     "GroupFilter=(&(objectClass=groupOfNames)(cn=%s))")
          .arg(fPeer.Uri(), TLdapTestPeer::BaseDn(), TLdapTestPeer::AdminDn())};
  TNetSettings::SetCurrent(lSettings);
  const auto lStore = [](const QByteArray& pPassword) {
    TUserLoginHelper::GetTempLogins()->AddOrSetValue(
        TUserLoginHelper::LoginKey(TLdapTestPeer::AdminDn(), QStringLiteral("ldap"), QStringLiteral("KORV.test")),
        QString::fromUtf8(pPassword));
  };
  lStore(fPeer.Password());
  ASSERT_TRUE(TLdapDirectories::Has(TLdapTestPeer::Domain()));
  EXPECT_FALSE(TLdapDirectories::Has(QStringLiteral("korv.test.invalid")));
  const TLdapDirectory lRead = TLdapDirectories::Get(TLdapTestPeer::Domain());
  EXPECT_EQ(lRead.Uri, fPeer.Uri());
  EXPECT_EQ(lRead.BaseDn, TLdapTestPeer::BaseDn());
  EXPECT_EQ(lRead.BindDn, TLdapTestPeer::AdminDn());
  EXPECT_EQ(lRead.GroupFilter, QStringLiteral("(&(objectClass=groupOfNames)(cn=%s))"));
  {
    TUserGroupsEnumerator lGroups(QStringLiteral("user16"), TLdapTestPeer::Domain());
    lGroups.RaiseADSIException = true;
    EXPECT_EQ(Names(lGroups), (QStringList{QStringLiteral("Everyone"), QStringLiteral("Sales")}));
  }
  lStore(fPeer.Password() + "x");
  TDomainGroupEnumerator lWrong(TLdapTestPeer::Domain());
  lWrong.RaiseADSIException = true;
  try {
    lWrong.Next();
    FAIL() << "a wrong password signed in";
  } catch (const EADSISearchException& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("Invalid credentials"))) << qPrintable(lError.Message());
    EXPECT_FALSE(lError.Message().toUtf8().contains(fPeer.Password()));
  }
}

TEST_F(DirectoryGroups, ADirectoryThatStopsAnsweringIsCutOffByTheTimeOut)
{
  TLdapDirectory lDirectory = TLdapDirectories::Get(TLdapTestPeer::Domain());
  lDirectory.TimeOutMs = 1500;
  TLdapDirectories::Set(TLdapTestPeer::Domain(), lDirectory);
  ASSERT_EQ(::kill(fPeer.ProcessId(), SIGSTOP), 0);
  const auto lContinue = qScopeGuard([this] { ::kill(fPeer.ProcessId(), SIGCONT); });
  const auto lStart = std::chrono::steady_clock::now();
  TDomainGroupEnumerator lGroups(TLdapTestPeer::Domain());
  lGroups.RaiseADSIException = true;
  try {
    lGroups.Next();
    FAIL() << "a stopped directory answered";
  } catch (const EADSISearchException& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("LDAP://korv.test"))) << qPrintable(lError.Message());
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("Timed out"), Qt::CaseInsensitive))
        << qPrintable(lError.Message());
  }
  // A guard only: the directory's time-out, not the system's, ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - lStart, std::chrono::seconds(20));
}

TEST_F(DirectoryGroups, TheBindPasswordIsInNoFileTheRunWrote)
{
  const Ref<TUserGroupCache> lCache = Make<TUserGroupCache>(TLdapTestPeer::Domain());
  ASSERT_TRUE(lCache->GetGroups(QStringLiteral("user07")));
  TDomainGroupEnumerator lGroups(TLdapTestPeer::Domain());
  EXPECT_FALSE(Names(lGroups).isEmpty());
  fPeer.Stop();
  for (const QString& lRoot : {fPeer.Folder(), EnvironmentPath("TMPDIR")}) {
    QDirIterator lFiles(lRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (lFiles.hasNext()) {
      const QString lPath = lFiles.next();
      QFile lFile(lPath);
      if (lFile.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(lFile.readAll().contains(fPeer.Password())) << qPrintable(lPath);
      }
    }
  }
}

} // namespace
