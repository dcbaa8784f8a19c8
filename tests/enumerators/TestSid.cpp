#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/threading/Qiv.SysUtils.h"
#include "enumerators/Qiv.Security.Sid.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The fields of the getent answer for pDatabase and pKey; empty when it has none.
QStringList GetEnt(const QString& pDatabase, const QString& pKey)
{
  const TProgramRun lRun = RunProgram(QStringLiteral("getent"), {pDatabase, pKey});
  if (!lRun.Succeeded())
    return {};
  return QString::fromUtf8(lRun.Output).trimmed().split(u':');
}

// A user id with no account (the database checked afresh).
uid_t UnknownUser(uint32_t pFrom)
{
  for (uint32_t lId = pFrom;; ++lId)
    if (!FindUser(lId, nullptr))
      return lId;
}

const QString& HostDomain()
{
  static const QString sDomain = TSystem::GetComputerName(ComputerNameNetBIOS);
  return sDomain;
}

} // namespace

TEST(Sid, StringFormsRoundTrip)
{
  struct TCase
  {
    const char* Text;
    const char* Canonical; // nullptr: the text itself
    uint32_t Length;
  };
  const TCase cCases[] = {
      {"S-1-1-0", nullptr, 12},
      {"S-1-22-1-1000", nullptr, 16},
      {"S-1-22-2-0", nullptr, 16},
      {"S-1-22-1-4294967295", nullptr, 16},
      {"S-1-5-21-3623811015-3361044348-30300820-1013", nullptr, 28},
      {"S-1-5", nullptr, 8},
      {"s-1-5-18", "S-1-5-18", 12},
      {"S-1-0x010000000000-7", nullptr, 12},
      {"S-1-0xabcdef012345-7", "S-1-0xABCDEF012345-7", 12},
      {"S-1-0x16-1-5", "S-1-22-1-5", 16},
      {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", nullptr, 68},
  };
  for (const TCase& lCase : cCases) {
    SID* lSid = nullptr;
    ASSERT_TRUE(TryStringToSid(QString::fromLatin1(lCase.Text), lSid)) << lCase.Text;
    const TSidPtr lOwned(lSid);
    EXPECT_EQ(GetLengthSid(lSid), lCase.Length) << lCase.Text;
    EXPECT_EQ(SidToString(lSid), QString::fromLatin1(lCase.Canonical ? lCase.Canonical : lCase.Text));
    const TSidPtr lCopy(CopySidToBuffer(lSid));
    EXPECT_TRUE(EqualSid(lCopy.get(), lSid)) << lCase.Text;
    EXPECT_EQ(HashSid(lCopy.get()), HashSid(lSid)) << lCase.Text;
  }
}

TEST(Sid, TextsThatAreNoSidAreRejected)
{
  const char* cTexts[] = {"",
                          "S-1-",
                          "S-1-5-",
                          "S-2-5-18",
                          "S-1-5--18",
                          "S-1-5-4294967296",
                          "S-1-5-18x",
                          "S-1-5- 18",
                          " S-1-5-18",
                          "S-1-0x-1",
                          "S-1-0x1234567890123-1",
                          "S-1-0xG-1",
                          "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16",
                          "Everyone"};
  for (const char* lText : cTexts) {
    SID* lSid = reinterpret_cast<SID*>(&lSid); // must be reset
    SetLastError(0);
    EXPECT_FALSE(TryStringToSid(QString::fromLatin1(lText), lSid)) << lText;
    EXPECT_EQ(lSid, nullptr) << lText;
    EXPECT_EQ(GetLastError(), uint32_t(ERROR_INVALID_SID)) << lText;
  }
}

TEST(Sid, PosixIdsAreSidsOfAuthority22)
{
  const TSidPtr lUser(CreateUserSid(1000));
  const TSidPtr lGroup(CreateGroupSid(1000));
  ASSERT_TRUE(lUser && lGroup);
  // The record: revision, count, big-endian authority, sub-authorities.
  const auto* lBytes = reinterpret_cast<const uint8_t*>(lUser.get());
  EXPECT_EQ(lBytes[0], 1);
  EXPECT_EQ(lBytes[1], 2);
  EXPECT_EQ(lBytes[7], 22);
  EXPECT_EQ(lUser->SubAuthority[0], 1u);
  EXPECT_EQ(lUser->SubAuthority[1], 1000u);
  EXPECT_EQ(SidToString(lUser.get()), TFile::UserSidText(1000));
  EXPECT_EQ(SidToString(lGroup.get()), TFile::GroupSidText(1000));
  EXPECT_FALSE(EqualSid(lUser.get(), lGroup.get()));
  uid_t lUid = 0;
  gid_t lGid = 0;
  EXPECT_TRUE(SidToUserId(lUser.get(), lUid));
  EXPECT_EQ(lUid, 1000u);
  EXPECT_FALSE(SidToGroupId(lUser.get(), lGid));
  EXPECT_TRUE(SidToGroupId(lGroup.get(), lGid));
  EXPECT_FALSE(SidToUserId(lGroup.get(), lUid));
  SID* lLonger = nullptr;
  ASSERT_TRUE(TryStringToSid(QStringLiteral("S-1-22-1-1000-5"), lLonger));
  const TSidPtr lOwned(lLonger);
  EXPECT_FALSE(SidToUserId(lLonger, lUid));
}

TEST(Sid, WellKnownSidsAndTheirNames)
{
  struct TCase
  {
    TWellKnownSid Kind;
    const char* Text;
    const char* Name;
    const char* WithDomain;
  };
  const TCase cCases[] = {
      {TWellKnownSid::Everyone, "S-1-1-0", "Everyone", "Everyone"},
      {TWellKnownSid::CreatorOwner, "S-1-3-0", "CREATOR OWNER", "CREATOR OWNER"},
      {TWellKnownSid::CreatorGroup, "S-1-3-1", "CREATOR GROUP", "CREATOR GROUP"},
      {TWellKnownSid::LocalSystem, "S-1-5-18", "SYSTEM", "NT AUTHORITY\\SYSTEM"},
  };
  for (const TCase& lCase : cCases) {
    const TSidPtr lSid(CreateWellKnownSid(lCase.Kind));
    EXPECT_EQ(SidToString(lSid.get()), QString::fromLatin1(lCase.Text));
    EXPECT_TRUE(IsWellKnownSid(lSid.get(), lCase.Kind));
    const TLogonName lName = TSID2Username::GetLogonName(lSid.get(), QString());
    EXPECT_EQ(GetLastError(), 0u) << lCase.Text;
    EXPECT_EQ(lName.ToString(unfUsernameOnly), QString::fromLatin1(lCase.Name));
    EXPECT_EQ(lName.ToString(unfUserAndDomainName), QString::fromLatin1(lCase.WithDomain));
    EXPECT_TRUE(lName.IsGroup);
    // And back from the name.
    const TSidPtr lBack(UserNameToSid(QString::fromLatin1(lCase.WithDomain)));
    EXPECT_TRUE(EqualSid(lBack.get(), lSid.get())) << lCase.Text;
  }
  const TSidPtr lEveryone(CreateWellKnownSid(TWellKnownSid::Everyone));
  EXPECT_TRUE(TSidEqualityComparer::Equals(lEveryone.get(), SECURITY_WORLD_SID_AUTHORITY));
  EXPECT_FALSE(TSidEqualityComparer::Equals(lEveryone.get(), SECURITY_CREATOR_SID_AUTHORITY));
  EXPECT_FALSE(IsWellKnownSid(lEveryone.get(), TWellKnownSid::CreatorOwner));
}

TEST(Sid, OwnerOfAFileIsTheAccountGetentNames)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.filePath(QStringLiteral("owned"));
  QFile lFile(lPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  struct stat lStat
  {
  };
  ASSERT_EQ(::stat(lPath.toUtf8().constData(), &lStat), 0);

  QString lSidText;
  ASSERT_EQ(TFile::GetOwnerSid(lPath, lSidText), 0u);
  SID* lOwner = nullptr;
  ASSERT_TRUE(TryStringToSid(lSidText, lOwner));
  const TSidPtr lOwned(lOwner);
  const QStringList lPasswd = GetEnt(QStringLiteral("passwd"), QString::number(lStat.st_uid));
  ASSERT_GE(lPasswd.size(), 5) << "the test runs as a user with an account";
  const TLogonName lName = TSID2Username::GetLogonName(lOwner, lPath);
  EXPECT_EQ(lName.Name, lPasswd[0]);
  EXPECT_EQ(lName.Domain, HostDomain());
  EXPECT_FALSE(lName.IsGroup);
  EXPECT_EQ(lName.ToString(unfUserAndDomainName), HostDomain() + u'\\' + lPasswd[0]);
  EXPECT_EQ(TSID2Username::GetUserNameFromCache(lOwner, lPath), lName.ToString());

  // Full name and comment from GECOS, by the account name with or without the domain.
  const QString lGecos = lPasswd[4];
  const QString lFullName = lGecos.section(u',', 0, 0).trimmed();
  EXPECT_EQ(TUser::GetUserFullName(lPasswd[0]), lFullName.isEmpty() ? lPasswd[0] : lFullName);
  EXPECT_EQ(TUser::GetUserExtendedInfo(lPasswd[0], uiFullName), lFullName);
  const QString lWithDomain = lName.ToString(unfUserAndDomainName);
  EXPECT_EQ(TUser::GetUserFullName(lWithDomain), lFullName.isEmpty() ? lWithDomain : lFullName);
  EXPECT_EQ(lName.ToString(unfUserAndFullName),
            lPasswd[0] + QStringLiteral(" (") + (lFullName.isEmpty() ? lWithDomain : lFullName) + u')');

  // The owning group.
  const TSidPtr lGroupSid(CreateGroupSid(lStat.st_gid));
  const QStringList lGroup = GetEnt(QStringLiteral("group"), QString::number(lStat.st_gid));
  ASSERT_GE(lGroup.size(), 3);
  const TLogonName lGroupName = TSID2Username::GetLogonName(lGroupSid.get(), lPath);
  EXPECT_EQ(lGroupName.Name, lGroup[0]);
  EXPECT_TRUE(lGroupName.IsGroup);

  // Names back to SIDs: the account, with this host's domain, and the group.
  const TSidPtr lBack(UserNameToSid(lPasswd[0]));
  EXPECT_TRUE(EqualSid(lBack.get(), lOwner));
  EXPECT_EQ(TSID2Username::GetSidAsStringFromUsername(lWithDomain), lSidText);
  uid_t lUnused = 0;
  if (!UserIdOfName(lGroup[0], lUnused)) { // a group name that is no user name too
    const TSidPtr lGroupBack(UserNameToSid(lGroup[0]));
    EXPECT_TRUE(EqualSid(lGroupBack.get(), lGroupSid.get()));
  }
}

TEST(Sid, IdWithoutAccountShowsItsSidTextAndIsLookedUpOnce)
{
  const uid_t lUser = UnknownUser(3900000000u);
  const TSidPtr lSid(CreateUserSid(lUser));
  const uint64_t lBefore = AccountLookupCount();
  for (int i = 0; i < 3; ++i) {
    SetLastError(0);
    const TLogonName lName = TSID2Username::GetLogonName(lSid.get(), QString());
    EXPECT_EQ(lName.Name, TFile::UserSidText(lUser));
    EXPECT_TRUE(lName.Domain.isEmpty());
    EXPECT_EQ(lName.ToString(unfUserAndDomainName), TFile::UserSidText(lUser));
    EXPECT_EQ(GetLastError(), uint32_t(ERROR_NONE_MAPPED));
  }
  EXPECT_EQ(SidToUserName(lSid.get()), TFile::UserSidText(lUser));
  EXPECT_EQ(AccountLookupCount() - lBefore, 1u);
}

TEST(Sid, SidOfNoAccountIsCachedUnderItsText)
{
  SID* lParsed = nullptr;
  ASSERT_TRUE(TryStringToSid(QStringLiteral("S-1-5-21-7-8-9-1234"), lParsed));
  const TSidPtr lSid(lParsed);
  SetLastError(0);
  const TLogonName lName = TSID2Username::GetLogonName(lSid.get(), QStringLiteral("//server/share/file"));
  EXPECT_EQ(lName.Name, QStringLiteral("S-1-5-21-7-8-9-1234"));
  EXPECT_EQ(GetLastError(), uint32_t(ERROR_NONE_MAPPED));
  TLogonName lCached;
  EXPECT_TRUE(TSID2Username::GetCache()->TryGetValue(lSid.get(), lCached));
  EXPECT_EQ(lCached.Name, lName.Name);
  // A cache hit keeps the last error of the first lookup out of it: the answer is the same.
  EXPECT_EQ(TSID2Username::GetLogonName(lSid.get(), QString()).Name, lName.Name);
  // The text of such a SID resolves to the SID itself.
  const TSidPtr lBack(UserNameToSid(QStringLiteral("S-1-5-21-7-8-9-1234")));
  EXPECT_TRUE(EqualSid(lBack.get(), lSid.get()));
}

TEST(Sid, UnknownNamesRaiseNoneMapped)
{
  try {
    const TSidPtr lSid(UserNameToSid(QStringLiteral("no-such-account-here")));
    FAIL() << "resolved";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_NONE_MAPPED));
  }
  EXPECT_EQ(TSID2Username::GetSidAsStringFromUsername(QStringLiteral("no-such-account-here")), QString());
  EXPECT_EQ(TSID2Username::GetSidAsStringFromUsername(QStringLiteral("S-1-5-x")), QString());
  // An account of another domain is not one of this machine's.
  EXPECT_EQ(TSID2Username::GetSidAsStringFromUsername(QStringLiteral("OTHER-DOMAIN-XYZ\\root")), QString());
  EXPECT_EQ(TSID2Username::GetSidAsStringFromUsername(QStringLiteral("root")), QStringLiteral("S-1-22-1-0"));
  try {
    SidToUserName(nullptr);
    FAIL() << "no exception";
  } catch (const EArgumentNilException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("The given SID must not be nil."));
  }
}

TEST(Sid, CacheKeepsManySidsApart)
{
  const Ref<TSidCache> lCache = TSID2Username::GetCache();
  constexpr uint32_t cCount = 3000;
  QSet<size_t> lHashes;
  for (uint32_t i = 0; i < cCount; ++i) {
    SID* lKey = CreateSid(SECURITY_NT_AUTHORITY, {21, 11, 22, 33, 5000 + i});
    lHashes.insert(HashSid(lKey));
    lCache->Add(lKey, TLogonName::Create(QStringLiteral("DOM\\u%1").arg(i), false), 0);
  }
  // Adding a SID that is present again replaces the name and releases the key passed.
  lCache->Add(CreateSid(SECURITY_NT_AUTHORITY, {21, 11, 22, 33, 5000}),
              TLogonName::Create(QStringLiteral("DOM\\again"), false), 0);
  EXPECT_GT(lHashes.size(), qsizetype(cCount * 99 / 100));
  for (uint32_t i = 0; i < cCount; ++i) {
    const TSidPtr lProbe(CreateSid(SECURITY_NT_AUTHORITY, {21, 11, 22, 33, 5000 + i}));
    TLogonName lName;
    ASSERT_TRUE(lCache->TryGetValue(lProbe.get(), lName)) << i;
    EXPECT_EQ(lName.Name, i == 0 ? QStringLiteral("again") : QStringLiteral("u%1").arg(i));
  }
  const TSidPtr lAbsent(CreateSid(SECURITY_NT_AUTHORITY, {21, 11, 22, 33, 5000 + cCount}));
  TLogonName lName;
  EXPECT_FALSE(lCache->TryGetValue(lAbsent.get(), lName));
  // The reverse search: the cached SID of a name, domain letter case aside.
  SID* lFound = TSID2Username::GetSidForUserNameFromCache(QStringLiteral("dom\\u17"));
  ASSERT_NE(lFound, nullptr);
  EXPECT_EQ(SidToString(lFound), QStringLiteral("S-1-5-21-11-22-33-5017"));
}

TEST(Sid, LogonNameFormats)
{
  const TLogonName lName = TLogonName::Create(QStringLiteral("NO-SUCH-DOMAIN\\ghost-account"), false);
  EXPECT_EQ(lName.Domain, QStringLiteral("NO-SUCH-DOMAIN"));
  EXPECT_EQ(lName.Name, QStringLiteral("ghost-account"));
  EXPECT_EQ(lName.ToString(unfUsernameOnly), QStringLiteral("ghost-account"));
  EXPECT_EQ(lName.ToString(unfUserAndDomainName), QStringLiteral("NO-SUCH-DOMAIN\\ghost-account"));
  // An account without a full name shows its DOMAIN\name text instead.
  EXPECT_EQ(lName.ToString(unfFullName), QStringLiteral("NO-SUCH-DOMAIN\\ghost-account"));
  EXPECT_EQ(lName.ToString(unfUserAndFullName), QStringLiteral("ghost-account (NO-SUCH-DOMAIN\\ghost-account)"));
  EXPECT_THROW(lName.ToString(static_cast<TUsernameFormat>(9)), EUnknownEnumException);
  const TLogonName lPlain = TLogonName::Create(QStringLiteral("a\\b\\c"), true);
  EXPECT_EQ(lPlain.Domain, QStringLiteral("a"));
  EXPECT_EQ(lPlain.Name, QStringLiteral("b\\c"));
  EXPECT_TRUE(lPlain.IsGroup);
  // The process-wide format.
  SetCurrentUsernameFormat(unfUserAndDomainName);
  EXPECT_EQ(lName.ToString(), QStringLiteral("NO-SUCH-DOMAIN\\ghost-account"));
  SetCurrentUsernameFormat(unfUsernameOnly);
  EXPECT_EQ(lName.ToString(), QStringLiteral("ghost-account"));
}

TEST(Sid, UserInformationIsCached)
{
  const QString lAccount = QStringLiteral("no-such-account-for-info");
  TUserInfoRecord lInfo;
  EXPECT_FALSE(TUser::GetUserInfoFromSystem(lAccount, lInfo));
  EXPECT_EQ(GetLastError(), uint32_t(ERROR_NONE_MAPPED));
  EXPECT_EQ(TUser::GetUserFullName(lAccount), lAccount);
  EXPECT_EQ(TUser::GetUserComment(lAccount), QString());
  // The failed lookup is kept too, under any letter case of the name.
  TUserInfoRecord lCached;
  EXPECT_TRUE(TUser::GetUserCache()->TryGetValue(lAccount.toUpper(), lCached));
  EXPECT_EQ(lCached, TUserInfoRecord());
  // A known account under a name no other test asks for: asked about once, then answered
  // from the cache.
  const QString lRoot = QStringLiteral("sid-test-domain\\root");
  const uint64_t lBefore = UserDetailReadCount();
  const QString lRootName = TUser::GetUserFullName(lRoot);
  EXPECT_FALSE(lRootName.isEmpty());
  EXPECT_EQ(TUser::GetUserFullName(lRoot), lRootName);
  TUser::GetUserComment(lRoot);
  EXPECT_EQ(UserDetailReadCount() - lBefore, 1u);
  EXPECT_THROW(TUser::GetUserExtendedInfo(QStringLiteral("root"), static_cast<TExtendedUserInfo>(5)),
               EInvalidArgumentValue);
  EXPECT_EQ(TUser::GetUserExtendedInfo(lAccount, uiComment), QString());
}

TEST(Sid, SidExClonesOwnAndResolveOnce)
{
  TSIDEx lBorrowed(CreateUserSid(0));
  TSIDEx lClone = lBorrowed.Clone();
  EXPECT_NE(lClone.fSID, lBorrowed.fSID);
  EXPECT_TRUE(lClone.Equals(lBorrowed));
  EXPECT_EQ(lBorrowed.LogonName().Name, QStringLiteral("root"));
  EXPECT_EQ(lBorrowed.fLogonName.Name, QStringLiteral("root"));
  const TSIDEx lNamed = TSIDEx::Create(lClone.fSID, QStringLiteral("HOST\\given"));
  EXPECT_EQ(lNamed.LogonName().Name, QStringLiteral("given")); // a given name is kept
  lBorrowed.Free();
  EXPECT_EQ(lBorrowed.fSID, nullptr);
  lClone.Free();
  EXPECT_FALSE(lClone.Equals(lBorrowed)); // nil SIDs are not equal
}

TEST(Sid, IsSidText)
{
  const std::pair<const char*, bool> cCases[] = {{"S-1-5-18", true}, {"s-1-1-0", true}, {"S-1-", false},
                                                 {"S-1-x-1", false}, {"S-2-5", false},  {"Everyone", false},
                                                 {"S-1-5", true}};
  for (const auto& [lText, lExpected] : cCases)
    EXPECT_EQ(TUser::IsSID(QString::fromLatin1(lText)), lExpected) << lText;
}

TEST(Sid, AllocatorGivesZeroFilledBlocks)
{
  auto* lBlock = static_cast<uint8_t*>(TSecurity::AllocMemForSecurityObject(64));
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(lBlock[i], 0) << i;
  lBlock[3] = 7;
  lBlock = static_cast<uint8_t*>(TSecurity::AllocMemForSecurityObject(16, lBlock)); // the earlier one released
  EXPECT_EQ(lBlock[3], 0);
  TSecurity::FreeMemForSecurityObject(lBlock);
  TSecurity::FreeMemForSecurityObject(nullptr);
}
