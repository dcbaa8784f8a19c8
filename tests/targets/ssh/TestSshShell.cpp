// The command protocol of the SSH target without a host: quoting read back by a real sh,
// the reply framing over split chunks, and the listing records.
#include "platform/Platform.FileNames.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "targets/ssh/Qiv.SSH.FileAttributes.h"
#include "targets/ssh/Qiv.SSH.Shell.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

namespace {

// Names that break careless quoting; the last ones are bytes that are not UTF-8.
const QList<QByteArray> cHostileShellNames = {
    "plain",     "-x",          "$(touch PWNED)", "`touch PWNED`", "it's", "'",      "''", "a\nb",
    "tab\there", "back\\slash", "\"quoted\"",     "$HOME",         "*",    "a b  c", "!x", ";rm",
    "&&",        "\x80\xff",    "caf\xc3\xa9",    "\\0\\1\\2"};

} // namespace

// Every quoted name, read back by /bin/sh as one word, is exactly the name's bytes, and no
// command inside it ran.
TEST(SshShellQuoting, ShReadsEveryNameBackAsItsBytes)
{
  for (const QByteArray& lName : cHostileShellNames) {
    const QString lDecoded = DecodeFileName(lName);
    const QByteArray lScript = "printf '%s|' " + TShellText::Quote(lDecoded);
    TProgramOptions lOptions;
    lOptions.WorkingDirectory = EnvironmentPath("TMPDIR");
    const TProgramRun lRun =
        RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), DecodeFileName(lScript)}, lOptions);
    ASSERT_TRUE(lRun.Succeeded()) << lName.toStdString();
    EXPECT_EQ(lRun.Output, lName + '|') << lName.toStdString();
  }
  EXPECT_FALSE(QFile::exists(EnvironmentPath("TMPDIR") + QStringLiteral("/PWNED")));
}

TEST(SshShellQuoting, JoinsStepsSoThatEachNeedsTheOneBefore)
{
  EXPECT_EQ(TShellText::JoinAll({"cd -- " + TShellText::Quote(QStringLiteral("d")),
                                 "rm -rf -- " + TShellText::Quote(QStringLiteral("it's"))}),
            QByteArray("cd -- 'd' && rm -rf -- 'it'\\''s'"));
}

// A reply is complete only when both streams ended with this command's sentinel; what came
// before is the command's output, however the bytes were split.
TEST(SshShellReply, CompletesOnItsOwnSentinelOverSplitChunks)
{
  const QByteArray lSentinel = TShellText::NewSentinel();
  EXPECT_NE(lSentinel, TShellText::NewSentinel());
  const QByteArray lOther = TShellText::NewSentinel();
  // Output holding NULs, a status print of another sentinel and digits before the end.
  const QByteArray lOutput = QByteArray("item:a\0item:b,7 ", 16) + lOther + QByteArray(" 0\0", 3);
  const QByteArray lStream = lOutput + lSentinel + QByteArray(" 17\0", 4);
  const QByteArray lErrors = "stat: cannot stat 'x'\n" + lSentinel + QByteArray("\0", 1);
  for (qsizetype lStep : {qsizetype(1), qsizetype(3), qsizetype(7), lStream.size()}) {
    TShellReply lReply(lSentinel);
    for (qsizetype i = 0; i < lStream.size(); i += lStep) {
      EXPECT_FALSE(lReply.IsComplete());
      lReply.AddOutput(lStream.constData() + i, std::min(lStep, lStream.size() - i));
    }
    EXPECT_FALSE(lReply.IsComplete()) << "standard error has not ended yet";
    for (qsizetype i = 0; i < lErrors.size(); i += lStep)
      lReply.AddErrors(lErrors.constData() + i, std::min(lStep, lErrors.size() - i));
    ASSERT_TRUE(lReply.IsComplete()) << lStep;
    EXPECT_EQ(lReply.ExitStatus(), 17);
    EXPECT_EQ(lReply.Output(), lOutput);
    EXPECT_EQ(lReply.FirstErrorLine(), QStringLiteral("stat: cannot stat 'x'"));
  }
}

// The framed command, run by sh, gives a reply the reader completes with the status.
TEST(SshShellReply, FramedCommandRunBySh)
{
  const QByteArray lSentinel = TShellText::NewSentinel();
  const QByteArray lFramed = TShellText::Framed("printf 'a\\0b'; echo oops >&2; (exit 3)", lSentinel);
  TProgramOptions lOptions;
  lOptions.Input = lFramed;
  const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-s")}, lOptions);
  ASSERT_TRUE(lRun.Succeeded());
  TShellReply lReply(lSentinel);
  lReply.AddOutput(lRun.Output.constData(), lRun.Output.size());
  lReply.AddErrors(lRun.Errors.constData(), lRun.Errors.size());
  ASSERT_TRUE(lReply.IsComplete());
  EXPECT_EQ(lReply.ExitStatus(), 3);
  EXPECT_EQ(lReply.Output(), QByteArray("a\0b", 3));
  EXPECT_EQ(lReply.Errors(), QByteArray("oops\n"));
}

TEST(SshListing, ParsesRecordsWithAnyNameBytes)
{
  struct TCase
  {
    QByteArray Record;
    char Type;
    QString Name;
    int64_t Size;
    int64_t Allocated;
    int LinkCount;
    int64_t Birth;
  };
  const TCase lCases[] = {
      {"-rw-r--r--,2,u,g,10,8,512,0,5,6,7,./a,b,c", '-', QStringLiteral("a,b,c"), 10, 4096, 2, 0},
      {"-rw-r--r--,1,u,g,3,0,512,-,5,6,7,./new\nline", '-', QStringLiteral("new\nline"), 3, 0, 1, 0},
      {"drwxr-xr-x,3,u,g,4096,8,512,100,5,6,7,./-x", 'd', QStringLiteral("-x"), 0, 0, 3, 100},
      {"lrwxrwxrwx,1,u,g,5,0,512,?,5,6,7,./it's", 'l', QStringLiteral("it's"), 0, 0, 1, 0},
      {"-rw-------,1,u,g,1,8,512,0,5,6,7,./\x80\xff", '-', DecodeFileName(QByteArray("\x80\xff")), 1, 4096, 1, 0},
  };
  QByteArray lOutput;
  for (const TCase& lCase : lCases)
    lOutput += "item:" + lCase.Record + '\0';
  lOutput += QByteArray("item:prw-r--r--,1,u,g,0,0,512,0,5,6,7,./fifo") + '\0';
  const std::vector<TUnixFileAttributes> lEntries = TUnixListing::Parse(lOutput);
  ASSERT_EQ(lEntries.size(), std::size(lCases)) << "the pipe is left out";
  for (size_t i = 0; i < lEntries.size(); ++i) {
    const TCase& lCase = lCases[i];
    EXPECT_EQ(lEntries[i].TypeLetter, lCase.Type) << i;
    EXPECT_EQ(lEntries[i].ObjectName, lCase.Name) << i;
    EXPECT_EQ(EncodeFileName(lEntries[i].ObjectName), EncodeFileName(lCase.Name)) << i;
    EXPECT_EQ(lEntries[i].FileSize, lCase.Size) << i;
    EXPECT_EQ(lEntries[i].Allocated, lCase.Allocated) << i;
    EXPECT_EQ(lEntries[i].LinkCount, lCase.LinkCount) << i;
    EXPECT_EQ(lEntries[i].CreationDate, TQivFileTime::FromUnixTime(lCase.Birth, 0)) << i;
    EXPECT_EQ(lEntries[i].LastModification, TQivFileTime::FromUnixTime(6, 0)) << i;
    EXPECT_EQ(lEntries[i].Owner, QStringLiteral("u")) << i;
  }
}

TEST(SshListing, ABadFieldIsTheFailureTablesError)
{
  struct TCase
  {
    QByteArray Record;
    const char* Text;
  };
  const TCase lCases[] = {
      {"-rw-r--r--,x,u,g,10,8,512,0,5,6,7,./a", "Could not parse \"x\" to a valid integer value."},
      {"-rw-r--r--,1,u,g,1e3,8,512,0,5,6,7,./a", "Could not parse \"1e3\" to a valid Int64 value."},
      {"-rw-r--r--,1,u,g,1,8,512,0,5,soon,7,./a", "Could not parse \"soon\" to a valid date time value."},
      {"", "Error: String of the attributes is empty."},
  };
  for (const TCase& lCase : lCases) {
    try {
      TUnixListing::ParseRecord(lCase.Record);
      ADD_FAILURE() << lCase.Record.toStdString();
    } catch (const EQIVCommunicatorError& lError) {
      EXPECT_EQ(lError.ErrorCode, 1u);
      EXPECT_TRUE(lError.Message().contains(QString::fromUtf8(lCase.Text))) << lError.Message().toStdString();
    }
  }
}

namespace {

// The name of a user or group id on this machine, as stat gives it.
QString UserName(uint32_t pId)
{
  const struct passwd* lUser = ::getpwuid(pId);
  return lUser ? DecodeFileName(QByteArray(lUser->pw_name)) : QStringLiteral("UNKNOWN");
}

QString GroupName(uint32_t pId)
{
  const struct group* lGroup = ::getgrgid(pId);
  return lGroup ? DecodeFileName(QByteArray(lGroup->gr_name)) : QStringLiteral("UNKNOWN");
}

} // namespace

// The naming command, run by sh on this machine, names every id as the user and group
// databases do, those without a name as "UNKNOWN", and ends with 0; more ids than one
// getent is given are asked in several.
TEST(SshListing, AccountNamesCommandNamesEveryIdAsTheDatabasesDo)
{
  TUnixAccounts lAccounts;
  for (uint32_t lId = 0; lId < 2500; ++lId) {
    lAccounts.Users.insert(QString::number(lId), QString());
    lAccounts.Groups.insert(QString::number(lId), QString());
  }
  for (uint32_t lId : {65534u, 4000000000u}) {
    lAccounts.Users.insert(QString::number(lId), QString());
    lAccounts.Groups.insert(QString::number(lId), QString());
  }
  TProgramOptions lOptions;
  lOptions.Input = TShellText::Framed(TUnixListing::AccountNamesCommand(lAccounts), "END");
  const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-s")}, lOptions);
  ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  TShellReply lReply("END");
  lReply.AddOutput(lRun.Output.constData(), lRun.Output.size());
  lReply.AddErrors(lRun.Errors.constData(), lRun.Errors.size());
  ASSERT_TRUE(lReply.IsComplete());
  ASSERT_EQ(lReply.ExitStatus(), 0) << lReply.Errors().toStdString();
  TUnixListing::ParseAccountNames(lReply.Output(), lAccounts);
  ASSERT_EQ(lAccounts.Users.size(), 2502);
  for (auto lIt = lAccounts.Users.cbegin(); lIt != lAccounts.Users.cend(); ++lIt)
    EXPECT_EQ(lIt.value(), UserName(lIt.key().toUInt())) << lIt.key().toStdString();
  for (auto lIt = lAccounts.Groups.cbegin(); lIt != lAccounts.Groups.cend(); ++lIt)
    EXPECT_EQ(lIt.value(), GroupName(lIt.key().toUInt())) << lIt.key().toStdString();
  EXPECT_EQ(lAccounts.Users.value(QStringLiteral("0")), QStringLiteral("root"));
  EXPECT_EQ(lAccounts.Users.value(QStringLiteral("4000000000")), QStringLiteral("UNKNOWN"));
}

// A subtree listing carries ids; each entry gets the name of its id from the naming
// command's lines (the first line of an id, the name's bytes as they are), "UNKNOWN" where
// no line names it. An id that is not a number fails the listing.
TEST(SshListing, SubtreeEntriesGetTheNamesOfTheirIds)
{
  const QByteArray lOutput = QByteArray("tree:5,drwxr-xr-x,2,0,0,4096,8,512,0,5,6,7,.") + '\0' +
                             "tree:5,-rw-r--r--,1,7,8,1,8,512,0,5,6,7,./a" + '\0' +
                             "tree:5,-rw-r--r--,1,0,9,1,8,512,0,5,6,7,./b" + '\0';
  TUnixAccounts lAccounts;
  TUnixFileAttributes lFolder;
  TUnixSubtreeListing lListing = TUnixListing::ParseSubtree(lOutput, lAccounts, &lFolder);
  EXPECT_EQ(QSet<QString>(lAccounts.Users.keyBegin(), lAccounts.Users.keyEnd()),
            QSet<QString>({QStringLiteral("0"), QStringLiteral("7")}));
  // The folder's own record gives its ids as well.
  EXPECT_EQ(QSet<QString>(lAccounts.Groups.keyBegin(), lAccounts.Groups.keyEnd()),
            QSet<QString>({QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("9")}));
  EXPECT_EQ(lFolder.ObjectName, QStringLiteral("."));
  EXPECT_TRUE(lFolder.IsDirectory());
  const QByteArray lNames = QByteArray("root:x:0:0:root:/root:/bin/sh\n"
                                       "other:x:0:0::/:/bin/sh\n"
                                       "short:x\n"
                                       "unasked:x:3:3::/:/bin/sh\n"
                                       "caf\xc3\xa9\x80:x:7:7::/:/bin/sh\n") +
                            '\0' + "staff:x:8:a,b\n";
  TUnixListing::ParseAccountNames(lNames, lAccounts);
  TUnixListing::NameAccounts(lListing, lAccounts);
  ASSERT_EQ(lListing.value(QString()).size(), 2u);
  QMap<QString, std::pair<QString, QString>> lOwners;
  for (const TUnixFileAttributes& lEntry : lListing.value(QString()))
    lOwners.insert(lEntry.ObjectName, {lEntry.Owner, lEntry.Group});
  EXPECT_EQ(lOwners.value(QStringLiteral("a")),
            std::make_pair(DecodeFileName(QByteArray("caf\xc3\xa9\x80")), QStringLiteral("staff")));
  EXPECT_EQ(lOwners.value(QStringLiteral("b")), std::make_pair(QStringLiteral("root"), QStringLiteral("UNKNOWN")));
  TUnixListing::NameAccounts(lFolder, lAccounts);
  EXPECT_EQ(std::make_pair(lFolder.Owner, lFolder.Group),
            std::make_pair(QStringLiteral("root"), QStringLiteral("UNKNOWN")));

  for (const QByteArray& lBadId : {QByteArray("root"), QByteArray("$(touch PWNED)"), QByteArray("-1"), QByteArray()}) {
    const QByteArray lBad = QByteArray("tree:5,drwxr-xr-x,2,0,0,4096,8,512,0,5,6,7,.") + '\0' + "tree:5,-rw-r--r--,1," +
                            lBadId + ",0,1,8,512,0,5,6,7,./a" + '\0';
    TUnixAccounts lBadAccounts;
    try {
      TUnixListing::ParseSubtree(lBad, lBadAccounts);
      ADD_FAILURE() << lBadId.toStdString();
    } catch (const EQIVCommunicatorError& lError) {
      EXPECT_EQ(lError.ErrorCode, 1u);
      EXPECT_TRUE(lError.Message().contains(QStringLiteral("to a valid integer value.")))
          << lError.Message().toStdString();
    }
  }
}
