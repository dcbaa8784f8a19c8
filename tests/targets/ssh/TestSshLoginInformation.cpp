/*
 * Checks the SSH login record in its stored form, in copies and in comparisons, and the time-out a
 * connection takes from the settings. NewLogin builds records and SshAddress builds the addresses
 * they are copied from or compared with, so the record tests need no host. The last test depends
 * on the process-wide settings object: it starts without one, creates one in an inner scope and
 * expects it to be gone afterwards.
 */
#include "enumerators/Qiv.Net.URL.h"
#include "settings/Korvalin.Options.h"
#include "targets/ssh/Qiv.Enumerators.SSH.h"
#include "targets/ssh/Qiv.SSH.Config.h"
#include "tests/settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sets all four parts, so a caller leaves a part at its default by passing an empty string, or 22
// for the port. The IsEmpty cases rely on this to change one part at a time.
Ref<TSSHLoginInformation> NewLogin(const QString& pServer, int pPort, const QString& pUser, const QString& pPassword)
{
  const Ref<TSSHLoginInformation> lLogin = Make<TSSHLoginInformation>();
  lLogin->SetServerName(pServer);
  lLogin->SetPort(pPort);
  lLogin->SetUserName(pUser);
  lLogin->SetPassword(pPassword);
  return lLogin;
}

// The password is set on the parsed address instead of being written into its text, so a test
// password needs no URL encoding.
TURL SshAddress(const QString& pText, const QString& pPassword)
{
  TURL lUrl = TURL::Create(pText);
  lUrl.Password = pPassword;
  return lUrl;
}

} // namespace

// The settings keep server, port and user; the password never reaches the stored text, and
// the stored class name makes the record again.
TEST(SshLoginInformation, TheStoredFormKeepsTheLoginButNeverThePassword)
{
  const QString lPassword = QStringLiteral("s3cr3t-only-in-memory");
  const Ref<TSSHLoginInformation> lLogin =
      NewLogin(QStringLiteral("host.example"), 2222, QStringLiteral("ann"), lPassword);
  const QString lText = TQivGlobalOptions::WriteObjectToXMLString(lLogin.get());
  EXPECT_FALSE(lText.contains(lPassword)) << lText.toStdString();
  // Looks for the property's name as well, so a password stored empty or in an encoded form would
  // also fail.
  EXPECT_FALSE(lText.contains(QStringLiteral("Password"))) << lText.toStdString();

  ASSERT_EQ(TQivGlobalOptions::FindPersitentClass(QStringLiteral("TSSHLoginInformation")),
            &TSSHLoginInformation::staticMetaObject);
  // Reads into a fresh record, whose port is 22, so the 2222 found below must come from the text.
  const Ref<TSSHLoginInformation> lRead = Make<TSSHLoginInformation>();
  ASSERT_TRUE(TQivGlobalOptions::ReadObjectFromXMLString(lRead.get(), lText)) << lText.toStdString();
  EXPECT_EQ(lRead->ServerName(), QStringLiteral("host.example"));
  EXPECT_EQ(lRead->Port(), 2222);
  EXPECT_EQ(lRead->UserName(), QStringLiteral("ann"));
  EXPECT_TRUE(lRead->Password().isEmpty());
}

// Copies from a record or an address take the password unless told to leave it out; an
// address without a port gives 22.
TEST(SshLoginInformation, AssignCopiesThePasswordOnlyWhenAsked)
{
  const Ref<TSSHLoginInformation> lSource =
      NewLogin(QStringLiteral("h1"), 2200, QStringLiteral("bob"), QStringLiteral("pw"));
  const TURL lAddress = SshAddress(QStringLiteral("ssh://carl@h2/srv"), QStringLiteral("pw2"));
  // With false the password goes from "pw" to "pw2"; with true the copy starts without one and
  // must still have none after the second assignment.
  for (const bool lIgnorePassword : {false, true}) {
    SCOPED_TRACE(lIgnorePassword);
    const Ref<TSSHLoginInformation> lCopy = Make<TSSHLoginInformation>(*lSource, lIgnorePassword);
    EXPECT_EQ(lCopy->ServerName(), QStringLiteral("h1"));
    EXPECT_EQ(lCopy->Port(), 2200);
    EXPECT_EQ(lCopy->UserName(), QStringLiteral("bob"));
    EXPECT_EQ(lCopy->Password(), lIgnorePassword ? QString() : QStringLiteral("pw"));

    // Assigns over a copy that already holds port 2200, so the 22 expected below shows that an
    // address without a port resets the old value.
    lCopy->Assign(lAddress, lIgnorePassword);
    EXPECT_EQ(lCopy->ServerName(), QStringLiteral("h2"));
    EXPECT_EQ(lCopy->Port(), 22);
    EXPECT_EQ(lCopy->UserName(), QStringLiteral("carl"));
    // Left as it was when the address's password is ignored.
    EXPECT_EQ(lCopy->Password(), lIgnorePassword ? QString() : QStringLiteral("pw2"));
  }
  // The cast selects the assignment from the base type, which has to recognise the login record
  // and take over its four parts, the password included.
  const Ref<TSSHLoginInformation> lByBase = Make<TSSHLoginInformation>();
  lByBase->Assign(static_cast<TPersistent*>(lSource.get()));
  EXPECT_TRUE(lByBase->Equals(SshAddress(QStringLiteral("ssh://bob@h1:2200/"), QStringLiteral("pw"))));
}

// Each record in the first table differs from a new one in a single part, so a part that IsEmpty
// overlooked would fail under its own name. Port 22 counts as empty, 23 does not.
TEST(SshLoginInformation, EmptyAndEqualCompareEveryPart)
{
  EXPECT_TRUE(Make<TSSHLoginInformation>()->IsEmpty());
  EXPECT_EQ(Make<TSSHLoginInformation>()->Port(), 22);
  struct TEmptyCase
  {
    const char* Name;
    Ref<TSSHLoginInformation> Login;
  };
  const TEmptyCase lNotEmpty[] = {
      {"server", NewLogin(QStringLiteral("h"), 22, QString(), QString())},
      {"port", NewLogin(QString(), 23, QString(), QString())},
      {"user", NewLogin(QString(), 22, QStringLiteral("u"), QString())},
      {"password", NewLogin(QString(), 22, QString(), QStringLiteral("p"))},
  };
  for (const TEmptyCase& lCase : lNotEmpty)
    EXPECT_FALSE(lCase.Login->IsEmpty()) << lCase.Name;

  // Mixed case in host, user and password lets the cases tell the parts compared without case from
  // the password, where "Pw" and "pw" differ. The "/x" of the first address shows that the path
  // plays no role.
  const Ref<TSSHLoginInformation> lLogin =
      NewLogin(QStringLiteral("Host.Example"), 22, QStringLiteral("Ann"), QStringLiteral("Pw"));
  struct TEqualCase
  {
    const char* Address;
    const char* Password;
    bool Equal;
  };
  const TEqualCase lCases[] = {
      {"ssh://ann@host.example/x", "Pw", true},      // host and user without case, no port: 22
      {"ssh://ANN@HOST.EXAMPLE:22/", "Pw", true},    // the default port named
      {"ssh://ann@host.example:2222/", "Pw", false}, // another port
      {"ssh://bob@host.example/", "Pw", false},      // another user
      {"ssh://ann@other.example/", "Pw", false},     // another host
      {"ssh://ann@host.example/", "pw", false},      // a password differing in case is another one
      {"ssh://ann@host.example/", "", false},        // no password
  };
  for (const TEqualCase& lCase : lCases)
    EXPECT_EQ(lLogin->Equals(SshAddress(QString::fromUtf8(lCase.Address), QString::fromUtf8(lCase.Password))),
              lCase.Equal)
        << lCase.Address << " " << lCase.Password;
}

class SshCommandTimeOut : public TSettingsTestBase
{
};

// A connection waits for one command as long as the setting SSHTimeOut says, and 60000 ms
// when the process has no settings object.
TEST_F(SshCommandTimeOut, TheConnectionTakesTheSettingOrItsDefault)
{
  const TURL lUrl = TURL::Create(QStringLiteral("ssh://ann@127.0.0.1:2222/srv"));
  // An instance left over from elsewhere would supply its own value, and the next check would no
  // longer test the default.
  ASSERT_EQ(TQivGlobalOptions::Instance(), nullptr);
  EXPECT_EQ(TFileSystemEnumeratorUnix::ConnectionSettingsFor(lUrl).TimeWait, 60000u);
  {
    // The inner scope holds the reference to the settings object, so the check after it can expect
    // no instance again.
    const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
    lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    ASSERT_EQ(TQivGlobalOptions::Instance(), lSettings.get());
    EXPECT_EQ(TFileSystemEnumeratorUnix::ConnectionSettingsFor(lUrl).TimeWait, 60000u);
    // The same address gave 60000 just before, so 1234 shows that the setting is read at each call
    // and not kept from the first.
    lSettings->SetSSHTimeOut(1234);
    const TSshConnectionSettings lConnection = TFileSystemEnumeratorUnix::ConnectionSettingsFor(lUrl);
    EXPECT_EQ(lConnection.TimeWait, 1234u);
    EXPECT_EQ(lConnection.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(lConnection.Port, 2222);
  }
  EXPECT_EQ(TQivGlobalOptions::Instance(), nullptr);
}
