// The "Check for Update" command (TCheckForUpdateAction) and its background check.
//
// Executed, the action checks at once and interactively (holding Ctrl shows the offer
// also when the running version is current). After construction it schedules one
// background check: StartDelayMs later (10 s) it waits for the main window to be shown,
// enabled and free of modal windows, at most ReadyTimeoutMs (30 s), woken by the window's
// own events; then, when a check is due (TCheckForUpdate::IsAutomaticCheckDue: the check
// is set up, the user wants regular checks, the interval has passed), RequestDelayMs later
// (10 s) it asks the service on the worker pool and offers a newer version on the main
// thread. Nothing is sent while the check is off (no service address, NOGUI, RESTRICTED);
// a background check shows no errors.
//
// Main thread; the request alone runs on a worker.
#pragma once

#include "core/threading/Qiv.Threading.Futures.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/foundation/Qiv.UI.CheckForUpdate.h"

#include <QPointer>
#include <QTimer>
#include <memory>

// The times of the background check, in ms.
struct TCheckForUpdateSchedule
{
  int StartDelayMs = 10000;   // construction to the first look at the main window
  int ReadyTimeoutMs = 30000; // how long the main window may stay unready
  int RequestDelayMs = 10000; // the decision to the request
};

class TCheckForUpdateAction : public TQivCustomAction
{
  Q_OBJECT
  // Background checks wanted by the application; true after construction.
  Q_PROPERTY(bool AutomaticCheck READ AutomaticCheck WRITE SetAutomaticCheck)
  // Days between background checks; 7 after construction.
  Q_PROPERTY(uint AutomaticCheckInterval READ AutomaticCheckInterval WRITE SetAutomaticCheckInterval)

public:
  using TSchedule = TCheckForUpdateSchedule;
  // How long stopping waits for a request under way.
  static constexpr int cStopTimeoutMs = 3000;

  explicit TCheckForUpdateAction(QObject* pOwner = nullptr, const TSchedule& pSchedule = TSchedule());
  ~TCheckForUpdateAction() override;

  bool AutomaticCheck() const { return fAutomaticCheck; }
  // A change starts (true) or stops (false) the background check.
  void SetAutomaticCheck(bool pValue);
  uint AutomaticCheckInterval() const { return fAutomaticCheckInterval; }
  void SetAutomaticCheckInterval(uint pDays) { fAutomaticCheckInterval = pDays; }
  // The user's choice in the dialogs: the negation of the settings' CheckForUpdatesAutomatically
  // (false without a settings object); writing it saves the settings when they may be written.
  bool AutoCheckDeactivatedByUser() const;
  void SetAutoCheckDeactivatedByUser(bool pValue);

  // Schedules the background check while AutomaticCheck is on.
  void StartDelayedAutomaticCheck();
  // Cancels a scheduled background check; a request under way is waited for at most
  // cStopTimeoutMs and its answer dropped.
  void StopAutomaticCheck();
  // Whether a background check is scheduled, waiting for the main window or asking.
  bool AutomaticCheckPending() const;

  // A manual check with a temporary action that does no background check.
  static void CheckForUpdate();

Q_SIGNALS:
  // The background check has ended: Off when nothing was asked, else the service's answer.
  void AutomaticCheckEnded(TUpdateCheckOutcome pOutcome);

protected:
  void ExecuteTarget() override;
  // The main window's show, enabling and unblocking while the check waits for it.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void DoAutomaticCheck();
  // Goes on once the main window is ready; false while it is not.
  bool ProceedWhenMainWindowReady();
  void StartRequest();
  void RequestFinished(const TUpdateCheckResult& pResult);
  void EndAutomaticCheck(TUpdateCheckOutcome pOutcome);
  void StopWaitingForMainWindow();

  TSchedule fSchedule;
  bool fAutomaticCheck = true;
  uint fAutomaticCheckInterval = TCheckForUpdate::cAutomaticCheckInterval;
  bool fWaitingForMainWindow = false;
  QTimer fStartTimer;
  QTimer fReadyTimeout;
  QTimer fRequestTimer;
  // The request under way, and the action its answer goes to (cleared when it is dropped;
  // read on the main thread only).
  Ref<IFuture<TUpdateCheckResult>> fRequest;
  std::shared_ptr<QPointer<TCheckForUpdateAction>> fRequestReceiver;
};
