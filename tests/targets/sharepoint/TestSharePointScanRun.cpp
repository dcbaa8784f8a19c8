// The built korvalin scanning the fake SharePoint site without a window: the report's
// totals against the fake's own tree, and the login given on the command line in no file
// the run wrote (report, settings, debug log) nor in its output; a wrong password ends the
// run with the sign-in error.
#include "core/crypto/Qiv.CryptProvider.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/targets/sharepoint/SharePointTestPeer.h"

#include <QTemporaryDir>

namespace {

class SharePointScanRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    ASSERT_FIXTURE(StartPeer(fPeer, QStringList{S("--user"), S("reader"), S("--password"), Password(), S("--folders"),
                                                S("40"), S("--files"), S("300"), S("--page-size"), S("11")}));
  }
  static QString Password() { return S("run-Pa55word-secret"); }
  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }
  KorvalinRun::TRun Run(const QStringList& pLogin) const
  {
    return KorvalinRun::Run(QStringList{S("/SCAN"), fPeer.Address(), S("/NOGUI"), S("/NOUNITS"), S("/CSV"),
                                        InHome(S("r.csv")), S("-DEBUGLOG"), InHome(S("debug.txt"))} +
                                pLogin,
                            KorvalinRun::Options(fHome.path()));
  }

  QTemporaryDir fHome;
  TSharePointFakePeer fPeer;
};

} // namespace

TEST_F(SharePointScanRun, TheReportHoldsTheFakesTotalsAndTheLoginIsWrittenNowhere)
{
  QString lEncrypted;
  Make<TCryptProvider>()->Encrypt(Password(), QString::fromLatin1(cDefaultCommandLinePassPhrase), lEncrypted);
  const KorvalinRun::TRun lRun = Run({S("-USERNAME"), S("reader"), S("-ENCRYPTEDPASSWORD"), lEncrypted});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const TSharePointFakePeer::TTree lTree = fPeer.Tree();
  qint64 lTotal = 0;
  for (const qint64 lSize : lTree.Files)
    lTotal += lSize;
  QFile lFile(InHome(S("r.csv")));
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lReport = lFile.readAll();
  EXPECT_TRUE(lReport.contains(QStringLiteral("/sites/team/Docs/\",%1,%1,%2,%3,")
                                   .arg(lTotal)
                                   .arg(lTree.Files.size())
                                   .arg(lTree.Folders.size())
                                   .toUtf8()))
      << lReport.toStdString();
  KorvalinRun::ExpectSecretNowhere(lRun, fHome.path(), Password().toUtf8());
  KorvalinRun::ExpectSecretNowhere(lRun, fHome.path(), QByteArray("reader:" + Password().toUtf8()).toBase64());
}

TEST_F(SharePointScanRun, AWrongPasswordEndsTheRunWithTheSignInError)
{
  const QString lWrong = S("not-the-Pa55word");
  const KorvalinRun::TRun lRun = Run({S("-USERNAME"), S("reader"), S("-PASSWORD"), lWrong});
  // ERROR_NOT_AUTHENTICATED by the table of exit codes.
  EXPECT_EQ(lRun.ExitCode, 102) << lRun.ErrorText().toStdString();
  KorvalinRun::ExpectSecretNowhere(lRun, fHome.path(), lWrong.toUtf8());
}

// A run without a window given the user auth:MSAL and no refresh token: it signs in by code,
// which the run writes on standard error; the scan then goes on, and the refresh token the sign-in
// brings is in no file the run wrote (it is kept encrypted) nor in its output.
TEST(SharePointScanRunByCode, TheCodeIsWrittenOnStandardErrorAndTheScanGoesOn)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  TSharePointFakePeer lPeer;
  ASSERT_FIXTURE(
      StartPeer(lPeer, QStringList{S("--user"), S("reader"), S("--password"), S("no-Basic-here"), S("--client-id"),
                                   S("korvalin-run-client"), S("--folders"), S("3"), S("--files"), S("12")}));
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      QStringList{S("/SCAN"), lPeer.Address(), S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lHome.filePath(S("r.csv")),
                  S("-DEBUGLOG"), lHome.filePath(S("debug.txt")), S("-SharePointTokenUrl"),
                  QStringLiteral("http://127.0.0.1:%1/_token").arg(lPeer.Port()), S("-SharePointClientId"),
                  S("korvalin-run-client"), S("-USERNAME"), S("auth:MSAL")},
      KorvalinRun::Options(lHome.path()));
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString() << [&] {
    QFile lLog(lHome.filePath(S("debug.txt")));
    return lLog.open(QIODevice::ReadOnly) ? lLog.readAll().right(3000).toStdString() : std::string();
  }();
  EXPECT_TRUE(lRun.ErrorText().contains("FAKE-0001")) << lRun.ErrorText().toStdString();
  EXPECT_TRUE(lRun.ErrorText().contains(QStringLiteral("http://127.0.0.1:%1/_device").arg(lPeer.Port()).toUtf8()))
      << lRun.ErrorText().toStdString();
  QFile lReport(lHome.filePath(S("r.csv")));
  ASSERT_TRUE(lReport.open(QIODevice::ReadOnly));
  EXPECT_TRUE(lReport.readAll().contains(QStringLiteral(",%1,").arg(lPeer.Tree().Files.size()).toUtf8()));
  // The refresh token the fake handed out ("R+&=dev/" and ten letters of the token).
  KorvalinRun::ExpectSecretNowhere(lRun, lHome.path(), QByteArray("R+&=dev/"));
  KorvalinRun::ExpectSecretNowhere(lRun, lHome.path(), QByteArray("Bearer "));
}
