// One SMB session shared by the threads of a scan: folders listed from several threads at
// once through it, while other threads change the process-wide settings and accounts.
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "targets/smb/Qiv.SMB.Client.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/smb/SmbTestPeer.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// One session is shared by eight listing threads while a ninth rewrites the process-wide settings
// and accounts. A session that read those again while listing, or mixed up its answers, would show
// as an error or a wrong count.
TEST(SmbSessionConcurrency, ThreadsListFoldersThroughOneSessionAtOnce)
{
  TSmbTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  const QDir lShare(lPeer.ShareFolder());
  constexpr int cFolders = 8;
  // Folder i gets i + 1 files, so f0 holds one and f7 eight. No two counts are equal, and an
  // answer delivered to the wrong thread is noticed.
  for (int i = 0; i < cFolders; ++i) {
    ASSERT_TRUE(lShare.mkpath(QStringLiteral("f%1").arg(i)));
    for (int j = 0; j <= i; ++j) {
      QFile lFile(lShare.filePath(QStringLiteral("f%1/file%2").arg(i).arg(j)));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(QByteArray(j, 'x'));
    }
  }
  TSmbSettings lSettings;
  lSettings.Port = static_cast<uint16_t>(lPeer.Port());
  lSettings.TimeOutMs = 10000;
  const Ref<TSmbSession> lSession = Make<TSmbSession>(lSettings);

  std::atomic<bool> lStop{false};
  // Settings and accounts change meanwhile; the session keeps its own.
  std::thread lChanger([&] {
    // Runs until the listing threads are done, so the changes overlap the whole of their work.
    for (int i = 0; !lStop.load(); ++i) {
      TSmbSettings lOther = TSmbSettings::Current();
      // Moves between 1000 and 1006 ms: a different value on each round, but one that is still
      // usable.
      lOther.TimeOutMs = 1000 + i % 7;
      TSmbSettings::SetCurrent(lOther);
      TSmbCredentialStore::Set(QStringLiteral("elsewhere"),
                               TSmbCredentials(QStringLiteral("u"), QString(), QByteArray::number(i)));
      TSmbCredentialStore::Remove(QStringLiteral("elsewhere"));
    }
  });
  std::vector<std::thread> lThreads;
  // -1 marks a thread that did not finish, which a count of 0 could not. Each thread writes only
  // its own slot, and the vectors keep their size while the threads run, so no lock is needed.
  std::vector<int> lCounts(cFolders, -1);
  std::vector<QString> lErrors(cFolders);
  for (int i = 0; i < cFolders; ++i)
    lThreads.emplace_back([&, i] {
      // An exception that left a thread's function would end the whole process. Its text is kept
      // and checked on the main thread.
      try {
        TSmbFolderEnumerator lFolder(QStringLiteral("\\\\127.0.0.1\\data\\f%1").arg(i),
                                     THierarchicalEnumeratorOptions::Empty(), lSession);
        int lCount = 0;
        while (lFolder.Next())
          ++lCount;
        lCounts[static_cast<size_t>(i)] = lCount;
      } catch (const Exception& lError) {
        lErrors[static_cast<size_t>(i)] = lError.Message();
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  // Stopped only after the listing threads have been joined, and joined itself before the locals
  // it holds by reference go away.
  lStop = true;
  lChanger.join();
  for (int i = 0; i < cFolders; ++i) {
    EXPECT_TRUE(lErrors[static_cast<size_t>(i)].isEmpty()) << qPrintable(lErrors[static_cast<size_t>(i)]);
    EXPECT_EQ(lCounts[static_cast<size_t>(i)], i + 1) << "f" << i;
  }
}

// The computers of a class-C net are listed by several scan threads at once, each server
// through a session of its own.
TEST(SmbSessionConcurrency, ThreadsListSharesThroughSessionsOfTheirOwnAtOnce)
{
  TSmbTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  TSmbSettings lSettings;
  lSettings.Port = static_cast<uint16_t>(lPeer.Port());
  lSettings.TimeOutMs = 10000;
  constexpr int cThreads = 6;
  constexpr int cRounds = 3;
  std::vector<std::thread> lThreads;
  std::vector<QString> lErrors(cThreads);
  // One set per thread, so the threads share no container they write to. The rounds of a thread
  // add to the same set.
  std::vector<QSet<QString>> lListed(cThreads);
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      try {
        for (int r = 0; r < cRounds; ++r) {
          // A new session for each round: 6 threads times 3 rounds make 18 sessions, up to six of
          // them open at once.
          TShareEnumerator lShares(QStringLiteral("127.0.0.1"), THierarchicalEnumeratorOptions::Empty(),
                                   Make<TSmbSession>(lSettings));
          while (lShares.Next())
            lListed[static_cast<size_t>(t)].insert(lShares.GetObjectName());
        }
      } catch (const Exception& lError) {
        lErrors[static_cast<size_t>(t)] = lError.Message();
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  const QStringList lShares = TSmbTestPeer::Shares();
  for (int t = 0; t < cThreads; ++t) {
    EXPECT_TRUE(lErrors[static_cast<size_t>(t)].isEmpty()) << qPrintable(lErrors[static_cast<size_t>(t)]);
    EXPECT_EQ(lListed[static_cast<size_t>(t)], QSet<QString>(lShares.begin(), lShares.end())) << "thread " << t;
  }
}
