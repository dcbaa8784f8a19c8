// The join state and controller from fake configuration files, the answers for network
// connections, and the host functions.
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "platform/Platform.Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Points the network functions at a configuration folder of the test's own (a friend of
// TNetwork; empty: "/").
class TNetworkTestSeam
{
public:
  static void SetConfigurationRoot(const QString& pRootFolder) { TNetwork::SetConfigurationRoot(pRootFolder); }
};

namespace {

// Keeps every message written with its level.
class TRecorder : public TAbstractMessageHandler
{
public:
  TRecorder() { SetMessageLevel(mlDebug); }
  QStringList Lines;

protected:
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel pLevel, const QString&) override
  {
    Lines.append(QString::number(int(pLevel)) + QLatin1Char('|') + pMessage);
  }
};

struct TConfigFile
{
  QString Path;
  QByteArray Content;
};

// Writes pFiles under a fresh folder and points the network functions at it.
class Network : public ::testing::Test
{
protected:
  void Use(const QList<TConfigFile>& pFiles)
  {
    fRoot = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(fRoot->isValid());
    for (const TConfigFile& lFile : pFiles) {
      const QString lPath = fRoot->filePath(lFile.Path);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(lPath).path()));
      QFile lOut(lPath);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(lFile.Content);
    }
    TNetworkTestSeam::SetConfigurationRoot(fRoot->path());
  }
  void TearDown() override { TNetworkTestSeam::SetConfigurationRoot(QString()); }

  std::unique_ptr<QTemporaryDir> fRoot;
};

const QByteArray cSssd = "[sssd]\n"
                         "services = nss, pam\n"
                         "domains = ad.example.com, other.example\n"
                         "\n"
                         "[domain/ad.example.com]\n"
                         "id_provider = ad\n"
                         "ad_server = _srv_, dc1.ad.example.com, dc2.ad.example.com\n"
                         "[domain/other.example]\n"
                         "krb5_server = kdc.other.example:88\n";

const QByteArray cKrb5 = "# comment\n"
                         "[libdefaults]\n"
                         "  default_realm = EXAMPLE.ORG\n"
                         "[realms]\n"
                         "  OTHER.ORG = {\n"
                         "    kdc = wrong.other.org\n"
                         "  }\n"
                         "  EXAMPLE.ORG =\n"
                         "  {\n"
                         "    admin_server = admin.example.org\n"
                         "    kdc = kdc1.example.org:88\n"
                         "    kdc = kdc2.example.org\n"
                         "  }\n";

} // namespace

TEST_F(Network, JoinStateNamesAndControllerFromTheConfiguration)
{
  struct TCase
  {
    const char* Name;
    QList<TConfigFile> Files;
    TNetSetupJoinStatus Status;
    const char* DomainOrWorkgroup;
    const char* Controller;
  };
  const TCase lCases[] = {
      {"nothing", {}, jsNetSetupWorkgroupName, "WORKGROUP", ""},
      {"samba workgroup",
       {{QStringLiteral("etc/samba/smb.conf"), "[global]\n   workgroup = OFFICE\n[homes]\nworkgroup = NOT\n"}},
       jsNetSetupWorkgroupName,
       "OFFICE",
       ""},
      // krb5.conf alone is a client configuration, not a join.
      {"kerberos without join", {{QStringLiteral("etc/krb5.conf"), cKrb5}}, jsNetSetupWorkgroupName, "WORKGROUP", ""},
      {"sssd",
       {{QStringLiteral("etc/sssd/sssd.conf"), cSssd}},
       jsNetSetupDomainName,
       "ad.example.com",
       "dc1.ad.example.com"},
      {"keytab and kerberos",
       {{QStringLiteral("etc/krb5.keytab"), "key"}, {QStringLiteral("etc/krb5.conf"), cKrb5}},
       jsNetSetupDomainName,
       "EXAMPLE.ORG",
       "kdc1.example.org"},
      {"keytab only", {{QStringLiteral("etc/krb5.keytab"), "key"}}, jsNetSetupDomainName, "", ""},
  };
  for (const TCase& lCase : lCases) {
    Use(lCase.Files);
    const TNetJoinInformation lJoin = TNetwork::GetJoinInformation(QString());
    EXPECT_EQ(lJoin.JoinStatus, lCase.Status) << lCase.Name;
    EXPECT_EQ(lJoin.DomainOrWorkgroupName, QString::fromUtf8(lCase.DomainOrWorkgroup)) << lCase.Name;
    EXPECT_EQ(TNetwork::IsPartOfDomain(), lCase.Status == jsNetSetupDomainName) << lCase.Name;
    EXPECT_EQ(TNetwork::GetMachineDomainName(),
              lCase.Status == jsNetSetupDomainName ? QString::fromUtf8(lCase.DomainOrWorkgroup) : QString())
        << lCase.Name;
    EXPECT_EQ(TNetwork::GetDomainController(), QString::fromUtf8(lCase.Controller)) << lCase.Name;
  }
}

TEST_F(Network, ControllersOfNamedDomainsAndTheCache)
{
  Use({{QStringLiteral("etc/sssd/sssd.conf"), cSssd}, {QStringLiteral("etc/krb5.conf"), cKrb5}});
  EXPECT_EQ(TNetwork::GetDomainController(QStringLiteral("other.example")), QStringLiteral("kdc.other.example"));
  EXPECT_EQ(TNetwork::GetDomainController(QStringLiteral("OTHER.ORG")), QStringLiteral("wrong.other.org"));
  EXPECT_EQ(TNetwork::GetDomainController(QStringLiteral("unknown.example")), QString());
  EXPECT_EQ(TNetwork::GetDomainController(), QStringLiteral("dc1.ad.example.com"));
  EXPECT_EQ(TNetwork::GetJoinInformation(QString()).DomainOrWorkgroupName, QStringLiteral("ad.example.com"));
  // The answers for this computer are kept: a changed file changes nothing.
  QFile lSssd(fRoot->filePath(QStringLiteral("etc/sssd/sssd.conf")));
  ASSERT_TRUE(lSssd.open(QIODevice::WriteOnly | QIODevice::Truncate));
  lSssd.write("[sssd]\ndomains = changed\n[domain/changed]\nad_server = changed\n");
  lSssd.close();
  EXPECT_EQ(TNetwork::GetDomainController(), QStringLiteral("dc1.ad.example.com"));
  EXPECT_EQ(TNetwork::GetJoinInformation(QString()).DomainOrWorkgroupName, QStringLiteral("ad.example.com"));
}

TEST_F(Network, AnotherComputerCannotBeAskedAndAnOversizedFileIsAnError)
{
  Use({});
  try {
    TNetwork::GetJoinInformation(QStringLiteral("someone-else.invalid"));
    ADD_FAILURE() << "no EOSError";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_NOT_SUPPORTED);
  }
  EXPECT_EQ(TNetwork::GetJoinStatus(QStringLiteral("someone-else.invalid")), jsNetSetupUnknownStatus);
  EXPECT_FALSE(TNetwork::IsPartOfDomain(QStringLiteral("someone-else.invalid")));

  Use({{QStringLiteral("etc/krb5.keytab"), "key"}, {QStringLiteral("etc/sssd/sssd.conf"), QByteArray(2 << 20, '#')}});
  EXPECT_EQ(TNetwork::GetJoinStatus(QString()), jsNetSetupUnknownStatus);
  EXPECT_EQ(TNetwork::GetMachineDomainName(QString()), QString());
}

TEST(NetworkConnections, AreNotSupported)
{
  TMessageManager::Clear();
  const Ref<TRecorder> lRecorder = Make<TRecorder>();
  TMessageManager::Enregister(lRecorder);
  EXPECT_EQ(TNetwork::RefreshNetworkDriveMapping(QLatin1Char('Z'), false), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(TNetwork::RefreshNetworkDriveMapping(QLatin1Char('C'), true), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(TNetwork::ConnectToNetworkResource(QStringLiteral("//server/share"), QStringLiteral("user"),
                                               QStringLiteral("secret"), QString(), TNetwork::CONNECT_TEMPORARY),
            ERROR_NOT_SUPPORTED);
  EXPECT_EQ(TNetwork::DisconnectNetworkResource(QStringLiteral("//server/share"), true, 0), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(TNetwork::ConnectToNetworkResource(QStringLiteral("smb://joe:hidden@server/share"), QStringLiteral("joe"),
                                               QStringLiteral("secret"), QString(), TNetwork::CONNECT_TEMPORARY),
            ERROR_NOT_SUPPORTED);
  TMessageManager::Clear();
  ASSERT_EQ(lRecorder->Lines.size(), 2);
  EXPECT_EQ(lRecorder->Lines.at(0), QString::number(int(mlWarning)) +
                                        QStringLiteral("|TSecurity.ConnectToNetworkResource(\"//server/share\", user: "
                                                       "\"user\"); Error message: ") +
                                        SysErrorMessage(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(lRecorder->Lines.at(1).contains(QStringLiteral("user: \"joe\"")));
  for (const QString& lLine : lRecorder->Lines) {
    EXPECT_FALSE(lLine.contains(QStringLiteral("secret"))) << qPrintable(lLine);
    EXPECT_FALSE(lLine.contains(QStringLiteral("hidden"))) << qPrintable(lLine);
  }
}

TEST_F(Network, PartOfDomainIsWrittenToTheDebugLog)
{
  Use({{QStringLiteral("etc/sssd/sssd.conf"), cSssd}});
  TMessageManager::Clear();
  const Ref<TRecorder> lRecorder = Make<TRecorder>();
  TMessageManager::Enregister(lRecorder);
  EXPECT_TRUE(TNetwork::IsPartOfDomain());
  Use({});
  EXPECT_FALSE(TNetwork::IsPartOfDomain());
  TMessageManager::Clear();
  EXPECT_EQ(lRecorder->Lines, (QStringList{QString::number(int(mlDebug)) + QStringLiteral("|Part of Domain: True"),
                                           QString::number(int(mlDebug)) + QStringLiteral("|Part of Domain: False")}));
}

TEST(HostFunctions, Ports)
{
  EXPECT_FALSE(IsValidPort(-1));
  EXPECT_TRUE(IsValidPort(0));
  EXPECT_TRUE(IsValidPort(65535));
  EXPECT_FALSE(IsValidPort(65536));
}

TEST(HostFunctions, HostNames)
{
  struct TCase
  {
    const char* Host;
    bool WithoutAddresses;
    bool WithAddresses;
  };
  const TCase lCases[] = {
      {"server.example.com", true, true},
      {"SERVER-1.Example.COM", true, true},
      {"server", true, true},
      {"my_server", true, true},
      {"a.b", true, true},
      {"ab", false, false},
      {"a", false, false},
      {"-server-", false, false},
      {"server.", false, false},
      {"ser ver", false, false},
      {"server.example.com\n", false, false},
      {"", false, false},
      {"::1", false, true},
      {"fe80::1", false, true},
      {"192.168.0.1", true, true},
      {"300.1.1.1", true, true}, // dotted digits are a dotted name
  };
  for (const TCase& lCase : lCases) {
    const QString lHost = QString::fromUtf8(lCase.Host);
    EXPECT_EQ(IsValidHostName(lHost, false), lCase.WithoutAddresses) << lCase.Host;
    EXPECT_EQ(IsValidHostName(lHost, true), lCase.WithAddresses) << lCase.Host;
    // ASCII letters pass in either case whether case is ignored or not.
    EXPECT_EQ(IsValidHostName(lHost, true, Qt::CaseSensitive), lCase.WithAddresses) << lCase.Host;
  }
}

// Ignoring letter case lets pass a letter outside ASCII whose other case is an ASCII letter
// of the dotted pattern; the check with case (the mail server's) does not. The word
// pattern's "\w" has no such partners.
TEST(HostFunctions, IgnoringLetterCaseAlsoTakesTheNonAsciiPartnersOfAsciiLetters)
{
  struct TCase
  {
    const char* Host;
    bool AnyCase;
    bool AsWritten;
  };
  const TCase lCases[] = {
      {"\u212Amail.example.com", true, false}, // KELVIN SIGN, the other case of "k"
      {"mail.\u212A", true, false},
      {"mail\u017Fhost", false, false}, // LATIN SMALL LETTER LONG S, a partner of "s"
      {"m\u00E4il.example.com", false, false},
  };
  for (const TCase& lCase : lCases) {
    const QString lHost = QString::fromUtf8(lCase.Host);
    EXPECT_EQ(IsValidHostName(lHost, false), lCase.AnyCase) << lCase.Host;
    EXPECT_EQ(IsValidHostName(lHost, false, Qt::CaseSensitive), lCase.AsWritten) << lCase.Host;
  }
}

TEST(HostFunctions, ATextThatIsNoAddressComesBackUnchanged)
{
  for (const char* lText : {"not an address", "", "server.example.com", "1.2.3.4.5", "::1"})
    EXPECT_EQ(ResolveIPv4ToHostName(QString::fromUtf8(lText)), QString::fromUtf8(lText)) << lText;
}
