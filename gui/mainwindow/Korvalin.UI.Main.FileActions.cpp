/*
 * Makes the window's commands on files and folders and points each at the tree, the details list
 * or the top files list by presenter id. CreateFileActions builds them through small helpers that
 * all go through AddFileAction, and replaces the execute handler or the caption where a command
 * needs its own. Handlers that work on paths read the selection when they run, through
 * SelectedLocalPaths, and pass the result on to ShowProperties or the file manager. Read-only mode
 * finds its actions by name, once at the end of creation and again whenever the form hears of
 * changed options.
 */
#include "gui/mainwindow/Korvalin.UI.Main.FileActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.ChangeOwnerAction.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Shell.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "settings/Korvalin.Options.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "shellitems/QivItemIdList.h"

#include <QFileInfo>
#include <tuple>

namespace {

// The actions read-only mode hides.
constexpr const char* cFileActionsChangingTheDisk[] = {
    "DetailsListDeleteSelectedAction",  "Top100DeleteAction", "ShellDeleteAction", "DetailsBackgroundPasteAction",
    "DetailsBackgroundNewFolderAction", "ChangeOwnerAction"};

// The window becomes the action's parent, so it owns the action and TMainForm::Action, which looks
// through direct children by object name, can find it. pCategory is looked up with ResStr here,
// while pHint has to arrive looked up already.
template <class TAction>
TAction* AddFileAction(IMainWindowContext& pForm, const char* pName, const TPresenterID& pPresenter,
                       const char* pCategory, const QString& pHint)
{
  auto* lAction = new TAction(pForm.Window());
  lAction->setObjectName(QString::fromLatin1(pName));
  lAction->SetPresenterID(pPresenter);
  lAction->SetCategory(ResStr(pCategory));
  SetActionHint(lAction, pHint);
  // Adding the action to the window itself lets a shortcut work even when no menu or tool bar
  // shows the action.
  pForm.Window()->addAction(lAction);
  return lAction;
}

// The action is returned so that a caller can put its own handler over pCommand with SetOnExecute,
// as the properties and file manager commands do.
TQivShellAction* AddShellAction(IMainWindowContext& pForm, const char* pName, TShellAction pCommand,
                                const TPresenterID& pPresenter, const char* pCategory, const QString& pHint)
{
  auto* lAction = AddFileAction<TQivShellAction>(pForm, pName, pPresenter, pCategory, pHint);
  lAction->SetShellAction(pCommand);
  return lAction;
}

// pCaption carries the mnemonic, and captions that share a menu need different ones: "&Compress"
// takes C, so "D&ecompress" takes E.
TQivShellCommandAction* AddVerbAction(IMainWindowContext& pForm, const char* pName, const char* pVerb,
                                      const char* pCaption, const TPresenterID& pPresenter, const char* pCategory,
                                      const QString& pHint)
{
  auto* lAction = AddFileAction<TQivShellCommandAction>(pForm, pName, pPresenter, pCategory, pHint);
  lAction->SetVerb(QString::fromLatin1(pVerb));
  lAction->setText(ResStr(pCaption));
  return lAction;
}

// The local paths of what the action's presenter has selected ("[Files]" rows as their
// files).
QStringList SelectedLocalPaths(const TQivCustomPresenterAction* pAction)
{
  QStringList lPaths;
  // The presenter is looked up on each call, so the paths are those selected at that moment.
  // Without a presenter that has a selection the list stays empty, and the handlers then do
  // nothing.
  const Ref<IFolderSelectable> lSelectable = pAction->FindPresenter<IFolderSelectable>();
  if (!lSelectable)
    return lPaths;
  THierarchicalObjects lSelection = lSelectable->GetSelectedObjects();
  // Null entries go before the expansion, so that neither the helper nor the loop below, which
  // calls GetFullPath on each item, meets one.
  lSelection.removeIf([](const Ref<IHierarchicalObject>& pItem) { return !pItem; });
  THierarchicalObjectsHelper::ExpandFileCollections(lSelection);
  // Only absolute paths get through: "/home/a" is kept, while an empty path or one with another
  // beginning is dropped without a message.
  for (const Ref<IHierarchicalObject>& lItem : lSelection)
    if (const QString lPath = lItem->GetFullPath(); lPath.startsWith(QLatin1Char('/')))
      lPaths.append(lPath);
  return lPaths;
}

// Opens pFolder in the desktop's application for folders; what failed is shown.
void OpenInFileManager(const QString& pFolder)
{
  QString lError;
  // A failure ends only this call, so a caller that loops over several folders goes on with the
  // next one.
  if (!TDesktopApplications::OpenFolder(pFolder, &lError))
    TDialog::ShowError(QString(), lError);
}

} // namespace

// For "/a/x", "/a/y" and "/b/z" the result is "/a", "/b", so two items of one folder open a single
// window.
QStringList TMainFileActions::ContainingFolders(const QStringList& pItemPaths)
{
  QStringList lFolders;
  for (const QString& lPath : pItemPaths) {
    // QFileInfo::path works on the text alone and does not ask the disk, so the folder of an item
    // that has since been deleted is still found.
    const QString lFolder = QFileInfo(lPath).path();
    // A linear search keeps the order in which the folders first appear, which a set would lose.
    if (!lFolders.contains(lFolder))
      lFolders.append(lFolder);
  }
  return lFolders;
}

// Only the visibility is changed, for the names in the table above. A name without an action is
// skipped, so the call also works before all actions exist.
void TMainFileActions::ApplyReadOnlyMode(IMainWindowContext& pForm, bool pReadOnly)
{
  for (const char* lName : cFileActionsChangingTheDisk)
    if (TQivCustomAction* lAction = pForm.Action(QString::fromLatin1(lName)))
      lAction->setVisible(!pReadOnly);
}

void CreateFileActions(IMainWindowContext& pForm)
{
  // ---- deletes
  AddShellAction(pForm, "DetailsListDeleteSelectedAction", saDelete, PresenterIDDetailsList, "Details",
                 ResStr("Delete the selected items. Hold down Shift to delete them without the trash."));
  AddShellAction(pForm, "Top100DeleteAction", saDelete, PresenterIDTopFilesList, "Top Files",
                 ResStr("Delete the selected files. Hold down Shift to delete them without the trash."));
  AddShellAction(pForm, "ShellDeleteAction", saDelete, PresenterIDScantree, "Directory tree",
                 ResStr("Delete the selected folders. Hold down Shift to delete them without the trash."));

  // ---- paths, properties, folders in the file manager
  AddShellAction(pForm, "DetailsListCopyPathAction", saCopyPath, PresenterIDDetailsList, "Details",
                 ResStr("Copy the paths of the selected items to the clipboard."));
  AddShellAction(pForm, "TopFilesListCopyPathAction", saCopyPath, PresenterIDTopFilesList, "Top Files",
                 ResStr("Copy the paths of the selected files to the clipboard."));
  AddShellAction(pForm, "Top100PropertiesAction", saProperties, PresenterIDTopFilesList, "Top Files",
                 ResStr("Show the properties of the selected files."))
      ->SetOnExecute([](TQivCustomAction* pSender) {
        TMainFileActions::ShowProperties(SelectedLocalPaths(static_cast<TQivCustomPresenterAction*>(pSender)));
      });
  // Shared by the details list and the top files list: the sender is the action that was run, and
  // its own presenter decides which selection is read. The cast holds because both actions are
  // presenter actions.
  const auto lOpenContainingFolders = [](TQivCustomAction* pSender) {
    for (const QString& lFolder :
         TMainFileActions::ContainingFolders(SelectedLocalPaths(static_cast<TQivCustomPresenterAction*>(pSender))))
      OpenInFileManager(lFolder);
  };
  // Beside the folder's own "Open in File Manager" these say which folder they open.
  for (const auto& [lName, lPresenter, lCategory, lHint] :
       {std::tuple{"DetailsOpenContainingFolderAction", PresenterIDDetailsList, "Details",
                   "Open the folder that holds the selected item in the file manager."},
        std::tuple{"TopFilesOpenContainingFolderAction", PresenterIDTopFilesList, "Top Files",
                   "Open the folder that holds the selected file in the file manager."}}) {
    TQivShellAction* lAction = AddShellAction(pForm, lName, saExplore, lPresenter, lCategory, ResStr(lHint));
    lAction->SetOnExecute(lOpenContainingFolders);
    lAction->setText(ResStr("Open &containing folder"));
  }
  AddShellAction(pForm, "CmdExplorerOpen", saExplore, PresenterIDScantree, "Directory tree",
                 ResStr("Open the selected folder in the file manager."))
      ->SetOnExecute([](TQivCustomAction* pSender) {
        // A folder opens itself and a file opens the folder around it: "/a/b.txt" leads to "/a". A
        // path that no longer exists is not a directory either, so its parent is opened.
        for (const QString& lPath : SelectedLocalPaths(static_cast<TQivCustomPresenterAction*>(pSender)))
          OpenInFileManager(QFileInfo(lPath).isDir() ? lPath : QFileInfo(lPath).path());
      });

  // ---- the file system's compression
  AddVerbAction(pForm, "CompressAction", "compress", "&Compress", PresenterIDScantree, "Directory tree",
                ResStr("Compress the selected folders with the file system's compression."));
  AddVerbAction(pForm, "DecompressAction", "decompress", "D&ecompress", PresenterIDScantree, "Directory tree",
                ResStr("Decompress the selected folders."));
  AddVerbAction(pForm, "DetailsCompressAction", "compress", "&Compress", PresenterIDDetailsList, "Details",
                ResStr("Compress the selected items with the file system's compression."));
  AddVerbAction(pForm, "DetailsDecompressAction", "decompress", "D&ecompress", PresenterIDDetailsList, "Details",
                ResStr("Decompress the selected items."));

  // ---- the owner of the details' selected items
  AddFileAction<TChangeOwnerAction>(pForm, "ChangeOwnerAction", PresenterIDDetailsList, "Details",
                                    ResStr("Give the selected files and folders another owner."))
      ->SetMarkState(ms_Selected);

  // ---- the details' background: paste into the folder shown, a new folder in it
  // The folder shown is the one selected in the tree: both work on the tree's selection, and
  // the new folder is selected there.
  AddShellAction(pForm, "DetailsBackgroundPasteAction", saPaste, PresenterIDScantree, "Details",
                 ResStr("Paste the files on the clipboard into the folder shown."));
  AddFileAction<TQivNewFolderAction>(pForm, "DetailsBackgroundNewFolderAction", PresenterIDScantree, "Details",
                                     ResStr("Create a new empty folder."));

  // ---- exclusion of the tree's folders
  AddFileAction<TQivExcludeAction>(
      pForm, "ExcludeTempAction", PresenterIDScantree, "Exclude",
      ResStr("Remove the selected folder(s) but do not delete them from the file system."));
  // The same class as the temporary exclusion; only SetPermanently tells the two apart.
  AddFileAction<TQivExcludeAction>(pForm, "ExcludePermanentlyAction", PresenterIDScantree, "Exclude",
                                   ResStr("Exclude the selected folder from the current and all future scans."))
      ->SetPermanently(true);

  // This comes last because the mode is applied to actions found by name, which must exist by now.
  // Without settings they all stay visible.
  if (const TGlobalOptions* lSettings = MainSettings())
    TMainFileActions::ApplyReadOnlyMode(pForm, lSettings->ReadOnlyMode());
}

void TMainFileActions::ShowProperties(const QStringList& pPaths)
{
  QList<Ref<IItemIdList>> lItems;
  for (const QString& lPath : pPaths)
    lItems.append(TQivItemIdList::Parse(lPath));
  // An empty selection ends here, before any window is asked for.
  if (lItems.isEmpty())
    return;
  // The call comes from an action's handler, and an exception must not travel on through Qt's
  // event loop, so it is turned into a message here.
  try {
    TItemPropertiesHandler::ShowProperties(lItems);
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
}
