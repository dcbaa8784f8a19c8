// The folder tree's context menu and commands: the program's menu of the node
// (Qiv.Shell.ContextMenu) with the New entries of its folder and the owner's PopupMenu,
// shown through the views' one menu routine; the commands run on the selected node after the shell browser's hooks.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/QivItemIdList.h"

#include <QMenu>
#include <QPointer>
#include <utility>

std::unique_ptr<QMenu> TQivShellTree::CreateContextMenu()
{
  const QModelIndex lIndex = currentIndex();
  TQivShellTreeNode* lNode = lIndex.isValid() ? fModel->NodeOf(lIndex) : nullptr;
  const bool lFolder = lNode && lNode->IsFolder() && lNode->SpecialFolder != SF_DRIVES;
  const bool lItem =
      lNode && !lNode->Flags.Contains(sitIsRoot) && !(lNode->Parent && lNode->Parent->SpecialFolder == SF_DRIVES);
  // The program's menu of the node, with the New entries of its folder first.
  QList<TShellMenuEntry> lEntries;
  Ref<IContextMenu> lNodeMenu;
  if (lNode && lNode->ItemIdList) {
    const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
    lItems->Add(lNode->ItemIdList);
    const Ref<TQivShellContextMenu> lMenu = Make<TQivShellContextMenu>(lItems, lNode->ItemIdList);
    // A folder of its own (no drive, no trash) is added to the bookmarks or removed from them.
    const QString lPath = lNode->Path();
    if (lFolder && !lPath.isEmpty() && lNode->SpecialFolder != SF_BITBUCKET &&
        !(lNode->Parent && lNode->Parent->SpecialFolder == SF_DRIVES))
      lMenu->BookmarkEntry = IsLocalBookmark(lPath) ? TBookmarkEntry::Remove : TBookmarkEntry::Add;
    lNodeMenu = lMenu;
    if (lFolder)
      for (const TShellMenuEntry& lEntry :
           Make<TQivShellContextMenu>(Make<TItemIdListCollection>(), lNode->ItemIdList)->QueryContextMenu(false))
        if (!lEntry.SubItems.isEmpty())
          lEntries.append(lEntry);
    lEntries.append(ContextMenuSeparator());
    lEntries.append(lNodeMenu->QueryContextMenu(lItem && !IsReadOnly()));
  }
  lEntries.append(ContextMenuSeparator());
  TShellMenuEntry lRefresh;
  lRefresh.Verb = QStringLiteral("refresh");
  lRefresh.Caption = ResStr("Refresh");
  lRefresh.IconName = QStringLiteral("view-refresh");
  lEntries.append(lRefresh);
  // What the tree may do on the node: roots and drives are neither cut nor deleted.
  const auto lAllowed = [&](const QString& pVerb) {
    const auto lIs = [&pVerb](const QString& pOther) { return pVerb.compare(pOther, Qt::CaseInsensitive) == 0; };
    if (lIs(ShellActionToVerb(saCreateNewFolder)) || pVerb.startsWith(QLatin1String(cNewFileVerbPrefix)) ||
        lIs(ShellActionToVerb(saPaste)))
      return lFolder && !IsReadOnly();
    if (lIs(ShellActionToVerb(saCut)) || lIs(QLatin1String(cTrashVerb)) || lIs(QLatin1String(cDeleteNoUndoVerb)) ||
        lIs(ShellActionToVerb(saRename)))
      return lItem && !IsReadOnly();
    if (lIs(ShellActionToVerb(saCopy)))
      return lItem;
    return true;
  };
  for (TShellMenuEntry& lEntry : lEntries) {
    lEntry.Enabled = lEntry.Enabled && lAllowed(lEntry.Verb);
    for (TShellMenuEntry& lSub : lEntry.SubItems)
      lSub.Enabled = lSub.Enabled && lAllowed(lSub.Verb);
  }
  QPointer<TQivShellTree> lTree(this);
  std::unique_ptr<QMenu> lMenu =
      ::CreateContextMenu(this, ResStr("Folder menu"), lEntries, [lTree, lNodeMenu](const QString& pVerb) {
        if (lTree)
          lTree->RunMenuVerb(pVerb, lNodeMenu);
      });
  MergeOwnerMenu(lMenu.get(), PopupMenu, fShowContextMenuOnTop);
  return lMenu;
}

bool TQivShellTree::DoBeforeCommand(TBeforeCommandEventArgs& pArgs)
{
  const bool lAllowed = fNavlora->BeforeInvokeCommand(pArgs);
  if (lAllowed && !pArgs.fCancel && pArgs.fCommand.In(TShellActions{saCopy, saCut, saPaste}))
    fModel->SetCutNode(nullptr);
  return lAllowed && !pArgs.fCancel;
}

bool TQivShellTree::InvokeCommandOnSelected(const TShellCommand& pCommand)
{
  const Ref<IItemIdList> lItem = SelectedItemIdList();
  if (!lItem)
    return false;
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, pCommand, lItem, TCommandSource::Call))
    return false;
  if (IsVerb(pCommand.ToCommand(), ShellActionToVerb(saCreateNewFolder))) {
    if (IsReadOnly())
      return false;
    CreateDir(lItem->DisplayPath(), QString(), true);
    return true;
  }
  return RunVerb(MenuVerbOf(pCommand), nullptr);
}

QString TQivShellTree::ShowContextMenu(const QPoint& pGlobalPos)
{
  const QModelIndex lIndex = currentIndex();
  if (!lIndex.isValid() || !fModel->NodeOf(lIndex)->ItemIdList)
    return QString();
  // The owner may show a menu of its own instead.
  bool lHandled = false;
  if (OnContextPopup)
    OnContextPopup(this, viewport()->mapFromGlobal(pGlobalPos), lHandled);
  if (lHandled)
    return QString();
  std::unique_ptr<QMenu> lMenu;
  try {
    lMenu = CreateContextMenu();
  } catch (const ENavloraError&) {
    // The node's item went meanwhile: its level is listed again.
    if (TQivShellTreeNode* lParent = fModel->NodeOf(lIndex)->Parent)
      fModel->RefreshNode(lParent);
    return QString();
  }
  fLastMenuVerb.clear();
  fEditAfterMenu = false;
  QPointer<TQivShellTree> lTree(this);
  fMenuShown = true;
  lMenu->exec(pGlobalPos);
  if (!lTree)
    return QString();
  fMenuShown = false;
  // The editor opens once the menu has gone: closing the menu takes the focus back.
  if (std::exchange(fEditAfterMenu, false) && currentIndex().isValid())
    edit(currentIndex());
  return fLastMenuVerb;
}

void TQivShellTree::RunMenuVerb(const QString& pVerb, const Ref<IContextMenu>& pMenu)
{
  if (OnContextMenuSelect()) {
    bool lExecute = true;
    OnContextMenuSelect()(pVerb, lExecute);
    if (!lExecute)
      return;
  }
  const Ref<IItemIdList> lItem = SelectedItemIdList();
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (lItem &&
      !TShellControlHelper::DoBeforeShellCommand(lBefore, TShellCommand(pVerb), lItem, TCommandSource::ContextMenu))
    return;
  try {
    if (RunVerb(pVerb, pMenu))
      fLastMenuVerb = pVerb;
  } catch (const ENavloraError&) {
    // The node's item went meanwhile: its level is listed again.
    if (const QModelIndex lIndex = currentIndex(); lIndex.isValid())
      if (TQivShellTreeNode* lParent = fModel->NodeOf(lIndex)->Parent)
        fModel->RefreshNode(lParent);
  }
}

bool TQivShellTree::RunVerb(const QString& pVerb, Ref<IContextMenu> pMenu)
{
  const auto lIs = [&pVerb](const QString& pOther) { return IsVerb(pVerb, pOther); };
  const QModelIndex lIndex = currentIndex();
  const TQivShellTreeNode* lNode = lIndex.isValid() ? fModel->NodeOf(lIndex) : nullptr;
  const bool lRoot = !lNode || lNode->Flags.Contains(sitIsRoot);
  const bool lChangesFiles = lIs(ShellActionToVerb(saCreateNewFolder)) || lIs(ShellActionToVerb(saCut)) ||
                             lIs(ShellActionToVerb(saPaste)) || IsDeleteVerb(pVerb) ||
                             lIs(ShellActionToVerb(saRename)) || pVerb.startsWith(QLatin1String(cNewFileVerbPrefix));
  if (lChangesFiles && IsReadOnly())
    return false;
  if (lIs(ShellActionToVerb(saCreateNewFolder)))
    CreateDir(SelectedFolder(), QString(), true);
  else if (lIs(ShellActionToVerb(saCut)) || lIs(ShellActionToVerb(saCopy))) {
    if (lRoot)
      return false; // roots are neither cut nor copied
    CopyToClipboard(lIs(ShellActionToVerb(saCut)));
  } else if (lIs(ShellActionToVerb(saPaste))) {
    if (SelectedFolder().isEmpty())
      return false;
    PasteFromClipboard();
  } else if (IsDeleteVerb(pVerb)) {
    if (lRoot)
      return false; // roots and drives are not deleted from the tree
    InvokeDelete(lIs(QLatin1String(cDeleteNoUndoVerb)));
  } else if (lIs(ShellActionToVerb(saRename))) {
    if (!lNode)
      return false;
    if (fMenuShown)
      fEditAfterMenu = true;
    else
      edit(lIndex);
  } else if (lIs(QStringLiteral("refresh")))
    FullRefresh();
  else if (lIs(ShellActionToVerb(saPinToHome)) || lIs(QLatin1String(cUnpinVerb))) {
    // Folders of their own only: no drive, no trash (as the menu offers the verbs).
    const QString lFolder = SelectedFolder();
    if (lFolder.isEmpty() || !lNode || !lNode->IsFolder() || lNode->SpecialFolder == SF_BITBUCKET ||
        (lNode->Parent && lNode->Parent->SpecialFolder == SF_DRIVES))
      return false;
    QString lError;
    const bool lPin = lIs(ShellActionToVerb(saPinToHome));
    if (!(lPin ? AddLocalBookmark(lFolder, &lError) : RemoveLocalBookmark(lFolder, &lError))) {
      ShowError(lError);
      return false;
    }
    if (lPin)
      RefreshBookmarkRoots();
    else {
      // As the desktop does after an unpin: the roots a little later.
      QPointer<TQivShellTree> lTree(this);
      TDelayedProcedure::CreateAndQueue(
          [lTree] {
            if (lTree)
              lTree->RefreshBookmarkRoots();
          },
          cUnpinRefreshDelayMs, false, fCancellationToken);
    }
  } else if ((lIs(ShellActionToVerb(saOpen)) || lIs(ShellActionToVerb(saDefault))) && SelectedItemIdList() &&
             SelectedItemIdList()->IsFolder())
    expand(lIndex); // a folder opens in the tree itself
  else if (pVerb.startsWith(QLatin1String(cNewFileVerbPrefix))) {
    // A new file of a template: made in the node's folder by the background menu.
    const QString lFolder = SelectedFolder();
    if (lFolder.isEmpty())
      return false;
    const Ref<TQivShellContextMenu> lBackground =
        Make<TQivShellContextMenu>(Make<TItemIdListCollection>(), TQivItemIdList::Parse(lFolder));
    if (!lBackground->InvokeCommand(pVerb)) {
      ShowError(lBackground->LastError());
      return false;
    }
  } else {
    if (!pMenu) {
      const Ref<IItemIdList> lItem = SelectedItemIdList();
      if (!lItem)
        return false;
      const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
      lItems->Add(lItem);
      pMenu = Make<TQivShellContextMenu>(lItems, lItem);
    }
    if (!pMenu->InvokeCommand(pVerb)) {
      if (const auto* lMenu = dynamic_cast<TQivShellContextMenu*>(pMenu.get()); lMenu && !lMenu->LastError().isEmpty())
        ShowError(lMenu->LastError());
      return false;
    }
    if (lIs(QLatin1String(cEmptyTrashVerb)))
      TrashEmptied();
  }
  return true;
}

void TQivShellTree::TrashEmptied()
{
  // The node shows the trash empty, and every control of the link shows what went.
  if (const QModelIndex lIndex = currentIndex(); lIndex.isValid())
    fModel->RefreshNode(fModel->NodeOf(lIndex));
  if (fShellLink)
    fShellLink->Refresh(this, rfFull, SelectedItemIdList());
}

void TQivShellTree::InvokeProperties()
{
  const Ref<IItemIdList> lItem = SelectedItemIdList();
  if (!lItem)
    return;
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, TShellCommand(saProperties), lItem, TCommandSource::Call))
    return;
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  lItems->Add(lItem);
  const Ref<IContextMenu> lMenu = Make<TQivShellContextMenu>(lItems, lItem);
  const QString lVerb = ShellActionToVerb(saProperties);
  for (const TShellMenuEntry& lEntry : lMenu->QueryContextMenu(false))
    if (lEntry.Verb.compare(lVerb, Qt::CaseInsensitive) == 0) {
      RunVerb(lEntry.Verb, lMenu);
      return;
    }
}
