#include "FileTestSupport.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Messages.FileMessageHandler.h"
#include "core/logging/Qiv.Utils.Debug.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString cInstalledProgram = QStringLiteral("/opt/korvalin/korvalin");

// A home of its own (its desktop is "<home>/Desktop"), a fixed application name, and the
// debug log back at its start state around every test.
class DebugLog : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    SaveVariable("HOME", fHome);
    SaveVariable("XDG_CONFIG_HOME", fConfigHome);
    ::setenv("HOME", EncodeFileName(fFolder.path()).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", EncodeFileName(PathOf(QStringLiteral(".config"))).constData(), 1);
    fApplicationName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Korvalin"));
    TDebug::Finalize();
  }
  void TearDown() override
  {
    TDebug::SetChangeProcedure({});
    TDebug::Finalize();
    QCoreApplication::setApplicationName(fApplicationName);
    RestoreVariable("HOME", fHome);
    RestoreVariable("XDG_CONFIG_HOME", fConfigHome);
  }

  static QString DefaultFileName(const QString& pApplicationName)
  {
    return pApplicationName + QStringLiteral("-V") + TVersion::GetFileInfo(fiFileVersion, QString()) +
           QStringLiteral("-DebugLog.txt");
  }
  QString DesktopLogFile(const QString& pApplicationName) const
  {
    return PathOf(QStringLiteral("Desktop/") + pApplicationName + QStringLiteral(" Debug Logs/") +
                  DefaultFileName(pApplicationName));
  }

  // The texts of the lines of a log file (after date, time, tag and category), checking
  // the byte order mark, the line ends and the level of every line.
  static QStringList TextsOf(const QString& pPath)
  {
    const QByteArray lContent = ReadFile(pPath);
    EXPECT_TRUE(lContent.startsWith("\xEF\xBB\xBF")) << pPath.toStdString();
    QString lText = QString::fromUtf8(lContent.mid(3));
    EXPECT_TRUE(lText.endsWith(QStringLiteral("\r\n")));
    QStringList lLines = lText.split(QStringLiteral("\r\n"));
    lLines.removeLast();
    static const QRegularExpression cLine(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}.\d{2}.\d{2} -- DBUG \[\] (.*)$)"));
    QStringList lTexts;
    for (const QString& lLine : lLines) {
      const QRegularExpressionMatch lMatch = cLine.match(lLine);
      if (lMatch.hasMatch())
        lTexts.append(lMatch.captured(1));
      else if (!lTexts.isEmpty())
        lTexts.last() += QStringLiteral("\r\n") + lLine; // a line of a multi-line text
      else
        ADD_FAILURE() << "not a debug line: " << lLine.toStdString();
    }
    return lTexts;
  }

  // The four opening lines for pArguments.
  static void ExpectOpeningLines(const QStringList& pTexts, const QStringList& pArguments)
  {
    ASSERT_GE(pTexts.size(), 4);
    EXPECT_EQ(pTexts[0], QStringLiteral("Qiv.Debug.TDebug.Create: ACTIVE via CmdLineSwitch"));
    EXPECT_EQ(pTexts[1], QStringLiteral("Application title: ") + QCoreApplication::applicationName());
    EXPECT_TRUE(pTexts[2].startsWith(QStringLiteral("Application version: ") +
                                     TVersion::GetFileInfo(fiFileVersion, QString()) + QStringLiteral(" 64 Bit on ")))
        << pTexts[2].toStdString();
    EXPECT_EQ(pTexts[3], QStringLiteral("Command line: ") + TLogRedaction::RedactedCommandLine(pArguments));
  }

private:
  static void SaveVariable(const char* pName, std::optional<QByteArray>& pValue)
  {
    const char* lValue = std::getenv(pName);
    pValue = lValue ? std::optional<QByteArray>(QByteArray(lValue)) : std::nullopt;
  }
  static void RestoreVariable(const char* pName, const std::optional<QByteArray>& pValue)
  {
    if (pValue)
      ::setenv(pName, pValue->constData(), 1);
    else
      ::unsetenv(pName);
  }

  std::optional<QByteArray> fHome;
  std::optional<QByteArray> fConfigHome;
  QString fApplicationName;
};

TEST_F(DebugLog, WithoutTheSwitchesNothingIsMadeOrWritten)
{
  TDebug::Initialize({cInstalledProgram, QStringLiteral("-NOGUI")});
  TDebug::Log(QStringLiteral("not written"));
  TDebugLog::LogMessage(QStringLiteral("not written"));
  EXPECT_FALSE(TDebug::FileHandler());
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("Desktop"))));
}

TEST_F(DebugLog, GoesToTheFileOrFolderGivenOrToTheDesktopFolder)
{
  struct TCase
  {
    QStringList Arguments;
    QString Expected; // relative to the test folder
  };
  const QString lName = QStringLiteral("Korvalin");
  const TCase cCases[] = {
      {{cInstalledProgram, QStringLiteral("-DEBUGLOG"), PathOf(QStringLiteral("logs/trace.txt"))},
       QStringLiteral("logs/trace.txt")},
      {{cInstalledProgram, QStringLiteral("/debuglog"), PathOf(QStringLiteral("logs"))},
       QStringLiteral("logs/") + DefaultFileName(lName)},
      {{cInstalledProgram, QStringLiteral("-DEBUGMODE"), PathOf(QStringLiteral("other/"))},
       QStringLiteral("other/") + DefaultFileName(lName)},
      // The extension counts only in lower case: "trace.TXT" is a folder.
      {{cInstalledProgram, QStringLiteral("-DEBUGLOG"), PathOf(QStringLiteral("trace.TXT"))},
       QStringLiteral("trace.TXT/") + DefaultFileName(lName)},
      // Invalid characters of the given path become "_".
      {{cInstalledProgram, QStringLiteral("-DEBUGLOG"), PathOf(QStringLiteral("a|b/c?.txt"))},
       QStringLiteral("a_b/c_.txt")},
      {{cInstalledProgram, QStringLiteral("-DEBUGMODE")},
       QStringLiteral("Desktop/Korvalin Debug Logs/") + DefaultFileName(lName)},
      {{cInstalledProgram, QStringLiteral("-NOGUI"), QStringLiteral("/DEBUGLOG")},
       QStringLiteral("Desktop/Korvalin Debug Logs/") + DefaultFileName(lName)},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(QLatin1Char(' ')).toStdString());
    TDebug::Initialize(lCase.Arguments);
    ASSERT_TRUE(TDebug::Active());
    TDebug::Log(QStringLiteral("first line"));
    const QString lFile = PathOf(lCase.Expected);
    ASSERT_TRUE(TDebug::FileHandler());
    EXPECT_EQ(TDebug::FileHandler()->GetFilePath(), lFile);
    const QStringList lTexts = TextsOf(lFile);
    ExpectOpeningLines(lTexts, lCase.Arguments);
    ASSERT_EQ(lTexts.size(), 5);
    EXPECT_EQ(lTexts[4], QStringLiteral("first line"));
    TDebug::Finalize();
    EXPECT_EQ(TextsOf(lFile).constLast(), QStringLiteral("Debug Log Terminated"));
    ASSERT_EQ(::unlink(EncodeFileName(lFile).constData()), 0);
  }
}

TEST_F(DebugLog, InvalidCharactersOfTheProductNameBecomeUnderscores)
{
  QCoreApplication::setApplicationName(QStringLiteral("Kor:val*in"));
  TDebug::Initialize({cInstalledProgram, QStringLiteral("-DEBUGMODE")});
  TDebug::Log(QStringLiteral("x"));
  EXPECT_EQ(TDebug::FileHandler()->GetFilePath(), DesktopLogFile(QStringLiteral("Kor_val_in")));
  EXPECT_EQ(TextsOf(DesktopLogFile(QStringLiteral("Kor_val_in"))).size(), 5);
}

TEST_F(DebugLog, NoPasswordOfTheCommandLineReachesTheLog)
{
  const QStringList lArguments = {cInstalledProgram,
                                  QStringLiteral("-DEBUGLOG"),
                                  PathOf(QStringLiteral("log.txt")),
                                  QStringLiteral("-USERNAME"),
                                  QStringLiteral("bob"),
                                  QStringLiteral("-password"),
                                  QStringLiteral("Hunter2Secret"),
                                  QStringLiteral("/ENCRYPTEDPASSWORD:QUJDREVGR0g="),
                                  QStringLiteral("-Password=Sw0rdfish"),
                                  QStringLiteral("/SCAN"),
                                  QStringLiteral("sftp://alice:Opensesame@nas:22/srv"),
                                  QStringLiteral("carol:Letmein99@backup:/data")};
  TDebug::Initialize(lArguments);
  TDebugLog::LogMessage(QStringLiteral("connect sftp://alice:Opensesame@nas:22/srv"));
  TDebug::Finalize();

  const QString lContent = QString::fromUtf8(ReadFile(PathOf(QStringLiteral("log.txt"))));
  ASSERT_TRUE(lContent.contains(QStringLiteral("Command line: ")));
  for (const char* lSecret : {"Hunter2Secret", "QUJDREVGR0g=", "Sw0rdfish", "Opensesame", "Letmein99"})
    EXPECT_FALSE(lContent.contains(QString::fromUtf8(lSecret))) << lSecret << "\n" << lContent.toStdString();
  EXPECT_TRUE(lContent.contains(QStringLiteral("-USERNAME bob -password ***** /ENCRYPTEDPASSWORD:***** "
                                               "-Password=***** /SCAN sftp://alice:*****@nas:22/srv "
                                               "carol:*****@backup:/data")))
      << lContent.toStdString();
}

// The command line is written from its masked copy; the other lines are written as
// given, also when they hold the letters or words of a password.
TEST_F(DebugLog, APasswordIsMaskedInTheCommandLineAndChangesNoOtherLine)
{
  const QString lText = QStringLiteral("Crypt Provider: SCAN y - ENCRYPTEDPASSWORD");
  int lNumber = 0;
  for (const char* lPassword : {"y", "Crypt", "SCAN", "-", "Provider"}) {
    const QString lFile = PathOf(QStringLiteral("log%1.txt").arg(++lNumber));
    const QStringList lArguments = {cInstalledProgram,
                                    QStringLiteral("-DEBUGLOG"),
                                    lFile,
                                    QStringLiteral("-ENCRYPTEDPASSWORD"),
                                    QString::fromUtf8(lPassword),
                                    QStringLiteral("/SCAN"),
                                    QStringLiteral("/srv")};
    TDebug::Initialize(lArguments);
    TDebug::Log(lText);
    TDebug::Finalize();

    const QStringList lTexts = TextsOf(lFile);
    ASSERT_GE(lTexts.size(), 5) << lPassword;
    EXPECT_EQ(lTexts[3], QStringLiteral("Command line: ") + cInstalledProgram + QStringLiteral(" -DEBUGLOG ") + lFile +
                             QStringLiteral(" -ENCRYPTEDPASSWORD ***** /SCAN /srv"))
        << lPassword;
    EXPECT_EQ(lTexts[4], lText) << lPassword;
  }
}

TEST_F(DebugLog, IndentationGrowsBeforeAndShrinksAfterALineWithinZeroToTwenty)
{
  TDebug::Initialize({cInstalledProgram, QStringLiteral("-DEBUGLOG"), PathOf(QStringLiteral("log.txt"))});
  for (int i = 1; i <= 25; ++i)
    TDebug::Log(QStringLiteral("level %1").arg(i), +1);
  EXPECT_EQ(TDebug::Indentation(), 20);
  for (int i = 0; i < 17; ++i)
    TDebug::Log(QStringLiteral("closing"), -1);
  EXPECT_EQ(TDebug::Indentation(), 3);
  TDebug::Log(QStringLiteral("closing five"), -5);
  EXPECT_EQ(TDebug::Indentation(), 0);
  TDebug::Log(QStringLiteral("flat"));

  const QStringList lTexts = TextsOf(PathOf(QStringLiteral("log.txt")));
  ASSERT_EQ(lTexts.size(), 4 + 25 + 17 + 2);
  EXPECT_EQ(lTexts[4], QStringLiteral(" level 1"));
  EXPECT_EQ(lTexts[4 + 19], QString(20, QLatin1Char(' ')) + QStringLiteral("level 20"));
  EXPECT_EQ(lTexts[4 + 24], QString(20, QLatin1Char(' ')) + QStringLiteral("level 25"));
  EXPECT_EQ(lTexts[4 + 25], QString(20, QLatin1Char(' ')) + QStringLiteral("closing"));
  EXPECT_EQ(lTexts[4 + 25 + 17], QString(3, QLatin1Char(' ')) + QStringLiteral("closing five"));
  EXPECT_EQ(lTexts[4 + 25 + 18], QStringLiteral("flat"));
}

class TDescribedItem : public TInterfacedObject, public virtual IHasDebugInfo
{
public:
  QString GetInfo(TItemIdListInfoLevel pLevel) override
  {
    return pLevel == TItemIdListInfoLevel::Normal ? QStringLiteral("item /srv/a") : QStringLiteral("verbose");
  }
};

TEST_F(DebugLog, ThreadTaggedLinesNameTheThreadAndTheObject)
{
  TDebug::Initialize({cInstalledProgram, QStringLiteral("-DEBUGLOG"), PathOf(QStringLiteral("log.txt"))});
  const QString lThread = QStringLiteral("Thread ") + QString::number(::gettid()) + QStringLiteral(": ");
  TDebugLog::LogHResult(QStringLiteral("open failed"), int32_t(0x80070005));
  TDebugLog::LogMessage(QStringLiteral("reading"), Make<TDescribedItem>());
  TDebugLog::LogException(QStringLiteral("binding"), EInvalidOperation(QStringLiteral("no access")));
  TDebugLog::LogDebugMessage(QStringLiteral("never"));
  TDebugLog::LogDebugVerboseMessage(QStringLiteral("never"), Make<TDescribedItem>());

  const QStringList lTexts = TextsOf(PathOf(QStringLiteral("log.txt")));
  ASSERT_EQ(lTexts.size(), 4 + 3);
  EXPECT_EQ(lTexts[4], lThread + QStringLiteral("open failed: 5"));
  EXPECT_EQ(lTexts[5], lThread + QStringLiteral("reading Internal data: item /srv/a"));
  EXPECT_EQ(lTexts[6], lThread + QStringLiteral("binding: no access"));
}

TEST_F(DebugLog, AnExceptionLineHasClassMessageTextAndCallStack)
{
  TDebug::Initialize({cInstalledProgram, QStringLiteral("-DEBUGLOG"), PathOf(QStringLiteral("log.txt"))});
  const EInvalidOperation lError(QStringLiteral("boom"));
  TDebug::LogException(QStringLiteral("while scanning"), &lError);
  const QStringList lTexts = TextsOf(PathOf(QStringLiteral("log.txt")));
  ASSERT_EQ(lTexts.size(), 5);
  EXPECT_TRUE(lTexts[4].startsWith(QStringLiteral("EInvalidOperation: boom\r\nwhile scanning\r\n")))
      << lTexts[4].toStdString();
  EXPECT_GT(lTexts[4].count(QStringLiteral("\r\n")), 2) << "the call stack follows";
}

TEST_F(DebugLog, SwitchedOffAndOnAtRunTimeContinuesTheSameFile)
{
  QList<bool> lChanges;
  TDebug::SetChangeProcedure([&lChanges](bool pActive) { lChanges.append(pActive); });
  TDebug::Initialize({cInstalledProgram});
  TDebug::SetActive(true); // the key combination: no path, the desktop folder
  TDebug::Log(QStringLiteral("one"));
  const QString lFile = DesktopLogFile(QStringLiteral("Korvalin"));
  TDebug::SetActive(false);
  TDebug::Log(QStringLiteral("dropped"));
  TDebug::SetActive(true);
  TDebug::Log(QStringLiteral("two"));
  EXPECT_EQ(lChanges, (QList<bool>{true, false, true}));
  TDebug::SetChangeProcedure({});

  const QStringList lTexts = TextsOf(lFile);
  ASSERT_EQ(lTexts.size(), 6);
  EXPECT_EQ(lTexts[0], QStringLiteral("Qiv.Debug.TDebug.Create: ACTIVE via CmdLineSwitch"));
  EXPECT_EQ(lTexts[4], QStringLiteral("one"));
  EXPECT_EQ(lTexts[5], QStringLiteral("two"));
}

} // namespace
