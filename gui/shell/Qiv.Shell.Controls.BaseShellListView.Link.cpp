// The base shell list as a member of a shell link: registration, the link's calls and the
// selected row told to the link. Check marks changed here reach the other controls through
// the link's selection list, which the link forwards.
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"

#include <QScopedValueRollback>

void TQivBaseShellListView::SetShellLink(TQivShellLink* pShellLink)
{
  TQivSelectionList* const lOldSelection = fShellLink ? fShellLink->SelectionList() : nullptr;
  if (pShellLink == fShellLink)
    return;
  // An update in progress holds the selection list of the link of the moment.
  if (IsUpdating() && lOldSelection)
    lOldSelection->EndUpdate();
  SwitchShellLink(this, fShellLink, pShellLink);
  if (IsUpdating() && fShellLink && fShellLink->SelectionList())
    fShellLink->SelectionList()->BeginUpdate();
  if (!fShellLink)
    fHistory = CreateShellHistory();
  // The link's check marks while it has some; a selection list set on the model by hand
  // stays.
  TQivSelectionList* const lNewSelection = fShellLink ? fShellLink->SelectionList() : nullptr;
  if (lNewSelection || (lOldSelection && fModel->SelectionList() == lOldSelection))
    fModel->SetSelectionList(lNewSelection);
}

// The interfaces the list derives from, such as the filter of a descendant.
void* TQivBaseShellListView::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return pQuery.Cast(this);
}

void TQivBaseShellListView::ChangePath(const Ref<IItemIdList>&) {}

void TQivBaseShellListView::ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) {}

void TQivBaseShellListView::Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList)
{
  const QScopedValueRollback lLinkCall(fLinkCall, true);
  switch (pRefreshLevel) {
  case rfFull: FullRefresh(); break;
  case rfSmart: SmartRefresh(); break;
  case rfCheckboxes: fModel->RefreshCheckBoxes(pItemIdList ? pItemIdList->Path() : QString()); break;
  }
}

IQivShellHistory* TQivBaseShellListView::History() const
{
  if (fShellLink)
    return fShellLink;
  return fHistory.get();
}

void TQivBaseShellListView::BeginUpdate()
{
  if (++fIsUpdating > 1)
    return;
  viewport()->setUpdatesEnabled(false);
  if (QAbstractItemView* lRows = RowsView(); lRows != this)
    lRows->viewport()->setUpdatesEnabled(false);
  if (fShellLink && fShellLink->SelectionList())
    fShellLink->SelectionList()->BeginUpdate();
}

void TQivBaseShellListView::EndUpdate()
{
  if (fIsUpdating == 0)
    return;
  if (fIsUpdating == 1) {
    if (fShellLink && fShellLink->SelectionList())
      fShellLink->SelectionList()->EndUpdate();
    viewport()->setUpdatesEnabled(true);
    if (QAbstractItemView* lRows = RowsView(); lRows != this)
      lRows->viewport()->setUpdatesEnabled(true);
  }
  --fIsUpdating;
}

void TQivBaseShellListView::DoListItemEvent(int pRow, TQivListItemAction pAction)
{
  if (OnListItemAction)
    OnListItemAction(this, pRow, pAction);
}

void TQivBaseShellListView::NotifyLinkOfSelection(const Ref<IItemIdList>& pItem)
{
  if (!fShellLink || fLinkCall)
    return;
  if (!pItem || pItem->IsInvalid() || pItem->Depth() == 0)
    fShellLink->FileChanged(this, nullptr, nullptr);
  else
    fShellLink->FileChanged(this, pItem->GetParent(), pItem->GetLastPart());
}
