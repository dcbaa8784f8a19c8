#include "core/composition/Qiv.ServiceLocator.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class ICounter : public virtual IInterface
{
};

std::atomic<int> gConstructions{0};

class TCountedService : public TInterfacedObject, public virtual ICounter
{
public:
  TCountedService() { gConstructions.fetch_add(1); }
};

TEST(GlobalContainerConcurrency, SingletonIsMadeOnceUnderConcurrentResolution)
{
  TQivGlobalContainer::Finalize();
  gConstructions = 0;
  TQivGlobalContainer::RegisterType<ICounter, TCountedService>().AsSingleton();
  TQivGlobalContainer::RegisterType<ICounter, TCountedService>(QStringLiteral("each"));
  TQivGlobalContainer::Build();

  constexpr int cThreads = 8;
  std::vector<ICounter*> lSeen(cThreads, nullptr);
  {
    std::vector<std::jthread> lThreads;
    for (int i = 0; i < cThreads; ++i)
      lThreads.emplace_back([i, &lSeen] {
        lSeen[i] = TQivGlobalContainer::Resolve<ICounter>().get();
        TQivGlobalContainer::Resolve<ICounter>(QStringLiteral("each"));
      });
  }
  for (ICounter* lCounter : lSeen)
    EXPECT_EQ(lCounter, lSeen.front());
  EXPECT_EQ(gConstructions.load(), 1 + cThreads);
  TQivGlobalContainer::Finalize();
}

} // namespace
