// The name list of one Blob service level asked for by several threads at once, as the
// tree asks item properties while the scan thread moves the enumerator: one listing, one
// list, handed to every thread.
#include "targets/azure/Qiv.Enumerators.AzureBlob.h"
#include "tests/targets/azure/AzureBlobTestSupport.h"

#include <latch>
#include <thread>
#include <vector>

TEST_F(AzureBlobPeerTest, ThreadsAskingForTheNamesAtOnceShareOneList)
{
  MakeContainer(S("shared"), {{S("a/1.txt"), "1"}, {S("b/c/2.txt"), "22"}, {S("3.txt"), "333"}});
  constexpr int cThreads = 8;
  for (int lRound = 0; lRound < 5; ++lRound) {
    const Ref<TAzureBlobEnumerator> lEnumerator =
        Make<TAzureBlobEnumerator>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("shared"), QString(),
                                   THierarchicalEnumeratorOptions::Empty());
    std::latch lStart(cThreads);
    std::vector<std::shared_ptr<const TAzureBlobEnumerator::TBlobNames>> lLists(cThreads);
    std::vector<std::thread> lThreads;
    for (int i = 0; i < cThreads; ++i)
      lThreads.emplace_back([&, i] {
        lStart.arrive_and_wait();
        lLists[size_t(i)] = lEnumerator->GetBlobNames();
      });
    for (std::thread& lThread : lThreads)
      lThread.join();
    for (const auto& lList : lLists) {
      ASSERT_TRUE(lList);
      EXPECT_EQ(lList.get(), lLists.front().get()) << "one list for every thread";
    }
    // The blob and the two virtual folders of the top level, each once.
    EXPECT_EQ(lLists.front()->List, (QStringList{S("3.txt"), S("a/"), S("b/")}));
  }
}
