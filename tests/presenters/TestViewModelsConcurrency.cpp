// View models from several threads: the group numbers are built once by whichever thread
// asks first and read by all; exports sort with their own clones (and the natural name
// order) while the settings are published anew.
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "presenters/viewmodels/Qiv.ViewModels.Comparer.h"
#include "tests/presenters/ViewModelTestSupport.h"

#include "core/containers/Qiv.Generics.Lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

// Each test builds its tree on the main thread, releases its threads together from a barrier and
// lets the workers count mismatches in an atomic that is read after the joins. One test compares
// group numbers with the index under which each group was added, the other compares sorted names
// with a list computed before the threads start. Elements point to their root and parent without a
// count, so the local references must outlive the threads, and Dispose comes last.
TEST(ViewModelsConcurrency, GroupNumbersAreBuiltOnceAndReadByEveryThread)
{
  constexpr int cThreads = 8;
  constexpr int cGroups = 50;
  constexpr int cMembers = 4;
  Ref<TVmRoot> lRoot = Make<TVmRoot>();
  Ref<TVmElement> lFolder = Make<TVmElement>(lRoot.get(), nullptr, QStringLiteral("data"), htFolder);
  lRoot->RootFolder = lFolder;
  Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lGroups = TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
  std::vector<std::vector<Ref<TVmElement>>> lMembers(cGroups);
  for (int g = 0; g < cGroups; ++g) {
    QList<Ref<IHierarchicalObject>> lGroupMembers;
    for (int m = 0; m < cMembers; ++m) {
      Ref<TVmElement> lMember = lFolder->Add(QStringLiteral("f%1-%2").arg(g).arg(m), htFile, 1, 1, 1, 0);
      lMembers[g].push_back(lMember);
      lGroupMembers.append(lMember);
    }
    // Groups are added in ascending g, so the list position equals the number the workers expect.
    lGroups->Add(Make<TVmGroup>(QStringLiteral("g%1").arg(g), lGroupMembers));
  }
  // A child of the folder but a member of no group, hence the expected -1.
  Ref<TVmElement> lStranger = lFolder->Add(QStringLiteral("stranger"), htFile, 1, 1, 1, 0);
  Ref<IGroupIDGenerator> lGenerator = Make<TGroupIDGenerator>(lGroups);

  std::atomic<int> lWrong{0};
  // The count must match the number of waiting threads, or arrive_and_wait blocks forever.
  std::barrier lStart(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (int i = 0; i < cGroups; ++i) {
        // Threads start at different groups, yet each visits all 50 once: thread 1 begins at 7,
        // thread 7 at 49 and then wraps to 0.
        const int g = (i + t * 7) % cGroups;
        for (const Ref<TVmElement>& lMember : lMembers[g])
          if (lGenerator->GetGroupID(lMember) != g)
            ++lWrong;
        if (lGenerator->GetGroupID(lStranger) != -1)
          ++lWrong;
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
  lRoot->Dispose();
}

TEST(ViewModelsConcurrency, ExportsSortWithTheirOwnClonesWhileSettingsArePublished)
{
  constexpr int cThreads = 6;
  constexpr int cRounds = 40;
  // Declared first, so its destructor clears the current settings after the publisher has been
  // joined.
  TViewModelSettingsScope lScope;
  Ref<TVmRoot> lRoot = Make<TVmRoot>();
  Ref<TVmElement> lFolder = Make<TVmElement>(lRoot.get(), nullptr, QStringLiteral("data"), htFolder);
  lFolder->SetSizes(1000, 1000, 60, 0);
  lRoot->RootFolder = lFolder;
  // Names with digits, letter case and accents; every size twice, so the name breaks ties.
  for (int i = 0; i < 30; ++i) {
    const QString lName = (i % 2 ? QStringLiteral("Élan") : QStringLiteral("elan")) + QString::number(30 - i);
    // Integer division pairs neighbours: elan30 and Élan29 (i = 0 and 1) both get size 0.
    lFolder->Add(lName, htFile, i / 2, i / 2, 1, 0);
  }
  Ref<TDefaultHierarchicalViewModelProvider> lViewModel =
      Make<TDefaultHierarchicalViewModelProvider>(QStringLiteral("Tree"));

  auto lSortedNames = [&](const Ref<IViewModelProvider<IHierarchicalElement>>& pViewModel) {
    QList<Ref<IHierarchicalElement>> lItems;
    for (const Ref<IMetaDataFormatter>& lRow : VmRows(pViewModel->ComputeViewModel(lFolder)))
      lItems.append(Supports<IHierarchicalElement>(lRow));
    Ref<IComparer<Ref<IHierarchicalElement>>> lComparer =
        Make<TViewModelComparer<IHierarchicalElement>>(pViewModel, lFolder);
    // std::sort does not keep the order of equal items, so a repeatable result needs a nonzero
    // comparison for different names.
    std::sort(lItems.begin(), lItems.end(),
              [&](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
                return lComparer->Compare(pLeft, pRight) < 0;
              });
    QStringList lNames;
    for (const Ref<IHierarchicalElement>& lItem : lItems)
      lNames.append(lItem->GetObjectName());
    return lNames;
  };
  const QStringList lReference = lSortedNames(lViewModel);
  // Stops the test before any thread exists, so no joinable thread is left behind.
  ASSERT_EQ(lReference.size(), 30);

  std::atomic<int> lDifferent{0};
  std::atomic<bool> lDone{false};
  // One more than the workers, for the publisher.
  std::barrier lStart(cThreads + 1);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&] {
      // Cloned before the barrier, so publishing starts only once every clone exists.
      Ref<IViewModelProvider<IHierarchicalElement>> lClone = lViewModel->Clone();
      lStart.arrive_and_wait();
      for (int r = 0; r < cRounds; ++r)
        if (lSortedNames(lClone) != lReference)
          ++lDifferent;
    });
  // The settings object publishes new snapshots (same order) meanwhile.
  std::thread lPublisher([&] {
    lStart.arrive_and_wait();
    while (!lDone.load()) {
      TModelSettings lSettings;
      lSettings.BoldFactor = 20;
      TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lSettings));
      std::this_thread::yield();
    }
  });
  for (std::thread& lThread : lThreads)
    lThread.join();
  // Set after the workers are joined so publishing spans all their rounds, and before the
  // publisher's join, which would otherwise never return.
  lDone = true;
  lPublisher.join();
  EXPECT_EQ(lDifferent.load(), 0);
  lRoot->Dispose();
}
