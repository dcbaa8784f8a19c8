// The directory tree's item model on the tree control, offscreen in a 1920x1080 view:
// - TreeExpandPaint/N: a scanned folder with N sub-folders shown collapsed; timed: the
//   control expands it (the model fetches the N rows through the presenter) and paints
//   the view for the first time.
// - FlatModelExpandPaint/N: the floor a QTreeView allows: a minimal model over a vector of
//   the same row texts, expanded and painted the same way. Its view_bytes counter is the
//   heap the expansion adds there: the view's own record of each row it laid out, which
//   the tree case pays as well, so model_bytes - view_bytes is what the tree adds to it.
// Counters of the tree case: the heap the expansion adds (mallinfo2 before and after: the
// model's rows, the presenter's work and the view's own layout of the rows), the heap of the
// scanned tree, and the first as a share of the second in percent; rows_bytes and
// rows_share_pct: the model's own account of its rows (MemoryUsage) and its share;
// - TreeFirstClick/N: the tree case untimed, then timed: the first click on a row of the
//   folder (the row selected and its state asked for: the model then looks the folder's
//   rows up); click_bytes and click_share_pct: the heap that adds.
// - TreeRemoveRows/N: the tree case untimed, then timed: 1,000 rows spread over the folder
//   leave the view one at a time, as the presenter hears of removed folders, and the view
//   is painted again.
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "scanning/Qiv.Roots.List.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <malloc.h>
#include <memory>

namespace {

constexpr int cViewWidth = 1920;
constexpr int cViewHeight = 1080;

class TBenchWindow : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override { return pPresenterID == PresenterIDScantree; }
  void ActivateViewState(const TPresenterID&) override {}
};

// The blocks in use, those the allocator mapped on their own included.
size_t HeapInUse()
{
  const struct mallinfo2 lInfo = mallinfo2();
  return lInfo.uordblks + lInfo.hblkhd;
}

// The image the views paint into: made and touched once, before any timing, as a window's
// backing store exists before its first paint. A fresh 8 MB image per paint would time the
// kernel handing out its pages, which depends on what the heap freed before, not on the view.
QImage& PaintTarget()
{
  static QImage sImage = [] {
    QImage lImage(cViewWidth, cViewHeight, QImage::Format_ARGB32_Premultiplied);
    lImage.fill(0);
    return lImage;
  }();
  return sImage;
}

// The first paint of the view, into an image of the view's size.
void PaintOnce(QTreeView& pView)
{
  QPainter lPainter(&PaintTarget());
  pView.render(&lPainter);
}

// A folder with pCount empty sub-folders, scanned once per size and kept.
struct TScannedFolder
{
  QTemporaryDir Scratch;
  Ref<TDSMCustomRoots> Roots;
  Ref<TBenchScanRoot> Root;
  size_t TreeBytes = 0;
};

TScannedFolder& ScannedFolder(int pCount)
{
  static std::map<int, std::unique_ptr<TScannedFolder>> sFolders;
  std::unique_ptr<TScannedFolder>& lFolder = sFolders[pCount];
  if (lFolder)
    return *lFolder;
  lFolder = std::make_unique<TScannedFolder>();
  const QString lPath = lFolder->Scratch.path() + QStringLiteral("/wide");
  QDir().mkpath(lPath);
  for (int lIndex = 0; lIndex < pCount; ++lIndex)
    QDir().mkdir(lPath + QStringLiteral("/folder%1").arg(lIndex, 6, 10, QLatin1Char('0')));
  lFolder->Roots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const size_t lBefore = HeapInUse();
  lFolder->Root = Make<TBenchScanRoot>(TRootArguments{nullptr, lEnumerator, lPath});
  lFolder->Root->ScanAndWait();
  lFolder->TreeBytes = HeapInUse() - lBefore;
  return *lFolder;
}

// What RunTree times.
enum class TTreeTimed {
  ExpandPaint, // the expansion of the folder and the first paint
  FirstClick,  // the first click on a row of the folder: the row is selected and the
               // presenter asks for its state, so the model finds the row of an element of
               // the wide level
  RemoveRows,  // rows of the folder leaving the view one at a time, and the paint after
};

constexpr int cRemovedRows = 1000;

// The tree over the scanned folder, expanded and painted, and what pTimed says timed.
void RunTree(benchmark::State& pState, TTreeTimed pTimed)
{
  const bool lTimeClick = pTimed == TTreeTimed::FirstClick;
  const int lCount = int(pState.range(0));
  TScannedFolder& lFolder = ScannedFolder(lCount);
  const Ref<IHierarchicalElement> lTop = lFolder.Root->GetRootFolder();
  size_t lModelBytes = 0;
  size_t lOwnBytes = 0;
  size_t lClickBytes = 0;
  for (auto _ : pState) {
    pState.PauseTiming();
    const Ref<TBenchWindow> lWindow = Make<TBenchWindow>();
    const Ref<TPresenterManager<IHierarchicalElement>> lManager =
        Make<TPresenterManager<IHierarchicalElement>>(lWindow.get());
    auto lControl = std::make_unique<TDirectoryTreeControl>();
    lControl->resize(cViewWidth, cViewHeight);
    const Ref<TDirectoryTreePresenterVirtualTree> lTree = Make<TDirectoryTreePresenterVirtualTree>(
        lControl.get(), Ref<IScanRoots>(lFolder.Roots), Ref<IPresenterManager<IHierarchicalElement>>(lManager),
        PresenterIDScantree);
    lTree->AddToView(lTop);
    lControl->show();
    QCoreApplication::processEvents();
    const QModelIndex lTopRow = lTree->Model()->IndexOf(lTop);
    PaintTarget();
    const size_t lBefore = HeapInUse();
    if (pTimed == TTreeTimed::ExpandPaint)
      pState.ResumeTiming();

    lControl->expand(lTopRow);
    PaintOnce(*lControl);

    if (pTimed == TTreeTimed::ExpandPaint)
      pState.PauseTiming();
    if (lTree->Model()->rowCount(lTopRow) != lCount)
      pState.SkipWithError("the folder's rows did not arrive");
    lModelBytes = HeapInUse() - lBefore;
    lOwnBytes = size_t(lTree->Model()->MemoryUsage());
    if (lTimeClick) {
      const QModelIndex lMiddle = lTree->Model()->index(lCount / 2, 0, lTopRow);
      pState.ResumeTiming();

      lControl->selectionModel()->setCurrentIndex(lMiddle, QItemSelectionModel::ClearAndSelect);
      const bool lExpanded = lTree->GetStateInView(lTree->Model()->ElementOf(lMiddle), vsExpanded);

      pState.PauseTiming();
      benchmark::DoNotOptimize(lExpanded);
      lClickBytes = HeapInUse() - lBefore - lModelBytes;
    }
    if (pTimed == TTreeTimed::RemoveRows) {
      std::vector<Ref<IHierarchicalElement>> lRemoved;
      for (int lRow = 0; lRow < lCount; lRow += std::max(1, lCount / cRemovedRows))
        lRemoved.push_back(lTree->Model()->ElementOf(lTree->Model()->index(lRow, 0, lTopRow)));
      pState.ResumeTiming();

      for (const Ref<IHierarchicalElement>& lElement : lRemoved)
        lTree->RemoveFromView(lElement);
      PaintOnce(*lControl);

      pState.PauseTiming();
      if (lTree->Model()->rowCount(lTopRow) != lCount - int(lRemoved.size()))
        pState.SkipWithError("the rows did not leave");
    }
    lTree->Dispose();
    lManager->Dispose();
    lControl.reset();
    pState.ResumeTiming();
  }
  pState.counters["model_bytes"] = double(lModelBytes);
  pState.counters["scan_tree_bytes"] = double(lFolder.TreeBytes);
  pState.counters["model_share_pct"] = lFolder.TreeBytes ? 100.0 * double(lModelBytes) / double(lFolder.TreeBytes) : 0;
  pState.counters["rows_bytes"] = double(lOwnBytes);
  pState.counters["rows_share_pct"] = lFolder.TreeBytes ? 100.0 * double(lOwnBytes) / double(lFolder.TreeBytes) : 0;
  if (lTimeClick) {
    pState.counters["click_bytes"] = double(lClickBytes);
    pState.counters["click_share_pct"] =
        lFolder.TreeBytes ? 100.0 * double(lClickBytes) / double(lFolder.TreeBytes) : 0;
  }
}

void TreeExpandPaint(benchmark::State& pState)
{
  RunTree(pState, TTreeTimed::ExpandPaint);
}

void TreeFirstClick(benchmark::State& pState)
{
  RunTree(pState, TTreeTimed::FirstClick);
}

void TreeRemoveRows(benchmark::State& pState)
{
  RunTree(pState, TTreeTimed::RemoveRows);
}

// One top row with the texts of its children in a vector.
class TFlatModel : public QAbstractItemModel
{
public:
  explicit TFlatModel(QStringList pRows)
      : fRows(std::move(pRows))
  {
  }
  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent) const override
  {
    if (pColumn != 0 || pRow < 0)
      return QModelIndex();
    if (!pParent.isValid())
      return pRow == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    return pRow < fRows.size() ? createIndex(pRow, 0, quintptr(1)) : QModelIndex();
  }
  QModelIndex parent(const QModelIndex& pChild) const override
  {
    return pChild.isValid() && pChild.internalId() == 1 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
  }
  int rowCount(const QModelIndex& pParent) const override
  {
    if (!pParent.isValid())
      return 1;
    return pParent.internalId() == 0 ? int(fRows.size()) : 0;
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& pIndex, int pRole) const override
  {
    if (pRole != Qt::DisplayRole || !pIndex.isValid())
      return QVariant();
    return pIndex.internalId() == 0 ? QStringLiteral("wide") : fRows.at(pIndex.row());
  }

private:
  QStringList fRows;
};

void FlatModelExpandPaint(benchmark::State& pState)
{
  const int lCount = int(pState.range(0));
  QStringList lRows;
  lRows.reserve(lCount);
  for (int lIndex = 0; lIndex < lCount; ++lIndex)
    lRows.append(QStringLiteral("      0 Bytes  folder%1").arg(lIndex, 6, 10, QLatin1Char('0')));
  size_t lViewBytes = 0;
  for (auto _ : pState) {
    pState.PauseTiming();
    TFlatModel lModel(lRows);
    auto lView = std::make_unique<QTreeView>();
    lView->setUniformRowHeights(true);
    lView->resize(cViewWidth, cViewHeight);
    lView->setModel(&lModel);
    lView->show();
    QCoreApplication::processEvents();
    PaintTarget();
    const size_t lBefore = HeapInUse();
    pState.ResumeTiming();

    lView->expand(lModel.index(0, 0, QModelIndex()));
    PaintOnce(*lView);

    pState.PauseTiming();
    lViewBytes = HeapInUse() - lBefore;
    lView.reset();
    pState.ResumeTiming();
  }
  pState.counters["view_bytes"] = double(lViewBytes);
}

BENCHMARK(TreeExpandPaint)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FlatModelExpandPaint)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TreeFirstClick)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TreeRemoveRows)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication lApplication(argc, argv);
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  TQivGlobalContainer::Build();
  std::vector<char*> lArguments(argv, argv + argc);
  RunBenchmarks(lArguments);
  return 0;
}
