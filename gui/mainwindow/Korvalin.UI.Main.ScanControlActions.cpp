/*
 * Registers the window's commands for stopping, pausing, refreshing, grouping and removing scans,
 * for moving through the folders, for renaming, for emptying the trash and for the scheduler. The
 * handlers ask the window context for the current root, node or scan list when they run, so they
 * follow the selection and keep no copy of it. Most commands pair an execute handler with an
 * update handler that sets the enabled state and, where needed, caption, image or check mark.
 * Stopping and removing a scan are queued as work items instead of running in the click.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "model/Korvalin.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Trash.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <tuple>

namespace {

// The update handlers' images of the pause and resume states.
constexpr int cPauseImageIndex = 200;
constexpr int cResumeImageIndex = 205;

// A null root counts as idle, so callers can pass the current root unchecked. Either of the two
// state bits is enough.
bool ScansOrCompares(const Ref<IHierarchicalRoot>& pRoot)
{
  return pRoot && (pRoot->GetState() & (rsScanning | rsComparing)) != 0;
}

// The focused control takes text (a line, a text box, a number box, a cell's editor).
bool FocusIsTextEdit()
{
  // With no focused widget all four casts give null and the answer is false. The number box is
  // tested by itself because it holds the focus in place of its inner line edit.
  QWidget* lFocus = QApplication::focusWidget();
  return qobject_cast<QLineEdit*>(lFocus) || qobject_cast<QTextEdit*>(lFocus) ||
         qobject_cast<QPlainTextEdit*>(lFocus) || qobject_cast<QAbstractSpinBox*>(lFocus);
}

// The stop of a scan, on the pool: the work item keeps the root alive until it has run.
void QueueStop(const Ref<IHierarchicalRoot>& pRoot)
{
  // A root that cannot be terminated is left alone: nothing is queued for it.
  const Ref<ITerminatable> lTerminatable = Supports<ITerminatable>(pRoot);
  if (!lTerminatable)
    return;
  TProcedureWorkItemWithRef::CreateAndQueue([lTerminatable] { lTerminatable->Terminate(); }, Ref<IInterface>(pRoot));
}

// A paused scan shows "Resume"; pOtherwise gives the captions of the running state.
void ShowPauseState(QAction* pAction, bool pPaused, const QString& pCaption, int pImageIndex, const QString& pHint)
{
  // Both branches set caption, image and hint together, so each update fully replaces what the
  // other state left behind. The three running-state arguments are ignored while paused.
  if (pPaused) {
    pAction->setText(ResStr("Res&ume"));
    pAction->setProperty("ImageIndex", cResumeImageIndex);
    SetActionHint(pAction, ResStr("Resume the currently selected scan."));
    return;
  }
  pAction->setText(pCaption);
  pAction->setProperty("ImageIndex", pImageIndex);
  SetActionHint(pAction, pHint);
}

// The trash folders the window's scans hold are read again.
void RefreshTrashFolders(const Ref<IScanRoots>& pRoots)
{
  if (!pRoots)
    return;
  // The list of trash folders is fetched once and then tried against each root.
  const QStringList lTrashFolders = TrashFolders();
  for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lList = pRoots->GetEnumerator(); lList->MoveNext();) {
    const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lList->GetCurrent());
    // A root with any one of these three state bits is passed over, as is one that is no
    // IKorvalinRoot.
    if (!lRoot || (lRoot->GetState() & (rsVirtual | rsDisposed | rsPreviousState)) != 0)
      continue;
    // Only a trash folder found inside this scan is refreshed. A scan of one project folder, for
    // example, normally holds none of them, and its lookups then lead to no refresh.
    for (const QString& lTrash : lTrashFolders)
      if (const Ref<IHierarchicalElement> lFolder = lRoot->GetElementByPath(lTrash, false, {htFolder}, nullptr))
        lRoot->RefreshElement(lFolder, true);
  }
}

// Moves one folder up in one of two ways: inside a scan the tree navigates to the parent; at the
// top of a scan the user is asked whether to scan the parent folder instead.
void GoUp(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  // While a text control has the focus the command does nothing, so a key meant for editing does
  // not leave the folder. GoUpEnabled does not test this, so the action can look enabled at that
  // moment.
  if (!lNode || FocusIsTextEdit())
    return;
  // A name being edited in the list (its editor is the current item's widget).
  if (auto* lDetails = pForm.Window()->findChild<QAbstractItemView*>(QStringLiteral("DetailsList"));
      lDetails && lDetails->indexWidget(lDetails->currentIndex()))
    return;
  if (lNode->GetParent()) {
    if (const Ref<ICanNavigateUp> lTree = Supports<ICanNavigateUp>(DirectoryTreePresenter(pForm)))
      lTree->NavigateUp();
    // Once the tree has moved, the folder just left is the one selected in the list.
    TMainWindowContextPointer lForm(pForm);
    // The step is deferred because the list must first show the parent's content before the old
    // folder can be selected in it. The lambda holds a reference to that folder, and the window
    // pointer is tested again because the window may be gone by then.
    ExecuteLater(pForm.Window(), [lForm, lNode] {
      const Ref<IElementPresenterManager> lManager = lForm ? lForm->PresenterManager() : nullptr;
      Ref<IElementPresenter> lDetails;
      if (lManager && lManager->TryGetPresenter(PresenterIDDetailsList, lDetails))
        if (const Ref<TQivDetailsListPresenter> lList = Supports<TQivDetailsListPresenter>(lDetails))
          lList->SetStateInView(Ref<IMetaDataFormatter>(lNode), vsSelected, true);
    });
    return;
  }
  // The top folder of a scan: its parent folder may be scanned in its place.
  const Ref<IHierarchicalRoot> lRoot = lNode->GetRoot();
  const QString lPath = lNode->GetFullPath();
  if (!lRoot || lPath.isEmpty())
    return;
  // The delimiter comes from the scan itself and the parent must contain it to be offered. For a
  // top folder "/data/projects" the parent "/data" contains "/" and passes; an empty parent ends
  // the command here.
  const QString lParent = TPath::GetParentFolder(lPath);
  const QString lDelimiter = lRoot->GetFormattedString(TViewTypeHelper::ToMetaData(vt_PathDelimiter));
  if (lParent.isEmpty() || lDelimiter.isEmpty() || !lParent.contains(lDelimiter))
    return;
  const QString lQuestion =
      ResStr("Do you want to scan the current folder's parent folder \"%s\"?").replace(QStringLiteral("%s"), lParent);
  // Any answer but Yes, closing the dialog included, leaves the scans as they are.
  if (TDialog::Show(lQuestion, dtConfirmation, TQivDialogButtons{dbYes, dbNo}, drYes) != drYes)
    return;
  const Ref<IScanRoots> lRoots = pForm.Roots();
  // The new scan comes first and the old root is removed only if Scan returned true. In the
  // reverse order a parent that cannot be scanned would cost the user the existing scan.
  if (TDSMCustomRoots::Scan(lParent, lRoots, false) && lRoots)
    lRoots->RemoveRoot(lRoot);
}

// Mirrors the two ways of GoUp: a parent inside the scan is enough, and otherwise the path must
// have a parent folder. A node being removed, a disposed root or an empty path disables the
// command.
bool GoUpEnabled(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  if (!lNode || lNode->GetFolderState().Contains(fsRemoving))
    return false;
  const Ref<IHierarchicalRoot> lRoot = lNode->GetRoot();
  if (!lRoot || (lRoot->GetState() & rsDisposed) != 0)
    return false;
  const QString lPath = lNode->GetFullPath();
  return !lPath.isEmpty() && (lNode->GetParent() || !TPath::GetParentFolder(lPath).isEmpty());
}

// Handles three cases in order: the group itself is selected, the scan is already in the group, or
// the scan stands alone. The check mark of MergeInVirtualRootAction relies on the same tests, so a
// change here needs one there.
void ToggleGroupedScans(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  TGlobalOptions* lSettings = MainSettings();
  if (!lRoot || !lSettings)
    return;
  // On the group itself the command switches the grouping setting off; no single scan is taken out
  // here.
  if ((lRoot->GetState() & rsVirtual) != 0) {
    lSettings->SetGroupScans(false);
    return;
  }
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // A top folder normally has no parent, so one that has a parent hangs below the group's folder.
  // Taking it out leaves the grouping setting unchanged.
  if (lTop && lTop->GetParent()) {
    // In the group already: out of the grouped-scans root that holds it.
    const Ref<IHasParent<Ref<IHierarchicalRoot>>> lChild = Supports<IHasParent<Ref<IHierarchicalRoot>>>(lRoot);
    if (const Ref<IVirtualRoot> lOwner = lChild ? Supports<IVirtualRoot>(lChild->GetParent()) : nullptr)
      lOwner->RemoveChildRoot(lRoot);
    return;
  }
  // The setting is switched on before the group root is asked for. If there is no group root even
  // then, the scan stays where it is.
  lSettings->SetGroupScans(true);
  if (const Ref<TDSMCustomRoots> lRoots = Supports<TDSMCustomRoots>(pForm.Roots()))
    if (const Ref<IVirtualRoot> lGroup = lRoots->VirtualRoot())
      lGroup->AddChildRoot(lRoot);
}

void Refresh(IMainWindowContext& pForm)
{
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pForm.CurrentRoot());
  if (!lRoot)
    return;
  // The reference is held to the end of the function, so the wait cursor covers the refresh and
  // the selection after it.
  const Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
  // For a group root its folder is remembered before the refresh, so that the tree can select it
  // again at the end. For an ordinary scan this stays null and the selection is not touched.
  const Ref<IHierarchicalElement> lGroupFolder =
      (lRoot->GetState() & rsVirtual) != 0 ? lRoot->GetRootFolder() : nullptr;
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  // The list is emptied before the refresh starts, so rows read earlier do not stay on show while
  // the folder is read again. A current node that is not a folder leaves the list alone.
  if (lNode && lNode->GetHierarchicalObjectType() == htFolder)
    ClearDetailsList(pForm);
  // No element is named, so the refresh concerns the root as a whole, unlike RefreshTrashFolders,
  // which names one folder.
  lRoot->RefreshElement(nullptr, true);
  if (QWidget* lTree = pForm.DirectoryTree(); lTree && lTree->isEnabled() && lTree->focusPolicy() != Qt::NoFocus)
    lTree->setFocus();
  if (lGroupFolder)
    if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(pForm))
      lTree->SetStateInView(lGroupFolder, vsSelected, true);
}

} // namespace

// The widget itself is compared separately because isAncestorOf is false for the widget it is
// called on. Children count at any depth within the same window, so a cell editor inside the list
// counts as the list. A null widget gives false.
bool HasFocusWithin(const QWidget* pWidget)
{
  const QWidget* lFocus = QApplication::focusWidget();
  return pWidget && lFocus && (lFocus == pWidget || pWidget->isAncestorOf(lFocus));
}

// Gives null when there is no manager, no tree presenter, or one without this interface; callers
// test the result before use.
Ref<IDirectoryTreePresenter> DirectoryTreePresenter(const IMainWindowContext& pForm)
{
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  Ref<IElementPresenter> lTree;
  if (!lManager || !lManager->TryGetPresenter(PresenterIDScantree, lTree))
    return nullptr;
  return Supports<IDirectoryTreePresenter>(lTree);
}

// Works through the list's presenter, and every step may be missing, in which case nothing
// happens. Only the list's rows go; the scan's elements are not touched.
void ClearDetailsList(const IMainWindowContext& pForm)
{
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  Ref<IElementPresenter> lDetails;
  if (lManager && lManager->TryGetPresenter(PresenterIDDetailsList, lDetails))
    if (const Ref<IListPresenterCells> lCells = Supports<IListPresenterCells>(lDetails))
      if (TListTree* lTree = lCells->GetListTree())
        lTree->Clear();
}

void CreateScanControlActions(IMainWindowContext& pForm)
{
  IMainWindowContext* const lForm = &pForm;
  // Common registration for the actions below. The handlers are moved into the action, and a null
  // hint gives an empty text, for an action whose update handler sets the hint itself.
  const auto lAdd = [lForm](const char* pName, const char* pCategory, const char* pCaption, const char* pHint,
                            std::function<void(TQivCustomAction*)> pExecute,
                            std::function<void(TQivCustomAction*)> pUpdate) {
    // The new action is returned so that a caller can go on with it, as the checkable ones do with
    // setCheckable.
    return lForm->AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption), ResStr(pCategory),
                            pHint ? ResStr(pHint) : QString(), std::move(pExecute), std::move(pUpdate));
  };
  // Enabled exactly while there is a current root (also the compare and history e-mail
  // actions' rule).
  const auto lCurrentRootAssigned = [lForm](TQivCustomAction* pSender) {
    pSender->setEnabled(bool(lForm->CurrentRoot()));
  };

  lAdd(
      "StopScanAction", "Scan", "S&top", "Stop the currently selected scan.",
      [lForm](TQivCustomAction*) { QueueStop(lForm->CurrentRoot()); },
      [lForm](TQivCustomAction* pSender) {
        // Needs a selected node besides a busy root; StopOrResumeAction asks only for the busy
        // root.
        pSender->setEnabled(lForm->CurrentNode() && ScansOrCompares(lForm->CurrentRoot()));
      });
  lAdd(
      "PauseResumeScanAction", "Scan", "&Pause", nullptr,
      [lForm](TQivCustomAction*) {
        // Reads the pause state at the click and inverts it, so one command serves both
        // directions.
        if (const Ref<IPausable> lPausable = Supports<IPausable>(lForm->CurrentRoot()))
          lPausable->SetPaused(!lPausable->GetPaused());
      },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        const Ref<IPausable> lPausable = Supports<IPausable>(lRoot);
        // Being pausable is part of lEnabled, so the check before GetPaused below also keeps a
        // null lPausable from being used.
        const bool lEnabled = ScansOrCompares(lRoot) && lPausable;
        pSender->setEnabled(lEnabled);
        // An idle scan hides the command instead of greying it out. The caption from the
        // registration lasts only until the first update replaces it.
        pSender->setVisible(lEnabled);
        ShowPauseState(pSender, lEnabled && lPausable->GetPaused(), ResStr("Pa&use"), cPauseImageIndex,
                       ResStr("Pause the currently selected scan."));
      });
  lAdd(
      "StopOrResumeAction", "Scan", "S&top", "Stop the currently selected scan.",
      [lForm](TQivCustomAction*) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        // A paused scan is resumed, not stopped. A second click, once it runs again, takes the
        // other branch and queues the stop; StopScanAction stops a paused scan directly.
        if (const Ref<IPausable> lPausable = Supports<IPausable>(lRoot); lPausable && lPausable->GetPaused())
          lPausable->SetPaused(false);
        else
          QueueStop(lRoot);
      },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        const bool lEnabled = ScansOrCompares(lRoot);
        pSender->setEnabled(lEnabled);
        pSender->setVisible(lEnabled);
        const Ref<IPausable> lPausable = Supports<IPausable>(lRoot);
        // The running state borrows caption, image and hint from StopScanAction, so both look
        // alike. The lookup is by name: renaming that action requires the same change here.
        const QAction* lStop = lForm->Action(QStringLiteral("StopScanAction"));
        ShowPauseState(pSender, lEnabled && lPausable && lPausable->GetPaused(), lStop->text(),
                       lStop->property("ImageIndex").toInt(), lStop->toolTip());
      });
  lAdd(
      "UpdateAction", "Scan", "&Refresh scan", "Refreshes the currently selected scan",
      [lForm](TQivCustomAction*) { Refresh(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        // A comparison blocks the refresh; a running scan does not.
        pSender->setEnabled(lRoot && (lRoot->GetState() & rsComparing) == 0);
        // F5 belongs to the details list and the drive list while they have the focus.
        const bool lListFocused = HasFocusWithin(lForm->Window()->findChild<QWidget*>(QStringLiteral("DetailsList"))) ||
                                  HasFocusWithin(lForm->DriveList());
        // An empty key sequence takes F5 away from this action while one of the lists has the
        // focus, and the next update without that focus gives it back.
        const QKeySequence lKey = lListFocused ? QKeySequence() : QKeySequence(Qt::Key_F5);
        if (pSender->shortcut() != lKey)
          pSender->setShortcut(lKey);
      });
  lAdd(
      "AutomaticUpdatesAction", "Scan", "&Watch for file system changes",
      "If this option is enabled, Korvalin will react to changes in the file system and update files and folders "
      "automatically.",
      [lForm](TQivCustomAction* pSender) {
        // A checkable action has already changed its mark when the handler runs, so isChecked is
        // the new state, not the old one. It is written as the default and to the current root,
        // but other open scans keep theirs.
        const bool lWatch = pSender->isChecked();
        if (TGlobalOptions* lSettings = MainSettings())
          lSettings->SetDefaultValueAutomaticUpdates(lWatch);
        if (const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot()) {
          const TRootStates lState = lRoot->GetState();
          // Only the one bit is set or cleared; the remaining state bits are written back as they
          // were read.
          lRoot->SetState(lWatch ? lState | rsAutoUpdate : lState & ~rsAutoUpdate);
        }
      },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        // Without a current root the command stays enabled and edits the default alone. A root in
        // one of these two states disables it.
        const bool lEnabled = !lRoot || (lRoot->GetState() & (rsPreviousState | rsCompared)) == 0;
        pSender->setEnabled(lEnabled);
        const TGlobalOptions* lSettings = MainSettings();
        // The current root's own bit takes precedence over the default, which counts only when
        // there is no root. A disabled action shows no check mark, whatever the root's bit says.
        pSender->setChecked(lEnabled && (lRoot ? (lRoot->GetState() & rsAutoUpdate) != 0
                                               : lSettings && lSettings->DefaultValueAutomaticUpdates()));
      })
      ->setCheckable(true);
  lAdd(
      "RemoveFromKorvalinAction", "Scan", "Remo&ve scan",
      "Remove the currently selected scan from the Korvalin window.",
      [lForm](TQivCustomAction*) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        const Ref<IScanRoots> lRoots = lForm->Roots();
        // Root and list are captured at the click, so a selection that changes before the work
        // item runs does not redirect the removal to another scan.
        if (lRoot && lRoots)
          TProcedureWorkItemWithRef::CreateAndQueue([lRoots, lRoot] { lRoots->RemoveRoot(lRoot); },
                                                    Ref<IInterface>(lRoot));
      },
      lCurrentRootAssigned);
  lAdd(
      "MergeInVirtualRootAction", "Context menu", "Add/remove from grouped scans",
      "Add or remove this scan to a virtual root folder that merges several scans.",
      [lForm](TQivCustomAction*) { ToggleGroupedScans(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot();
        pSender->setEnabled(bool(lRoot));
        const Ref<IHierarchicalElement> lTop = lRoot ? lRoot->GetRootFolder() : nullptr;
        // Checked for a scan inside the group and for the group itself, the two cases in which
        // ToggleGroupedScans undoes the grouping instead of adding to it.
        pSender->setChecked(lRoot && ((lTop && lTop->GetParent()) || (lRoot->GetState() & rsVirtual) != 0));
      })
      ->setCheckable(true);
  lAdd(
      "ParentFolderAction", "Navigation", "Go up", "Go to parent folder.", [lForm](TQivCustomAction*) { GoUp(*lForm); },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(GoUpEnabled(*lForm)); });
  // The first pass makes Back, the second Forward. Both handlers capture the direction by value
  // because the loop variable is gone when they run.
  for (const bool lForward : {false, true}) {
    lAdd(
        lForward ? "NavigateForwardAction" : "NavigateBackAction", "Navigation", lForward ? "&Forward" : "&Back",
        lForward ? "Go forward (one folder)." : "Go back (one folder).",
        [lForm, lForward](TQivCustomAction*) {
          // The presenter owns the history of visited paths and is also handed to it as the
          // navigator that carries out the step.
          if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*lForm))
            lTree->GetNavigatedPaths().Navigate(Ref<IPathNavigator>(lTree), lForward);
        },
        [lForm, lForward](TQivCustomAction* pSender) {
          const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*lForm);
          // Each direction is tested by itself, so Back can be enabled while Forward is not.
          pSender->setEnabled(lTree && lTree->GetNavigatedPaths().CanNavigate(lForward));
          // The hint names the folder the step goes to.
          if (lTree)
            SetActionHint(pSender, lTree->GetNavigatedPaths().GetNavigationHint(lForward));
        });
  }
  lAdd(
      "RenameAction", "Context menu", "&Rename", "Rename the selected item.",
      [lForm](TQivCustomAction*) {
        // The node is tested again at the click because the selection may have gone since the last
        // update.
        if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*lForm); lTree && lForm->CurrentNode())
          lTree->RenameSelected();
      },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentNode())); });
  lAdd("EmptyRecycleBinAction", "Tools", "&Empty Trash", "Delete all items in the trash to free up disk space.",
       [lForm](TQivCustomAction*) {
         // The desktop asks nothing before the trash goes: the window asks.
         if (TDialog::Show(ResStr("Do you want to delete everything in the trash for good?"), dtConfirmation,
                           TQivDialogButtons{dbYes, dbNo}, drNo) != drYes)
           return;
         // The list of scans is captured by reference count, so it still exists when the queued
         // procedure runs.
         const Ref<IScanRoots> lRoots = lForm->Roots();
         TDelayedProcedure::CreateAndQueue(
             [lRoots] {
               // The count of removed items is logged even when the result also carries an error,
               // since emptying can stop partway.
               const TEmptyTrashResult lResult = EmptyTrash();
               TDebug::Log(QStringLiteral("Main form: the trash was emptied, items removed: ") +
                           QString::number(lResult.RemovedItems));
               // The errno value is translated first because SystemErrorText is given Windows
               // error codes here. The failed path follows the text after a colon.
               if (lResult.Error != 0)
                 TDialog::Show(ResStr("The trash could not be emptied."),
                               SystemErrorText(WindowsErrorFromErrno(lResult.Error)) + QStringLiteral(": ") +
                                   lResult.FailedPath,
                               dtError, TQivDialogButtons{dbOk}, drOk);
               // Runs after a failure too: items removed before the error must also disappear from
               // the scans.
               RefreshTrashFolders(lRoots);
             },
             0, true);
       },
       {});
  // The scheduler dialog: a task for the window's scans (on the Options page, with the scanned
  // paths), or the list of tasks; the settings are written first when they are due, so that
  // the scheduled run reads what the window shows.
  for (const auto& [lName, lCaption, lHint, lPage, lWithPaths] :
       {std::tuple{"SchedulerAction", "&Schedule this scan",
                   "Create a scheduled task (a systemd user timer) for the currently active scan.", int(siOptions),
                   true},
        std::tuple{"EditScheduledTasksAction", "&Manage scheduled scans",
                   "Show all scheduled Korvalin tasks. Tasks can be customized here.", int(siListOfTasks), false}}) {
    // The init-captures copy the page and the flag into the handler: structured bindings cannot be
    // captured by name before C++20, and the tuple is gone once the loop ends.
    lAdd(lName, "Tools", lCaption, lHint,
         [lForm, lPage = lPage, lWithPaths = lWithPaths](TQivCustomAction*) {
           if (TGlobalOptions* lSettings = MainSettings())
             lSettings->WriteOptionsIfIntended();
           // The scanned paths are joined by single spaces, so "/home" and "/srv" become "/home
           // /srv". The task list gets an empty text because it describes no new scan.
           const QString lPaths =
               lWithPaths ? TDSMCustomRoots::GetScannedPaths(lForm->Roots(), QStringLiteral(" ")).trimmed() : QString();
           Ref<IOptionsUIProvider> lProvider;
           TQivGlobalContainer::TryResolve(lProvider);
           TSchedulerForm::ShowScheduler(
               lForm->Window(), lProvider, lPage,
               TScheduleDialogOptions::Create(TScheduleDialogMode::KorvalinMain, lPaths, {}, {}, {}));
         },
         {});
  }
}
