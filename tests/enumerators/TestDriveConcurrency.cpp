#include "enumerators/Qiv.IO.Drive.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Many workers ask for the volume of paths on one mount at once, and read the fields of
// one object for the first time at once: every answer is a valid object of that volume,
// the cache ends with one object for it, and concurrent first reads agree.
TEST(DriveConcurrencyTest, WorkersAskForOneVolumeAtOnce)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.path();
  std::latch lGate(cThreads);
  std::vector<Ref<IVolumeInformation>> lAnswers(cThreads);
  std::vector<QString> lFileSystems(cThreads);
  std::vector<int64_t> lClusters(cThreads);
  std::vector<TDriveType> lTypes(cThreads);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      lGate.arrive_and_wait();
      lAnswers[i] = TVolumeInformationCache::GetDriveInformation(lPath + QStringLiteral("/sub%1/x").arg(i));
      lFileSystems[i] = lAnswers[i]->FileSystem();
      lClusters[i] = lAnswers[i]->ClusterSize();
      lTypes[i] = lAnswers[i]->DriveType();
      lAnswers[i]->FreeSpace();
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  Ref<IVolumeInformation> lKept = TVolumeInformationCache::GetDriveInformation(lPath);
  bool lKeptWasAnswered = false;
  for (int i = 0; i < cThreads; ++i) {
    ASSERT_TRUE(lAnswers[i]);
    lKeptWasAnswered = lKeptWasAnswered || lAnswers[i].get() == lKept.get();
    EXPECT_EQ(lFileSystems[i], lKept->FileSystem());
    EXPECT_EQ(lClusters[i], lKept->ClusterSize());
    EXPECT_EQ(lTypes[i], lKept->DriveType());
  }
  EXPECT_TRUE(lKeptWasAnswered);
}

TEST(DriveConcurrencyTest, OneCacheInstanceForAllThreads)
{
  std::latch lGate(cThreads);
  std::vector<ICache<QString, Ref<IVolumeInformation>>*> lCaches(cThreads);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      lGate.arrive_and_wait();
      lCaches[i] = TVolumeInformationCache::GetCacheInstance().get();
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (int i = 1; i < cThreads; ++i)
    EXPECT_EQ(lCaches[i], lCaches[0]);
  EXPECT_EQ(TVolumeInformationCache::GetCacheInstance().get(), lCaches[0]);
}

} // namespace
