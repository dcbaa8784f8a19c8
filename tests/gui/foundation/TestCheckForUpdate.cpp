// The update check against an HTTP peer on 127.0.0.1 (python3 -m http.server over a folder
// of the test that holds the service's answer): a newer and the current version, malformed
// answers and answers with a document type as clear errors, an answer over 64 KiB refused,
// nothing sent while the check is off (no service address, NOGUI, RESTRICTED), plain http
// refused beyond this machine, and the offer's buttons lead to the product page. The
// command's background check runs on short times of the test's own.
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/time/Qiv.DateTime.h"
#include "gui/foundation/Qiv.UI.CheckForUpdate.h"
#include "gui/foundation/Qiv.UI.CheckForUpdateAction.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "platform/Platform.FileNames.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.GlobalOptions.h"
#include "tests/gui/foundation/HttpServerPeer.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A dialog host that records the task dialogs and pages instead of showing them, and answers
// with a given button and check-box state.
class TRecordingDialogHost : public TInterfacedObject,
                             public virtual IQivDialogHost,
                             public virtual IQivTaskDialogHost,
                             public virtual IQivWebPageHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString&) override { Titles.append(pTitle); }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Titles.append(pProperties.Title);
    Texts.append(pProperties.Text);
    QStringList lCaptions;
    for (const TQivDialogCustomButton& lButton : pProperties.CommandButtons)
      lCaptions.append(lButton.Caption);
    Buttons.append(lCaptions);
    Verifications.append(pProperties.VerificationText);
    if (pProperties.VerificationChecked)
      *pProperties.VerificationChecked = VerificationAnswer;
    return Answer;
  }
  void OpenWebPage(const QString& pUrl) override { Pages.append(pUrl); }

  int Answer = 2;
  bool VerificationAnswer = true;
  QStringList Titles, Texts, Verifications, Pages;
  QList<QStringList> Buttons;
};

class CheckForUpdateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (const std::string lReason = THttpServerPeer::UnavailableReason(); !lReason.empty())
      GTEST_SKIP() << lReason;
    ASSERT_TRUE(fFolder.isValid());
    ASSERT_TRUE(QDir(fFolder.path()).mkpath(QStringLiteral("functions")));
    fServer = std::make_unique<THttpServerPeer>(fFolder.path());
    ASSERT_GT(fServer->Port(), 0);
    fSettings = Make<TGlobalOptions>();
    ASSERT_EQ(TQivGlobalOptions::Instance(), fSettings.get());
    // The settings a test before this one wrote are read back: each test starts from the
    // defaults (those of a new settings object).
    fSettings->CheckForUpdateOptions()->Reset();
    fHost = Make<TRecordingDialogHost>();
    TDialog::SetHost(nullptr);
    TDialog::SetHost(fHost);
  }
  void TearDown() override
  {
    TDialog::SetHost(nullptr);
    fSettings = nullptr;
    fServer.reset();
  }

  void SetAnswer(const QByteArray& pAnswer)
  {
    QFile lFile(fFolder.path() + QStringLiteral("/functions/getCurrentVersion.php"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(lFile.write(pAnswer), pAnswer.size());
  }
  void TurnOn() { fSettings->CheckForUpdateOptions()->SetUpdateServiceURL(fServer->BaseUrl() + QLatin1Char('/')); }

  // The running version as the service writes it: major "." minor and revision digits.
  static QByteArray RunningVersionText()
  {
    const TVersion lVersion = TVersion::ProductVersion();
    return QStringLiteral("%1.%2%3").arg(lVersion.fMajor).arg(lVersion.fMinor).arg(lVersion.fRevision).toUtf8();
  }

  QTemporaryDir fFolder;
  std::unique_ptr<THttpServerPeer> fServer;
  Ref<TGlobalOptions> fSettings;
  Ref<TRecordingDialogHost> fHost;
};

} // namespace

// What the service answers and what the check makes of it: the outcome, the dialog of an
// interactive check, and the online version stored in the settings.
TEST_F(CheckForUpdateTest, AnswersOfTheService)
{
  struct TCase
  {
    const char* Name;
    QByteArray Answer;
    TUpdateCheckOutcome Outcome;
    QString Title;
    QString TextStart;
    double Stored;
  };
  const QByteArray lPadding(70 * 1024, 'x');
  const TCase cCases[] = {
      {"newer", "<update><version>99.12</version><minOS>9200</minOS></update>", TUpdateCheckOutcome::Newer,
       QStringLiteral("Update Available"), QStringLiteral("A newer version (V99.1.2) of "), 99.12},
      {"names in any case, the first counts", "<X><VERSION>99.34</VERSION><version>1.00</version></X>",
       TUpdateCheckOutcome::Newer, QStringLiteral("Update Available"), QStringLiteral("A newer version (V99.3.4) of "),
       99.34},
      {"current", "<update><version>" + RunningVersionText() + "</version></update>", TUpdateCheckOutcome::Current,
       QStringLiteral("Your version is up to date"), QStringLiteral("There are no updates available."),
       TVersion::ProductVersion().ToFloat()},
      {"malformed", "<update><version>99.12</version", TUpdateCheckOutcome::Failed,
       QStringLiteral("Error while performing \"Check for Update\""),
       QStringLiteral("Unable to connect to the server."), -1.0},
      {"no version", "<update><build>7</build></update>", TUpdateCheckOutcome::Failed,
       QStringLiteral("Error while performing \"Check for Update\""),
       QStringLiteral("Unable to connect to the server."), -1.0},
      {"document type with an entity",
       "<!DOCTYPE update [<!ENTITY v \"99.12\">]><update><version>&v;</version></update>", TUpdateCheckOutcome::Failed,
       QStringLiteral("Error while performing \"Check for Update\""),
       QStringLiteral("Error while performing \"Check for Update\"."), -1.0},
      {"over 64 KiB", "<update><version>99.12</version><pad>" + lPadding + "</pad></update>",
       TUpdateCheckOutcome::Failed, QStringLiteral("Error while performing \"Check for Update\""),
       QStringLiteral("The answer of the update service is larger than 64 KiB."), -1.0},
  };
  TurnOn();
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    SetAnswer(lCase.Answer);
    fSettings->CheckForUpdateOptions()->SetLatestOnlineVersion(-1.0);
    fHost->Titles.clear();
    fHost->Texts.clear();
    const TUpdateCheckResult lResult = TCheckForUpdate::CheckInteractively();
    EXPECT_EQ(lResult.Outcome, lCase.Outcome);
    ASSERT_EQ(fHost->Titles.size(), 1);
    EXPECT_EQ(fHost->Titles.first(), lCase.Title);
    EXPECT_TRUE(fHost->Texts.first().startsWith(lCase.TextStart)) << fHost->Texts.first().toStdString();
    EXPECT_DOUBLE_EQ(fSettings->CheckForUpdateOptions()->LatestOnlineVersion(), lCase.Stored);
  }
  EXPECT_EQ(fServer->Requests().size(), static_cast<qsizetype>(std::size(cCases)));
  EXPECT_TRUE(fServer->Requests().first().startsWith(
      QStringLiteral("GET /functions/getCurrentVersion.php?article=%1&full=1&version=1 ")
          .arg(TProductInfo::ArticleNumber())));
}

// While the check is off nothing reaches the service: no address (the default), a run
// without a user interface, the switch RESTRICTED; background checks also not when the user
// turned them off. The request made afterwards shows that the peer logs what it gets.
TEST_F(CheckForUpdateTest, NothingIsSentWhileOff)
{
  SetAnswer("<update><version>99.12</version></update>");
  EXPECT_TRUE(fSettings->CheckForUpdateOptions()->UpdateServiceURL().isEmpty());
  EXPECT_EQ(TCheckForUpdate::QueryCurrentVersion().Outcome, TUpdateCheckOutcome::Off);
  EXPECT_EQ(TCheckForUpdate::RunAutomaticCheck().Outcome, TUpdateCheckOutcome::Off);

  TurnOn();
  fSettings->SetNOGUI(true);
  EXPECT_EQ(TCheckForUpdate::QueryCurrentVersion().Outcome, TUpdateCheckOutcome::Off);
  EXPECT_FALSE(TCheckForUpdate::IsAutomaticCheckDue());
  fSettings->SetNOGUI(false);

  // The arguments as they were, and with the switch.
  QList<QByteArray> lArguments;
  for (const QString& lArgument : ProgramArguments())
    lArguments.append(lArgument.toUtf8());
  if (lArguments.isEmpty())
    lArguments.append("test_ui");
  std::vector<const char*> lPlain;
  for (const QByteArray& lArgument : lArguments)
    lPlain.push_back(lArgument.constData());
  std::vector<const char*> lRestricted = lPlain;
  lRestricted.push_back("/RESTRICTED");
  SetProgramArguments(static_cast<int>(lRestricted.size()), lRestricted.data());
  const TUpdateCheckOutcome lRestrictedOutcome = TCheckForUpdate::QueryCurrentVersion().Outcome;
  const bool lRestrictedDue = TCheckForUpdate::IsAutomaticCheckDue();
  SetProgramArguments(static_cast<int>(lPlain.size()), lPlain.data());
  EXPECT_EQ(lRestrictedOutcome, TUpdateCheckOutcome::Off);
  EXPECT_FALSE(lRestrictedDue);

  fSettings->CheckForUpdateOptions()->SetCheckForUpdatesAutomatically(false);
  EXPECT_EQ(TCheckForUpdate::RunAutomaticCheck().Outcome, TUpdateCheckOutcome::Off);
  fSettings->CheckForUpdateOptions()->SetCheckForUpdatesAutomatically(true);
  EXPECT_TRUE(TCheckForUpdate::IsAutomaticCheckDue());

  EXPECT_TRUE(fServer->Requests().isEmpty());
  EXPECT_EQ(TCheckForUpdate::QueryCurrentVersion().Outcome, TUpdateCheckOutcome::Newer);
  EXPECT_EQ(fServer->Requests().size(), 1);
}

// A background check asks once per interval and records when it did; a manual check does
// not move that time.
TEST_F(CheckForUpdateTest, TheAutomaticCheckAsksOncePerInterval)
{
  TurnOn();
  SetAnswer("<update><version>99.12</version></update>");
  TCheckForUpdateOptions* lOptions = fSettings->CheckForUpdateOptions();
  EXPECT_EQ(TCheckForUpdate::QueryCurrentVersion().Outcome, TUpdateCheckOutcome::Newer);
  EXPECT_EQ(lOptions->LastAutomaticCheckForUpdate(), 0.0);
  const TDateTime lBefore = Now();
  const TUpdateCheckResult lFirst = TCheckForUpdate::RunAutomaticCheck();
  EXPECT_EQ(lFirst.Outcome, TUpdateCheckOutcome::Newer);
  EXPECT_EQ(lFirst.NewVersion, QStringLiteral("99.1.2"));
  EXPECT_GE(lOptions->LastAutomaticCheckForUpdate(), lBefore);
  EXPECT_EQ(TCheckForUpdate::RunAutomaticCheck().Outcome, TUpdateCheckOutcome::Off);
  EXPECT_EQ(fServer->Requests().size(), 2);
  // Eight days later the next one is due.
  lOptions->SetLastAutomaticCheckForUpdate(Now() - (TCheckForUpdate::cAutomaticCheckInterval + 1));
  EXPECT_EQ(TCheckForUpdate::RunAutomaticCheck().Outcome, TUpdateCheckOutcome::Newer);
  EXPECT_EQ(fServer->Requests().size(), 3);
}

// Addresses the check refuses before anything is sent.
TEST_F(CheckForUpdateTest, PlainHttpOnlyToThisMachine)
{
  struct TCase
  {
    const char* Url;
    const char* Why;
  };
  const TCase cRefused[] = {
      {"http://192.0.2.1/functions/getCurrentVersion.php", "plain http, which is allowed only to this machine"},
      {"http://example.invalid/functions/getCurrentVersion.php", "plain http, which is allowed only to this machine"},
      {"ftp://127.0.0.1/functions/getCurrentVersion.php", "is no http or https address"},
      {"http://user:secret@127.0.0.1/functions/getCurrentVersion.php", "must not hold a user name or password"},
  };
  for (const TCase& lCase : cRefused) {
    SCOPED_TRACE(lCase.Url);
    QString lError;
    try {
      TCheckForUpdate::Fetch(QString::fromLatin1(lCase.Url));
    } catch (const Exception& lException) {
      lError = lException.Message();
    }
    EXPECT_TRUE(lError.contains(QLatin1String(lCase.Why))) << lError.toStdString();
    EXPECT_FALSE(lError.contains(QLatin1String("secret")));
  }
  EXPECT_TRUE(fServer->Requests().isEmpty());
  SetAnswer("<update><version>1.00</version></update>");
  for (const QString& lHost : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")})
    EXPECT_EQ(TCheckForUpdate::Fetch(
                  QStringLiteral("http://%1:%2/functions/getCurrentVersion.php").arg(lHost).arg(fServer->Port())),
              QByteArray("<update><version>1.00</version></update>"));
}

// https checks the certificate: a server whose certificate nobody vouches for gets no
// request.
TEST_F(CheckForUpdateTest, TlsChecksTheCertificate)
{
  const QString lCertificates = fFolder.path() + QStringLiteral("/tls");
  ASSERT_TRUE(QDir().mkpath(lCertificates));
  ASSERT_FIXTURE(MakeLoopbackCertificate(lCertificates));
  SetAnswer("<update><version>99.12</version></update>");
  THttpServerPeer lTlsServer(fFolder.path(), lCertificates + QStringLiteral("/cert.pem"),
                             lCertificates + QStringLiteral("/key.pem"));
  ASSERT_GT(lTlsServer.Port(), 0);
  QString lError;
  try {
    TCheckForUpdate::Fetch(lTlsServer.TlsBaseUrl() + QStringLiteral("/functions/getCurrentVersion.php"));
  } catch (const Exception& lException) {
    lError = lException.Message();
  }
  EXPECT_TRUE(lError.contains(QLatin1String("certificate"))) << lError.toStdString();
  EXPECT_TRUE(lTlsServer.Requests().isEmpty());
}

// The offer's "Go to website" opens the product page (the package manager installs), "Show
// Changes" the changes page; the cleared box turns regular checks off.
TEST_F(CheckForUpdateTest, TheOfferLeadsToTheProductPage)
{
  TurnOn();
  SetAnswer("<update><version>99.12</version></update>");
  fHost->Answer = TCheckForUpdate::cButtonGoToWebsite;
  fHost->VerificationAnswer = false;
  EXPECT_EQ(TCheckForUpdate::CheckInteractively().Outcome, TUpdateCheckOutcome::Newer);
  ASSERT_EQ(fHost->Buttons.size(), 1);
  EXPECT_EQ(fHost->Buttons.first(),
            (QStringList{QStringLiteral("&Go to website"), QStringLiteral("Show &Changes"), QStringLiteral("Cancel")}));
  EXPECT_EQ(fHost->Verifications.first(), QStringLiteral("&Check for updates regularly"));
  EXPECT_EQ(fHost->Pages, QStringList{TProductInfo::ProductPage()});
  EXPECT_FALSE(fSettings->CheckForUpdateOptions()->CheckForUpdatesAutomatically());

  fHost->Answer = TCheckForUpdate::cButtonShowChanges;
  fHost->VerificationAnswer = true;
  SetAnswer("<update><version>" + RunningVersionText() + "</version></update>");
  // The offer also for the current version (Ctrl held on the action).
  EXPECT_EQ(TCheckForUpdate::CheckInteractively(true).Outcome, TUpdateCheckOutcome::Current);
  EXPECT_EQ(fHost->Titles.last(), QStringLiteral("Update Available"));
  EXPECT_EQ(fHost->Pages.last(), TProductInfo::ProductPage() + QStringLiteral("/changes.shtml"));
  EXPECT_TRUE(fSettings->CheckForUpdateOptions()->CheckForUpdatesAutomatically());
}

// The background check: after its start delay it waits for the main window (woken by the
// window's show), asks the service once when a check is due, and offers a newer version;
// in every other case nothing is sent and no dialog shows.
TEST_F(CheckForUpdateTest, TheBackgroundCheckAsksOnceTheMainWindowIsReady)
{
  SetAnswer("<update><version>99.12</version></update>");
  struct TCase
  {
    const char* Name;
    bool On;
    bool Deactivated;
    bool CheckedYesterday;
    bool NoGui;
    bool MainWindowShown; // when the check starts
    bool MainWindowLater; // shown while the check waits
    TUpdateCheckOutcome Outcome;
  };
  const TCase lCases[] = {
      {"due", true, false, false, false, true, false, TUpdateCheckOutcome::Newer},
      {"window shown later", true, false, false, false, false, true, TUpdateCheckOutcome::Newer},
      {"window never shown", true, false, false, false, false, false, TUpdateCheckOutcome::Off},
      {"off", false, false, false, false, true, false, TUpdateCheckOutcome::Off},
      {"deactivated by the user", true, true, false, false, true, false, TUpdateCheckOutcome::Off},
      {"checked yesterday", true, false, true, false, true, false, TUpdateCheckOutcome::Off},
      {"no user interface", true, false, false, true, true, false, TUpdateCheckOutcome::Off},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TCheckForUpdateOptions* lOptions = fSettings->CheckForUpdateOptions();
    lOptions->Reset();
    if (lCase.On)
      TurnOn();
    lOptions->SetCheckForUpdatesAutomatically(!lCase.Deactivated);
    if (lCase.CheckedYesterday)
      lOptions->SetLastAutomaticCheckForUpdate(Now() - 1);
    fSettings->SetNOGUI(lCase.NoGui);
    const qsizetype lRequestsBefore = fServer->Requests().size();
    fHost->Titles.clear();

    TQIVForm lMain;
    lMain.SetPreserveFormSettings(false);
    TQIVForm::SetMainForm(&lMain);
    if (lCase.MainWindowShown)
      lMain.show();
    TCheckForUpdateAction lAction(nullptr, {5, 300, 5});
    EXPECT_TRUE(lAction.AutomaticCheckPending());
    QList<TUpdateCheckOutcome> lEnded;
    QObject::connect(&lAction, &TCheckForUpdateAction::AutomaticCheckEnded,
                     [&lEnded](TUpdateCheckOutcome pOutcome) { lEnded.append(pOutcome); });
    QSignalSpy lSpy(&lAction, &TCheckForUpdateAction::AutomaticCheckEnded);
    if (lCase.MainWindowLater)
      QTimer::singleShot(50, &lMain, [&lMain] { lMain.show(); });
    EXPECT_TRUE(lSpy.wait(10000));
    fSettings->SetNOGUI(false);
    TQIVForm::SetMainForm(nullptr);

    EXPECT_EQ(lEnded, QList<TUpdateCheckOutcome>{lCase.Outcome});
    EXPECT_FALSE(lAction.AutomaticCheckPending());
    const bool lAsked = lCase.Outcome == TUpdateCheckOutcome::Newer;
    EXPECT_EQ(fServer->Requests().size() - lRequestsBefore, lAsked ? 1 : 0);
    EXPECT_EQ(fHost->Titles, lAsked ? QStringList{QStringLiteral("Update Available")} : QStringList());
  }
}

// Executing the command checks at once, interactively, and ends the pending background
// check; turning AutomaticCheck off ends it too, and on again schedules it.
TEST_F(CheckForUpdateTest, TheCommandChecksAtOnceAndEndsTheBackgroundCheck)
{
  TurnOn();
  SetAnswer("<update><version>99.12</version></update>");
  TCheckForUpdateAction lAction;
  EXPECT_EQ(lAction.text(), QStringLiteral("Check for &Update..."));
  EXPECT_FALSE(lAction.DisableIfNoHandler());
  EXPECT_TRUE(lAction.AutomaticCheckPending());
  lAction.trigger();
  EXPECT_FALSE(lAction.AutomaticCheckPending());
  EXPECT_EQ(fServer->Requests().size(), 1);
  EXPECT_EQ(fHost->Titles, QStringList{QStringLiteral("Update Available")});
  // A manual check does not count as the background one.
  EXPECT_EQ(fSettings->CheckForUpdateOptions()->LastAutomaticCheckForUpdate(), 0.0);

  lAction.SetAutomaticCheck(false);
  lAction.SetAutomaticCheck(true);
  EXPECT_TRUE(lAction.AutomaticCheckPending());
  lAction.SetAutomaticCheck(false);
  EXPECT_FALSE(lAction.AutomaticCheckPending());

  // The user's choice is the settings' regular-check value, negated.
  lAction.SetAutoCheckDeactivatedByUser(true);
  EXPECT_FALSE(fSettings->CheckForUpdateOptions()->CheckForUpdatesAutomatically());
  EXPECT_TRUE(lAction.AutoCheckDeactivatedByUser());
}
