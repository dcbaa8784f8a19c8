// The SMTP sender against an aiosmtpd peer on 127.0.0.1: a delivered message read back with
// Python's email module, and the refusals of an unsafe or failing dialogue (untrusted
// certificate, no STARTTLS, a login without TLS, a wrong password, a login the server does
// not offer), each with what reached the peer; an IPv6 address written with blanks; line
// breaks in header fields.
#include "reports/text/Qiv.Mail.Smtp.Sender.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString cSinkUser = QStringLiteral("reporter");
const QString cSinkPassword = QStringLiteral("s3cret-Pa55");

class SmtpSender : public TSmtpSinkTest
{
protected:
  Ref<TSmtpTransportSettings> Settings(int pPort) const
  {
    auto lSettings = Make<TSmtpTransportSettings>();
    lSettings->SetServerAddress(QStringLiteral("127.0.0.1"));
    lSettings->SetServerPort(pPort);
    lSettings->SetUseSSL(true);
    lSettings->SetCAFile(Sub(QStringLiteral("cert/cert.pem")));
    return lSettings;
  }

  static Ref<TSmtpMetaMail> Message(const Ref<TSmtpTransportSettings>& pSettings)
  {
    auto lMail = Make<TSmtpMetaMail>(Ref<ISmtpTransportSettings>(pSettings));
    lMail->SetMailFrom(QStringLiteral("korvalin@example.test"));
    lMail->SetMailTo(QStringLiteral("b@example.test"));
    lMail->SetSubject(QStringLiteral("Disk report"));
    lMail->SetBody(QStringLiteral("Report body\r\n"));
    return lMail;
  }

  // The error text of Send; empty when it succeeded.
  static QString SendError(IMail* pMail)
  {
    try {
      pMail->Send();
      return QString();
    } catch (const EMailException& lError) {
      return lError.Message();
    }
  }
};

TEST_F(SmtpSender, DeliversSubjectBodyAndAttachmentsByteForByte)
{
  const auto lSink =
      StartSink(QStringLiteral("sink"), {QStringLiteral("--tls"), QStringLiteral("starttls"), QStringLiteral("--user"),
                                         cSinkUser, QStringLiteral("--password"), cSinkPassword});
  QByteArray lCsv("\xEF\xBB\xBF\"Name\";\"Size\"\r\n\"a\xC3\xA4\";1\r\n");
  for (int i = 0; i < 256; ++i)
    lCsv += char(i);
  QFile lFile(Sub(QStringLiteral("a.csv")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(lCsv);
  lFile.close();

  auto lSettings = Settings(lSink->Port());
  lSettings->SetIsAuthenticationRequired(true);
  lSettings->SetUsername(cSinkUser);
  lSettings->SetPassword(cSinkPassword);
  auto lMail = Message(lSettings);
  lMail->SetSubject(QStringLiteral("Belegung: Größte Ordner ✓"));
  lMail->SetBody(QStringLiteral("Zeile eins\r\nZeile zwei = äöü\r\n"));
  lMail->SetAttachments({lFile.fileName()});
  EXPECT_EQ(SendError(lMail.get()), QString());

  ASSERT_EQ(lSink->Messages().size(), 1);
  EXPECT_EQ(lSink->Log(QStringLiteral("auth.log")), QStringList{cSinkUser + QStringLiteral(" ok")});
  const QStringList lRead = ReadMailWithPython(lSink->Messages().at(0));
  ASSERT_EQ(lRead.size(), 3) << lRead.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lRead[0], QStringLiteral("subject\\tBelegung: Gr\\xf6\\xdfte Ordner \\u2713")
                          .replace(QStringLiteral("\\t"), QStringLiteral("\t")));
  EXPECT_TRUE(lRead[1].startsWith(QStringLiteral("body\tZeile eins\\")) &&
              lRead[1].contains(QStringLiteral("Zeile zwei = \\xe4\\xf6\\xfc")))
      << lRead[1].toStdString();
  EXPECT_EQ(lRead[2], QStringLiteral("attachment\ta.csv\t") + QString::fromLatin1(lCsv.toHex()));
}

struct TRefusalCase
{
  const char* Name;
  QStringList SinkOptions;
  bool TrustCertificate;
  bool UseSSL;
  bool LoginRequired;
  const char* Password;
  const char* ErrorContains;
  bool MailFromReached;
  bool LoginAttempted;
};

TEST_F(SmtpSender, RefusesAnUnsafeOrFailingDialogue)
{
  const QString lStartTls = QStringLiteral("starttls");
  const TRefusalCase lCases[] = {
      // The peer's certificate is not among the trusted ones.
      {"untrusted", {QStringLiteral("--tls"), lStartTls}, false, true, false, "", "certificate", false, false},
      // The settings ask for TLS, the peer offers no STARTTLS.
      {"no-starttls", {}, true, true, false, "", "STARTTLS", false, false},
      // A password without UseSSL still goes only over TLS: a peer without it gets no login.
      {"password-plain",
       {QStringLiteral("--user"), cSinkUser, QStringLiteral("--password"), cSinkPassword},
       true,
       false,
       false,
       "s3cret-Pa55",
       "STARTTLS",
       false,
       false},
      // A wrong password: the peer's own reply, never the password.
      {"wrong-password",
       {QStringLiteral("--tls"), lStartTls, QStringLiteral("--user"), cSinkUser, QStringLiteral("--password"),
        cSinkPassword},
       true,
       true,
       true,
       "wrong-Pa55-word",
       "535",
       false,
       true},
      // The settings require a login and the peer offers none (it would take the mail
      // without one).
      {"login-not-offered",
       {QStringLiteral("--tls"), lStartTls, QStringLiteral("--hide-auth")},
       true,
       true,
       true,
       "s3cret-Pa55",
       "offers no login",
       true,
       false},
  };
  for (const TRefusalCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const auto lSink = StartSink(QString::fromLatin1(lCase.Name), lCase.SinkOptions);
    auto lSettings = Settings(lSink->Port());
    if (!lCase.TrustCertificate)
      lSettings->SetCAFile(QString());
    lSettings->SetUseSSL(lCase.UseSSL);
    lSettings->SetIsAuthenticationRequired(lCase.LoginRequired);
    lSettings->SetUsername(cSinkUser);
    lSettings->SetPassword(QString::fromLatin1(lCase.Password));
    auto lMail = Message(lSettings);
    const QString lError = SendError(lMail.get());
    EXPECT_TRUE(lError.contains(QString::fromLatin1(lCase.ErrorContains), Qt::CaseInsensitive)) << lError.toStdString();
    if (*lCase.Password) {
      EXPECT_FALSE(lError.contains(QString::fromLatin1(lCase.Password))) << lError.toStdString();
    }
    EXPECT_EQ(lSink->Messages().size(), 0);
    EXPECT_EQ(!lSink->Log(QStringLiteral("mail-from.log")).isEmpty(), lCase.MailFromReached);
    EXPECT_EQ(!lSink->Log(QStringLiteral("auth.log")).isEmpty(), lCase.LoginAttempted);
  }
}

struct THeaderCase
{
  const char* From;
  const char* To;
  const char* Subject;
};

TEST_F(SmtpSender, DeliversToAnIPv6AddressWrittenWithBlanks)
{
  // The address check allows blanks around an IPv6 address; the mail goes to the address.
  // The IPv4 form of the last 32 bits reaches the peer on 127.0.0.1.
  const auto lSink = StartSink(QStringLiteral("sink"), {});
  auto lSettings = Settings(lSink->Port());
  lSettings->SetUseSSL(false);
  lSettings->SetServerAddress(QStringLiteral(" ::ffff:127.0.0.1 "));
  ASSERT_TRUE(lSettings->IsValid()) << lSettings->ErrorMessage().toStdString();
  auto lMail = Message(lSettings);
  EXPECT_EQ(SendError(lMail.get()), QString());
  EXPECT_EQ(lSink->Messages().size(), 1);
}

TEST_F(SmtpSender, RefusesLineBreaksInHeaderFields)
{
  const auto lSink = StartSink(QStringLiteral("sink"), {QStringLiteral("--tls"), QStringLiteral("starttls")});
  const THeaderCase lCases[] = {
      {"korvalin@example.test", "b@example.test", "Report\r\nBcc: c@example.test"},
      {"korvalin@example.test", "b@example.test", "Report\nX-Injected: 1"},
      {"korvalin@example.test", "b@example.test\r\nBcc: c@example.test", "Report"},
      {"korvalin@example.test\n", "b@example.test", "Report"},
  };
  for (const THeaderCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Subject);
    auto lMail = Message(Settings(lSink->Port()));
    lMail->SetMailFrom(QString::fromLatin1(lCase.From));
    lMail->SetMailTo(QString::fromLatin1(lCase.To));
    lMail->SetSubject(QString::fromLatin1(lCase.Subject));
    EXPECT_NE(SendError(lMail.get()), QString());
  }
  EXPECT_EQ(lSink->Messages().size(), 0);
  EXPECT_TRUE(lSink->Log(QStringLiteral("mail-from.log")).isEmpty());
}

} // namespace
