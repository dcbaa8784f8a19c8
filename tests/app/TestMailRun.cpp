// The built korvalin run from outside without a display, mailing its reports: over SMTP to
// an aiosmtpd peer on 127.0.0.1 (the message read back with Python's email module), the
// refusals of an unsafe or failing dialogue with the run's exit code and what reached the
// peer, a mail that waits for two workbooks, and the hand-off to the mail program through
// a stand-in xdg-email first on PATH that records its arguments.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/app/MailRunTestSupport.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace KorvalinRun;

const QString cMailUser = QStringLiteral("reporter");
// The refusal cases spell this password again as a literal, because their field is a plain char
// pointer, so both places must change together.
const QString cMailPassword = QStringLiteral("s3cret-Pa55");

// A file that cannot be opened reads as empty. A comparison with its content can therefore pass on
// two empty sides, which is why tests also check that the file written by the run is not empty.
QByteArray ReadMailRunFile(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// A short write counts as failure. The file is closed on return, so a run started afterwards reads
// the complete content.
bool WriteMailRunFile(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

// The test's folder is also the home of the runs.
class MailRun : public TSmtpSinkTest
{
protected:
  void SetUp() override
  {
    TSmtpSinkTest::SetUp();
    // A fatal failure or a skip inside the base SetUp only leaves that function, so it has to be
    // looked up here before the tree is built.
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(QDir().mkpath(InHome(S("tree/sub"))));
    ASSERT_TRUE(WriteMailRunFile(InHome(S("tree/a.txt")), "hello"));
    // The sub folder matters beyond its content: the tests recognise the report in a mail body by
    // the link text ending in /tree/sub/.
    ASSERT_TRUE(WriteMailRunFile(InHome(S("tree/sub/b.txt")), QByteArray(300, 'x')));
  }

  QString InHome(const QString& pName) const { return Sub(pName); }

  static QStringList ServerSwitches(int pPort) { return MailServerSwitches(pPort); }

  // Writes into the folder that RunMail passes as the home, so it has to be called before the run
  // that is to find the password.
  void StorePassword(const QString& pUser, const QString& pPassword)
  {
    StoreMailPassword(fFolder.path(), pUser, pPassword);
  }

  // The call needs its namespace: testing::Test has a member named Run, which an unqualified call
  // inside a fixture would find first.
  TRun RunMail(const QStringList& pArguments) { return KorvalinRun::Run(pArguments, Options(fFolder.path())); }
};

TEST_F(MailRun, AReportWithItsAttachmentArrivesAsOneMessage)
{
  // The peer offers STARTTLS and knows one account, so the run has to encrypt, accept the
  // certificate and log in before its message counts.
  const auto lSink =
      StartSink(S("sink"), {S("--tls"), S("starttls"), S("--user"), cMailUser, S("--password"), cMailPassword});
  StorePassword(cMailUser, cMailPassword);
  const QString lCsv = InHome(S("a.csv"));
  // The same path is given to /CSV and /ATTACH, so the run attaches a file it has to write first.
  // CAFile names the test's own certificate; without it the run would end like the "untrusted"
  // refusal case.
  const TRun lRun =
      RunMail(QStringList{S("/SCAN"), InHome(S("tree")), S("/NOGUI"), S("/CSV"), lCsv, S("/ATTACH"), lCsv, S("/EMAIL"),
                          S("b@example.test"), S("/SUBJECT"), S("s"), S("-MailTransportSettings\\UseSSL"), S("True"),
                          S("-MailTransportSettings\\IsAuthenticationRequired"), S("True"),
                          S("-MailTransportSettings\\CAFile"), InHome(S("cert/cert.pem"))} +
              ServerSwitches(lSink->Port()));
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_TRUE(lRun.Output.contains("The email was sent successfully.")) << lRun.Output.toStdString();
  // The password must not show up on the console, even in a run that succeeds.
  EXPECT_FALSE(lRun.Output.contains(cMailPassword.toUtf8()) || lRun.Error.contains(cMailPassword.toUtf8()));
  ASSERT_EQ(lSink->Messages().size(), 1);
  EXPECT_EQ(lSink->Log(S("auth.log")), QStringList{cMailUser + S(" ok")});
  const QStringList lRead = ReadMailWithPython(lSink->Messages().at(0));
  // The reader gives one line for the subject, one for the body and one for each attachment, so a
  // single attachment makes three.
  ASSERT_EQ(lRead.size(), 3) << lRead.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lRead[0], S("subject\ts"));
  // The report of the tree as the body: its folder and its title.
  EXPECT_TRUE(lRead[1].contains(S("/tree/sub/</a>")) && lRead[1].contains(S("<!DOCTYPE HTML>")))
      << lRead[1].toStdString();
  // The CSV stays on disk after the run and is compared byte for byte. Attachment lines carry the
  // content as hex, so a file starting with "a;" would start with 613b there.
  const QByteArray lWritten = ReadMailRunFile(lCsv);
  ASSERT_FALSE(lWritten.isEmpty());
  EXPECT_EQ(lRead[2], S("attachment\ta.csv\t") + QString::fromLatin1(lWritten.toHex()));
}

// One row describes how the peer is started, what the run is told, and how far the dialogue may
// get before it fails.
struct TMailRefusal
{
  const char* Name;
  QStringList SinkOptions;
  bool TrustCertificate;
  bool UseSSL;
  bool LoginRequired;
  const char* Password; // stored in the settings; empty: none
  const char* ErrorContains;
  // These two are checked against the peer's own logs, so they tell what really reached it,
  // whatever the console says.
  bool MailFromReached;
  bool LoginAttempted;
};

TEST_F(MailRun, AnUnsafeOrFailingDialogueFailsTheRunAndDeliversNothing)
{
  // The rows differ in where the dialogue stops. With "password-plain" a stored password and no
  // encryption end the run before any login or sender is seen. With "wrong-password" the login is
  // tried and answered with 535, the SMTP reply for rejected credentials. "login-not-offered" is
  // the one row whose sender reaches the peer, yet no message is delivered.
  const TMailRefusal cCases[] = {
      {"untrusted", {S("--tls"), S("starttls")}, false, true, false, "", "certificate", false, false},
      {"no-starttls", {}, true, true, false, "", "STARTTLS", false, false},
      {"password-plain",
       {S("--user"), cMailUser, S("--password"), cMailPassword},
       true,
       false,
       false,
       "s3cret-Pa55",
       "STARTTLS",
       false,
       false},
      {"wrong-password",
       {S("--tls"), S("starttls"), S("--user"), cMailUser, S("--password"), cMailPassword},
       true,
       true,
       true,
       "wrong-Pa55-word",
       "535",
       false,
       true},
      {"login-not-offered",
       {S("--tls"), S("starttls"), S("--hide-auth")},
       true,
       true,
       true,
       "s3cret-Pa55",
       "offers no login",
       true,
       false},
  };
  for (const TMailRefusal& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // Each row gets a peer of its own, so logs and messages of one row cannot count for the next.
    const auto lSink = StartSink(S(lCase.Name), lCase.SinkOptions);
    // Called for rows with an empty password too, because all rows share one home and the order of
    // the rows should not matter.
    StorePassword(cMailUser, S(lCase.Password));
    QStringList lArguments{S("/SCAN"),
                           InHome(S("tree")),
                           S("/NOGUI"),
                           S("/EMAIL"),
                           S("b@example.test"),
                           S("-MailTransportSettings\\UseSSL"),
                           lCase.UseSSL ? S("True") : S("False"),
                           S("-MailTransportSettings\\IsAuthenticationRequired"),
                           lCase.LoginRequired ? S("True") : S("False")};
    if (lCase.TrustCertificate)
      lArguments << S("-MailTransportSettings\\CAFile") << InHome(S("cert/cert.pem"));
    const TRun lRun = RunMail(lArguments + ServerSwitches(lSink->Port()));
    EXPECT_NE(lRun.ExitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(lRun.ErrorText()).contains(S(lCase.ErrorContains), Qt::CaseInsensitive))
        << lRun.ErrorText().toStdString();
    // The guard is needed because every byte array contains the empty string, so a row without a
    // password would fail here.
    if (*lCase.Password) {
      EXPECT_FALSE(lRun.Error.contains(lCase.Password) || lRun.Output.contains(lCase.Password));
    }
    EXPECT_FALSE(lRun.Output.contains("sent successfully"));
    EXPECT_EQ(lSink->Messages().size(), 0);
    // Comparing the two truth values checks both directions: a log that should be empty fails the
    // row just as a missing entry does.
    EXPECT_EQ(!lSink->Log(S("mail-from.log")).isEmpty(), lCase.MailFromReached);
    EXPECT_EQ(!lSink->Log(S("auth.log")).isEmpty(), lCase.LoginAttempted);
  }
}

// Two workbooks attached: one mail, after both are written (each is whole in it); with
// UseSimpleMailBody the report itself is attached and the body is one line.
TEST_F(MailRun, AMailWithTwoWorkbooksGoesOnceBothAreWritten)
{
  // Both passes share this peer, so its messages add up and the last one belongs to the current
  // pass.
  const auto lSink = StartSink(S("sink"), {});
  const struct
  {
    const char* Name;
    bool SimpleBody;
  } cCases[] = {{"report body", false}, {"simple body", true}};
  int lMessages = 0;
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFirst = InHome(S("first.xlsx"));
    const QString lSecond = InHome(S("second.xlsx"));
    // Without the removal, workbooks left by the first pass could be read as the result of the
    // second.
    QFile::remove(lFirst);
    QFile::remove(lSecond);
    QStringList lArguments{S("/SCAN"), InHome(S("tree")), S("/NOGUI"), S("/ATTACH"), S("/EXCEL"),
                           lFirst,     S("/EXCEL"),       lSecond,     S("/EMAIL"),  S("b@example.test")};
    if (lCase.SimpleBody)
      lArguments << S("-UseSimpleMailBody") << S("True");
    const TRun lRun = RunMail(lArguments + ServerSwitches(lSink->Port()));
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    // Expects 1 message after the first pass and 2 after the second. One mail per workbook would
    // already give 2 in the first pass.
    ASSERT_EQ(lSink->Messages().size(), ++lMessages);
    const QStringList lRead = ReadMailWithPython(lSink->Messages().constLast());
    QStringList lNames;
    // Skips subject and body, then takes the second tab-separated field: "attachment",
    // "first.xlsx" and the hex text give first.xlsx.
    for (const QString& lLine : lRead.mid(2))
      lNames.append(lLine.section(QLatin1Char('\t'), 1, 1));
    ASSERT_GE(lNames.size(), 2) << lRead.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lNames.mid(0, 2), (QStringList{S("first.xlsx"), S("second.xlsx")}));
    // The third field is the content in hex, compared with the workbook as it lies on disk after
    // the run; a mail sent too early would hold less.
    EXPECT_EQ(lRead.value(2).section(QLatin1Char('\t'), 2), QString::fromLatin1(ReadMailRunFile(lFirst).toHex()));
    EXPECT_EQ(lRead.value(3).section(QLatin1Char('\t'), 2), QString::fromLatin1(ReadMailRunFile(lSecond).toHex()));
    EXPECT_FALSE(ReadMailRunFile(lFirst).isEmpty());
    if (lCase.SimpleBody) {
      EXPECT_TRUE(lRead[1].contains(S("Please find your reports attached."))) << lRead[1].toStdString();
      // The third attachment is the report itself, which the other pass carries as the body
      // instead.
      ASSERT_EQ(lNames.size(), 3);
      EXPECT_TRUE(lNames[2].endsWith(S("_Report.html"))) << lNames[2].toStdString();
    } else {
      EXPECT_TRUE(lRead[1].contains(S("/tree/sub/</a>"))) << lRead[1].toStdString();
      EXPECT_EQ(lNames.size(), 2);
    }
  }
}

// The hand-off: every text arrives as one exact argument (no shell reads it), the
// recipients as one mailto: URI, and the console says "handed to the mail program".
TEST_F(MailRun, TheHandOffGivesTheMailProgramExactArguments)
{
  ASSERT_TRUE(QDir().mkpath(InHome(S("bin"))));
  const QString lArgs = InHome(S("args"));
  // The script empties its record, then appends each argument followed by a NUL. An argument
  // cannot contain a NUL, so texts with line breaks and quotes can still be told apart.
  const QByteArray lStub = "#!/bin/sh\n: > \"" + QFile::encodeName(lArgs) +
                           "\"\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"" + QFile::encodeName(lArgs) +
                           "\"; done\nexit 0\n";
  ASSERT_TRUE(WriteMailRunFile(InHome(S("bin/xdg-email")), lStub));
  // Without the execute permission the lookup on PATH would pass over the script.
  QFile(InHome(S("bin/xdg-email")))
      .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The leading dash could be taken for an option, and a shell would run the substitution and
  // create the file pwned.
  const QString lSubject = S("-s \"q'uote\" $(touch pwned)\nline two");
  // The line break here is CR LF, and the comparison below expects it unchanged after the way
  // through the content file.
  const QString lBody = S("-body 'x' \"y\" `touch pwned2` $(id)\r\nsecond line");
  const QString lBodyFile = InHome(S("body.txt"));
  ASSERT_TRUE(WriteMailRunFile(lBodyFile, lBody.toUtf8()));
  const QString lAttachment = InHome(S("-dash $(x) \"q\"\nname.csv"));
  ASSERT_TRUE(WriteMailRunFile(lAttachment, "a;b\r\n"));

  TProgramOptions lOptions = Options(fFolder.path());
  // The folder comes before the inherited PATH, so the script is found ahead of an installed
  // xdg-email.
  lOptions.Environment.emplace_back(QByteArray("PATH"), QFile::encodeName(InHome(S("bin"))) + ':' + qgetenv("PATH"));
  const TRun lRun = KorvalinRun::Run({S("/NOGUI"), S("/SENDMAPIMAIL"), S("/EMAILTO"), S("b@example.test"),
                                      S("/EMAILSUBJECT"), lSubject, S("/EMAILFORMAT"), S("TEXT"),
                                      S("/EMAILCONTENTFILE"), lBodyFile, S("/EMAILATTACHMENT"), lAttachment},
                                     lOptions);
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_TRUE(lRun.Output.contains("handed to the mail program")) << lRun.Output.toStdString();
  // The program only knows that it passed the message on, so its console text must not claim
  // delivery.
  EXPECT_FALSE(lRun.Output.contains("sent") || lRun.Error.contains("sent"));
  QStringList lRecorded;
  // Each argument ends with a NUL, so "--utf8" and "--subject" split into three parts, the last
  // one empty.
  for (const QByteArray& lPart : ReadMailRunFile(lArgs).split('\0'))
    lRecorded.append(QString::fromUtf8(lPart));
  ASSERT_FALSE(lRecorded.isEmpty());
  lRecorded.removeLast(); // after the last terminator
  EXPECT_EQ(lRecorded, (QStringList{S("--utf8"), S("--subject"), lSubject, S("--body"), lBody, S("--attach"),
                                    lAttachment, S("mailto:b@example.test")}));
  EXPECT_FALSE(QFileInfo::exists(InHome(S("pwned"))) || QFileInfo::exists(InHome(S("pwned2"))));

  // A message without a body is not handed over, and the run says why.
  const TRun lEmpty = KorvalinRun::Run({S("/NOGUI"), S("/SENDMAPIMAIL"), S("/EMAILTO"), S("b@example.test"),
                                        S("/EMAILSUBJECT"), S("s"), S("/EMAILCONTENTFILE"), InHome(S("missing.txt"))},
                                       lOptions);
  // The content file was never created. The script exits with 0 whenever it is called, so the
  // failure has to come from the program itself.
  EXPECT_NE(lEmpty.ExitCode, 0);
  EXPECT_TRUE(lEmpty.ErrorText().contains("not handed to the mail program")) << lEmpty.ErrorText().toStdString();
}

} // namespace
