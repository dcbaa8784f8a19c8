// The search window's thumbnail commands offscreen: the "View" menu holds the five modes in
// order, each acting on the list of the search type shown and checked while that list shows
// its mode; "View"'s picture is the mode's; the switch below a list and a zoom step move the
// marks too;
// each search type's list keeps its own mode; a right click on the thumbnails opens the
// list's menu; "So&rt by" offers the list's columns and sorts by the one chosen (showing a
// hidden one first), and the direction, no-sorting and check-mark commands follow the list.
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "gui/foundation/Qiv.UI.VizoZorerEvorizizuz.Controls.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Thumbnails.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "windows/search/Search.Presenters.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

const char* const cThumbnailActionNames[] = {"ShowThumbnailsActionDisabled", "ShowThumbnailsActionSmall",
                                             "ShowThumbnailsActionMedium", "ShowThumbnailsActionLarge",
                                             "ShowThumbnailsActionExtraLarge"};

QMenu* MenuTitled(const QMainWindow& pWindow, const QString& pTitle)
{
  for (QAction* lItem : pWindow.menuBar()->actions())
    if (lItem->text() == pTitle)
      return lItem->menu();
  return nullptr;
}

TListPresenterPane* PaneOf(TListPresenterView* pList)
{
  for (QWidget* lWidget = pList; lWidget; lWidget = lWidget->parentWidget())
    if (auto* lPane = qobject_cast<TListPresenterPane*>(lWidget))
      return lPane;
  return nullptr;
}

QImage Picture(const QIcon& pIcon)
{
  return pIcon.pixmap(16).toImage();
}

} // namespace

class SearchWindowThumbnails : public TSearchWindowCommandsTest
{
protected:
  TShowThumbnailsAction* ThumbnailAction(int pIndex) const
  {
    return qobject_cast<TShowThumbnailsAction*>(fForm->Action(cThumbnailActionNames[pIndex]));
  }
  // The names of the checked commands after the menu opened.
  QStringList CheckedCommands(QMenu* pMenu) const
  {
    Q_EMIT pMenu->aboutToShow();
    QStringList lChecked;
    for (const char* lName : cThumbnailActionNames)
      if (fForm->Action(lName)->isChecked())
        lChecked.append(QString::fromLatin1(lName));
    return lChecked;
  }
  // The basic search run over three .txt files of 10, 300 and 2000 bytes.
  bool SearchThreeSizedFiles()
  {
    if (!WriteSizedFiles(fHome.path(), {S("T/b.txt=300"), S("T/a.txt=10"), S("T/c.txt=2000")}))
      return false;
    fForm->ShowPresenter(PresenterIDBasicSearch);
    fForm->DriveListPanel()->Clear();
    fForm->DriveListPanel()->AddPath(InHome(S("T")), true);
    fForm->BasicSearchEdit()->SetText(S("name:*.txt"));
    return RunSearch();
  }
};

TEST_F(SearchWindowThumbnails, TheViewMenuSwitchesTheListShownAndMarksItsMode)
{
  QMenu* lView = MenuTitled(*fForm, S("&View"));
  ASSERT_NE(lView, nullptr);
  // The five modes, in order, with their captions.
  QStringList lShown, lCaptions;
  for (QAction* lItem : lView->actions())
    if (!lItem->isSeparator() && qobject_cast<TShowThumbnailsAction*>(lItem)) {
      lShown.append(lItem->objectName());
      lCaptions.append(lItem->text());
    }
  EXPECT_EQ(lShown, (QStringList{S("ShowThumbnailsActionDisabled"), S("ShowThumbnailsActionSmall"),
                                 S("ShowThumbnailsActionMedium"), S("ShowThumbnailsActionLarge"),
                                 S("ShowThumbnailsActionExtraLarge")}));
  EXPECT_EQ(lCaptions,
            (QStringList{S("List"), S("Small icons"), S("Medium icons"), S("Large Icons"), S("Extra Large Icons")}));
  const TThumbnailMode cModes[] = {TThumbnailMode::disabled, TThumbnailMode::small, TThumbnailMode::medium,
                                   TThumbnailMode::large, TThumbnailMode::veryLarge};

  fForm->ShowPresenter(PresenterIDBasicSearch);
  TListPresenterPane* lBasic = PaneOf(fForm->ResultList(PresenterIDBasicSearch));
  ASSERT_NE(lBasic, nullptr);
  EXPECT_EQ(CheckedCommands(lView), QStringList{S("ShowThumbnailsActionDisabled")});
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(ThumbnailAction(i)->isEnabled()) << i;
  QAction* lToggle = fForm->Action("ToggleThumbnailViewAction");
  ASSERT_NE(lToggle, nullptr);
  TQivVirtualImageList* lImages = TQivResources::Instance().GetImageListForSize(16);
  for (int i : {2, 4, 1, 3, 0}) {
    SCOPED_TRACE(i);
    ThumbnailAction(i)->trigger();
    EXPECT_EQ(lBasic->ThumbnailMode(), cModes[i]);
    EXPECT_EQ(fForm->ResultList(PresenterIDBasicSearch)->isVisibleTo(lBasic), cModes[i] == TThumbnailMode::disabled);
    EXPECT_EQ(CheckedCommands(lView), QStringList{QString::fromLatin1(cThumbnailActionNames[i])});
    EXPECT_EQ(Picture(lToggle->icon()),
              Picture(lImages->Icon(TShowThumbnailsAction::GetImageIndexForThumbnailMode(cModes[i]))));
  }

  // Another search type's list keeps its own mode; the commands follow the list shown.
  ThumbnailAction(3)->trigger();
  fForm->ShowPresenter(PresenterIDDuplicatesSearch);
  EXPECT_EQ(CheckedCommands(lView), QStringList{S("ShowThumbnailsActionDisabled")});
  ThumbnailAction(1)->trigger();
  EXPECT_EQ(PaneOf(fForm->ResultList(PresenterIDDuplicatesSearch))->ThumbnailMode(), TThumbnailMode::small);
  EXPECT_EQ(lBasic->ThumbnailMode(), TThumbnailMode::large);
  fForm->ShowPresenter(PresenterIDBasicSearch);
  EXPECT_EQ(CheckedCommands(lView), QStringList{S("ShowThumbnailsActionLarge")});

  // A zoom step (Ctrl+wheel) moves the mark.
  lBasic->ZoomThumbnails(true);
  EXPECT_EQ(lBasic->ThumbnailMode(), TThumbnailMode::veryLarge);
  EXPECT_TRUE(ThumbnailAction(4)->isChecked());
  EXPECT_FALSE(ThumbnailAction(3)->isChecked());
  lBasic->ZoomThumbnails(false);
  EXPECT_TRUE(ThumbnailAction(3)->isChecked());

  // A right click on the thumbnails opens the list's menu.
  ASSERT_NE(lBasic->ThumbnailView(), nullptr);
  QWidget* lPictures = lBasic->ThumbnailView()->viewport();
  QContextMenuEvent lClick(QContextMenuEvent::Mouse, QPoint(20, 20), lPictures->mapToGlobal(QPoint(20, 20)));
  QCoreApplication::sendEvent(lPictures, &lClick);
  EXPECT_TRUE(fForm->ResultListPopup()->isVisible());
  fForm->ResultListPopup()->hide();

  // The switch below the list: its left button shows the list again, and the marks follow.
  TQivThumbnailToggleButton* lSwitch = lBasic->ToggleButton();
  ASSERT_NE(lSwitch, nullptr);
  EXPECT_TRUE(lSwitch->RightButton()->isChecked());
  lSwitch->LeftButton()->click();
  EXPECT_EQ(lBasic->ThumbnailMode(), TThumbnailMode::disabled);
  EXPECT_TRUE(ThumbnailAction(0)->isChecked());
  EXPECT_FALSE(ThumbnailAction(3)->isChecked());
  EXPECT_EQ(Picture(lToggle->icon()),
            Picture(lImages->Icon(TShowThumbnailsAction::GetImageIndexForThumbnailMode(TThumbnailMode::disabled))));
}

// "So&rt by" in the View menu: one column command per default column of the list shown,
// "&" and the column's caption; choosing one sorts the rows by it and moves the mark.
TEST_F(SearchWindowThumbnails, SortByOffersTheListsColumnsAndSortsByTheOneChosen)
{
  ASSERT_TRUE(SearchThreeSizedFiles());
  QMenu* lView = MenuTitled(*fForm, S("&View"));
  ASSERT_NE(lView, nullptr);
  QAction* lSortBy = fForm->Action("SortColumnCollectionAction");
  ASSERT_NE(lSortBy, nullptr);
  EXPECT_TRUE(lView->actions().contains(lSortBy));
  EXPECT_EQ(lSortBy->text(), S("So&rt by"));
  QMenu* lGallery = lSortBy->menu();
  ASSERT_NE(lGallery, nullptr);
  Q_EMIT lGallery->aboutToShow();
  const Ref<TFileSearchPresenter> lList = fForm->Presenter(PresenterIDBasicSearch);
  ASSERT_TRUE(lList);
  const TMetaDataArray lDefaults = lList->GetDefaultVisibleMetaData();
  QList<TQivMetaDataAction*> lCommands;
  for (QAction* lItem : lGallery->actions())
    if (auto* lCommand = qobject_cast<TQivMetaDataAction*>(lItem))
      lCommands.append(lCommand);
  ASSERT_EQ(lCommands.size(), lDefaults.size());
  TQivMetaDataAction* lByName = nullptr;
  TQivMetaDataAction* lBySize = nullptr;
  for (qsizetype i = 0; i < lCommands.size(); ++i) {
    EXPECT_EQ(lCommands[i]->Value(), lDefaults[i]);
    EXPECT_TRUE(lCommands[i]->text().startsWith(u'&')) << qPrintable(lCommands[i]->text());
    if (lDefaults[i] == TViewTypeHelper::ToMetaData(vt_Name))
      lByName = lCommands[i];
    if (lDefaults[i] == TViewTypeHelper::ToMetaData(vt_Size))
      lBySize = lCommands[i];
  }
  ASSERT_NE(lByName, nullptr);
  ASSERT_NE(lBySize, nullptr);
  const auto lNames = [this] {
    TListPresenterView* lRows = fForm->ResultList(PresenterIDBasicSearch);
    QStringList lShown;
    for (int lRow = 0; lRow < lRows->model()->rowCount(); ++lRow)
      lShown.append(QFileInfo(lRows->model()->index(lRow, 0).data().toString()).fileName());
    return lShown;
  };
  // Size sorts largest first (its default direction), the name from a to z; the rows follow
  // once the list has sorted them.
  lList->SetNoSortDelay(true);
  const auto lShows = [&lNames](const QStringList& pOrder) {
    return SearchRunTest::WaitOnMainThreadUntil([&] {
      QCoreApplication::processEvents();
      return lNames() == pOrder;
    });
  };
  lBySize->trigger();
  EXPECT_TRUE(lShows({S("c.txt"), S("b.txt"), S("a.txt")})) << qPrintable(lNames().join(u','));
  Q_EMIT lGallery->aboutToShow();
  QStringList lChecked;
  for (QAction* lItem : lGallery->actions())
    if (lItem->isChecked())
      lChecked.append(lItem->text());
  ASSERT_EQ(lChecked.size(), 1);
  for (QAction* lItem : lGallery->actions())
    if (qobject_cast<TQivMetaDataAction*>(lItem)->Value() == TViewTypeHelper::ToMetaData(vt_Name))
      lItem->trigger();
  EXPECT_TRUE(lShows({S("a.txt"), S("b.txt"), S("c.txt")})) << qPrintable(lNames().join(u','));
  Q_EMIT lGallery->aboutToShow();
  for (QAction* lItem : lGallery->actions())
    EXPECT_EQ(lItem->isChecked(),
              qobject_cast<TQivMetaDataAction*>(lItem)->Value() == TViewTypeHelper::ToMetaData(vt_Name))
        << qPrintable(lItem->text());
}

// The sort commands of the View menu on the list shown: the direction commands are checked
// as the list's stored sort says (neither after "&No Sorting"), a hidden column chosen in
// "So&rt by" appears in the header before the rows follow it, and "&Sort by checkstates"
// puts the checked rows first without a sort column in the header.
TEST_F(SearchWindowThumbnails, SortCommandsFollowTheListsSortAndShowAHiddenColumn)
{
  ASSERT_TRUE(SearchThreeSizedFiles());
  QMenu* lView = MenuTitled(*fForm, S("&View"));
  ASSERT_NE(lView, nullptr);
  QAction* lAscending = fForm->Action("SortAscendingAction");
  QAction* lDescending = fForm->Action("SortDescendingAction");
  QAction* lNoSorting = fForm->Action("NoSortingAction");
  QAction* lByChecks = fForm->Action("SortByCheckstatesAction");
  ASSERT_TRUE(lAscending && lDescending && lNoSorting && lByChecks);
  EXPECT_EQ(lAscending->text(), S("&Ascending"));
  EXPECT_EQ(lDescending->text(), S("D&escending"));
  EXPECT_EQ(lNoSorting->text(), S("&No Sorting"));
  EXPECT_EQ(lByChecks->text(), S("&Sort by checkstates"));
  for (QAction* lCommand : {lAscending, lDescending, lNoSorting, lByChecks})
    EXPECT_TRUE(lView->actions().contains(lCommand)) << qPrintable(lCommand->text());

  const Ref<TFileSearchPresenter> lList = fForm->Presenter(PresenterIDBasicSearch);
  ASSERT_TRUE(lList);
  lList->SetNoSortDelay(true);
  TListPresenterView* lRows = fForm->ResultList(PresenterIDBasicSearch);
  const auto lNames = [lRows] {
    QStringList lShown;
    for (int lRow = 0; lRow < lRows->model()->rowCount(); ++lRow)
      lShown.append(QFileInfo(lRows->model()->index(lRow, 0).data().toString()).fileName());
    return lShown;
  };
  const auto lShows = [&lNames](const QStringList& pOrder) {
    return SearchRunTest::WaitOnMainThreadUntil([&] {
      QCoreApplication::processEvents();
      return lNames() == pOrder;
    });
  };
  const auto lMarks = [&] {
    Q_EMIT lView->aboutToShow();
    return QPair<bool, bool>(lAscending->isChecked(), lDescending->isChecked());
  };

  // A column the list does not show: chosen from the gallery, it is shown, then sorted by.
  const Ref<IViewTypeColumns> lColumns = lList->GetColumns();
  ASSERT_TRUE(lColumns);
  const TShellColumnId lHidden = Own(vt_Size);
  lColumns->GetColumn(lHidden)->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  lColumns->InvalidateVisibleOrder();
  lRows->ApplyColumns();
  const int lSection = lColumns->GetUIListMapper()->IndexOfColumn(lHidden, false);
  ASSERT_GE(lSection, 0);
  ASSERT_TRUE(lRows->header()->isSectionHidden(lSection));
  QMenu* lGallery = fForm->Action("SortColumnCollectionAction")->menu();
  Q_EMIT lGallery->aboutToShow();
  bool lChosen = false;
  for (QAction* lItem : lGallery->actions())
    if (qobject_cast<TQivMetaDataAction*>(lItem)->Value() == lHidden) {
      lItem->trigger();
      lChosen = true;
    }
  ASSERT_TRUE(lChosen);
  EXPECT_FALSE(lRows->header()->isSectionHidden(lSection));
  EXPECT_EQ(lRows->header()->sortIndicatorSection(), lSection);
  EXPECT_TRUE(lShows({S("c.txt"), S("b.txt"), S("a.txt")})) << qPrintable(lNames().join(u','));
  EXPECT_EQ(lMarks(), qMakePair(false, true));

  lAscending->trigger();
  EXPECT_TRUE(lShows({S("a.txt"), S("b.txt"), S("c.txt")})) << qPrintable(lNames().join(u','));
  EXPECT_EQ(lMarks(), qMakePair(true, false));
  EXPECT_EQ(lRows->header()->sortIndicatorOrder(), Qt::AscendingOrder);

  lNoSorting->trigger();
  EXPECT_EQ(lMarks(), qMakePair(false, false));
  EXPECT_FALSE(lRows->header()->isSortIndicatorShown());
  EXPECT_EQ(lNames(), (QStringList{S("a.txt"), S("b.txt"), S("c.txt")}));

  // The check marks: the checked row first, the locked one last; the stored sort stays.
  TListTree* lTree = lList->GetListTree();
  for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNextSibling(lNode)) {
    const QString lName = QFileInfo(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath()).fileName();
    lTree->SetCheckState(lNode, lName == S("a.txt")   ? csUncheckedDisabled
                                : lName == S("c.txt") ? csCheckedNormal
                                                      : csUncheckedNormal);
  }
  Q_EMIT lView->aboutToShow();
  EXPECT_TRUE(lByChecks->isEnabled());
  lByChecks->trigger();
  EXPECT_TRUE(lShows({S("c.txt"), S("b.txt"), S("a.txt")})) << qPrintable(lNames().join(u','));
  EXPECT_FALSE(lRows->header()->isSortIndicatorShown());
  EXPECT_TRUE(lColumns->GetSortOptions(cmScreen).NoSorting);
  EXPECT_EQ(lMarks(), qMakePair(false, false));
}
