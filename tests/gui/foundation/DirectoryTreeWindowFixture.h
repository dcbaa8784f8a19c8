// The fixture of the directory tree's window tests: the tree control over a presenter of
// its own, on scan roots and a presenter manager, with the model tester attached and the
// presenter's delayed work on a queue the test drains (Settle); and the small folder tree
// those tests scan. A test suite that needs more services registers them in
// RegisterServices, which runs before the container is built.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/gui/foundation/DirectoryTreeTestSupport.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>
#include <memory>

namespace TreeWindowTest {

// top/{alpha/{a1/, a2/}, beta/b1/, gamma.dir/, report.txt}
class TSampleTreeOnDisk : public TFolderOnDisk
{
public:
  TSampleTreeOnDisk()
      : TFolderOnDisk({"alpha/a1", "alpha/a2", "beta/b1", "gamma.dir"},
                      {"alpha/a1/x.bin", "beta/b1/y.bin", "report.txt"})
  {
  }
};

class TTreeWindowFixture : public TWindowedDialogTest
{
protected:
  // Registrations of the suite beyond the local enumerators and the root operations.
  virtual void RegisterServices() {}

  void SetUp() override
  {
    TWindowedDialogTest::SetUp();
    ScanTest::RegisterLocalEnumerators();
    RegisterRootOperations();
    RegisterServices();
    TQivGlobalContainer::Build();
    fRoots = Make<TDSMCustomRoots>();
    fView = Make<PresenterTest::TTestView>();
    fView->SetVisible(PresenterIDScantree, true);
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fControl = std::make_unique<TDirectoryTreeControl>();
    fControl->resize(640, 480);
    fTree = Make<TDirectoryTreePresenterVirtualTree>(fControl.get(), Ref<IScanRoots>(fRoots),
                                                     Ref<IPresenterManager<IHierarchicalElement>>(fManager),
                                                     PresenterIDScantree);
    fTree->SetDelayQueue(fQueue);
    fTester = std::make_unique<QAbstractItemModelTester>(fTree->Model().get(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fControl->show();
  }
  void TearDown() override
  {
    fTester.reset();
    fTree->Dispose();
    fManager->Dispose();
    fRoots->Dispose();
    Settle();
    fControl.reset();
    TQivGlobalContainer::Finalize();
    TWindowedDialogTest::TearDown();
  }

  // The main thread's queue and the delayed element notifications, until nothing is left.
  void Settle()
  {
    ASSERT_TRUE(SettleTree(*fTree, *fQueue)) << "the tree did not settle";
    ASSERT_TRUE(fTree->Model()->IsConsistent());
  }
  Ref<ScanTest::TScanRoot> AddRoot(const QString& pPath)
  {
    const Ref<ScanTest::TScanRoot> lRoot = AddScanRoot(fRoots, pPath);
    Settle();
    return lRoot;
  }
  // A root over pPath, scanned to its end, whose items may be changed.
  Ref<ScanTest::TScanRoot> ScannedRoot(const QString& pPath)
  {
    const Ref<ScanTest::TScanRoot> lRoot = AddRoot(pPath);
    EXPECT_TRUE(lRoot->ScanAndWait());
    Settle();
    lRoot->SetState(lRoot->GetState() | rsModifiable);
    return lRoot;
  }
  // The row of the folder at pPath (below a scanned root), its ancestors expanded.
  QModelIndex RowOf(const QString& pPath)
  {
    return TreeRowOfPath(*fTree, pPath, [this] { Settle(); });
  }

  Ref<PresenterTest::TManualDelayQueue> fQueue = Make<PresenterTest::TManualDelayQueue>();
  Ref<TDSMCustomRoots> fRoots;
  Ref<PresenterTest::TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  std::unique_ptr<TDirectoryTreeControl> fControl;
  Ref<TDirectoryTreePresenterVirtualTree> fTree;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

} // namespace TreeWindowTest
