// Starts from root that must not run as root: the account they drop to (PKEXEC_UID, then
// SUDO_UID) and the refusals of every other value, the child's ids after the drop, the
// working folder entered only as that account, and the elevation of processes.
#include "FileTestSupport.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Accounts.h"
#include "tests/support/TestSupport.h"

#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An account other than root to drop to: "nobody" where it exists, else the first one the
// user database lists.
std::optional<TLogonIdentity> OtherAccount()
{
  // "nobody" stands first in the list, so it wins wherever it resolves to an id other than 0; the
  // listed accounts are reached only when it does not. A name that does not resolve, or that
  // resolves to user 0, is passed over, and a list without a usable name gives nullopt.
  QStringList lNames{QStringLiteral("nobody")};
  lNames +=
      ListAccountNames(TAccountDatabase::Users, 1000, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  for (const QString& lName : lNames) {
    TLogonIdentity lIdentity;
    lIdentity.Name = lName;
    if (UserAccountOfName(lName, lIdentity.User, lIdentity.Group, lIdentity.Groups) && lIdentity.User != 0)
      return lIdentity;
  }
  return std::nullopt;
}

// A user id that no account has.
uid_t UnusedUserId()
{
  // The search starts high but inside 32 bits (4294967295 is the largest value), so the result
  // still reads as a well-formed id. A refusal of it therefore comes from the missing account and
  // not from the number's format.
  for (uid_t lId = 3999999000u;; ++lId)
    if (!FindUser(lId, nullptr))
      return lId;
}

// The two variables as a test sets them, nullptr for unset.
struct TVariables
{
  TScopedEnvironmentVariable Pkexec;
  TScopedEnvironmentVariable Sudo;
  // The third argument keeps unset apart from empty: nullptr passes true, while "" passes false
  // with an empty value. The refusals differ as well: "neither PKEXEC_UID nor SUDO_UID" for two
  // unset variables, "is not a user id" for an empty PKEXEC_UID.
  TVariables(const char* pPkexec, const char* pSudo)
      : Pkexec("PKEXEC_UID", pPkexec ? QByteArray(pPkexec) : QByteArray(), pPkexec == nullptr)
      , Sudo("SUDO_UID", pSudo ? QByteArray(pSudo) : QByteArray(), pSudo == nullptr)
  {
  }
};

// Returns the message of the refusal, or "accepted user N" where an account was taken. That text
// lacks the prefix the caller checks for, so a wrongly accepted value fails there and shows its
// id. An exception of another type passes through and fails the test.
QString RefusalOf(const char* pPkexec, const char* pSudo)
{
  // This has to be a named object: an unnamed temporary would be destroyed at the end of its own
  // statement, before NonElevatedUser reads the variables.
  const TVariables lVariables(pPkexec, pSudo);
  try {
    const TLogonIdentity lIdentity = TProcess::NonElevatedUser();
    return QStringLiteral("accepted user %1").arg(lIdentity.User);
  } catch (const EInvalidOperation& lError) {
    return QString::fromUtf8(lError.what());
  }
}

// Test bodies of this fixture run as root and with an account to drop to; otherwise SetUp skips
// them.
class ProcessNonElevated : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    // The base is set up before any skip, because GoogleTest runs TearDown even for a test skipped
    // in SetUp.
    TFileTestFolder::SetUp();
    if (::geteuid() != 0)
      GTEST_SKIP() << "dropping to another account needs root";
    fAccount = OtherAccount();
    if (!fAccount)
      GTEST_SKIP() << "the user database lists no account other than root";
  }

  // Filled by SetUp. It holds a value in every test body, since a skip in SetUp keeps the body
  // from running, so the tests dereference it without a check.
  std::optional<TLogonIdentity> fAccount;
};

} // namespace

TEST(NonElevatedUser, RefusesEveryValueThatNamesNoUserButRoot)
{
  const std::optional<TLogonIdentity> lAccount = OtherAccount();
  // Used only beside a bad PKEXEC_UID, where SUDO_UID must not decide the result, so the fallback
  // "1" need not belong to an account.
  const QByteArray lGood = lAccount ? QByteArray::number(lAccount->User) : QByteArray("1");
  const QByteArray lUnused = QByteArray::number(UnusedUserId());
  struct TCase
  {
    const char* Pkexec;
    const char* Sudo;
    const char* Refusal; // part of the message
  };
  // The format cases stand next to values a loose parser would let through: 4294967296 is 2^32 and
  // would become 0, root, if cut to 32 bits, and -1 would become 4294967295. "000" does pass as a
  // number, with the value 0, and is refused as root. The table holds bare pointers into lUnused
  // and lGood, so both must outlive it.
  const TCase lCases[] = {
      {nullptr, nullptr, "neither PKEXEC_UID nor SUDO_UID"},
      {"", nullptr, "PKEXEC_UID \"\" is not a user id"},
      {"abc", nullptr, "PKEXEC_UID \"abc\" is not a user id"},
      {"-1", nullptr, "PKEXEC_UID \"-1\" is not a user id"},
      {"+5", nullptr, "is not a user id"},
      {" 5", nullptr, "is not a user id"},
      {"5 ", nullptr, "is not a user id"},
      {"1e3", nullptr, "is not a user id"},
      {"4294967296", nullptr, "is not a user id"},
      {"0", nullptr, "PKEXEC_UID names root"},
      {"000", nullptr, "PKEXEC_UID names root"},
      {lUnused.constData(), nullptr, "names no user account"},
      {nullptr, "0", "SUDO_UID names root"},
      {nullptr, "x1", "SUDO_UID \"x1\" is not a user id"},
      {nullptr, lUnused.constData(), "SUDO_UID"},
      // A bad PKEXEC_UID is refused even when SUDO_UID would do.
      {"0", lGood.constData(), "PKEXEC_UID names root"},
      {"abc", lGood.constData(), "PKEXEC_UID \"abc\""},
  };
  for (const TCase& lCase : lCases) {
    const QString lResult = RefusalOf(lCase.Pkexec, lCase.Sudo);
    EXPECT_TRUE(lResult.contains(QString::fromUtf8(lCase.Refusal)))
        << (lCase.Pkexec ? lCase.Pkexec : "(unset)") << " / " << (lCase.Sudo ? lCase.Sudo : "(unset)") << ": "
        << lResult.toStdString();
    EXPECT_TRUE(lResult.startsWith(QStringLiteral("The program was not started"))) << lResult.toStdString();
  }
}

TEST(NonElevatedUser, TakesTheAccountWithItsGroupsFromPkexecThenSudo)
{
  const std::optional<TLogonIdentity> lAccount = OtherAccount();
  if (!lAccount)
    GTEST_SKIP() << "the user database lists no account other than root";
  const QByteArray lId = QByteArray::number(lAccount->User);
  const QByteArray lUnused = QByteArray::number(UnusedUserId());
  // In the second pair SUDO_UID holds an id without an account, which would be refused if it were
  // consulted; success there shows that PKEXEC_UID decides alone. The third pair leaves PKEXEC_UID
  // unset, so SUDO_UID is used.
  for (const auto& [lPkexec, lSudo] : {std::pair<const char*, const char*>{lId.constData(), nullptr},
                                       {lId.constData(), lUnused.constData()},
                                       {nullptr, lId.constData()}}) {
    const TVariables lVariables(lPkexec, lSudo);
    const TLogonIdentity lIdentity = TProcess::NonElevatedUser();
    EXPECT_EQ(lIdentity.User, lAccount->User);
    EXPECT_EQ(lIdentity.Name, lAccount->Name);
    EXPECT_EQ(lIdentity.Group, lAccount->Group);
    EXPECT_EQ(lIdentity.Groups, lAccount->Groups);
  }
}

TEST(ProcessElevation, ThisProcessIsElevatedExactlyAsRoot)
{
  EXPECT_EQ(TProcess::IsElevated(), ::geteuid() == 0);
  // The invalid handle stands for the calling process here: the expected type follows this
  // process's own effective user id.
  EXPECT_EQ(TProcess::GetElevationType(cInvalidProcessHandle, false), ::geteuid() == 0 ? elFull : elDefault);
  // For a handle without a process the two queries differ: IsElevated throws, while
  // GetElevationType returns elUnknown.
  EXPECT_THROW(TProcess::IsElevated(TProcessHandle(0x7FFFFFF0), false), EOSError);
  EXPECT_EQ(TProcess::GetElevationType(TProcessHandle(0x7FFFFFF0), false), elUnknown);
}

TEST_F(ProcessNonElevated, ChildRunsAsThePkexecUserWithItsGroups)
{
  // The temporary byte array lives until the end of this declaration, which is long enough because
  // TVariables builds its own QByteArray from the characters.
  const TVariables lVariables(QByteArray::number(fAccount->User).constData(), nullptr);
  TProcess lProcess(QStringLiteral("id"), QString());
  lProcess.SetArgumentList({QStringLiteral("-u")});
  lProcess.SetUseShellExecute(false);
  lProcess.SetWait(true);
  lProcess.SetRedirectStandardOutput(true);
  lProcess.SetRunAsUser(TProcess::NonElevatedUser());
  ASSERT_TRUE(lProcess.Start());
  EXPECT_EQ(lProcess.ExitCode(), 0);
  EXPECT_EQ(lProcess.StandardOutput(), QStringList{QString::number(fAccount->User)});

  // Real and effective ids, and exactly the account's groups.
  TProcess lIds(QStringLiteral("/bin/sh"), QString());
  // Five commands give five lines, checked below by index: real user, effective group, real group,
  // all groups, then home and name. The size is asserted first so that no index runs past the end.
  lIds.SetArgumentList({QStringLiteral("-c"), QStringLiteral("id -ru; id -g; id -rg; id -G; echo $HOME $USER")});
  lIds.SetUseShellExecute(false);
  lIds.SetWait(true);
  lIds.SetRedirectStandardOutput(true);
  lIds.SetRunAsUser(fAccount);
  ASSERT_TRUE(lIds.Start());
  const QStringList lLines = lIds.StandardOutput();
  ASSERT_EQ(lLines.size(), 5) << lLines.join(u'|').toStdString();
  EXPECT_EQ(lLines[0], QString::number(fAccount->User));
  EXPECT_EQ(lLines[1], QString::number(fAccount->Group));
  EXPECT_EQ(lLines[2], QString::number(fAccount->Group));
  // The order of the groups carries no meaning and the account's list may repeat one, so both
  // sides are sorted and the expected side loses its duplicates: {100, 27, 100} and the output
  // "100 27" both become {27, 100}.
  QList<uint> lGroups, lExpected;
  for (const QString& lGroup : lLines[3].split(u' ', Qt::SkipEmptyParts))
    lGroups.append(lGroup.toUInt());
  for (gid_t lGroup : fAccount->Groups)
    lExpected.append(lGroup);
  std::sort(lGroups.begin(), lGroups.end());
  std::sort(lExpected.begin(), lExpected.end());
  lExpected.erase(std::unique(lExpected.begin(), lExpected.end()), lExpected.end());
  EXPECT_EQ(lGroups, lExpected);
  QString lHome;
  // The expected home comes from the user database, so a HOME or USER left over from root's
  // environment would fail the comparison.
  ASSERT_TRUE(FindUser(fAccount->User, nullptr, &lHome));
  EXPECT_EQ(lLines[4], lHome + u' ' + fAccount->Name);
}

TEST_F(ProcessNonElevated, WorkingFolderIsEnteredOnlyAsTheAccount)
{
  // The test folder is root's and closed to others: the dropped child cannot enter it, so
  // the start fails and nothing runs there.
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0700), 0);
  TProcess lProcess(QStringLiteral("/bin/sh"), QString());
  lProcess.SetArgumentList({QStringLiteral("-c"), QStringLiteral("echo ran > marker")});
  lProcess.SetUseShellExecute(false);
  lProcess.SetWait(true);
  lProcess.SetWorkingDirectory(fFolder.path());
  lProcess.SetRunAsUser(fAccount);
  EXPECT_FALSE(lProcess.Start());
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("marker"))));

  // Opened to the account, the same start runs there as the account.
  ASSERT_EQ(::chown(EncodeFileName(fFolder.path()).constData(), fAccount->User, fAccount->Group), 0);
  // The mode is still 0700; the change of owner alone lets the account in. The same TProcess
  // object is started again after its failed start.
  ASSERT_TRUE(lProcess.Start());
  EXPECT_EQ(lProcess.ExitCode(), 0);
  struct stat lStat;
  ASSERT_TRUE(LStat(PathOf(QStringLiteral("marker")), lStat));
  // A new file belongs to the user that creates it, so the owner of the marker tells which account
  // the shell ran as.
  EXPECT_EQ(lStat.st_uid, fAccount->User);
}

TEST_F(ProcessNonElevated, RefusedStartsRunNothing)
{
  // Open to everyone, so a missing marker cannot be put down to the folder's permissions.
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0777), 0);
  const QByteArray lUnused = QByteArray::number(UnusedUserId());
  for (const char* lValue : {"0", "root", lUnused.constData()}) {
    const TVariables lVariables(lValue, nullptr);
    EXPECT_THROW(TProcess::StartNonElevated(QStringLiteral("/bin/sh"), QStringLiteral("-c \"echo ran > marker\""),
                                            fFolder.path()),
                 EInvalidOperation)
        << lValue;
  }
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("marker"))));
}

TEST_F(ProcessNonElevated, StartNonElevatedRunsAsThePkexecUser)
{
  // The child is not waited for: it writes its id into a FIFO, read until its end.
  const QString lFifo = PathOf(QStringLiteral("id"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  // With mode 0600 the FIFO must belong to the account, or the dropped child could not open it for
  // writing. The folder's 0755 below lets that child enter.
  ASSERT_EQ(::chown(EncodeFileName(lFifo).constData(), fAccount->User, fAccount->Group), 0);
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  // The read end is opened before the start. O_NONBLOCK lets this open return although no writer
  // exists yet, and with a reader present the child's open for writing does not block.
  const int lRead = ::open(EncodeFileName(lFifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(lRead, 0);
  const auto lClose = qScopeGuard([&] { ::close(lRead); });
  // SUDO_UID names root, which would be refused if it were consulted, so the start also shows that
  // PKEXEC_UID comes first.
  const TVariables lVariables(QByteArray::number(fAccount->User).constData(), "0");
  ASSERT_TRUE(
      TProcess::StartNonElevated(QStringLiteral("/bin/sh"), QStringLiteral("-c \"id -u > id\""), fFolder.path()));
  QByteArray lOutput;
  for (;;) {
    pollfd lPoll{lRead, POLLIN, 0};
    ASSERT_EQ(::poll(&lPoll, 1, 60000), 1) << "the child wrote nothing";
    char lBuffer[64];
    const ssize_t lCount = ::read(lRead, lBuffer, sizeof lBuffer);
    // EAGAIN means that a writer still holds the FIFO but has no data ready, so the loop polls
    // again. A count of 0 means that the last writer has closed it, which ends the output.
    if (lCount < 0 && errno == EAGAIN)
      continue;
    ASSERT_GE(lCount, 0);
    if (lCount == 0)
      break;
    lOutput.append(lBuffer, lCount);
  }
  EXPECT_EQ(lOutput.trimmed(), QByteArray::number(fAccount->User));
}

TEST_F(ProcessNonElevated, ElevationOfChildrenFollowsTheirUser)
{
  // The second round sets no user, so the child keeps root's ids and must count as fully elevated;
  // the first drops to the account and must not.
  for (const bool lDrop : {false, true}) {
    TProcess lProcess(QStringLiteral("id"), QString());
    lProcess.SetUseShellExecute(false);
    lProcess.SetKeepHandle(true);
    lProcess.SetRedirectStandardOutput(true);
    if (lDrop)
      lProcess.SetRunAsUser(fAccount);
    ASSERT_TRUE(lProcess.Start());
    // Not waited for and not reaped: the process (or what is left of it) keeps its ids.
    EXPECT_EQ(TProcess::GetElevationType(lProcess.Handle(), false), lDrop ? elDefault : elFull);
    EXPECT_EQ(TProcess::IsElevated(lProcess.Handle(), true), !lDrop);
  }
}
