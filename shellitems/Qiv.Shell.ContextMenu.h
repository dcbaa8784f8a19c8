// The context menu of shell objects: IContextMenu is the small interface the views and the
// browser object use (the entries to show, the verb to run); TQivShellContextMenu is the
// program's own menu over the file system: Open, Open With (the applications of the
// desktop for the file's type), Cut, Copy, Paste, Move to Trash, Delete, Rename,
// Properties, and, without entries of their own, Copy as Path ("copypath") and Open in File
// Explorer ("EXPLORE": the items' folders, a file's the one holding it, in the desktop's
// application for folders); on a folder's background Paste, New (New Folder and the user's
// templates) and Properties. File operations run through the file-operation engine;
// renames through the shell item (never over an existing name).
//
// Properties shows the items' Properties window (the background menu: its folder's) through
// the hook of TItemPropertiesHandler; without a handler it answers false with a LastError.
// Rename without a rename handler answers false: the view that showed the menu runs it.
// So do the bookmark entries ("Add to Bookmarks", the verb of saPinToHome; "Remove from
// Bookmarks", cUnpinVerb), which a view that keeps the bookmarks asks for (BookmarkEntry).
// "Empty Trash" (cEmptyTrashVerb) on a trash folder empties it after the user confirms.
//
// Built and used by the main thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdListCollection.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"

#include <QList>
#include <QString>
#include <functional>

// The verb of the Open With entry of one application: this prefix and its desktop file id.
inline constexpr char cOpenWithVerbPrefix[] = "openas:";
inline constexpr char cTrashVerb[] = "DELETE";
// The verb of a New entry: this prefix and the template's path.
inline constexpr char cNewFileVerbPrefix[] = "newfile:";
inline constexpr char cDeleteNoUndoVerb[] = "deletenoundo";
inline constexpr char cUnpinVerb[] = "unpinfromhome";
inline constexpr char cEmptyTrashVerb[] = "empty";

// The bookmark entry of an item's menu.
enum class TBookmarkEntry : uint8_t { None, Add, Remove };

struct TShellMenuEntry
{
  // Empty for a separator and for a sub-menu's parent without its own command.
  QString Verb;
  QString Caption;
  QString IconName;
  bool Enabled = true;
  bool Default = false;
  bool Separator = false;
  QList<TShellMenuEntry> SubItems;
};

class IContextMenu : public virtual IInterface
{
public:
  // The entries in menu order; pCanRename adds Rename.
  virtual QList<TShellMenuEntry> QueryContextMenu(bool pCanRename) = 0;
  // The verb of the default entry; empty when there is none.
  virtual QString DefaultVerb() = 0;
  // Runs the verb; false when this menu does not run it or it failed.
  virtual bool InvokeCommand(const QString& pVerb) = 0;
};

class TQivShellContextMenu : public TInterfacedObject, public virtual IContextMenu
{
public:
  // The menu of pItems (absolute items); a background menu of pFolder when pItems is empty.
  TQivShellContextMenu(Ref<IItemIdListCollection> pItems, Ref<IItemIdList> pFolder);

  QList<TShellMenuEntry> QueryContextMenu(bool pCanRename) override;
  QString DefaultVerb() override;
  bool InvokeCommand(const QString& pVerb) override;

  // Told at the end of each file operation the menu started.
  TOnOperationFinishedEvent OnOperationFinished;
  // Runs a rename in the view (in-place editing); without it Rename is not run here.
  std::function<void()> OnRename;
  // The bookmark entry the menu of one folder offers (none by default); the view runs it.
  TBookmarkEntry BookmarkEntry = TBookmarkEntry::None;
  // The error of the last command that failed; empty after one that ran.
  QString LastError() const { return fLastError; }
  // The folder or file the last New command made (for the view to select and rename).
  QString LastCreated() const { return fLastCreated; }

private:
  QStringList Paths() const;
  bool IsBackground() const { return fItems->Count() == 0; }
  QString PasteFolder() const;
  // The trash folder (holding "files") whose "files" folder is the one item; empty else.
  QString TrashOfItem() const;

  Ref<IItemIdListCollection> fItems;
  Ref<IItemIdList> fFolder;
  QString fLastError;
  QString fLastCreated;
};
