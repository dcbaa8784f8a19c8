// Shared fixture of the sign-in tests: the settings fixture (temporary settings folder and
// registry) with the main settings object whose UserLogins are the permanent store, an
// attended run, a command line of the test's choice, an empty temporary store, and a login
// dialog host that records every login dialog and answers from a script.
#pragma once

#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QByteArrayList>
#include <QList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// One answer of the login dialog: OK with a login, or Cancel.
struct TLoginAnswer
{
  bool Ok = false;
  QString User;
  QString Password;
  bool Persist = false;
};

inline TLoginAnswer CancelledLogin()
{
  return TLoginAnswer{false, QString(), QString(), false};
}

// What one login dialog showed.
struct TShownLogin
{
  TInputQueryKind Kind;
  QString Caption;
  QString UserPrompt;
  QString PasswordPrompt;
  QString User;     // pre-filled
  QString Password; // pre-filled
  bool Persist;
};

// The windowed side's input query host, scripted: each dialog takes the next answer
// (Cancel when the script is used up). A test may hold dialogs open (HoldDialogs) and let
// them go (ReleaseDialogs); WaitUntilShown wakes when a dialog is showing.
class TScriptedLoginHost : public TCapturingDialogHost, public virtual IQivInputQueryHost
{
public:
  bool ShowInputQuery(TInputQueryRequest& pRequest) override
  {
    std::unique_lock lGuard(fLock);
    fShown.append({pRequest.Kind, pRequest.Caption, pRequest.Prompt, pRequest.PasswordPrompt, pRequest.Text,
                   pRequest.Password, pRequest.CheckBoxChecked});
    fChanged.notify_all();
    fChanged.wait(lGuard, [this] { return !fHeld; });
    const TLoginAnswer lAnswer = fAnswers.isEmpty() ? TLoginAnswer{} : fAnswers.takeFirst();
    if (!lAnswer.Ok)
      return false;
    pRequest.Text = lAnswer.User;
    pRequest.Password = lAnswer.Password;
    pRequest.CheckBoxChecked = lAnswer.Persist;
    pRequest.SignInWithAccount = false;
    return true;
  }

  void Answer(const QList<TLoginAnswer>& pAnswers)
  {
    std::lock_guard lGuard(fLock);
    fAnswers = pAnswers;
  }
  QList<TShownLogin> Shown()
  {
    std::lock_guard lGuard(fLock);
    return fShown;
  }
  void HoldDialogs()
  {
    std::lock_guard lGuard(fLock);
    fHeld = true;
  }
  void ReleaseDialogs()
  {
    std::lock_guard lGuard(fLock);
    fHeld = false;
    fChanged.notify_all();
  }
  // Waits (at most 30 s, a guard against a hang) until pCount dialogs have been shown.
  bool WaitUntilShown(qsizetype pCount)
  {
    std::unique_lock lGuard(fLock);
    return fChanged.wait_for(lGuard, std::chrono::seconds(30), [&] { return fShown.size() >= pCount; });
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  QList<TLoginAnswer> fAnswers;
  QList<TShownLogin> fShown;
  bool fHeld = false;
};

class TRemoteSignInTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    TQIVCommonGlobalOptions::SetSilentMode(false);
    fSettings = NewSettings();
    SetCommandLine({});
    TUserLoginHelper::GetTempLogins()->Clear();
  }
  void TearDown() override
  {
    TUserLoginHelper::GetTempLogins()->Clear();
    SetCommandLine({});
    TQivCommandLineParser::SetDecryptionKey(QString());
    TQIVCommonGlobalOptions::SetSilentMode(false);
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }

  // The program's main settings object, read from its file (in the temporary settings
  // folder), never written unless a test asks; it becomes the process's settings object
  // when there is none.
  static Ref<TGlobalOptions> NewSettings()
  {
    const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
    lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    return lSettings;
  }

  // The program's command line: the program, then pArguments.
  void SetCommandLine(const QStringList& pArguments)
  {
    fArguments = {"korvalin"};
    for (const QString& lArgument : pArguments)
      fArguments.append(lArgument.toUtf8());
    fArgv.clear();
    for (const QByteArray& lArgument : std::as_const(fArguments))
      fArgv.push_back(lArgument.constData());
    SetProgramArguments(static_cast<int>(fArgv.size()), fArgv.data());
  }

  // The code of the EOSError that pCall raises; 0 when it raises none.
  static uint32_t RaisedCode(const std::function<void()>& pCall)
  {
    try {
      pCall();
    } catch (const EOSError& lError) {
      return lError.ErrorCode;
    }
    return 0;
  }

  Ref<TScriptedLoginHost> fLoginHost;
  Ref<TGlobalOptions> fSettings;
  QByteArrayList fArguments;
  std::vector<const char*> fArgv;
};
