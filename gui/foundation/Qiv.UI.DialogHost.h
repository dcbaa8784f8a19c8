// The dialog host of windowed runs: error dialogs and task dialogs as TTaskDialogWindow,
// modal, on the main thread. A call from another thread is handed to the main thread as a
// synchronous call and waits for the answer. While the run is unattended (TRunMode) nothing
// is shown: the dialogs take the headless way (TDialog's own).
#pragma once

#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"

class QApplication;

class TWindowedDialogHost : public TInterfacedObject,
                            public virtual IQivDialogHost,
                            public virtual IQivTaskDialogHost,
                            public virtual IQivWebPageHost,
                            public virtual IQivInputQueryHost
{
public:
  // pHeadless shows the error dialogs of unattended runs (the host installed before).
  explicit TWindowedDialogHost(Ref<IQivDialogHost> pHeadless);

  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override;
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override;
  // TInputQueryWindow, modal; from another thread a synchronous call to the main thread.
  bool ShowInputQuery(TInputQueryRequest& pRequest) override;
  // QDesktopServices::openUrl, on the main thread (queued from another thread).
  void OpenWebPage(const QString& pUrl) override;

  // The task dialog of an error dialog: the error icon, pTitle as the main instruction,
  // pMessage and one Close button.
  static TTaskDialogProperties ErrorDialogProperties(const QString& pTitle, const QString& pMessage);

private:
  // Shows the window modally on the calling (main) thread.
  static int ExecuteTaskDialog(const TTaskDialogProperties& pProperties);
  static bool ExecuteInputQuery(TInputQueryRequest& pRequest);

  Ref<IQivDialogHost> fHeadless;
};

// What a windowed run sets up once its QApplication exists: the style and palette
// (TUIAppearance), the windowed dialog host, and the progress factory's dialog
// (TWinProgressDialog, owned by the active window when the caller names no owner). Main
// thread.
void InstallWindowedUserInterface(QApplication& pApplication);
