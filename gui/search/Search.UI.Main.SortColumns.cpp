// The search window's sort commands. "So&rt by" is a gallery of column commands
// (TQivMetaDataAction, "&" and the column's caption), one per default column of the list
// shown, checked while the list's stored sort is by that column; choosing one sorts the list
// by it in the column's default direction, showing the column first when it is hidden.
// "&Ascending" and "D&escending" set the direction (neither checked without a sort column),
// "&No Sorting" drops the sort column, and "&Sort by checkstates" orders the rows by their
// check marks without changing the stored sort.
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "gui/search/Search.UI.Main.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"
#include "windows/search/Search.UI.Main.Sorting.h"

#include <QMenu>
#include <functional>

namespace {

constexpr const char* cSortMarksHooked = "KorvalinSortMarksHooked";

} // namespace

void TSearchForm::CreateSortColumnCommands()
{
  auto* lSortBy = new TQivRibbonCollectionAction(this);
  lSortBy->setObjectName(QStringLiteral("SortColumnCollectionAction"));
  lSortBy->setText(ResStr("So&rt by"));
  lSortBy->SetCategory(ResStr("Sort"));
  lSortBy->setToolTip(ResStr("Sort the results by a column"));
  lSortBy->setStatusTip(lSortBy->toolTip());
  auto* lMenu = new QMenu(this);
  lMenu->setObjectName(QStringLiteral("SortColumnCollectionMenu"));
  lMenu->setAccessibleName(ResStr("Sort by"));
  lSortBy->setMenu(lMenu);
  addAction(lSortBy);
  // The columns are those of the list shown as the gallery opens.
  connect(lMenu, &QMenu::aboutToShow, this, [this] { FillSortColumnCommands(); });

  const auto lAdd = [this](const char* pName, const QString& pCaption, const QString& pHint, bool pCheckable,
                           std::function<void(TFileSearchPresenter&, TListPresenterView*)> pRun) {
    QAction* lNew = AddCommand(pName, pCaption, pHint);
    lNew->setCheckable(pCheckable);
    connect(lNew, &QAction::triggered, this, [this, pRun = std::move(pRun)] {
      const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
      if (lList)
        pRun(*lList, fLists.value(GetCurrentSearchType()));
      UpdateSortCommands();
    });
  };
  lAdd("SortAscendingAction", ResStr("&Ascending"), ResStr("Sort the results in ascending order"), true,
       [](TFileSearchPresenter& pList, TListPresenterView* pView) {
         TSearchListSorting::SetSortDirection(pList, false);
         if (pView)
           pView->SyncSortIndicator();
       });
  lAdd("SortDescendingAction", ResStr("D&escending"), ResStr("Sort the results in descending order"), true,
       [](TFileSearchPresenter& pList, TListPresenterView* pView) {
         TSearchListSorting::SetSortDirection(pList, true);
         if (pView)
           pView->SyncSortIndicator();
       });
  lAdd("NoSortingAction", ResStr("&No Sorting"), ResStr("Keep the results in the order they were found"), false,
       [](TFileSearchPresenter& pList, TListPresenterView* pView) {
         TSearchListSorting::NoSorting(pList);
         if (pView)
           pView->SyncSortIndicator();
       });
  lAdd("SortByCheckstatesAction", ResStr("&Sort by checkstates"),
       ResStr("Show the checked results first and the locked ones last"), false,
       [](TFileSearchPresenter& pList, TListPresenterView* pView) {
         const PVirtualNode lFirst = TSearchListSorting::SortByCheckStates(pList);
         if (pView) {
           pView->SyncSortIndicator();
           if (lFirst)
             pView->scrollToTop();
         }
       });
}

void TSearchForm::UpdateSortCommands()
{
  QAction* lAscending = Action("SortAscendingAction");
  if (!lAscending)
    return;
  // The menus that show the commands give them their marks as they open (a header click
  // changes the sort as well).
  for (QObject* lOwner : lAscending->associatedObjects())
    if (auto* lMenu = qobject_cast<QMenu*>(lOwner); lMenu && !lMenu->property(cSortMarksHooked).toBool()) {
      lMenu->setProperty(cSortMarksHooked, true);
      connect(lMenu, &QMenu::aboutToShow, this, [this] { UpdateSortCommands(); });
    }
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  lAscending->setChecked(lList && TSearchListSorting::IsAscendingChecked(*lList));
  Action("SortDescendingAction")->setChecked(lList && TSearchListSorting::IsDescendingChecked(*lList));
  for (const char* lName : {"SortAscendingAction", "SortDescendingAction", "NoSortingAction"})
    Action(lName)->setEnabled(bool(lList));
  Action("SortByCheckstatesAction")->setEnabled(lList && TSearchResultCommands::HasRows(*lList));
}

void TSearchForm::FillSortColumnCommands()
{
  QAction* lSortBy = Action("SortColumnCollectionAction");
  QMenu* lMenu = lSortBy ? lSortBy->menu() : nullptr;
  if (!lMenu)
    return;
  for (QAction* lItem : lMenu->actions()) {
    lMenu->removeAction(lItem);
    lItem->deleteLater();
  }
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  const Ref<IViewTypeColumns> lColumns = lList ? lList->GetColumns() : nullptr;
  if (!lColumns)
    return;
  for (const TShellColumnId& lId : lList->GetDefaultVisibleMetaData()) {
    Ref<IColumn> lColumn;
    if (!lColumns->TryGetValue(lId, lColumn) || !lColumn)
      continue;
    auto* lItem = new TQivMetaDataAction(lMenu);
    lItem->setObjectName(QStringLiteral("SortColumnAction%1").arg(lMenu->actions().size()));
    lItem->setText(QStringLiteral("&") + lColumn->GetCaption());
    lItem->SetValue(lId);
    lItem->setCheckable(true);
    lItem->setChecked(TSearchListSorting::IsSortColumn(*lList, lId));
    lItem->SetOnExecute([this](TQivCustomAction* pSender) {
      const auto* lAction = qobject_cast<TQivMetaDataAction*>(pSender);
      const Ref<TFileSearchPresenter> lShown = Presenter(GetCurrentSearchType());
      if (!lAction || !lShown)
        return;
      TSearchListSorting::SortByColumn(*lShown, lAction->Value());
      // The column may have been shown.
      if (TListPresenterView* lView = fLists.value(GetCurrentSearchType()))
        lView->ApplyColumns();
      UpdateSortCommands();
    });
    lMenu->addAction(lItem);
  }
}
