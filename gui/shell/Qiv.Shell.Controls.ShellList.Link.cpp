// The folder list as a member of a window's shell link, over the base list's part in it:
// what it tells the link and what it does when the link tells it something. The link
// disables itself while it tells the other controls, and the list marks the calls it
// follows, so what the list reports while it follows never goes back out.
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.SelectionList.h"

#include <QScopedValueRollback>

void TQivShellList::SetUpLink()
{
  connect(this, &TQivShellList::ItemAdded, this, [this](const QByteArray&) { SelectListedFile(); });
  connect(this, &TQivShellList::Populated, this, [this] {
    SelectListedFile();
    // The folder is listed: a file still not found is not in it.
    fSelectWhenListed.clear();
  });
}

bool TQivShellList::CanNavigate(const Ref<IItemIdList>& pFolder)
{
  return !fShellLink || !pFolder || fShellLink->CanNavigate(this, pFolder);
}

void TQivShellList::AnnouncePath()
{
  fSelectWhenListed.clear();
  if (!fFolder)
    return;
  if (!fShellLink) {
    if (!fIsMoving)
      fHistory->Add(fFolder);
    return;
  }
  // The link keeps the history of what its controls show; a move it asked for is not told
  // back.
  if (!fLinkCall)
    fShellLink->PathChanged(this, fFolder);
}

void TQivShellList::NotifyLinkOfSelection(const Ref<IItemIdList>& pItem)
{
  // The rows emptied while a file another control chose is still being listed: that
  // choice stands.
  if (!pItem && !fSelectWhenListed.isEmpty())
    return;
  // A row the user chose ends the wait for the other control's file.
  fSelectWhenListed.clear();
  TQivBaseShellListView::NotifyLinkOfSelection(pItem);
}

void TQivShellList::ChangePath(const Ref<IItemIdList>& pItemIdList)
{
  if (!pItemIdList)
    return;
  if (fFolder && fFolder->Equals(pItemIdList, ilcExact) && fModel->Count() > 0)
    return;
  const QScopedValueRollback lLinkCall(fLinkCall, true);
  SetFolderIdList(pItemIdList);
}

void TQivShellList::ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL)
{
  if (!FolderPIDL || !fFolder || !fFolder->Equals(FolderPIDL, ilcDisplay))
    return;
  // Several rows the user selected stay selected.
  if (selectionModel()->selectedRows().size() > 1)
    return;
  if (!FilePIDL) {
    // The other control chose nothing: neither does the list.
    fSelectWhenListed.clear();
    const QScopedValueRollback lIgnore(fIgnoreChanges, true);
    clearSelection();
    return;
  }
  fSelectWhenListed = EncodeFileName(FilePIDL->Name());
  SelectListedFile();
}

void TQivShellList::SelectListedFile()
{
  if (fSelectWhenListed.isEmpty())
    return;
  const int lRow = fModel->RowOfName(fSelectWhenListed);
  if (lRow < 0)
    return; // still being listed: its row's arrival comes back here
  fSelectWhenListed.clear();
  // The link told it: the choice is not told back.
  const QScopedValueRollback lIgnore(fIgnoreChanges, true);
  const QModelIndex lIndex = fModel->index(lRow, 0);
  selectionModel()->setCurrentIndex(lIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(lIndex);
}

void TQivShellList::RefreshLinked()
{
  FullRefresh();
  if (fShellLink)
    fShellLink->Refresh(this, rfFull, nullptr);
}

void TQivShellList::GoUpByKey()
{
  if (!fShellLink || fShellLink->ShowParentFolderItem())
    GoUp();
}
