#include "RemoteServiceTestSupport.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/logging/Qiv.Debug.h"

#include <QHash>
#include <stdexcept>

namespace {

const QString cRemoteHost = QStringLiteral("files.example.test");

QString RemoteAddress(const QString& pUserInfo = QString())
{
  return QStringLiteral("ssh://") + (pUserInfo.isEmpty() ? QString() : pUserInfo + u'@') + cRemoteHost +
         QStringLiteral("/data");
}

// An item that answers the texts it was given.
class TRemotePathItem : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  explicit TRemotePathItem(std::initializer_list<std::pair<TViewType, QString>> pTexts)
  {
    for (const auto& [lColumn, lText] : pTexts)
      fTexts.insert(lColumn, lText);
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    return TMetaDataHelper::IsViewType(pColumn) ? fTexts.value(TMetaDataHelper::AsViewType(pColumn)) : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }

private:
  QHash<int, QString> fTexts;
};

class RemoteStorageService : public TRemoteSignInTest
{
};

// Every line written to the message manager while installed, at every level.
class TSignInLogRecorder : public TAbstractStringMessageHandler
{
public:
  TSignInLogRecorder() { SetMessageLevel(mlDebug); }
  QStringList Lines() const
  {
    std::lock_guard lGuard(fLock);
    return fLines;
  }

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel, const QString&) override
  {
    std::lock_guard lGuard(fLock);
    fLines << pMessage + u' ' + pExceptionText;
  }

private:
  mutable std::mutex fLock;
  QStringList fLines;
};

} // namespace

// One sign-in from a fresh service: what the address carries, what the dialog answers,
// what the target does with the attempts, and where the state machine ends.
TEST_F(RemoteStorageService, SignInEndsInTheStateOfItsOutcome)
{
  struct TCase
  {
    const char* Name;
    QString UserInfo; // of the address
    bool Silent;
    bool SingleAttempt;
    QList<TLoginAnswer> Dialogs;
    TAuthenticationState State;
    uint32_t Raised;
    qsizetype DialogsShown;
    QStringList Attempts;
  };
  const TCase lCases[] = {
      {"the address's login is right",
       QStringLiteral("bob:right"),
       false,
       false,
       {},
       TAuthenticationState::Authenticated,
       0,
       0,
       {QStringLiteral("bob:right")}},
      {"a wrong login with one attempt returns Failed",
       QStringLiteral("bob:wrong"),
       false,
       true,
       {},
       TAuthenticationState::Failed,
       0,
       0,
       {QStringLiteral("bob:wrong")}},
      {"a wrong login is asked again",
       QStringLiteral("bob:wrong"),
       false,
       false,
       {{true, QStringLiteral("bob"), QStringLiteral("right"), false}},
       TAuthenticationState::Authenticated,
       0,
       1,
       {QStringLiteral("bob:wrong"), QStringLiteral("bob:right")}},
      {"the dialog cancelled",
       QStringLiteral("bob:wrong"),
       false,
       false,
       {CancelledLogin()},
       TAuthenticationState::Cancelled,
       ERROR_CANCELLED,
       1,
       {QStringLiteral("bob:wrong")}},
      {"no login and no dialog in a silent run",
       QString(),
       true,
       false,
       {},
       TAuthenticationState::Failed,
       ERROR_NOT_AUTHENTICATED,
       0,
       {}},
      {"a wrong login in a silent run",
       QStringLiteral("bob:wrong"),
       true,
       false,
       {},
       TAuthenticationState::Failed,
       ERROR_NOT_AUTHENTICATED,
       0,
       {QStringLiteral("bob:wrong")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    fLoginHost->Answer(lCase.Dialogs);
    TQIVCommonGlobalOptions::SetSilentMode(lCase.Silent);
    TUserLoginHelper::GetTempLogins()->Clear();
    const Ref<TOneLoginService> lService =
        Make<TOneLoginService>(RemoteAddress(lCase.UserInfo), QStringLiteral("bob"), QStringLiteral("right"));
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(lCase.SingleAttempt); }), lCase.Raised);
    EXPECT_EQ(lService->GetAuthenticationState(), lCase.State);
    EXPECT_EQ(fLoginHost->Shown().size(), lCase.DialogsShown);
    EXPECT_EQ(lService->Attempts(), lCase.Attempts);
    if (lCase.State == TAuthenticationState::Authenticated) {
      EXPECT_EQ(lService->GetBaseURL().Username, QStringLiteral("bob"));
      EXPECT_EQ(lService->GetBaseURL().Password, QStringLiteral("right"));
    }
  }
}

// The second pass is pre-filled from the address but shows the dialog: stored values are
// ignored once a login was refused.
TEST_F(RemoteStorageService, TheRepeatedPassAsksWithTheRefusedLoginFilledIn)
{
  fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("right"), false}});
  const Ref<TOneLoginService> lService = Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob:wrong")),
                                                                QStringLiteral("bob"), QStringLiteral("right"));
  lService->Authenticate(false);
  const QList<TShownLogin> lShown = fLoginHost->Shown();
  ASSERT_EQ(lShown.size(), 1);
  EXPECT_EQ(lShown[0].Kind, TInputQueryKind::Credentials);
  EXPECT_EQ(lShown[0].Caption, QStringLiteral("Login to: ") + cRemoteHost);
  EXPECT_EQ(lShown[0].User, QStringLiteral("bob"));
  EXPECT_EQ(lShown[0].Password, QStringLiteral("wrong"));
}

// Failed and Cancelled are final: later calls raise their code at once, without asking and
// without an attempt, until the sign-in is reset; then the user is asked again.
TEST_F(RemoteStorageService, SettledStatesRaiseAtOnceUntilReset)
{
  struct TCase
  {
    const char* Name;
    bool SingleAttempt; // one attempt: the refused login fails; more: the dialog is cancelled
    TAuthenticationState State;
    uint32_t Code;
  };
  const TCase lCases[] = {
      {"failed", true, TAuthenticationState::Failed, ERROR_NOT_AUTHENTICATED},
      {"cancelled", false, TAuthenticationState::Cancelled, ERROR_CANCELLED},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    fLoginHost->Answer({CancelledLogin()});
    TUserLoginHelper::GetTempLogins()->Clear();
    const Ref<TOneLoginService> lService = Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob:wrong")),
                                                                  QStringLiteral("bob"), QStringLiteral("right"));
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(lCase.SingleAttempt); }), lCase.SingleAttempt ? 0u : lCase.Code);
    ASSERT_EQ(lService->GetAuthenticationState(), lCase.State);
    const qsizetype lShown = fLoginHost->Shown().size();
    const qsizetype lAttempts = lService->Attempts().size();
    for (bool lSingle : {false, true})
      EXPECT_EQ(RaisedCode([&] { lService->Authenticate(lSingle); }), lCase.Code);
    EXPECT_EQ(fLoginHost->Shown().size(), lShown);
    EXPECT_EQ(lService->Attempts().size(), lAttempts);

    lService->ResetAuthentication();
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::None);
    fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("right"), false}});
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(false); }), 0u);
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Authenticated);
    EXPECT_EQ(fLoginHost->Shown().size(), lShown + 1);
  }
}

// A failure that is no answer of the target (an error of the address, a fault of the login
// lookup, an exception of another kind) settles nothing: the state is None again and the
// next call signs in afresh instead of reporting a sign-in still running.
TEST_F(RemoteStorageService, AFailureOtherThanTheTargetsErrorLeavesNone)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TOneLoginService&)> Arrange;
  };
  const TCase lCases[] = {
      {"the attempt raises a conversion error",
       [](TOneLoginService& pService) {
         pService.FailNextAttempt([] { throw EConvertError(QStringLiteral("Failure parsing the answer")); });
       }},
      {"the attempt raises a standard exception",
       [](TOneLoginService& pService) {
         pService.FailNextAttempt([] { throw std::runtime_error("connection reset"); });
       }},
      {"the login lookup has no settings object", [this](TOneLoginService&) { fSettings = nullptr; }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    if (!fSettings)
      fSettings = NewSettings();
    const Ref<TOneLoginService> lService =
        Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob")), QStringLiteral("bob"), QStringLiteral("right"));
    lCase.Arrange(*lService);
    fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("right"), false}});
    EXPECT_ANY_THROW(lService->Authenticate(false));
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::None);
    if (!fSettings)
      fSettings = NewSettings();
    fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("right"), false}});
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(false); }), 0u);
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Authenticated);
    TUserLoginHelper::GetTempLogins()->Clear();
  }
}

// The attempt's own errors: 1223 cancels, 1244 is a refused login, any other code fails the
// sign-in and passes.
TEST_F(RemoteStorageService, TheAttemptsErrorCodesSettleTheState)
{
  struct TCase
  {
    uint32_t Code;
    TAuthenticationState State;
    uint32_t Raised;
  };
  const TCase lCases[] = {{ERROR_CANCELLED, TAuthenticationState::Cancelled, ERROR_CANCELLED},
                          {ERROR_NOT_AUTHENTICATED, TAuthenticationState::Failed, 0},
                          {1460, TAuthenticationState::Failed, 1460}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Code);
    const Ref<TOneLoginService> lService = Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob:right")),
                                                                  QStringLiteral("bob"), QStringLiteral("right"));
    lService->FailNextAttempt([&] { throw EOSError::CreateFromCode(lCase.Code); });
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(true); }), lCase.Raised);
    EXPECT_EQ(lService->GetAuthenticationState(), lCase.State);
  }
}

// Every later call of a failed sign-in raises the error that ended it, code and text: a
// server that could not be reached stays that, it does not turn into a refused login.
TEST_F(RemoteStorageService, LaterCallsRaiseTheErrorThatEndedTheSignIn)
{
  struct TCase
  {
    uint32_t Code;
    const char* Text;
  };
  const TCase lCases[] = {{12007, "The server at files.example.test cannot be reached."},
                          {1460, "The server at files.example.test did not answer in time."},
                          {0, "The answer of files.example.test was not understood."}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    const Ref<TOneLoginService> lService = Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob:right")),
                                                                  QStringLiteral("bob"), QStringLiteral("right"));
    lService->FailNextAttempt([&] { throw EOSError(QString::fromLatin1(lCase.Text), lCase.Code); });
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(false); }), lCase.Code);
    ASSERT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Failed);
    for (bool lSingle : {false, true}) {
      try {
        lService->Authenticate(lSingle);
        ADD_FAILURE() << "a failed sign-in returned";
      } catch (const EOSError& lError) {
        EXPECT_EQ(lError.ErrorCode, lCase.Code);
        EXPECT_EQ(lError.Message(), QString::fromLatin1(lCase.Text));
      }
    }
    EXPECT_EQ(lService->Attempts().size(), 1);
  }
  // A refused login with one attempt: later calls raise 1244 with the target's text.
  const Ref<TOneLoginService> lService = Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob:wrong")),
                                                                QStringLiteral("bob"), QStringLiteral("right"));
  lService->FailNextAttempt([] { throw EOSError(QStringLiteral("The server refused the login."), 1244); });
  lService->Authenticate(true);
  ASSERT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Failed);
  try {
    lService->Authenticate(false);
    ADD_FAILURE() << "a failed sign-in returned";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_NOT_AUTHENTICATED);
    EXPECT_EQ(lError.Message(), QStringLiteral("The server refused the login."));
  }
}

namespace {

// A target that serves without a login.
class TOpenService : public TOneLoginService
{
public:
  using TOneLoginService::TOneLoginService;
  int AnonymousAttempts() const { return fAnonymousAttempts.load(); }

protected:
  bool PerformAnonymousAttempt(const TURL&) override
  {
    ++fAnonymousAttempts;
    return true;
  }

private:
  std::atomic<int> fAnonymousAttempts{0};
};

} // namespace

// A target that serves without a login is signed in without a dialog or an attempt when
// the address carries no login; an address with a login is signed in with it.
TEST_F(RemoteStorageService, ATargetThatServesWithoutALoginIsNotAskedForOne)
{
  struct TCase
  {
    QString UserInfo;
    int AnonymousAttempts;
    qsizetype Attempts;
  };
  const TCase lCases[] = {{QString(), 1, 0}, {QStringLiteral("bob:right"), 0, 1}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.UserInfo.toStdString());
    const Ref<TOpenService> lService =
        Make<TOpenService>(RemoteAddress(lCase.UserInfo), QStringLiteral("bob"), QStringLiteral("right"));
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(false); }), 0u);
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Authenticated);
    EXPECT_EQ(lService->AnonymousAttempts(), lCase.AnonymousAttempts);
    EXPECT_EQ(lService->Attempts().size(), lCase.Attempts);
    EXPECT_TRUE(fLoginHost->Shown().isEmpty());
  }
}

// The service of a windowless run ends in the state of the headless answer.
TEST_F(RemoteStorageService, AWindowlessSignInEndsFailedOrCancelled)
{
  struct TCase
  {
    QStringList CommandLine;
    uint32_t Raised;
    TAuthenticationState State;
  };
  const TCase lCases[] = {{{}, ERROR_NOT_AUTHENTICATED, TAuthenticationState::Failed},
                          {{QStringLiteral("-ShowAuthGui")}, ERROR_CANCELLED, TAuthenticationState::Cancelled}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.CommandLine.join(u' ').toStdString());
    TDialog::SetHost(Make<TCapturingDialogHost>());
    TQIVCommonGlobalOptions::SetSilentMode(true);
    SetCommandLine(lCase.CommandLine);
    const Ref<TOneLoginService> lService =
        Make<TOneLoginService>(QStringLiteral("ssh://h1/x"), QStringLiteral("bob"), QStringLiteral("right"));
    EXPECT_EQ(RaisedCode([&] { lService->Authenticate(false); }), lCase.Raised);
    EXPECT_EQ(lService->GetAuthenticationState(), lCase.State);
    EXPECT_TRUE(lService->Attempts().isEmpty());
  }
}

// No password reaches the log, with the debug log on: not the address's, not the command
// line's, not a typed one, not in the headless answer's note.
TEST_F(RemoteStorageService, SignInsWriteNoPasswordToTheLog)
{
  const Ref<TSignInLogRecorder> lLog = Make<TSignInLogRecorder>();
  TMessageManager::Enregister(lLog);
  TDebug::SetActive(true);
  fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("Typed-pw-0815"), false}});
  const Ref<TOneLoginService> lTyped = Make<TOneLoginService>(RemoteAddress(QStringLiteral("bob:Address-pw-0815")),
                                                              QStringLiteral("bob"), QStringLiteral("Typed-pw-0815"));
  lTyped->Authenticate(false);
  SetCommandLine({QStringLiteral("-USERNAME"), QStringLiteral("bob"), QStringLiteral("-PASSWORD"),
                  QStringLiteral("Command-pw-0815"), QStringLiteral("-ShowAuthGui")});
  TQIVCommonGlobalOptions::SetSilentMode(true);
  TDialog::SetHost(Make<TCapturingDialogHost>());
  const Ref<TOneLoginService> lHeadless =
      Make<TOneLoginService>(RemoteAddress(), QStringLiteral("bob"), QStringLiteral("right"));
  EXPECT_EQ(RaisedCode([&] { lHeadless->Authenticate(false); }), ERROR_CANCELLED);
  TDebug::SetActive(false);
  TMessageManager::Deregister(lLog);

  const QStringList lLines = lLog->Lines();
  EXPECT_TRUE(lLines.join(u'\n').contains(QStringLiteral("RemoteStorageservice: Perform auth attempt")))
      << lLines.join(u'\n').toStdString();
  for (const QString& lLine : lLines)
    for (const char* lPassword : {"Typed-pw-0815", "Address-pw-0815", "Command-pw-0815"})
      EXPECT_FALSE(lLine.contains(QString::fromLatin1(lPassword))) << lLine.toStdString();
}

// A text that is no address is a local path of protocol "file"; an address is parsed.
TEST_F(RemoteStorageService, TheBaseAddressOfAPathOrAnAddress)
{
  const Ref<TOneLoginService> lLocal = Make<TOneLoginService>(QStringLiteral("/srv/data"), QString(), QString());
  EXPECT_EQ(lLocal->GetBaseURL().Protocol, QStringLiteral("file"));
  EXPECT_EQ(lLocal->GetBaseURL().Path, QStringLiteral("/srv/data"));
  const Ref<TOneLoginService> lRemote =
      Make<TOneLoginService>(QStringLiteral("ssh://bob@files.example.test:2222/srv"), QString(), QString());
  EXPECT_EQ(lRemote->GetBaseURL().Protocol, QStringLiteral("ssh"));
  EXPECT_EQ(lRemote->GetBaseURL().Host, cRemoteHost);
  EXPECT_EQ(lRemote->GetBaseURL().Port, 2222u);
  EXPECT_EQ(lRemote->GetBaseURL().Username, QStringLiteral("bob"));
  EXPECT_EQ(lRemote->GetBaseURL().Path, QStringLiteral("/srv"));
}

// Addresses as targets show them: never a user name or password, whether the text parses
// as an address or not.
TEST(RemoteStorageServiceAddresses, ShownAddressesCarryNoCredentials)
{
  struct TCase
  {
    QString Address;
    QString Shown;
  };
  const TCase lCases[] = {
      {QStringLiteral("ssh://bob:hunter2@files.example.test:2222/data/a b"),
       QStringLiteral("ssh://files.example.test:2222/data/a b")},
      {QStringLiteral("ssh://bob@files.example.test/data"), QStringLiteral("ssh://files.example.test/data")},
      {QStringLiteral("ssh://files.example.test/data"), QStringLiteral("ssh://files.example.test/data")},
      {QStringLiteral("/home/bob/data"), QStringLiteral("/home/bob/data")},
      // does not parse (a malformed escape): what looks like a password is masked
      {QStringLiteral("ssh://bob:hunter2@files.example.test/%zz"),
       QStringLiteral("ssh://bob:*****@files.example.test/%zz")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Address.toStdString());
    const QString lShown = TBaseRemoteStorageService::ShownAddress(lCase.Address);
    EXPECT_EQ(lShown, lCase.Shown);
    EXPECT_FALSE(lShown.contains(QStringLiteral("hunter2")));
  }
}

TEST(RemoteStorageServiceAddresses, IncludeTrailingSlash)
{
  EXPECT_EQ(TBaseUnixRemoteStorageService::IncludeTrailingSlash(QString()), QString());
  EXPECT_EQ(TBaseUnixRemoteStorageService::IncludeTrailingSlash(QStringLiteral("a/")), QStringLiteral("a/"));
  EXPECT_EQ(TBaseUnixRemoteStorageService::IncludeTrailingSlash(QStringLiteral("a")), QStringLiteral("a/"));
}

// The path columns of "/"-separated targets: full paths joined with one slash and the name
// encoded, display paths and parent folders without credentials.
TEST_F(RemoteStorageService, PathColumnsOfSlashSeparatedTargets)
{
  const Ref<TOneLoginService> lService = Make<TOneLoginService>(RemoteAddress(), QString(), QString());
  const auto lColumn = [&](const Ref<IMetaDataFormatter>& pItem, TViewType pColumn) {
    QVariant lValue;
    bool lCacheable = false;
    lService->GetMetaData(lValue, pItem, Own(pColumn), lCacheable);
    EXPECT_TRUE(lCacheable);
    return lValue.toString();
  };
  const Ref<IMetaDataFormatter> lNamed = Make<TRemotePathItem>(std::initializer_list<std::pair<TViewType, QString>>{
      {vt_Name, QStringLiteral("it's #1")}, {vt_PathWithoutName, QStringLiteral("s3://bucket/dir/")}});
  EXPECT_EQ(lColumn(lNamed, vt_FullPath), QStringLiteral("s3://bucket/dir/it%27s%20%231"));
  EXPECT_EQ(lColumn(lNamed, vt_PathDelimiter), QStringLiteral("/"));

  const Ref<IMetaDataFormatter> lWithLogin = Make<TRemotePathItem>(std::initializer_list<std::pair<TViewType, QString>>{
      {vt_FullPath, QStringLiteral("ssh://bob:hunter2@files.example.test/data/sub/a%20b")}});
  EXPECT_EQ(lColumn(lWithLogin, vt_DisplayPathWithoutName), QStringLiteral("ssh://files.example.test/data/sub/"));
  EXPECT_EQ(lColumn(lWithLogin, vt_PathWithoutName), QStringLiteral("ssh://files.example.test/data/sub/"));
  EXPECT_EQ(lColumn(lWithLogin, vt_DisplayPath), QStringLiteral("ssh://files.example.test/data/sub/a b"));
}
