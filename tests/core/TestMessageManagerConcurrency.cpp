/*
 * Uses the message manager, the call stack texts and the store of component exceptions from
 * several threads at once. The handler here notices if two writes overlap, and its line count
 * shows whether a message was lost or delivered twice. Level and category changes made on a worker
 * thread are queued for the main thread, so that test delivers the pending events itself.
 */
#include "core/base/Qiv.CallStack.h"
#include "core/logging/Qiv.DotNetException.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr int cWritesPerThread = 200;

// Counts what it receives and notes any overlap of two Write calls.
class TOverlapCheckingHandler : public TAbstractStringMessageHandler
{
public:
  TOverlapCheckingHandler() { SetMessageLevel(mlDebug); }
  // The number of threads inside DoWrite at this moment. It is atomic so that it stays correct
  // even if the manager's lock fails to keep them apart.
  std::atomic<int> Inside{0};
  std::atomic<bool> Overlapped{false};
  int Lines = 0; // written under the manager's lock only
  QStringList Sample;

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
               const QString& pCategory) override
  {
    // fetch_add returns the value before the addition: 0 means this thread is alone, and a second
    // one arriving meanwhile gets 1 and sets the flag. The flag is never reset, so a single
    // overlap fails the test.
    if (Inside.fetch_add(1) != 0)
      Overlapped = true;
    const QString lLine = FormatMessage(pMessage, pExceptionText, pMessageLevel, pCategory);
    // A few lines are enough to check the format; keeping them all would only cost memory.
    if (Sample.size() < 4)
      Sample.append(lLine);
    ++Lines;
    Inside.fetch_sub(1);
  }
};

// Sets no locale, so the tests here don't compare times.
class MessageManagerConcurrency : public ::testing::Test
{
protected:
  void SetUp() override { TMessageManager::Clear(); }
  void TearDown() override { TMessageManager::Clear(); }
};

TEST_F(MessageManagerConcurrency, WritesFromManyThreadsNeverOverlap)
{
  Ref<TOverlapCheckingHandler> lHandler = Make<TOverlapCheckingHandler>();
  TMessageManager::Enregister(lHandler);
  RunOnThreads(cThreads, [](int pThread) {
    const EOSError lError(QStringLiteral("denied"), 5);
    for (int i = 0; i < cWritesPerThread; ++i) {
      // With 200 writes, i = 0, 50, 100 and 150 take the longer path with an exception text.
      // Either kind counts as one line, which keeps the expected total simple.
      if (i % 50 == 0)
        TCommonMessageManager::WriteError(QStringLiteral("thread %d"), {QString::number(pThread)}, &lError);
      else
        TCommonMessageManager::WriteInformation(QStringLiteral("thread %d line %d"),
                                                {QString::number(pThread), QString::number(i)});
    }
  });
  EXPECT_FALSE(lHandler->Overlapped);
  EXPECT_EQ(lHandler->Lines, cThreads * cWritesPerThread);
  ASSERT_FALSE(lHandler->Sample.isEmpty());
  EXPECT_TRUE(lHandler->Sample.first().contains(QStringLiteral(" -- ")));
}

TEST_F(MessageManagerConcurrency, RegistrationWhileOtherThreadsWrite)
{
  Ref<TOverlapCheckingHandler> lSteady = Make<TOverlapCheckingHandler>();
  TMessageManager::Enregister(lSteady);
  std::atomic<bool> lStop{false};
  // Changes the handler list over and over while the other threads go through it to write.
  std::thread lRegistrar([&] {
    while (!lStop) {
      Ref<TOverlapCheckingHandler> lPassing = Make<TOverlapCheckingHandler>();
      TMessageManager::Enregister(lPassing);
      // Set after the registration on purpose, so that the filter changes while writers may be
      // reading it.
      lPassing->SetCategories({QStringLiteral("Scan")});
      lPassing->SetMessageLevel(mlWarning);
      TMessageManager::Deregister(lPassing);
    }
  });
  RunOnThreads(cThreads, [](int) {
    for (int i = 0; i < cWritesPerThread; ++i)
      TCommonMessageManager::WriteWarning(QStringLiteral("w"), QStringLiteral("Scan"));
  });
  // Stops the registrar only after the writers are done, so the list keeps changing during their
  // writes. The join has to come before the end of the test, because the thread uses lStop by
  // reference.
  lStop = true;
  lRegistrar.join();
  EXPECT_FALSE(lSteady->Overlapped);
  // The handler that stays registered must get each message exactly once, whatever is added or
  // removed beside it.
  EXPECT_EQ(lSteady->Lines, cThreads * cWritesPerThread);
}

TEST_F(MessageManagerConcurrency, LevelChangesFromAWorkerWaitForTheMainThread)
{
  Ref<TOverlapCheckingHandler> lHandler = Make<TOverlapCheckingHandler>();
  lHandler->SetMessageLevel(mlError);
  TMessageManager::Enregister(lHandler);
  std::thread lWorker([] {
    TMessageManager::OverwriteMessageLevel(mlDetail);
    TMessageManager::OverwriteCategories({QStringLiteral("Export")});
  });
  lWorker.join();
  EXPECT_EQ(lHandler->GetMessageLevel(), mlError); // queued, not yet applied
  EXPECT_TRUE(lHandler->GetCategories().isEmpty());
  // Queued calls arrive as MetaCall events. The test runs no event loop, so it delivers them
  // itself, on the main thread, for all receivers.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(lHandler->GetMessageLevel(), mlDetail);
  EXPECT_EQ(lHandler->GetCategories(), QStringList{QStringLiteral("Export")});
}

TEST_F(MessageManagerConcurrency, SingletonIsTheSameForEveryThread)
{
  std::vector<IMessageManager*> lSeen(cThreads);
  // Each thread writes to its own element of a vector that is already full size, so no lock is
  // needed.
  RunOnThreads(cThreads, [&](int pThread) { lSeen[pThread] = TMessageManager::GetInstance().get(); });
  for (IMessageManager* lManager : lSeen)
    EXPECT_EQ(lManager, TMessageManager::GetInstance().get());
}

TEST_F(MessageManagerConcurrency, StackTextsAndTheComponentStoreFromManyThreads)
{
  std::vector<QString> lTexts(cThreads);
  RunOnThreads(cThreads, [&](int pThread) {
    for (int i = 0; i < 20; ++i) {
      lTexts[pThread] = StackAddressesToText(CaptureStackAddresses());
      TDotNetException::AddException(
          TDotNetException::Create(QStringLiteral("A.B%1: m\r\n").arg(pThread), QString(), QString()));
      // The record is read without removing it while other threads add theirs. The check therefore
      // looks only at the "B" that all the type names share, not at the thread's number.
      TDotNetException lRecord;
      EXPECT_TRUE(TDotNetException::GetLastException(lRecord, false));
      EXPECT_TRUE(lRecord.FType.startsWith(QStringLiteral("B")));
    }
  });
  for (const QString& lText : lTexts)
    EXPECT_TRUE(lText.contains(QStringLiteral("test_core"))) << qPrintable(lText);
  TDotNetException lRecord;
  // Removes the last record, so that later tests in this process don't find it.
  TDotNetException::GetLastException(lRecord, true);
}

} // namespace
