/*
 * Runs the background update check as a chain of steps on the main thread: start timer, wait for a
 * usable main window, request timer, request on a worker, then the offer. Each step starts the
 * next or ends the chain through EndAutomaticCheck or RequestFinished, which emit
 * AutomaticCheckEnded. StopAutomaticCheck can break the chain at each step, and does so without
 * that signal. The timers, fWaitingForMainWindow and fRequest together are the state, and
 * AutomaticCheckPending reads them to keep a second chain from starting. A manual execution first
 * stops the chain and then checks interactively.
 */
#include "gui/foundation/Qiv.UI.CheckForUpdateAction.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "gui/foundation/Qiv.UI.Keyboard.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

TCheckForUpdateAction::TCheckForUpdateAction(QObject* pOwner, const TSchedule& pSchedule)
    : TQivCustomAction(pOwner)
    , fSchedule(pSchedule)
{
  setText(ResStr("Check for &Update..."));
  setToolTip(ResStr("Check if a newer version of this software is available."));
  SetDisableIfNoHandler(false);
  if (const TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance()) {
    setEnabled(lSettings->ShowCheckForUpdate());
    setVisible(lSettings->ShowCheckForUpdate());
  }
  // Each timer stands for one step, so it must fire once per start.
  for (QTimer* lTimer : {&fStartTimer, &fReadyTimeout, &fRequestTimer})
    lTimer->setSingleShot(true);
  connect(&fStartTimer, &QTimer::timeout, this, &TCheckForUpdateAction::DoAutomaticCheck);
  // The main window did not become ready in time: the check is given up, not postponed.
  connect(&fReadyTimeout, &QTimer::timeout, this, [this] { EndAutomaticCheck(TUpdateCheckOutcome::Off); });
  connect(&fRequestTimer, &QTimer::timeout, this, &TCheckForUpdateAction::StartRequest);
  StartDelayedAutomaticCheck();
}

TCheckForUpdateAction::~TCheckForUpdateAction()
{
  // May block for up to cStopTimeoutMs when a request is under way.
  StopAutomaticCheck();
}

void TCheckForUpdateAction::SetAutomaticCheck(bool pValue)
{
  // Setting the same value again neither restarts a running delay nor starts another check after
  // one has ended.
  if (pValue == fAutomaticCheck)
    return;
  fAutomaticCheck = pValue;
  if (pValue)
    StartDelayedAutomaticCheck();
  else
    StopAutomaticCheck();
}

bool TCheckForUpdateAction::AutoCheckDeactivatedByUser() const
{
  const TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  return lSettings && !lSettings->CheckForUpdateOptions()->CheckForUpdatesAutomatically();
}

void TCheckForUpdateAction::SetAutoCheckDeactivatedByUser(bool pValue)
{
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  if (!lSettings)
    return;
  lSettings->CheckForUpdateOptions()->SetCheckForUpdatesAutomatically(!pValue);
  lSettings->WriteOptionsIfIntended();
}

void TCheckForUpdateAction::StartDelayedAutomaticCheck()
{
  // No article-number test: the executable's version information carries none here, and
  // the service address (a setting without a default) is what turns the check on.
  if (fAutomaticCheck && !AutomaticCheckPending())
    fStartTimer.start(fSchedule.StartDelayMs);
}

void TCheckForUpdateAction::StopAutomaticCheck()
{
  fStartTimer.stop();
  fRequestTimer.stop();
  StopWaitingForMainWindow();
  // Waits up to 3 s, then clears the shared pointer. The worker's answer may already be queued for
  // the main thread; its handler finds null there and does nothing.
  if (fRequest) {
    // The request is not interrupted; its answer no longer reaches this action.
    TUpdateCheckResult lIgnored;
    fRequest->TryGetValue(cStopTimeoutMs, lIgnored);
    *fRequestReceiver = nullptr;
    fRequest = nullptr;
    fRequestReceiver = nullptr;
  }
}

bool TCheckForUpdateAction::AutomaticCheckPending() const
{
  // fRequest stays set until RequestFinished has run, so a finished worker whose answer is still
  // queued counts as pending.
  return fStartTimer.isActive() || fWaitingForMainWindow || fRequestTimer.isActive() || fRequest;
}

void TCheckForUpdateAction::CheckForUpdate()
{
  TCheckForUpdateAction lAction;
  // The constructor has already started the delay; this stops it before control returns to an
  // event loop, so the temporary action does no background check.
  lAction.SetAutomaticCheck(false);
  TCheckForUpdate::CheckInteractively();
}

void TCheckForUpdateAction::ExecuteTarget()
{
  // Read before StopAutomaticCheck, which can block for seconds; by then the user may have
  // released the key.
  const bool lShowOfferAlways = TKeyboard::IsKeyPressed(Qt::ControlModifier);
  StopAutomaticCheck();
  TCheckForUpdate::CheckInteractively(lShowOfferAlways);
}

void TCheckForUpdateAction::DoAutomaticCheck()
{
  if (!isVisible() || !isEnabled() || !TCheckForUpdate::OffReason().isEmpty()) {
    EndAutomaticCheck(TUpdateCheckOutcome::Off);
    return;
  }
  // Tried at once, since a window that is already ready may send no further event to wake the
  // wait.
  if (ProceedWhenMainWindowReady())
    return;
  fWaitingForMainWindow = true;
  // Installed on the application rather than on the main window, which may not exist yet.
  qApp->installEventFilter(this);
  fReadyTimeout.start(fSchedule.ReadyTimeoutMs);
}

bool TCheckForUpdateAction::ProceedWhenMainWindowReady()
{
  const QWidget* lMain = TQIVForm::MainForm();
  if (!lMain || !lMain->isVisible() || !lMain->isEnabled() || QApplication::activeModalWidget())
    return false;
  // The wait ends before the decision, so queued calls from further window events find the flag
  // cleared. True means the window was ready, even when the check then ends as Off.
  StopWaitingForMainWindow();
  if (!fAutomaticCheck || AutoCheckDeactivatedByUser() ||
      !TCheckForUpdate::IsAutomaticCheckDue(static_cast<int>(fAutomaticCheckInterval)))
    EndAutomaticCheck(TUpdateCheckOutcome::Off);
  else
    fRequestTimer.start(fSchedule.RequestDelayMs);
  return true;
}

bool TCheckForUpdateAction::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (fWaitingForMainWindow && pWatched == TQIVForm::MainForm()) {
    switch (pEvent->type()) {
    case QEvent::Show:
    case QEvent::EnabledChange:
    case QEvent::WindowUnblocked:
      // Looked at once the event has been handled (the modal window gone, the state set).
      QMetaObject::invokeMethod(
          this,
          [this] {
            // Several events can queue several calls, and the timeout may come between; the first
            // call that proceeds clears the flag and the rest do nothing.
            if (fWaitingForMainWindow)
              ProceedWhenMainWindowReady();
          },
          Qt::QueuedConnection);
      break;
    default: break;
    }
  }
  // The filter sees the events of the whole application and must let all of them pass.
  return false;
}

void TCheckForUpdateAction::StopWaitingForMainWindow()
{
  // The flag tells whether the filter is installed, so calling this while not waiting is harmless.
  if (fWaitingForMainWindow)
    qApp->removeEventFilter(this);
  fWaitingForMainWindow = false;
  fReadyTimeout.stop();
}

void TCheckForUpdateAction::StartRequest()
{
  const int lInterval = static_cast<int>(fAutomaticCheckInterval);
  // The worker gets the shared pointer and a copy of the interval, never this, so the action may
  // be destroyed while the request runs.
  auto lReceiver = std::make_shared<QPointer<TCheckForUpdateAction>>(this);
  fRequestReceiver = lReceiver;
  fRequest = TFuture<TUpdateCheckResult>::CreateAndQueue(
      [lReceiver, lInterval] {
        // Tests again whether a check is due, so a setting changed during the request delay still
        // counts.
        const TUpdateCheckResult lResult = TCheckForUpdate::RunAutomaticCheck(lInterval);
        // Posted to qApp, which brings the handler to the main thread without the worker touching
        // the action.
        QMetaObject::invokeMethod(
            qApp,
            [lReceiver, lResult] {
              if (TCheckForUpdateAction* lAction = *lReceiver)
                lAction->RequestFinished(lResult);
            },
            Qt::QueuedConnection);
        return lResult;
      },
      nullptr);
}

void TCheckForUpdateAction::RequestFinished(const TUpdateCheckResult& pResult)
{
  // Cleared before the dialog opens: while it is shown the check no longer counts as pending, and
  // StopAutomaticCheck has nothing to wait for. The signal follows once the dialog is closed.
  fRequest = nullptr;
  fRequestReceiver = nullptr;
  if (pResult.Outcome == TUpdateCheckOutcome::Newer)
    TCheckForUpdate::ShowNewerExistsMessage(pResult.NewVersion);
  Q_EMIT AutomaticCheckEnded(pResult.Outcome);
}

void TCheckForUpdateAction::EndAutomaticCheck(TUpdateCheckOutcome pOutcome)
{
  StopWaitingForMainWindow();
  Q_EMIT AutomaticCheckEnded(pOutcome);
}
