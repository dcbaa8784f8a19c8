// The main window's settings actions and the ribbon's state that follows the settings and
// the views:
// - the options dialog (its first page, the file-age and scan-filter pages) through the
//   IOptionsUIProvider of the service container (disabled, saying so, without one);
//   the settings import (a settings file or a settings archive) and export (an archive);
//   the switch "NoOptions" disables the options, import, export and reset actions;
// - the one-time question which kind of user works with the program (first showing);
// - the ribbon's application modes from the user-interface options, set when the window
//   shows and whenever the settings change;
// - the contextual tab groups: the group of the view shown (full or simple variant by the
//   user-interface level), the drive list's while it has the focus, and the details tab on
//   the first selection in the details list (TContextualTabObserver); the selection search
//   (ShowFilesOfCriteriaAction) follows the view shown.
//
// Threads: main thread; settings changes from other threads are re-queued onto it.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/framework/Korvalin.OptionsHints.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"
#include "presenters/status/Qiv.Presenter.Status.h"

#include <cstdint>

class TGlobalOptions;
class IMainWindowContext;
class TQivCustomAction;

// Adds the settings actions to pForm (while the form makes its actions) and keeps its
// ribbon in step from then on.
void CreateSettingsActions(IMainWindowContext& pForm);

// Sets the mode word of pForm's command bars from the settings (nothing without bars).
void UpdateRibbonApplicationModes(IMainWindowContext& pForm);
// While the settings' ShowUILevelDialog is set: clears it and asks which kind of user works
// with the program; the level chosen becomes the user-interface options.
void AskForUserInterfaceLevel(IMainWindowContext& pForm);
// Whether the command line holds "-NoOptions" or "/NoOptions" (any case).
bool OptionsHiddenByCommandLine();
// An action that opens the options dialog: enabled while a dialog is registered, with
// pHint as its hint, else disabled with the hint that no dialog is available.
void UpdateOptionsDialogAction(TQivCustomAction* pSender, const QString& pHint);

// The contextual tab groups (their command numbers).
namespace MainContextTabs {
constexpr int32_t cNone = -1;
constexpr int32_t cDriveList = 142;
constexpr int32_t cChart = 159;
constexpr int32_t cDetails = 190;
constexpr int32_t cExtensions = 202;
constexpr int32_t cUsers = 216;
constexpr int32_t cAgeOfFiles = 223;
constexpr int32_t cTop100 = 229;
constexpr int32_t cHistory = 235;
constexpr int32_t cDetailsSimple = 324;
constexpr int32_t cHistorySimple = 326;
constexpr int32_t cAgeOfFilesSimple = 328;
constexpr int32_t cExtensionsSimple = 330;
// The tab group of a view under the settings' user-interface options; cNone for a view
// without one.
int32_t GroupOfView(const TPresenterID& pViewState, const TGlobalOptions* pSettings);
// The other variant (full or simple) of a group; cNone when it has none.
int32_t Sibling(int32_t pGroup);
} // namespace MainContextTabs

// Shows the contextual tab group of pViewState: the others hidden first with
// pDisableOtherContextualRibbons, the group's other variant hidden, then the group made
// active when the window is visible and pActivate, else only available.
void EnableContexTabForViewState(IMainWindowContext& pForm, const TPresenterID& pViewState,
                                 bool pDisableOtherContextualRibbons, bool pActivate);
// Brings the view of pViewState to the front: the tree takes the focus; otherwise the first
// action named "Show..." for that presenter id runs. EArgumentException (the view's title)
// when there is none.
void ActivateViewState(IMainWindowContext& pForm, const TPresenterID& pViewState);

class IContextualTabObserver : public virtual IDisposable
{
public:
  // Arms the observer again: its next selection brings up the tab.
  virtual void Activate() = 0;
};

// Brings up the tab of a list's view on the first selection in it while the view shows;
// armed again through Activate. Holds the observable; the form is not owned.
class TContextualTabObserver : public TDisposableObject,
                               public virtual ISizeDataSelectableObserver,
                               public virtual IContextualTabObserver
{
public:
  TContextualTabObserver(IMainWindowContext* pForm, Ref<ISelectionObservable> pObservable,
                         const TPresenterID& pPresenterID);

  void Update(const Ref<ISelectable<IBasicSizeData>>& pSelection, TElementOperation pOperation) override;
  void Activate() override { fIsActive = true; }
  void Dispose() override;
  bool IsActive() const { return fIsActive; }

private:
  IMainWindowContext* fMainForm;
  Ref<ISelectionObservable> fObservable;
  TPresenterID fPresenterID;
  bool fIsActive = true;
};

// The observer of pForm's details list (nil before the window was first shown).
Ref<IContextualTabObserver> MainContextualTabObserver(const IMainWindowContext& pForm);
