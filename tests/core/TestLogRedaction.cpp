#include "core/diagnostics/Qiv.LogRedaction.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QStringList Arguments(std::initializer_list<const char*> pArguments)
{
  QStringList lList;
  for (const char* lArgument : pArguments)
    lList.append(QString::fromUtf8(lArgument));
  return lList;
}

TEST(LogRedaction, MasksSecretSwitchValuesInEveryFormAndKeepsTheRest)
{
  struct TCase
  {
    QStringList Given;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {Arguments({"korvalin", "-PASSWORD", "hunter2", "/SCAN", "/home"}),
       Arguments({"korvalin", "-PASSWORD", "*****", "/SCAN", "/home"})},
      {Arguments({"korvalin", "/password", "x"}), Arguments({"korvalin", "/password", "*****"})},
      {Arguments({"korvalin", "-EncryptedPassword", "AB12CD"}), Arguments({"korvalin", "-EncryptedPassword", "*****"})},
      {Arguments({"korvalin", "-PASSWORD=hunter2"}), Arguments({"korvalin", "-PASSWORD=*****"})},
      {Arguments({"korvalin", "/Password:hunter2", "-NOGUI"}), Arguments({"korvalin", "/Password:*****", "-NOGUI"})},
      {Arguments({"korvalin", "--password=a:b=c"}), Arguments({"korvalin", "--password=*****"})},
      {Arguments({"korvalin", "\"-PASSWORD=two words\""}), Arguments({"korvalin", "\"-PASSWORD=*****\""})},
      // A value that looks like a switch is still the password.
      {Arguments({"korvalin", "-PASSWORD", "-DEBUGLOG"}), Arguments({"korvalin", "-PASSWORD", "*****"})},
      // Not secret switches.
      {Arguments({"korvalin", "-PASSWORDS", "x", "-USERNAME", "bob"}),
       Arguments({"korvalin", "-PASSWORDS", "x", "-USERNAME", "bob"})},
      {Arguments({"korvalin", "PASSWORD", "x"}), Arguments({"korvalin", "PASSWORD", "x"})},
      // The switch as the last argument.
      {Arguments({"korvalin", "-PASSWORD"}), Arguments({"korvalin", "-PASSWORD"})},
      // Credentials in scan targets.
      {Arguments({"korvalin", "ssh://bob:pa@ss@server:22/srv/data"}),
       Arguments({"korvalin", "ssh://bob:*****@server:22/srv/data"})},
      {Arguments({"korvalin", "bob:hunter2@server:/srv"}), Arguments({"korvalin", "bob:*****@server:/srv"})},
      {Arguments({"korvalin", "s3://AKIA:wJalr/XUtnF@bucket/x"}), Arguments({"korvalin", "s3://AKIA:*****@bucket/x"})},
      // Addresses that do not parse as such keep no password either.
      {Arguments({"korvalin", "//bob:hunter2@nas/share", "we bdav://bob:hunter2@nas/x"}),
       Arguments({"korvalin", "//bob:*****@nas/share", "we bdav://bob:*****@nas/x"})},
      {Arguments({"korvalin", "//nas/share", "//bob@nas/share"}),
       Arguments({"korvalin", "//nas/share", "//bob@nas/share"})},
      // Addresses without a password, mail addresses, plain paths.
      {Arguments({"korvalin", "ssh://bob@server/srv", "ssh://server:22/srv", "bob@example.com", "/tmp/a:b@c"}),
       Arguments({"korvalin", "ssh://bob@server/srv", "ssh://server:22/srv", "bob@example.com", "/tmp/a:b@c"})},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TLogRedaction::RedactArguments(lCase.Given), lCase.Expected)
        << qPrintable(lCase.Given.join(QLatin1Char(' ')));
}

TEST(LogRedaction, TheCommandLineNamesNoSecretAndQuotesArgumentsWithBlanks)
{
  const QStringList lArguments = Arguments({"/opt/korvalin", "-USERNAME", "bob", "-PASSWORD", "correct horse", "/SCAN",
                                            "ftp://bob:correct horse@nas/share", "-EXPORT", "/tmp/my file.csv"});
  const QString lLine = TLogRedaction::RedactedCommandLine(lArguments);
  EXPECT_FALSE(lLine.contains(QStringLiteral("correct"))) << qPrintable(lLine);
  EXPECT_FALSE(lLine.contains(QStringLiteral("horse"))) << qPrintable(lLine);
  EXPECT_TRUE(lLine.startsWith(QStringLiteral("/opt/korvalin -USERNAME bob -PASSWORD ***** /SCAN ")));
  EXPECT_TRUE(lLine.endsWith(QStringLiteral(" -EXPORT \"/tmp/my file.csv\""))) << qPrintable(lLine);
}

// The mask stands where the password was; no other text changes, also when the password
// is a letter or a common word that occurs elsewhere.
TEST(LogRedaction, APasswordIsMaskedWhereItStandsAndNowhereElse)
{
  for (const char* lSwitch : {"-PASSWORD", "-ENCRYPTEDPASSWORD"}) {
    for (const char* lPassword : {"y", "Crypt", "SCAN", "-", "ENCRYPTEDPASSWORD"}) {
      const QStringList lArguments = Arguments({"korvalin", lSwitch, lPassword, "/SCAN", "/srv/Crypt-y", "-NOGUI"});
      EXPECT_EQ(TLogRedaction::RedactedCommandLine(lArguments), QStringLiteral("korvalin ") +
                                                                    QString::fromUtf8(lSwitch) +
                                                                    QStringLiteral(" ***** /SCAN /srv/Crypt-y -NOGUI"))
          << lSwitch << ' ' << lPassword;
    }
  }
}

TEST(LogRedaction, FreeTextLosesOnlyThePasswordsOfAddresses)
{
  EXPECT_EQ(TLogRedaction::Redact(QStringLiteral("see https://joe:pw@host/x and ftp://host/y")),
            QStringLiteral("see https://joe:*****@host/x and ftp://host/y"));
  const QString lPlain = QStringLiteral("Crypt Provider: SCAN y - PASSWORD hunter22 bob@example.com /tmp/a:b@c");
  EXPECT_EQ(TLogRedaction::Redact(lPlain), lPlain);
}

// The scheme is read by hand; the pattern it stands for is the check's second opinion.
TEST(LogRedaction, ASchemeIsALetterThenLettersDigitsPlusDotOrDashThenColonSlashSlash)
{
  struct TCase
  {
    const char16_t* Address;
    qsizetype Length;
  };
  const TCase cCases[] = {
      // Accepted.
      {u"ssh://bob@host", 6},
      {u"s3://bucket", 5},
      {u"A://", 4},
      {u"svn+ssh://host", 10},
      {u"x-y.z+1://", 10},
      {u"HTTPS://host", 8},
      {u"ftp:///", 6},
      {u"a://b://c", 4},
      // Refused.
      {u"", 0},
      {u"://host", 0},
      {u"1s://host", 0},
      {u"+s://host", 0},
      {u"-ssh://host", 0},
      {u"/ssh://host", 0},
      {u" ssh://host", 0},
      {u"ss h://host", 0},
      {u"ssh:/host", 0},
      {u"ssh//host", 0},
      {u"ssh:", 0},
      {u"ssh", 0},
      {u"ssh_x://host", 0},
      {u"\u00e9t\u00e9://host", 0},
      {u"s\u00e9://host", 0},
      {u"\uff53sh://host", 0},
      {u"//bob:pw@host", 0},
      {u"bob:pw@host:/srv", 0},
  };
  const QRegularExpression lPattern(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9+.\-]*://)"));
  for (const TCase& lCase : cCases) {
    const QString lAddress = QString::fromUtf16(lCase.Address);
    const QRegularExpressionMatch lMatch = lPattern.match(lAddress);
    EXPECT_EQ(TLogRedaction::SchemeLength(lAddress), lCase.Length) << lAddress.toStdString();
    EXPECT_EQ(lMatch.hasMatch() ? lMatch.capturedLength() : 0, lCase.Length) << lAddress.toStdString();
  }
}

} // namespace
