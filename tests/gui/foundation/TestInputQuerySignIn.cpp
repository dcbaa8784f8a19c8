// The sign-in queries in the windowed host: Credentials (the additional text, user, password
// and the "save" box; OK only with a user and either a password or a certificate user),
// Certificate (the desktop's account or a user name or certificate file) and
// Query3Strings (three texts, the third masked, and a check box), each opened offscreen and
// answered with keys. Their secrets reach neither a log nor the settings' recent lists.
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.InputQuery.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A table drives the three queries through one loop: each row's Ask builds its own settings, runs
// the query and describes the answer, while the answerer records the window's opening state and
// sends the row's keys. The other tests look at what the table cannot: how the certificate
// window's fields and OK button react to each click, which labels are shown, how a worker's query
// reaches the main thread, and where a typed secret might turn up. An answerer has to be ready
// before its query, which blocks until the window closes.
class InputQuerySignInTest : public TWindowedDialogTest
{
};

// What a sign-in window showed when it opened.
struct TShownSignIn
{
  QStringList Prompts;
  QStringList Fields; // object names of the fields, in order
  // A subset of Fields: the masked line edits that also have no completer.
  QStringList MaskedFields;
  bool OkEnabled = false;
  QString FocusedField;
};

// Has to run before the first key is sent, because the expected OK state and focus are those of
// the untouched window. The lists follow the order of the window's object tree, and the tests
// compare that order too.
void RecordShownSignIn(QWidget* pWindow, TShownSignIn& pShown)
{
  for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
    pShown.Prompts << lLabel->text();
  for (const QWidget* lWidget : pWindow->findChildren<QWidget*>()) {
    const QString lName = lWidget->objectName();
    // The name prefix leaves out widgets Qt creates inside others. Only OK and Cancel are excluded
    // by name, so the browse button, the radio buttons and the check box count as fields.
    if (!lName.startsWith(QLatin1String("InputQuery")) || lName == QLatin1String("InputQueryOk") ||
        lName == QLatin1String("InputQueryCancel"))
      continue;
    pShown.Fields << lName;
    // A password edit with a completer is not counted as masked, since a completer could offer
    // earlier entries in plain text. Such a field would make the comparison of MaskedFields fail.
    if (const auto* lEdit = qobject_cast<const QLineEdit*>(lWidget);
        lEdit && lEdit->echoMode() == QLineEdit::Password && !lEdit->completer())
      pShown.MaskedFields << lName;
  }
  if (const auto* lOk = pWindow->findChild<QPushButton*>(QStringLiteral("InputQueryOk")))
    pShown.OkEnabled = lOk->isEnabled();
  // The window's own focus widget is asked for, which is known even when the window is not the
  // active one.
  if (const QWidget* lFocus = pWindow->focusWidget())
    pShown.FocusedField = lFocus->objectName();
}

// Space toggles the box. The key goes to it by name, so the focus can be anywhere.
const TKeyPress cToggleSignInCheckBox{Qt::Key_Space, Qt::NoModifier, QStringLiteral("InputQueryCheckBox")};

// Gives flag, user, password and save choice, as in "1 alice|pw1|0". An empty password leaves two
// bars side by side: "1 eve||0".
QString DescribeCredentials(bool pOk, const TInputQuerySettings& pSettings)
{
  return QStringLiteral("%1 %2|%3|%4").arg(pOk).arg(pSettings.User, pSettings.Password).arg(pSettings.Persist);
}

// Only user and password are set here. The prompts stay as Create filled them, so the save box
// shows unless a row clears PersistPrompt.
TInputQuerySettings SignInSettings(const QString& pUser, const QString& pPassword)
{
  TInputQuerySettings lSettings =
      TInputQuerySettings::Create(QStringLiteral("Sign in"), QStringLiteral("The share asks for a login."));
  lSettings.User = pUser;
  lSettings.Password = pPassword;
  return lSettings;
}

// The keys of pKeys, each sent to the window's widget pTarget.
QList<TKeyPress> KeysInto(QList<TKeyPress> pKeys, const QString& pTarget)
{
  // Works on the by-value copy and replaces any target a key press already had.
  for (TKeyPress& lPress : pKeys)
    lPress.Target = pTarget;
  return pKeys;
}

// Has to come before keys meant for the path or password field, because both are disabled until
// the named login is chosen.
const TKeyPress cChooseNamedLogin{Qt::Key_Space, Qt::NoModifier, QStringLiteral("InputQueryNamedLogin")};

} // namespace

TEST_F(InputQuerySignInTest, EachKindOpensAndIsAnsweredWithKeys)
{
  struct TCase
  {
    const char* Name;
    QList<TKeyPress> Keys;
    std::function<QString()> Ask; // runs the query, describes its answer
    QString ExpectedAnswer;
    QStringList ExpectedFields;
    QStringList ExpectedMasked;
    // The state before any key. It can be false in a row that ends with 1: "alice" without a
    // password starts with OK disabled, and typing "pw1" enables it.
    bool ExpectedOkAtStart;
    QString ExpectedFocus;
  };
  const QString lText = QStringLiteral("InputQueryText");
  const QString lPassword = QStringLiteral("InputQueryPassword");
  const QString lCheckBox = QStringLiteral("InputQueryCheckBox");
  // Listed in window order; the comparison fails if two fields change places.
  const QStringList lCertificateFields{QStringLiteral("InputQueryAccount"),
                                       QStringLiteral("InputQueryNamedLogin"),
                                       lText,
                                       QStringLiteral("InputQueryBrowse"),
                                       lPassword,
                                       lCheckBox};
  const TCase cCases[] = {
      {"credentials: a given user leaves the password to type",
       TypedKeys(QStringLiteral("pw1")) << TKeyPress{Qt::Key_Return},
       [] {
         // With a user given, the focus starts in the empty password field, so the typed keys land
         // there without a Tab.
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("alice"), QString());
         const bool lOk = TInputQuery::Credentials(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 alice|pw1|0"),
       {lText, lPassword, lCheckBox},
       {lPassword},
       false,
       lPassword},
      {"credentials: a certificate user needs no password",
       {{Qt::Key_Return}},
       [] {
         // The "certificate:" prefix stands in for the password, so OK is enabled at once and
         // Enter alone answers.
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("certificate:/keys/a.pfx"), QString());
         const bool lOk = TInputQuery::Credentials(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 certificate:/keys/a.pfx||0"),
       {lText, lPassword, lCheckBox},
       {lPassword},
       true,
       lPassword},
      // "certificate:" is compared with its case: Enter does nothing, Esc cancels.
      {"credentials: another user without password cannot answer OK",
       {{Qt::Key_Return}},
       [] {
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("Certificate:/keys/a.pfx"), QString());
         const bool lOk = TInputQuery::Credentials(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("0 Certificate:/keys/a.pfx||0"),
       {lText, lPassword, lCheckBox},
       {lPassword},
       false,
       lPassword},
      {"credentials: no user, nothing to answer until one is typed",
       TypedKeys(QStringLiteral("bob")) << TKeyPress{Qt::Key_Return},
       [] {
         // Here the user is missing, so the focus starts in the user field. "bob" goes there and
         // the password handed in comes back unchanged.
         TInputQuerySettings lSettings = SignInSettings(QString(), QStringLiteral("given"));
         const bool lOk = TInputQuery::Credentials(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 bob|given|0"),
       {lText, lPassword, lCheckBox},
       {lPassword},
       false,
       lText},
      {"credentials: the save box ticked",
       {cToggleSignInCheckBox, {Qt::Key_Return}},
       [] {
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("alice"), QStringLiteral("old"));
         const bool lOk = TInputQuery::Credentials(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 alice|old|1"),
       {lText, lPassword, lCheckBox},
       {lPassword},
       true,
       lPassword},
      // Without a persist prompt there is no box, and Persist stays as it was.
      {"credentials: no save box",
       {{Qt::Key_Return}},
       [] {
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("alice"), QStringLiteral("old"));
         lSettings.PersistPrompt.clear();
         lSettings.Persist = true;
         const bool lOk = TInputQuery::Credentials(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 alice|old|1"),
       {lText, lPassword},
       {lPassword},
       true,
       lPassword},
      {"certificate: the account",
       {{Qt::Key_Return}},
       [] {
         // The account is chosen when the window opens. Accepting it replaces the given user "zed"
         // with the fixed text "auth:MSAL" and leaves the password empty.
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("zed"), QString());
         const bool lOk = TInputQuery::Certificate(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 auth:MSAL||0"),
       lCertificateFields,
       {lPassword},
       true,
       QStringLiteral("InputQueryAccount")},
      {"certificate: a certificate file with its password, saved",
       QList<TKeyPress>{cChooseNamedLogin}
           << KeysInto({{Qt::Key_A}, {Qt::Key_Period}, {Qt::Key_P}, {Qt::Key_F}, {Qt::Key_X}}, lText)
           << KeysInto(TypedKeys(QStringLiteral("pw4")), lPassword) << cToggleSignInCheckBox
           << TKeyPress{Qt::Key_Return},
       [] {
         // The query puts "certificate:" before a file name: "a.pfx" comes back as
         // "certificate:a.pfx", the form that Credentials accepts without a password.
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("zed"), QString());
         const bool lOk = TInputQuery::Certificate(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 certificate:a.pfx|pw4|1"),
       lCertificateFields,
       {lPassword},
       true,
       QStringLiteral("InputQueryAccount")},
      {"certificate: a user name",
       QList<TKeyPress>{cChooseNamedLogin} << KeysInto(TypedKeys(QStringLiteral("eve")), lText)
                                           << TKeyPress{Qt::Key_Return},
       [] {
         // "eve" is taken as a user name and comes back without the prefix. The named login can be
         // accepted with an empty password.
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("zed"), QString());
         const bool lOk = TInputQuery::Certificate(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("1 eve||0"),
       lCertificateFields,
       {lPassword},
       true,
       QStringLiteral("InputQueryAccount")},
      // The named login without a path: Enter does nothing, Esc cancels.
      {"certificate: the named login needs a path",
       {cChooseNamedLogin, {Qt::Key_Return}},
       [] {
         // OK is enabled at the start only because the account is chosen then. Switching to the
         // named login with an empty path disables it, and the cancelled query leaves "zed" in the
         // record.
         TInputQuerySettings lSettings = SignInSettings(QStringLiteral("zed"), QString());
         const bool lOk = TInputQuery::Certificate(lSettings);
         return DescribeCredentials(lOk, lSettings);
       },
       QStringLiteral("0 zed||0"),
       lCertificateFields,
       {lPassword},
       true,
       QStringLiteral("InputQueryAccount")},
      {"three strings with the check box",
       TypedKeys(QStringLiteral("host")) << TKeyPress{Qt::Key_Tab} << TypedKeys(QStringLiteral("share"))
                                         << TKeyPress{Qt::Key_Tab} << TypedKeys(QStringLiteral("pw2"))
                                         << cToggleSignInCheckBox << TKeyPress{Qt::Key_Return},
       [] {
         // All three values start empty, and OK is enabled all the same: unlike Credentials, this
         // query demands no text. The Tabs in the row's keys also check that the focus moves
         // through the fields in order.
         TQuery3StringsSettings lSettings;
         lSettings.Caption = QStringLiteral("Connect");
         lSettings.Prompt1 = QStringLiteral("Server:");
         lSettings.Prompt2 = QStringLiteral("Share:");
         lSettings.Prompt3 = QStringLiteral("Password:");
         lSettings.CheckBoxPrompt = QStringLiteral("Remember");
         const bool lOk = TInputQuery::Query3Strings(lSettings);
         return QStringLiteral("%1 %2|%3|%4|%5")
             .arg(lOk)
             .arg(lSettings.Value1, lSettings.Value2, lSettings.Value3)
             .arg(lSettings.CheckBoxChecked);
       },
       QStringLiteral("1 host|share|pw2|1"),
       {lText, QStringLiteral("InputQuerySecondText"), lPassword, lCheckBox},
       {lPassword},
       true,
       lText},
      {"three strings, Esc leaves the values",
       TypedKeys(QStringLiteral("x")) << TKeyPress{Qt::Key_Escape},
       [] {
         // This overload takes no check box prompt, so no box is among the expected fields. The
         // typed "x" changes only the window's field; after Esc the caller's three strings are
         // still a, b and c.
         QString lValue1 = QStringLiteral("a");
         QString lValue2 = QStringLiteral("b");
         QString lValue3 = QStringLiteral("c");
         const bool lOk =
             TInputQuery::Query3Strings(QStringLiteral("Connect"), QStringLiteral("Server:"), QStringLiteral("Share:"),
                                        QStringLiteral("Password:"), u'*', lValue1, lValue2, lValue3);
         return QStringLiteral("%1 %2|%3|%4").arg(lOk).arg(lValue1, lValue2, lValue3);
       },
       QStringLiteral("0 a|b|c"),
       {lText, QStringLiteral("InputQuerySecondText"), lPassword},
       {lPassword},
       true,
       lText},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TShownSignIn lShown;
    // A window still open after the keys (OK refused) is closed with Esc.
    const auto lAnswerer = AnswerNextModalWindow(QList<TKeyPress>(lCase.Keys) << TKeyPress{Qt::Key_Escape},
                                                 [&lShown](QWidget* pWindow) { RecordShownSignIn(pWindow, lShown); });
    // Has to come first: the recorder fills lShown while the query is open, and the checks below
    // read it.
    EXPECT_EQ(lCase.Ask(), lCase.ExpectedAnswer);
    EXPECT_EQ(lShown.Fields, lCase.ExpectedFields);
    EXPECT_EQ(lShown.MaskedFields, lCase.ExpectedMasked);
    EXPECT_EQ(lShown.OkEnabled, lCase.ExpectedOkAtStart);
    EXPECT_EQ(lShown.FocusedField, lCase.ExpectedFocus);
    // Each query has to give up its modal level when it closes, whether accepted or cancelled;
    // otherwise the next row would start inside a leftover one.
    EXPECT_EQ(TDialog::ModalLevel(), 0);
  }
}

// The certificate sign-in's user fields count only for the named login: disabled with the
// account; OK follows the path field once one of them is typed in.
TEST_F(InputQuerySignInTest, CertificateFieldsFollowTheChosenLogin)
{
  // The window is built directly and never shown, so every state can be checked between two
  // clicks, which a blocking query would not allow.
  TInputQueryRequest lRequest;
  lRequest.Kind = TInputQueryKind::Certificate;
  lRequest.Prompt = QStringLiteral("&Username");
  lRequest.PasswordPrompt = QStringLiteral("&Password");
  TInputQueryWindow lWindow(lRequest);
  auto* lNamed = lWindow.findChild<QRadioButton*>(QStringLiteral("InputQueryNamedLogin"));
  auto* lAccount = lWindow.findChild<QRadioButton*>(QStringLiteral("InputQueryAccount"));
  auto* lPath = lWindow.findChild<QLineEdit*>(QStringLiteral("InputQueryText"));
  auto* lPassword = lWindow.findChild<QLineEdit*>(QStringLiteral("InputQueryPassword"));
  const auto* lOk = lWindow.findChild<QPushButton*>(QStringLiteral("InputQueryOk"));
  // findChild gives null when name or type does not match; stopping here keeps the lines below
  // from using a null pointer.
  ASSERT_TRUE(lNamed && lAccount && lPath && lPassword && lOk);
  EXPECT_FALSE(lPath->isEnabled());
  EXPECT_FALSE(lPassword->isEnabled());
  // The account needs no further entry, so OK is available although the path is empty.
  EXPECT_TRUE(lOk->isEnabled());
  lNamed->click();
  EXPECT_TRUE(lPath->isEnabled());
  EXPECT_TRUE(lPassword->isEnabled());
  // Choosing the named login looks at the path at once, before anything is typed.
  EXPECT_FALSE(lOk->isEnabled());
  QTest::keyClicks(lPath, QStringLiteral("b.pfx"));
  EXPECT_TRUE(lOk->isEnabled());
  lPath->clear();
  EXPECT_FALSE(lOk->isEnabled());
  lAccount->click();
  EXPECT_FALSE(lPath->isEnabled());
  // Going back to the account enables OK again, though the path is still empty.
  EXPECT_TRUE(lOk->isEnabled());
  // Typing only looks at the path, whichever login is chosen.
  lPassword->setText(QStringLiteral("x"));
  EXPECT_FALSE(lOk->isEnabled());
}

// The additional text shows above the fields; the record's defaults name the fields.
TEST_F(InputQuerySignInTest, CredentialsShowTheAdditionalTextAndTheDefaultPrompts)
{
  TShownSignIn lShown;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&lShown](QWidget* pWindow) {
    RecordShownSignIn(pWindow, lShown);
    EXPECT_EQ(pWindow->windowTitle(), QStringLiteral("Sign in"));
  });
  TInputQuerySettings lSettings = SignInSettings(QString(), QString());
  EXPECT_FALSE(TInputQuery::Credentials(lSettings));
  // The whole list is compared, so an additional label would fail too. The save box's text is
  // missing because a check box carries its own text and is not a QLabel.
  EXPECT_EQ(lShown.Prompts, (QStringList{QStringLiteral("The share asks for a login."), QStringLiteral("&Username"),
                                         QStringLiteral("&Password")}));
  // An empty caption is replaced when the record is created, not when the window opens.
  EXPECT_EQ(TInputQuerySettings::Create(QString(), QString()).Caption, TPath::ApplicationTitle());
}

// Credentials from a worker are shown on the main thread and the whole record comes back;
// Query3Strings refuses another thread.
TEST_F(InputQuerySignInTest, WorkerThreadsCredentialsRunOnTheMainThread)
{
  // Prepared on the main thread before the worker starts, so it is ready whenever the worker's
  // window appears.
  const auto lAnswerer =
      AnswerNextModalWindow(TypedKeys(QStringLiteral("pw3")) << TKeyPress{Qt::Key_Return} << TKeyPress{Qt::Key_Escape});
  QEventLoop lLoop;
  TInputQuerySettings lSettings = SignInSettings(QStringLiteral("carol"), QString());
  bool lOk = false;
  bool lThreeStringsRefused = false;
  // The lambda works on this function's locals by reference; they stay valid because the thread is
  // joined before the function ends.
  std::thread lWorker([&] {
    TQuery3StringsSettings lThree;
    try {
      // The refusal opens no window, so the prepared keys are still there for the Credentials call
      // that follows.
      TInputQuery::Query3Strings(lThree);
    } catch (const EInvalidOperation&) {
      lThreeStringsRefused = true;
    }
    lOk = TInputQuery::Credentials(lSettings);
    // Quitting is queued rather than called directly, so it runs inside the loop on the main
    // thread. A quit that came before exec would have no effect.
    QueueOnMainThread([&lLoop] { lLoop.quit(); });
  });
  // The loop has to run before the join: the worker waits for the main thread to show the window,
  // and joining first would leave both waiting for each other.
  lLoop.exec();
  lWorker.join();
  EXPECT_TRUE(lThreeStringsRefused);
  EXPECT_TRUE(lOk);
  EXPECT_EQ(lSettings.Password, QStringLiteral("pw3"));
}

// A typed secret comes back to the caller and nowhere else: not into a log (a windowless
// query names only its caption and prompt) and not into the settings' recent lists.
TEST_F(InputQuerySignInTest, SecretsReachNoLogAndNoRecentList)
{
  const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  const Ref<TMessageLineRecorder> lLog = Make<TMessageLineRecorder>();
  // Registered before the first query, so the lines of the windowed and the windowless queries are
  // all recorded.
  TMessageManager::Enregister(lLog);
  const QString lSecret = QStringLiteral("hunter7");
  {
    // Each query has its own block, so one answerer is gone before the next is set up.
    const auto lAnswerer = AnswerNextModalWindow(TypedKeys(lSecret) << TKeyPress{Qt::Key_Return});
    TInputQuerySettings lCredentials = SignInSettings(QStringLiteral("dave"), QString());
    ASSERT_TRUE(TInputQuery::Credentials(lCredentials));
    EXPECT_EQ(lCredentials.Password, lSecret);
  }
  {
    // Server and share are already filled in; two Tabs pass them and reach the password field.
    const auto lAnswerer = AnswerNextModalWindow(QList<TKeyPress>{{Qt::Key_Tab}, {Qt::Key_Tab}}
                                                 << TypedKeys(lSecret) << TKeyPress{Qt::Key_Return});
    QString lServer = QStringLiteral("nas");
    QString lShare = QStringLiteral("media");
    QString lPassword;
    ASSERT_TRUE(TInputQuery::Query3Strings(QStringLiteral("Connect"), QStringLiteral("Server:"),
                                           QStringLiteral("Share:"), QStringLiteral("Password:"), u'*', lServer, lShare,
                                           lPassword));
    EXPECT_EQ(lPassword, lSecret);
  }
  {
    // The named login comes first to enable the fields, then user and secret are sent to their
    // fields by name, so no Tab is needed.
    const auto lAnswerer =
        AnswerNextModalWindow(QList<TKeyPress>{cChooseNamedLogin}
                              << KeysInto(TypedKeys(QStringLiteral("dave")), QStringLiteral("InputQueryText"))
                              << KeysInto(TypedKeys(lSecret), QStringLiteral("InputQueryPassword"))
                              << TKeyPress{Qt::Key_Return} << TKeyPress{Qt::Key_Escape});
    TInputQuerySettings lCertificate = SignInSettings(QString(), QString());
    ASSERT_TRUE(TInputQuery::Certificate(lCertificate));
    EXPECT_EQ(lCertificate.Password, lSecret);
  }
  // From here the queries open no window and return false. The records already hold the secret, so
  // a log line that printed more than caption and prompt would be caught.
  TRunMode::SetUnattended(true);
  TInputQuerySettings lGiven = SignInSettings(QStringLiteral("dave"), lSecret);
  EXPECT_FALSE(TInputQuery::Credentials(lGiven));
  EXPECT_FALSE(TInputQuery::Certificate(lGiven));
  // A query refused in this mode must leave the caller's record alone, the password included.
  EXPECT_EQ(lGiven.Password, lSecret);
  TQuery3StringsSettings lThree;
  lThree.Value3 = lSecret;
  EXPECT_FALSE(TInputQuery::Query3Strings(lThree));
  // The mode is set through a static function and does not end with this test's locals, so it is
  // put back here.
  TRunMode::SetUnattended(false);

  TMessageManager::Deregister(lLog);
  // An empty log would let the loop below pass without checking a single line.
  EXPECT_FALSE(lLog->Lines.isEmpty()); // the windowless queries were logged
  for (const QString& lLine : lLog->Lines)
    EXPECT_FALSE(lLine.contains(lSecret)) << lLine.toStdString();
  // Writes the settings object as XML text and searches all of it, so the secret is found under
  // whatever name it might be stored. The check for an empty text keeps the search from passing on
  // nothing.
  const QString lStored = TQivGlobalOptions::WriteObjectToXMLString(lSettings.get());
  EXPECT_FALSE(lStored.isEmpty());
  EXPECT_FALSE(lStored.contains(lSecret));
}
