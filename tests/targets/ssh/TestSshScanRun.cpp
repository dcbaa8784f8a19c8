// The built korvalin scanning "ssh:" addresses of the test peer without a window: the
// scan's report, a host key that is not known, and that a password given in the address
// reaches none of the files the run wrote nor its output.
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/ssh/SshTestPeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SshScanRunTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string lWhyNot;
    if (!fPeer.Start(lWhyNot))
      GTEST_SKIP() << lWhyNot;
    fHome = EnvironmentPath("TMPDIR") + QStringLiteral("/run-%1").arg(fPeer.Port());
    ASSERT_TRUE(QDir().mkpath(fHome));
    fTree = fPeer.Folder() + QStringLiteral("/tree");
    const TGeneratedTree lBuilt =
        BuildGeneratedTree(fTree, {S("--files"), S("40"), S("--dirs"), S("5"), S("--seed"), S("5"), S("--hostile")});
    if (!lBuilt.Built)
      GTEST_SKIP() << lBuilt.WhyNot;
    for (const char* lName : {"-x", "$(touch PWNED)"}) {
      QFile lFile(fTree + QLatin1Char('/') + QString::fromUtf8(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    }
    QDir(fTree).mkdir(QStringLiteral("$(touch PWNED) d"));
    ASSERT_TRUE(fPeer.GiveToAccount(fTree));
  }

  QString KnownHosts() const { return fHome + QStringLiteral("/config/korvalin/ssh/known_hosts"); }
  void TrustPeer() const
  {
    ASSERT_TRUE(QDir().mkpath(fHome + QStringLiteral("/config/korvalin/ssh")));
    QFile lFile(KnownHosts());
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(fPeer.KnownHostsLine());
  }
  QString Address(const QString& pLogin) const
  {
    return QStringLiteral("ssh://%1@127.0.0.1:%2%3").arg(pLogin).arg(fPeer.Port()).arg(fTree);
  }
  // The run's environment: its own home, and the peer's agent (SSH_AUTH_SOCK is set).
  TProgramOptions Options() const { return KorvalinRun::Options(fHome); }

  TSshTestPeer fPeer;
  QString fHome;
  QString fTree;
};

bool PwnedAnywhere(const QStringList& pFolders)
{
  for (const QString& lFolder : pFolders) {
    const TProgramRun lRun =
        RunProgram(QStringLiteral("find"), {lFolder, QStringLiteral("-name"), QStringLiteral("PWNED")});
    if (!lRun.Succeeded() || !lRun.Output.isEmpty())
      return true;
  }
  return false;
}

} // namespace

// A password in the address signs nobody in here (the agent does), and it is found in no
// file the run wrote (report, settings, history, logs) nor in its output.
TEST_F(SshScanRunTest, ScanReportsTheTreeAndKeepsThePasswordOut)
{
  TrustPeer();
  const QString lPassword = QStringLiteral("Zq8pW0rdX");
  const QString lReport = fHome + QStringLiteral("/report.csv");
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({QStringLiteral("/SCAN"), Address(TSshTestPeer::User() + QLatin1Char(':') + lPassword),
                        QStringLiteral("/NOGUI"), QStringLiteral("/CSV"), lReport},
                       Options());
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QFile lFile(lReport);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lCsv = lFile.readAll();
  const QByteArray lShown = QStringLiteral("ssh://127.0.0.1:%1%2").arg(fPeer.Port()).arg(fTree).toUtf8();
  EXPECT_TRUE(lCsv.contains("\"" + lShown + "\",")) << lCsv.toStdString();
  // Names in addresses are percent-encoded.
  EXPECT_TRUE(lCsv.contains(lShown + "/%24%28touch%20PWNED%29%20d/")) << lCsv.toStdString();
  EXPECT_FALSE(PwnedAnywhere({fPeer.Folder(), fHome}));

  const QByteArray lSecret = lPassword.toUtf8();
  EXPECT_FALSE(lRun.Output.contains(lSecret));
  EXPECT_FALSE(lRun.Error.contains(lSecret));
  int lFilesRead = 0;
  QDirIterator lWritten(fHome, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (lWritten.hasNext()) {
    const QString lPath = lWritten.next();
    QFile lWrittenFile(lPath);
    ASSERT_TRUE(lWrittenFile.open(QIODevice::ReadOnly)) << lPath.toStdString();
    EXPECT_FALSE(lWrittenFile.readAll().contains(lSecret)) << lPath.toStdString();
    ++lFilesRead;
  }
  EXPECT_GE(lFilesRead, 2) << "the report and the known hosts at least";
}

// Without a stored host key an unattended scan refuses the host, names its key and stores
// nothing.
TEST_F(SshScanRunTest, UnknownHostKeyEndsTheRunAndStoresNothing)
{
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({QStringLiteral("/SCAN"), Address(TSshTestPeer::User()), QStringLiteral("/NOGUI"),
                        QStringLiteral("/CSV"), fHome + QStringLiteral("/report.csv")},
                       Options());
  EXPECT_NE(lRun.ExitCode, 0);
  const QString lErrors = QString::fromUtf8(lRun.ErrorText());
  EXPECT_TRUE(lErrors.contains(fPeer.HostKeyFingerprint())) << lErrors.toStdString();
  EXPECT_TRUE(lErrors.contains(QStringLiteral("[127.0.0.1]:%1").arg(fPeer.Port()))) << lErrors.toStdString();
  EXPECT_FALSE(QFile::exists(KnownHosts()));
}
