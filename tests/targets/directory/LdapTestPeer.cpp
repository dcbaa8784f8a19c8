/*
 * Builds a throwaway directory for the tests and runs slapd on it. The helpers at the top render
 * names and LDIF entries as text. Start joins that text into a configuration and a data set,
 * writes both to a new temporary folder, loads them with slapadd, and starts slapd on a loopback
 * port. It returns true only after a TCP connection has been accepted, so a test may search at
 * once. The folder, password and port it stores in the object are what the accessors and Uri()
 * hand out afterwards.
 */
#include "tests/targets/directory/LdapTestPeer.h"

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The same text serves as an account's dn line and as a group's member value, so building both
// here keeps the references matching.
QByteArray People(const QString& pUid)
{
  return "uid=" + pUid.toUtf8() + ",ou=people,dc=korv,dc=test";
}

QByteArray Group(const char* pName)
{
  return QByteArray("cn=") + pName + ",dc=korv,dc=test";
}

// pMore: further lines of the entry.
QByteArray Account(const QString& pUid, const QByteArray& pGroup, const QByteArray& pMore = {})
{
  // The last newline makes the blank line that ends an LDIF entry. pMore must therefore bring its
  // own line ends: without one, the next entry would run into this one.
  return "dn: " + People(pUid) + "\nobjectClass: inetOrgPerson\nuid: " + pUid.toUtf8() + "\ncn: " + pUid.toUtf8() +
         "\nsn: " + pUid.toUtf8() + "\nmemberOf: " + pGroup + '\n' + pMore + '\n';
}

// The binary SID S-1-5-21-7-8-9-pRid as an LDIF value (base64).
QByteArray SidValue(uint32_t pRid)
{
  // Revision 1, five sub-authorities, then the authority 5 in six big-endian bytes. The length is
  // given because the literal holds zero bytes, at which a plain C string would end.
  QByteArray lSid("\x01\x05\0\0\0\0\0\x05", 8);
  // Sub-authorities are little-endian, unlike the authority before them: 1200 is 0x4B0 and becomes
  // b0 04 00 00. Five of them after the 8 bytes make 28.
  for (const uint32_t lPart : {21u, 7u, 8u, 9u, pRid})
    for (int lByte = 0; lByte < 4; ++lByte)
      lSid.append(static_cast<char>((lPart >> (8 * lByte)) & 0xFF));
  // The double colon tells LDIF that the value is base64.
  return "objectSid:: " + lSid.toBase64() + '\n';
}

// The attributes a directory keeps a primary group in (objectSid as an equality-matched
// octet string, as a search for a group by its SID needs; the schema Debian ships,
// msuser.schema, gives it no matching rule), on an auxiliary class for accounts and groups.
const QByteArray cPrimaryGroupSchema =
    "attributetype ( 1.2.840.113556.1.4.146 NAME 'objectSid' EQUALITY octetStringMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 SINGLE-VALUE )\n"
    "attributetype ( 1.2.840.113556.1.4.98 NAME 'primaryGroupID' EQUALITY integerMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )\n"
    "objectclass ( 1.3.6.1.4.1.4203.666.11.1 NAME 'korvPrimaryGroup' AUXILIARY\n"
    "  MAY ( objectSid $ primaryGroupID $ gidNumber ) )\n";

} // namespace

QString TLdapTestPeer::LocalAccount()
{
  // Goes by the effective user id. An id without a passwd entry gives an empty name, which
  // UnavailableReason reports.
  const passwd* lEntry = ::getpwuid(::geteuid());
  return lEntry ? QString::fromUtf8(lEntry->pw_name) : QString();
}

// Returns the first thing found missing, or an empty string when the peer can be started.
std::string TLdapTestPeer::UnavailableReason()
{
  for (const char* lTool : {"/usr/sbin/slapd", "/usr/sbin/slapadd", "/usr/bin/ldapsearch"})
    if (::access(lTool, X_OK) != 0)
      return std::string(lTool) + " is not installed (scripts/setup installs slapd and ldap-utils)";
  if (!QFile::exists(QStringLiteral("/usr/lib/ldap/memberof.so")) ||
      !QFile::exists(QStringLiteral("/usr/lib/ldap/back_mdb.so")))
    return "slapd's memberof and mdb modules are not installed";
  if (LocalAccount().isEmpty())
    return "the running user has no account name";
  return {};
}

// Each failure returns false with the reason in pWhyNot; success leaves pWhyNot as it was.
bool TLdapTestPeer::Start(std::string& pWhyNot)
{
  QString lTemp = EnvironmentPath("TMPDIR");
  if (lTemp.isEmpty())
    lTemp = QDir::tempPath();
  // mkdtemp replaces the six X in this buffer, so lMade holds the real folder name only after the
  // call. The db folder is made here too, because the mdb backend does not create its own
  // directory.
  QByteArray lMade = EncodeFileName(lTemp + QStringLiteral("/ldappeer-XXXXXX"));
  if (::mkdtemp(lMade.data()) == nullptr || !QDir().mkpath(DecodeFileName(lMade) + QStringLiteral("/db"))) {
    pWhyNot = "the peer's folder cannot be made";
    return false;
  }
  fFolder = DecodeFileName(lMade);
  const QByteArray lD = fFolder.toUtf8();
  // A password nobody wrote down, and only its salted SHA-1 in the configuration.
  fPassword = QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "Pw" +
              QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  QByteArray lSalt(8, '\0');
  for (char& lByte : lSalt)
    lByte = static_cast<char>(QRandomGenerator::global()->bounded(256));
  // The {SSHA} form: the 20 digest bytes followed by the salt in clear, 28 bytes in all, from
  // which slapd takes the salt back to check a password.
  const QByteArray lHash = QCryptographicHash::hash(fPassword + lSalt, QCryptographicHash::Sha1) + lSalt;
  // Order matters to slapd: schemas and modules come first, and the lines after "database mdb",
  // the overlay included, apply to that database. The size limits stop a plain search at 5
  // entries, while prtotal lifts the limit on the total of a paged one.
  const QByteArray lConfig = "include /etc/ldap/schema/core.schema\n"
                             "include /etc/ldap/schema/cosine.schema\n"
                             "include /etc/ldap/schema/inetorgperson.schema\n"
                             "include " +
                             lD +
                             "/primary-group.schema\n"
                             "modulepath /usr/lib/ldap\nmoduleload back_mdb\nmoduleload memberof\n"
                             "pidfile " +
                             lD + "/slapd.pid\n" + "database mdb\nsuffix \"dc=korv,dc=test\"\n" +
                             "rootdn \"cn=admin,dc=korv,dc=test\"\nrootpw {SSHA}" + lHash.toBase64() + "\ndirectory " +
                             lD +
                             "/db\nmaxsize 10485760\n"
                             "sizelimit size.soft=5 size.hard=5 size.prtotal=unlimited\n"
                             "overlay memberof\n";
  // Parents precede their children, as slapadd adds entries in file order.
  QByteArray lData = "dn: dc=korv,dc=test\nobjectClass: dcObject\nobjectClass: organization\no: korv\ndc: korv\n\n"
                     "dn: ou=people,dc=korv,dc=test\nobjectClass: organizationalUnit\nou: people\n\n";
  // Member lines are gathered while the accounts are written and go into the group entries below,
  // so each membership stands on both sides, as member and as memberOf.
  QByteArray lSales, lStaff, lEveryone;
  auto lUser = [](int pNumber) { return QStringLiteral("user%1").arg(pNumber, 2, 10, QLatin1Char('0')); };
  for (int i = 1; i <= 20; ++i) {
    // These bounds must stay equal to those that pick the member list below: user10 is in Sales,
    // user11 in Staff, user16 in Everyone.
    const QByteArray lGroup = Group(i <= 10 ? "Sales" : i <= 15 ? "Staff" : "Everyone");
    // user16's primary group is Sales by its SID, user17's Staff by its gidNumber.
    const QByteArray lPrimary = i == 16 ? "objectClass: korvPrimaryGroup\n" + SidValue(1116) + "primaryGroupID: 1200\n"
                                : i == 17 ? QByteArray("objectClass: korvPrimaryGroup\ngidNumber: 5000\n")
                                          : QByteArray();
    lData += Account(lUser(i), lGroup, lPrimary);
    (i <= 10 ? lSales : i <= 15 ? lStaff : lEveryone) += "member: " + People(lUser(i)) + '\n';
  }
  lData += Account(LocalAccount(), Group("Sales"));
  lSales += "member: " + People(LocalAccount()) + '\n';
  // SID ending 1200 is what user16's primaryGroupID points to, within the same domain part
  // 21-7-8-9.
  lData += "dn: " + Group("Sales") + "\nobjectClass: groupOfNames\nobjectClass: korvPrimaryGroup\ncn: Sales\n" +
           SidValue(1200) + "memberOf: " + Group("Staff") + '\n' + lSales + '\n';
  lData += "dn: " + Group("Staff") +
           "\nobjectClass: groupOfNames\nobjectClass: korvPrimaryGroup\ngidNumber: 5000\ncn: Staff\nmemberOf: " +
           Group("Everyone") + "\nmember: " + Group("Sales") + '\n' + lStaff + '\n';
  // The outermost group, so it has no memberOf. With it the directory has 26 entries: 2 at the
  // top, 21 accounts and 3 groups. The tests count them and their pages.
  lData += "dn: " + Group("Everyone") + "\nobjectClass: groupOfNames\ncn: Everyone\nmember: " + Group("Staff") + '\n' +
           lEveryone + '\n';
  for (const auto& [lName, lText] :
       {std::pair{QStringLiteral("slapd.conf"), lConfig}, std::pair{QStringLiteral("data.ldif"), lData},
        std::pair{QStringLiteral("primary-group.schema"), cPrimaryGroupSchema}}) {
    // Closed at the end of each pass, which flushes the text before slapadd reads it.
    QFile lFile(fFolder + QLatin1Char('/') + lName);
    if (!lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || lFile.write(lText) != lText.size()) {
      pWhyNot = "the peer's files cannot be written";
      return false;
    }
  }
  const TProgramRun lLoad =
      RunProgram(QStringLiteral("/usr/sbin/slapadd"), {QStringLiteral("-f"), fFolder + QStringLiteral("/slapd.conf"),
                                                       QStringLiteral("-l"), fFolder + QStringLiteral("/data.ldif")});
  if (!lLoad.Succeeded()) {
    pWhyNot = "slapadd failed: " + lLoad.Errors.toStdString();
    return false;
  }
  // Set before slapd is started, since Uri() builds the listening address from it.
  fPort = FreeLoopbackPort();
  // Debug level 16384 (synchronisation, which this server does not do) keeps slapd in the
  // foreground and prints its start, and next to nothing after it.
  TPeerReadiness lStarting;
  lStarting.Printed = "slapd starting";
  std::string lWhyNot;
  if (!fSlapd.Start({QStringLiteral("/usr/sbin/slapd"), QStringLiteral("-d"), QStringLiteral("16384"),
                     QStringLiteral("-h"), Uri(), QStringLiteral("-f"), fFolder + QStringLiteral("/slapd.conf")},
                    ProgramEnvironment({}), lStarting, lWhyNot)) {
    pWhyNot = "slapd did not start: " + lWhyNot;
    return false;
  }
  // Its daemon thread starts listening right after the start is printed, and tells no
  // one: connections are tried (refused at once until then) until one is accepted.
  const auto lGuard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // A new socket for each try, as one whose connect failed cannot be relied on for another.
    const int lSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_port = htons(static_cast<uint16_t>(fPort));
    lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool lAccepted =
        lSocket >= 0 && ::connect(lSocket, reinterpret_cast<const sockaddr*>(&lAddress), sizeof lAddress) == 0;
    if (lSocket >= 0)
      ::close(lSocket);
    if (lAccepted)
      return true;
    // Checked after a try, so at least one is made; a slapd that has exited ends the wait early.
    if (std::chrono::steady_clock::now() > lGuard || !fSlapd.Running()) {
      pWhyNot = "slapd did not accept connections";
      return false;
    }
    std::this_thread::yield();
  }
}
