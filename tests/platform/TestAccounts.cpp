/*
 * Checks the translation between numeric ids, account names, SID texts and GECOS details against
 * the account database of the machine that runs the tests. Expected values come from direct passwd
 * calls, from fixed facts such as root being id 0, or from tables of accepted and refused texts.
 * Where a lookup must fail, the output variable often starts with a marker value, and the test
 * then checks that the marker is still there. The tests keep no state between them, so they can
 * run in any order.
 */
#include "platform/Platform.Accounts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <pwd.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A user id no user database here knows (the kernel's overflow id minus one).
constexpr uid_t cUnknownUser = 65533;
// Groups have a database of their own, so this number must be free there as well as among the
// users.
constexpr gid_t cUnknownGroup = 65533;

// Asks the C library directly instead of the code under test. A null answer stands for an absent
// user and for a failed lookup alike.
bool IsKnownUser(uid_t pUser)
{
  return ::getpwuid(pUser) != nullptr;
}

} // namespace

TEST(Accounts, NamesOfIdsComeFromTheDatabase)
{
  // root is user and group 0 on every Linux system.
  EXPECT_EQ(UserNameOf(0), QStringLiteral("root"));
  EXPECT_EQ(GroupNameOf(0), QStringLiteral("root"));
  QString lName;
  ASSERT_TRUE(FindUserName(0, lName));
  EXPECT_EQ(lName, QStringLiteral("root"));
  QString lHome;
  ASSERT_TRUE(FindUser(0, &lName, &lHome));
  EXPECT_EQ(lName, QStringLiteral("root"));
  EXPECT_EQ(lHome, QString::fromLocal8Bit(::getpwuid(0)->pw_dir));
}

TEST(Accounts, IdsWithoutANameKeepTheirNumber)
{
  // An assertion that ends the test: on a machine where the id is taken, the number expected as a
  // name below would mean nothing.
  ASSERT_FALSE(IsKnownUser(cUnknownUser)) << "the test needs an unknown user id";
  EXPECT_EQ(UserNameOf(cUnknownUser), QStringLiteral("65533"));
  EXPECT_EQ(GroupNameOf(cUnknownGroup), QStringLiteral("65533"));
  // The two kinds of lookup differ on a miss: UserNameOf falls back to the number, while
  // FindUserName returns false and must leave the caller's string untouched.
  QString lName = QStringLiteral("kept");
  EXPECT_FALSE(FindUserName(cUnknownUser, lName));
  EXPECT_EQ(lName, QStringLiteral("kept"));
  // Only the name is asked for; the home argument may be left out.
  EXPECT_FALSE(FindUser(cUnknownUser, &lName));
}

TEST(Accounts, TheCacheHandsOutTheSameNameEachTime)
{
  const uid_t lSelf = ::geteuid();
  // Both strings stay alive until they are compared, so equal addresses cannot come from freed
  // memory that was used again.
  const QString lFirst = UserNameOf(lSelf);
  const QString lSecond = UserNameOf(lSelf);
  EXPECT_EQ(lFirst, lSecond);
  // The same shared text: the second answer came from the cache, not from a new lookup.
  EXPECT_EQ(lFirst.constData(), lSecond.constData());
  const QString lGroup = GroupNameOf(0);
  // constData gives pointers, so this compares addresses, not text. The temporary lives until the
  // comparison is done.
  EXPECT_EQ(lGroup.constData(), GroupNameOf(0).constData());
}

TEST(Accounts, IdsOfNames)
{
  struct TCase
  {
    QString Name;
    bool Found;
    uint32_t Id;
  };
  const TCase lCases[] = {
      {QStringLiteral("root"), true, 0},
      {QStringLiteral("no-such-user-korvalin"), false, 0},
      {QString(), false, 0},
  };
  for (const TCase& lCase : lCases) {
    // 4711 marks an output nobody wrote. For root both ids become 0; for the unknown and the empty
    // name both must still be 4711.
    uid_t lUser = 4711;
    gid_t lGroup = 4711;
    EXPECT_EQ(UserIdOfName(lCase.Name, lUser), lCase.Found) << lCase.Name.toStdString();
    EXPECT_EQ(GroupIdOfName(lCase.Name, lGroup), lCase.Found) << lCase.Name.toStdString();
    EXPECT_EQ(lUser, lCase.Found ? lCase.Id : 4711u) << lCase.Name.toStdString();
    EXPECT_EQ(lGroup, lCase.Found ? lCase.Id : 4711u) << lCase.Name.toStdString();
  }
}

TEST(Accounts, SidTextsAndBack)
{
  EXPECT_EQ(UserSidText(1000), QStringLiteral("S-1-22-1-1000"));
  EXPECT_EQ(GroupSidText(0), QStringLiteral("S-1-22-2-0"));
  // This id does not fit a signed 32-bit number; formatted as one it would come out as -2.
  EXPECT_EQ(UserSidText(4294967294u), QStringLiteral("S-1-22-1-4294967294"));
  struct TCase
  {
    QString Sid;
    int Kind; // 0 none, 1 user, 2 group
    uint32_t Id;
  };
  // The refused texts each break one rule: at least one digit, no sign, no blank, nothing after
  // the digits, a value within 32 bits, the exact prefix, a capital S.
  const TCase lCases[] = {
      {QStringLiteral("S-1-22-1-1000"), 1, 1000},
      {QStringLiteral("S-1-22-2-27"), 2, 27},
      {QStringLiteral("S-1-22-1-"), 0, 0},
      {QStringLiteral("S-1-22-1-+5"), 0, 0},
      {QStringLiteral("S-1-22-1- 5"), 0, 0},
      {QStringLiteral("S-1-22-1-5x"), 0, 0},
      {QStringLiteral("S-1-22-1-4294967296"), 0, 0}, // beyond 32 bits
      {QStringLiteral("S-1-5-21-1000"), 0, 0},
      {QStringLiteral("s-1-22-1-1000"), 0, 0},
      {QStringLiteral("1000"), 0, 0},
  };
  for (const TCase& lCase : lCases) {
    uid_t lUser = 4711;
    gid_t lGroup = 4711;
    // Both parsers get each text, so a user SID must also be refused as a group. For S-1-22-2-27
    // the group parser gives 27, while the user parser returns false and leaves lUser at 4711.
    EXPECT_EQ(ParseUserSid(lCase.Sid, lUser), lCase.Kind == 1) << lCase.Sid.toStdString();
    EXPECT_EQ(ParseGroupSid(lCase.Sid, lGroup), lCase.Kind == 2) << lCase.Sid.toStdString();
    EXPECT_EQ(lUser, lCase.Kind == 1 ? lCase.Id : 4711u) << lCase.Sid.toStdString();
    EXPECT_EQ(lGroup, lCase.Kind == 2 ? lCase.Id : 4711u) << lCase.Sid.toStdString();
  }
  // Formatting and parsing must be exact inverses from 0 up to the largest id tried, which needs
  // all 32 bits.
  for (uid_t lId : {0u, 1u, 1000u, 65534u, 4294967294u}) {
    uid_t lBack = 0;
    ASSERT_TRUE(ParseUserSid(UserSidText(lId), lBack));
    EXPECT_EQ(lBack, lId);
  }
}

TEST(Accounts, DecimalIds)
{
  struct TCase
  {
    QString Text;
    bool Valid;
    uint32_t Id;
  };
  // 4294967295 is the largest value 32 bits hold and is still accepted; one more is refused, not
  // wrapped round to 0.
  const TCase lCases[] = {
      {QStringLiteral("0"), true, 0},
      {QStringLiteral("1000"), true, 1000},
      {QStringLiteral("4294967295"), true, 4294967295u},
      {QStringLiteral("4294967296"), false, 0},
      {QString(), false, 0},
      {QStringLiteral("-1"), false, 0},
      {QStringLiteral("12a"), false, 0},
      {QStringLiteral("\u0661"), false, 0}, // Arabic-Indic one
  };
  for (const TCase& lCase : lCases) {
    uint32_t lId = 4711;
    EXPECT_EQ(ParseDecimalId(lCase.Text, lId), lCase.Valid) << lCase.Text.toStdString();
    // After a refusal this test leaves the value of lId open, unlike the SID cases above.
    if (lCase.Valid) {
      EXPECT_EQ(lId, lCase.Id) << lCase.Text.toStdString();
    }
  }
}

namespace {

// The full name and comment the GECOS text gives, split independently of the platform
// layer: the first comma field; the other fields without empty trailing ones.
std::pair<QString, QString> SplitGecosText(const QString& pGecos)
{
  // For "Full Name,Room 4,,," the split gives five fields: the first is the full name, the three
  // empty ones at the end are dropped, and the comment is "Room 4". An empty field in the middle
  // stays, so "A,,x" gives the comment ",x".
  QStringList lFields = pGecos.split(QLatin1Char(','));
  // Splitting an empty text still gives one empty field, so there is always a first one to take.
  const QString lFullName = lFields.takeFirst().trimmed();
  while (!lFields.isEmpty() && lFields.last().isEmpty())
    lFields.removeLast();
  return {lFullName, lFields.join(QLatin1Char(',')).trimmed()};
}

} // namespace

TEST(Accounts, FullNameAndCommentComeFromTheGecosField)
{
  // Every entry of the database (a bounded number), the current user's among them.
  std::vector<std::tuple<uid_t, QString, QString>> lUsers;
  const passwd* lSelf = ::getpwuid(::geteuid());
  ASSERT_TRUE(lSelf);
  // The texts are copied at once, because the C library may reuse the entry's memory on the next
  // passwd call.
  lUsers.emplace_back(lSelf->pw_uid, QString::fromLocal8Bit(lSelf->pw_name), QString::fromLocal8Bit(lSelf->pw_gecos));
  ::setpwent();
  while (const passwd* lEntry = ::getpwent()) {
    lUsers.emplace_back(lEntry->pw_uid, QString::fromLocal8Bit(lEntry->pw_name),
                        QString::fromLocal8Bit(lEntry->pw_gecos));
    // Tested after adding, so the list ends at 201 entries at most. The current user may be in it
    // twice, which only repeats the checks.
    if (lUsers.size() > 200)
      break;
  }
  ::endpwent();
  for (const auto& [lUser, lName, lGecos] : lUsers) {
    SCOPED_TRACE(lName.toStdString());
    const auto [lExpectedFullName, lExpectedComment] = SplitGecosText(lGecos);
    // Starting from "x" shows that an empty field is really written as empty and not just left
    // alone.
    QString lFullName = QStringLiteral("x");
    QString lComment = QStringLiteral("x");
    ASSERT_TRUE(FindUserDetails(lUser, lFullName, lComment));
    // The platform layer cuts both texts to 256 characters, so the expected ones are cut the same
    // way.
    EXPECT_EQ(lFullName, lExpectedFullName.left(256));
    EXPECT_EQ(lComment, lExpectedComment.left(256));
    // By account name: an account without a full name answers its name.
    EXPECT_EQ(UserFullNameOf(lName), lExpectedFullName.isEmpty() ? lName : lExpectedFullName.left(256));
    EXPECT_EQ(UserCommentOf(lName), lExpectedComment.left(256));
  }
}

TEST(Accounts, UnknownAccountsHaveNoDetails)
{
  ASSERT_FALSE(IsKnownUser(cUnknownUser)) << "the test needs an unknown user id";
  QString lFullName = QStringLiteral("kept");
  QString lComment = QStringLiteral("kept");
  EXPECT_FALSE(FindUserDetails(cUnknownUser, lFullName, lComment));
  EXPECT_EQ(lFullName, QStringLiteral("kept"));
  EXPECT_EQ(lComment, QStringLiteral("kept"));
  // An owner without a name is shown by its number, and the number names no account.
  const QString lNumber = UserNameOf(cUnknownUser);
  // The number goes in as a name here, is not found, and comes back unchanged as the fallback.
  EXPECT_EQ(UserFullNameOf(lNumber), lNumber);
  EXPECT_TRUE(UserCommentOf(lNumber).isEmpty());
  EXPECT_EQ(UserFullNameOf(QStringLiteral("no such account here")), QStringLiteral("no such account here"));
  EXPECT_TRUE(UserCommentOf(QString()).isEmpty());
}

TEST(Accounts, ListsTheNamesOfEachDatabaseBoundedInCountAndTime)
{
  struct TCase
  {
    TAccountDatabase Database;
    // One signature lets the loop treat users and groups alike; lambdas without captures convert
    // to such a plain pointer.
    bool (*IdOfName)(const QString&, uint32_t&);
  };
  const TCase cCases[] = {
      {TAccountDatabase::Users, [](const QString& pName, uint32_t& pId) { return UserIdOfName(pName, pId); }},
      {TAccountDatabase::Groups, [](const QString& pName, uint32_t& pId) { return GroupIdOfName(pName, pId); }},
  };
  const auto lNoLimit = std::chrono::steady_clock::time_point::max();
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(int(lCase.Database));
    // Starts as true so that the false expected below must have been written by the call.
    bool lTimedOut = true;
    const QStringList lAll = ListAccountNames(lCase.Database, 100000, lNoLimit, &lTimedOut);
    EXPECT_FALSE(lTimedOut);
    // Every Linux system has a root user and group, and every name listed is one the
    // database resolves.
    EXPECT_TRUE(lAll.contains(QStringLiteral("root")));
    for (const QString& lName : lAll) {
      uint32_t lId = 0;
      EXPECT_TRUE(lCase.IdOfName(lName, lId)) << lName.toStdString();
    }
    // A second walk starts from the beginning again.
    EXPECT_EQ(ListAccountNames(lCase.Database, 100000, lNoLimit), lAll);
    ASSERT_GE(lAll.size(), 2) << "the test needs two accounts";
    // The count limit keeps the first names in database order and does not choose others.
    EXPECT_EQ(ListAccountNames(lCase.Database, 2, lNoLimit), lAll.mid(0, 2));
    // The deadline passed a second ago, so the walk must stop before its first name and set the
    // flag, which is false from the first call.
    const QStringList lLate = ListAccountNames(lCase.Database, 100000,
                                               std::chrono::steady_clock::now() - std::chrono::seconds(1), &lTimedOut);
    EXPECT_TRUE(lLate.isEmpty());
    EXPECT_TRUE(lTimedOut);
  }
}
