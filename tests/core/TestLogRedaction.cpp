#include "core/diagnostics/Qiv.LogRedaction.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(std::initializer_list<const char*> pArguments)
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
      {Args({"korvalin", "-PASSWORD", "hunter2", "/SCAN", "/home"}),
       Args({"korvalin", "-PASSWORD", "*****", "/SCAN", "/home"})},
      {Args({"korvalin", "/password", "x"}), Args({"korvalin", "/password", "*****"})},
      {Args({"korvalin", "-EncryptedPassword", "AB12CD"}), Args({"korvalin", "-EncryptedPassword", "*****"})},
      {Args({"korvalin", "-PASSWORD=hunter2"}), Args({"korvalin", "-PASSWORD=*****"})},
      {Args({"korvalin", "/Password:hunter2", "-NOGUI"}), Args({"korvalin", "/Password:*****", "-NOGUI"})},
      {Args({"korvalin", "--password=a:b=c"}), Args({"korvalin", "--password=*****"})},
      {Args({"korvalin", "\"-PASSWORD=two words\""}), Args({"korvalin", "\"-PASSWORD=*****\""})},
      // A value that looks like a switch is still the password.
      {Args({"korvalin", "-PASSWORD", "-DEBUGLOG"}), Args({"korvalin", "-PASSWORD", "*****"})},
      // Not secret switches.
      {Args({"korvalin", "-PASSWORDS", "x", "-USERNAME", "bob"}),
       Args({"korvalin", "-PASSWORDS", "x", "-USERNAME", "bob"})},
      {Args({"korvalin", "PASSWORD", "x"}), Args({"korvalin", "PASSWORD", "x"})},
      // The switch as the last argument.
      {Args({"korvalin", "-PASSWORD"}), Args({"korvalin", "-PASSWORD"})},
      // Credentials in scan targets.
      {Args({"korvalin", "ssh://bob:pa@ss@server:22/srv/data"}),
       Args({"korvalin", "ssh://bob:*****@server:22/srv/data"})},
      {Args({"korvalin", "bob:hunter2@server:/srv"}), Args({"korvalin", "bob:*****@server:/srv"})},
      {Args({"korvalin", "s3://AKIA:wJalr/XUtnF@bucket/x"}), Args({"korvalin", "s3://AKIA:*****@bucket/x"})},
      // Addresses that do not parse as such keep no password either.
      {Args({"korvalin", "//bob:hunter2@nas/share", "we bdav://bob:hunter2@nas/x"}),
       Args({"korvalin", "//bob:*****@nas/share", "we bdav://bob:*****@nas/x"})},
      {Args({"korvalin", "//nas/share", "//bob@nas/share"}), Args({"korvalin", "//nas/share", "//bob@nas/share"})},
      // Addresses without a password, mail addresses, plain paths.
      {Args({"korvalin", "ssh://bob@server/srv", "ssh://server:22/srv", "bob@example.com", "/tmp/a:b@c"}),
       Args({"korvalin", "ssh://bob@server/srv", "ssh://server:22/srv", "bob@example.com", "/tmp/a:b@c"})},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TLogRedaction::RedactArguments(lCase.Given), lCase.Expected)
        << qPrintable(lCase.Given.join(QLatin1Char(' ')));
}

TEST(LogRedaction, TheCommandLineNamesNoSecretAndQuotesArgumentsWithBlanks)
{
  const QStringList lArguments = Args({"/opt/korvalin", "-USERNAME", "bob", "-PASSWORD", "correct horse", "/SCAN",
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
      const QStringList lArguments = Args({"korvalin", lSwitch, lPassword, "/SCAN", "/srv/Crypt-y", "-NOGUI"});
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

} // namespace
