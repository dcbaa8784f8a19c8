// Queries of running processes: the list by image name, ids by name, file names, running
// and ended processes, counts by masks, the account a process runs as, and kills by id.
#include "FileTestSupport.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Accounts.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A copy of sleep under a name no other process has, running until the test kills it.
class ProcessQueries : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    fName = QStringLiteral("korvalin-probe-%1").arg(::getpid());
    fPath = PathOf(fName);
    const QString lSleep = FindProgram(QStringLiteral("sleep"));
    if (lSleep.isEmpty())
      GTEST_SKIP() << "no sleep program on the search path";
    ASSERT_TRUE(QFile::copy(lSleep, fPath));
    ASSERT_TRUE(QFile::setPermissions(fPath, QFile::ReadOwner | QFile::ExeOwner));
    fProcess = std::make_unique<TProcess>(fPath, QStringLiteral("600"));
    fProcess->SetUseShellExecute(false);
    fProcess->SetKeepHandle(true);
    ASSERT_TRUE(fProcess->Start());
  }
  void TearDown() override
  {
    if (fProcess && fProcess->Handle() != cInvalidProcessHandle)
      TProcess::TerminateByHandle(fProcess->Handle(), true);
  }

  QString fName;
  QString fPath;
  std::unique_ptr<TProcess> fProcess;
};

} // namespace

TEST_F(ProcessQueries, FindsTheProcessByItsImageName)
{
  const uint32_t lId = fProcess->ProcessID();
  QList<TProcessEntry> lList;
  ASSERT_TRUE(TProcess::GetNameAndPIDList(lList, fName.toUpper()));
  ASSERT_EQ(lList.size(), 1);
  EXPECT_EQ(lList[0].Name, fName);
  EXPECT_EQ(lList[0].ProcessID, lId);
  ASSERT_TRUE(TProcess::GetNameAndPIDList(lList, fPath, true));
  ASSERT_EQ(lList.size(), 1);
  EXPECT_EQ(lList[0].Name, fPath);

  // Every process, this one among them, in the order of the ids.
  ASSERT_TRUE(TProcess::GetNameAndPIDList(lList, QStringLiteral("*")));
  EXPECT_TRUE(std::is_sorted(lList.begin(), lList.end(),
                             [](const TProcessEntry& a, const TProcessEntry& b) { return a.ProcessID < b.ProcessID; }));
  const auto lOwn = std::find_if(lList.begin(), lList.end(),
                                 [](const TProcessEntry& pEntry) { return pEntry.ProcessID == uint32_t(::getpid()); });
  ASSERT_NE(lOwn, lList.end());
  EXPECT_EQ(lOwn->Name, TProcess::GetFileName(uint32_t(::getpid())));

  EXPECT_EQ(TProcess::GetPID(fName), int32_t(lId));
  EXPECT_EQ(TProcess::GetPID(fName.toUpper()), int32_t(lId));
  EXPECT_EQ(TProcess::GetPID(fPath), int32_t(lId));
  EXPECT_EQ(TProcess::GetPID(PathOf(QStringLiteral("elsewhere/")) + fName), -1);
  EXPECT_EQ(TProcess::GetPID(QStringLiteral("korvalin-no-such-process")), -1);
  EXPECT_EQ(TProcess::GetFileName(lId), fName);
  EXPECT_TRUE(TProcess::GetFileName(0).isEmpty());
  EXPECT_EQ(TProcess::RunningCount(QStringLiteral("korvalin-no-such-*; ") + fName.left(16) + u'*'), 1);
  EXPECT_EQ(TProcess::RunningCount(QStringLiteral("korvalin-no-such-*")), 0);

  QString lUser, lDomain;
  EXPECT_EQ(TProcess::GetUserAndDomain(lId, lUser, lDomain), 0u);
  EXPECT_EQ(lUser, UserNameOf(::geteuid()));
  EXPECT_FALSE(lDomain.isEmpty());
  EXPECT_EQ(TProcess::GetUserAndDomain(0, lUser, lDomain), 87u);
  EXPECT_TRUE(lUser.isEmpty());
}

TEST_F(ProcessQueries, KilledProcessesNoLongerRun)
{
  const uint32_t lId = fProcess->ProcessID();
  EXPECT_TRUE(TProcess::IsRunningByProcessID(lId));
  EXPECT_TRUE(TProcess::IsRunning(fName));
  EXPECT_FALSE(TProcess::IsRunningByProcessID(0));
  EXPECT_EQ(TProcess::TerminateByID(0), 87u);

  EXPECT_EQ(TProcess::TerminateByID(lId), 0u);
  ASSERT_EQ(WaitForTermination(fProcess->Handle(), cInfiniteTimeout, 5000), wrSignaled);
  // Not reaped yet (the handle is open): the id is still listed, but it has ended.
  EXPECT_FALSE(TProcess::IsRunningByProcessID(lId));
  EXPECT_FALSE(TProcess::IsRunning(fName));
  // The kept handle is ours to close; the object then has nothing left to close.
  CloseProcessHandle(fProcess->Handle());
  fProcess.reset();
}
