// The built korvalin run from outside as the file search without a window, mailing its
// results over SMTP to an aiosmtpd peer on 127.0.0.1 (the message read back with Python's
// email module): the found files in the body with the reports attached, a mail only when
// something was found, and the refusals (a failing dialogue, mail settings that cannot be
// used) that fail the run without the password in any text.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/app/MailRunTestSupport.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace KorvalinRun;

const QString cSearchMailUser = QStringLiteral("reporter");
const QString cSearchMailPassword = QStringLiteral("s3arch-Pa55");

QByteArray ReadSearchMailFile(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// The test's folder is the home of the runs; "tree" holds two text files and a log.
class SearchWindowMailRun : public TSmtpSinkTest
{
protected:
  void SetUp() override
  {
    TSmtpSinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(WriteSizedFiles(fFolder.path(),
                                {S("tree/found-one.txt=5"), S("tree/sub/found-two.txt=300"), S("tree/other.log=7")}));
  }

  QString InHome(const QString& pName) const { return Sub(pName); }

  // The search of pQuery over the tree without a window, with pMore; the mail settings are
  // those the settings file keeps (a search's own command line reads a value that starts
  // with "/" as a path).
  TRun SearchAndMail(const QString& pQuery, const QStringList& pMore) const
  {
    return KorvalinRun::Run(
        QStringList{S("/SEARCH"), S("/NOGUI"), S("/FILTER"), pQuery, S("/SCAN"), InHome(S("tree"))} + pMore,
        Options(fFolder.path()));
  }

  // Keeps the server at pPort, pPassword (empty: none) and pSwitches in the settings file.
  void StoreServer(int pPort, const QString& pPassword, const QStringList& pSwitches = {}) const
  {
    StoreMailPassword(fFolder.path(), cSearchMailUser, pPassword, MailServerSwitches(pPort) + pSwitches);
  }

  // The switches of a dialogue over STARTTLS with the peer's certificate trusted, with a
  // login or without.
  QStringList SecureSwitches(bool pLogin) const
  {
    return {S("-MailTransportSettings\\UseSSL"),
            S("True"),
            S("-MailTransportSettings\\IsAuthenticationRequired"),
            pLogin ? S("True") : S("False"),
            S("-MailTransportSettings\\CAFile"),
            InHome(S("cert/cert.pem"))};
  }
};

TEST_F(SearchWindowMailRun, TheFoundFilesArriveAsOneMessageWithTheReportsAttached)
{
  const auto lSink = StartSink(
      S("sink"), {S("--tls"), S("starttls"), S("--user"), cSearchMailUser, S("--password"), cSearchMailPassword});
  StoreServer(lSink->Port(), cSearchMailPassword, SecureSwitches(true));
  const QString lCsv = InHome(S("r.csv"));
  const QString lNotes = InHome(S("notes.txt"));
  ASSERT_TRUE(WriteSizedFiles(fFolder.path(), {S("notes.txt=11")}));
  // ATTACH alone attaches the CSV report that follows; ATTACH with a file attaches it.
  const TRun lRun =
      SearchAndMail(S("name:found*"), QStringList{S("/ATTACH"), S("/CSV"), lCsv, S("/ATTACH"), lNotes, S("/EMAIL"),
                                                  S("b@example.test"), S("/SUBJECT"), S("found files")});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_TRUE(lRun.Output.contains("The email was sent successfully.")) << lRun.Output.toStdString();
  EXPECT_FALSE(lRun.Output.contains(cSearchMailPassword.toUtf8()) || lRun.Error.contains(cSearchMailPassword.toUtf8()));
  EXPECT_EQ(lSink->Log(S("auth.log")), QStringList{cSearchMailUser + S(" ok")});
  ASSERT_EQ(lSink->Messages().size(), 1);
  const QStringList lRead = ReadMailWithPython(lSink->Messages().at(0));
  ASSERT_EQ(lRead.size(), 4) << lRead.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lRead[0], S("subject\tfound files"));
  // The body lists what the search found, and nothing else of the tree.
  EXPECT_TRUE(lRead[1].contains(S("found-one.txt")) && lRead[1].contains(S("found-two.txt"))) << lRead[1].toStdString();
  EXPECT_FALSE(lRead[1].contains(S("other.log"))) << lRead[1].toStdString();
  const QByteArray lWritten = ReadSearchMailFile(lCsv);
  ASSERT_FALSE(lWritten.isEmpty());
  EXPECT_EQ(lRead[2], S("attachment\tr.csv\t") + QString::fromLatin1(lWritten.toHex()));
  EXPECT_EQ(lRead[3], S("attachment\tnotes.txt\t") + QString::fromLatin1(ReadSearchMailFile(lNotes).toHex()));
}

// With a mail, a workbook without a file goes to it as a temporary report, and a CSV
// report without a file is left out; neither refuses the run.
TEST_F(SearchWindowMailRun, AReportWithoutAFileGoesToTheMail)
{
  const auto lSink = StartSink(S("sink"), {});
  StoreServer(lSink->Port(), QString());
  const TRun lRun = SearchAndMail(S("name:found*"),
                                  {S("/CSV"), S("/EXCEL"), S("/EMAIL"), S("b@example.test"), S("/SUBJECT"), S("t")});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  ASSERT_EQ(lSink->Messages().size(), 1);
  const QStringList lRead = ReadMailWithPython(lSink->Messages().at(0));
  ASSERT_EQ(lRead.size(), 3) << lRead.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lRead[1].contains(S("found-one.txt"))) << lRead[1].toStdString();
  const QStringList lAttachment = lRead[2].split(QLatin1Char('\t'));
  ASSERT_EQ(lAttachment.size(), 3);
  EXPECT_TRUE(lAttachment[1].endsWith(S(".xlsx"))) << lAttachment[1].toStdString();
  // A workbook: a ZIP archive.
  EXPECT_TRUE(lAttachment[2].startsWith(S("504b0304"))) << lAttachment[2].left(16).toStdString();
}

// EMAILIFRESULTSFOUND: a search that finds nothing mails nothing and says so; without the
// switch the mail goes either way; with results it goes.
TEST_F(SearchWindowMailRun, OnlyIfResultsFoundMailsWhatASearchFound)
{
  const auto lSink = StartSink(S("sink"), {});
  StoreServer(lSink->Port(), QString());
  const struct
  {
    const char* Name;
    const char* Query;
    bool OnlyIfFound;
    bool Sent;
  } cCases[] = {
      {"nothing found, only if found", "name:nothing-here*", true, false},
      {"nothing found, always", "name:nothing-here*", false, true},
      {"found, only if found", "name:found*", true, true},
  };
  qsizetype lMessages = 0;
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QStringList lMore{S("/EMAIL"), S("b@example.test")};
    if (lCase.OnlyIfFound)
      lMore << S("/EMAILIFRESULTSFOUND");
    const TRun lRun = SearchAndMail(S(lCase.Query), lMore);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    if (lCase.Sent)
      ++lMessages;
    ASSERT_EQ(lSink->Messages().size(), lMessages);
    EXPECT_EQ(lRun.Output.contains("The email was sent successfully."), lCase.Sent) << lRun.Output.toStdString();
    if (lCase.Sent && QByteArray(lCase.Query).startsWith("name:found")) {
      const QStringList lRead = ReadMailWithPython(lSink->Messages().constLast());
      ASSERT_GE(lRead.size(), 2);
      EXPECT_TRUE(lRead[1].contains(S("found-one.txt"))) << lRead[1].toStdString();
    }
  }
}

// A refused mail fails the run (the report before it is still written), names the reason
// and never the password; settings that cannot be used reach no peer and say where the
// settings are.
TEST_F(SearchWindowMailRun, ARefusedMailFailsTheRunWithItsReasonAndNoPassword)
{
  struct TCase
  {
    const char* Name;
    QStringList SinkOptions;
    QStringList Stored;   // kept in the settings file with the server
    QStringList Switches; // on the search's command line
    const char* Password; // stored in the settings; empty: none
    QStringList Expected; // every one in the run's error text
  };
  const QList<TCase> lCases{
      {"wrong password",
       {S("--tls"), S("starttls"), S("--user"), cSearchMailUser, S("--password"), cSearchMailPassword},
       SecureSwitches(true),
       {},
       "wrong-Pa55-word",
       {S("535")}},
      {"server without STARTTLS", {}, SecureSwitches(false), {}, "", {S("STARTTLS")}},
      {"a port no server has",
       {},
       {},
       {S("-MailTransportSettings\\ServerPort"), S("70000")},
       "s3arch-Pa55",
       {S("An error occurred while sending the mail."), S("70000 is not a valid port."),
        S("Please review SMTP settings for user")}},
      {"a recipient that is no address",
       {},
       {},
       {S("/EMAIL"), S("not-an-address")},
       "s3arch-Pa55",
       {S("An error occurred while sending the mail."), S("No valid email address was specified for \"Mail To\"."),
        S("Please review SMTP settings for user")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const auto lSink = StartSink(S("sink-") + QString::number(&lCase - lCases.constData()), lCase.SinkOptions);
    StoreServer(lSink->Port(), S(lCase.Password), lCase.Stored);
    const QString lCsv = InHome(S("r.csv"));
    QFile::remove(lCsv);
    QStringList lMore{S("/CSV"), lCsv};
    // A recipient of the case replaces the good one.
    if (!lCase.Switches.contains(S("/EMAIL")))
      lMore << S("/EMAIL") << S("b@example.test");
    const TRun lRun = SearchAndMail(S("name:found*"), lMore + lCase.Switches);
    EXPECT_NE(lRun.ExitCode, 0);
    for (const QString& lText : lCase.Expected)
      EXPECT_TRUE(QString::fromUtf8(lRun.ErrorText()).contains(lText)) << lRun.ErrorText().toStdString();
    if (*lCase.Password) {
      EXPECT_FALSE(lRun.Error.contains(lCase.Password) || lRun.Output.contains(lCase.Password));
    }
    EXPECT_FALSE(lRun.Output.contains("sent successfully"));
    EXPECT_EQ(lSink->Messages().size(), 0);
    EXPECT_TRUE(lSink->Log(S("mail-from.log")).isEmpty());
    // The report before the mail is written all the same.
    EXPECT_FALSE(ReadSearchMailFile(lCsv).isEmpty());
  }
}

} // namespace
