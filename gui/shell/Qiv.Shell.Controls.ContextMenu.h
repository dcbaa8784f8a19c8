// The one way a shell view shows the program's context menu (IContextMenu of
// Qiv.Shell.ContextMenu.h) as a QMenu: one action per entry, sub-menus for entries with
// sub-items, separators, the default entry in bold, icons from the desktop's theme. Each
// action carries its verb (QAction::data); triggering it hands the verb to the view's
// runner, which decides what the view runs itself (rename in place, new folder with its
// editor, ...) and what goes to the menu's InvokeCommand.
//
// Main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

using TContextMenuVerbRunner = std::function<void(const QString& pVerb)>;

// A separator entry.
TShellMenuEntry ContextMenuSeparator();
// Appends pEntries to pMenu. Entries whose verb is in pLeftOut (ignoring case) are not
// shown, nor a sub-menu left empty by that; separators never start or end a menu nor
// follow each other.
void AddContextMenuEntries(QMenu* pMenu, const QList<TShellMenuEntry>& pEntries, const TContextMenuVerbRunner& pRunVerb,
                           const QStringList& pLeftOut = {});
// A new menu of pEntries (accessible name pAccessibleName), parented to pParent.
std::unique_ptr<QMenu> CreateContextMenu(QWidget* pParent, const QString& pAccessibleName,
                                         const QList<TShellMenuEntry>& pEntries, const TContextMenuVerbRunner& pRunVerb,
                                         const QStringList& pLeftOut = {});
// Joins the entries of an owner's menu (pOwnerMenu, may be nil) to a view's menu pMenu: after
// the view's entries when pShellEntriesOnTop, else before them, a separator between. The
// actions are shared, not copied: they stay the owner's and run the owner's code.
void MergeOwnerMenu(QMenu* pMenu, const QMenu* pOwnerMenu, bool pShellEntriesOnTop);
// The action of a verb in pMenu or its sub-menus (ignoring case); nil when there is none.
QAction* FindContextMenuVerb(const QMenu* pMenu, const QString& pVerb);
// The verb an action of such a menu runs; empty for others.
QString ContextMenuVerbOf(const QAction* pAction);

// Verbs compared as the menus compare them (ignoring case).
bool IsVerb(const QString& pVerb, const QString& pOther);
// Move to Trash or Delete.
bool IsDeleteVerb(const QString& pVerb);
// The verb of the program's menu that runs a command (Delete into the Trash unless the
// command may not be undone).
QString MenuVerbOf(const TShellCommand& pCommand);
// The local paths of the clipboard's file list (file URIs of this host; an oversized list
// gives none).
QStringList ClipboardPaths();
// What a paste of pPaths did once the engine ended: a name still at its place was copied,
// one gone was moved (it was cut).
TQivShellOperations PasteOperationsOf(const QStringList& pPaths);
// The paths of pPaths that no longer exist (links not followed): what a delete took.
QStringList GonePaths(const QStringList& pPaths);
