// The chart presenter base: when an update, a status refresh or an element notification
// redraws the chart, what a hidden view draws, and the sizes of picture exports.
#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/charts/Qiv.Presenter.Charts.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// A chart presenter that records its redraws (the element shown at each) and its option
// refreshes.
class TRecordingChartPresenter : public TChartBasePresenter
{
public:
  TRecordingChartPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager, const TPresenterID& pId,
                           const Ref<IPresenterDelayQueue>& pQueue)
      : TChartBasePresenter(pManager, pId)
  {
    // Merged updates go to the test's queue, so they stay pending until a test calls Drain.
    SetDelayQueue(pQueue);
  }

  void ResetColors() override {}
  bool ExportToFile(const TExportOptions&) override { return false; }

  using TChartBasePresenter::DoUpdateElement;
  using TChartBasePresenter::UpdateStatus;

  // Pointers for comparison only: they hold no reference to the element, so compare them with Id()
  // and don't call through them.
  QList<IInterface*> Redraws; // the element shown at each redraw (nil: none)
  QList<bool> KeptSelection;  // KeepSelection at each redraw
  int OptionRefreshes = 0;
  std::function<void()> OnRedraw; // runs inside the redraw

protected:
  void _UpdateChartInternal() override
  {
    // ObjectIdentity gives one pointer per object whichever interface it is reached through, so
    // this entry can equal Id(fX).
    Redraws.append(ObjectIdentity(GetCurrentHierarchicalObject().get()));
    KeptSelection.append(KeepSelection());
    // Runs after the redraw is recorded, so a redraw nested in the hook would show up as a further
    // entry.
    if (OnRedraw)
      OnRedraw();
  }
  void RefreshChartOptions() override { ++OptionRefreshes; }
};

// The presenter, its registration and the view's visible set must use the same id, or SetVisible
// would switch some other presenter.
const TPresenterID cChartId = PresenterIDPieChart;

class ChartBasePresenterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The visible set starts empty. Tests that drive fChart directly leave it so; those that go
    // through the manager's Refresh have to add cChartId first.
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fQueue = Make<TManualDelayQueue>();
    fRoot = Make<TTestRoot>(QStringLiteral("/data"));
    fX = fRoot->Folder()->Add(QStringLiteral("x"));
    fY = fRoot->Folder()->Add(QStringLiteral("y"));
    fChart = Make<TRecordingChartPresenter>(fManager, cChartId, fQueue);
    fManager->RegisterPresenter(cChartId, fChart, true);
  }
  void TearDown() override
  {
    // The manager is disposed while the root and its elements still exist.
    fManager->Dispose();
    fRoot->Dispose();
  }
  static Ref<IHierarchicalElement> E(const Ref<TTestElement>& pElement)
  {
    return Ref<IHierarchicalElement>(pElement.get());
  }
  static IInterface* Id(const Ref<TTestElement>& pElement) { return ObjectIdentity(pElement.get()); }
  // A change of pElement as the root notifies it, merged and delivered by the delay queue.
  void NotifyChanged(const Ref<TTestElement>& pElement)
  {
    // The notification is only queued here; Drain then runs it on the test's thread, whatever its
    // delay.
    fChart->UpdateElement(Ref<IHierarchicalObject>(pElement.get()), tvoChanged);
    fQueue->Drain();
  }

  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TManualDelayQueue> fQueue;
  // Declared before the elements and so released after them, as they keep only an uncounted
  // pointer to their root.
  Ref<TTestRoot> fRoot;
  Ref<TTestElement> fX, fY;
  Ref<TRecordingChartPresenter> fChart;
};

} // namespace

TEST_F(ChartBasePresenterTest, UpdatesRedrawAboveRepaintAndRefreshOptionsOfSomethingShownAtRepaint)
{
  const struct
  {
    TUpdateLevel Level;
    bool WithElement;
    int Redraws;
    int OptionRefreshes;
  } lCases[] = {{ualRepaint, false, 0, 0}, {ualRepaint, true, 0, 1}, {ualQuick, false, 1, 0},
                {ualQuick, true, 1, 0},    {ualFull, false, 1, 0},   {ualConfigChanged, true, 1, 0}};
  for (const auto& lCase : lCases) {
    // Identifies the failing row: a level with ordinal 2 and an element would read 21.
    SCOPED_TRACE(int(lCase.Level) * 10 + lCase.WithElement);
    // All rows share one chart, so the records are reset to make the counts those of a single
    // Update.
    fChart->Redraws.clear();
    fChart->OptionRefreshes = 0;
    fChart->Update(lCase.WithElement ? E(fX) : nullptr, lCase.Level);
    EXPECT_EQ(fChart->Redraws.size(), lCase.Redraws);
    EXPECT_EQ(fChart->OptionRefreshes, lCase.OptionRefreshes);
  }
}

TEST_F(ChartBasePresenterTest, AnUpdateOfTheElementShownKeepsTheSelection)
{
  fChart->Update(E(fX), ualFull);
  fChart->Update(E(fX), ualFull);
  fChart->Update(E(fY), ualFull);
  // The first redraw has no earlier element to match, the second shows x again, the third changes
  // from x to y.
  EXPECT_EQ(fChart->KeptSelection, (QList<bool>{false, true, false}));
  EXPECT_EQ(fChart->Redraws, (QList<IInterface*>{Id(fX), Id(fX), Id(fY)}));
}

TEST_F(ChartBasePresenterTest, AHiddenViewDoesNotDrawItsElementAndDrawsItWhenShown)
{
  fView->SetVisible(cChartId, false);
  fManager->SetCurrentHierarchicalObject(E(fX));
  fManager->Refresh(ualFull);
  // The hidden chart shows nothing, and the model's changes do not draw it.
  NotifyChanged(fX);
  fChart->UpdateStatus(ualFull);
  // Tests for x rather than for an empty list, because a redraw with nothing shown records nil and
  // is allowed while hidden.
  EXPECT_FALSE(fChart->Redraws.contains(Id(fX)));
  EXPECT_EQ(fChart->GetCurrentHierarchicalObject(), nullptr);
  // Shown, it draws the current element, and then follows its changes.
  fView->SetVisible(cChartId, true);
  // Drops nil entries the hidden phase may have left, so the exact lists below start at the
  // showing.
  fChart->Redraws.clear();
  // SetVisible only edits the view's set and notifies nobody; this refresh is what brings the
  // chart its element.
  fManager->Refresh(ualFull);
  EXPECT_EQ(fChart->Redraws, QList<IInterface*>{Id(fX)});
  NotifyChanged(fX);
  EXPECT_EQ(fChart->Redraws, (QList<IInterface*>{Id(fX), Id(fX)}));
  EXPECT_EQ(fChart->KeptSelection.back(), true);
}

TEST_F(ChartBasePresenterTest, StatusRefreshesOfAScanningRootRedrawOnlyAtFull)
{
  // The chart needs an element, since the scan state switched below belongs to that element's
  // root.
  fChart->Update(E(fX), ualFull);
  const struct
  {
    bool Scanning;
    TUpdateLevel Level;
    bool Redraws;
  } lCases[] = {{false, ualRepaint, true},
                {false, ualQuick, true},
                {true, ualQuick, false},
                {true, ualConfigChanged, false},
                {true, ualFull, true}};
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Level) * 10 + lCase.Scanning);
    // The state is set for each row, so a row does not depend on the one before it.
    if (lCase.Scanning)
      fRoot->StartScan(TQivFileTime{});
    else
      fRoot->FinishScan();
    fChart->Redraws.clear();
    fChart->UpdateStatus(lCase.Level);
    EXPECT_EQ(fChart->Redraws.size(), lCase.Redraws ? 1 : 0);
  }
  fRoot->FinishScan();
}

TEST_F(ChartBasePresenterTest, AStatusRefreshDuringARedrawIsCoveredByTheRunningOne)
{
  fChart->Update(E(fX), ualFull);
  fChart->Redraws.clear();
  int lNested = 0;
  fChart->OnRedraw = [&] {
    // Only the first redraw nests a refresh. If that one did redraw, the count would be 2 instead
    // of the recursion running on without end.
    if (lNested++ == 0)
      fChart->UpdateStatus(ualFull);
  };
  fChart->UpdateStatus(ualFull);
  EXPECT_EQ(fChart->Redraws.size(), 1);
  // The count is given back: the next refresh redraws again.
  fChart->UpdateStatus(ualFull);
  // One redraw from before plus one now; lNested is already 1, so the hook stays quiet this time.
  EXPECT_EQ(fChart->Redraws.size(), 2);
}

TEST_F(ChartBasePresenterTest, FinishedNotificationsOfOtherElementsAreDropped)
{
  fChart->Update(E(fX), ualFull);
  fChart->DoUpdateElement(E(fY), tvoFinished);
  // Also shows that the direct Update above queued nothing.
  EXPECT_TRUE(fQueue->Delays().isEmpty());
  fChart->DoUpdateElement(E(fX), tvoFinished);
  EXPECT_EQ(fQueue->Delays().size(), 1);
  // Nothing shown: nothing passes.
  fChart->Update(nullptr, ualFull);
  // Empties the queue of x's pending entry, so the last check sees only what tvoChanged adds.
  fQueue->Drain();
  fChart->DoUpdateElement(E(fX), tvoChanged);
  EXPECT_TRUE(fQueue->Delays().isEmpty());
}

TEST_F(ChartBasePresenterTest, ADisposedPresenterDrawsNoMore)
{
  fChart->Update(E(fX), ualFull);
  // Cleared before Dispose, so a redraw caused by disposing would fail the test too.
  fChart->Redraws.clear();
  fChart->Dispose();
  fChart->UpdateChart();
  EXPECT_TRUE(fChart->Redraws.isEmpty());
}

TEST_F(ChartBasePresenterTest, ExportSizesFollowTheAskedSizesTheAspectRatioAndTheMinimums)
{
  // A single asked side gives the other at 4:3, rounded up: height 601 gives 601 * 4 / 3 = 801.33,
  // so 802. Two asked sides are taken as they are (1000 x 50). With none asked, the passed 300 x
  // 200 applies, or 800 x 800 when unattended. Minimums then raise each side by itself, ignoring
  // the ratio: width 500 gives 500 x 375, which becomes 900 x 1000.
  const struct
  {
    int Width, Height, MinWidth, MinHeight;
    bool Unattended;
    QSize Expected;
  } lCases[] = {
      {-1, -1, -1, -1, false, QSize(300, 200)},   {1000, -1, -1, -1, false, QSize(1000, 750)},
      {-1, 600, -1, -1, false, QSize(800, 600)},  {-1, -1, -1, -1, true, QSize(800, 800)},
      {-1, 601, -1, -1, false, QSize(802, 601)},  {500, -1, 900, 1000, false, QSize(900, 1000)},
      {-1, -1, 400, 250, false, QSize(400, 250)}, {1000, 50, -1, -1, true, QSize(1000, 50)},
  };
  // The run mode is static and outlives this test, so it is put back at the end; the EXPECT in the
  // loop does not return early and skip that.
  const bool lWasUnattended = TRunMode::Unattended();
  for (const auto& lCase : lCases) {
    TExportOptions lOptions;
    lOptions.ImageWidth = lCase.Width;
    lOptions.ImageHeight = lCase.Height;
    lOptions.MinImageWidth = lCase.MinWidth;
    lOptions.MinImageHeight = lCase.MinHeight;
    TRunMode::SetUnattended(lCase.Unattended);
    EXPECT_EQ(fChart->GetExportImageSize(lOptions, QSize(300, 200)), lCase.Expected)
        << lCase.Width << " x " << lCase.Height << " min " << lCase.MinWidth << " x " << lCase.MinHeight;
  }
  TRunMode::SetUnattended(lWasUnattended);
}

TEST_F(ChartBasePresenterTest, TheViewTypeCaptionNamesTheSettingsColumn)
{
  TSettingsScope lSettings(
      [](TModelSettings& pSettings) { pSettings.ViewMode = TViewTypeHelper::ToMetaData(vt_Size); });
  EXPECT_EQ(fChart->GetViewTypeCaption(), QStringLiteral("Size"));
  // Apply copies the settings now in force and changes the copy, so the chart has to read the new
  // snapshot to answer the second caption.
  lSettings.Apply([](TModelSettings& pSettings) { pSettings.ViewMode = TViewTypeHelper::ToMetaData(vt_Allocated); });
  EXPECT_EQ(fChart->GetViewTypeCaption(), QStringLiteral("Allocated"));
  EXPECT_EQ(fChart->GetChartTitle(), QString());
}
