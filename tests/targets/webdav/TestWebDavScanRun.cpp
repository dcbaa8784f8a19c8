// The built korvalin scanning the WebDAV test peer over https without a window: the CSV
// report's totals against the tree the server serves, a certificate that is not trusted,
// a wrong password, and that the password reaches no output, no file the run wrote and no
// line of the debug log.
#include "enumerators/Qiv.Net.URL.h"
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/CloudTestPeers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebDavScanRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    ASSERT_FIXTURE(StartPeer(fPeer));
    const TGeneratedTree lBuilt =
        BuildGeneratedTree(fPeer.DavFolder() + QStringLiteral("/tree"),
                           {QStringLiteral("--files"), QStringLiteral("60"), QStringLiteral("--dirs"),
                            QStringLiteral("6"), QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_FIXTURE(lBuilt.Outcome());
    for (const char* lName : {"a b #1.txt", "50% €.txt"}) {
      QFile lFile(fPeer.DavFolder() + QLatin1Char('/') + QString::fromUtf8(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(QByteArray(1234, 'x'));
    }
    ASSERT_TRUE(fPeer.GiveToServer(fPeer.DavFolder()));
  }

  QString InHome(const QString& pName) const { return fHome.path() + QLatin1Char('/') + pName; }
  QString Address(const QString& pPassword) const
  {
    return QStringLiteral("https://%1:%2@127.0.0.1:%3/dav/")
        .arg(TWebDavTestPeer::User(), TURL::EncodeAuth(pPassword))
        .arg(fPeer.HttpsPort());
  }
  KorvalinRun::TRun Scan(const QString& pPassword, bool pTrusted, const QString& pReport) const
  {
    QStringList lArguments = {QStringLiteral("/SCAN"),     Address(pPassword),
                              QStringLiteral("/NOGUI"),    QStringLiteral("/NOUNITS"),
                              QStringLiteral("/CSV"),      pReport,
                              QStringLiteral("-DEBUGLOG"), InHome(QStringLiteral("debug.txt"))};
    lArguments << QStringLiteral("/ExportFiles") << QStringLiteral("/EXPAND");
    if (pTrusted)
      lArguments << QStringLiteral("/HTTPCAFile") << fPeer.CertificateFile();
    return KorvalinRun::Run(lArguments, KorvalinRun::Options(fHome.path()));
  }
  // The root row of the CSV report: size, files, folders.
  static KorvalinRun::TCount CsvRootTotals(const QString& pFile, const QString& pRoot)
  {
    const QString lScript =
        QStringLiteral("import csv,sys\n"
                       "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                       "head=next(r for r in rows if r and r[0]=='Path')\n"
                       "row=next(r for r in rows if r and r[0]==sys.argv[2])\n"
                       "print(row[head.index('Size')],row[head.index('Files')],row[head.index('Folders')])\n");
    const TProgramRun lPython =
        RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lScript, pFile, pRoot});
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    const QList<QByteArray> lParts = lPython.Output.trimmed().split(' ');
    KorvalinRun::TCount lCount;
    if (lParts.size() == 3)
      lCount = {lParts[0].toLongLong(), lParts[1].toLongLong(), lParts[2].toLongLong()};
    return lCount;
  }
  // No file below the run's home holds pSecret; the count of files read.
  int ExpectSecretInNoFile(const QByteArray& pSecret) const
  {
    int lFilesRead = 0;
    QDirIterator lWritten(fHome.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
    while (lWritten.hasNext()) {
      const QString lPath = lWritten.next();
      QFile lFile(lPath);
      EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << lPath.toStdString();
      EXPECT_FALSE(lFile.readAll().contains(pSecret)) << lPath.toStdString();
      ++lFilesRead;
    }
    return lFilesRead;
  }

  QTemporaryDir fHome;
  TWebDavTestPeer fPeer;
};

} // namespace

TEST_F(WebDavScanRun, TheReportHoldsTheServedTreeAndNoPassword)
{
  const QString lReport = InHome(QStringLiteral("r.csv"));
  const KorvalinRun::TRun lRun = Scan(TWebDavTestPeer::Password(), true, lReport);
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(fPeer.DavFolder());
  ASSERT_GT(lExpected.Files, 60);
  const KorvalinRun::TCount lTotals =
      CsvRootTotals(lReport, QStringLiteral("https://127.0.0.1:%1/dav/").arg(fPeer.HttpsPort()));
  EXPECT_EQ(lTotals.Size, lExpected.Size);
  EXPECT_EQ(lTotals.Files, lExpected.Files);
  EXPECT_EQ(lTotals.Folders, lExpected.Folders);
  const QByteArray lCsv = [&] {
    QFile lFile(lReport);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }();
  // Each name's row: its address, percent-encoded, reads back as exactly the name.
  const QByteArray lRoot = QStringLiteral("https://127.0.0.1:%1/dav/").arg(fPeer.HttpsPort()).toUtf8();
  EXPECT_TRUE(lCsv.contains("\"" + lRoot + "50%25%20%E2%82%AC.txt\",1234,")) << lCsv.left(3000).toStdString();
  EXPECT_TRUE(lCsv.contains("\"" + lRoot + "a%20b%20%231.txt\",1234,")) << lCsv.left(3000).toStdString();

  const QByteArray lSecret = TWebDavTestPeer::Password().toUtf8();
  const QByteArray lEncoded = TURL::EncodeAuth(TWebDavTestPeer::Password()).toUtf8();
  for (const QByteArray& lForm : {lSecret, lEncoded, QByteArray("dav-Test-pass")}) {
    EXPECT_FALSE(lRun.Output.contains(lForm));
    EXPECT_FALSE(lRun.Error.contains(lForm));
    ExpectSecretInNoFile(lForm);
  }
  QFile lLog(InHome(QStringLiteral("debug.txt")));
  ASSERT_TRUE(lLog.open(QIODevice::ReadOnly));
  const QByteArray lLogText = lLog.readAll();
  EXPECT_FALSE(lLogText.isEmpty());
  EXPECT_FALSE(lLogText.contains(lSecret));
}

// A certificate that is not trusted and a wrong password end the run with an error that
// says so and a non-zero exit code; neither shows the password.
TEST_F(WebDavScanRun, AnUntrustedCertificateOrAWrongPasswordFailsTheRun)
{
  struct TCase
  {
    const char* Label;
    QString Password;
    bool Trusted;
    const char* Expected; // in the error output
    int ExitCode;         // 0: any code but 0
  };
  const TCase cCases[] = {
      {"untrusted certificate", TWebDavTestPeer::Password(), false, "certificate", 0},
      // the sign-in error, 1244, which the table of exit codes gives 102
      {"wrong password", QStringLiteral("wrong-Pass 2"), true, "not been authenticated", 102},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lReport = InHome(QStringLiteral("failed.csv"));
    const KorvalinRun::TRun lRun = Scan(lCase.Password, lCase.Trusted, lReport);
    EXPECT_NE(lRun.ExitCode, 0);
    if (lCase.ExitCode != 0) {
      EXPECT_EQ(lRun.ExitCode, lCase.ExitCode);
    }
    const QByteArray lErrors = lRun.ErrorText();
    EXPECT_TRUE(lErrors.contains(lCase.Expected)) << lErrors.toStdString();
    EXPECT_TRUE(lErrors.contains("127.0.0.1")) << lErrors.toStdString();
    const QByteArray lSecret = lCase.Password.toUtf8();
    EXPECT_FALSE(lErrors.contains(lSecret));
    EXPECT_FALSE(lRun.Output.contains(lSecret));
    ExpectSecretInNoFile(lSecret);
  }
}

// An address without a login signs in with the user and password of the command line, as
// the other remote targets do; the password is again found nowhere.
TEST_F(WebDavScanRun, TheCommandLineLoginSignsIn)
{
  const QString lReport = InHome(QStringLiteral("cl.csv"));
  const QString lAddress = QStringLiteral("https://127.0.0.1:%1/dav/").arg(fPeer.HttpsPort());
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      {QStringLiteral("/SCAN"), lAddress, QStringLiteral("/NOGUI"), QStringLiteral("/NOUNITS"),
       QStringLiteral("/USERNAME"), TWebDavTestPeer::User(), QStringLiteral("/PASSWORD"), TWebDavTestPeer::Password(),
       QStringLiteral("/HTTPCAFile"), fPeer.CertificateFile(), QStringLiteral("/CSV"), lReport},
      KorvalinRun::Options(fHome.path()));
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(fPeer.DavFolder());
  const KorvalinRun::TCount lTotals = CsvRootTotals(lReport, lAddress);
  EXPECT_EQ(lTotals.Size, lExpected.Size);
  EXPECT_EQ(lTotals.Files, lExpected.Files);
  const QByteArray lSecret = TWebDavTestPeer::Password().toUtf8();
  EXPECT_FALSE(lRun.Output.contains(lSecret));
  EXPECT_FALSE(lRun.Error.contains(lSecret));
  ExpectSecretInNoFile(lSecret);
}

// Runs without a window: a server that serves without a login is scanned with no login
// given; plain http to a host that is not this machine's loopback name ("0.0.0.0" reaches
// the peer) fails the run unless the WebDavAllowPlainHttp switch allows it.
TEST_F(WebDavScanRun, NoLoginWhereNoneIsAskedForAndPlainHttpOnlyWithTheSwitch)
{
  {
    QFile lFile(fPeer.OpenFolder() + QStringLiteral("/open #1.txt"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray(321, 'o'));
  }
  ASSERT_TRUE(fPeer.GiveToServer(fPeer.OpenFolder()));
  const QStringList lLogin = {QStringLiteral("/USERNAME"), TWebDavTestPeer::User(), QStringLiteral("/PASSWORD"),
                              TWebDavTestPeer::Password()};
  const QString lPlain = QStringLiteral("http://0.0.0.0:%1/dav/").arg(fPeer.HttpPort());
  struct TCase
  {
    const char* Label;
    QString Address;
    QStringList Switches;
    QString Served; // the folder the report's totals are compared with; empty: the run fails
  };
  const TCase cCases[] = {
      {"served without a login", fPeer.OpenHttpsUrl(), {}, fPeer.OpenFolder()},
      {"plain http, no switch", lPlain, lLogin, QString()},
      {"plain http, the switch", lPlain, lLogin + QStringList{QStringLiteral("/WebDavAllowPlainHttp")},
       fPeer.DavFolder()},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lReport = InHome(QStringLiteral("run.csv"));
    QFile::remove(lReport);
    const KorvalinRun::TRun lRun = KorvalinRun::Run(
        QStringList{QStringLiteral("/SCAN"), lCase.Address, QStringLiteral("/NOGUI"), QStringLiteral("/NOUNITS"),
                    QStringLiteral("/HTTPCAFile"), fPeer.CertificateFile(), QStringLiteral("/CSV"), lReport} +
            lCase.Switches,
        KorvalinRun::Options(fHome.path()));
    if (lCase.Served.isEmpty()) {
      EXPECT_NE(lRun.ExitCode, 0);
      EXPECT_TRUE(lRun.ErrorText().contains("plain http")) << lRun.ErrorText().toStdString();
      continue;
    }
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(lCase.Served);
    const KorvalinRun::TCount lTotals = CsvRootTotals(lReport, lCase.Address);
    EXPECT_EQ(lTotals.Size, lExpected.Size);
    EXPECT_EQ(lTotals.Files, lExpected.Files);
    EXPECT_FALSE(lRun.Output.contains(TWebDavTestPeer::Password().toUtf8()));
  }
}
