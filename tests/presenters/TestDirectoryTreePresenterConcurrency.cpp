// The directory tree presenter takes notifications from scan threads: element notifications
// are merged per element into one delayed pass on the main thread, root-list notifications
// are queued to the main thread; nothing reaches the view before the main thread runs it.
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace PresenterTest;

namespace {

TEST(DirectoryTreeConcurrency, NotificationsOfManyThreadsArriveMergedOnTheMainThread)
{
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<TManualDelayQueue> lQueue = Make<TManualDelayQueue>();
  const Ref<TDirectoryTreePresenter> lTree =
      Make<TDirectoryTreePresenter>(Ref<IScanRoots>(lRoots), nullptr, PresenterIDScantree);
  lTree->SetDelayQueue(lQueue);
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
  const Ref<TTestElement> lTop = lRoot->Folder();
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lTop->SetValue(TViewTypeHelper::ToMetaData(vt_Folders), 64);
  QList<Ref<TTestElement>> lChildren;
  for (int i = 0; i < 64; ++i)
    lChildren.append(lTop->Add(QStringLiteral("c%1").arg(i)));
  lRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  ProcessMainThreadQueue();
  const Ref<IHierarchicalElement> lTopElement(lTop.get());
  ASSERT_EQ(lTree->ElementsInView().size(), 1);

  // A root notification from a worker waits for the main thread.
  lRoot->SetState(rsScanning);
  std::thread([&] { lRoots->Notify(Ref<IHierarchicalRoot>(lRoot), tvoChanged); }).join();
  EXPECT_FALSE(lTree->GetStateInView(lTopElement, vsExpanded));
  EXPECT_EQ(lTree->PendingMainThreadProcedures(), 1) << "the hand-over is counted until it has run";
  ProcessMainThreadQueue();
  EXPECT_TRUE(lTree->GetStateInView(lTopElement, vsExpanded));
  EXPECT_EQ(lTree->PendingMainThreadProcedures(), 0);

  // Element notifications of four threads at once, every child four times.
  std::vector<std::thread> lThreads;
  for (int t = 0; t < 4; ++t)
    lThreads.emplace_back([&] {
      for (const Ref<TTestElement>& lChild : lChildren)
        lRoot->Notify(Ref<IHierarchicalObject>(lChild.get()), tvoAdd);
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lTree->ElementsInView().size(), 1) << "nothing before the delayed pass";
  EXPECT_EQ(lQueue->Delays().size(), 1) << "one pass for the whole burst";
  lQueue->Drain();
  ProcessMainThreadQueue();
  EXPECT_EQ(lTree->ElementsInView().size(), 65);
  EXPECT_EQ(lTree->GetChildCountInView(lTopElement), 64);

  lTree->Dispose();
  lRoots->Dispose();
  ProcessMainThreadQueue();
}

} // namespace
