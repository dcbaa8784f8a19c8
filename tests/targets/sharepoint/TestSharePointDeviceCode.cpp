// The SharePoint target's device-code sign-in (the login "auth:MSAL" without a refresh token)
// against the fake site's identity endpoints: the code and its address shown (on standard
// error without windows), the token endpoint asked until the code is entered, the refresh
// token kept in the store of logins (never in clear in a file) and used by the next sign-in
// without a code; a cancel from the prompt ends an hour-long wait at once.
#include "core/logging/Qiv.Debug.h"
#include "targets/remote/Qiv.RemoteStorage.DeviceCode.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "tests/targets/sharepoint/SharePointTestPeer.h"

#include <QDirIterator>
#include <thread>

namespace {

class SharePointDeviceCodeTest : public SharePointPeerTest
{
protected:
  void SetUp() override
  {
    SharePointPeerTest::SetUp();
    // The logins the tests before kept for this run (on 127.0.0.1 too) are not this test's.
    TUserLoginHelper::GetTempLogins()->Clear();
  }
  // Starts a new fake (the one before is stopped).
  void StartDeviceFake(const QStringList& pOptions)
  {
    fPeerHolder = std::make_unique<TSharePointFakePeer>();
    ASSERT_FIXTURE(StartPeer(*fPeerHolder, QStringList{S("--user"), S("nobody"), S("--password"), S("no-Basic-login"),
                                                       S("--client-id"), S("korvalin-device-client")} +
                                               pOptions));
    const QString lTokenUrl = QStringLiteral("http://127.0.0.1:%1/_token").arg(Peer().Port());
    ChangeNetSettings([&](TNetSettings& pSettings) {
      pSettings.SharePointTokenUrl = lTokenUrl;
      pSettings.SharePointClientId = S("korvalin-device-client");
    });
  }
  void TearDown() override
  {
    TDeviceCodePrompt::SetShow(nullptr);
    SharePointPeerTest::TearDown();
  }
  // The library's address with the login "auth:MSAL" and pRefreshToken as its password.
  TURL Login(const QString& pRefreshToken = QString()) const
  {
    TURL lLogin = TURL::Create(TSharePointStorageService::WithoutPrefix(Peer().Address()));
    lLogin.Username = S("auth:MSAL");
    lLogin.Password = pRefreshToken;
    return lLogin;
  }
  // The files below the library, listed through pService on a thread of its own.
  QStringList FilesThrough(const Ref<TSharePointStorageService>& pService, uint32_t& pCode) const
  {
    QStringList lNames;
    pCode = 0;
    std::thread lWorker([&] {
      try {
        pService->SignIn();
        const TURL lLibrary = TURL::Create(TSharePointStorageService::WithoutPrefix(Peer().Address()));
        const QString lWeb = pService->GetWebFullURL(lLibrary);
        TURL lFolder = lLibrary;
        lFolder.Path += S("/folder 0000");
        for (const TSharePointEntry& lEntry :
             pService->GetElements(TSharepointEnumerationType::Files, lFolder, lWeb, QString()))
          lNames.append(lEntry.Value(S("Name")));
      } catch (const EOSError& lError) {
        pCode = lError.ErrorCode;
      }
    });
    lWorker.join();
    return lNames;
  }

  const TSharePointFakePeer& Peer() const { return *fPeerHolder; }

  std::unique_ptr<TSharePointFakePeer> fPeerHolder;
};

} // namespace

TEST_F(SharePointDeviceCodeTest, TheCodeIsShownTheRefreshTokenKeptAndTheNextSignInNeedsNoCode)
{
  StartDeviceFake({S("--folders"), S("1"), S("--files"), S("2"), S("--device-pending"), S("1")});
  if (IsSkipped() || HasFatalFailure())
    return;
  // The debug log on, into the test's own folder, for the secrets check below.
  QTemporaryDir lLogFolder;
  ASSERT_TRUE(lLogFolder.isValid());
  TDebug::Initialize({S("korvalin"), S("/DEBUGLOG"), lLogFolder.filePath(S("debug.txt"))});
  TDebug::SetActive(true);
  // Without windows the code and its address go to standard error.
  testing::internal::CaptureStderr();
  uint32_t lCode = 0;
  const QStringList lFiles = FilesThrough(Make<TSharePointStorageService>(Login()), lCode);
  const std::string lShown = testing::internal::GetCapturedStderr();
  ASSERT_EQ(lCode, 0u);
  EXPECT_EQ(lFiles, (QStringList{S("file 00000.bin"), S("file 00001.bin")}));
  EXPECT_NE(lShown.find("FAKE-0001"), std::string::npos) << lShown;
  EXPECT_NE(lShown.find(QStringLiteral("http://127.0.0.1:%1/_device").arg(Peer().Port()).toStdString()),
            std::string::npos)
      << lShown;
  // Asked again while the code was not entered yet, then signed in.
  EXPECT_EQ(Peer().CountOf(S(" DEVICECODE ")), 1);
  EXPECT_EQ(Peer().CountOf(S(" DEVICETOKEN ")), 1);

  // The refresh token is the login's password in the store of logins, encrypted on disk.
  TURL lLookup = Login();
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lLookup, TUserLoginHelper::GetPermanentLogins()));
  const QString lRefresh = lLookup.Password;
  EXPECT_TRUE(lRefresh.startsWith(S("R+&=dev/"))) << lRefresh.toStdString();
  fSettings->WriteOptions();
  TDebug::Log(S("end of the device-code sign-in"));
  TDebug::SetActive(false);
  // Neither the refresh token nor a bearer token in any file the run wrote.
  int lWritten = 0;
  for (const QString& lFolder : {fSettingsHome.path(), lLogFolder.path()}) {
    for (QDirIterator lFile(lFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         lFile.hasNext();) {
      QFile lRead(lFile.next());
      ASSERT_TRUE(lRead.open(QIODevice::ReadOnly));
      const QByteArray lText = lRead.readAll();
      EXPECT_FALSE(lText.contains(lRefresh.toUtf8())) << lRead.fileName().toStdString();
      EXPECT_FALSE(lText.contains("Bearer ")) << lRead.fileName().toStdString();
      ++lWritten;
    }
  }
  // (The debug log's file is made by the first test of the program that turns it on.)
  EXPECT_GE(lWritten, 1) << "the store of logins at least";

  // The next sign-in trades the kept refresh token, without a code.
  const QStringList lAgain = FilesThrough(Make<TSharePointStorageService>(Login(lRefresh)), lCode);
  ASSERT_EQ(lCode, 0u);
  EXPECT_EQ(lAgain, lFiles);
  EXPECT_EQ(Peer().CountOf(S(" DEVICECODE ")), 1);
}

TEST_F(SharePointDeviceCodeTest, ACancelFromThePromptEndsAnHourLongWaitAndADeclinedCodeSignsNothingIn)
{
  struct TCase
  {
    const char* What;
    QStringList Options;
    bool CancelFromPrompt;
    int TokenRequests;
  };
  const TCase cCases[] = {
      {"cancelled in the prompt", {S("--device-interval"), S("3600")}, true, 0},
      {"declined at the service", {S("--device-pending"), S("0"), S("--device-deny")}, false, 1},
  };
  for (const TCase& lCase : cCases) {
    StartDeviceFake(QStringList{S("--folders"), S("1"), S("--files"), S("1")} + lCase.Options);
    if (IsSkipped() || HasFatalFailure())
      return;
    QString lShownCode;
    std::thread lCanceller;
    TDeviceCodePrompt::SetShow([&](const TDeviceCode& pCode, std::function<void()> pCancel) {
      lShownCode = pCode.UserCode;
      // The user gives up while the sign-in waits.
      if (lCase.CancelFromPrompt)
        lCanceller = std::thread([pCancel] { pCancel(); });
      return TDeviceCodePrompt::TCloser([] {});
    });
    uint32_t lCode = 0;
    const QStringList lFiles = FilesThrough(Make<TSharePointStorageService>(Login()), lCode);
    if (lCanceller.joinable())
      lCanceller.join();
    EXPECT_EQ(lCode, uint32_t(ERROR_CANCELLED)) << lCase.What;
    EXPECT_TRUE(lFiles.isEmpty()) << lCase.What;
    EXPECT_EQ(lShownCode, S("FAKE-0001")) << lCase.What;
    int lTokenRequests = 0;
    for (const QString& lLine : Peer().Requests())
      if (lLine.contains(S("POST /_token ")))
        ++lTokenRequests;
    EXPECT_EQ(lTokenRequests, lCase.TokenRequests) << lCase.What;
    TURL lLookup = Login();
    EXPECT_FALSE(TUserLoginHelper::TryGetPasswordAndUser(lLookup, TUserLoginHelper::GetPermanentLogins()))
        << lCase.What;
    TDeviceCodePrompt::SetShow(nullptr);
  }
}

// A login the dialog was told to keep for this run only ("empty" as its password, as the
// dialog writes it for auth:MSAL): the refresh token stays with this run's logins too.
TEST_F(SharePointDeviceCodeTest, ALoginKeptForThisRunOnlyKeepsItsRefreshTokenSoToo)
{
  StartDeviceFake({S("--folders"), S("1"), S("--files"), S("1"), S("--device-pending"), S("0")});
  if (IsSkipped() || HasFatalFailure())
    return;
  TUserLoginHelper::StoreCredentials(Login(S("empty")), false);
  testing::internal::CaptureStderr();
  uint32_t lCode = 0;
  const QStringList lFiles = FilesThrough(Make<TSharePointStorageService>(Login(S("empty"))), lCode);
  (void)testing::internal::GetCapturedStderr();
  ASSERT_EQ(lCode, 0u);
  EXPECT_EQ(lFiles, QStringList{S("file 00000.bin")});
  TURL lSaved = Login();
  EXPECT_FALSE(TUserLoginHelper::TryGetPasswordAndUser(lSaved, TUserLoginHelper::GetPermanentLogins()));
  TURL lForThisRun = Login();
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lForThisRun, nullptr));
  EXPECT_TRUE(lForThisRun.Password.startsWith(S("R+&=dev/"))) << lForThisRun.Password.toStdString();
}
