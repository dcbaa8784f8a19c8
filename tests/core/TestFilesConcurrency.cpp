#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.ZipUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"

#include <QSet>
#include <latch>
#include <memory>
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

// Every seventh file transfer fails, counted over the copies and ZIP entries of all
// threads together: a failed copy leaves no target, a failed entry is not in its archive,
// a retry of a failed file fails again without being counted, and a cleared fault is gone.
TEST_F(FilesConcurrency, EveryNthTransferFailsCountedOverAllThreads)
{
  // 240 transfers: 34 fail counted together, 32 would if each thread counted its own.
  constexpr int cEvery = 7, cPerThread = 30;
  for (int t = 0; t < cThreads; ++t) {
    MakeFolder(PathOf(QStringLiteral("in%1").arg(t)));
    MakeFolder(PathOf(QStringLiteral("out%1").arg(t)));
    for (int i = 0; i < cPerThread; ++i)
      WriteFile(PathOf(QStringLiteral("in%1/f%2").arg(t).arg(i)), QByteArray::number(t * 1000 + i));
  }
  struct TThreadResult
  {
    QStringList Failed; // sources whose transfer raised the armed code
    int Wrong = 0;      // other errors, failures that left something, successes that did not
  };
  std::vector<TThreadResult> lResults(cThreads);
  struct TClearFaults
  {
    ~TClearFaults() { TFaultInjection::ClearAnyThread(); }
  } lClearFaults;
  TFaultInjection::ArmEveryNth(TFaultPoint::Transfer, ERROR_SHARING_VIOLATION, cEvery);
  std::latch lStart(cThreads); // all threads transfer at the same time
  RunOnThreads(cThreads, [&](int t) {
    TThreadResult& lResult = lResults[t];
    const bool lZips = t % 2 == 1;
    const QString lZip = PathOf(QStringLiteral("out%1.zip").arg(t));
    std::unique_ptr<TZipArchiveUpdate> lArchive = lZips ? std::make_unique<TZipArchiveUpdate>(lZip) : nullptr;
    lStart.arrive_and_wait();
    for (int i = 0; i < cPerThread; ++i) {
      const QString lSource = PathOf(QStringLiteral("in%1/f%2").arg(t).arg(i));
      const QString lTarget = PathOf(QStringLiteral("out%1/f%2").arg(t).arg(i));
      try {
        if (lZips)
          lArchive->AddFile(lSource, QStringLiteral("f%1").arg(i));
        else
          TFile::Copy(lSource, lTarget, true);
        if (!lZips && ReadFile(lTarget) != ReadFile(lSource))
          ++lResult.Wrong;
      } catch (const EOSError& lError) {
        lResult.Failed.append(lSource);
        if (lError.ErrorCode != ERROR_SHARING_VIOLATION || ExistsRaw(lTarget))
          ++lResult.Wrong;
      }
    }
    if (lZips) {
      lArchive->Commit();
      QStringList lExpected;
      for (int i = 0; i < cPerThread; ++i)
        if (!lResult.Failed.contains(PathOf(QStringLiteral("in%1/f%2").arg(t).arg(i))))
          lExpected.append(QStringLiteral("f%1").arg(i));
      QStringList lEntries = ZipEntryNames(lZip);
      lEntries.sort();
      lExpected.sort();
      if (lEntries != lExpected)
        ++lResult.Wrong;
    }
  });
  QStringList lFailed;
  for (const TThreadResult& lResult : lResults) {
    EXPECT_EQ(lResult.Wrong, 0);
    lFailed.append(lResult.Failed);
  }
  const int lTransfers = cThreads * cPerThread;
  EXPECT_EQ(lFailed.size(), lTransfers / cEvery);

  // The failed files fail again and are not counted: of the next seven new files, the one
  // that makes the count a multiple of seven fails, and only that one.
  for (const QString& lSource : lFailed)
    EXPECT_EQ(ErrorOf([&] { TFile::Copy(lSource, lSource + QStringLiteral(".again"), true); }),
              ERROR_SHARING_VIOLATION);
  const int lNextFailing = cEvery - lTransfers % cEvery; // 1-based among the next seven
  for (int i = 1; i <= cEvery; ++i) {
    const QString lSource = PathOf(QStringLiteral("new%1").arg(i));
    WriteFile(lSource, "new");
    EXPECT_EQ(ErrorOf([&] { TFile::Copy(lSource, PathOf(QStringLiteral("next%1").arg(i)), true); }),
              i == lNextFailing ? uint32_t(ERROR_SHARING_VIOLATION) : 0u)
        << i;
  }
  TFaultInjection::ClearAnyThread();
  for (const QString& lSource : lFailed)
    EXPECT_EQ(ErrorOf([&] { TFile::Copy(lSource, lSource + QStringLiteral(".later"), true); }), 0u);
}

} // namespace
