/*
 * Builds the menu for a selection or a folder's background and runs the verbs its entries carry.
 * QueryContextMenu and InvokeCommand are tied together only by the verb strings, so a verb changed
 * in one must change in the other. InvokeCommand does not look at the entries shown: it works out
 * the paste folder, the trash and the templates afresh, so a verb can also be run without a menu.
 * Its false result comes with a text in fLastError when there is something to tell the user.
 */
#include "shellitems/Qiv.Shell.ContextMenu.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Trash.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "shellitems/Qiv.Shell.NewMenu.h"
#include "shellitems/QivItemIdList.h"

#include <QMimeDatabase>

namespace {

TShellMenuEntry MenuEntry(const QString& pVerb, const QString& pCaption, const QString& pIconName = QString(),
                          bool pEnabled = true)
{
  TShellMenuEntry lEntry;
  lEntry.Verb = pVerb;
  lEntry.Caption = pCaption;
  lEntry.IconName = pIconName;
  lEntry.Enabled = pEnabled;
  return lEntry;
}

TShellMenuEntry Separator()
{
  TShellMenuEntry lEntry;
  lEntry.Separator = true;
  return lEntry;
}

// Compares the whole verb, not a prefix, so "DELETE" does not also catch "deletenoundo", nor
// "COPY" the verb "copypath".
bool SameVerb(const QString& pVerb, const char* pText)
{
  return pVerb.compare(QLatin1String(pText), Qt::CaseInsensitive) == 0;
}

} // namespace

TQivShellContextMenu::TQivShellContextMenu(Ref<IItemIdListCollection> pItems, Ref<IItemIdList> pFolder)
    : fItems(std::move(pItems))
    , fFolder(std::move(pFolder))
{
}

// Items without a file-system path are left out, so the list can be shorter than the selection, or
// empty.
QStringList TQivShellContextMenu::Paths() const
{
  QStringList lResult;
  for (const Ref<IItemIdList>& lItem : fItems->Items())
    if (!lItem->Path().isEmpty())
      lResult.append(lItem->Path());
  return lResult;
}

// The folder a Paste goes into: the menu's own folder on a background, else the one selected
// folder. A file or a selection of several items gives an empty path, which means no Paste.
QString TQivShellContextMenu::PasteFolder() const
{
  if (IsBackground())
    return fFolder ? fFolder->Path() : QString();
  const Ref<IItemIdList> lItem = fItems->GetItem(0);
  return fItems->Count() == 1 && lItem->IsFolder() ? lItem->Path() : QString();
}

// Matches the whole path: for a trash folder T only the item "T/files" counts, not a folder below
// it, and the result is T itself, the form EmptyTrashFolder is given.
QString TQivShellContextMenu::TrashOfItem() const
{
  if (IsBackground() || fItems->Count() != 1)
    return QString();
  const QString lPath = fItems->GetItem(0)->Path();
  for (const QString& lTrash : TrashFolders())
    if (lPath == lTrash + QStringLiteral("/files"))
      return lTrash;
  return QString();
}

QList<TShellMenuEntry> TQivShellContextMenu::QueryContextMenu(bool pCanRename)
{
  QList<TShellMenuEntry> lEntries;
  const QString lPasteFolder = PasteFolder();
  if (IsBackground()) {
    // On a background Paste is always listed and merely disabled without a target path; the menu
    // of items leaves it out instead.
    lEntries.append(MenuEntry(ShellActionToVerb(saPaste), ShellActionToCaption(saPaste), QStringLiteral("edit-paste"),
                              !lPasteFolder.isEmpty()));
    lEntries.append(Separator());
    TShellMenuEntry lNew = MenuEntry(QString(), ResStr("&New"), QStringLiteral("document-new"));
    lNew.SubItems.append(MenuEntry(ShellActionToVerb(saCreateNewFolder), ShellActionToCaption(saCreateNewFolder),
                                   QStringLiteral("folder-new")));
    const QList<TQivNewFileTemplate> lTemplates = TQivNewMenu::Templates();
    if (!lTemplates.isEmpty())
      lNew.SubItems.append(Separator());
    // The verb carries the template's path, by which InvokeCommand finds the template again.
    for (const TQivNewFileTemplate& lTemplate : lTemplates)
      lNew.SubItems.append(MenuEntry(QLatin1String(cNewFileVerbPrefix) + lTemplate.Template, lTemplate.Name));
    lEntries.append(lNew);
    lEntries.append(Separator());
    lEntries.append(MenuEntry(ShellActionToVerb(saProperties), ShellActionToCaption(saProperties),
                              QStringLiteral("document-properties")));
    return lEntries;
  }
  TShellMenuEntry lOpen =
      MenuEntry(ShellActionToVerb(saOpen), ShellActionToCaption(saOpen), QStringLiteral("document-open"));
  lOpen.Default = true;
  lEntries.append(lOpen);
  const Ref<IItemIdList> lFirst = fItems->GetItem(0);
  // The applications are chosen by the first item alone, but the one picked is started with the
  // paths of the whole selection. With a text file first and an image second, the list holds the
  // applications for the text file.
  if (!lFirst->IsFolder() && !lFirst->Path().isEmpty()) {
    TShellMenuEntry lOpenWith = MenuEntry(QString(), ShellActionToCaption(saOpenWith));
    for (const TDesktopEntry& lApplication : TDesktopApplications::ApplicationsForFile(lFirst->Path()))
      lOpenWith.SubItems.append(MenuEntry(QLatin1String(cOpenWithVerbPrefix) + lApplication.Id,
                                          lApplication.Name.isEmpty() ? lApplication.Id : lApplication.Name,
                                          lApplication.Icon));
    // Without an application the entry stays visible but disabled, as its empty sub-menu would
    // offer nothing.
    lOpenWith.Enabled = !lOpenWith.SubItems.isEmpty();
    lEntries.append(lOpenWith);
  }
  // These two verbs have no branch in InvokeCommand, which answers false for them; the view has to
  // handle them itself.
  if (fItems->Count() == 1 && BookmarkEntry == TBookmarkEntry::Add)
    lEntries.append(
        MenuEntry(ShellActionToVerb(saPinToHome), ResStr("Add to &Bookmarks"), QStringLiteral("bookmark-new")));
  else if (fItems->Count() == 1 && BookmarkEntry == TBookmarkEntry::Remove)
    lEntries.append(MenuEntry(QLatin1String(cUnpinVerb), ResStr("Remove from &Bookmarks")));
  if (!TrashOfItem().isEmpty()) {
    lEntries.append(Separator());
    lEntries.append(MenuEntry(QLatin1String(cEmptyTrashVerb), ResStr("&Empty Trash"), QStringLiteral("trash-empty")));
  }
  lEntries.append(Separator());
  lEntries.append(MenuEntry(ShellActionToVerb(saCut), ShellActionToCaption(saCut), QStringLiteral("edit-cut")));
  lEntries.append(MenuEntry(ShellActionToVerb(saCopy), ShellActionToCaption(saCopy), QStringLiteral("edit-copy")));
  if (!lPasteFolder.isEmpty())
    lEntries.append(MenuEntry(ShellActionToVerb(saPaste), ShellActionToCaption(saPaste), QStringLiteral("edit-paste")));
  lEntries.append(Separator());
  // The verb "DELETE" moves to the Trash; deleting for good has a verb of its own, so the two must
  // not be swapped.
  lEntries.append(MenuEntry(QLatin1String(cTrashVerb), ResStr("Move to &Trash"), QStringLiteral("user-trash")));
  lEntries.append(
      MenuEntry(QLatin1String(cDeleteNoUndoVerb), ShellActionToCaption(saDeleteNoUndo), QStringLiteral("edit-delete")));
  if (pCanRename && fItems->Count() == 1)
    lEntries.append(MenuEntry(ShellActionToVerb(saRename), ShellActionToCaption(saRename)));
  lEntries.append(Separator());
  lEntries.append(MenuEntry(ShellActionToVerb(saProperties), ShellActionToCaption(saProperties),
                            QStringLiteral("document-properties")));
  return lEntries;
}

QString TQivShellContextMenu::DefaultVerb()
{
  return IsBackground() ? QString() : ShellActionToVerb(saOpen);
}

bool TQivShellContextMenu::InvokeCommand(const QString& pVerb)
{
  // Cleared first, so that a text found afterwards belongs to this call. fLastCreated is not reset
  // and keeps the path of the last New command.
  fLastError.clear();
  try {
    const QStringList lPaths = Paths();
    // sizeof counts the closing null character, hence the - 1: "openas:" has 7 characters, and
    // mid(7) leaves the desktop file id.
    if (pVerb.startsWith(QLatin1String(cOpenWithVerbPrefix), Qt::CaseInsensitive)) {
      const TDesktopEntry lApplication =
          TDesktopApplications::FindEntry(pVerb.mid(qsizetype(sizeof(cOpenWithVerbPrefix) - 1)));
      if (!lApplication.IsValid()) {
        fLastError = ResStr("The application \"%1\" is not installed.")
                         .arg(pVerb.mid(qsizetype(sizeof(cOpenWithVerbPrefix) - 1)));
        return false;
      }
      return TDesktopApplications::Launch(lApplication, lPaths, &fLastError);
    }
    // An empty verb counts as Open, so a caller may pass on a default verb that is empty.
    if (SameVerb(pVerb, "OPEN") || SameVerb(pVerb, "DEFAULT") || pVerb.isEmpty()) {
      bool lStarted = false;
      // Each file is started on its own with the first application known for its type, so a mixed
      // selection may open several programs. One file without an application does not stop the
      // rest, and the result is true when at least one was started.
      for (const Ref<IItemIdList>& lItem : fItems->Items()) {
        if (lItem->IsFolder())
          continue; // a folder opens in the view itself
        const QList<TDesktopEntry> lApplications = TDesktopApplications::ApplicationsForFile(lItem->Path());
        if (lApplications.isEmpty()) {
          fLastError = ResStr("No application is known for \"%1\".").arg(lItem->Path());
          continue;
        }
        // Launch stands left of the || on purpose: the other way round, the first success would
        // keep the remaining files from being opened.
        lStarted = TDesktopApplications::Launch(lApplications.first(), {lItem->Path()}, &fLastError) || lStarted;
      }
      return lStarted;
    }
    if (SameVerb(pVerb, "EXPLORE")) {
      // Each folder (a file's: the one holding it) once, in the desktop's application for
      // folders.
      QStringList lFolders;
      for (const Ref<IItemIdList>& lItem : fItems->Items()) {
        const Ref<IItemIdList> lParent = lItem->IsFolder() ? nullptr : lItem->GetParent();
        const QString lFolder = lItem->IsFolder() ? lItem->Path() : (lParent ? lParent->Path() : QString());
        // Two files of the same folder open it once; an item whose folder has no path is passed
        // over.
        if (!lFolder.isEmpty() && !lFolders.contains(lFolder))
          lFolders.append(lFolder);
      }
      bool lStarted = false;
      // As above, OpenFolder comes before the || so that every folder is tried.
      for (const QString& lFolder : lFolders)
        lStarted = TDesktopApplications::OpenFolder(lFolder, &fLastError) || lStarted;
      return lStarted;
    }
    if (SameVerb(pVerb, "copypath"))
      return TQivShellClipboard::SetText(fItems->ToString());
    if (SameVerb(pVerb, "COPY") || SameVerb(pVerb, "CUT"))
      return TQivShellClipboard::SetFiles(lPaths, SameVerb(pVerb, "CUT"));
    if (SameVerb(pVerb, "PASTE")) {
      const QString lFolder = PasteFolder();
      return !lFolder.isEmpty() && TQivShellClipboard::Paste(lFolder, OnOperationFinished);
    }
    if (SameVerb(pVerb, cTrashVerb) || SameVerb(pVerb, cDeleteNoUndoVerb)) {
      if (lPaths.isEmpty())
        return false;
      // True means only that the operation was handed to the engine; its outcome is reported
      // through OnOperationFinished.
      TQivShellClipboard::Execute(lPaths, SameVerb(pVerb, cTrashVerb) ? DeleteOperation : DeleteNoUndoOperation,
                                  QString(), OnOperationFinished);
      return true;
    }
    // Unlike the Open With prefix this one is matched with its case, and so is the path after it,
    // as two paths may differ in case alone.
    if (pVerb.startsWith(QLatin1String(cNewFileVerbPrefix))) {
      // Only a template of the templates folder: the verb names it by path.
      const QString lWanted = pVerb.mid(qsizetype(sizeof(cNewFileVerbPrefix) - 1));
      for (const TQivNewFileTemplate& lTemplate : TQivNewMenu::Templates())
        if (lTemplate.Template == lWanted && fFolder) {
          fLastCreated = TQivNewMenu::CreateNewFile(fFolder->Path(), lTemplate);
          return true;
        }
      return false;
    }
    if (SameVerb(pVerb, "NewFolder")) {
      if (!fFolder)
        return false;
      fLastCreated = fFolder->CreateNewFolder(QString())->Path();
      return true;
    }
    if (SameVerb(pVerb, "PROPERTIES")) {
      // The items' Properties; the background menu's are those of its folder.
      if (!TItemPropertiesHandler::HasHandler()) {
        fLastError = ResStr("No Properties window is available.");
        return false;
      }
      if (IsBackground()) {
        if (!fFolder)
          return false;
        fFolder->InvokeCommand(saProperties);
      } else
        fItems->InvokeCommand(saProperties);
      return true;
    }
    if (SameVerb(pVerb, cEmptyTrashVerb)) {
      const QString lTrash = TrashOfItem();
      if (lTrash.isEmpty())
        return false;
      // Any answer but Yes ends here with false and an empty fLastError, which tells a refusal
      // from a failure.
      if (TDialog::Show(ResStr("Do you want to delete everything in the trash for good?"), dtConfirmation,
                        TQivDialogButtons{dbYes, dbNo}, drNo) != drYes)
        return false;
      const TEmptyTrashResult lResult = EmptyTrashFolder(lTrash, lTrash == HomeTrashFolder());
      if (lResult.Error != 0) {
        // The result holds an errno value, which is turned into a Windows error code for
        // SystemErrorText; the path that failed follows the text.
        fLastError = SystemErrorText(WindowsErrorFromErrno(lResult.Error)) + QStringLiteral(": ") + lResult.FailedPath;
        return false;
      }
      return true;
    }
    // Without a handler the verb falls through to the final false. With one, true says that the
    // handler was called, not that the item has a new name.
    if (SameVerb(pVerb, "RENAME") && OnRename) {
      OnRename();
      return true;
    }
  } catch (const Exception& lError) {
    // An Exception raised by a command ends here as text and a false result, so callers need not
    // catch it. What the command did before it was raised is not undone.
    fLastError = lError.Message();
  }
  // Reached by a verb no branch knows, with fLastError empty, and after a caught exception, with
  // its message.
  return false;
}
