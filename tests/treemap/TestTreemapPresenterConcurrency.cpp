// The folder treemap presenter answering layouts that run on the pool: the pictures made
// there show the cells a layout on the main thread makes, also when each request supersedes
// the one before while it runs, and the cells a finished layout built become the presenter's.
#include "tests/treemap/TreemapHostOf.h"
#include "tests/treemap/TreemapPresenterTestSupport.h"

#include <QSignalSpy>

using namespace TreemapPresenterTestSupport;

TEST_F(TreemapPresenterTest, PicturesMadeOnThePoolShowTheSameCellsAndHandTheirCellsOver)
{
  ASSERT_FIXTURE(ScanTree());
  fSettings->SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions{tmoShowExtensions});
  fManager->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
  fPresenter->Update(fRoot->GetRootFolder(), ualRepaint); // the settings' options
  const std::map<QString, int64_t> lPainted = Cells(Paint());
  const TSortArrayElement* lA = FindCell(TreemapHostOf(fPresenter)->CachedElementsRoot(), QStringLiteral("a"));
  ASSERT_TRUE(lA);
  const std::map<QString, int64_t> lPaintedA = Cells(*lA);
  EXPECT_EQ(lPaintedA.size(), 2u); // *.txt and *.log
  TTreemapChart* lChart = TreemapHostOf(fPresenter);
  lChart->SetFlag(tmfPaintConcurrent, true);
  for (int lRun = 0; lRun < 5; ++lRun) {
    SCOPED_TRACE(lRun);
    QSignalSpy lTaken(lChart, &TTreemapChart::PictureTaken);
    QSignalSpy lEnded(lChart, &TTreemapChart::RequestEnded);
    // Each request but the last is superseded while it may still run.
    for (int lRequest = 0; lRequest <= lRun; ++lRequest) {
      lChart->RequestNewToken();
      lChart->Render();
    }
    while (lChart->CurrentLogicalTime() != lChart->LatestLogicalTime())
      ASSERT_TRUE(lTaken.wait(60000));
    while (lChart->ItemsInFlight() > 0)
      ASSERT_TRUE(lEnded.wait(60000));
    EXPECT_EQ(Cells(lChart->CachedElementsRoot()), lPainted);
    const TSortArrayElement* lPoolA = FindCell(lChart->CachedElementsRoot(), QStringLiteral("a"));
    ASSERT_TRUE(lPoolA);
    EXPECT_EQ(Cells(*lPoolA), lPaintedA);
    // The extension cells built on the pool are the presenter's now: a's two, and one in
    // each of the root's files node, b's files node and b/sub.
    int lExtensionCells = 0;
    for (const Ref<IInterface>& lElement : std::as_const(fPresenter->OwnLayoutData().AdditionalElements))
      lExtensionCells += Supports<ITreeMapElementExtension>(lElement) ? 1 : 0;
    EXPECT_EQ(lExtensionCells, 5);
  }
}
