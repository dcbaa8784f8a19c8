#include "RemoteSignInTestSupport.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.Registry.h"

#include <QFile>

namespace {

const QString cTab = QStringLiteral("\t");

struct TStoredLogin
{
  QString Key;
  QString Value;
};

class UserLoginHelper : public TRemoteSignInTest
{
protected:
  static void Fill(const Ref<TLoginStore>& pStore, const QList<TStoredLogin>& pEntries)
  {
    for (const TStoredLogin& lEntry : pEntries)
      pStore->AddOrSetValue(lEntry.Key, lEntry.Value);
  }
  static QStringList Entries(const Ref<TLoginStore>& pStore)
  {
    QStringList lEntries;
    const auto lEnumerator = pStore->GetEnumerator();
    while (lEnumerator->MoveNext())
      lEntries.append(lEnumerator->GetCurrent().Key + u'=' + lEnumerator->GetCurrent().Value);
    lEntries.sort();
    return lEntries;
  }
};

QString Key(const char* pUser, const char* pProtocol, const char* pHost)
{
  return TUserLoginHelper::LoginKey(QString::fromUtf8(pUser), QString::fromUtf8(pProtocol), QString::fromUtf8(pHost));
}

} // namespace

// Where a login comes from, first source first: the address, the command line, the
// temporary store, the permanent store, then the dialog.
TEST_F(UserLoginHelper, LoginsAreLookedUpInOrder)
{
  struct TCase
  {
    const char* Name;
    QString Address;
    QStringList CommandLine;
    QList<TStoredLogin> Temporary;
    QList<TStoredLogin> Permanent;
    QList<TLoginAnswer> Dialog;
    QString User;
    QString Password;
    qsizetype DialogsShown;
  };
  const TCase lCases[] = {
      {"the address",
       QStringLiteral("ssh://ann:a-pw@h1/x"),
       {QStringLiteral("-USERNAME"), QStringLiteral("cli"), QStringLiteral("-PASSWORD"), QStringLiteral("cli-pw")},
       {{Key("ann", "ssh", "h1"), QStringLiteral("temp-pw")}},
       {},
       {},
       QStringLiteral("ann"),
       QStringLiteral("a-pw"),
       0},
      {"the command line",
       QStringLiteral("ssh://h1/x"),
       {QStringLiteral("-USERNAME"), QStringLiteral("cli"), QStringLiteral("-PASSWORD"), QStringLiteral("cli-pw")},
       {{Key("cli", "ssh", "h1"), QStringLiteral("temp-pw")}},
       {},
       {},
       QStringLiteral("cli"),
       QStringLiteral("cli-pw"),
       0},
      {"the command line's user, the temporary store's password",
       QStringLiteral("ssh://h1/x"),
       {QStringLiteral("-USERNAME"), QStringLiteral("cli")},
       {{Key("cli", "ssh", "h1"), QStringLiteral("temp-pw")}},
       {{Key("cli", "ssh", "h1"), QStringLiteral("perm-pw")}},
       {},
       QStringLiteral("cli"),
       QStringLiteral("temp-pw"),
       0},
      {"the permanent store's default entry",
       QStringLiteral("ssh://h1/x"),
       {},
       {},
       {{Key("%QIV_DEFAULT_LOGON_USER%", "ssh", "h1"), QStringLiteral("ann") + cTab + QStringLiteral("perm-pw")}},
       {},
       QStringLiteral("ann"),
       QStringLiteral("perm-pw"),
       0},
      {"another protocol's login does not apply",
       QStringLiteral("ssh://h1/x"),
       {},
       {{Key("%QIV_DEFAULT_LOGON_USER%", "s3", "h1"), QStringLiteral("ann") + cTab + QStringLiteral("s3-pw")}},
       {},
       {{true, QStringLiteral("bob"), QStringLiteral("typed"), false}},
       QStringLiteral("bob"),
       QStringLiteral("typed"),
       1},
      {"another user's login does not apply",
       QStringLiteral("ssh://bob@h1/x"),
       {},
       {{Key("ann", "ssh", "h1"), QStringLiteral("ann-pw")}},
       {},
       {{true, QStringLiteral("bob"), QStringLiteral("typed"), false}},
       QStringLiteral("bob"),
       QStringLiteral("typed"),
       1},
      {"a wildcard entry serves every host",
       QStringLiteral("ssh://h2/x"),
       {},
       {},
       {{Key("ann", "ssh", "*"), QStringLiteral("any-pw")}},
       {},
       QStringLiteral("ann"),
       QStringLiteral("any-pw"),
       0},
      {"the host's own entry wins over the wildcard",
       QStringLiteral("ssh://h2/x"),
       {},
       {},
       {{Key("ann", "ssh", "*"), QStringLiteral("any-pw")}, {Key("cat", "ssh", "h2"), QStringLiteral("own-pw")}},
       {},
       QStringLiteral("cat"),
       QStringLiteral("own-pw"),
       0},
      {"nothing stored: the dialog",
       QStringLiteral("ssh://h1/x"),
       {},
       {},
       {},
       {{true, QStringLiteral("bob"), QStringLiteral("typed"), false}},
       QStringLiteral("bob"),
       QStringLiteral("typed"),
       1},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    fLoginHost->Answer(lCase.Dialog);
    SetCommandLine(lCase.CommandLine);
    TUserLoginHelper::GetTempLogins()->Clear();
    TUserLoginHelper::GetPermanentLogins()->Clear();
    Fill(TUserLoginHelper::GetTempLogins(), lCase.Temporary);
    Fill(TUserLoginHelper::GetPermanentLogins(), lCase.Permanent);
    TURL lURL = TURL::Create(lCase.Address);
    TUserLoginHelper::Authenticate(lURL, false);
    EXPECT_EQ(lURL.Username, lCase.User);
    EXPECT_EQ(lURL.Password, lCase.Password);
    EXPECT_EQ(fLoginHost->Shown().size(), lCase.DialogsShown);
  }
}

// A repeated attempt shows the dialog even with a stored login, and fills it in from the
// stores.
TEST_F(UserLoginHelper, ARepeatedAttemptAsksWithTheStoredLoginFilledIn)
{
  TUserLoginHelper::StoreCredentials(TURL::Create(QStringLiteral("ssh://ann:old-pw@h1/x")), true);
  fLoginHost->Answer({{true, QStringLiteral("ann"), QStringLiteral("new-pw"), false}});
  TURL lURL = TURL::Create(QStringLiteral("ssh://h1/x"));
  TUserLoginHelper::Authenticate(lURL, true);
  const QList<TShownLogin> lShown = fLoginHost->Shown();
  ASSERT_EQ(lShown.size(), 1);
  EXPECT_EQ(lShown[0].User, QStringLiteral("ann"));
  EXPECT_EQ(lShown[0].Password, QStringLiteral("old-pw"));
  EXPECT_TRUE(lShown[0].Persist);
  EXPECT_EQ(lURL.Password, QStringLiteral("new-pw"));
}

// The keys are user, protocol and host; storing permanently takes the login out of the
// temporary store, so that no outdated password is found there later.
TEST_F(UserLoginHelper, StoredLoginsAreKeyedByUserProtocolAndHost)
{
  TURL lURL = TURL::Create(QStringLiteral("ssh://ann:old-pw@h1:2222/x"));
  TUserLoginHelper::StoreCredentials(lURL, false);
  EXPECT_EQ(Entries(TUserLoginHelper::GetTempLogins()),
            (QStringList{QStringLiteral("%QIV_DEFAULT_LOGON_USER%\tssh\th1=ann\told-pw"),
                         QStringLiteral("ann\tssh\th1=old-pw")}));
  EXPECT_TRUE(Entries(TUserLoginHelper::GetPermanentLogins()).isEmpty());

  lURL.Password = QStringLiteral("new-pw");
  TUserLoginHelper::StoreCredentials(lURL, true);
  EXPECT_TRUE(Entries(TUserLoginHelper::GetTempLogins()).isEmpty());
  EXPECT_EQ(Entries(TUserLoginHelper::GetPermanentLogins()),
            (QStringList{QStringLiteral("%QIV_DEFAULT_LOGON_USER%\tssh\th1=ann\tnew-pw"),
                         QStringLiteral("ann\tssh\th1=new-pw")}));

  TURL lNoUser = TURL::Create(QStringLiteral("ssh://h1/x"));
  EXPECT_THROW(TUserLoginHelper::StoreCredentials(lNoUser, true), EInvalidArgumentValue);
}

// The Google Drive login is one token per user account of the program, under its own key,
// found for any Google Drive address without a user name, and removed on request.
TEST_F(UserLoginHelper, TheGoogleDriveLoginIsStoredFoundAndRemoved)
{
  const QString lKey = TUserLoginHelper::DefaultLogonUser() + QStringLiteral("\tgdrive");
  TUserLoginHelper::StoreCredentials(TURL::Create(QStringLiteral("gdrive://:temp-token@drive/")), false);
  EXPECT_EQ(Entries(TUserLoginHelper::GetTempLogins()), QStringList{lKey + QStringLiteral("=temp-token")});
  TUserLoginHelper::StoreCredentials(TURL::Create(QStringLiteral("gdrive://:token@drive/")), true);
  EXPECT_TRUE(Entries(TUserLoginHelper::GetTempLogins()).isEmpty());
  EXPECT_EQ(Entries(TUserLoginHelper::GetPermanentLogins()), QStringList{lKey + QStringLiteral("=token")});

  TURL lURL = TURL::Create(QStringLiteral("https://drive.google.com/drive/my-drive"));
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lURL, TUserLoginHelper::GetPermanentLogins()));
  EXPECT_EQ(lURL.Username, TUserLoginHelper::DefaultLogonUser());
  EXPECT_EQ(lURL.Password, QStringLiteral("token"));

  EXPECT_FALSE(TUserLoginHelper::TryRemoveGoogleDriveLogin(nullptr));
  EXPECT_TRUE(TUserLoginHelper::TryRemoveGoogleDriveLogin(TUserLoginHelper::GetPermanentLogins()));
  EXPECT_TRUE(Entries(TUserLoginHelper::GetPermanentLogins()).isEmpty());
  EXPECT_FALSE(TUserLoginHelper::TryRemoveGoogleDriveLogin(TUserLoginHelper::GetPermanentLogins()));
}

// The dialog's "save" box decides the store a typed login goes to.
TEST_F(UserLoginHelper, ATypedLoginIsStoredWhereTheDialogSays)
{
  for (const bool lPersist : {false, true}) {
    SCOPED_TRACE(lPersist);
    TUserLoginHelper::GetTempLogins()->Clear();
    TUserLoginHelper::GetPermanentLogins()->Clear();
    fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("typed"), lPersist}});
    TURL lURL = TURL::Create(QStringLiteral("ssh://h1/x"));
    TUserLoginHelper::Authenticate(lURL, false);
    const QString lStored = Key("bob", "ssh", "h1") + QStringLiteral("=typed");
    EXPECT_EQ(Entries(TUserLoginHelper::GetPermanentLogins()).contains(lStored), lPersist);
    EXPECT_EQ(Entries(TUserLoginHelper::GetTempLogins()).contains(lStored), !lPersist);
  }
}

// A permanently stored password goes to the settings file only encrypted, and comes back
// in a new settings object, which reads that file (the fixture records its command line
// only after it made the first one: the second must still find the first one's file).
TEST_F(UserLoginHelper, AStoredPasswordIsNeverInTheClearInTheSettingsFile)
{
  const QString lPassword = QStringLiteral("Tr0ub4dor&3-unique");
  TURL lURL = TURL::Create(QStringLiteral("ssh://ann@h1/x"));
  lURL.Password = lPassword;
  TUserLoginHelper::StoreCredentials(lURL, true);
  fSettings->WriteOptions();
  const QString lFileName = fSettings->XMLFileName();
  QFile lFile(lFileName);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lText = lFile.readAll();
  EXPECT_TRUE(lText.contains("UserLogins"));
  EXPECT_FALSE(lText.contains(lPassword.toUtf8()));
  EXPECT_FALSE(lText.contains(lPassword.toUtf8().toBase64()));
  // Both entries, the user's login and the host's default, are kept under their keys.
  for (const QString& lKey : {Key("ann", "ssh", "h1"), Key("%QIV_DEFAULT_LOGON_USER%", "ssh", "h1")})
    EXPECT_TRUE(lText.contains((QStringLiteral("<Key>") + lKey + QStringLiteral("</Key>")).toUtf8()))
        << lKey.toStdString();

  fSettings = nullptr;
  ASSERT_EQ(TQivGlobalOptions::Instance(), nullptr);
  fSettings = NewSettings();
  ASSERT_EQ(TQivGlobalOptions::Instance(), fSettings.get());
  EXPECT_EQ(fSettings->XMLFileName(), lFileName);
  TURL lRead = TURL::Create(QStringLiteral("ssh://ann@h1/x"));
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lRead, TUserLoginHelper::GetPermanentLogins()));
  EXPECT_EQ(lRead.Password, lPassword);
  TURL lDefault = TURL::Create(QStringLiteral("ssh://h1/x"));
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lDefault, TUserLoginHelper::GetPermanentLogins()));
  EXPECT_EQ(lDefault.Username, QStringLiteral("ann"));
  EXPECT_EQ(lDefault.Password, lPassword);
}

// ENCRYPTEDPASSWORD is decrypted with the pass phrase of command-line passwords, a setting
// whose value the user may change: a value encrypted with another phrase is refused.
TEST_F(UserLoginHelper, TheEncryptedPasswordTakesTheConfiguredPassPhrase)
{
  {
    TRegistry lKey;
    lKey.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(lKey.OpenKey(TSimpleRegistryOptionsReader::DefaultRegPath(), true));
    lKey.WriteString(QString::fromLatin1(cCommandLinePassPhraseValueName), QStringLiteral("our own phrase"));
  }
  ASSERT_EQ(CommandLinePassPhrase(), QStringLiteral("our own phrase"));
  TQivCommandLineParser::SetDecryptionKey(CommandLinePassPhrase());
  const auto lEncrypted = [](const QString& pPassPhrase) {
    QString lText;
    Make<TCryptProvider>()->Encrypt(QStringLiteral("cli-secret"), pPassPhrase, lText);
    return lText;
  };
  SetCommandLine({QStringLiteral("-USERNAME"), QStringLiteral("cli"), QStringLiteral("-ENCRYPTEDPASSWORD"),
                  lEncrypted(QStringLiteral("our own phrase"))});
  TURL lURL = TURL::Create(QStringLiteral("ssh://h1/x"));
  TUserLoginHelper::Authenticate(lURL, false);
  EXPECT_EQ(lURL.Username, QStringLiteral("cli"));
  EXPECT_EQ(lURL.Password, QStringLiteral("cli-secret"));

  SetCommandLine({QStringLiteral("-USERNAME"), QStringLiteral("cli"), QStringLiteral("-ENCRYPTEDPASSWORD"),
                  lEncrypted(QString::fromLatin1(cDefaultCommandLinePassPhrase))});
  TURL lOther = TURL::Create(QStringLiteral("ssh://h1/x"));
  EXPECT_ANY_THROW(TUserLoginHelper::Authenticate(lOther, false));
  EXPECT_TRUE(lOther.Password.isEmpty());
}

// Without a window nobody answers: a silent run fails with 1244 unless ShowAuthGui asks for
// the dialog, whose headless answer is Cancel (1223). The first SharePoint attempt signs
// in with the desktop account instead.
TEST_F(UserLoginHelper, RunsWithoutAWindowTakeTheHeadlessAnswers)
{
  struct TCase
  {
    const char* Name;
    QString Address;
    bool IgnoreStored;
    QStringList CommandLine;
    bool InputHost; // a window's input query host is installed
    uint32_t Raised;
    QString User;
  };
  const TCase lCases[] = {
      {"silent", QStringLiteral("ssh://h1/x"), false, {}, true, ERROR_NOT_AUTHENTICATED, QString()},
      {"silent S3", QStringLiteral("s3://bucket/x"), false, {}, true, ERROR_NOT_AUTHENTICATED, QString()},
      {"silent, ShowAuthGui, no window",
       QStringLiteral("ssh://h1/x"),
       false,
       {QStringLiteral("-ShowAuthGui")},
       false,
       ERROR_CANCELLED,
       QString()},
      {"silent SharePoint, first attempt",
       QStringLiteral("sharepoint://tenant.example.test/site"),
       false,
       {},
       true,
       0,
       QStringLiteral("auth:MSAL")},
      {"silent SharePoint, second attempt",
       QStringLiteral("sharepoint://tenant.example.test/site"),
       true,
       {},
       true,
       ERROR_NOT_AUTHENTICATED,
       QString()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fLoginHost = Make<TScriptedLoginHost>();
    fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("typed"), false}});
    if (lCase.InputHost)
      TDialog::SetHost(fLoginHost);
    else
      TDialog::SetHost(Make<TCapturingDialogHost>());
    TQIVCommonGlobalOptions::SetSilentMode(true);
    SetCommandLine(lCase.CommandLine);
    TURL lURL = TURL::Create(lCase.Address);
    EXPECT_EQ(RaisedCode([&] { TUserLoginHelper::Authenticate(lURL, lCase.IgnoreStored); }), lCase.Raised);
    EXPECT_EQ(lURL.Username, lCase.User);
    EXPECT_TRUE(fLoginHost->Shown().isEmpty());
  }
}

// The dialog's prompts follow the target.
TEST_F(UserLoginHelper, TheDialogsPromptsFollowTheTarget)
{
  struct TCase
  {
    QString Address;
    TInputQueryKind Kind;
    QString UserPrompt;
    QString PasswordPrompt;
  };
  const TCase lCases[] = {
      {QStringLiteral("ssh://h1/x"), TInputQueryKind::Credentials, QStringLiteral("&Username"),
       QStringLiteral("&Password")},
      {QStringLiteral("s3://bucket/x"), TInputQueryKind::Credentials, QStringLiteral("Access Key"),
       QStringLiteral("Secret Access Key")},
      {QStringLiteral("azureblob://account/x"), TInputQueryKind::Credentials, QStringLiteral("Storage account name"),
       QStringLiteral("Access Key")},
      {QStringLiteral("sharepoint://tenant.example.test/site"), TInputQueryKind::Certificate,
       QStringLiteral("Username or path to certificate"), QStringLiteral("&Password")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Address.toStdString());
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    fLoginHost->Answer({{true, QStringLiteral("bob"), QStringLiteral("typed"), false}});
    TURL lURL = TURL::Create(lCase.Address);
    TUserLoginHelper::Authenticate(lURL, false);
    const QList<TShownLogin> lShown = fLoginHost->Shown();
    ASSERT_EQ(lShown.size(), 1);
    EXPECT_EQ(lShown[0].Kind, lCase.Kind);
    EXPECT_EQ(lShown[0].UserPrompt, lCase.UserPrompt);
    EXPECT_EQ(lShown[0].PasswordPrompt, lCase.PasswordPrompt);
  }
}
