// What the window tests of the directory tree share: a small folder tree written on disk, the
// settling of the tree's queues, a root over a path, the row of a path, and every folder
// expanded through the tree control.
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "model/Qiv.ModelSettings.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTreeView>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace TreeWindowTest {

// A folder "top" in a temporary folder holding pFolders (made with their parents) and
// pFiles (100 bytes each), both relative to it.
class TFolderOnDisk
{
public:
  TFolderOnDisk(std::initializer_list<const char*> pFolders, std::initializer_list<const char*> pFiles)
  {
    fPath = fFolder.path() + QStringLiteral("/top");
    for (const char* lFolder : pFolders)
      QDir().mkpath(Path(QString::fromUtf8(lFolder)));
    for (const char* lFile : pFiles) {
      QFile lOut(Path(QString::fromUtf8(lFile)));
      if (lOut.open(QIODevice::WriteOnly))
        lOut.write(QByteArray(100, 'x'));
    }
  }
  QString Path(const QString& pRelative = QString()) const
  {
    return pRelative.isEmpty() ? fPath : fPath + QLatin1Char('/') + pRelative;
  }
  QStringList Entries(const QString& pRelative = QString()) const
  {
    return QDir(Path(pRelative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }

private:
  QTemporaryDir fFolder;
  QString fPath;
};

// Runs the main thread's queue, pQueue's delayed notifications and the event loop until
// pTree has nothing pending and pDone (when given) holds; false after two minutes, which
// only keep a broken tree from hanging. Wakes on every hand-over to the main thread.
inline bool SettleTree(TDirectoryTreePresenterVirtualTree& pTree, PresenterTest::TManualDelayQueue& pQueue,
                       const std::function<bool()>& pDone = {})
{
  const auto lGiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    TMainThreadWait lWait;
    ProcessMainThreadQueue();
    pQueue.Drain();
    QCoreApplication::processEvents();
    if (pTree.PendingMainThreadProcedures() == 0 && (!pDone || pDone()))
      return true;
    const auto lNow = std::chrono::steady_clock::now();
    if (lNow >= lGiveUp)
      return false;
    (void)lWait.Wait(std::min(lGiveUp, lNow + std::chrono::milliseconds(20)));
  }
}

// A root of pRoots over pPath, added and not yet scanned.
inline Ref<ScanTest::TScanRoot> AddScanRoot(const Ref<TDSMCustomRoots>& pRoots, const QString& pPath)
{
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      pPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<ScanTest::TScanRoot> lRoot =
      Make<ScanTest::TScanRoot>(TRootArguments{Ref<IScanRoots>(pRoots), lEnumerator, pPath});
  pRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  return lRoot;
}

// The row of the folder at pPath (below a scanned root) once pTree has gone to it, its
// ancestors expanded; pSettle runs in between.
inline QModelIndex TreeRowOfPath(TDirectoryTreePresenterVirtualTree& pTree, const QString& pPath,
                                 const std::function<void()>& pSettle)
{
  EXPECT_TRUE(pTree.NavigateToPath(pPath)) << pPath.toStdString();
  pSettle();
  const Ref<IHierarchicalElement> lCurrent = pTree.GetCurrentHierarchicalObject();
  return lCurrent ? pTree.Model()->IndexOf(lCurrent) : QModelIndex();
}

// Expands every folder pTree shows through pControl, level by level, with pSettle after
// each level.
inline void ExpandEveryFolder(TDirectoryTreePresenterVirtualTree& pTree, QTreeView& pControl,
                              const std::function<void()>& pSettle)
{
  for (bool lMore = true; lMore;) {
    lMore = false;
    QList<QModelIndex> lOpen{QModelIndex()};
    while (!lOpen.isEmpty()) {
      const QModelIndex lParent = lOpen.takeLast();
      for (int lRow = 0; lRow < pTree.Model()->rowCount(lParent); ++lRow) {
        const QModelIndex lChild = pTree.Model()->index(lRow, 0, lParent);
        if (pTree.Model()->hasChildren(lChild) && !pControl.isExpanded(lChild)) {
          pControl.expand(lChild);
          lMore = true;
        }
        lOpen.append(lChild);
      }
    }
    pSettle();
  }
}

} // namespace TreeWindowTest
