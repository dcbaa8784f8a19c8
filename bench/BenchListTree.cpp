// The rows of a list as a window's model and the presenters reach them. A flat list keeps
// all its rows on one level.
// - ListTreeWalk: every row in tree order with its place among its siblings (what a model's
//   index and parent answer); a million rows must cost about a hundred times ten thousand.
// - ListTreeContains: whether the tree still holds a node, asked of 1,000 rows spread over
//   the list; the same per question for a million rows as for ten thousand.
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void AddFlatRows(TListTree& pTree, int pRows)
{
  for (int i = 0; i < pRows; ++i)
    pTree.AddChild(nullptr, nullptr);
}

void ListTreeWalk(benchmark::State& pState)
{
  const auto lRows = static_cast<int>(pState.range(0));
  TListTree lTree;
  AddFlatRows(lTree, lRows);
  for (auto _ : pState) {
    int64_t lSum = 0;
    for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode))
      lSum += lTree.IndexOf(lNode);
    benchmark::DoNotOptimize(lSum);
  }
  pState.SetItemsProcessed(pState.iterations() * lRows);
}

void ListTreeContains(benchmark::State& pState)
{
  constexpr int cAsked = 1000;
  const auto lRows = static_cast<int>(pState.range(0));
  TListTree lTree;
  AddFlatRows(lTree, lRows);
  std::vector<PVirtualNode> lAsked;
  for (int i = 0; i < cAsked; ++i)
    lAsked.push_back(lTree.RootNode(static_cast<int>(static_cast<int64_t>(i) * lRows / cAsked)));
  // The first question may prepare what later ones read: not part of the measurement.
  benchmark::DoNotOptimize(lTree.Contains(lAsked.front()));
  for (auto _ : pState) {
    int lHeld = 0;
    for (PVirtualNode lNode : lAsked)
      lHeld += lTree.Contains(lNode) ? 1 : 0;
    benchmark::DoNotOptimize(lHeld);
  }
  pState.SetItemsProcessed(pState.iterations() * cAsked);
}

} // namespace

BENCHMARK(ListTreeWalk)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListTreeContains)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
