#include "settings/Qiv.GlobalOptions.h"

#include <QList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Scan threads read the settings through Instance() while other threads pair
// BeginUpdate/EndUpdate and report changes; the pending level must survive every
// interleaving and the update count must come back to zero.
TEST(GlobalOptionsConcurrency, ThreadsReadTheInstanceAndPairUpdates)
{
  const Ref<TQivGlobalOptions> lSettings =
      Make<TQivGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(QString(), sbdNever, 0, false));
  ASSERT_EQ(TQivGlobalOptions::Instance(), lSettings.get());
  lSettings->SetMessageLevel(mlWarning); // written before the threads start

  std::atomic<int> lDeliveries{0};
  std::atomic<int> lHighest{ualRepaint};
  lSettings->OnChange().Add([&](TObject*, TUpdateLevel pLevel) {
    ++lDeliveries;
    int lSeen = lHighest.load();
    while (lSeen < pLevel && !lHighest.compare_exchange_weak(lSeen, pLevel)) {
    }
  });

  constexpr int cThreads = 4;
  constexpr int cRounds = 500;
  std::atomic<int> lWrongReads{0};
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lThreads.emplace_back([&, lThread] {
      for (int lRound = 0; lRound < cRounds; ++lRound) {
        TQivGlobalOptions* lInstance = TQivGlobalOptions::Instance();
        if (lInstance != lSettings.get() || lInstance->MessageLevel() != mlWarning)
          ++lWrongReads;
        lInstance->BeginUpdate();
        lInstance->Changed(static_cast<TUpdateLevel>((lThread + lRound) % 4));
        lInstance->EndUpdate();
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  EXPECT_EQ(lWrongReads.load(), 0);
  EXPECT_EQ(lSettings->UpdateCount(), 0);
  EXPECT_GE(lDeliveries.load(), 1);
  EXPECT_LE(lDeliveries.load(), cThreads * cRounds);
  EXPECT_EQ(lHighest.load(), ualConfigChanged);

  // Nothing stays pending: a change outside an update is delivered as it is.
  QList<TUpdateLevel> lAfter;
  lSettings->OnChange().Add([&](TObject*, TUpdateLevel pLevel) { lAfter.append(pLevel); });
  lSettings->BeginUpdate();
  lSettings->EndUpdate();
  EXPECT_EQ(lAfter, QList<TUpdateLevel>{ualRepaint});
}
