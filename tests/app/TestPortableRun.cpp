// The built korvalin run from outside: "/INSTALLPORTABLE FOLDER" copies the program with
// its settings and modules, and the copy then keeps its settings beside itself (a setting it writes
// lands in its own folder, not in the user's settings folder); the copy names no history
// file of the installation it came from; a folder inside the installation is refused.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PortableRun : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  KorvalinRun::TRun Run(const QString& pProgram, const QStringList& pArguments) const
  {
    const TProgramRun lProgram = RunProgram(pProgram, pArguments, KorvalinRun::Options(fHome.path()));
    KorvalinRun::TRun lRun;
    EXPECT_TRUE(lProgram.Started && !lProgram.TimedOut) << pArguments.join(u' ').toStdString();
    lRun.ExitCode = lProgram.ExitCode;
    lRun.Output = lProgram.Output;
    lRun.Error = lProgram.Errors;
    return lRun;
  }

  QString UserSettingsFile() const { return InHome(QStringLiteral("config/QIV Software/Korvalin/GlobalOptions.xml")); }

  static QByteArray Read(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  QTemporaryDir fHome;
};

TEST_F(PortableRun, TheCopyStartsWithItsSettingsBesideItself)
{
  const QString lHistory = InHome(QStringLiteral("history/installed.sqlite"));
  // The installation's settings: a value to carry over and a history database of its own.
  const KorvalinRun::TRun lSetUp = Run(KorvalinExecutable(), {QStringLiteral("/NOGUI"), QStringLiteral("/SaveSettings"),
                                                              QStringLiteral("/LongPathLength"), QStringLiteral("333"),
                                                              QStringLiteral("/ScanHistoryDatabase"), lHistory});
  ASSERT_EQ(lSetUp.ExitCode, 0) << lSetUp.ErrorText().toStdString();
  ASSERT_TRUE(Read(UserSettingsFile()).contains("<LongPathLength>333</LongPathLength>"));
  ASSERT_TRUE(Read(UserSettingsFile()).contains("installed.sqlite"));

  const QString lStick = InHome(QStringLiteral("stick"));
  ASSERT_TRUE(QDir().mkpath(lStick));
  const KorvalinRun::TRun lCopy =
      Run(KorvalinExecutable(), {QStringLiteral("/NOGUI"), QStringLiteral("/INSTALLPORTABLE"), lStick});
  ASSERT_EQ(lCopy.ExitCode, 0) << lCopy.ErrorText().toStdString();
  const QString lCopied = lStick + QStringLiteral("/korvalin");
  ASSERT_TRUE(QFileInfo(lCopied).isExecutable());
  // The window program comes along: the copy hands its runs with windows to it.
  EXPECT_TRUE(QFileInfo(lStick + QStringLiteral("/korvalin-window")).isExecutable());
  // So do the modules the programs load on first use, beside them.
  const QString lModules = QFileInfo(KorvalinExecutable()).path() + QStringLiteral("/../lib/korvalin");
  const QStringList lModuleFiles = QDir(lModules).entryList({QStringLiteral("libkorvalin_*.so")}, QDir::Files);
  EXPECT_FALSE(lModuleFiles.isEmpty()) << lModules.toStdString();
  for (const QString& lModule : lModuleFiles)
    EXPECT_TRUE(QFileInfo(lStick + u'/' + lModule).isFile()) << lModule.toStdString();
  const QByteArray lCopiedSettings = Read(lStick + QStringLiteral("/GlobalOptions.xml"));
  EXPECT_TRUE(lCopiedSettings.contains("<LongPathLength>333</LongPathLength>"));
  EXPECT_FALSE(lCopiedSettings.contains("installed.sqlite")) << "the copy keeps its history beside itself";
  EXPECT_TRUE(QFileInfo(lStick + QStringLiteral("/FileSearchOptions.xml")).isFile());

  // The copy reads its own settings and writes a change beside itself.
  const QByteArray lUserSettingsBefore = Read(UserSettingsFile());
  const KorvalinRun::TRun lPortable = Run(lCopied, {QStringLiteral("/NOGUI"), QStringLiteral("/SaveSettings"),
                                                    QStringLiteral("/LongPathLength"), QStringLiteral("444")});
  ASSERT_EQ(lPortable.ExitCode, 0) << lPortable.ErrorText().toStdString();
  EXPECT_TRUE(Read(lStick + QStringLiteral("/GlobalOptions.xml")).contains("<LongPathLength>444</LongPathLength>"));
  EXPECT_EQ(Read(UserSettingsFile()), lUserSettingsBefore);
}

TEST_F(PortableRun, AFolderInsideTheInstallationIsRefused)
{
  // An installation of its own in the temporary folder: the built program copied there.
  const QString lInstalled = InHome(QStringLiteral("installed"));
  ASSERT_TRUE(QDir().mkpath(lInstalled + QStringLiteral("/inside")));
  ASSERT_TRUE(QFile::copy(KorvalinExecutable(), lInstalled + QStringLiteral("/korvalin")));
  ASSERT_TRUE(QFile::setPermissions(lInstalled + QStringLiteral("/korvalin"),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  for (const QString& lTarget : {lInstalled, lInstalled + QStringLiteral("/inside")}) {
    const KorvalinRun::TRun lRun = Run(lInstalled + QStringLiteral("/korvalin"),
                                       {QStringLiteral("/NOGUI"), QStringLiteral("/INSTALLPORTABLE"), lTarget});
    EXPECT_EQ(lRun.ExitCode, 1) << lTarget.toStdString();
    EXPECT_TRUE(lRun.ErrorText().contains("program's own folder")) << lRun.ErrorText().toStdString();
  }
  EXPECT_TRUE(QDir(lInstalled + QStringLiteral("/inside")).isEmpty());
  EXPECT_EQ(QDir(lInstalled).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("korvalin")});

  const KorvalinRun::TRun lMissing =
      Run(KorvalinExecutable(),
          {QStringLiteral("/NOGUI"), QStringLiteral("/INSTALLPORTABLE"), InHome(QStringLiteral("no/such/folder"))});
  EXPECT_EQ(lMissing.ExitCode, 1);
  EXPECT_TRUE(lMissing.ErrorText().contains("does not exist")) << lMissing.ErrorText().toStdString();
}

} // namespace
