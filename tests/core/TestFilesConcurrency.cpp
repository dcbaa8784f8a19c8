#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"

#include <QSet>
#include <thread>
#include <vector>

namespace {

class FilesConcurrency : public TFileTestFolder
{
};

TEST_F(FilesConcurrency, ConcurrentRegistrationsAreAllKeptAndNamesDiffer)
{
  constexpr int cThreads = 8, cPerThread = 50;
  std::vector<QStringList> lNames(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&lNames, t] {
      for (int i = 0; i < cPerThread; ++i)
        lNames[t].append(TTemporaryFiles::Get(QStringLiteral("tmp")));
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  QSet<QString> lAll;
  for (const QStringList& lList : lNames)
    for (const QString& lName : lList)
      lAll.insert(lName);
  EXPECT_EQ(lAll.size(), cThreads * cPerThread);
  const QStringList lExit = TTemporaryFiles::ExitList();
  for (const QString& lName : lAll)
    EXPECT_TRUE(lExit.contains(lName));
}

TEST_F(FilesConcurrency, LinkResolutionFromSeveralThreadsAgrees)
{
  MakeFolder(PathOf(QStringLiteral("real")));
  ASSERT_EQ(::symlink(EncodeFileName(PathOf(QStringLiteral("real"))).constData(),
                      EncodeFileName(PathOf(QStringLiteral("link"))).constData()),
            0);
  std::vector<std::thread> lThreads;
  std::atomic<int> lWrong{0};
  for (int t = 0; t < 8; ++t)
    lThreads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        const QString lName = QStringLiteral("link/f%1").arg((t * 100 + i) % 37);
        if (TFile::ResolveLinkTarget(PathOf(lName), false, true) !=
            PathOf(QStringLiteral("real/f%1").arg((t * 100 + i) % 37)))
          ++lWrong;
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
}

TEST_F(FilesConcurrency, OwnerNamesFromSeveralThreadsAgree)
{
  const QString lPath = PathOf(QStringLiteral("f"));
  WriteFile(lPath, "x");
  const QString lExpected = TFile::GetOwner(lPath);
  std::vector<std::thread> lThreads;
  std::atomic<int> lWrong{0};
  for (int t = 0; t < 8; ++t)
    lThreads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (TFile::GetOwner(lPath) != lExpected || TFile::GetOwnerSidText(lPath).isEmpty())
          ++lWrong;
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
}

// Errors armed by one thread never reach another one working on the same file.
TEST_F(FilesConcurrency, InjectedErrorsStayWithTheirThread)
{
  const QString lPath = PathOf(QStringLiteral("f"));
  WriteFile(lPath, "x");
  std::vector<std::thread> lThreads;
  std::atomic<int> lWrong{0};
  for (int t = 0; t < 8; ++t)
    lThreads.emplace_back([&, t] {
      const bool lArming = t % 2 == 0;
      for (int i = 0; i < 100; ++i) {
        if (lArming)
          TFaultInjection::Arm(TFaultPoint::Open, lPath, ERROR_SHARING_VIOLATION, 1);
        if (TFile::CheckReadAccess(lPath) != (lArming ? uint32_t(ERROR_SHARING_VIOLATION) : 0u))
          ++lWrong;
      }
      if (TFaultInjection::Pending() != 0)
        ++lWrong;
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
}

} // namespace
