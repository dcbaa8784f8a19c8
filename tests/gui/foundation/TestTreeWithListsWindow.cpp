// The directory tree beside the details list, the extensions, users and top files lists
// below it, in one window over one presenter manager as the main window holds them,
// offscreen, with the model tester on every model: a scan of a hostile generated tree runs
// to the end with all of them shown and filled, and they pass the accessibility walk; the
// extensions list holds the scanned tree's extensions also where no file type groups are in
// force. In the details list F2 renames in place (a file's name without its extension
// selected) and the row shows the new name, a refused name shows why and renames nothing,
// typing finds a row by its name; the list's selection
// dragged onto a folder row of the tree or of the list itself is copied into that folder,
// files dropped on the list's empty area into the folder it shows (foreign data refused);
// a column of the details list moved in its header refreshes the window's other views, a
// resized one does not. A change of the settings' view options reaches the open lists (check
// boxes, the touch mode's rows, the highlighted row of the active filter); a read-only run
// renames, deletes and cuts nothing from the list, nor does a run that does not allow
// renaming rename. The pointer on a folder row of the tree or of the details list opens
// the folder's content preview below the row, which closes on a row that is no folder and
// when the pointer leaves the view. The status bar follows the tree's selection. The tree
// and the details list write their pictures as they show, at the size asked for, in their
// palette's colours; a picture refused or not written leaves no file.
#include "core/base/Qiv.StringUtils.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.FolderContentPreview.h"
#include "gui/foundation/Qiv.UI.FolderPreviewHover.h"
#include "gui/foundation/Qiv.UI.Form.AutoHide.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/foundation/Qiv.UI.StatusBarView.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "model/Qiv.ModelSettings.Changes.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "platform/Platform.FileNames.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "presenters/status/Qiv.Presenter.Status.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/DirectoryTreeTestSupport.h"
#include "tests/gui/foundation/PopupTestSupport.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/DragDropTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>

namespace TreeWithListsTest {

using namespace PresenterTest;

// top/{alpha/a1/x.bin, beta/b1/, gamma.dir/, report.txt, notes.md}
class TFolderOnDisk : public TreeWindowTest::TFolderOnDisk
{
public:
  TFolderOnDisk()
      : TreeWindowTest::TFolderOnDisk({"alpha/a1", "beta/b1", "gamma.dir"},
                                      {"alpha/a1/x.bin", "report.txt", "notes.md"})
  {
  }
};

// The drag binding a view was given (a child of the view).
TViewDragDrop* DragBindingOf(QAbstractItemView* pView)
{
  for (QObject* lChild : pView->children())
    if (auto* lBinding = dynamic_cast<TViewDragDrop*>(lChild))
      return lBinding;
  return nullptr;
}

class TreeWithListsWindow : public TWindowedDialogTest
{
protected:
  void SetUp() override
  {
    TWindowedDialogTest::SetUp();
    DragDropTest::RegisterDropServices();
    fRoots = Make<TDSMCustomRoots>();
    fView = Make<TTestView>();
    fView->SetVisible(PresenterIDScantree, true);
    fManager = Make<TBaseZORPresenterManager<IHierarchicalElement>>(fView.get());
    if (const Ref<TDragManager> lDrags = Supports<TDragManager>(fManager->GetDragManager()))
      lDrags->SetOnDropFinished(fDropEnd.Event());
    const Ref<IPresenterManager<IHierarchicalElement>> lManager(fManager);
    RegisterListPresenters(lManager);
    Ref<IPresenter<IHierarchicalElement>> lDetails;
    ASSERT_TRUE(lManager->TryGetPresenter(PresenterIDDetailsList, lDetails));
    fDetailsPresenter = Supports<TQivDetailsListPresenter>(lDetails);
    ASSERT_TRUE(fDetailsPresenter);
    fDetailsPresenter->SetNoSortDelay(true);

    fWindow = std::make_unique<QWidget>();
    fWindow->resize(1000, 600);
    auto* lLayout = new QHBoxLayout(fWindow.get());
    fControl = new TDirectoryTreeControl(fWindow.get());
    lLayout->addWidget(fControl);
    fTree = Make<TDirectoryTreePresenterVirtualTree>(fControl, Ref<IScanRoots>(fRoots), lManager, PresenterIDScantree);
    fTree->SetDelayQueue(fQueue);
    // The details list beside the tree, the statistics lists and the top files below it.
    auto* lLists = new QVBoxLayout;
    lLayout->addLayout(lLists);
    auto* lStatistics = new QHBoxLayout;
    for (const TPresenterID& lID :
         {PresenterIDDetailsList, PresenterIDExtensionsList, PresenterIDUsersList, PresenterIDTopFilesList}) {
      Ref<IPresenter<IHierarchicalElement>> lPresenter;
      ASSERT_TRUE(lManager->TryGetPresenter(lID, lPresenter));
      fView->SetVisible(lID, true);
      auto* lList = new TListPresenterView(Supports<IListPresenterCells>(lPresenter), fWindow.get());
      lList->SetDragManager(Supports<IDragManager>(fManager));
      lList->SetFolderPreview(lManager);
      fLists.append({lID, lPresenter, lList});
      if (lID == PresenterIDDetailsList)
        lLists->addWidget(lList, 2);
      else
        lStatistics->addWidget(lList);
    }
    lLists->addLayout(lStatistics, 1);
    fDetails = fLists.constFirst().View;
    fTesters.push_back(std::make_unique<QAbstractItemModelTester>(
        fTree->Model().get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    for (const TShownList& lList : std::as_const(fLists))
      fTesters.push_back(std::make_unique<QAbstractItemModelTester>(
          lList.View->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    fWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
  }
  void TearDown() override
  {
    fTesters.clear();
    if (fTree)
      fTree->Dispose();
    fWindow.reset();
    if (fManager)
      fManager->Dispose();
    fDetailsPresenter = nullptr;
    fLists.clear();
    if (fRoots)
      fRoots->Dispose();
    ProcessMainThreadQueue();
    EXPECT_TRUE(WaitUntilPopupsReleased(QStringLiteral("FolderContentPreview")));
    TWindowedDialogTest::TearDown();
  }

  // The main thread's queue, the delayed notifications and the event loop until pDone
  // holds.
  bool SettleUntil(const std::function<bool()>& pDone) { return TreeWindowTest::SettleTree(*fTree, *fQueue, pDone); }
  Ref<ScanTest::TScanRoot> ScannedRoot(const QString& pPath)
  {
    const Ref<ScanTest::TScanRoot> lRoot = TreeWindowTest::AddScanRoot(fRoots, pPath);
    EXPECT_TRUE(lRoot->ScanAndWait());
    lRoot->SetState(lRoot->GetState() | rsModifiable);
    EXPECT_TRUE(SettleUntil({}));
    return lRoot;
  }
  // The details list shows pFolder with every entry on disk.
  void ShowInDetails(const Ref<IHierarchicalElement>& pFolder, const TFolderOnDisk& pDisk)
  {
    fManager->SetCurrentHierarchicalObject(pFolder);
    fDetailsPresenter->Update(pFolder, ualFull);
    ASSERT_TRUE(SettleUntil([&] { return DetailsNames() == pDisk.Entries(); }))
        << DetailsNames().join(u',').toStdString();
  }
  // The column of the names in the details list (its tree's main column).
  int NameColumn() const { return fDetailsPresenter->GetView()->MainColumn(); }
  // The names of the details rows (the main column's EditRole), sorted.
  QStringList DetailsNames() const
  {
    QStringList lNames;
    const QAbstractItemModel* lModel = fDetails->model();
    for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
      lNames.append(lModel->index(lRow, NameColumn()).data(Qt::EditRole).toString());
    lNames.sort();
    return lNames;
  }
  QModelIndex DetailsRowNamed(const QString& pName) const
  {
    const QAbstractItemModel* lModel = fDetails->model();
    for (int lRow = 0; lRow < lModel->rowCount(); ++lRow) {
      const QModelIndex lIndex = lModel->index(lRow, NameColumn());
      if (lIndex.data(Qt::EditRole).toString() == pName)
        return lIndex;
    }
    return QModelIndex();
  }
  QString DetailsCurrentName() const
  {
    return fDetails->currentIndex().siblingAtColumn(NameColumn()).data(Qt::EditRole).toString();
  }
  // Makes the row of pName the list's only selected and current row, the focus in the list.
  void SelectInDetails(const QString& pName)
  {
    const QModelIndex lRow = DetailsRowNamed(pName);
    ASSERT_TRUE(lRow.isValid()) << pName.toStdString();
    fDetails->setFocus();
    fDetails->selectionModel()->setCurrentIndex(lRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // F2 in the list; the name editor it opened.
  QLineEdit* RenameInDetails(const QString& pName)
  {
    SelectInDetails(pName);
    QTest::keyClick(fDetails, Qt::Key_F2);
    return fDetails->findChild<QLineEdit*>();
  }
  QModelIndex TreeRowOf(const QString& pPath)
  {
    return TreeWindowTest::TreeRowOfPath(*fTree, pPath, [this] { EXPECT_TRUE(SettleUntil({})); });
  }
  // A drag-enter and, when it was accepted, the drop at pPosition of pView's viewport with
  // Ctrl held (a copy); whether the drop was taken.
  static bool DropOnto(QAbstractItemView* pView, const QMimeData& pData, const QPoint& pPosition)
  {
    QWidget* lViewport = pView->viewport();
    QDragEnterEvent lEnter(pPosition, Qt::CopyAction | Qt::MoveAction, &pData, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(lViewport, &lEnter);
    if (!lEnter.isAccepted())
      return false;
    QDropEvent lDrop(QPointF(pPosition), Qt::CopyAction | Qt::MoveAction, &pData, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(lViewport, &lDrop);
    return lDrop.isAccepted();
  }

  // Every folder the tree shows expanded through the control, level by level.
  void ExpandEverything()
  {
    TreeWindowTest::ExpandEveryFolder(*fTree, *fControl, [this] { EXPECT_TRUE(SettleUntil({})); });
  }
  // The pointer on pBeta (the folder beta's row) of pView opens beta's preview below the row,
  // showing beta's content; on pOther (a row that is no folder) it closes, and so it does
  // when the pointer leaves the view, not into the preview. pPreview: the view's preview.
  void ExpectPreviewFollowsThePointer(QAbstractItemView* pView, const QModelIndex& pBeta, const QModelIndex& pOther,
                                      const std::function<Ref<TFolderContentPreviewForm>()>& pPreview,
                                      const TFolderOnDisk& pDisk)
  {
    ASSERT_TRUE(pBeta.isValid());
    ASSERT_TRUE(pOther.isValid());
    // The preview shows its rows in the lists' view, as the window installs it.
    SetFolderContentPreviewListView([](const Ref<TQivDetailsListPresenter>& pPresenter, QWidget* pParent) {
      auto* lView = new TListPresenterView(Supports<IListPresenterCells>(pPresenter), pParent);
      new QAbstractItemModelTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, lView);
      return lView;
    });
    QWidget* lViewport = pView->viewport();
    const auto lPointAt = [&](const QModelIndex& pRow) {
      const QPoint lAt = pView->visualRect(pRow).center();
      QMouseEvent lMove(QEvent::MouseMove, QPointF(lAt), QPointF(lViewport->mapToGlobal(lAt)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(lViewport, &lMove);
    };
    const auto lOpenOn = [&](const QString& pFolder) {
      const Ref<TFolderContentPreviewForm> lPreview = pPreview();
      return lPreview && lPreview->Form() && lPreview->Form()->isVisible() && lPreview->Folder() &&
             lPreview->Folder()->GetObjectName() == pFolder && lPreview->ListView() &&
             lPreview->ListView()->model()->rowCount() == pDisk.Entries(pFolder).size();
    };
    const auto lClosed = [&] { return pPreview() && !pPreview()->Form(); };

    lPointAt(pBeta);
    EXPECT_TRUE(SettleUntil([&] { return lOpenOn(QStringLiteral("beta")); })) << "a folder row opens its preview";
    const QRect lRow = pView->visualRect(pBeta);
    if (pPreview() && pPreview()->Form()) {
      EXPECT_EQ(pPreview()->Form()->pos().y(), lViewport->mapToGlobal(QPoint(0, lRow.bottom() + 1)).y())
          << "below the row";
    }
    lPointAt(pOther);
    EXPECT_TRUE(SettleUntil(lClosed)) << "a row that is no folder closes it";

    lPointAt(pBeta);
    ASSERT_TRUE(SettleUntil([&] { return lOpenOn(QStringLiteral("beta")); }));
    // The pointer leaves the view, and not into the preview.
    QCursor::setPos(fWindow->mapToGlobal(QPoint(fWindow->width() - 5, fWindow->height() - 5)));
    QEvent lLeave(QEvent::Leave);
    QApplication::sendEvent(lViewport, &lLeave);
    EXPECT_TRUE(SettleUntil(lClosed)) << "leaving the view closes it";
    SetFolderContentPreviewListView(nullptr);
  }
  // Every list of the window shows pFolder (the window's current object).
  void ShowInEveryList(const Ref<IHierarchicalElement>& pFolder)
  {
    fManager->SetCurrentHierarchicalObject(pFolder);
    for (const TShownList& lList : std::as_const(fLists))
      lList.Presenter->Update(pFolder, ualFull);
  }

  struct TShownList
  {
    TPresenterID ID;
    Ref<IPresenter<IHierarchicalElement>> Presenter;
    TListPresenterView* View; // a child of the window
  };

  Ref<TManualDelayQueue> fQueue = Make<TManualDelayQueue>();
  Ref<TDSMCustomRoots> fRoots;
  Ref<TTestView> fView;
  Ref<TBaseZORPresenterManager<IHierarchicalElement>> fManager;
  Ref<TQivDetailsListPresenter> fDetailsPresenter;
  DragDropTest::TDropEnd fDropEnd;
  std::unique_ptr<QWidget> fWindow;
  TDirectoryTreeControl* fControl = nullptr; // children of the window
  TListPresenterView* fDetails = nullptr;
  Ref<TDirectoryTreePresenterVirtualTree> fTree;
  QList<TShownList> fLists; // details, extensions, users, top files
  std::vector<std::unique_ptr<QAbstractItemModelTester>> fTesters;
};

// The names in the folder at the bytes pPath, as many as readdir gives (any bytes).
int EntryCountAt(const QByteArray& pPath)
{
  DIR* lDir = ::opendir(pPath.constData());
  if (!lDir)
    return -1;
  int lCount = 0;
  while (const dirent* lEntry = ::readdir(lDir))
    if (std::strcmp(lEntry->d_name, ".") != 0 && std::strcmp(lEntry->d_name, "..") != 0)
      ++lCount;
  ::closedir(lDir);
  return lCount;
}

} // namespace TreeWithListsTest

using namespace TreeWithListsTest;

// ---- the whole window under the model tester ------------------------------------------------------

TEST_F(TreeWithListsWindow, AScanOfAHostileTreeRunsToTheEndWithTheTreeAndEveryListShown)
{
  QTemporaryDir lFolder;
  const QString lPath = lFolder.path() + QStringLiteral("/hostile");
  const TGeneratedTree lMade = BuildGeneratedTree(
      lPath, {QStringLiteral("--files"), QStringLiteral("300"), QStringLiteral("--dirs"), QStringLiteral("30"),
              QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--hostile")});
  ASSERT_FIXTURE(lMade.Outcome());
  // The scan gathers the owners and extensions that the statistics lists show.
  const TSettingsScope lGather([](TModelSettings& pSettings) {
    pSettings.GroupUsers = true;
    pSettings.GroupExtensions = true;
  });
  // The root is shown everywhere before its scan starts, so that every view follows it.
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<ScanTest::TScanRoot> lRoot =
      Make<ScanTest::TScanRoot>(TRootArguments{Ref<IScanRoots>(fRoots), lEnumerator, lPath});
  fRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  ShowInEveryList(lRoot->GetRootFolder());
  ASSERT_TRUE(SettleUntil({}));
  ASSERT_TRUE(lRoot->ScanAndWait());
  ShowInEveryList(lRoot->GetRootFolder());
  const int lOnDisk = EntryCountAt(lPath.toUtf8());
  ASSERT_GT(lOnDisk, 0);
  // The details list holds every entry, the users and the top files lists rows of them.
  const auto lListsFilled = [&] {
    for (const TShownList& lList : std::as_const(fLists))
      if (lList.View != fDetails && lList.View->model()->rowCount() == 0)
        return false;
    return fDetails->model()->rowCount() == lOnDisk;
  };
  EXPECT_TRUE(SettleUntil(lListsFilled)) << fDetails->model()->rowCount() << " of " << lOnDisk;
  ExpandEverything();
  EXPECT_TRUE(fTree->Model()->IsConsistent());
  EXPECT_GT(fTree->Model()->rowCount(fTree->Model()->index(0, 0)), 0);
  fRoots->RemoveRoot(Ref<IHierarchicalRoot>(lRoot));
  EXPECT_TRUE(SettleUntil({}));
  EXPECT_TRUE(RemoveTreeAt(lPath.toUtf8()));
}

TEST_F(TreeWithListsWindow, TheTreeAndEveryListPassTheAccessibilityWalk)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInEveryList(lRoot->GetRootFolder());
  ASSERT_TRUE(SettleUntil([&] { return DetailsNames() == lDisk.Entries(); }));
  ExpandEverything();
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fWindow.get());
  EXPECT_GE(lWalk.Interactive, 1 + fLists.size());
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  for (const TShownList& lList : std::as_const(fLists))
    EXPECT_FALSE(lList.View->accessibleName().isEmpty());
}

// ---- the statistics lists ----------------------------------------------------------------------

TEST_F(TreeWithListsWindow, AfterTheWindowsScanTheExtensionsListHoldsTheTreesExtensions)
{
  // Grouped by file type, as the settings have it by default, in a window where no file
  // type groups are in force.
  const TSettingsScope lGrouped([](TModelSettings& pSettings) {
    pSettings.GroupExtensions = true;
    pSettings.GroupExtensionsByFileType = true;
  });
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInEveryList(lRoot->GetRootFolder());
  const QAbstractItemModel* lExtensions = nullptr;
  for (const TShownList& lList : std::as_const(fLists))
    if (lList.ID == PresenterIDExtensionsList)
      lExtensions = lList.View->model();
  ASSERT_TRUE(lExtensions);
  const auto lShown = [&] {
    QStringList lNames;
    for (int lRow = 0; lRow < lExtensions->rowCount(); ++lRow)
      lNames.append(lExtensions->index(lRow, 0).data(Qt::DisplayRole).toString());
    lNames.sort();
    return lNames;
  };
  const QStringList lExpected = {QStringLiteral(".bin"), QStringLiteral(".md"), QStringLiteral(".txt")};
  EXPECT_TRUE(SettleUntil([&] { return lShown() == lExpected; })) << lShown().join(u',').toStdString();
}

// ---- names in the list ------------------------------------------------------------------------

TEST_F(TreeWithListsWindow, F2InTheListRenamesInPlaceFromTheNameWithoutItsExtension)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  struct TCase
  {
    QString Row;
    QString Selected; // what the editor starts with selected
    QString Typed;    // replaces the selection
    QString Expected; // the new name on disk
  };
  const QList<TCase> lCases = {
      {QStringLiteral("report.txt"), QStringLiteral("report"), QStringLiteral("summary"),
       QStringLiteral("summary.txt")},
      {QStringLiteral("gamma.dir"), QStringLiteral("gamma.dir"), QStringLiteral("delta"), QStringLiteral("delta")},
  };
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Row.toStdString());
    QLineEdit* lEdit = RenameInDetails(lCase.Row);
    ASSERT_TRUE(lEdit) << "F2 opens the name editor";
    EXPECT_EQ(lEdit->selectedText(), lCase.Selected);
    QTest::keyClicks(lEdit, lCase.Typed);
    QTest::keyClick(lEdit, Qt::Key_Return);
    // The rename runs as a file operation off the main thread: settled once the disk and the
    // rows both have the new name.
    EXPECT_TRUE(SettleUntil([&] {
      const QStringList lEntries = lDisk.Entries();
      return lEntries.contains(lCase.Expected) && DetailsNames() == lEntries;
    }));
    QStringList lExpected = lDisk.Entries();
    EXPECT_TRUE(lExpected.contains(lCase.Expected)) << lExpected.join(u',').toStdString();
    EXPECT_FALSE(lExpected.contains(lCase.Row));
    // The row shows the new name, as the disk has it.
    EXPECT_EQ(DetailsNames(), lExpected);
    const QModelIndex lRenamed = DetailsRowNamed(lCase.Expected);
    ASSERT_TRUE(lRenamed.isValid()) << DetailsNames().join(u',').toStdString();
    EXPECT_EQ(lRenamed.data(Qt::DisplayRole).toString(), lCase.Expected);
  }
}

TEST_F(TreeWithListsWindow, ARefusedNameInTheListShowsWhyAndRenamesNothing)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  const QStringList lBefore = lDisk.Entries();
  struct TCase
  {
    QString Name;
    QString Why;
  };
  const QList<TCase> lCases = {
      {QStringLiteral(".."), QStringLiteral("reserved")},
      {QStringLiteral("."), QStringLiteral("reserved")},
      {QStringLiteral("a/b"), QStringLiteral("\"/\"")},
      {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("NUL")},
      {QString(NAME_MAX / 2 + 1, QChar(0xE9)), QString::number(NAME_MAX)}, // two bytes each: one over
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Why.toStdString());
    QLineEdit* lEdit = RenameInDetails(QStringLiteral("notes.md"));
    ASSERT_TRUE(lEdit);
    lEdit->setText(lCase.Name);
    QString lShown;
    const auto lAnswer = AnswerNextModalWindow({TKeyPress{Qt::Key_Return}}, [&](QWidget* pWindow) {
      for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
        lShown += lLabel->text() + QLatin1Char('\n');
    });
    QTest::keyClick(lEdit, Qt::Key_Return);
    EXPECT_TRUE(SettleUntil({}));
    EXPECT_TRUE(lShown.contains(QStringLiteral("\"notes.md\" cannot be renamed."))) << lShown.toStdString();
    EXPECT_TRUE(lShown.contains(lCase.Why)) << lShown.toStdString();
    EXPECT_EQ(lDisk.Entries(), lBefore);
    EXPECT_EQ(DetailsNames(), lBefore) << "the list keeps its rows";
  }
}

TEST_F(TreeWithListsWindow, TypingInTheListFindsTheNextRowWhoseNameBeginsWithTheText)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  SelectInDetails(QStringLiteral("alpha"));
  struct TCase
  {
    const char* Typed;
    const char* Expected;
  };
  const TCase lCases[] = {{"g", "gamma.dir"}, {"REP", "report.txt"}, {"no", "notes.md"}, {"be", "beta"}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Typed);
    fDetails->keyboardSearch(QString()); // a pause longer than the input interval
    QTest::keyClicks(fDetails, QString::fromUtf8(lCase.Typed));
    EXPECT_EQ(DetailsCurrentName(), QString::fromUtf8(lCase.Expected));
  }
}

// ---- drag from the list -----------------------------------------------------------------------

TEST_F(TreeWithListsWindow, TheListsSelectionDroppedOnAFolderRowIsCopiedIntoThatFolder)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  struct TCase
  {
    const char* Name;
    bool OnTree; // else on a folder row of the list itself
    QString Folder;
  };
  const TCase lCases[] = {{"onto the tree", true, QStringLiteral("beta")},
                          {"onto the list", false, QStringLiteral("gamma.dir")}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    ShowInDetails(lRoot->GetRootFolder(), lDisk);
    SelectInDetails(QStringLiteral("report.txt"));
    TViewDragDrop* lSource = DragBindingOf(fDetails);
    ASSERT_TRUE(lSource) << "the list takes the window's drag manager";
    ASSERT_EQ(lSource->SelectedElements().size(), 1);
    const std::unique_ptr<QMimeData> lData = lSource->CreateMimeDataOfSelection(false);
    fManager->GetDragManager()->SetDraggedItems(lSource->SelectedElements());
    QAbstractItemView* lTarget = lCase.OnTree ? static_cast<QAbstractItemView*>(fControl) : fDetails;
    const QModelIndex lRow = lCase.OnTree ? TreeRowOf(lDisk.Path(lCase.Folder)) : DetailsRowNamed(lCase.Folder);
    ASSERT_TRUE(lRow.isValid());
    lTarget->scrollTo(lRow);
    fDropEnd.Reset();
    EXPECT_TRUE(DropOnto(lTarget, *lData, lTarget->visualRect(lRow).center()));
    ASSERT_TRUE(fDropEnd.Wait());
    EXPECT_EQ(fDropEnd.Failed, 0);
    EXPECT_EQ(lDisk.Entries(lCase.Folder).filter(QStringLiteral("report.txt")),
              QStringList{QStringLiteral("report.txt")});
    EXPECT_TRUE(lDisk.Entries().contains(QStringLiteral("report.txt"))) << "a copy";
  }
}

TEST_F(TreeWithListsWindow, FilesDroppedOnTheListsEmptyAreaGoIntoTheFolderShownForeignDataIsRefused)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const Ref<IHierarchicalElement> lBeta =
      lRoot->GetElementByPath(lDisk.Path(QStringLiteral("beta")), false, {htFolder}, nullptr);
  ASSERT_TRUE(lBeta);
  fManager->SetCurrentHierarchicalObject(lBeta);
  fDetailsPresenter->Update(lBeta, ualFull);
  ASSERT_TRUE(SettleUntil([&] { return DetailsNames() == lDisk.Entries(QStringLiteral("beta")); }));
  // Below the last row.
  const QPoint lEmpty(10, fDetails->viewport()->height() - 5);
  ASSERT_FALSE(fDetails->indexAt(lEmpty).isValid());
  const auto lLocalAndForeign = [&] {
    auto lData = std::make_unique<QMimeData>();
    lData->setData(QString::fromLatin1(TDragData::cUriListFormat),
                   EncodedFileUri(lDisk.Path(QStringLiteral("notes.md"))) + "\r\nhttp://127.0.0.1/notes.md\r\n");
    return lData;
  };
  struct TCase
  {
    const char* Name;
    std::function<std::unique_ptr<QMimeData>()> Data;
    QString File;
    bool Taken;
  };
  const QList<TCase> lCases = {
      {"a foreign URI beside a local file", lLocalAndForeign, QStringLiteral("notes.md"), false},
      {"local files", [&] { return TDragData::CreateMimeData({lDisk.Path(QStringLiteral("report.txt"))}, false); },
       QStringLiteral("report.txt"), true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const std::unique_ptr<QMimeData> lData = lCase.Data();
    fDropEnd.Reset();
    EXPECT_EQ(DropOnto(fDetails, *lData, lEmpty), lCase.Taken);
    if (lCase.Taken) {
      ASSERT_TRUE(fDropEnd.Wait());
      EXPECT_EQ(fDropEnd.Failed, 0);
    }
    EXPECT_EQ(lDisk.Entries(QStringLiteral("beta")).contains(lCase.File), lCase.Taken);
    EXPECT_TRUE(lDisk.Entries().contains(lCase.File)) << "a copy";
  }
}

// ---- the details list's header ------------------------------------------------------------------

TEST_F(TreeWithListsWindow, AMovedDetailsColumnRefreshesTheWindowsViewsAResizedOneDoesNot)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  // Another view of the window, which hears of the manager's refreshes.
  const Ref<TRecordingPresenter> lOther =
      Make<TRecordingPresenter>(Ref<IPresenterManager<IHierarchicalElement>>(fManager), PresenterIDScantree,
                                Ref<IPresenterDelayQueue>(Make<TManualDelayQueue>()));
  fManager->RegisterPresenter(PresenterIDScantree, Ref<IPresenter<IHierarchicalElement>>(lOther), true);
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  QHeaderView* lHeader = fDetails->header();
  ASSERT_GE(lHeader->count(), 3);
  lHeader->resizeSection(1, 80);
  struct TCase
  {
    const char* Change;
    std::function<void()> Make;
    int Refreshes;
  };
  const QList<TCase> lCases = {
      {"resized", [&] { lHeader->resizeSection(1, lHeader->sectionSize(1) + 40); }, 0},
      {"moved", [&] { lHeader->moveSection(lHeader->visualIndex(1), 0); }, 1},
      {"moved back", [&] { lHeader->moveSection(0, lHeader->visualIndex(2)); }, 1},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Change);
    lOther->ClearRecords();
    lCase.Make();
    const QList<TUpdateRecord> lUpdates = lOther->Updates();
    ASSERT_EQ(lUpdates.size(), lCase.Refreshes);
    if (lCase.Refreshes > 0) {
      EXPECT_EQ(lUpdates.first().Level, ualFull);
    }
  }
  fManager->UnregisterPresenter(PresenterIDScantree);
  lOther->Dispose();
}

// ---- the view options of the settings -----------------------------------------------------------

TEST_F(TreeWithListsWindow, AChangeOfTheViewOptionsReachesTheOpenLists)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInEveryList(lRoot->GetRootFolder());
  ASSERT_TRUE(SettleUntil([&] { return DetailsNames() == lDisk.Entries(); }));
  QAbstractItemView* lExtensions = nullptr;
  for (const TShownList& lList : std::as_const(fLists))
    if (lList.ID == PresenterIDExtensionsList)
      lExtensions = lList.View;
  ASSERT_TRUE(lExtensions);
  const auto lExtensionRow = [&](const QString& pName) {
    const QAbstractItemModel* lModel = lExtensions->model();
    for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
      if (lModel->index(lRow, 0).data().toString() == pName)
        return lModel->index(lRow, 0);
    return QModelIndex();
  };
  const auto lReport = [&] { return DetailsRowNamed(QStringLiteral("report.txt")); };
  const auto lChecks = [&] {
    const QModelIndex lRow = lReport();
    return lRow.flags().testFlag(Qt::ItemIsUserCheckable) && lRow.data(Qt::CheckStateRole).isValid();
  };
  const auto lRowsAre = [&](int pHeight) {
    const int lHeight = ScaleValue(fDetails, pHeight);
    return fDetails->visualRect(lReport()).height() == lHeight && fDetails->header()->height() >= lHeight + 1;
  };
  const Ref<TColumnsMapper> lMapper = Make<TColumnsMapper>();
  const auto lHighlighted = [&](const QString& pName) {
    return lExtensionRow(pName).data(Qt::BackgroundRole).value<QBrush>().color() == QColor(0, 255, 0);
  };
  TSettingsScope lSettings([](TModelSettings&) {});
  struct TCase
  {
    const char* Name;
    std::function<void(TModelSettings&)> Change;
    std::function<bool()> Shown;
  };
  const QList<TCase> lCases = {
      {"check boxes in the details list", [](TModelSettings& p) { p.ShowCheckBoxesInDetails = true; }, lChecks},
      {"no check boxes", [](TModelSettings& p) { p.ShowCheckBoxesInDetails = false; }, [&] { return !lChecks(); }},
      {"touch rows", [](TModelSettings& p) { p.TouchMode = tmTouch; }, [&] { return lRowsAre(35); }},
      {"normal rows", [](TModelSettings& p) { p.TouchMode = tmNormal; }, [&] { return lRowsAre(20); }},
      {"the row the window is filtered by",
       [&](TModelSettings& p) {
         p.CustomColumnsMapper = lMapper;
         p.FilteredViewType =
             TShellColumnId(THierarchicalComparer::ExtensionsFilterFormatId, lMapper->GetIndex(QStringLiteral(".txt")));
         p.LimitElementHighlightColor = 0x0000FF00; // green
       },
       [&] { return lHighlighted(QStringLiteral(".txt")) && !lHighlighted(QStringLiteral(".md")); }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    lSettings.Apply(lCase.Change);
    TModelSettingsChange::Notify(ualConfigChanged);
    EXPECT_TRUE(SettleUntil(lCase.Shown));
  }
}

TEST_F(TreeWithListsWindow, InAReadOnlyRunOrWithoutRenamingTheListKeepsItsItems)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  // The commands the keys run are only recorded.
  QList<TShellAction> lRun;
  fDetails->SetCommandHandler([&](const TShellCommand& pCommand) {
    lRun.append(TShellAction(pCommand));
    return true;
  });
  struct TKey
  {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  };
  const TKey lKeys[] = {{Qt::Key_Delete, Qt::NoModifier},
                        {Qt::Key_Delete, Qt::ShiftModifier},
                        {Qt::Key_X, Qt::ControlModifier},
                        {Qt::Key_C, Qt::ControlModifier}};
  struct TCase
  {
    const char* Name;
    std::function<void(TModelSettings&)> Change;
    bool Renames;
    QList<TShellAction> Run; // by the keys above
  };
  const QList<TCase> lCases = {
      {"read-only", [](TModelSettings& p) { p.ReadOnlyMode = true; }, false, {saCopy}},
      {"renaming not allowed",
       [](TModelSettings& p) { p.AllowRenaming = false; },
       false,
       {saDelete, saDeleteNoUndo, saCut, saCopy}},
      {"both allowed", [](TModelSettings&) {}, true, {saDelete, saDeleteNoUndo, saCut, saCopy}},
  };
  const QStringList lBefore = lDisk.Entries();
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TSettingsScope lSettings(lCase.Change);
    QLineEdit* lEdit = RenameInDetails(QStringLiteral("notes.md"));
    EXPECT_EQ(lEdit != nullptr, lCase.Renames);
    if (lEdit) {
      QTest::keyClick(lEdit, Qt::Key_Escape);
      EXPECT_TRUE(SettleUntil([&] { return !fDetails->IsEditing(); }));
    }
    lRun.clear();
    SelectInDetails(QStringLiteral("notes.md"));
    for (const TKey& lKey : lKeys)
      QTest::keyClick(fDetails, lKey.Key, lKey.Modifiers);
    EXPECT_EQ(lRun, lCase.Run);
    EXPECT_EQ(lDisk.Entries(), lBefore) << "nothing renamed";
  }
}

// A key's command that fails tells the user, as a menu's does; its error never leaves the
// key event (through Qt's event loop, where it would end the program).
TEST_F(TreeWithListsWindow, AKeysCommandThatFailsShowsItsErrorAndTheListGoesOn)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  const Ref<TRecordingWebPageHost> lDialogs = Make<TRecordingWebPageHost>();
  const Ref<IQivDialogHost> lHost = TDialog::Host();
  TDialog::SetHost(lDialogs);
  int lRun = 0;
  fDetails->SetCommandHandler([&](const TShellCommand&) -> bool {
    ++lRun;
    throw ENotSupportedException(QStringLiteral("No clipboard is available"));
  });
  SelectInDetails(QStringLiteral("notes.md"));
  EXPECT_NO_THROW(QTest::keyClick(fDetails, Qt::Key_C, Qt::ControlModifier));
  EXPECT_NO_THROW(QTest::keyClick(fDetails, Qt::Key_X, Qt::ControlModifier));
  TDialog::SetHost(lHost);
  EXPECT_EQ(lRun, 2);
  ASSERT_EQ(lDialogs->Errors.size(), 2);
  EXPECT_TRUE(lDialogs->Errors[0].contains(QStringLiteral("No clipboard is available")))
      << qPrintable(lDialogs->Errors[0]);
}

// ---- the folder content preview ---------------------------------------------------------------

TEST_F(TreeWithListsWindow, ThePointerOnATreeFolderRowOpensItsPreviewAndLeavingTheTreeClosesIt)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const QModelIndex lBeta = TreeRowOf(lDisk.Path(QStringLiteral("beta")));
  ASSERT_TRUE(lBeta.isValid());
  // The top folder's files row beside beta.
  QModelIndex lFiles;
  for (int lRow = 0; lRow < fTree->Model()->rowCount(lBeta.parent()); ++lRow)
    if (const Ref<IHierarchicalElement> lElement = fTree->Model()->ElementOf(lBeta.siblingAtRow(lRow)))
      if (lElement->GetHierarchicalObjectType() != htFolder)
        lFiles = lBeta.siblingAtRow(lRow);
  ASSERT_TRUE(lFiles.isValid());
  ExpectPreviewFollowsThePointer(
      fControl, lBeta, lFiles, [this] { return fTree->FolderPreview(); }, lDisk);
}

TEST_F(TreeWithListsWindow, ThePointerOnADetailsFolderRowOpensItsPreviewAndAFileRowOrLeavingTheListClosesIt)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  ASSERT_TRUE(fDetails->FolderPreviewHover()) << "the window's lists open the preview";
  ExpectPreviewFollowsThePointer(
      fDetails, DetailsRowNamed(QStringLiteral("beta")), DetailsRowNamed(QStringLiteral("report.txt")),
      [this] { return fDetails->FolderPreviewHover()->Preview(); }, lDisk);
}

// ---- the status bar ---------------------------------------------------------------------------

TEST_F(TreeWithListsWindow, TheStatusBarFollowsTheTreesSelection)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  // The bar of the window, its presenter registered after the tree, as the main window does.
  TQivStatusBar lBar;
  for (int i = 0; i < 4; ++i)
    lBar.AddPanel()->SetWidth(150);
  const Ref<IPresenterManager<IHierarchicalElement>> lManager(fManager);
  lManager->RegisterPresenter(PresenterIDScantree, Ref<IPresenter<IHierarchicalElement>>(fTree), false);
  const Ref<TStatusBarPresenter> lStatus = Make<TStatusBarPresenter>(
      Ref<IStatusBarView>(Make<TQivStatusBarView>(&lBar)), lManager, PresenterIDStatusBar, nullptr, nullptr, nullptr);
  fView->SetVisible(PresenterIDStatusBar, true);
  lManager->RegisterPresenter(PresenterIDStatusBar, Ref<IPresenter<IHierarchicalElement>>(lStatus), true);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const auto lFolder = [&](const char* pName) {
    return Ref<IHierarchicalElement>(lTop->GetSubFolder(QString::fromUtf8(pName), false, {htFolder}));
  };
  const auto lClick = [&](const Ref<IHierarchicalElement>& pElement, Qt::KeyboardModifiers pModifiers) {
    const QModelIndex lRow = fTree->Model()->IndexOf(pElement);
    ASSERT_TRUE(lRow.isValid());
    QTest::mouseClick(fControl->viewport(), Qt::LeftButton, pModifiers, fControl->visualRect(lRow).center());
    EXPECT_TRUE(SettleUntil({}));
  };
  // One folder selected in the tree: the bar shows it.
  struct TCase
  {
    const char* Folder; // empty: the top folder
    const char* Files;
  };
  const TCase lCases[] = {{"alpha", "1 Files"}, {"beta", "0 Files"}, {"", "3 Files"}, {"alpha", "1 Files"}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Folder);
    const Ref<IHierarchicalElement> lSelected = *lCase.Folder ? lFolder(lCase.Folder) : lTop;
    lClick(lSelected, {});
    EXPECT_EQ(fTree->GetCurrentHierarchicalObject().get(), lSelected.get());
    EXPECT_EQ(lBar.Panel(1)->Text(), QString::fromUtf8(lCase.Files));
    EXPECT_EQ(lBar.Panel(2)->Text(), QStringLiteral("0 Excluded"));
  }
  // Two folders: the bar shows the selection's sum.
  const QString lAlone = lBar.Panel(2)->Text();
  lClick(lFolder("gamma.dir"), Qt::ControlModifier);
  ASSERT_EQ(fTree->GetSelectedCount(), 2);
  ASSERT_TRUE(lStatus->GetSelectionSum());
  EXPECT_EQ(lStatus->GetSelectionSum()->GetPlainValue(Own(vt_Files)), 1);
  EXPECT_EQ(lBar.Panel(1)->Text(), QStringLiteral("1 Files"));
  EXPECT_NE(lBar.Panel(2)->Text(), lAlone);
  lStatus->Dispose();
  lManager->UnregisterPresenter(PresenterIDStatusBar);
  lManager->UnregisterPresenter(PresenterIDScantree);
}

// The pixels of pImage in pBand (view coordinates), counted per colour.
QHash<QRgb, int> ColoursIn(const QImage& pImage, const QRect& pBand)
{
  QHash<QRgb, int> lCounts;
  const QRect lInside = pBand & pImage.rect();
  for (int y = lInside.top(); y <= lInside.bottom(); ++y)
    for (int x = lInside.left(); x <= lInside.right(); ++x)
      ++lCounts[pImage.pixel(x, y) | 0xFF000000u];
  return lCounts;
}

QRgb CommonestColour(const QHash<QRgb, int>& pCounts)
{
  QRgb lCommonest = 0;
  int lMost = -1;
  for (auto i = pCounts.cbegin(); i != pCounts.cend(); ++i)
    if (i.value() > lMost) {
      lMost = i.value();
      lCommonest = i.key();
    }
  return lCommonest;
}

TEST_F(TreeWithListsWindow, TheTreeAndTheListWriteTheirPicturesAsTheyShowAtTheSizeAskedFor)
{
  TFolderOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  // Colours of their own, in every colour group, so that each sampled pixel names its role.
  const QColor cBase(0xFF, 0xFF, 0xFF), cText(0x7A, 0x12, 0x30), cHighlight(0x1E, 0x5A, 0xB4),
      cHighlightedText(0xFF, 0xFF, 0xF0);
  for (QAbstractItemView* lView :
       {static_cast<QAbstractItemView*>(fControl), static_cast<QAbstractItemView*>(fDetails)}) {
    QPalette lPalette = lView->palette();
    for (const QPalette::ColorRole lRole : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
      lPalette.setColor(lRole, cBase);
    lPalette.setColor(QPalette::Text, cText);
    lPalette.setColor(QPalette::Highlight, cHighlight);
    lPalette.setColor(QPalette::HighlightedText, cHighlightedText);
    lView->setPalette(lPalette);
  }
  // The tree's selected row: the folder alpha; its other rows are not selected.
  const QModelIndex lAlpha = TreeRowOf(lDisk.Path(QStringLiteral("alpha")));
  ASSERT_TRUE(lAlpha.isValid());
  const QModelIndex lTop = lAlpha.parent();
  ASSERT_TRUE(lTop.isValid());
  // The details list shows the top folder, its row of report.txt selected.
  ShowInDetails(lRoot->GetRootFolder(), lDisk);
  SelectInDetails(QStringLiteral("report.txt"));
  // Neither view has the focus: the style draws a focused selection its own way (Fusion
  // with a gradient), an unfocused one in the palette's highlight.
  fDetails->clearFocus();
  ASSERT_TRUE(SettleUntil({}));
  ASSERT_FALSE(fDetails->hasFocus() || fControl->hasFocus());
  const QModelIndex lNotes = DetailsRowNamed(QStringLiteral("notes.md"));
  ASSERT_TRUE(lNotes.isValid());

  struct TShown
  {
    const char* Name;
    Ref<IElementPresenter> Presenter;
    QAbstractItemView* View;
    QModelIndex Selected, Other;
  };
  const TShown cViews[] = {
      {"tree", Supports<IElementPresenter>(fTree), fControl, lAlpha, lTop},
      {"details", Supports<IElementPresenter>(fDetailsPresenter), fDetails,
       DetailsRowNamed(QStringLiteral("report.txt")), lNotes},
  };
  QTemporaryDir lOut;
  ASSERT_TRUE(lOut.isValid());
  for (const TShown& lShown : cViews) {
    SCOPED_TRACE(lShown.Name);
    ASSERT_TRUE(lShown.Presenter);
    const QSize lFormer = lShown.View->size();
    // Larger than shown: rows keep their places, the columns start where they do.
    const QSize lAsked = lFormer + QSize(37, 23);
    for (const char* lSuffix : {"png", "bmp", "jpg"}) {
      SCOPED_TRACE(lSuffix);
      const QString lFile = lOut.filePath(QString::fromLatin1(lShown.Name) + QLatin1Char('.') + QLatin1String(lSuffix));
      EXPECT_FALSE(TQivExportHelper::PerformExportWithMaster(lRoot->GetRootFolder(), lFile, ffUndefined,
                                                             lShown.Presenter, lAsked));
      QImageReader lReader(lFile);
      const QImage lPicture = lReader.read();
      ASSERT_FALSE(lPicture.isNull()) << lReader.errorString().toStdString();
      EXPECT_EQ(lPicture.size(), lAsked);
      EXPECT_EQ(lShown.View->size(), lFormer) << "the view keeps its size";
      if (QByteArray(lSuffix) == "jpg")
        continue; // lossy: its colours are near the palette's, not equal
      // A row's band in the picture: the row's cell in the view's coordinates.
      const auto lBand = [&](const QModelIndex& pRow) {
        return lShown.View->visualRect(pRow).translated(lShown.View->viewport()->mapTo(lShown.View, QPoint(0, 0)));
      };
      const QHash<QRgb, int> lSelected = ColoursIn(lPicture, lBand(lShown.Selected));
      const QHash<QRgb, int> lOther = ColoursIn(lPicture, lBand(lShown.Other));
      ASSERT_FALSE(lSelected.isEmpty());
      ASSERT_FALSE(lOther.isEmpty());
      EXPECT_EQ(QColor(CommonestColour(lSelected)), cHighlight) << "the selected row's highlight";
      EXPECT_TRUE(lSelected.contains(cHighlightedText.rgb())) << "the selected row's text";
      EXPECT_FALSE(lOther.contains(cHighlight.rgb())) << "another row is not highlighted";
      EXPECT_TRUE(lOther.contains(cText.rgb())) << "another row's text";
    }
  }

  // Refused or failed pictures leave no file: GIF, sizes no picture has, a target that is a
  // folder (the rename at the end fails) and one in a folder that does not exist.
  ASSERT_TRUE(QDir(lOut.path()).mkdir(QStringLiteral("folder.png")));
  const QStringList lBefore = QDir(lOut.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  struct TFailure
  {
    const char* Name;
    QString File;
    QSize Size;
  };
  const TFailure cFailures[] = {
      {"gif", lOut.filePath(QStringLiteral("a.gif")), QSize(100, 100)},
      {"no width", lOut.filePath(QStringLiteral("a.png")), QSize(0, 100)},
      {"over 256 MiB", lOut.filePath(QStringLiteral("a.png")), QSize(16384, 8193)},
      {"a folder", lOut.filePath(QStringLiteral("folder.png")), QSize(100, 100)},
      {"a missing folder", lOut.filePath(QStringLiteral("missing/a.png")), QSize(100, 100)},
  };
  for (const TShown& lShown : cViews)
    for (const TFailure& lFailure : cFailures) {
      SCOPED_TRACE(std::string(lShown.Name) + ": " + lFailure.Name);
      EXPECT_THROW(TQivExportHelper::PerformExportWithMaster(lRoot->GetRootFolder(), lFailure.File, ffUndefined,
                                                             lShown.Presenter, lFailure.Size),
                   Exception);
      EXPECT_EQ(QDir(lOut.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), lBefore);
      EXPECT_TRUE(QFileInfo(lOut.filePath(QStringLiteral("folder.png"))).isDir());
    }
}
