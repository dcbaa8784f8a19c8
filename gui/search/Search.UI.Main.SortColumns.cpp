// The search window's "So&rt by" gallery: one column command (TQivMetaDataAction, "&" and
// the column's caption) per default column of the list shown, checked while the list is
// sorted by that column; choosing one sorts the list by it in the column's default
// direction.
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "gui/search/Search.UI.Main.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "windows/search/Search.Presenters.h"

#include <QMenu>

namespace {

// The column index the list sorts by for pColumn (-1: none).
int ListIndexOf(TFileSearchPresenter& pList, const TShellColumnId& pColumn)
{
  const Ref<IViewTypeColumns> lColumns = pList.GetColumns();
  return lColumns ? lColumns->GetUIListMapper()->IndexOfColumn(pColumn, false) : -1;
}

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
  const TListTree* lTree =
      Supports<IListPresenterCells>(lList) ? Supports<IListPresenterCells>(lList)->GetListTree() : nullptr;
  for (const TShellColumnId& lId : lList->GetDefaultVisibleMetaData()) {
    Ref<IColumn> lColumn;
    if (!lColumns->TryGetValue(lId, lColumn) || !lColumn)
      continue;
    auto* lItem = new TQivMetaDataAction(lMenu);
    lItem->setObjectName(QStringLiteral("SortColumnAction%1").arg(lMenu->actions().size()));
    lItem->setText(QStringLiteral("&") + lColumn->GetCaption());
    lItem->SetValue(lId);
    lItem->setCheckable(true);
    lItem->setChecked(lTree && lTree->SortColumn() >= 0 && lTree->SortColumn() == ListIndexOf(*lList, lId));
    lItem->SetOnExecute([this](TQivCustomAction* pSender) {
      const auto* lAction = qobject_cast<TQivMetaDataAction*>(pSender);
      const Ref<TFileSearchPresenter> lShown = Presenter(GetCurrentSearchType());
      if (!lAction || !lShown)
        return;
      lShown->SortBy(lAction->Value());
      if (TListPresenterView* lView = fLists.value(GetCurrentSearchType()))
        lView->SyncSortIndicator();
    });
    lMenu->addAction(lItem);
  }
}
