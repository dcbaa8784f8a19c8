/*
 * Finds the presenter an action refers to and carries out exclusion and folder creation on that
 * presenter's selection. The stored id passes through the optional view-type handler, the owner
 * chain is climbed to the first window, and that window's managers are asked for the presenter,
 * which is then queried for the interface the action needs. Exclusion runs straight through in the
 * calling thread. Folder creation starts an operation, lets the main thread select the result and
 * waits for both, with a time limit, through a shared outcome. The chart and list actions mostly
 * just set their texts here.
 */
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "model/Korvalin.RootChanges.Interfaces.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QMenu>
#include <QWidget>
#include <atomic>
#include <memory>

namespace {

// The exactly one selected item of pSelectable, or nil.
Ref<IHierarchicalObject> OneSelectedObject(const Ref<IFolderSelectable>& pSelectable)
{
  // The count is asked first, so a large selection is turned down without fetching its list.
  if (!pSelectable || pSelectable->GetSelectedCount() != 1)
    return nullptr;
  const THierarchicalObjects lSelection = pSelectable->GetSelectedObjects();
  // The list comes from a second query, so its size is checked again before first() is called; the
  // one item may itself be null, which callers test for.
  return lSelection.size() == 1 ? lSelection.first() : nullptr;
}

// What the making of a new folder came to, shared by the command and the operation's end:
// Settled once the folder was looked up and selected on the main thread, or once making it
// failed (then Failed too).
struct TNewFolderOutcome
{
  // Written from the operation's callback or the main thread while Execute polls. Failed must be
  // stored before Settled: the release store and acquire load of Settled then guarantee that
  // whoever sees Settled also sees the final Failed.
  std::atomic<bool> Settled{false};
  std::atomic<bool> Failed{false};
};

} // namespace

// ---- TQivCustomPresenterAction ----------------------------------------------------------------

TQivCustomPresenterAction::TQivCustomPresenterAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
}

TPresenterID TQivCustomPresenterAction::PresenterID() const
{
  // The handler changes a copy, so its answer holds for this call alone and the stored id, which
  // PresenterIDText reports, stays as configured. It runs again on each call and may answer
  // differently each time.
  TPresenterID lId = fPresenterID;
  if (fOnGetViewType)
    fOnGetViewType(const_cast<TQivCustomPresenterAction*>(this), lId);
  return lId;
}

QString TQivCustomPresenterAction::PresenterIDText() const
{
  return fPresenterID.toString(QUuid::WithBraces).toUpper();
}

void TQivCustomPresenterAction::SetPresenterIDText(const QString& pText)
{
  // QUuid::fromString gives a null id for text it cannot parse, so malformed text clears the id
  // instead of keeping the previous one.
  fPresenterID = QUuid::fromString(pText.trimmed());
}

bool TQivCustomPresenterAction::ReadOnlyMode()
{
  try {
    if (const TQIVDiskSpaceGlobalOptions* lSettings = TQIVDiskSpaceGlobalOptions::Instance())
      return lSettings->ReadOnlyMode();
  } catch (const EInvalidOperation&) {
    // no settings object: nothing is read-only
  }
  return false;
}

Ref<IPresenter<IHierarchicalElement>> TQivCustomPresenterAction::PresenterOf(const TPresenterID& pPresenterID) const
{
  // Starts at the parent and passes over owners that are no widgets and widgets embedded in
  // others, until a top-level widget is reached.
  for (QObject* lOwner = parent(); lOwner; lOwner = lOwner->parent()) {
    const auto* lWidget = qobject_cast<const QWidget*>(lOwner);
    if (!lWidget || !lWidget->isWindow())
      continue;
    // TQivPresenterManagerOwner is no QObject, so qobject_cast cannot reach it; dynamic_cast
    // crosses from the widget to this second base.
    const auto* lWindow = dynamic_cast<const TQivPresenterManagerOwner*>(lWidget);
    const Ref<IPresenterManager<IHierarchicalElement>> lManager = lWindow ? lWindow->OwnedPresenterManager() : nullptr;
    Ref<IPresenter<IHierarchicalElement>> lPresenter;
    if (lManager && lManager->TryGetPresenter(pPresenterID, lPresenter))
      return lPresenter;
    // The search ends at the first window even if it has no manager or does not know the id: an
    // action in a dialog does not fall through to the presenters of the window that owns the
    // dialog.
    return nullptr;
  }
  return nullptr;
}

Ref<IInterface> TQivCustomPresenterAction::PresenterObjectOf(const TPresenterID& pPresenterID) const
{
  if (const Ref<IPresenter<IHierarchicalElement>> lPresenter = PresenterOf(pPresenterID))
    return lPresenter;
  // Climbs to the same window as PresenterOf did, this time for its manager of found items. An id
  // known to both managers has already been answered by the first.
  for (QObject* lOwner = parent(); lOwner; lOwner = lOwner->parent()) {
    const auto* lWidget = qobject_cast<const QWidget*>(lOwner);
    if (!lWidget || !lWidget->isWindow())
      continue;
    const auto* lWindow = dynamic_cast<const TQivPresenterManagerOwner*>(lWidget);
    const Ref<IPresenterManager<IHierarchicalObject>> lManager =
        lWindow ? lWindow->OwnedObjectPresenterManager() : nullptr;
    Ref<IPresenter<IHierarchicalObject>> lPresenter;
    if (lManager && lManager->TryGetPresenter(pPresenterID, lPresenter))
      return lPresenter;
    return nullptr;
  }
  return nullptr;
}

// ---- TQivExcludeAction ------------------------------------------------------------------------

TQivExcludeAction::TQivExcludeAction(QObject* pOwner)
    : TQivCustomPresenterAction(pOwner)
{
  ApplyTexts();
}

void TQivExcludeAction::SetPermanently(bool pValue)
{
  fPermanently = pValue;
  ApplyTexts();
}

void TQivExcludeAction::ApplyTexts()
{
  if (fPermanently) {
    setText(ResStr("Permanently exclude selected item(s)"));
    SetActionHint(this, ResStr("Exclude the selected folder from the current and all future scans."));
  } else {
    setText(ResStr("Temporarily exclude selected item(s)"));
    SetActionHint(this, ResStr("Remove the selected folder(s) but do not delete them from the file system."));
  }
}

bool TQivExcludeAction::Execute()
{
  const Ref<IFolderSelectable> lSelectable = FindPresenter<IFolderSelectable>();
  if (!lSelectable)
    return false;
  for (const Ref<IHierarchicalObject>& lObject : lSelectable->GetSelectedObjects()) {
    const Ref<IHierarchicalRoot> lRoot = lObject ? lObject->GetRoot() : nullptr;
    if (const Ref<IExcludable<Ref<IHierarchicalObject>>> lExcludable =
            Supports<IExcludable<Ref<IHierarchicalObject>>>(lRoot))
      lExcludable->Exclude(lObject, fPermanently);
  }
  // True says that a presenter with a selection was found, not that something was excluded: an
  // empty selection, items without a root and roots that are not IExcludable are passed over
  // silently.
  return true;
}

void TQivExcludeAction::UpdateTarget()
{
  const Ref<IFolderSelectable> lSelectable = FindPresenter<IFolderSelectable>();
  if (!lSelectable) {
    setEnabled(false);
    // Brings the action back, disabled, if a file collection had hidden it before the presenter
    // went away.
    setVisible(true);
    return;
  }
  // Starts from "something is selected"; the loop can only lower this and stops after the first
  // item that does.
  bool lEnabled = lSelectable->GetSelectedCount() > 0;
  bool lVisible = true;
  const THierarchicalObjects lSelection = lEnabled ? lSelectable->GetSelectedObjects() : THierarchicalObjects();
  for (qsizetype i = 0; lEnabled && i < lSelection.size(); ++i) {
    const Ref<IHierarchicalObject>& lObject = lSelection[i];
    if (!lObject) {
      lEnabled = false;
      break;
    }
    const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
    // A scan that has not ended yet keeps its items.
    if (lRoot && (lRoot->GetState() & (rsInitializing | rsScanning)) != 0)
      lEnabled = false;
    const Ref<IHierarchicalElement> lTop = lRoot ? lRoot->GetRootFolder() : nullptr;
    // The two sides are different interfaces, whose pointers may differ for one and the same
    // object, so identities are compared instead of addresses.
    if (lTop && ObjectIdentity(lTop.get()) == ObjectIdentity(lObject.get()))
      lEnabled = false;
    // Still reached when a test above has cleared lEnabled for this item, so a file collection of
    // a running scan hides the action too.
    if (lObject->GetHierarchicalObjectType() == htFileCollection) {
      lEnabled = false;
      lVisible = false;
    }
  }
  setEnabled(lEnabled);
  setVisible(lVisible);
}

// ---- TQivNewFolderAction ----------------------------------------------------------------------

TQivNewFolderAction::TQivNewFolderAction(QObject* pOwner)
    : TQivCustomPresenterAction(pOwner)
{
  setText(ResStr("New Folder"));
  SetActionHint(this, ResStr("Create a new empty folder."));
}

void TQivNewFolderAction::UpdateTarget()
{
  // The present visibility is part of the condition, so an action its window has hidden stays
  // hidden; this method never turns it visible again.
  const bool lVisible = isVisible() && !ReadOnlyMode();
  setVisible(lVisible);
  bool lEnabled = false;
  if (lVisible) {
    const Ref<IHierarchicalObject> lFolder = OneSelectedObject(FindPresenter<IFolderSelectable>());
    const Ref<IHierarchicalRoot> lRoot =
        lFolder && lFolder->GetHierarchicalObjectType() == htFolder ? lFolder->GetRoot() : nullptr;
    const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lRoot);
    // The order matters: lOperations is obtained from lRoot, so testing it first covers the access
    // to lRoot's state, and CanInvoke is asked only for a modifiable root.
    lEnabled = lOperations && (lRoot->GetState() & rsModifiable) != 0 &&
               lOperations->CanInvoke(TShellCommand(saCreateNewFolder), lFolder);
  }
  setEnabled(lEnabled);
}

// Works in three stages: ask for the name, choose the view that is to show the new folder, then
// start the operation and wait until the folder is selected, making it has failed or the guard
// time is over.
bool TQivNewFolderAction::Execute()
{
  const Ref<IFolderSelectable> lSelectable = FindPresenter<IFolderSelectable>();
  const Ref<IHierarchicalObject> lFolder = OneSelectedObject(lSelectable);
  const Ref<IHierarchicalRoot> lRoot = lFolder ? lFolder->GetRoot() : nullptr;
  if (!lRoot || !Supports<IRootOperations>(lRoot))
    return false;
  QString lName = ResStr("New Folder");
  // lName goes in as the proposal and comes back as the user's entry; a cancelled dialog ends
  // here, before anything has been started.
  if (!TInputQuery::QueryString(TPath::ApplicationTitle(), ResStr("Please enter the name of the new folder"), lName))
    return false;
  Ref<IPresenter<IHierarchicalElement>> lView = PresenterOf(PresenterID());
  bool lViewFound = true;
  if (fOnGetDetailsView) {
    TPresenterID lId;
    fOnGetDetailsView(this, lId);
    lView = PresenterOf(lId);
    lViewFound = bool(Supports<IFolderSelectable>(lView));
  }
  const Ref<IHierarchicalElement> lParent = Supports<IHierarchicalElement>(lFolder);
  const Ref<IViewStateManager<IHierarchicalElement>> lStates =
      lViewFound ? Supports<IViewStateManager<IHierarchicalElement>>(lView) : nullptr;
  const TShellCommand lCommand = TShellCommand::Create(saCreateNewFolder, lName);
  // With no parent element or no view that manages states there is nothing to select in, so the
  // operation gets no finish callback and nobody waits for it.
  if (!lParent || !lStates) {
    try {
      TMetaRootOperations::Invoke(lRoot, {lFolder}, lCommand, nullptr);
    } catch (const EOSError& lError) {
      TDialog::ShowError(lError, QString(), false);
      return false;
    }
    return lViewFound;
  }
  QString lPath = lParent->GetFullPath();
  // Avoids a doubled separator: "/" stays as it is and gives "/New Folder", while "/data/in"
  // becomes "/data/in/New Folder".
  if (!lPath.endsWith(QLatin1Char('/')))
    lPath += QLatin1Char('/');
  lPath += lName;
  // The folder is made on a thread of its own. When it is made, the main thread looks it up
  // (reading it from disk if the tree has not learnt of it yet) and selects it; the command
  // waits for that, so that the folder is selected when it returns. Past the guard the
  // selection still follows, whenever the folder is made.
  const auto lOutcome = std::make_shared<TNewFolderOutcome>();
  // Everything is captured by value because Execute may stop waiting and return before this runs;
  // references to its locals would dangle by then.
  const auto lSelect = [lOutcome, lRoot, lParent, lStates, lPath] {
    // A view that can report cancellation and does so is treated as closed and left alone; a view
    // without that interface always gets the selection.
    const Ref<ICancellationIndicator> lClosed = Supports<ICancellationIndicator>(lStates);
    if (!lClosed || !lClosed->IsCancellationRequested())
      if (const Ref<IHierarchicalElement> lNew =
              lRoot->GetElementByPath(lPath, true, THierarchicalObjectTypes{htFolder}, lParent)) {
        // The parent is deselected before the new folder is selected, so the selection moves
        // instead of growing. If the lookup finds nothing, the parent stays selected.
        lStates->SetStateInView(lParent, vsSelected, false);
        lStates->SetStateInView(lNew, vsSelected, true);
      }
    // Set even when the view was closed or the lookup found nothing, or Execute would wait out the
    // whole guard time. Failed stays false, since the folder was made.
    lOutcome->Settled.store(true, std::memory_order_release);
  };
  const TOnOperationFinishedEvent lOnFinished = [lOutcome, lSelect](const TFileOperationOptions&,
                                                                    const THierarchicalObjects& pHandled,
                                                                    const THierarchicalObjects&, bool pCancelled) {
    if (pHandled.isEmpty() || pCancelled) {
      // Nothing made: the error, if any, went to the user through the exception handling.
      lOutcome->Failed.store(true, std::memory_order_release);
      lOutcome->Settled.store(true, std::memory_order_release);
      SignalMainThreadWait();
      return;
    }
    // The selection changes the view, so it is queued for the main thread, whose queue Execute
    // keeps serving while it waits.
    QueueOnMainThread(lSelect);
  };
  try {
    TMetaRootOperations::Invoke(lRoot, {lFolder}, lCommand, lOnFinished);
  } catch (const EOSError& lError) {
    // Catches what Invoke throws in this thread; the outcome is not consulted then, as there is
    // nothing to wait for.
    TDialog::ShowError(lError, QString(), false);
    return false;
  }
  TSystem::Delay(cMakeFolderGuardMs, TSystem::pmDefault,
                 [&lOutcome] { return lOutcome->Settled.load(std::memory_order_acquire); });
  // After a timeout Failed is still false, so true also covers "not known to have failed". A
  // folder that takes 12 seconds gives true after 10, and its selection follows at 12.
  return !lOutcome->Failed.load(std::memory_order_acquire);
}

TListLimitToCriteriaAction::TListLimitToCriteriaAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Limit to this Element"));
}

TAddDetailsColumnAction::TAddDetailsColumnAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Add column for this extension to the &Details list"));
  setToolTip(ResStr("Adds a column for each selected element to the Details list."));
  setVisible(true);
}

bool TAddDetailsColumnAction::Execute()
{
  // The handler must run before the report below, so that views rebuilding their columns find the
  // change already made. The report goes out whatever the handler's result was.
  const bool lResult = TQivPresenterBaseAction::Execute();
  TQIVDiskSpaceGlobalOptions* lSettings = nullptr;
  try {
    lSettings = TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation&) {
    lSettings = nullptr; // no settings object: nobody to tell
  }
  if (lSettings)
    lSettings->Changed(ualConfigChanged);
  return lResult;
}

TChartShowFilesOfFileAgeAction::TChartShowFilesOfFileAgeAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("&Show files of this date interval"));
  setToolTip(ResStr("Show a list of all files of this date interval."));
}

TChartLimitDistributionAction::TChartLimitDistributionAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Limit to this Distribution"));
  setToolTip(ResStr("Limit the directory tree to this Distribution interval."));
}

TChartCopyPlainTextAction::TChartCopyPlainTextAction(QObject* pOwner)
    : TQivPresenterBaseAction(pOwner)
{
  setText(ResStr("Copy values as plain &text"));
  setToolTip(ResStr("Copy the data displayed in the chart as plain text to the clipboard."));
}

QList<TQivCustomAction*> TopLevelActionsOfMenu(const QMenu* pMenu)
{
  QList<TQivCustomAction*> lResult;
  if (!pMenu)
    return lResult;
  // A submenu appears here as one plain QAction, which the cast drops together with separators;
  // the actions inside it are not visited.
  for (QAction* lAction : pMenu->actions())
    if (auto* lCustom = qobject_cast<TQivCustomAction*>(lAction))
      lResult.append(lCustom);
  return lResult;
}
