/*
 * Runs real server programs as child processes for tests: two npm servers, an apache2 and a Python
 * proxy. Each peer follows the same path: Start checks that the programs are there and the
 * temporary folder exists, settles the command line, and hands it to fProcess with a sign of
 * readiness to wait for. Ports are set during Start, so addresses are meaningful only after it
 * succeeded. Failures come back as false with text in pWhyNot. Whatever a peer writes goes into
 * its fFolder, which outlives the process because each destructor stops the process first.
 */
#include "tests/support/CloudTestPeers.h"

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account a peer that must not run as root runs as when the tests do.
constexpr uid_t cUnprivilegedUser = 65534;
constexpr gid_t cUnprivilegedGroup = 65534;

// QTemporaryDir replaces the six X with random characters, so "s3peer" becomes a folder such as
// s3peer-aB3dE9 under the system's temporary path and peers running at the same time do not share
// one.
QString PeerFolderTemplate(const char* pName)
{
  return QDir::tempPath() + QStringLiteral("/%1-XXXXXX").arg(QLatin1String(pName));
}

// Writes pText into the new file pPath (a link there is not followed).
bool WritePeerFile(const QString& pPath, const QByteArray& pText)
{
  // NewOnly fails when the path already exists, and a write shorter than the text counts as a
  // failure too.
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly) && lFile.write(pText) == pText.size();
}

QString NpmPeerProgram(const QString& pProgram)
{
  return TestPeersFolder() + QStringLiteral("/node_modules/.bin/") + pProgram;
}

// Why the npm peer pProgram of tests/peers cannot run here; empty when node and it are there.
std::string NpmPeerMissing(const QString& pProgram)
{
  if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
    return "node is not installed (scripts/setup installs nodejs)";
  const QString lProgram = NpmPeerProgram(pProgram);
  if (!QFile::exists(lProgram))
    return lProgram.toStdString() + " is missing (scripts/setup installs the npm peers with npm ci)";
  return {};
}

// The command line of an npm peer of tests/peers: node and the package's program.
bool NpmPeerCommand(const QString& pProgram, QStringList& pCommand, std::string& pWhyNot)
{
  // pWhyNot is overwritten in both cases: it is empty after success. pCommand is left as it was on
  // failure.
  pWhyNot = NpmPeerMissing(pProgram);
  if (!pWhyNot.empty())
    return false;
  // node is started directly with the script as its argument, with no npx or shell in between, so
  // no wrapper process stands between the peer and its server.
  pCommand = {QStandardPaths::findExecutable(QStringLiteral("node")), NpmPeerProgram(pProgram)};
  return true;
}

// QTemporaryDir makes its folder in the constructor, where a peer has no way to report a failure,
// so every Start asks here before it uses the folder.
bool FolderMade(const QTemporaryDir& pFolder, std::string& pWhyNot)
{
  if (pFolder.isValid())
    return true;
  pWhyNot = "the peer's temporary folder cannot be made: " + pFolder.errorString().toStdString();
  return false;
}

} // namespace

QString TestPeersFolder()
{
  return ProjectPath(QStringLiteral("tests/peers"));
}

// S3 ---------------------------------------------------------------------------------------

TS3TestPeer::TS3TestPeer(QStringList pBuckets)
    : fBuckets(std::move(pBuckets))
    , fFolder(PeerFolderTemplate("s3peer"))
{
}

// The body runs before the members are destroyed, so the server is gone before fFolder removes the
// files it was using.
TS3TestPeer::~TS3TestPeer()
{
  Stop();
}

QString TS3TestPeer::Endpoint() const
{
  return QStringLiteral("http://127.0.0.1:%1").arg(fPort);
}

// Only names the path; Start creates the folder. It is one level below fFolder.
QString TS3TestPeer::DataFolder() const
{
  return fFolder.filePath(QStringLiteral("data"));
}

// Static, so a test can decide to skip before it makes a peer and its temporary folder.
std::string TS3TestPeer::UnavailableReason()
{
  return NpmPeerMissing(QStringLiteral("s3rver"));
}

// The checks run from cheap to costly and stop at the first failure, so no process is started
// unless the program, the folder and the port are all there.
bool TS3TestPeer::Start(std::string& pWhyNot)
{
  QStringList lCommand;
  if (!NpmPeerCommand(QStringLiteral("s3rver"), lCommand, pWhyNot) || !FolderMade(fFolder, pWhyNot))
    return false;
  if (!QDir().mkpath(DataFolder())) {
    pWhyNot = "the S3 peer's data folder cannot be made";
    return false;
  }
  fPort = FreeLoopbackPort();
  lCommand << QStringLiteral("--address") << QStringLiteral("127.0.0.1") << QStringLiteral("--port")
           << QString::number(fPort) << QStringLiteral("--directory") << DataFolder() << QStringLiteral("--silent");
  // Each bucket adds its own option and value: b1 and b2 give four more arguments, and an empty
  // list gives none, so the server then starts without buckets.
  for (const QString& lBucket : fBuckets)
    lCommand << QStringLiteral("--configure-bucket") << lBucket;
  // The text must match what s3rver prints at startup, which it does in spite of --silent. If the
  // wording differs, the running server is never seen as ready.
  TPeerReadiness lReady;
  lReady.Printed = "S3rver listening on";
  return fPort != 0 && fProcess.Start(lCommand, ProgramEnvironment({}), lReady, pWhyNot);
}

// Azure Blob -------------------------------------------------------------------------------

TAzuriteTestPeer::TAzuriteTestPeer()
    : fFolder(PeerFolderTemplate("azuritepeer"))
{
}

TAzuriteTestPeer::~TAzuriteTestPeer()
{
  Stop();
}

QString TAzuriteTestPeer::Endpoint() const
{
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(fPort).arg(Account());
}

std::string TAzuriteTestPeer::UnavailableReason()
{
  return NpmPeerMissing(QStringLiteral("azurite-blob"));
}

// Same course as the S3 peer, but the server keeps its data directly in fFolder, so no subfolder
// has to be made first.
bool TAzuriteTestPeer::Start(std::string& pWhyNot)
{
  QStringList lCommand;
  if (!NpmPeerCommand(QStringLiteral("azurite-blob"), lCommand, pWhyNot) || !FolderMade(fFolder, pWhyNot))
    return false;
  fPort = FreeLoopbackPort();
  // Without --loose every request must be signed (SharedKey of the development account, or
  // a SAS): a wrong or missing signature is answered with 403.
  lCommand << QStringLiteral("--blobHost") << QStringLiteral("127.0.0.1") << QStringLiteral("--blobPort")
           << QString::number(fPort) << QStringLiteral("--location") << fFolder.path() << QStringLiteral("--silent")
           << QStringLiteral("--disableTelemetry");
  TPeerReadiness lReady;
  lReady.Printed = "successfully listens on";
  // The development account only: no AZURITE_ACCOUNTS of the caller's environment.
  TProgramOptions lOptions;
  // nullopt stands for removing the variable, which is not the same as setting it to an empty
  // text. If it were inherited, Azurite would serve the accounts it lists instead of the default
  // one, and the values of Account() and Key() would be refused.
  lOptions.Environment = {{"AZURITE_ACCOUNTS", std::nullopt}};
  return fPort != 0 && fProcess.Start(lCommand, ProgramEnvironment(lOptions), lReady, pWhyNot);
}

// WebDAV -----------------------------------------------------------------------------------

TWebDavTestPeer::TWebDavTestPeer()
    : fFolder(PeerFolderTemplate("davpeer"))
{
}

TWebDavTestPeer::~TWebDavTestPeer()
{
  Stop();
}

QString TWebDavTestPeer::HttpUrl() const
{
  return QStringLiteral("http://127.0.0.1:%1/dav/").arg(fHttpPort);
}

QString TWebDavTestPeer::HttpsUrl() const
{
  return QStringLiteral("https://127.0.0.1:%1/dav/").arg(fHttpsPort);
}

QString TWebDavTestPeer::OpenHttpUrl() const
{
  return QStringLiteral("http://127.0.0.1:%1/open/").arg(fHttpPort);
}

QString TWebDavTestPeer::OpenHttpsUrl() const
{
  return QStringLiteral("https://127.0.0.1:%1/open/").arg(fHttpsPort);
}

// The redirect is configured inside the https virtual host only, so this address has no http
// counterpart.
QString TWebDavTestPeer::RedirectToHttpUrl() const
{
  return QStringLiteral("https://127.0.0.1:%1/to-http/").arg(fHttpsPort);
}

// The configuration text in Start spells out the names dav, open and cert.pem again, so a change
// in this method, OpenFolder or CertificateFile has to be made there as well.
QString TWebDavTestPeer::DavFolder() const
{
  return fFolder.filePath(QStringLiteral("dav"));
}

QString TWebDavTestPeer::OpenFolder() const
{
  return fFolder.filePath(QStringLiteral("open"));
}

QString TWebDavTestPeer::CertificateFile() const
{
  return fFolder.filePath(QStringLiteral("cert.pem"));
}

// Without root the server runs as the same user as the test and already owns the files, so there
// is nothing to do and the answer is true. As root, the whole tree below pPath changes owner;
// files a test adds after Start still belong to root until this is called for them.
bool TWebDavTestPeer::GiveToServer(const QString& pPath) const
{
  if (::geteuid() != 0)
    return true;
  return RunProgram(QStringLiteral("chown"),
                    {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(cUnprivilegedUser).arg(cUnprivilegedGroup),
                     QStringLiteral("--"), pPath})
      .Succeeded();
}

// Absolute paths are tested because Start runs these same paths, and /usr/sbin is often not in an
// ordinary user's PATH. The first missing tool is the one reported. setpriv is required even when
// the tests do not run as root, and mod_dav_fs.so stands in for the whole set of modules.
std::string TWebDavTestPeer::UnavailableReason()
{
  for (const char* lTool : {"/usr/sbin/apache2", "/usr/bin/htpasswd", "/usr/bin/openssl", "/usr/bin/setpriv"})
    if (::access(lTool, X_OK) != 0)
      return std::string(lTool) + " is not installed (scripts/setup installs apache2, apache2-utils and openssl)";
  if (!QFile::exists(QStringLiteral("/usr/lib/apache2/modules/mod_dav_fs.so")))
    return "apache2's modules are missing (scripts/setup installs apache2)";
  return {};
}

// The order matters: certificate, password file and configuration are written first, then the
// folder is handed to the server's user, and only then does apache2 start, since it reads all of
// them at startup.
bool TWebDavTestPeer::Start(std::string& pWhyNot)
{
  pWhyNot = UnavailableReason();
  if (!pWhyNot.empty())
    return false;
  const QString lModules = QStringLiteral("/usr/lib/apache2/modules");
  if (!FolderMade(fFolder, pWhyNot))
    return false;
  const QString lFolder = fFolder.path();
  if (!QDir().mkpath(DavFolder()) || !QDir().mkpath(OpenFolder())) {
    pWhyNot = "the WebDAV peer's folders cannot be made";
    return false;
  }
  const TProgramRun lCertificate =
      RunProgram(QStringLiteral("/usr/bin/openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                  fFolder.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"), CertificateFile()});
  if (!lCertificate.Succeeded()) {
    pWhyNot = "openssl req failed: " + lCertificate.Errors.toStdString();
    return false;
  }
  // The password reaches htpasswd on its standard input, not on its command line.
  TProgramOptions lInput;
  // -i makes htpasswd read the password from standard input, and the line break ends it. -c
  // creates the file and -B stores a bcrypt hash.
  lInput.Input = Password().toUtf8() + '\n';
  const TProgramRun lPasswords = RunProgram(QStringLiteral("/usr/bin/htpasswd"),
                                            {QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("-B"),
                                             fFolder.filePath(QStringLiteral("htpasswd")), User()},
                                            lInput);
  if (!lPasswords.Succeeded()) {
    pWhyNot = "htpasswd failed: " + lPasswords.Errors.toStdString();
    return false;
  }

  fHttpPort = FreeLoopbackPort();
  fHttpsPort = FreeLoopbackPort();
  // Nothing listens on the first port while the second is being chosen, so both calls can return
  // the same number; two Listen lines for one port would keep apache2 from starting.
  if (fHttpPort == 0 || fHttpsPort == 0 || fHttpPort == fHttpsPort) {
    pWhyNot = "no free ports on 127.0.0.1";
    return false;
  }
  const QByteArray lRoot = EncodeFileName(lFolder);
  const QByteArray lHttp = QByteArray::number(fHttpPort);
  const QByteArray lHttps = QByteArray::number(fHttpsPort);
  // The PID file, mutexes, error log, lock database and session cache all lie in the peer's
  // folder, so the server needs no write access to system folders and does not collide with an
  // apache2 of the machine.
  QByteArray lConfig = "ServerRoot \"" + lRoot + "\"\nServerName 127.0.0.1\nPidFile \"" + lRoot +
                       "/httpd.pid\"\n"
                       "DefaultRuntimeDir \"" +
                       lRoot + "\"\nMutex file:" + lRoot + " default\nErrorLog \"" + lRoot +
                       "/error.log\"\nLogLevel warn\n"
                       // One process serves one connection at a time (-X): a client's idle
                       // connection would keep the others of a scan's threads waiting.
                       "KeepAlive Off\n";
  // The machine's own apache2 configuration is not read, so every directive used below needs its
  // module in this list. Each name is used twice: dav gives dav_module and mod_dav.so.
  for (const char* lModule : {"mpm_prefork", "authz_core", "authn_core", "authn_file", "authz_user", "auth_basic",
                              "alias", "dav", "dav_fs", "ssl", "socache_shmcb"})
    lConfig +=
        "LoadModule " + QByteArray(lModule) + "_module " + EncodeFileName(lModules) + "/mod_" + lModule + ".so\n";
  // Everything is denied from / down, and only the two served folders are opened again. Alias and
  // Directory stand outside the virtual host, so they hold for http and https alike. In /open one
  // match within RequireAny is enough: a GET passes by its method, while a PUT passes only with a
  // valid login.
  lConfig += "Listen 127.0.0.1:" + lHttp + "\nListen 127.0.0.1:" + lHttps + "\nDavLockDB \"" + lRoot +
             "/davlock\"\nSSLSessionCache \"shmcb:" + lRoot +
             "/ssl_scache(512000)\"\n"
             "DocumentRoot \"" +
             lRoot + "/dav\"\n<Directory />\n  Require all denied\n  AllowOverride None\n</Directory>\n" +
             "<VirtualHost 127.0.0.1:" + lHttps + ">\n  ServerName 127.0.0.1\n  SSLEngine on\n  SSLCertificateFile \"" +
             lRoot + "/cert.pem\"\n  SSLCertificateKeyFile \"" + lRoot + "/key.pem\"\n" +
             // A redirect from https to plain http, which clients must not follow.
             "  Redirect /to-http http://127.0.0.1:" + lHttp + "/dav/\n</VirtualHost>\n" + "Alias /dav \"" + lRoot +
             "/dav\"\n<Directory \"" + lRoot +
             "/dav\">\n  Dav On\n  AuthType Basic\n  AuthName \"korvalin\"\n  AuthBasicProvider file\n"
             "  AuthUserFile \"" +
             lRoot + "/htpasswd\"\n  Require valid-user\n</Directory>\n" +
             // Read without a login, written with it.
             "Alias /open \"" + lRoot + "/open\"\n<Directory \"" + lRoot +
             "/open\">\n  Dav On\n  AuthType Basic\n  AuthName \"korvalin\"\n  AuthBasicProvider file\n"
             "  AuthUserFile \"" +
             lRoot +
             "/htpasswd\"\n  <RequireAny>\n    Require method GET HEAD OPTIONS PROPFIND\n"
             "    Require valid-user\n  </RequireAny>\n</Directory>\n";
  // The file must be new, so a peer object is good for one start: a second Start on it would not
  // get past this point.
  if (!WritePeerFile(fFolder.filePath(QStringLiteral("httpd.conf")), lConfig)) {
    pWhyNot = "the WebDAV peer's configuration cannot be written";
    return false;
  }
  const bool lRootUser = ::geteuid() == 0;
  // Root wrote the key, the password file and the configuration, and the server running as 65534
  // has to read them and create its own files beside them. chown -R reaches only what exists,
  // hence its place after the last write.
  if (lRootUser && (!GiveToServer(lFolder) || ::chmod(lRoot.constData(), 0755) != 0)) {
    pWhyNot = "the WebDAV peer's folder cannot be given to 65534";
    return false;
  }
  // -X keeps apache2 in the foreground as a single process. Without it the server would detach,
  // and the process that was started would end while the server ran on.
  QStringList lCommand = {QStringLiteral("/usr/sbin/apache2"), QStringLiteral("-X"), QStringLiteral("-f"),
                          fFolder.filePath(QStringLiteral("httpd.conf"))};
  // setpriv replaces itself with apache2, so the process id stays the same. --clear-groups drops
  // root's supplementary groups, which a change of user and group id would leave in place.
  if (lRootUser)
    lCommand = QStringList{QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=%1").arg(cUnprivilegedUser),
                           QStringLiteral("--regid=%1").arg(cUnprivilegedGroup), QStringLiteral("--clear-groups"),
                           QStringLiteral("--")} +
               lCommand;
  // apache2 writes its PID file once it listens.
  TPeerReadiness lReady;
  lReady.File = fFolder.filePath(QStringLiteral("httpd.pid"));
  if (!fProcess.Start(lCommand, ProgramEnvironment({}), lReady, pWhyNot)) {
    // apache2 reports many startup errors in its log only, so the first 8192 bytes of it are added
    // to the reason.
    QFile lLog(fFolder.filePath(QStringLiteral("error.log")));
    if (lLog.open(QIODevice::ReadOnly))
      pWhyNot += " " + lLog.read(8192).toStdString();
    return false;
  }
  return true;
}

// Fault proxy ------------------------------------------------------------------------------

TFaultProxy::TFaultProxy()
    : fFolder(PeerFolderTemplate("faultproxy"))
{
}

TFaultProxy::~TFaultProxy()
{
  Stop();
}

QString TFaultProxy::Endpoint() const
{
  return QStringLiteral("http://127.0.0.1:%1").arg(fPort);
}

std::string TFaultProxy::UnavailableReason()
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    return "/usr/bin/python3 is not installed (scripts/setup installs python3)";
  return {};
}

// pUpstreamPort is the port of a server on this machine, such as Port() of a peer that has already
// started. Unlike the other peers, the proxy picks its own port, which is read back from its
// output.
bool TFaultProxy::Start(int pUpstreamPort, const TFault& pFault, std::string& pWhyNot)
{
  const QString lPython = QStringLiteral("/usr/bin/python3");
  pWhyNot = UnavailableReason();
  if (!pWhyNot.empty())
    return false;
  if (!FolderMade(fFolder, pWhyNot))
    return false;
  // Indexed by the value of TKind, so the order must follow the enum: Truncate is 3 and picks
  // "truncate". A new kind needs its word at the same position.
  static const char* const cKinds[] = {"none", "slowdown", "throttle", "truncate", "reset", "stall", "entitybomb"};
  QStringList lCommand = {lPython,
                          TestPeersFolder() + QStringLiteral("/fault-proxy.py"),
                          QStringLiteral("--upstream"),
                          QStringLiteral("127.0.0.1:%1").arg(pUpstreamPort),
                          QStringLiteral("--fault"),
                          QLatin1String(cKinds[int(pFault.Kind)]),
                          QStringLiteral("--retry-after"),
                          QString::number(pFault.RetryAfter),
                          QStringLiteral("--counts"),
                          fFolder.filePath(QStringLiteral("counts"))};
  // A negative First leaves the option out, so the fault has no limit; 0 is passed on as a real
  // limit.
  if (pFault.First >= 0)
    lCommand << QStringLiteral("--first") << QString::number(pFault.First);
  if (!pFault.Match.isEmpty())
    lCommand << QStringLiteral("--match") << pFault.Match;
  // The proxy chooses its port and prints it before "ready", in the same write.
  TPeerReadiness lReady;
  lReady.Printed = "fault-proxy ready\n";
  if (!fProcess.Start(lCommand, ProgramEnvironment({}), lReady, pWhyNot))
    return false;
  const QByteArray& lPrinted = fProcess.Printed();
  const QByteArray lListening = "fault-proxy listening on 127.0.0.1:";
  const qsizetype lLine = lPrinted.indexOf(lListening);
  const qsizetype lEnd = lPrinted.indexOf('\n', lLine);
  fPort = lLine < 0 || lEnd < 0 ? 0 : lPrinted.mid(lLine + lListening.size(), lEnd - lLine - lListening.size()).toInt();
  // The proxy is already running here, so it is stopped before the failure is reported.
  if (fPort <= 0) {
    pWhyNot = "the fault proxy printed no port: " + lPrinted.toStdString();
    Stop();
    return false;
  }
  return true;
}

// Reads the file afresh on each call, so a test can ask repeatedly while the proxy runs. A counter
// with no usable line keeps its -1, which tells "not known" from a real 0.
TFaultProxy::TCounts TFaultProxy::Counts() const
{
  TCounts lCounts;
  QFile lFile(fFolder.filePath(QStringLiteral("counts")));
  if (!lFile.open(QIODevice::ReadOnly))
    return lCounts;
  for (const QByteArray& lLine : lFile.read(4096).split('\n')) {
    const QList<QByteArray> lFields = lLine.split(' ');
    // A line is a name, one space and a number, such as "requests 12". The empty piece after the
    // last line break has a single field and is passed over here.
    if (lFields.size() != 2)
      continue;
    bool lNumber = false;
    const int lValue = lFields[1].toInt(&lNumber);
    if (!lNumber)
      continue;
    if (lFields[0] == "requests")
      lCounts.Requests = lValue;
    else if (lFields[0] == "faulted")
      lCounts.Faulted = lValue;
    else if (lFields[0] == "forwarded")
      lCounts.Forwarded = lValue;
    else if (lFields[0] == "matched")
      lCounts.Matched = lValue;
  }
  return lCounts;
}
