/*
 * Checks reading and changing file owners on real files in a temporary folder; most tests need
 * root and skip without it, because an ordinary user may not give files away. Where a less
 * privileged process is needed, the body runs in a forked child that answers only through its exit
 * status: 0 for success, a small number for the check that failed, 125 when privileges could not
 * be dropped, which the parent turns into a skip. Denials that root would not meet are injected
 * per path with a count, so the count decides whether a retry succeeds.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

constexpr uid_t cNobody = 65534;

// Runs pBody as "nobody" that keeps pCapability in its permitted set only (not effective),
// as a program given that capability would run. Returns as RunUnprivileged does.
int RunWithPermittedCapability(cap_value_t pCapability, const std::function<int()>& pBody)
{
  // The child works on a copy of the memory: the body can read what it captured, but what it
  // changes there is lost to the parent.
  const pid_t lChild = ::fork();
  if (lChild < 0)
    return 125;
  if (lChild == 0) {
    // The order matters. Without PR_SET_KEEPCAPS, leaving user 0 would empty the permitted set,
    // and after setuid the process could no longer change its groups.
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(cNobody) != 0 ||
        ::setuid(cNobody) != 0)
      ::_exit(125);
    // cap_init gives empty sets, so setting them drops all other capabilities. The effective set
    // stays empty too: the code under test has to raise the capability itself.
    cap_t lCaps = cap_init();
    if (!lCaps || cap_set_flag(lCaps, CAP_PERMITTED, 1, &pCapability, CAP_SET) != 0 || cap_set_proc(lCaps) != 0)
      ::_exit(125);
    cap_free(lCaps);
    // Stays 126 when the body throws. _exit then ends the child without running the exit handlers
    // and buffer flushes inherited from the test program.
    int lResult = 126;
    try {
      lResult = pBody();
    } catch (...) {
    }
    ::_exit(lResult);
  }
  int lStatus = 0;
  if (::waitpid(lChild, &lStatus, 0) != lChild)
    return 126;
  // A child ended by a signal also counts as 126. An exit status carries 8 bits, so bodies must
  // return 0 to 255 and leave 125 and 126 alone.
  return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : 126;
}

// The backup privilege is asked for at most every 500 ms process-wide; a child forked
// right after another request waits that out.
void WaitOutThePrivilegeInterval()
{
  // 100 ms of slack over the interval. The child inherits the time of the parent's last request,
  // so the wait belongs at the start of the child's body.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

QString NameOfUser(uid_t pUser)
{
  // The entry lies in static storage that the next lookup overwrites, so the name is copied out at
  // once.
  const passwd* lEntry = ::getpwuid(pUser);
  return lEntry ? QString::fromUtf8(lEntry->pw_name) : QString::number(pUser);
}

class FileOwners : public TFileTestFolder
{
protected:
  // A test that stops at a failed assertion may leave faults armed; they must not reach the next
  // test.
  void TearDown() override { TFaultInjection::Clear(); }

  static void ChangeOwner(const QString& pPath, uid_t pUser, gid_t pGroup = gid_t(-1))
  {
    // Group -1 leaves the group as it is, and lchown changes a link itself. A failed assertion
    // here leaves only this helper; the calling test runs on.
    ASSERT_EQ(::lchown(EncodeFileName(pPath).constData(), pUser, pGroup), 0);
  }
  static uid_t OwnerOf(const QString& pPath)
  {
    struct stat lStat;
    // -1 is no real user, so a failed lstat fails the comparison with an expected owner.
    return LStat(pPath, lStat) ? lStat.st_uid : uid_t(-1);
  }
};

TEST_F(FileOwners, TheOwnerIsReadAsNameAndAsSid)
{
  const QString lPath = PathOf(QStringLiteral("f"));
  WriteFile(lPath, "x");
  struct stat lStat;
  ASSERT_TRUE(LStat(lPath, lStat));
  QString lSid;
  EXPECT_EQ(TFile::GetOwnerSid(lPath, lSid), 0u);
  // User 1000 reads as S-1-22-1-1000 and group 27 as S-1-22-2-27: the number before the id tells
  // users from groups.
  EXPECT_EQ(lSid, QStringLiteral("S-1-22-1-%1").arg(lStat.st_uid));
  EXPECT_EQ(TFile::GetOwnerSidText(lPath), lSid);
  EXPECT_EQ(TFile::GetOwner(lPath), NameOfUser(lStat.st_uid));
  EXPECT_EQ(TFile::GetOwnerText(lPath), NameOfUser(lStat.st_uid));
  EXPECT_EQ(TFile::GroupSidText(27), QStringLiteral("S-1-22-2-27"));

  const QString lMissing = PathOf(QStringLiteral("missing"));
  EXPECT_EQ(TFile::GetOwnerSid(lMissing, lSid), ERROR_FILE_NOT_FOUND);
  // lSid still held the first file's SID, so this shows that a failure empties the output.
  EXPECT_EQ(lSid, QString());
  EXPECT_EQ(TFile::GetOwnerSidText(lMissing), QString());
  EXPECT_EQ(ErrorOf([&] { TFile::GetOwner(lMissing); }), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(TFile::GetOwnerText(lMissing), QStringLiteral("Error: The system cannot find the file specified"));
  // Two backslashes alone, or with a server but no share, give an empty text instead of an error
  // text.
  EXPECT_EQ(TFile::GetOwnerText(QStringLiteral("\\\\")), QString());
  EXPECT_EQ(TFile::GetOwnerText(QStringLiteral("\\\\server")), QString());
}

TEST_F(FileOwners, OwnersAreSetByNameIdOrSid)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "changing owners needs root";
  const QString lPath = PathOf(QStringLiteral("f"));
  WriteFile(lPath, "x");
  const QString lNobody = NameOfUser(cNobody);
  struct TCase
  {
    QString Account;
    uid_t ExpectedUser;
  };
  // Each case changes the owner the one before it left (root, 65534, 0, 4321, 65534), so none can
  // pass on a leftover. The last one leaves the owner that the GetOwner check after the loop
  // expects.
  const TCase cCases[] = {
      {lNobody, cNobody},
      {QStringLiteral("0"), 0},
      {QStringLiteral("S-1-22-1-4321"), 4321},
      {QStringLiteral("HOST\\") + lNobody, cNobody},
  };
  for (const TCase& lCase : cCases) {
    TFile::SetOwner(lPath, lCase.Account);
    EXPECT_EQ(OwnerOf(lPath), lCase.ExpectedUser) << lCase.Account.toStdString();
  }
  EXPECT_EQ(TFile::GetOwner(lPath), lNobody);
  TFile::SetOwner(lPath, QStringLiteral("4321"));
  // the SID text when the user has no name
  EXPECT_EQ(TFile::GetOwner(lPath), ::getpwuid(4321) ? NameOfUser(4321) : QStringLiteral("S-1-22-1-4321"));

  // A group SID changes the group only; user 4321 from the step before must remain.
  TFile::SetOwnerSid(lPath, QStringLiteral("S-1-22-2-4322"));
  struct stat lStat;
  ASSERT_TRUE(LStat(lPath, lStat));
  EXPECT_EQ(lStat.st_gid, 4322u);
  EXPECT_EQ(lStat.st_uid, 4321u);

  // An unknown name and a SID that is no Unix user or group fail with different codes; a user
  // prefix without a number counts as an invalid SID.
  EXPECT_EQ(ErrorOf([&] { TFile::SetOwner(lPath, QStringLiteral("no-such-user-korvalin")); }),
            uint32_t(ERROR_NONE_MAPPED));
  EXPECT_EQ(ErrorOf([&] { TFile::SetOwnerSid(lPath, QStringLiteral("S-1-5-32-544")); }), uint32_t(ERROR_INVALID_SID));
  EXPECT_EQ(ErrorOf([&] { TFile::SetOwnerSid(lPath, QStringLiteral("S-1-22-1-")); }), uint32_t(ERROR_INVALID_SID));
  EXPECT_EQ(ErrorOf([&] { TFile::SetOwner(PathOf(QStringLiteral("missing")), lNobody); }), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOwners, ALinkGetsTheOwnerNotWhatItPointsTo)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "changing owners needs root";
  const QString lTarget = PathOf(QStringLiteral("target"));
  const QString lLink = PathOf(QStringLiteral("link"));
  WriteFile(lTarget, "x");
  // The link text is relative and so resolves within the link's own folder.
  ASSERT_EQ(::symlink("target", EncodeFileName(lLink).constData()), 0);
  TFile::SetOwner(lLink, NameOfUser(cNobody));
  EXPECT_EQ(OwnerOf(lLink), cNobody);
  EXPECT_EQ(OwnerOf(lTarget), 0u);
}

// What a copy that keeps owners gives its target: the item at the target's place itself,
// with owner and mode; a link found there gets the owner and passes nothing on.
TEST_F(FileOwners, TheOwnerACopyKeepsGoesToTheItemAtTheTargetNotThroughALink)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "changing owners needs root";
  const QivFilesInternal::TOwner lOwner{true, cNobody, cNobody, 0640};
  const QString lFile = PathOf(QStringLiteral("copied"));
  WriteFile(lFile, "x");
  QivFilesInternal::ApplyOwner(lFile, lOwner);
  struct stat lStat;
  ASSERT_EQ(::lstat(EncodeFileName(lFile).constData(), &lStat), 0);
  EXPECT_EQ(lStat.st_uid, cNobody);
  // The mask 07777 takes in the setuid, setgid and sticky bits, so none of them may appear either.
  EXPECT_EQ(lStat.st_mode & 07777, 0640u);

  const QString lVictim = PathOf(QStringLiteral("victim"));
  const QString lLink = PathOf(QStringLiteral("planted"));
  WriteFile(lVictim, "y");
  // Set explicitly, so the umask plays no part and the mode differs from the 0640 in lOwner: a
  // chmod through the link would show.
  ASSERT_EQ(::chmod(EncodeFileName(lVictim).constData(), 0600), 0);
  ASSERT_EQ(::symlink("victim", EncodeFileName(lLink).constData()), 0);
  QivFilesInternal::ApplyOwner(lLink, lOwner);
  EXPECT_EQ(OwnerOf(lLink), cNobody);
  ASSERT_EQ(::stat(EncodeFileName(lVictim).constData(), &lStat), 0);
  EXPECT_EQ(lStat.st_uid, 0u);
  EXPECT_EQ(lStat.st_mode & 07777, 0600u);
}

TEST_F(FileOwners, TakingOwnershipGivesTheUserFullAccess)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "needs files of another user";
  const QString lFile = PathOf(QStringLiteral("f"));
  const QString lFolder = PathOf(QStringLiteral("d"));
  WriteFile(lFile, "x");
  MakeFolder(lFolder);
  for (const QString& lPath : {lFile, lFolder}) {
    ChangeOwner(lPath, cNobody);
    // With no permission bits left, the bits found afterwards can only come from TakeOwnership:
    // 0600 for the file, 0700 for the folder, which needs the search bit to be entered.
    ASSERT_EQ(::chmod(EncodeFileName(lPath).constData(), 0), 0);
    TFile::TakeOwnership(lPath);
    struct stat lStat;
    ASSERT_TRUE(LStat(lPath, lStat));
    EXPECT_EQ(lStat.st_uid, ::geteuid());
    EXPECT_EQ(lStat.st_mode & 0777, S_ISDIR(lStat.st_mode) ? 0700u : 0600u);
  }
  ChangeOwner(lFile, 0);
  // Lets the unprivileged child reach the file, so that the denial comes from the file's owner and
  // not from the path to it.
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  // 1 means the call was not denied as expected, 2 that TryTakeOwnership reported success.
  const int lResult = RunUnprivileged([&] {
    if (ErrorOf([&] { TFile::TakeOwnership(lFile); }) != ERROR_ACCESS_DENIED)
      return 1;
    return TFile::TryTakeOwnership(lFile) ? 2 : 0;
  });
  if (lResult == 125)
    GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_EQ(lResult, 0);
  EXPECT_EQ(OwnerOf(lFile), 0u);
}

// Access denial that root never meets is injected; the owner change itself is real.
TEST_F(FileOwners, AForcedDeleteTakesOwnershipOfFilesButNotOfLinkTargets)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "needs files of another user";
  const QString lFile = PathOf(QStringLiteral("f"));
  WriteFile(lFile, "x");
  ChangeOwner(lFile, cNobody);
  // One denial uses up the only attempt of an unforced delete, and the owner stays as it was.
  TFaultInjection::Arm(TFaultPoint::Delete, lFile, ERROR_ACCESS_DENIED, 1);
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(lFile, false); }), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OwnerOf(lFile), cNobody);

  // Two denials meet the first attempt and the retry. The error comes through, yet the file keeps
  // its new owner.
  TFaultInjection::Arm(TFaultPoint::Delete, lFile, ERROR_ACCESS_DENIED, 2); // still denied after the take-over
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(lFile, true); }), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OwnerOf(lFile), ::geteuid());

  ChangeOwner(lFile, cNobody);
  // With one denial only the first attempt fails; the retry after the take-over deletes the file.
  TFaultInjection::Arm(TFaultPoint::Delete, lFile, ERROR_ACCESS_DENIED, 1);
  TFile::Delete(lFile, true);
  EXPECT_FALSE(ExistsRaw(lFile));

  const QString lTarget = PathOf(QStringLiteral("target"));
  const QString lLink = PathOf(QStringLiteral("link"));
  WriteFile(lTarget, "x");
  ChangeOwner(lTarget, cNobody);
  ASSERT_EQ(::symlink("target", EncodeFileName(lLink).constData()), 0);
  // A link's owner has no say in the owner of its target, so the forced delete must fail without
  // touching the target.
  TFaultInjection::Arm(TFaultPoint::Delete, lLink, ERROR_ACCESS_DENIED, 2);
  EXPECT_EQ(ErrorOf([&] { TFile::Delete(lLink, true); }), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OwnerOf(lTarget), cNobody);
}

TEST_F(FileOwners, AMoveDeniedAccessTakesOwnershipOfTheTargetFolderWhenAllowed)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "needs folders of another user";
  const QString lFolder = PathOf(QStringLiteral("theirs"));
  MakeFolder(lFolder);
  // The refused round comes first and leaves no file in the folder, so the second round's m.txt
  // can only come from its own retried move.
  for (bool lTakeOwnership : {false, true}) {
    const QString lSource = PathOf(QStringLiteral("m.txt"));
    WriteFile(lSource, "x");
    // Undone in each round, since a successful take-over changes it.
    ChangeOwner(lFolder, cNobody);
    TFaultInjection::Arm(TFaultPoint::Move, lSource, ERROR_ACCESS_DENIED, 1);
    TFileMoveOptions lOptions =
        TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, true, lTakeOwnership, 0);
    const uint32_t lCode = ErrorOf([&] { TFile::Move(lSource, lFolder + QStringLiteral("/m.txt"), lOptions); });
    // ErrorOf gives 0 when nothing was thrown.
    EXPECT_EQ(lCode, lTakeOwnership ? 0u : uint32_t(ERROR_ACCESS_DENIED));
    EXPECT_EQ(OwnerOf(lFolder), lTakeOwnership ? ::geteuid() : cNobody);
    EXPECT_EQ(ExistsRaw(lFolder + QStringLiteral("/m.txt")), lTakeOwnership);
  }
}

// A program allowed to read any file (the backup privilege) copies files it cannot
// read, one after the other, and finds files in folders it may not search.
TEST_F(FileOwners, TheBackupPrivilegeReadsWhatTheUserMayNot)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "needs files of another user";
  // The children create their copies here as another user, which needs write permission for
  // everyone.
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0777), 0);
  const QString lFirst = PathOf(QStringLiteral("first"));
  const QString lSecond = PathOf(QStringLiteral("second"));
  WriteFile(lFirst, "first secret");
  WriteFile(lSecond, "second secret");
  MakeFolder(PathOf(QStringLiteral("closed")));
  WriteFile(PathOf(QStringLiteral("closed/inside")), "x");
  // The items belong to root, so 0700 leaves the children neither reading nor searching.
  for (const char* lName : {"first", "second", "closed"})
    ASSERT_EQ(::chmod(EncodeFileName(PathOf(QString::fromLatin1(lName))).constData(), 0700), 0);
  struct stat lInside;
  ASSERT_TRUE(LStat(PathOf(QStringLiteral("closed/inside")), lInside));

  // The control without the capability: 1 or 2 tells which of the two calls was not denied.
  const int lDenied = RunUnprivileged([&] {
    if (ErrorOf([&] { TFile::GetFileReferenceNumber(PathOf(QStringLiteral("closed/inside"))); }) != ERROR_ACCESS_DENIED)
      return 1;
    return ErrorOf([&] { TFile::Copy(lFirst, PathOf(QStringLiteral("copy")), false); }) == ERROR_ACCESS_DENIED ? 0 : 2;
  });
  const int lCopies = RunWithPermittedCapability(CAP_DAC_READ_SEARCH, [&] {
    WaitOutThePrivilegeInterval();
    TFile::Copy(lFirst, PathOf(QStringLiteral("first.copy")), true);
    // A request of its own would fall within the interval; the copy has to succeed all the same. A
    // throw in either copy ends the child with 126.
    TFile::Copy(lSecond, PathOf(QStringLiteral("second.copy")), true); // within 500 ms of the first
    return 0;
  });
  // A child of its own, so it cannot live on the privilege the copies obtained.
  const int lReference = RunWithPermittedCapability(CAP_DAC_READ_SEARCH, [&] {
    WaitOutThePrivilegeInterval();
    return TFile::GetFileReferenceNumber(PathOf(QStringLiteral("closed/inside"))) == lInside.st_ino ? 0 : 1;
  });
  if (lDenied == 125 || lCopies == 125 || lReference == 125)
    GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_EQ(lDenied, 0);
  EXPECT_EQ(lCopies, 0);
  EXPECT_EQ(lReference, 0);
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("first.copy"))), QByteArray("first secret"));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("second.copy"))), QByteArray("second secret"));
  // The copy belongs to the user who made it, not to the owner of the source.
  EXPECT_EQ(OwnerOf(PathOf(QStringLiteral("first.copy"))), cNobody);
}

} // namespace
