// The thumbnail view of a list: the size steps of zooming, pictures asked only for painted
// rows and once per size, late answers of an older size dropped, Ctrl+wheel bounded, and
// the pane's switch sharing the list's rows and selection; the mode kept per presenter id
// for a new presenter, the pane's zoom steps, Ctrl+wheel over the list queued, and the
// matches of the list's highlight expression marked in the captions.
#include "expressions/Qiv.Expressions.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/ListViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace ListViewTest;

namespace {

// Keeps the requests; answers them when the test says.
class THeldThumbnailSource : public TInterfacedObject, public virtual IThumbnailSource
{
public:
  struct TRequest
  {
    QString Path;
    int Size;
    std::function<void(const QImage&)> Done;
  };
  void RequestThumbnail(const QString& pPath, int pSize, std::function<void(const QImage&)> pDone) override
  {
    Requests.append({pPath, pSize, std::move(pDone)});
  }
  static QImage Picture(int pSize)
  {
    QImage lImage(pSize, pSize, QImage::Format_ARGB32);
    lImage.fill(Qt::darkCyan);
    return lImage;
  }
  QList<TRequest> Requests;
};

// Sends a wheel turn with Ctrl to pView; whether it was taken.
bool CtrlWheel(QWidget* pView, int pDelta)
{
  QWheelEvent lEvent(QPointF(10, 10), pView->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, pDelta), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
  lEvent.ignore();
  QApplication::sendEvent(pView, &lEvent);
  return lEvent.isAccepted();
}

} // namespace

TEST(ThumbnailView, ZoomStepsBetweenTheListAndTheLargestSize)
{
  using enum TThumbnailMode;
  const std::pair<TThumbnailMode, TThumbnailMode> cIn[] = {
      {disabled, verySmall}, {verySmall, small}, {large, veryLarge}, {veryLarge, veryLarge}};
  const std::pair<TThumbnailMode, TThumbnailMode> cOut[] = {
      {veryLarge, large}, {small, verySmall}, {verySmall, disabled}, {disabled, disabled}};
  for (const auto& [lFrom, lTo] : cIn)
    EXPECT_EQ(ZoomedThumbnailMode(lFrom, true), lTo) << int(lFrom);
  for (const auto& [lFrom, lTo] : cOut)
    EXPECT_EQ(ZoomedThumbnailMode(lFrom, false), lTo) << int(lFrom);
  EXPECT_EQ(ThumbnailEdge(verySmall), 66);
  EXPECT_EQ(ThumbnailEdge(veryLarge), 194);
}

TEST(ThumbnailView, PicturesAreAskedForPaintedRowsOncePerSize)
{
  TNamedListFixture lList;
  for (int i = 0; i < 200; ++i)
    lList.Add(QStringLiteral("picture%1.png").arg(i), i);
  lList.Show();
  TListTreeModel lModel(Ref<IListPresenterCells>(lList.Presenter));
  const Ref<THeldThumbnailSource> lSource = Make<THeldThumbnailSource>();
  TListThumbnailView lView(&lModel, nullptr);
  lView.SetThumbnailSource(Ref<IThumbnailSource>(lSource));
  lView.resize(400, 300);
  lView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
  QApplication::processEvents();
  const qsizetype lAsked = lSource->Requests.size();
  EXPECT_GT(lAsked, 0);
  EXPECT_LT(lAsked, 200); // only what shows
  lView.viewport()->repaint();
  EXPECT_EQ(lSource->Requests.size(), lAsked); // once per row

  const QModelIndex lFirst = lModel.index(0, lView.modelColumn());
  EXPECT_TRUE(lView.ThumbnailOf(lFirst).isNull()); // loading
  const int lSize = lSource->Requests.at(0).Size;
  lSource->Requests.at(0).Done(THeldThumbnailSource::Picture(lSize));
  EXPECT_EQ(lView.ThumbnailOf(lFirst).size(), QSize(lSize, lSize));

  // A new size asks again; an answer of the old size that comes late is dropped.
  const auto lLate = lSource->Requests.at(1).Done;
  lView.SetThumbnailMode(TThumbnailMode::veryLarge);
  lView.viewport()->repaint();
  EXPECT_GT(lSource->Requests.size(), lAsked);
  EXPECT_GT(lSource->Requests.last().Size, lSize);
  lLate(THeldThumbnailSource::Picture(lSize));
  EXPECT_TRUE(lView.ThumbnailOf(lModel.index(1, lView.modelColumn())).isNull());
}

TEST(ThumbnailView, CtrlWheelIsBoundedAndThePaneSharesTheSelection)
{
  TNamedListFixture lList;
  lList.Add(QStringLiteral("a.txt"), 1);
  lList.Add(QStringLiteral("b.txt"), 2);
  lList.Show();
  TListPresenterPane lPane(Ref<IListPresenterCells>(lList.Presenter));
  lPane.resize(400, 300);
  lPane.show();
  EXPECT_EQ(lPane.ThumbnailView(), nullptr); // made on first use
  lPane.SetThumbnailMode(TThumbnailMode::large);
  TListThumbnailView* lThumbnails = lPane.ThumbnailView();
  ASSERT_NE(lThumbnails, nullptr);
  EXPECT_TRUE(lThumbnails->isVisible());
  EXPECT_FALSE(lPane.ListView()->isVisible());

  // Selecting a thumbnail selects the list's row and its node.
  lThumbnails->selectionModel()->select(lThumbnails->model()->index(1, lThumbnails->modelColumn()),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_TRUE(lList.Presenter->GetView()->RootNode(1)->Selected);
  EXPECT_TRUE(lPane.ListView()->selectionModel()->isRowSelected(1, QModelIndex()));

  EXPECT_TRUE(CtrlWheel(lThumbnails->viewport(), 120));
  EXPECT_EQ(lThumbnails->ThumbnailMode(), TThumbnailMode::veryLarge);
  EXPECT_FALSE(CtrlWheel(lThumbnails->viewport(), 120)); // at the largest: unhandled
  lThumbnails->SetThumbnailMode(TThumbnailMode::verySmall);
  EXPECT_FALSE(CtrlWheel(lThumbnails->viewport(), -120)); // at the smallest: unhandled
  EXPECT_EQ(lThumbnails->ThumbnailMode(), TThumbnailMode::verySmall);

  lPane.SetThumbnailMode(TThumbnailMode::disabled);
  EXPECT_TRUE(lPane.ListView()->isVisible());
  EXPECT_EQ(lPane.ThumbnailMode(), TThumbnailMode::disabled);
}

namespace {

// The program's settings for the test (nothing saved), gone afterwards.
class ThumbnailModeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  }
  void TearDown() override { fSettings = nullptr; }

  Ref<TGlobalOptions> fSettings;
};

// A list of presenter id pID with two rows.
struct TThumbnailList : TNamedListFixture
{
  explicit TThumbnailList(const TPresenterID& pID)
  {
    Presenter->Dispose();
    Presenter = Make<ListTest::TCountingListPresenter>(
        nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(ViewModel), pID, nullptr);
    Add(QStringLiteral("a.png"), 1);
    Add(QStringLiteral("b.png"), 2);
    Show();
  }
};

} // namespace

TEST_F(ThumbnailModeTest, TheModeIsKeptPerPresenterIdForANewPresenter)
{
  const TPresenterID lID = ListTest::NewPresenterID();
  {
    TThumbnailList lList(lID);
    TListPresenterPane lPane(Ref<IListPresenterCells>(lList.Presenter));
    EXPECT_EQ(lPane.ThumbnailMode(), TThumbnailMode::disabled);
    lPane.SetThumbnailMode(TThumbnailMode::small);
  }
  int32_t lStored = -1;
  ASSERT_TRUE(fSettings->ThumbnailModes()->TryGetValue(lID, lStored));
  EXPECT_EQ(lStored, static_cast<int32_t>(TThumbnailMode::small));

  TThumbnailList lAgain(lID);
  TListPresenterPane lPane(Ref<IListPresenterCells>(lAgain.Presenter));
  EXPECT_EQ(lPane.ThumbnailMode(), TThumbnailMode::small);
  ASSERT_NE(lPane.ThumbnailView(), nullptr);
  EXPECT_FALSE(lPane.ListView()->isVisibleTo(&lPane));

  // Another id keeps its own (none: the list); a stored value no mode has is the list too.
  TThumbnailList lOther(ListTest::NewPresenterID());
  EXPECT_EQ(TListPresenterPane(Ref<IListPresenterCells>(lOther.Presenter)).ThumbnailMode(), TThumbnailMode::disabled);
  const TPresenterID lDamaged = ListTest::NewPresenterID();
  fSettings->ThumbnailModes()->AddOrSetValue(lDamaged, 77);
  EXPECT_EQ(TListPresenterPane::StoredThumbnailMode(lDamaged), TThumbnailMode::disabled);
}

TEST_F(ThumbnailModeTest, ZoomStepsAndCtrlWheelOverTheListAfterTheEvent)
{
  TThumbnailList lList(ListTest::NewPresenterID());
  TListPresenterPane lPane(Ref<IListPresenterCells>(lList.Presenter));
  lPane.resize(400, 300);
  using enum TThumbnailMode;
  struct TStep
  {
    TThumbnailMode From;
    bool In;
    TThumbnailMode To;
  };
  const TStep cSteps[] = {{disabled, true, verySmall}, {large, true, veryLarge},     {veryLarge, true, veryLarge},
                          {small, false, verySmall},   {verySmall, false, disabled}, {disabled, false, disabled}};
  for (const TStep& lStep : cSteps) {
    SCOPED_TRACE(int(lStep.From));
    lPane.SetThumbnailMode(lStep.From);
    lPane.ZoomThumbnails(lStep.In);
    EXPECT_EQ(lPane.ThumbnailMode(), lStep.To);
  }

  // Over the list, Ctrl+wheel is taken at once and zooms once the event has returned.
  lPane.SetThumbnailMode(disabled);
  EXPECT_TRUE(CtrlWheel(lPane.ListView()->viewport(), 120));
  EXPECT_EQ(lPane.ThumbnailMode(), disabled);
  QCoreApplication::sendPostedEvents(&lPane);
  EXPECT_EQ(lPane.ThumbnailMode(), verySmall);

  // Without thumbnail support: no switch, no zoom, the wheel left to the list.
  lPane.SetSupportsThumbnailView(false);
  EXPECT_EQ(lPane.ThumbnailMode(), disabled);
  lPane.SetThumbnailMode(large);
  EXPECT_EQ(lPane.ThumbnailMode(), disabled);
  EXPECT_FALSE(CtrlWheel(lPane.ListView()->viewport(), 120));
  QCoreApplication::sendPostedEvents(&lPane);
  EXPECT_EQ(lPane.ThumbnailMode(), disabled);
}

// The captions mark the matches of the list's highlight expression as the list's cells do;
// with highlighting off, or for a caption too long to show whole, nothing is marked.
TEST_F(ThumbnailModeTest, CaptionsMarkTheMatchesOfTheListsExpression)
{
  TThumbnailList lList(ListTest::NewPresenterID());
  lList.Add(QStringLiteral("a%1.png").arg(QString(200, u'x')), 3);
  TListPresenterPane lPane(Ref<IListPresenterCells>(lList.Presenter));
  lPane.setPalette(TUIAppearance::Palette(TColorScheme::Light));
  lPane.resize(500, 400);
  lPane.SetThumbnailMode(TThumbnailMode::large);
  lPane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lPane));
  TListThumbnailView* lView = lPane.ThumbnailView();
  ASSERT_NE(lView, nullptr);
  QAbstractItemModelTester lTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lPane.ListView()->SetHighlightExpression(Make<TStringExpression>(
      TStringExpressionParameters::Create(QStringLiteral("a"), TStringOperator::Contains,
                                          lList.Presenter->GetColumnId(lView->modelColumn()), false, false, false)));
  auto lItem = [&](int pRow) { return lView->visualRect(lView->model()->index(pRow, lView->modelColumn())); };
  const QImage lMarked = lView->viewport()->grab().toImage();
  EXPECT_GT(MatchBoxPixels(lMarked, lItem(0)), 0) << "a.png";
  EXPECT_EQ(MatchBoxPixels(lMarked, lItem(1)), 0) << "b.png";
  EXPECT_EQ(MatchBoxPixels(lMarked, lItem(2)), 0) << "an elided caption";

  lPane.ListView()->SetHighlighting(hlNone);
  EXPECT_EQ(MatchBoxPixels(lView->viewport()->grab().toImage(), lItem(0)), 0) << "highlighting off";
}
