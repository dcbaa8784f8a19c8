// A list presenter of a million result rows, shown in its list view (offscreen, 1920 x 1080)
// and without a view, in the same run:
// - ListFill / HeadlessListFill: the list filled from its result list (the old rows cleared
//   in the same pass), then the first paint of the view;
// - ListSort / HeadlessListSort: a re-sort by size through the header click, then the repaint.
// - ListScroll: after a re-sort by size, the view moved a page down at a time and then to
//   spread places of the list (as a dragged scroll bar), each step painted; counters give
//   the 99th percentile and the largest step (StepP99Ms, StepMaxMs: the main thread's gap
//   while a user scrolls; target 50 ms);
// - HeadlessListSortTies: the same re-sort over rows of a few sizes only (as the files of a
//   sparse tree, whose allocated sizes are all equal), through the program's own view model,
//   which breaks ties by the rows' names in their natural order.
// The view may cost at most 1.3 times the headless case. Counters (heap bytes per row):
// what the rows take themselves (RowBytes), what the presenter's tree adds (TreeBytes) and
// what the view with its model adds (ViewBytes; the model keeps nothing per row, this is
// the view's own layout of the rows, and its window's backing store of 1920 x 1080 pixels,
// some 8.3 MB whatever the number of rows).
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "tests/presenters/ListPresenterTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using ListTest::TCountingListPresenter;
using ListTest::TTestElement;
using ListTest::TTestRoot;
using ListTest::TValueViewModel;

// A row of a result list: a name and a size, read without a lock.
class TBenchRow : public TTestElement
{
public:
  TBenchRow(TTestRoot* pRoot, QString pName, int64_t pSize)
      : TTestElement(pRoot, nullptr, std::move(pName), htFile)
      , fSize(pSize)
  {
  }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    return pColumn == Own(vt_Size) ? fSize : NoPlainValue;
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == Own(vt_Name) || pColumn == Own(vt_Title))
      return GetObjectName();
    return pColumn == Own(vt_Size) ? QString::number(fSize) : QString();
  }

private:
  const int64_t fSize;
};

// The program's own view model (its Compare, sort keys and tie-break) over the rows of a
// result list.
class TRowsViewModel : public TBaseViewModelProvider<IHierarchicalElement>
{
public:
  explicit TRowsViewModel(Ref<ISimpleList<Ref<IHierarchicalObject>>> pRows)
      : TBaseViewModelProvider(QStringLiteral("Rows"))
      , fRows(std::move(pRows))
  {
  }
  Ref<IViewModelRows> ComputeViewModel(const Ref<IHierarchicalElement>&) override
  {
    QList<Ref<IMetaDataFormatter>> lRows;
    for (const Ref<IEnumerator<Ref<IHierarchicalObject>>> lWalk = fRows->GetEnumerator(); lWalk->MoveNext();)
      lRows.append(Ref<IMetaDataFormatter>(lWalk->GetCurrent()));
    return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
  }
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override { return Make<TRowsViewModel>(fRows); }

private:
  Ref<ISimpleList<Ref<IHierarchicalObject>>> fRows;
};

// The heap bytes in use (the allocator's count, not the resident set, which keeps what
// earlier cases freed).
int64_t HeapBytesInUse()
{
  const struct mallinfo2 lInfo = mallinfo2();
  return static_cast<int64_t>(lInfo.uordblks + lInfo.hblkhd);
}

// The rows, made once for every case (their memory measured as they are made).
struct TBenchRows
{
  // pSizes: how many different sizes the rows have (0: as many as the random sizes give).
  explicit TBenchRows(int pCount, int pSizes = 0)
      : Root(Make<TTestRoot>(QStringLiteral("/bench")))
      , List(TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList())
  {
    const int64_t lBefore = HeapBytesInUse();
    uint64_t lSeed = 7;
    for (int i = 0; i < pCount; ++i) {
      lSeed = lSeed * 6364136223846793005ull + 1442695040888963407ull;
      List->Add(Ref<IHierarchicalObject>(
          Make<TBenchRow>(Root.get(), QStringLiteral("file%1.dat").arg(i),
                          pSizes > 0 ? static_cast<int64_t>((lSeed >> 40) % static_cast<uint64_t>(pSizes)) * 4096
                                     : static_cast<int64_t>(lSeed >> 40))));
    }
    BytesPerRow = static_cast<double>(HeapBytesInUse() - lBefore) / pCount;
  }
  Ref<TTestRoot> Root;
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> List;
  double BytesPerRow = 0;
};

TBenchRows& Rows(int pCount)
{
  static std::unique_ptr<TBenchRows> sRows;
  if (!sRows || sRows->List->GetCount() != pCount)
    sRows = std::make_unique<TBenchRows>(pCount);
  return *sRows;
}

// A list presenter over the rows, with or without its view.
struct TBenchList
{
  // pViewModel: the rows' view model (a plain one of values when nil).
  TBenchList(TBenchRows& pRows, bool pWithView, Ref<IViewModelProvider<IHierarchicalElement>> pViewModel = nullptr)
      : ViewModel(pViewModel ? std::move(pViewModel)
                             : Ref<IViewModelProvider<IHierarchicalElement>>(
                                   Make<TValueViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(pRows.List))))
      , Presenter(Make<TCountingListPresenter>(nullptr, nullptr, ViewModel, ListTest::NewPresenterID(), nullptr))
  {
    Presenter->SetNoSortDelay(true);
    if (pWithView) {
      View = std::make_unique<TListPresenterView>(Ref<IListPresenterCells>(Presenter));
      View->resize(1920, 1080);
      View->show();
      Paint();
    }
    Rows = pRows.List;
  }
  ~TBenchList()
  {
    View.reset();
    Presenter->Dispose();
  }
  void Fill()
  {
    if (!Filled) {
      Presenter->SetResultList(Ref<ISimpleList<Ref<IHierarchicalObject>>>(Rows));
      Filled = true;
    } else
      Presenter->FillList();
  }
  // The view's layout and one paint of what it shows.
  void Paint()
  {
    if (!View)
      return;
    QCoreApplication::processEvents();
    View->viewport()->repaint();
  }
  int SizeColumn() const { return static_cast<int>(Presenter->GetView()->HeaderColumns().indexOf(Own(vt_Size))); }

  Ref<IViewModelProvider<IHierarchicalElement>> ViewModel;
  Ref<TCountingListPresenter> Presenter;
  std::unique_ptr<TListPresenterView> View;
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Rows;
  bool Filled = false;
};

void FillCase(benchmark::State& pState, bool pWithView)
{
  TBenchRows& lRows = Rows(static_cast<int>(pState.range(0)));
  TBenchList lList(lRows, pWithView);
  for (auto _ : pState) {
    lList.Fill();
    lList.Paint();
  }
  // What the view and its model hold, then what the presenter's tree holds.
  const double lCount = static_cast<double>(pState.range(0));
  const int64_t lFilled = HeapBytesInUse();
  lList.View.reset();
  const int64_t lWithoutView = HeapBytesInUse();
  lList.Presenter->GetView()->Clear();
  pState.counters["RowBytes"] = lRows.BytesPerRow;
  pState.counters["TreeBytes"] = static_cast<double>(lWithoutView - HeapBytesInUse()) / lCount;
  if (pWithView)
    pState.counters["ViewBytes"] = static_cast<double>(lFilled - lWithoutView) / lCount;
  pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}

void SortCase(benchmark::State& pState, bool pWithView)
{
  TBenchRows& lRows = Rows(static_cast<int>(pState.range(0)));
  TBenchList lList(lRows, pWithView);
  lList.Fill();
  lList.Paint();
  const int lSize = lList.SizeColumn();
  for (auto _ : pState) {
    lList.Presenter->HeaderClick(lSize);
    if (lList.View)
      lList.View->SyncSortIndicator();
    lList.Paint();
  }
  pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}

void ListScroll(benchmark::State& pState)
{
  TBenchRows& lRows = Rows(static_cast<int>(pState.range(0)));
  TBenchList lList(lRows, true);
  lList.Fill();
  lList.Presenter->HeaderClick(lList.SizeColumn());
  lList.View->SyncSortIndicator();
  lList.Paint();
  QScrollBar* lBar = lList.View->verticalScrollBar();
  std::vector<double> lStepsMs;
  constexpr int cPages = 200;
  constexpr int cJumps = 200;
  for (auto _ : pState) {
    lBar->setValue(lBar->minimum());
    lList.Paint();
    const auto lStep = [&](int pValue) {
      QElapsedTimer lTimer;
      lTimer.start();
      lBar->setValue(pValue);
      lList.Paint();
      lStepsMs.push_back(static_cast<double>(lTimer.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < cPages; ++i)
      lStep(std::min(lBar->maximum(), lBar->value() + lBar->pageStep()));
    // Spread places in an order that jumps back and forth, as a dragged bar does.
    for (int i = 0; i < cJumps; ++i)
      lStep(static_cast<int>(static_cast<int64_t>(lBar->maximum()) * ((i * 37) % cJumps) / cJumps));
  }
  std::sort(lStepsMs.begin(), lStepsMs.end());
  if (!lStepsMs.empty()) {
    pState.counters["StepP99Ms"] = lStepsMs[std::min(lStepsMs.size() - 1, (lStepsMs.size() * 99 + 99) / 100 - 1)];
    pState.counters["StepMaxMs"] = lStepsMs.back();
  }
  pState.SetItemsProcessed(pState.iterations() * (cPages + cJumps));
}

void HeadlessListSortTies(benchmark::State& pState)
{
  constexpr int cSizes = 4;
  TBenchRows lRows(static_cast<int>(pState.range(0)), cSizes);
  TBenchList lList(lRows, false,
                   Ref<IViewModelProvider<IHierarchicalElement>>(
                       Make<TRowsViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lRows.List))));
  lList.Fill();
  const int lSize = lList.SizeColumn();
  for (auto _ : pState)
    lList.Presenter->HeaderClick(lSize);
  pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}

void ListFill(benchmark::State& pState)
{
  FillCase(pState, true);
}
void HeadlessListFill(benchmark::State& pState)
{
  FillCase(pState, false);
}
void ListSort(benchmark::State& pState)
{
  SortCase(pState, true);
}
void HeadlessListSort(benchmark::State& pState)
{
  SortCase(pState, false);
}

} // namespace

BENCHMARK(HeadlessListFill)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ListFill)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HeadlessListSort)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HeadlessListSortTies)->Arg(12500)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListSort)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ListScroll)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication lApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
