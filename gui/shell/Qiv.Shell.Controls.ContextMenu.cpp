/*
 * Turns a list of shell menu entries into a QMenu and answers questions about verbs, clipboard
 * paths and what a paste or delete left on disk. Building is recursive: each level adds its
 * entries, then tidies its separators, so a parent sees whether a sub-menu came out empty. The
 * verb stored in an action's data is what lookups read later, while the click handler carries its
 * own copy. The verb helpers feed the read-only rule at the end, which judges a command both by
 * its action and by its verb text.
 */
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"

#include "core/base/Qiv.Exceptions.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/Qiv.Shell.Clipboard.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

bool IsLeftOut(const QString& pVerb, const QStringList& pLeftOut)
{
  // An entry without a verb is never left out by name, so a sub-menu that has only a caption stays
  // unless its contents go.
  return !pVerb.isEmpty() && pLeftOut.contains(pVerb, Qt::CaseInsensitive);
}

// Drops separators at the ends of a menu and doubled ones.
void TidySeparators(QMenu* pMenu)
{
  QAction* lPrevious = nullptr;
  // actions() returns the list by value, so removing actions does not disturb the loop. With S for
  // a separator, S A S S B S becomes A S B S here, and the check after the loop drops the last S.
  for (QAction* lAction : pMenu->actions()) {
    if (lAction->isSeparator() && (!lPrevious || lPrevious->isSeparator())) {
      pMenu->removeAction(lAction);
      delete lAction;
      continue;
    }
    lPrevious = lAction;
  }
  if (lPrevious && lPrevious->isSeparator()) {
    pMenu->removeAction(lPrevious);
    delete lPrevious;
  }
}

} // namespace

TShellMenuEntry ContextMenuSeparator()
{
  TShellMenuEntry lEntry;
  lEntry.Separator = true;
  return lEntry;
}

void AddContextMenuEntries(QMenu* pMenu, const QList<TShellMenuEntry>& pEntries, const TContextMenuVerbRunner& pRunVerb,
                           const QStringList& pLeftOut)
{
  for (const TShellMenuEntry& lEntry : pEntries) {
    if (lEntry.Separator) {
      pMenu->addSeparator();
      continue;
    }
    if (IsLeftOut(lEntry.Verb, pLeftOut))
      continue;
    const QIcon lIcon = lEntry.IconName.isEmpty() ? QIcon() : QIcon::fromTheme(lEntry.IconName);
    // An entry without verb and sub-items also lands here and is shown as a disabled, empty
    // sub-menu. An entry with both gets no action for its own verb.
    if (!lEntry.SubItems.isEmpty() || lEntry.Verb.isEmpty()) {
      auto* lSub = new QMenu(lEntry.Caption, pMenu);
      lSub->setIcon(lIcon);
      AddContextMenuEntries(lSub, lEntry.SubItems, pRunVerb, pLeftOut);
      // The recursive call has already tidied lSub, so one that held only separators counts as
      // empty too. Deleting it here, before addMenu, leaves no trace in pMenu.
      if (lSub->actions().isEmpty() && !lEntry.SubItems.isEmpty()) {
        delete lSub;
        continue;
      }
      lSub->setEnabled(lEntry.Enabled && !lSub->actions().isEmpty());
      pMenu->addMenu(lSub);
      continue;
    }
    QAction* lAction = pMenu->addAction(lIcon, lEntry.Caption);
    lAction->setData(lEntry.Verb);
    lAction->setEnabled(lEntry.Enabled);
    if (lEntry.Default) {
      QFont lFont = lAction->font();
      lFont.setBold(true);
      lAction->setFont(lFont);
      pMenu->setDefaultAction(lAction);
    }
    const QString lVerb = lEntry.Verb;
    // The runner and the verb are captured by value because the click comes long after pEntries
    // may be gone. An empty runner is tested for, since calling an empty std::function throws.
    QObject::connect(lAction, &QAction::triggered, pMenu, [pRunVerb, lVerb] {
      if (pRunVerb)
        pRunVerb(lVerb);
    });
  }
  // This covers the whole of pMenu, including actions it held before the call: a separator a
  // caller put at its end beforehand goes if nothing follows it.
  TidySeparators(pMenu);
}

std::unique_ptr<QMenu> CreateContextMenu(QWidget* pParent, const QString& pAccessibleName,
                                         const QList<TShellMenuEntry>& pEntries, const TContextMenuVerbRunner& pRunVerb,
                                         const QStringList& pLeftOut)
{
  auto lMenu = std::make_unique<QMenu>(pParent);
  lMenu->setAccessibleName(pAccessibleName);
  AddContextMenuEntries(lMenu.get(), pEntries, pRunVerb, pLeftOut);
  return lMenu;
}

void MergeOwnerMenu(QMenu* pMenu, const QMenu* pOwnerMenu, bool pShellEntriesOnTop)
{
  if (!pOwnerMenu || pOwnerMenu->actions().isEmpty())
    return;
  const QList<QAction*> lOwn = pOwnerMenu->actions();
  if (pMenu->isEmpty()) {
    pMenu->addActions(lOwn);
  } else if (pShellEntriesOnTop) {
    pMenu->addSeparator();
    pMenu->addActions(lOwn);
  } else {
    // Both inserts use the same anchor, so the order becomes owner entries, separator, shell
    // entries. front() has an element because the menu was found not empty above.
    QAction* const lFirstShellEntry = pMenu->actions().front();
    pMenu->insertActions(lFirstShellEntry, lOwn);
    pMenu->insertSeparator(lFirstShellEntry);
  }
}

QAction* FindContextMenuVerb(const QMenu* pMenu, const QString& pVerb)
{
  if (!pMenu)
    return nullptr;
  // The search goes depth first in menu order, looking into a sub-menu before its own action.
  // Actions without a verb are passed over, so an empty pVerb finds nothing.
  for (QAction* lAction : pMenu->actions()) {
    if (lAction->menu())
      if (QAction* lFound = FindContextMenuVerb(lAction->menu(), pVerb))
        return lFound;
    if (!lAction->isSeparator() && ContextMenuVerbOf(lAction).compare(pVerb, Qt::CaseInsensitive) == 0 &&
        !ContextMenuVerbOf(lAction).isEmpty())
      return lAction;
  }
  return nullptr;
}

QString ContextMenuVerbOf(const QAction* pAction)
{
  // The type is checked first because toString() would turn other data, such as a number on an
  // owner's action, into text that looks like a verb.
  return pAction && pAction->data().typeId() == QMetaType::QString ? pAction->data().toString() : QString();
}

bool IsVerb(const QString& pVerb, const QString& pOther)
{
  return pVerb.compare(pOther, Qt::CaseInsensitive) == 0;
}

bool IsDeleteVerb(const QString& pVerb)
{
  return IsVerb(pVerb, QLatin1String(cTrashVerb)) || IsVerb(pVerb, QLatin1String(cDeleteNoUndoVerb));
}

QString MenuVerbOf(const TShellCommand& pCommand)
{
  switch (pCommand.fCommand) {
  case saDefault:
  case saOpen: return ShellActionToVerb(saOpen);
  case saDelete: return QLatin1String(pCommand.OperationOptions.Contains(soAllowUndo) ? cTrashVerb : cDeleteNoUndoVerb);
  case saDeleteNoUndo: return QLatin1String(cDeleteNoUndoVerb);
  default: return pCommand.ToCommand();
  }
}

QStringList ClipboardPaths()
{
  QStringList lPaths;
  try {
    for (const QString& lUri : TQivShellClipboard::ReadWindowClipboard().Uris) {
      QString lPath;
      if (TDragData::PathOfFileUri(lUri.toUtf8(), lPath))
        lPaths.append(lPath);
    }
  } catch (const Exception&) {
    // A failure gives an empty list, not the part gathered so far. A single URI that yields no
    // path is merely skipped.
    lPaths.clear();
  }
  return lPaths;
}

TQivShellOperations PasteOperationsOf(const QStringList& pPaths)
{
  TQivShellOperations lOperations{sopPaste, sopAdd};
  // The first path decides for the whole list, and an empty list counts as a copy. Links are not
  // followed, so a dangling link still at its place counts as present.
  lOperations.Include(pPaths.isEmpty() || PathExists(pPaths.first(), TItemKind::Any, TFollowLinks::No) ? sopCopy
                                                                                                       : sopMove);
  return lOperations;
}

QStringList GonePaths(const QStringList& pPaths)
{
  QStringList lGone;
  for (const QString& lPath : pPaths)
    if (!PathExists(lPath, TItemKind::Any, TFollowLinks::No))
      lGone.append(lPath);
  return lGone;
}

// The base list's rule, here beside the verbs it reads (this file stays outside the unity
// groups).
bool TQivBaseShellListView::RefusedWhileReadOnly(const TShellCommand& pCommand) const
{
  if (!ReadOnly())
    return false;
  const QString lVerb = MenuVerbOf(pCommand);
  // Commands built from a verb may match no listed action, so the verb text is tested as well;
  // new-file verbs are recognised by their prefix alone.
  return pCommand.In(TShellActions{saCut, saPaste, saDelete, saDeleteNoUndo, saRename, saCreateNewFolder}) ||
         IsDeleteVerb(lVerb) || IsVerb(lVerb, ShellActionToVerb(saCreateNewFolder)) ||
         lVerb.startsWith(QLatin1String(cNewFileVerbPrefix), Qt::CaseInsensitive);
}
