// The popup menus of the main window, offscreen over a scanned folder: the commands each
// page's menu offers (a table, read from the built menus), the menu each control opens for a right click (closed again
// at once), the items the details and folder menus show by the selection, the tree's switch between the root's and the
// folder's menu, the column information sub-menu with its texts and its column switch, the header menu's column items,
// the age-of-files chart's actions as the chart wires them, and the tree's folder preview that a hovered folder opens.
#include "charts/Korvalin.Presenter.Charts.h"
#include "charts/Qiv.Presenter.Charts.MSChart.h"
#include "core/files/Qiv.PathUtils.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/foundation/Qiv.UI.OverviewPanel.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.PopupMenus.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "tests/charts/ChartHostOf.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/support/TestSupport.h"
#include "tests/treemap/TreemapHostOf.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.SizeArrays.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <tuple>

namespace PopupMenusTest {

constexpr int cGuardMs = 60000;

class MainPopupMenus : public TMainWindowTestBase
{
protected:
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    fDialogs = Make<TRecordingDialogs>();
    TDialog::SetHost(fDialogs);
  }
  void TearDown() override
  {
    // No menu stays open past its test.
    for (QWidget* lWidget : QApplication::topLevelWidgets())
      if (auto* lMenu = qobject_cast<QMenu*>(lWidget))
        lMenu->hide();
    TMainWindowTestBase::TearDown();
  }

  QMenu* Menu(const char* pName) const
  {
    QMenu* lMenu = MainPopupMenu(*fForm, S(pName));
    EXPECT_NE(lMenu, nullptr) << pName;
    return lMenu;
  }
  // A folder with a sub-folder and files, scanned by the window until its tree shows it.
  QString ScanSample()
  {
    const QString lRoot = fTemp.filePath(S("sample"));
    WriteAndScan(lRoot, {S("one.txt"), S("two.txt"), S("big.dat"), S("sub/inner.txt")}, 4096);
    return lRoot;
  }
  TListPresenterView* View(const char* pName) const { return fForm->findChild<TListPresenterView*>(S(pName)); }
  // The list's rows once it has them.
  bool WaitForRows(const char* pView, int pCount)
  {
    TListPresenterView* lView = View(pView);
    return lView && QTest::qWaitFor([lView, pCount] { return lView->model()->rowCount() >= pCount; }, cGuardMs);
  }
  // Selects the first pCount rows of the details list (none for 0) and waits until its
  // presenter has them.
  void SelectDetailsRows(int pCount)
  {
    TListPresenterView* lView = View("DetailsList");
    ASSERT_NE(lView, nullptr);
    lView->clearSelection();
    for (int lRow = 0; lRow < pCount; ++lRow)
      lView->selectionModel()->select(lView->model()->index(lRow, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(fForm->Presenter(PresenterIDDetailsList));
    ASSERT_TRUE(lSelectable);
    ASSERT_TRUE(QTest::qWaitFor([lSelectable, pCount] { return lSelectable->GetSelectedCount() == pCount; }, cGuardMs));
  }
  // The menu opened for a right click at pPosition of pTarget (a context-menu event), then
  // closed; false when it did not open.
  static bool OpensFor(QWidget* pTarget, QMenu* pMenu, QPoint pPosition = QPoint(5, 5))
  {
    if (!pTarget || !pMenu)
      return false;
    int lShown = 0;
    const QMetaObject::Connection lCount = QObject::connect(pMenu, &QMenu::aboutToShow, [&lShown] { ++lShown; });
    QContextMenuEvent lEvent(QContextMenuEvent::Mouse, pPosition, pTarget->mapToGlobal(pPosition));
    QCoreApplication::sendEvent(pTarget, &lEvent);
    const bool lOpen = pMenu->isVisible();
    pMenu->hide();
    QObject::disconnect(lCount);
    return lShown > 0 && lOpen;
  }
  static QAction* Item(const QMenu* pMenu, const QString& pName)
  {
    for (QAction* lItem : pMenu->actions())
      if (lItem->objectName() == pName || (lItem->menu() && lItem->menu()->objectName() == pName))
        return lItem;
    return nullptr;
  }

  Ref<TRecordingDialogs> fDialogs;
};

// A right click on a chart, as the window system delivers it (the press, then the context
// menu event it makes of it), opens the chart's menu once.
TEST_F(MainPopupMenus, ARightClickOnAChartOpensItsMenuOnce)
{
  OpenWindow(true);
  ScanSample();
  for (const auto& [lPage, lId, lMenuName] :
       {std::tuple{"ShowPieChartAction", PresenterIDPieChart, "ChartPopupMenu"},
        std::tuple{"ShowAgeOfFilesAction", PresenterIDAgeOfFilesChart, "FileAgesChartPopup"}}) {
    SCOPED_TRACE(lMenuName);
    fForm->Action(S(lPage))->Execute();
    auto* lPresenter = dynamic_cast<TQivChartBasePresenter*>(fForm->Presenter(lId).get());
    ASSERT_NE(lPresenter, nullptr);
    QWidget* lChart = ChartHostOf(lPresenter);
    ASSERT_TRUE(QTest::qWaitFor([lChart] { return lChart->isVisible() && lChart->width() > 20; }, cGuardMs));
    QMenu* lMenu = Menu(lMenuName);
    int lShown = 0;
    const QMetaObject::Connection lCount = QObject::connect(lMenu, &QMenu::aboutToShow, [&lShown] { ++lShown; });
    QWindow* lWindow = fForm->windowHandle();
    ASSERT_NE(lWindow, nullptr);
    const QPoint lAt = lChart->mapTo(fForm.get(), lChart->rect().center());
    QTest::mousePress(lWindow, Qt::RightButton, {}, lAt);
    EXPECT_TRUE(lMenu->isVisible());
    lMenu->hide();
    QTest::mouseRelease(lWindow, Qt::RightButton, {}, lAt);
    QObject::disconnect(lCount);
    EXPECT_EQ(lShown, 1);
  }
}

TEST(MainPopupMenuTexts, AColumnTextOverSixtyCharactersIsCutToFiftyNine)
{
  const struct
  {
    int Length;
    QString Shown;
  } cCases[] = {
      {61, QString(59, QLatin1Char('x')) + S("...")},
      {60, QString(60, QLatin1Char('x'))},
      {200, QString(59, QLatin1Char('x')) + S("...")},
      {0, QString()},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(ColumnInformationCaption(S("Size"), QString(lCase.Length, QLatin1Char('x'))), S("Size:   ") + lCase.Shown)
        << lCase.Length;
}

// Each control opens its own menu; the chart presenters were made with theirs.
TEST_F(MainPopupMenus, EachControlOpensItsMenu)
{
  OpenWindow(true);
  ScanSample();
  const struct
  {
    const char* Page;
    const char* View;
    const char* Menu;
  } cLists[] = {{"ShowDetailsAction", "DetailsList", "DetailsListPopup"},
                {"ShowTopFilesAction", "TopFilesList", "TopFilesListPopup"},
                {"ShowUsersListAction", "UsersList", "UserListPopup"},
                {"ShowExtensionsListAction", "ExtensionsList", "ExtensionListPopup"}};
  for (const auto& lList : cLists) {
    fForm->Action(S(lList.Page))->Execute();
    TListPresenterView* lView = View(lList.View);
    ASSERT_NE(lView, nullptr) << lList.View;
    EXPECT_TRUE(OpensFor(lView->viewport(), Menu(lList.Menu))) << lList.View;
  }

  EXPECT_TRUE(OpensFor(fForm->OverViewPanel(), Menu("OverviewPanelPopupMenu")));

  // The folder pie chart's host has the chart menu.
  fForm->Action(S("ShowPieChartAction"))->Execute();
  auto* lPie = dynamic_cast<TQivChartBasePresenter*>(fForm->Presenter(PresenterIDPieChart).get());
  ASSERT_NE(lPie, nullptr);
  ASSERT_NE(ChartHostOf(lPie), nullptr);
  EXPECT_EQ(ChartHostOf(lPie)->GetPopupMenu(), Menu("ChartPopupMenu"));
  EXPECT_TRUE(OpensFor(ChartHostOf(lPie), Menu("ChartPopupMenu")));
  // The file manager's menu has nothing to merge in: its item stays hidden.
  ASSERT_NE(ChartPopupWindowsExplorer(*fForm), nullptr);
  EXPECT_EQ(ChartHostOf(lPie)->GetPopUpShellAnchor(), ChartPopupWindowsExplorer(*fForm));
  EXPECT_FALSE(Item(Menu("ChartPopupMenu"), S("ChartPopupWindowsExplorerHost"))->isVisible());
  // The colour schemes are the treemap's, not the pie's.
  EXPECT_FALSE(Item(Menu("ChartPopupMenu"), S("TreemapChartColorSchemeMenuAnchor"))->isVisible());
  for (const auto& [lId, lMenu] : {std::pair{PresenterIDHistoryChart, "HistoryChartPopup"},
                                   std::pair{PresenterIDAgeOfFilesChart, "FileAgesChartPopup"},
                                   std::pair{PresenterIDBarChart, "ChartPopupMenu"}}) {
    auto* lChart = dynamic_cast<TQivChartBasePresenter*>(fForm->Presenter(lId).get());
    ASSERT_NE(lChart, nullptr) << lMenu;
    EXPECT_EQ(ChartHostOf(lChart)->GetPopupMenu(), Menu(lMenu)) << lMenu;
  }
  // Every chart menu ends with the items of the chart sub-menu.
  const QList<QAction*> lCommon = Menu("ChartPopupSubmenu")->actions();
  ASSERT_FALSE(lCommon.isEmpty());
  for (const char* lMenu :
       {"ChartPopupMenu", "HistoryChartPopup", "FileAgesChartPopup", "ExtensionsChartPopupMenu", "UsersChartPopupMenu"})
    EXPECT_EQ(Menu(lMenu)->actions().mid(Menu(lMenu)->actions().size() - lCommon.size()), lCommon) << lMenu;

  // The folder treemap opens the chart menu over a cell (once the map is laid out); the
  // extensions' and users' maps have theirs.
  fForm->Action(S("ShowTreeMapAction"))->Execute();
  auto* lMap = dynamic_cast<TKRVTreeMapChartPresenter*>(fForm->Presenter(PresenterIDTreemap).get());
  ASSERT_NE(lMap, nullptr);
  EXPECT_EQ(TreemapViewsOf(lMap)->PopupMenu(), Menu("ChartPopupMenu"));
  TTreemapChart* lTreemap = TreemapHostOf(lMap);
  ASSERT_NE(lTreemap, nullptr);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return OpensFor(lTreemap, Menu("ChartPopupMenu"), lTreemap->rect().center()); }, cGuardMs));
  // Over the map the chart menu offers the map's colour schemes; a pick sets the scheme.
  QAction* lSchemes = Item(Menu("ChartPopupMenu"), S("TreemapChartColorSchemeMenuAnchor"));
  ASSERT_NE(lSchemes, nullptr);
  Q_EMIT Menu("ChartPopupMenu")->aboutToShow();
  EXPECT_TRUE(lSchemes->isVisible());
  const QList<QAction*> lSchemeItems = lSchemes->menu()->actions();
  ASSERT_EQ(lSchemeItems.size(), 6);
  lSchemeItems.at(4)->trigger();
  EXPECT_TRUE(lMap->IsSchemeActive(TTreemapColorScheme::GrayTones));
  Q_EMIT lSchemes->menu()->aboutToShow();
  for (QAction* lItem : lSchemeItems)
    EXPECT_EQ(lItem->isChecked(), lItem == lSchemeItems.at(4)) << lItem->text().toStdString();
  for (const auto& [lId, lMenu] : {std::pair{PresenterIDExtensionsMap, "ExtensionsChartPopupMenu"},
                                   std::pair{PresenterIDUsersMap, "UsersChartPopupMenu"}}) {
    auto* lSizeMap = dynamic_cast<TSizeArrayMapBasePresenter*>(fForm->Presenter(lId).get());
    ASSERT_NE(lSizeMap, nullptr) << lMenu;
    EXPECT_EQ(TreemapViewsOf(lSizeMap)->PopupMenu(), Menu(lMenu)) << lMenu;
    EXPECT_EQ(ActionsOfMenu<TListLimitToCriteriaAction>(Menu(lMenu)).size(), 1) << lMenu;
  }

  // The drive list's rows get the window's drive menu.
  TQivDriveList* lDrives = fForm->DriveList();
  ASSERT_TRUE(lDrives->OnContextPopup);
  bool lHandled = false;
  lDrives->OnContextPopup(lDrives, QPoint(3, 3), lHandled);
  EXPECT_TRUE(lHandled);
  EXPECT_TRUE(Menu("DriveListPopup")->isVisible());
  Menu("DriveListPopup")->hide();
  // The list can be hidden from its own menu.
  EXPECT_TRUE(Menu("DriveListPopup")->actions().contains(fForm->Action(S("ShowDrivesPanelContextMenuAction"))));
}

// The tree's menu is the root's on the scan's top folder and the folder's below it; the
// tree's own menu brings the items of either along.
// A folder row of the tree, hovered, opens the folder's preview, which lists its content.
TEST_F(MainPopupMenus, AHoveredFolderOfTheTreeShowsItsContentInThePreview)
{
  OpenWindow(true);
  ScanSample();
  TDirectoryTreeControl* lTree = fForm->DirectoryTree();
  auto* lModel = qobject_cast<TDirectoryTreeModel*>(lTree->model());
  ASSERT_NE(lModel, nullptr);
  const Ref<IHierarchicalElement> lTop = fForm->CurrentNode();
  const Ref<IHierarchicalElement> lSub = lTop->GetSubFolder(S("sub"), false, {htFolder});
  ASSERT_TRUE(lSub);
  lTree->expand(lModel->IndexOf(lTop));
  ASSERT_TRUE(QTest::qWaitFor([&] { return lModel->IndexOf(lSub).isValid(); }, cGuardMs));
  const QModelIndex lRow = lModel->IndexOf(lSub);
  lTree->scrollTo(lRow);
  const QPoint lAt = lTree->visualRect(lRow).center();
  QMouseEvent lMove(QEvent::MouseMove, QPointF(lAt), QPointF(lTree->viewport()->mapToGlobal(lAt)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(lTree->viewport(), &lMove);
  const auto lShownList = []() -> QAbstractItemView* {
    for (QWidget* lWindow : QApplication::topLevelWidgets())
      if (lWindow->isVisible())
        if (auto* lList = lWindow->findChild<QAbstractItemView*>(S("FolderContentPreviewList")))
          return lList;
    return nullptr;
  };
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QAbstractItemView* lList = lShownList();
        return lList && lList->model() && lList->model()->rowCount() >= 1;
      },
      cGuardMs));
  // A click on the row (as a right click that opens the tree's menu) puts the preview away.
  QMouseEvent lPress(QEvent::MouseButtonPress, QPointF(lAt), QPointF(lTree->viewport()->mapToGlobal(lAt)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lTree->viewport(), &lPress);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !lShownList(); }, cGuardMs));
}

TEST_F(MainPopupMenus, TheTreeOffersTheRootsOrTheFoldersMenu)
{
  OpenWindow(true);
  ScanSample();
  TDirectoryTreeControl* lTree = fForm->DirectoryTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentNode()->GetFolderState().Contains(fsIsRoot); }, cGuardMs));
  EXPECT_EQ(lTree->PopupMenu(), Menu("RootPopupMenu"));
  auto* lPresenter = dynamic_cast<TDirectoryTreePresenterVirtualTree*>(fForm->Presenter(PresenterIDScantree).get());
  ASSERT_NE(lPresenter, nullptr);
  int lRootShown = 0;
  QObject::connect(Menu("RootPopupMenu"), &QMenu::aboutToShow, [&lRootShown] { ++lRootShown; });
  {
    const std::unique_ptr<QMenu> lShown = lPresenter->CreateContextMenu(QPoint(1, 1));
    ASSERT_TRUE(lShown);
    EXPECT_EQ(lRootShown, 1);
    for (QAction* lItem : Menu("RootPopupMenu")->actions())
      EXPECT_TRUE(lShown->actions().contains(lItem)) << lItem->text().toStdString();
  }

  // The sub-folder shown: the folder's menu, with its expand sub-menu for a folder.
  const Ref<IHierarchicalElement> lTop = fForm->CurrentNode();
  const Ref<IHierarchicalElement> lSub = lTop->GetSubFolder(S("sub"), false, {htFolder});
  ASSERT_TRUE(lSub);
  fForm->PresenterManager()->SetCurrentHierarchicalObject(lSub);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lTree->PopupMenu() == Menu("FolderPopupMenu"); }, cGuardMs));
  QMenu* lFolder = Menu("FolderPopupMenu");
  Q_EMIT lFolder->aboutToShow();
  EXPECT_TRUE(Item(lFolder, S("ExpandSubMenu"))->isVisible());
  EXPECT_TRUE(fForm->Action(S("FileSearchPopupAction"))->isVisible());
  // Not a folder (the files of a folder shown as one): neither the expansion nor the search.
  const Ref<IHierarchicalElement> lFile =
      fForm->CurrentRoot()->GetElementByPath(lTop->GetFullPath(), false, {htFileCollection}, nullptr);
  ASSERT_TRUE(lFile);
  {
    fForm->PresenterManager()->SetCurrentHierarchicalObject(lFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentNode() == lFile; }, cGuardMs));
    Q_EMIT lFolder->aboutToShow();
    EXPECT_FALSE(Item(lFolder, S("ExpandSubMenu"))->isVisible());
    EXPECT_FALSE(fForm->Action(S("FileSearchPopupAction"))->isVisible());
  }
  // The file manager's menu of the folder is only held in place.
  ASSERT_NE(Item(lFolder, S("TreePopupWindowsExplorerHost")), nullptr);
  EXPECT_FALSE(Item(lFolder, S("TreePopupWindowsExplorerHost"))->isVisible());
}

// With rows selected the details menu offers what acts on them and the column
// information; without, what acts on the folder shown.
TEST_F(MainPopupMenus, TheDetailsMenuFollowsTheSelection)
{
  OpenWindow(true);
  ScanSample();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  ASSERT_TRUE(WaitForRows("DetailsList", 2));
  QMenu* lMenu = Menu("DetailsListPopup");
  QMenu* lProduct = lMenu->findChild<QMenu*>(S("KORVALINSubMenu"));
  ASSERT_NE(lProduct, nullptr);
  EXPECT_EQ(lProduct->menuAction()->text(), TPath::ApplicationTitle());
  QAction* lInformation = lProduct->findChild<QAction*>(S("AdditionalInformationMenuItem"));
  ASSERT_NE(lInformation, nullptr);
  QAction* lProperties = Item(lMenu, S("DetailsBackgroundPropertiesActionItem"));
  ASSERT_NE(lProperties, nullptr);
  for (int lSelected : {0, 1, 2}) {
    SelectDetailsRows(lSelected);
    ASSERT_TRUE(OpensFor(View("DetailsList")->viewport(), lMenu)) << lSelected;
    EXPECT_EQ(lInformation->isVisible(), lSelected > 0) << lSelected;
    EXPECT_EQ(lProperties->isVisible(), lSelected == 0) << lSelected;
    for (const char* lName : {"DetailsCompressActionItem", "DetailsDecompressActionItem"})
      if (QAction* lItem = Item(lMenu, S(lName))) {
        EXPECT_EQ(lItem->isVisible(), lSelected > 0 && fForm->Action(lItem->objectName().chopped(4))->isVisible())
            << lName << " " << lSelected;
      }
    for (const char* lName : {"DetailsBackgroundPasteActionItem", "DetailsBackgroundNewFolderActionItem"})
      if (QAction* lItem = Item(lMenu, S(lName))) {
        EXPECT_EQ(lItem->isVisible(), lSelected == 0 && fForm->Action(lItem->objectName().chopped(4))->isVisible())
            << lName << " " << lSelected;
      }
  }
  // The menu's rule leaves the action in the menu bar as it is.
  EXPECT_TRUE(fForm->Action(S("DetailsBackgroundPropertiesAction"))->isVisible());
}

// An open menu's items follow their actions (a background check may enable an action after
// the menu opened).
TEST_F(MainPopupMenus, AnOpenMenusItemsFollowTheirActions)
{
  OpenWindow(true);
  ScanSample();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  ASSERT_TRUE(WaitForRows("DetailsList", 2));
  SelectDetailsRows(1);
  QMenu* lMenu = Menu("DetailsListPopup");
  QAction* lItem = Item(lMenu, S("DetailsListDeleteSelectedActionItem"));
  ASSERT_NE(lItem, nullptr);
  TQivCustomAction* lAction = fForm->Action(S("DetailsListDeleteSelectedAction"));
  ASSERT_NE(lAction, nullptr);
  QWidget* lViewport = View("DetailsList")->viewport();
  QContextMenuEvent lEvent(QContextMenuEvent::Mouse, QPoint(5, 5), lViewport->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(lViewport, &lEvent);
  ASSERT_TRUE(lMenu->isVisible());
  for (const bool lEnabled : {false, true, false}) {
    lAction->setEnabled(lEnabled);
    EXPECT_EQ(lItem->isEnabled(), lEnabled);
  }
  lAction->setText(S("Delete now"));
  EXPECT_EQ(lItem->text(), S("Delete now"));
  lMenu->hide();
}

// The program's own sub-menus of the details and folder menus follow the user-interface
// level; they carry the application's title.
TEST_F(MainPopupMenus, TheProgramsSubMenusFollowTheUserInterfaceLevel)
{
  OpenWindow(true);
  QMenu* lDetails = Menu("DetailsListPopup");
  QMenu* lFolder = Menu("FolderPopupMenu");
  QAction* lDetailsProduct = Item(lDetails, S("KORVALINSubMenu"));
  QAction* lFolderProduct = Item(lFolder, S("FolderPopupMenuKorvalinSubMenu"));
  ASSERT_NE(lDetailsProduct, nullptr);
  ASSERT_NE(lFolderProduct, nullptr);
  EXPECT_EQ(lFolderProduct->text(), TPath::ApplicationTitle());
  IUIOptions* lOptions = fSettings->UILevelOptions();
  ASSERT_NE(lOptions, nullptr);
  for (bool lAllowed : {false, true}) {
    if (lAllowed)
      lOptions->Add(TUIOption::ShowKorvalinContextMenu);
    else
      lOptions->Remove(TUIOption::ShowKorvalinContextMenu);
    Q_EMIT lDetails->aboutToShow();
    Q_EMIT lFolder->aboutToShow();
    EXPECT_EQ(lDetailsProduct->isVisible(), lAllowed);
    EXPECT_EQ(lFolderProduct->isVisible(), lAllowed);
  }
}

// One row selected: one item per column with the row's text, checked as the column shows;
// a click switches the column in the Details view. Two rows: no column information.
TEST_F(MainPopupMenus, TheColumnSubMenuShowsTheRowAndSwitchesColumns)
{
  OpenWindow(true);
  ScanSample();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  ASSERT_TRUE(WaitForRows("DetailsList", 2));
  QMenu* lProduct = Menu("DetailsListPopup")->findChild<QMenu*>(S("KORVALINSubMenu"));
  ASSERT_NE(lProduct, nullptr);
  const auto lColumnItems = [lProduct] {
    QList<QAction*> lItems;
    for (QAction* lItem : lProduct->actions())
      if (lItem->objectName().startsWith(S("_KorvalinPopupMenuItem")))
        lItems.append(lItem);
    return lItems;
  };
  SelectDetailsRows(1);
  Q_EMIT lProduct->aboutToShow();
  const QList<QAction*> lItems = lColumnItems();
  const Ref<IViewTypeColumns> lColumns = View("DetailsList")->ListModel()->Cells()->GetColumns();
  ASSERT_EQ(lItems.size(), lColumns->GetCount());
  const THierarchicalObjects lSelected =
      Supports<IFolderSelectable>(fForm->Presenter(PresenterIDDetailsList))->GetSelectedObjects();
  ASSERT_EQ(lSelected.size(), 1);
  const Ref<IMetaDataFormatter> lRow = Supports<IMetaDataFormatter>(lSelected.constFirst());
  // The row's texts as the menu can see them: a value computed in the background (a
  // checksum) may arrive while the menu is made, so the texts are read just before and just
  // after; an item shows one of the two (the same text when nothing arrived meanwhile).
  const auto lRowTexts = [&] {
    QStringList lTexts;
    for (const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetEnumerator(); lWalk->MoveNext();)
      lTexts.append(lRow->GetFormattedString(lWalk->GetCurrent()->GetMetaData()));
    return lTexts;
  };
  const QStringList lBefore = lRowTexts();
  // Opening again makes the items anew, not twice.
  Q_EMIT lProduct->aboutToShow();
  const QStringList lAfter = lRowTexts();
  ASSERT_EQ(lColumnItems().size(), lColumns->GetCount());
  QAction* lNameItem = nullptr;
  int lIndex = 0;
  for (const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetEnumerator(); lWalk->MoveNext(); ++lIndex) {
    const Ref<IColumn> lColumn = lWalk->GetCurrent();
    QAction* lItem = lColumnItems().at(lIndex);
    EXPECT_EQ(lItem->objectName(), S("_KorvalinPopupMenuItem") + QString::number(lColumn->GetMetaData().Column.pid));
    const auto lCaption = [&](const QString& pText) {
      return ColumnInformationCaption(lColumn->GetCaption(), pText).replace(QLatin1Char('&'), S("&&"));
    };
    EXPECT_TRUE(lItem->text() == lCaption(lBefore.at(lIndex)) || lItem->text() == lCaption(lAfter.at(lIndex)))
        << qPrintable(lItem->text()) << " | " << qPrintable(lCaption(lBefore.at(lIndex))) << " | "
        << qPrintable(lCaption(lAfter.at(lIndex)));
    Ref<IColumnSettings> lOnScreen;
    ASSERT_TRUE(lColumn->GetMedia()->TryGetValue(TModelSettings::Current()->DefaultScreenMediaType, lOnScreen));
    EXPECT_EQ(lItem->isChecked(), lOnScreen->GetVisible());
    EXPECT_EQ(lItem->toolTip(), lOnScreen->GetVisible() ? S("Click to deactivate column in Details view.")
                                                        : S("Click to activate column in Details view."));
    if (lColumn->GetMetaData() == Own(vt_Name))
      lNameItem = lItem;
  }
  // A shown column other than the name goes and comes back.
  QAction* lShown = nullptr;
  for (QAction* lItem : lColumnItems())
    if (lItem->isChecked() && lItem != lNameItem)
      lShown = lItem;
  ASSERT_NE(lShown, nullptr);
  const TShellColumnId lId = lShown->property("KorvalinColumn").value<TShellColumnId>();
  Ref<IColumn> lColumn;
  ASSERT_TRUE(lColumns->TryGetValue(lId, lColumn));
  Ref<IColumnSettings> lOnScreen;
  ASSERT_TRUE(lColumn->GetMedia()->TryGetValue(TModelSettings::Current()->DefaultScreenMediaType, lOnScreen));
  lShown->trigger();
  EXPECT_FALSE(lOnScreen->GetVisible());
  Q_EMIT lProduct->aboutToShow();
  QAction* lAgain = nullptr;
  for (QAction* lItem : lColumnItems())
    if (lItem->property("KorvalinColumn").value<TShellColumnId>() == lId)
      lAgain = lItem;
  ASSERT_NE(lAgain, nullptr);
  EXPECT_FALSE(lAgain->isChecked());
  lAgain->trigger();
  EXPECT_TRUE(lOnScreen->GetVisible());

  SelectDetailsRows(2);
  Q_EMIT lProduct->aboutToShow();
  EXPECT_TRUE(lColumnItems().isEmpty());
  EXPECT_FALSE(lProduct->findChild<QAction*>(S("AdditionalInformationMenuItem"))->isVisible());
}

// The header menu of the details list has an item per column; unchecking one hides its
// section.
TEST_F(MainPopupMenus, TheHeaderMenuSwitchesColumns)
{
  OpenWindow(true);
  ScanSample();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  TListPresenterView* lView = View("DetailsList");
  ASSERT_NE(lView, nullptr);
  QMenu* lMenu = lView->HeaderMenu();
  ASSERT_EQ(lMenu->objectName(), S("ListHeaderPopupMenu"));
  Q_EMIT lView->header()->customContextMenuRequested(QPoint(5, 5));
  ASSERT_TRUE(lMenu->isVisible());
  lMenu->hide();
  const Ref<IViewTypeColumns> lColumns = lView->ListModel()->Cells()->GetColumns();
  QList<QAction*> lItems;
  for (QAction* lItem : lMenu->actions())
    if (lItem->isCheckable())
      lItems.append(lItem);
  ASSERT_EQ(lItems.size(), lColumns->GetCount());
  QAction* lShown = nullptr;
  for (QAction* lItem : lItems)
    if (lItem->isChecked() && lItem->property("KorvalinColumn").value<TShellColumnId>() != Own(vt_Name))
      lShown = lItem;
  ASSERT_NE(lShown, nullptr);
  const int lVisibleBefore = lColumns->GetVisibleCount(TModelSettings::Current()->DefaultScreenMediaType);
  lShown->trigger();
  EXPECT_EQ(lColumns->GetVisibleCount(TModelSettings::Current()->DefaultScreenMediaType), lVisibleBefore - 1);
  int lHidden = 0;
  for (int lSection = 0; lSection < lView->header()->count(); ++lSection)
    lHidden += lView->header()->isSectionHidden(lSection) ? 1 : 0;
  EXPECT_EQ(lView->header()->count() - lHidden, lVisibleBefore - 1);
  // Opened again, the item shows the column's state.
  Q_EMIT lMenu->aboutToShow();
  bool lFound = false;
  for (QAction* lItem : lMenu->actions())
    if (lItem->isCheckable() && lItem->property("KorvalinColumn").value<TShellColumnId>() ==
                                    lShown->property("KorvalinColumn").value<TShellColumnId>()) {
      lFound = true;
      EXPECT_FALSE(lItem->isChecked());
    }
  EXPECT_TRUE(lFound);
}

// The age-of-files chart gives the actions of its menu their work: a right click on the
// chart enables the plain-text copy of a chart with values and opens the menu.
TEST_F(MainPopupMenus, TheAgeOfFilesChartWiresItsMenu)
{
  OpenWindow(true);
  ScanSample();
  fForm->Action(S("ShowAgeOfFilesAction"))->Execute();
  auto* lPresenter = dynamic_cast<TQivChartBasePresenter*>(fForm->Presenter(PresenterIDAgeOfFilesChart).get());
  ASSERT_NE(lPresenter, nullptr);
  TQivBaseChart* lChart = ChartHostOf(lPresenter);
  ASSERT_NE(lChart, nullptr);
  QMenu* lMenu = Menu("FileAgesChartPopup");
  auto* lAddColumn = fForm->findChild<TAddDetailsColumnAction*>(S("AddFileAgeToDetailsAction"));
  auto* lCopyText = fForm->findChild<TChartCopyPlainTextAction*>(S("ChartCopyPlainTextAction"));
  ASSERT_NE(lAddColumn, nullptr);
  ASSERT_NE(lCopyText, nullptr);
  ASSERT_TRUE(lMenu->actions().contains(lAddColumn));
  // No interval clicked yet: no column to add.
  lAddColumn->Update();
  EXPECT_FALSE(lAddColumn->isEnabled());
  EXPECT_EQ(lAddColumn->text(), S("Add column for this interval to the &Details list"));
  lCopyText->setEnabled(false);
  ASSERT_TRUE(QTest::qWaitFor([lChart] { return lChart->isVisible() && lChart->width() > 10; }, cGuardMs));
  const QPoint lCentre = lChart->rect().center();
  QMouseEvent lPress(QEvent::MouseButtonPress, lCentre, lChart->mapToGlobal(lCentre), Qt::RightButton, Qt::RightButton,
                     Qt::NoModifier);
  QCoreApplication::sendEvent(lChart, &lPress);
  QMouseEvent lRelease(QEvent::MouseButtonRelease, lCentre, lChart->mapToGlobal(lCentre), Qt::RightButton, Qt::NoButton,
                       Qt::NoModifier);
  QCoreApplication::sendEvent(lChart, &lRelease);
  EXPECT_TRUE(lMenu->isVisible());
  lMenu->hide();
  EXPECT_TRUE(lCopyText->isEnabled());
  EXPECT_TRUE(lCopyText->HasExecuteHandler());
}

// The extensions list's commands of its menu run on the list: limiting the window to the
// selected extension, adding the extension's column to the Details list.
TEST_F(MainPopupMenus, TheExtensionsListMenuActsOnTheSelectedExtension)
{
  OpenWindow(true);
  ScanSample();
  fForm->Action(S("ShowExtensionsListAction"))->Execute();
  ASSERT_TRUE(WaitForRows("ExtensionsList", 1));
  QMenu* lMenu = Menu("ExtensionListPopup");
  auto* lLimit = qobject_cast<TListLimitToCriteriaAction*>(fForm->Action(S("LimitExtensionAction")));
  auto* lAddColumn = qobject_cast<TAddDetailsColumnAction*>(fForm->Action(S("AddExtensionToDetailsAction")));
  ASSERT_NE(lLimit, nullptr);
  ASSERT_NE(lAddColumn, nullptr);
  ASSERT_TRUE(lMenu->actions().contains(lLimit));
  ASSERT_TRUE(lMenu->actions().contains(lAddColumn));
  TListPresenterView* lView = View("ExtensionsList");
  // The extensions are grouped by file type: the rows show in the list's tree form, which
  // opens the same menu.
  ASSERT_TRUE(QTest::qWaitFor([lView] { return lView->TreeForm() != nullptr; }, cGuardMs));
  EXPECT_TRUE(OpensFor(lView->TreeForm()->viewport(), lMenu));
  lView->clearSelection();
  ASSERT_TRUE(OpensFor(lView->viewport(), lMenu));
  EXPECT_FALSE(lLimit->isEnabled());
  EXPECT_FALSE(lAddColumn->isEnabled());
  lView->selectionModel()->select(lView->model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        fForm->UpdateActions();
        return lLimit->isEnabled();
      },
      cGuardMs));
  EXPECT_TRUE(lAddColumn->isEnabled());
  ASSERT_FALSE(fSettings->FilteredViewType().IsValid());
  ASSERT_TRUE(lLimit->Execute());
  EXPECT_TRUE(fSettings->FilteredViewType().IsValid());
  // The first row is an extension, or the file type group it belongs to.
  const TFormatId lFilter = fSettings->FilteredViewType().Column.fmtid;
  EXPECT_TRUE(lFilter == ExtensionColumnsFormatId || lFilter == FileTypeGroupColumnsFormatId);
}

// The commands of a built menu in its order: the window's action of an item (an item of
// its own names it with "Item" after it; a command may open a menu of its own), else a
// sub-menu by its name, "-" for a separator.
QStringList CommandsOf(const TMainForm& pForm, const QMenu* pMenu)
{
  QStringList lNames;
  for (QAction* lItem : pMenu->actions()) {
    if (lItem->isSeparator())
      lNames.append(S("-"));
    else if (pForm.Action(lItem->objectName()))
      lNames.append(lItem->objectName());
    else if (lItem->menu())
      lNames.append(lItem->menu()->objectName());
    else if (lItem->objectName().endsWith(S("Item")) && pForm.Action(lItem->objectName().chopped(4)))
      lNames.append(lItem->objectName().chopped(4));
    else
      lNames.append(lItem->objectName());
  }
  return lNames;
}

// Each page's menu offers the commands of its page, in this order; every one is a command
// of the window (or a sub-menu with a name).
TEST_F(MainPopupMenus, EachPagesMenuOffersItsCommands)
{
  OpenWindow(true);
  const QStringList cChartEnd = {S("-"),
                                 S("ZoomInAction"),
                                 S("ZoomOutAction"),
                                 S("Zoom100PercentAction"),
                                 S("-"),
                                 S("CopyChartAction"),
                                 S("SaveChartAction"),
                                 S("PrintChartAction"),
                                 S("SendChartByMailAction")};
  const struct
  {
    const char* Page;
    const char* Menu;
    QStringList Commands;
  } cPages[] = {
      {"chart: folders pie and bar, extensions and users pies, treemap", "ChartPopupMenu",
       QStringList{S("PieShowFoldersAction"), S("ShowExtensionsPieChartAction"), S("ShowUsersPieChartAction"),
                   S("ShowBarChartAction"), S("ShowTreeMapAction"), S("-"), S("ChartShowFreeSpaceAction"),
                   S("SetOtherSliceValueAction"), S("ChartLegendOrLabelAction"), S("Chart3DAction"), S("-"),
                   S("PickColorAction"), S("ResetChartColorsAction"), S("TreemapChartColorSchemeMenuAnchor"),
                   S("ChartPopupWindowsExplorerHost")} +
           cChartEnd},
      {"chart: the items every chart menu ends with", "ChartPopupSubmenu", cChartEnd.mid(1)},
      {"history", "HistoryChartPopup",
       QStringList{S("ChartDeletePointFromHistoryAction"), S("HistoryShowPointsAction"), S("ShowMarksAction"),
                   S("ChartShowZeroAction"), S("ChartHistoryShowTotalDiskSpaceAction"), S("ShowSecondSeriesAction"),
                   S("ShowAverageSeriesAction"), S("HistoryChartIgnoreExcludePatternAction"), S("-"),
                   S("ImportHistoryDataAction"), S("ExportHistoryDataAction"), S("HistoryFileLocationAction"),
                   S("HistoryPurgeOldDataAction")} +
           cChartEnd},
      {"age of files", "FileAgesChartPopup",
       QStringList{S("ShowFilesOfFileAgeAction"), S("LimitDistributionAction"), S("AddFileAgeToDetailsAction"),
                   S("ChartCopyPlainTextAction"), S("-"), S("CustomizeFileAgeIntervalsAction"),
                   S("AgeOfFilesGradientAction")} +
           cChartEnd},
      {"extensions: treemap", "ExtensionsChartPopupMenu",
       QStringList{S("ExtensionsMapLimitAction"), S("-"), S("ChartForExtensionsAction"), S("GroupFileTypesAction")} +
           cChartEnd},
      {"users: treemap", "UsersChartPopupMenu",
       QStringList{S("UsersMapLimitAction"), S("-"), S("ChartForUsersAction")} + cChartEnd},
      {"details",
       "DetailsListPopup",
       {S("CmdExplorerOpen"),
        S("DetailsOpenContainingFolderAction"),
        S("-"),
        S("RenameSelectedItemsAction"),
        S("MoveDialogAction"),
        S("DetailsListDeleteSelectedAction"),
        S("DetailsListCopyPathAction"),
        S("-"),
        S("DetailsCompressAction"),
        S("DetailsDecompressAction"),
        S("ChangeOwnerAction"),
        S("-"),
        S("KORVALINSubMenu"),
        S("-"),
        S("DetailsBackgroundPasteAction"),
        S("DetailsBackgroundNewFolderAction"),
        S("DetailsBackgroundPropertiesAction"),
        S("-"),
        S("DetailsListCommandPromptAction"),
        S("SaveListDefaultAction"),
        S("ViewExportToFileAction"),
        S("DetailsListEmailAction"),
        S("-"),
        S("SelectAllAction"),
        S("InvertSelectionAction")}},
      {"details: the program's sub-menu (before its column items)",
       "KORVALINSubMenu",
       {S("ShowColumnSelectionDialogAction"), S("-"), S("AdditionalInformationMenuItem")}},
      {"top files",
       "TopFilesListPopup",
       {S("TopFilesOpenContainingFolderAction"), S("-"), S("Top100DeleteAction"), S("TopFilesListCopyPathAction"),
        S("Top100PropertiesAction"), S("-"), S("SaveListDefaultAction"), S("Top100EmailAction"),
        S("CmdListToClipboard"), S("ViewExportToFileAction")}},
      {"users: list",
       "UserListPopup",
       {S("LimitUserAction"), S("ShowAllUsersAction"), S("-"), S("ShowFilesOfUserAction"),
        S("UsersCopyListOfFilesAction"), S("AddUserToDetailsAction"), S("-"), S("ChartForUsersAction"), S("-"),
        S("SaveListDefaultAction"), S("UserStatisticsEmailAction")}},
      {"extensions: list",
       "ExtensionListPopup",
       {S("LimitExtensionAction"), S("ShowAllExtensionsAction"), S("-"), S("ExtensionsCopyFileListAction"),
        S("AddExtensionToDetailsAction"), S("-"), S("GroupFileTypesAction"), S("ExpandAllGroupsAction"),
        S("CollapseAllGroupsAction"), S("ChartForExtensionsAction"), S("-"), S("SaveListDefaultAction"),
        S("ExtensionsStatisticsEmailAction")}},
      {"drive list",
       "DriveListPopup",
       {S("ScanSelectedDriveAction"), S("OpenDriveInExplorerAction"), S("-"), S("RemoveFromDriveListAction"),
        S("AddUncPathAction"), S("AddAllSharesServerAction"), S("ImportPathsFromClipboard"), S("-"),
        S("DriveListSaveAction"), S("ListViewCopyAction"), S("PrintDriveListAction"), S("ExportDriveListToTxtAction"),
        S("ExportDriveListToCsvAction"), S("ExportDriveListToExcelAction"), S("-"), S("DriveListShowShellObjectNames"),
        S("ShowDrivesPanelContextMenuAction")}},
      {"scan overview", "OverviewPanelPopupMenu", {S("ToggleOverviewPanelWrapAction"), S("OverviewToolbarVisibility")}},
  };
  for (const auto& lPage : cPages) {
    SCOPED_TRACE(lPage.Page);
    QMenu* lMenu = fForm->findChild<QMenu*>(S(lPage.Menu));
    ASSERT_NE(lMenu, nullptr) << lPage.Menu;
    const QStringList lCommands = CommandsOf(*fForm, lMenu);
    EXPECT_EQ(lCommands, lPage.Commands) << qPrintable(lCommands.join(S(", ")));
    // Every item is a command (of the window, an item of its own for one, or one the
    // menu's presenter wires) or a named sub-menu, with a caption.
    for (QAction* lItem : lMenu->actions()) {
      if (lItem->isSeparator())
        continue;
      EXPECT_FALSE(lItem->text().isEmpty()) << qPrintable(lItem->objectName());
      if (!lItem->menu() && lItem->objectName() != S("AdditionalInformationMenuItem")) {
        EXPECT_TRUE(fForm->Action(lItem->objectName()) || fForm->Action(lItem->objectName().chopped(4)) ||
                    qobject_cast<TQivCustomAction*>(lItem))
            << qPrintable(lItem->objectName());
      }
    }
  }

  // The header menus of the Details and Top Files lists: an item per column of the list's
  // set, in its order, tagged with the column's property id, then the column chooser.
  ScanSample();
  for (const auto& [lPage, lView] :
       {std::pair{"ShowDetailsAction", "DetailsList"}, std::pair{"ShowTopFilesAction", "TopFilesList"}}) {
    SCOPED_TRACE(lView);
    fForm->Action(S(lPage))->Execute();
    TListPresenterView* lList = View(lView);
    ASSERT_NE(lList, nullptr);
    QMenu* lMenu = lList->HeaderMenu();
    ASSERT_EQ(lMenu->objectName(), S("ListHeaderPopupMenu"));
    Q_EMIT lMenu->aboutToShow();
    QStringList lExpected;
    QList<int> lTags;
    const Ref<IViewTypeColumns> lColumns = lList->ListModel()->Cells()->GetColumns();
    ASSERT_TRUE(lColumns);
    for (const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetEnumerator(); lWalk->MoveNext();) {
      lExpected.append(QString(lWalk->GetCurrent()->GetCaption()).replace(QLatin1Char('&'), S("&&")));
      lTags.append(int(lWalk->GetCurrent()->GetMetaData().Column.pid));
    }
    ASSERT_FALSE(lExpected.isEmpty());
    lExpected << S("-") << S("Select visible columns...");
    QStringList lShown;
    QList<int> lShownTags;
    for (QAction* lItem : lMenu->actions()) {
      lShown.append(lItem->isSeparator() ? S("-") : lItem->text());
      if (lItem->isCheckable())
        lShownTags.append(lItem->data().toInt());
    }
    EXPECT_EQ(lShown, lExpected) << qPrintable(lShown.join(S(", ")));
    EXPECT_EQ(lShownTags, lTags);
  }
}

} // namespace PopupMenusTest
