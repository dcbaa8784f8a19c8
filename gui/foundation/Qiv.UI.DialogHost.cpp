/*
 * Shows error, task and input dialogs modally on the main thread and returns their answers to
 * callers on whatever thread. An error dialog is turned into a task dialog, so both share one
 * path: the public method chooses the thread, and the Execute method runs the window.
 * InstallWindowedUserInterface puts this host in place of the one before it, which stays in use
 * for the errors of unattended runs.
 */
#include "gui/foundation/Qiv.UI.DialogHost.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/ThreadPool.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.InputQuery.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "gui/foundation/Qiv.UI.WinProgressDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

TWindowedDialogHost::TWindowedDialogHost(Ref<IQivDialogHost> pHeadless)
    : fHeadless(std::move(pHeadless))
{
}

void TWindowedDialogHost::ShowErrorDialog(const QString& pTitle, const QString& pMessage)
{
  if (TRunMode::Unattended()) {
    fHeadless->ShowErrorDialog(pTitle, pMessage);
    return;
  }
  ShowTaskDialog(ErrorDialogProperties(pTitle, pMessage));
}

int TWindowedDialogHost::ShowTaskDialog(const TTaskDialogProperties& pProperties)
{
  // Tested here as well as in ShowErrorDialog, because callers also come here directly.
  if (TRunMode::Unattended())
    return TDialog::ShowTaskDialogWithoutWindow(pProperties);
  QCoreApplication* lApplication = QCoreApplication::instance();
  if (QThread::currentThread() == lApplication->thread())
    return ExecuteTaskDialog(pProperties);
  // The caller waits for the answer; its record (and the verification flag it points to)
  // outlives the call.
  int lAnswer = pProperties.DefaultButton;
  // The captures by reference hold only because Synchronize returns after the window has closed; a
  // queued call would write to a dead lAnswer.
  TQivThread::Synchronize([&pProperties, &lAnswer] { lAnswer = ExecuteTaskDialog(pProperties); });
  return lAnswer;
}

void TWindowedDialogHost::OpenWebPage(const QString& pUrl)
{
  // Runs at once on the main thread and is queued from others, without waiting. The address is
  // therefore captured by value.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [lUrl = QUrl(pUrl)] { QDesktopServices::openUrl(lUrl); });
}

TTaskDialogProperties TWindowedDialogHost::ErrorDialogProperties(const QString& pTitle, const QString& pMessage)
{
  TTaskDialogProperties lProperties;
  lProperties.Title = pTitle;
  lProperties.Text = pMessage;
  lProperties.IconType = diError;
  // The same number as the only button's, so the default answer is Close.
  lProperties.DefaultButton = TDialog::cCloseAnswer;
  lProperties.CommandButtons = {{ResStr("&Close"), QString(), TDialog::cCloseAnswer}};
  return lProperties;
}

namespace {

// A modal window counted as open while it runs, also when something raises inside its event
// loop.
struct TModalScope
{
  TModalScope() { TDialog::BeginModal(); }
  ~TModalScope() { TDialog::EndModal(); }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;
};

} // namespace

bool TWindowedDialogHost::ShowInputQuery(TInputQueryRequest& pRequest)
{
  QCoreApplication* lApplication = QCoreApplication::instance();
  if (QThread::currentThread() == lApplication->thread())
    return ExecuteInputQuery(pRequest);
  // The caller waits: its request outlives the call.
  bool lAccepted = false;
  TQivThread::Synchronize([&pRequest, &lAccepted] { lAccepted = ExecuteInputQuery(pRequest); });
  return lAccepted;
}

bool TWindowedDialogHost::ExecuteInputQuery(TInputQueryRequest& pRequest)
{
  TInputQueryWindow lWindow(pRequest, QApplication::activeWindow());
  bool lAccepted = false;
  {
    // The block ends the modal count as soon as exec() returns, before the answer is written back.
    const TModalScope lModal;
    TApplicationHelper::NotifyModalStarted();
    lAccepted = lWindow.exec() == QDialog::Accepted;
  }
  // After a cancel WriteAnswer is not called.
  if (lAccepted)
    lWindow.WriteAnswer(pRequest);
  return lAccepted;
}

int TWindowedDialogHost::ExecuteTaskDialog(const TTaskDialogProperties& pProperties)
{
  TTaskDialogWindow lWindow(pProperties, QApplication::activeWindow());
  {
    const TModalScope lModal;
    TApplicationHelper::NotifyModalStarted();
    lWindow.exec();
  }
  // The flag is written only when the caller gave a place for it and a text to show beside it;
  // otherwise the caller's value stays as it was.
  if (pProperties.VerificationChecked && !pProperties.VerificationText.isEmpty())
    *pProperties.VerificationChecked = lWindow.VerificationChecked();
  return lWindow.Answer();
}

void InstallWindowedUserInterface(QApplication& pApplication)
{
  TUIAppearance::Apply(pApplication, TUIAppearance::ChosenColorScheme());
  // The present host is read before SetHost replaces it, and becomes the new host's headless one.
  TDialog::SetHost(Make<TWindowedDialogHost>(TDialog::Host()));
  RegisterProgressDialogCreator(&CreateWinProgressDialog);
}
