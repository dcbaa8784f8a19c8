// The folder content preview offscreen, over a scanned generated tree: it opens at the
// position given and lists the hovered folder's sub-folders and files under the columns
// the percentage setting chooses, sorted by the second; it moves to another folder in the
// same popup; it closes on Hide, when the pointer leaves it (unless it was clicked) and
// releases the popup later; its accessible tree names every interactive element.
#include "gui/foundation/Qiv.UI.FolderContentPreview.h"
#include "gui/foundation/Qiv.UI.Form.AutoHide.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/ListTreeSampleModel.h"
#include "tests/gui/foundation/PopupTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTreeView>
#include <chrono>
#include <gtest/gtest.h>

namespace FolderPreviewTest {

using PresenterTest::TSettingsScope;

// Processes events until pDone holds; false after a generous guard (a hang, not a timing).
// Wakes on the main thread's hand-overs and on the event loop's posted events.
bool ProcessUntil(const std::function<bool()>& pDone)
{
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    TMainThreadWait lWait;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ProcessMainThreadQueue();
    if (pDone())
      return true;
    if (std::chrono::steady_clock::now() >= lDeadline)
      return false;
    (void)lWait.Wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
  }
}

// The names of the rows the preview's view shows, in its order.
QStringList ShownNames(QAbstractItemView* pView)
{
  QStringList lNames;
  const QAbstractItemModel* lModel = pView->model();
  for (int i = 0; i < lModel->rowCount(); ++i)
    lNames.append(lModel->index(i, 0).data().toString());
  return lNames;
}

QStringList NamesOnDisk(const QString& pFolder)
{
  return QDir(pFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QStringList Sorted(QStringList pNames)
{
  pNames.sort();
  return pNames;
}

class TFolderPreview : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    ScanTest::ScanSharedTree({QStringLiteral("--files"), QStringLiteral("60"), QStringLiteral("--dirs"),
                              QStringLiteral("6"), QStringLiteral("--seed"), QStringLiteral("3")},
                             sTree, sRoot);
  }
  static void TearDownTestSuite() { ScanTest::FreeSharedTree(sTree, sRoot); }
  void SetUp() override
  {
    ASSERT_FIXTURE(ScanTest::SharedTreeOutcome(sTree, sRoot));
    // The view every list would give the preview, with the model tester on its model.
    SetFolderContentPreviewListView([](const Ref<TQivDetailsListPresenter>& pPresenter, QWidget* pParent) {
      QAbstractItemView* lView = ListViewSample::MakeListTreeView(pPresenter, pParent);
      new QAbstractItemModelTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, lView);
      return lView;
    });
  }
  void TearDown() override
  {
    SetFolderContentPreviewListView(nullptr);
    EXPECT_TRUE(WaitUntilPopupsReleased(QStringLiteral("FolderContentPreview")));
  }

  static Ref<IHierarchicalElement> RootFolder() { return sRoot->GetRootFolder(); }
  static Ref<IHierarchicalElement> SubFolderNamed(const QString& pName)
  {
    return RootFolder()->GetSubFolder(pName, false, THierarchicalObjectTypes{htFolder});
  }
  // Opens pPreview on pFolder at pPosition and waits until it is shown with every entry.
  static bool ShowAndFill(TFolderContentPreviewForm& pPreview, const Ref<IHierarchicalElement>& pFolder,
                          const QPoint& pPosition)
  {
    pPreview.Show(pPosition, pFolder, nullptr);
    const QStringList lOnDisk = NamesOnDisk(pFolder->GetFullPath());
    return ProcessUntil([&] {
      return pPreview.Form() && pPreview.Form()->isVisible() && pPreview.ListView() &&
             Sorted(ShownNames(pPreview.ListView())) == lOnDisk;
    });
  }

  static ScanTest::TTree* sTree;
  static ScanTest::TScanRoot* sRoot;
};

ScanTest::TTree* TFolderPreview::sTree = nullptr;
ScanTest::TScanRoot* TFolderPreview::sRoot = nullptr;

} // namespace FolderPreviewTest

using namespace FolderPreviewTest;

TEST_F(TFolderPreview, ShowsTheHoveredFoldersContentAtThePositionAndHides)
{
  const Ref<TFolderContentPreviewForm> lPreview = Make<TFolderContentPreviewForm>();
  ASSERT_TRUE(ShowAndFill(*lPreview, RootFolder(), QPoint(40, 70)));
  TQivAutoHideForm* lForm = lPreview->Form();
  EXPECT_EQ(lForm->pos(), QPoint(40, 70));
  EXPECT_EQ(lForm->size(), TFolderContentPreviewForm::PopupSize(lForm->logicalDpiX()));
  EXPECT_EQ(lPreview->ListView()->parentWidget(), lForm);

  // Another folder while open: the same popup, moved, listing that folder.
  const QString lSubName = NamesOnDisk(RootFolder()->GetFullPath()).first();
  const Ref<IHierarchicalElement> lSub = SubFolderNamed(lSubName);
  ASSERT_TRUE(lSub) << lSubName.toStdString();
  ASSERT_TRUE(ShowAndFill(*lPreview, lSub, QPoint(90, 110)));
  EXPECT_EQ(lPreview->Form(), lForm);
  EXPECT_EQ(lForm->pos(), QPoint(90, 110));

  // Hide: the popup goes at once and is released a little later; hiding again is harmless.
  QSignalSpy lReleased(lForm, &QObject::destroyed);
  lPreview->Hide();
  EXPECT_FALSE(lPreview->Form());
  EXPECT_FALSE(lForm->isVisible());
  EXPECT_TRUE(lReleased.wait(10000));
  lPreview->Hide();

  // A new Show opens a new popup at the new position.
  ASSERT_TRUE(ShowAndFill(*lPreview, RootFolder(), QPoint(15, 25)));
  EXPECT_EQ(lPreview->Form()->pos(), QPoint(15, 25));
  lPreview->Hide();
}

TEST_F(TFolderPreview, ColumnsAndOrderFollowThePercentageSetting)
{
  struct TCase
  {
    TViewType PercentOf;
    TViewType Second;
  };
  for (const TCase& lCase :
       {TCase{vt_Allocated, vt_Size}, TCase{vt_Size, vt_Allocated}, TCase{vt_Files, vt_Allocated}}) {
    // A first use: no column set of the preview is stored yet.
    TSettingsScope lSettings([&](TModelSettings& pSettings) {
      pSettings.DefaultViewTypeForPercent = Own(lCase.PercentOf);
      pSettings.ListPresenterColumns = Ref<IInterface>(Make<TPresenterColumnsDictionary>(false));
    });
    const Ref<TFolderContentPreviewForm> lPreview = Make<TFolderContentPreviewForm>();
    ASSERT_TRUE(ShowAndFill(*lPreview, RootFolder(), QPoint(10, 10)));
    TListTree* lRows = lPreview->Presenter()->GetView();
    EXPECT_EQ(lRows->HeaderColumns(), OwnColumns({vt_Name, lCase.Second})) << lCase.PercentOf;
    ASSERT_EQ(lRows->SortColumn(), 1) << lCase.PercentOf;
    // Rows that came after the first fill take their places with the list's re-sort.
    const auto lSortedBySecond = [&] {
      for (int i = 1; i < lRows->RootNodeCount(); ++i)
        if (lRows->RootNode(i - 1)->Data->GetPlainValue(Own(lCase.Second)) <
            lRows->RootNode(i)->Data->GetPlainValue(Own(lCase.Second)))
          return false;
      return true;
    };
    EXPECT_TRUE(ProcessUntil(lSortedBySecond)) << lCase.PercentOf;
    lPreview->Hide();
  }
}

TEST(FolderPreviewSize, IsScaledFromNinetySixDotsPerInch)
{
  EXPECT_EQ(TFolderContentPreviewForm::PopupSize(96), QSize(260, 200));
  EXPECT_EQ(TFolderContentPreviewForm::PopupSize(144), QSize(390, 300));
}

TEST_F(TFolderPreview, ThePointerLeavingClosesItUnlessItWasClicked)
{
  const Ref<TFolderContentPreviewForm> lPreview = Make<TFolderContentPreviewForm>();
  ASSERT_TRUE(ShowAndFill(*lPreview, RootFolder(), QPoint(100, 100)));
  TQivAutoHideForm* lForm = lPreview->Form();
  const QPoint lTopLeft = lForm->mapToGlobal(QPoint(0, 0));
  const std::pair<QPoint, bool> cCases[] = {{QPoint(20, 20), false},
                                            {QPoint(2, 2), false},
                                            {QPoint(1, 1), true},
                                            {QPoint(-5, 30), true},
                                            {QPoint(lForm->width() - 3, lForm->height() - 3), false},
                                            {QPoint(lForm->width() - 2, 30), true}};
  for (const auto& [lAt, lCloses] : cCases)
    EXPECT_EQ(lPreview->ShouldCloseAt(lTopLeft + lAt), lCloses) << lAt.x() << "," << lAt.y();

  // The pointer leaves the list for somewhere outside: the popup closes after the event.
  QCursor::setPos(lTopLeft + QPoint(-50, -50));
  QEvent lLeave(QEvent::Leave);
  QCoreApplication::sendEvent(lPreview->ListView(), &lLeave);
  EXPECT_TRUE(lPreview->Form()) << "not inside the event";
  ASSERT_TRUE(ProcessUntil([&] { return !lPreview->Form(); }));

  // Clicked, the popup stays when the pointer leaves.
  ASSERT_TRUE(ShowAndFill(*lPreview, RootFolder(), QPoint(100, 100)));
  QWidget* lViewport = lPreview->ListView()->viewport();
  QMouseEvent lPress(QEvent::MouseButtonPress, QPointF(5, 5), lViewport->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(lViewport, &lPress);
  EXPECT_FALSE(lPreview->AutoCloseOnMouseLeave());
  QCoreApplication::sendEvent(lPreview->ListView(), &lLeave);
  QCoreApplication::processEvents();
  EXPECT_TRUE(lPreview->Form());
  lPreview->Hide();
}

TEST_F(TFolderPreview, EveryInteractiveElementHasARoleAndAName)
{
  const Ref<TFolderContentPreviewForm> lPreview = Make<TFolderContentPreviewForm>();
  ASSERT_TRUE(ShowAndFill(*lPreview, RootFolder(), QPoint(30, 30)));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lPreview->Form());
  EXPECT_GE(lWalk.Interactive, 1);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  lPreview->Hide();
}
