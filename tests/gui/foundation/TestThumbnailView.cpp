// The thumbnail view of a list: the size steps of zooming, pictures asked only for painted
// rows and once per size, late answers of an older size dropped, Ctrl+wheel bounded, and
// the pane's switch sharing the list's rows and selection; the mode kept per presenter id
// for a new presenter, the pane's zoom steps, Ctrl+wheel over the list queued, and the
// matches of the list's highlight expression marked in the captions; a row's name renamed in
// the caption edit (committed by Enter or a click elsewhere, left by Esc and by scrolling).
#include "expressions/Qiv.Expressions.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/ListViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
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

namespace {

// A row that takes the name it is renamed to.
class TRenamableItem : public ListTest::TListItem, public virtual IRenamable
{
public:
  using TListItem::TListItem;
  bool CanRename() const override { return true; }
  void Rename(const QString& pNewName) override
  {
    Renamed.append(pNewName);
    SetText(Own(vt_Name), pNewName);
  }
  QStringList Renamed;
};

} // namespace

TEST_F(ThumbnailModeTest, TheCaptionEditRenamesTheSelectedRow)
{
  TNamedListFixture lList;
  QList<Ref<TRenamableItem>> lItems;
  for (const char* lName : {"report.final.txt", ".profile", "notes", "d.txt", "e.txt", "f.txt"}) {
    lItems.append(Make<TRenamableItem>(lList.Root.get(), QString::fromLatin1(lName), 10));
    lItems.constLast()->SetText(Own(vt_Title), QString::fromLatin1(lName));
    lList.List->Add(Ref<IHierarchicalObject>(lItems.constLast()));
  }
  lList.Show();
  TListPresenterPane lPane(Ref<IListPresenterCells>(lList.Presenter));
  QAbstractItemModelTester lTester(lPane.ListView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The sample root has no file operations to ask; the rename check has tests of its own.
  lPane.ListView()->NameEditor()->SetRenameCheck([](const Ref<IHierarchicalObject>&) { return true; });
  QLineEdit lElsewhere(&lPane);
  lElsewhere.setAccessibleName(QStringLiteral("Elsewhere"));
  lPane.resize(300, 200); // too small for every item: the view scrolls
  lPane.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lPane));
  lPane.SetThumbnailMode(TThumbnailMode::medium);
  TListThumbnailView* lThumbnails = lPane.ThumbnailView();
  ASSERT_NE(lThumbnails, nullptr);
  ASSERT_GT(lThumbnails->verticalScrollBar()->maximum(), 0);
  const int lNameColumn = lPane.ListView()->NameEditor()->NameColumn();
  const auto lRowOf = [&](const QString& pName) {
    const QModelIndexList lFound = lThumbnails->model()->match(lThumbnails->model()->index(0, lNameColumn),
                                                               Qt::EditRole, pName, 1, Qt::MatchExactly);
    return lFound.isEmpty() ? -1 : lFound.constFirst().row();
  };
  // F2 on the thumbnails with pName's row selected: its caption edit (nil when none opened).
  const auto lEditOf = [&](const QString& pName) -> QLineEdit* {
    const int lRow = lRowOf(pName);
    EXPECT_GE(lRow, 0) << qPrintable(pName);
    lThumbnails->selectionModel()->select(lThumbnails->model()->index(lRow, lThumbnails->modelColumn()),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lThumbnails->setFocus();
    QTest::keyClick(lThumbnails, Qt::Key_F2);
    auto* lEdit = lThumbnails->viewport()->findChild<QLineEdit*>();
    if (!lEdit)
      return nullptr;
    // Over the lower part of the item, from its left, at least as wide as the item.
    const QRect lItem = lThumbnails->visualRect(lThumbnails->model()->index(lRow, lThumbnails->modelColumn()));
    EXPECT_EQ(lEdit->x(), lItem.left());
    EXPECT_GT(lEdit->y(), lItem.center().y());
    EXPECT_GE(lEdit->width(), lItem.width());
    EXPECT_GE(lEdit->width(), lEdit->fontMetrics().horizontalAdvance(pName));
    EXPECT_EQ(lEdit->text(), pName);
    return lEdit;
  };
  const auto lClosed = [](const QPointer<QLineEdit>& pEdit) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return pEdit.isNull() || !pEdit->isVisible();
  };

  // The name without its extension is selected; a name whose only dot begins it, or without
  // one, is selected whole. Esc leaves each unrenamed.
  const struct
  {
    const char* Name;
    const char* Selected;
  } cSelections[] = {{"report.final.txt", "report.final"}, {".profile", ".profile"}, {"notes", "notes"}};
  for (const auto& lCase : cSelections) {
    SCOPED_TRACE(lCase.Name);
    const QPointer<QLineEdit> lEdit = lEditOf(QString::fromLatin1(lCase.Name));
    ASSERT_FALSE(lEdit.isNull());
    EXPECT_EQ(lEdit->selectedText(), QString::fromLatin1(lCase.Selected));
    lEdit->setText(QStringLiteral("changed"));
    QTest::keyClick(lEdit.data(), Qt::Key_Escape);
    EXPECT_TRUE(lClosed(lEdit));
  }
  for (const Ref<TRenamableItem>& lItem : lItems)
    EXPECT_TRUE(lItem->Renamed.isEmpty()) << qPrintable(lItem->GetObjectName());

  // Enter commits.
  QPointer<QLineEdit> lEdit = lEditOf(QStringLiteral("notes"));
  ASSERT_FALSE(lEdit.isNull());
  lEdit->setText(QStringLiteral("memo"));
  QTest::keyClick(lEdit.data(), Qt::Key_Return);
  // The delegate commits after the key, from the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lClosed(lEdit); }, 10000));
  EXPECT_EQ(lItems.at(2)->Renamed, QStringList{QStringLiteral("memo")});

  // A click elsewhere (the focus leaves the edit) commits.
  lEdit = lEditOf(QStringLiteral("d.txt"));
  ASSERT_FALSE(lEdit.isNull());
  lEdit->setText(QStringLiteral("diary.txt"));
  lElsewhere.setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lClosed(lEdit); }, 10000));
  EXPECT_EQ(lItems.at(3)->Renamed, QStringList{QStringLiteral("diary.txt")});

  // Scrolling closes the edit without a rename.
  lThumbnails->verticalScrollBar()->setValue(0);
  lEdit = lEditOf(QStringLiteral("report.final.txt"));
  ASSERT_FALSE(lEdit.isNull());
  lEdit->setText(QStringLiteral("scrolled.txt"));
  lThumbnails->verticalScrollBar()->setValue(lThumbnails->verticalScrollBar()->maximum());
  EXPECT_TRUE(lClosed(lEdit));
  EXPECT_TRUE(lItems.at(0)->Renamed.isEmpty());

  // No row selected: no edit.
  lThumbnails->clearSelection();
  EXPECT_FALSE(lThumbnails->RenameCurrentSelected());
  EXPECT_EQ(lThumbnails->viewport()->findChild<QLineEdit*>(), nullptr);
}
