// The treemap work item on the shape of
//   scripts/make-tree DEST --files 1000000 --dirs 100000 --seed 7
// at 1920 x 1080: the layout alone (TreemapLayout) against a plain recursive squarify of the
// same tree without padding, cancellation or painting (PlainSquarify), the layout with the
// cushion paint (TreemapCushion) and with the standard paint (TreemapFlat), one hit test
// on the laid-out tree (TreemapHitTest), and the control's main-thread share once the cushion
// item has completed (TreemapMainThread: the picture taken over, blitted, the hover frame
// found and drawn). Files are coloured by extension, as the extension
// colours of the program give them.
//
// Run: bench_treemap [--benchmark_filter=...]; KORVALIN_TREE_FILES / KORVALIN_TREE_DIRS
// change the shape.
#include "bench/BenchTreeShape.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "model/Qiv.AssocSizeArray.h"
#include "treemap/Qiv.Treemap.Worker.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <vector>

namespace {
// Folder i has the element id i + 1; file j of the tree the id cFileIdBase + j.
constexpr TTreemapElementID cFileIdBase = TTreemapElementID(1) << 40;
const QSize cBenchTreemapSize(1920, 1080);

// A folder of the tree, addressed by its index in TTreemapShape::Folders. Its files aren't listed
// one by one: they are the FileCount entries from FirstFile on.
struct TTreemapShapeFolder
{
  std::vector<int> Folders;
  int64_t FirstFile = 0; // index into TTreemapShape::Files
  // While Shape() distributes the files, this is also the fill position within the folder's range.
  int FileCount = 0;
  // The bytes of the files in this folder and in its sub-folders at any depth.
  int64_t Size = 0;
  // The root keeps -1, which ends the walk up the ancestors.
  int Parent = -1;
};

struct TTreemapShapeFile
{
  int64_t Size;
  TColor Color;
};

struct TTreemapShape
{
  std::vector<TTreemapShapeFolder> Folders;
  std::vector<TTreemapShapeFile> Files;
};

// An unset or empty variable gives pDefault; text that is no number gives 0, as toInt does.
int TreemapEnvOr(const char* pName, int pDefault)
{
  const QByteArray lValue = qgetenv(pName);
  return lValue.isEmpty() ? pDefault : lValue.toInt();
}

// Builds the tree on the first call and answers the same object afterwards, so the benchmarks call
// it before their timed loops and lambdas may keep references into it.
const TTreemapShape& Shape()
{
  static const TTreemapShape lShape = [] {
    // A file as the listing reports it, kept with its folder until all counts are known and the
    // files can be grouped.
    struct TPending
    {
      int Parent;
      int64_t Size;
      TColor Color;
    };
    TTreemapShape lResult;
    std::vector<TPending> lFiles;
    QHash<QByteArray, TColor> lColors;
    // The root is folder 0 and has to exist before the listing starts, because the callbacks use
    // the parent's index at once.
    lResult.Folders.emplace_back();
    ReadMakeTreeListing(
        TreemapEnvOr("KORVALIN_TREE_FILES", 1000000), TreemapEnvOr("KORVALIN_TREE_DIRS", 100000), 7,
        [&](int pParent) {
          // The size before emplace_back is the index of the new folder. The parent is looked up
          // by index each time, as growing the vector moves its elements.
          lResult.Folders[size_t(pParent)].Folders.push_back(int(lResult.Folders.size()));
          lResult.Folders.emplace_back();
          lResult.Folders.back().Parent = pParent;
        },
        [&](int pParent, const char* pExtension, int64_t pSize) {
          const QByteArray lKey(pExtension);
          auto lColor = lColors.constFind(lKey);
          // The colour is worked out once per distinct extension. "txt" is looked up as ".txt",
          // and "-" as the empty key.
          if (lColor == lColors.cend())
            lColor = lColors.insert(lKey, TCustomAssocSizeArray::GetColorForKey(
                                              lKey == "-" ? QString() : u'.' + QString::fromLatin1(lKey)));
          lFiles.push_back({pParent, pSize, *lColor});
        });
    // The files of a folder side by side, in the order make-tree makes them.
    std::vector<int> lCounts(lResult.Folders.size());
    for (const TPending& lFile : lFiles)
      ++lCounts[size_t(lFile.Parent)];
    // Running sums turn the counts into start positions: counts of 2, 0 and 3 give FirstFile 0, 2
    // and 2, so an empty folder shares its start with the next one.
    int64_t lNext = 0;
    for (size_t i = 0; i < lResult.Folders.size(); ++i) {
      lResult.Folders[i].FirstFile = lNext;
      lNext += lCounts[i];
    }
    lResult.Files.resize(lFiles.size());
    for (const TPending& lFile : lFiles) {
      TTreemapShapeFolder& lFolder = lResult.Folders[size_t(lFile.Parent)];
      // FileCount is used as the offset and then raised, so it ends at the folder's count and
      // files keep their listing order within a folder.
      lResult.Files[size_t(lFolder.FirstFile + lFolder.FileCount++)] = {lFile.Size, lFile.Color};
      // Each file's size goes to its folder and every ancestor, so a folder's Size is complete
      // without a second pass over the tree.
      for (int lAt = lFile.Parent; lAt >= 0; lAt = lResult.Folders[size_t(lAt)].Parent)
        lResult.Folders[size_t(lAt)].Size += lFile.Size;
    }
    return lResult;
  }();
  return lShape;
}

// Answers the work item's questions about children straight from the shared shape. The lambdas
// hold a reference to it, which stays valid after this function returns because the shape is
// static.
void AttachShape(TTreemapWorkItem& pItem)
{
  const TTreemapShape& lShape = Shape();
  pItem.OnGetChildCount = [&lShape](TTreemapElementID pParentID, ITreeMapWorkItem&, int& pCount) {
    pCount = 0;
    // Only folder ids have children; 0 and the file ids answer a count of 0.
    if (pParentID >= 1 && pParentID < cFileIdBase) {
      const TTreemapShapeFolder& lFolder = lShape.Folders[size_t(pParentID - 1)];
      pCount = int(lFolder.Folders.size()) + lFolder.FileCount;
    }
  };
  pItem.OnGetChildData = [&lShape](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                                   TTreemapItem& pData) {
    // Parent 0 stands above the tree: its child data is the root folder, with id 1.
    if (pParentID == 0) {
      pData.ID = 1;
      pData.Caption = u"tree"_qs;
      pData.Value = lShape.Folders[0].Size;
      pData.HasChildren = true;
      return;
    }
    const TTreemapShapeFolder& lFolder = lShape.Folders[size_t(pParentID - 1)];
    // Child indexes run over the sub-folders first and then the files, matching the count given
    // above.
    if (size_t(pIndex) < lFolder.Folders.size()) {
      const int lChild = lFolder.Folders[size_t(pIndex)];
      const TTreemapShapeFolder& lSub = lShape.Folders[size_t(lChild)];
      pData.ID = lChild + 1;
      pData.Caption = QStringLiteral("d%1").arg(qlonglong(lChild), 5, 10, QChar(u'0'));
      pData.Value = lSub.Size;
      pData.HasChildren = !lSub.Folders.empty() || lSub.FileCount > 0;
      return;
    }
    // With 2 sub-folders and FirstFile 40, index 3 is file 40 + (3 - 2) = 41, captioned
    // "f0000041".
    const int64_t lFile = lFolder.FirstFile + (pIndex - int64_t(lFolder.Folders.size()));
    pData.ID = cFileIdBase + lFile;
    pData.Caption = QStringLiteral("f%1").arg(qlonglong(lFile), 7, 10, QChar(u'0'));
    pData.Value = lShape.Files[size_t(lFile)].Size;
    pData.Color = lShape.Files[size_t(lFile)].Color;
  };
}

// As the control configures its work items: its default flags and geometry.
Ref<TTreemapWorkItem> MakeBenchItem(TPaintAlgorithm pAlgorithm, bool pPainting)
{
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  AttachShape(*lItem);
  lItem->SetFlags(TTreemapFlags{tmfShowRoot, tmfShowLeafCaptions, tmfShowNonLeafCaptions, tmfHighlightCellBorders,
                                tmfParents, tmfShowLeafs, tmfKeepOrientation});
  lItem->SetPaintAlgorithm(pAlgorithm);
  // Only the two cushion algorithms get the cushion palette; the others keep the colours the item
  // starts with.
  if (pAlgorithm == paCushion || pAlgorithm == paCushionPhong)
    lItem->SetColors(TreemapCushionPalette());
  // The zoom rectangle equals the client rectangle, so the whole tree is laid out at its plain
  // size.
  lItem->SetZoomRect(QRect(QPoint(0, 0), cBenchTreemapSize));
  lItem->SetClientRect(QRect(QPoint(0, 0), cBenchTreemapSize));
  lItem->SetPaintingEnabled(pPainting);
  return lItem;
}

// Counts the element itself and, recursively, the children with a positive width and height. A
// child without area is left out together with all that is below it.
int64_t CountCells(const TSortArrayElement& pElement)
{
  int64_t lCount = 1;
  for (const TSortArrayElement& lChild : pElement.Children)
    if (lChild.Width > 0 && lChild.Height > 0)
      lCount += CountCells(lChild);
  return lCount;
}

// Times making an item and running it on the calling thread. A new item per iteration means no
// result of an earlier run is reused.
void RunBenchItem(benchmark::State& pState, TPaintAlgorithm pAlgorithm, bool pPainting)
{
  // Builds the tree ahead of the loop; otherwise the first iteration would pay for it.
  Shape();
  int64_t lCells = 0;
  for (auto _ : pState) {
    Ref<TTreemapWorkItem> lItem = MakeBenchItem(pAlgorithm, pPainting);
    lItem->DoWork();
    // Counting the cells and releasing the item happen with the clock stopped, so neither is part
    // of the figure.
    pState.PauseTiming();
    lCells = CountCells(lItem->CachedElementsRoot());
    lItem = nullptr;
    pState.ResumeTiming();
  }
  pState.counters["cells"] = benchmark::Counter(double(lCells));
}

void TreemapLayout(benchmark::State& pState)
{
  RunBenchItem(pState, paStandard, false);
}

void TreemapCushion(benchmark::State& pState)
{
  RunBenchItem(pState, paCushion, true);
}

void TreemapFlat(benchmark::State& pState)
{
  RunBenchItem(pState, paStandard, true);
}

// The textbook squarify: children largest first, rows closed when the worst aspect ratio
// grows, each child of a folder descended into while its rectangle holds a pixel.
struct TPlainCell
{
  int64_t Size;
  int Folder; // -1 for a file
  float X, Y, W, H;
};

// The cells placed in one pass: the recursion adds to it and the benchmark sets it back to 0
// before each pass.
int64_t gPlainCells = 0;

// Lays out one folder in the given rectangle and recurses into its sub-folders. The sizes are
// scaled so that together they fill the rectangle's area, and every row uses up a strip of what is
// left.
void PlainSquarify(const TTreemapShape& pShape, int pFolder, float pX, float pY, float pW, float pH)
{
  const TTreemapShapeFolder& lFolder = pShape.Folders[size_t(pFolder)];
  std::vector<TPlainCell> lCells;
  lCells.reserve(lFolder.Folders.size() + size_t(lFolder.FileCount));
  for (int lChild : lFolder.Folders)
    lCells.push_back({pShape.Folders[size_t(lChild)].Size, lChild, 0, 0, 0, 0});
  for (int i = 0; i < lFolder.FileCount; ++i)
    lCells.push_back({pShape.Files[size_t(lFolder.FirstFile + i)].Size, -1, 0, 0, 0, 0});
  // The row test relies on this order: the first cell of a row is its largest and the last one
  // added its smallest.
  std::sort(lCells.begin(), lCells.end(), [](const TPlainCell& pA, const TPlainCell& pB) { return pA.Size > pB.Size; });
  double lTotal = 0;
  for (const TPlainCell& lCell : lCells)
    lTotal += double(lCell.Size);
  // Stops before the division: a folder holding only empty files has a total of 0.
  if (lTotal <= 0 || pW <= 0 || pH <= 0)
    return;
  const double lScale = double(pW) * pH / lTotal;
  size_t lStart = 0;
  float lX = pX, lY = pY, lW = pW, lH = pH;
  while (lStart < lCells.size() && lW > 0 && lH > 0) {
    const double lSide = std::min(lW, lH);
    // Starting at DBL_MAX lets the first cell of a row pass, so a row holds at least one cell and
    // the outer loop moves on.
    double lRowArea = 0, lWorst = DBL_MAX;
    size_t lEnd = lStart;
    while (lEnd < lCells.size()) {
      const double lArea = lRowArea + lCells[lEnd].Size * lScale;
      const double lLargest = lCells[lStart].Size * lScale, lSmallest = lCells[lEnd].Size * lScale;
      // Sizes 6, 6, 4, 3, 2, 2, 1 in a 6 x 4 rectangle have scale 1 and side 4. The worst ratio is
      // 2.67 with the first cell, 1.5 with two and 4 with three, so the row closes after two
      // cells, 3 wide and 2 high each.
      const double lWorstNew = lSmallest <= 0 ? DBL_MAX
                                              : std::max(lSide * lSide * lLargest / (lArea * lArea),
                                                         lArea * lArea / (lSide * lSide * lSmallest));
      if (lWorstNew > lWorst)
        break;
      lWorst = lWorstNew;
      lRowArea = lArea;
      ++lEnd;
    }
    // Cells of size 0 sort last and form a row without area. They are neither placed nor counted,
    // and the division by the thickness below is not reached.
    if (lRowArea <= 0)
      break;
    const bool lAlongWidth = lW >= lH; // the row is a column on the left
    const float lThickness = float(lRowArea / lSide);
    float lOffset = 0;
    for (size_t i = lStart; i < lEnd; ++i) {
      TPlainCell& lCell = lCells[i];
      const float lLength = float(lCell.Size * lScale / lThickness);
      if (lAlongWidth)
        lCell.X = lX, lCell.Y = lY + lOffset, lCell.W = lThickness, lCell.H = lLength;
      else
        lCell.X = lX + lOffset, lCell.Y = lY, lCell.W = lLength, lCell.H = lThickness;
      lOffset += lLength;
      ++gPlainCells;
      // Folders under one square pixel are counted but not descended into, which bounds the
      // recursion on large trees.
      if (lCell.Folder >= 0 && lCell.W * lCell.H >= 1)
        PlainSquarify(pShape, lCell.Folder, lCell.X, lCell.Y, lCell.W, lCell.H);
    }
    // The finished row is cut off the remaining rectangle, and the next row again runs along its
    // shorter side.
    if (lAlongWidth)
      lX += lThickness, lW -= lThickness;
    else
      lY += lThickness, lH -= lThickness;
    lStart = lEnd;
  }
}

void PlainSquarifyReference(benchmark::State& pState)
{
  const TTreemapShape& lShape = Shape();
  for (auto _ : pState) {
    gPlainCells = 0;
    PlainSquarify(lShape, 0, 0, 0, float(cBenchTreemapSize.width()), float(cBenchTreemapSize.height()));
  }
  pState.counters["cells"] = benchmark::Counter(double(gPlainCells));
}

void TreemapHitTest(benchmark::State& pState)
{
  Shape();
  // Painting stays off because the loop needs only the laid-out elements.
  Ref<TTreemapWorkItem> lItem = MakeBenchItem(paCushion, false);
  lItem->DoWork();
  const TSortArrayElement lRoot = lItem->CachedElementsRoot();
  uint32_t lStep = 0;
  int64_t lFound = 0;
  for (auto _ : pState) {
    // points spread over the map, a different one each time
    lStep = lStep * 1664525u + 1013904223u;
    // The first step gives 1013904223, hence the point (223, 350). The moduli repeat
    // cBenchTreemapSize and have to change with it.
    const QPoint lPoint(int(lStep % 1920u), int((lStep >> 16) % 1080u));
    THintData lHint;
    lHint.Initialize();
    lHint.TreemapItem = lRoot.Data;
    lItem->CalculateHint(lRoot, QRect(QPoint(0, 0), cBenchTreemapSize), lPoint, lHint);
    lFound += lHint.Layer;
    benchmark::DoNotOptimize(lHint);
  }
  // The layers found are summed and divided by the iterations, so the counter shows the average
  // layer per hit.
  pState.counters["layer"] = benchmark::Counter(double(lFound), benchmark::Counter::kAvgIterations);
}
void TreemapMainThread(benchmark::State& pState)
{
  Shape();
  Ref<TTreemapWorkItem> lItem = MakeBenchItem(paCushion, true);
  lItem->SetLogicalTime(1);
  lItem->DoWork();
  // This copy outlives the take-over, so each iteration can hand the item the same elements again
  // without repeating the layout.
  const TSortArrayElement lRoot = lItem->CachedElementsRoot();
  QImage lScreen(cBenchTreemapSize, QImage::Format_ARGB32_Premultiplied);
  const QPoint lPoint(cBenchTreemapSize.width() / 3, cBenchTreemapSize.height() / 3);
  for (auto _ : pState) {
    pState.PauseTiming();
    // A new chart per iteration, set up with the clock stopped, has taken over no picture yet.
    auto lChart = std::make_unique<TTreemapChart>();
    lChart->SetPaintAlgorithm(paCushion);
    lChart->resize(cBenchTreemapSize);
    lItem->SetCachedElementsRoot(lRoot); // the take-over moves it out
    pState.ResumeTiming();
    // The order matters: the hover search needs the elements taken over here, and render draws the
    // frame that search found.
    lChart->WorkItemDone(Ref<IWorkItem>(lItem));
    lChart->TrackHover(lPoint);
    lChart->render(&lScreen);
    pState.PauseTiming();
    if (lChart->HoverRect().isEmpty())
      pState.SkipWithError("no cell under the pointer");
    // Destroyed before the clock resumes, so tearing down the widget is not timed.
    lChart.reset();
    pState.ResumeTiming();
  }
}
} // namespace

BENCHMARK(TreemapLayout)->Unit(benchmark::kMillisecond)->MinTime(2);
// Reported under the name of the recursive function, which the benchmark function itself cannot
// share.
BENCHMARK(PlainSquarifyReference)->Name("PlainSquarify")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(TreemapCushion)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(TreemapFlat)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(TreemapHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreemapMainThread)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
  // Only a default: a platform named by the caller is kept. It has to be set before QApplication
  // is constructed, which reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Needed for the chart widget, and made first so that Qt takes its own options out of argc and
  // argv before the benchmark library reads the rest.
  QApplication lApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
