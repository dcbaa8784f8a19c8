/*
 * Builds a throw-away OpenSSH server with its own keys, account files and agent in a new temporary
 * folder, and stops both processes again. Start comes before the other instance methods are of
 * use, since it sets the folder, port and ids that the known_hosts lines, the fingerprints and
 * GiveToAccount read. Inside Start the order matters: keys, then files, then ownership, then sshd,
 * then the agent and its key, as each step uses what the earlier ones left. A failed step returns
 * at once with its reason, and the destructor stops whatever was already running.
 */
#include "tests/targets/ssh/SshTestPeer.h"

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString PeerFingerprint(const QString& pPublicKey)
{
  // ssh-keygen -l prints the key's bits, the fingerprint and then the comment, parted by spaces,
  // so field 1 is the "SHA256:..." part. Output with fewer than two fields gives a null string.
  const TProgramRun lRun =
      RunProgram(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), pPublicKey});
  const QList<QByteArray> lFields = lRun.Output.split(' ');
  return lFields.size() > 1 ? QString::fromLatin1(lFields[1]) : QString();
}

QByteArray PeerKeyLine(const QString& pPublicKey, int pPort)
{
  QFile lFile(pPublicKey);
  if (!lFile.open(QIODevice::ReadOnly))
    return {};
  const QList<QByteArray> lFields = lFile.readAll().trimmed().split(' ');
  if (lFields.size() < 2)
    return {};
  return "[127.0.0.1]:" + QByteArray::number(pPort) + ' ' + lFields[0] + ' ' + lFields[1] + '\n';
}

} // namespace

TSshTestPeer::TSshTestPeer() = default;

TSshTestPeer::~TSshTestPeer()
{
  Stop();
}

void TSshTestPeer::Stop() noexcept
{
  fSshd.Stop();
  fAgent.Stop();
  fAgentSocket.reset();
}

bool TSshTestPeer::GiveToAccount(const QString& pPath) const
{
  // Without root, Start took this process's own ids for the account, so the files it makes belong
  // to the account already and there is nothing to change.
  if (::geteuid() != 0)
    return true;
  return RunProgram(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(fUid).arg(fGid), pPath})
      .Succeeded();
}

std::string TSshTestPeer::UnavailableReason()
{
  for (const char* lTool : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen", "/usr/bin/ssh-agent", "/usr/bin/ssh-add",
                            "/usr/lib/openssh/sftp-server"})
    if (::access(lTool, X_OK) != 0)
      return std::string(lTool) + " is not installed (scripts/setup installs openssh-server)";
  if (!QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libnss_wrapper.so")))
    return "libnss_wrapper is not installed (scripts/setup installs libnss-wrapper)";
  return {};
}

bool TSshTestPeer::Start(std::string& pWhyNot)
{
  pWhyNot = UnavailableReason();
  if (!pWhyNot.empty())
    return false;
  const QString lNssWrapper = QStringLiteral("/usr/lib/x86_64-linux-gnu/libnss_wrapper.so");
  const bool lRoot = ::geteuid() == 0;
  // Under root the same 65534 has to appear here, in the setpriv arguments and, through fUid and
  // fGid, in the passwd and group files; otherwise sshd would run as a user other than korvtest.
  fUid = lRoot ? 65534 : ::getuid();
  fGid = lRoot ? 65534 : ::getgid();
  fFolder = EnvironmentPath("TMPDIR");
  if (fFolder.isEmpty())
    fFolder = QDir::tempPath();
  // A folder no peer had before, also within one process: ssh-keygen asks before it
  // replaces a key file, and with nobody to answer it fails.
  QByteArray lMade = EncodeFileName(fFolder + QStringLiteral("/sshpeer-XXXXXX"));
  // mkdtemp writes the chosen name over the X's in lMade, which is why fFolder is read back from
  // it below. It makes the folder with mode 0700, and 0755 lets other users pass through it.
  if (::mkdtemp(lMade.data()) == nullptr || ::chmod(lMade.constData(), 0755) != 0) {
    pWhyNot = "the peer's folder cannot be made";
    return false;
  }
  fFolder = DecodeFileName(lMade);
  const QDir lFolder(fFolder);
  if (!QDir().mkpath(fFolder + QStringLiteral("/home"))) {
    pWhyNot = "the peer's folder cannot be made";
    return false;
  }
  for (const QString& lKey : {QStringLiteral("hostkey"), QStringLiteral("userkey")}) {
    if (!RunProgram(QStringLiteral("/usr/bin/ssh-keygen"),
                    {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                     QString(), QStringLiteral("-f"), lFolder.filePath(lKey)})
             .Succeeded()) {
      pWhyNot = "ssh-keygen failed";
      return false;
    }
  }
  QFile::copy(lFolder.filePath(QStringLiteral("userkey.pub")), lFolder.filePath(QStringLiteral("authorized_keys")));
  auto lWrite = [&](const QString& pName, const QByteArray& pText) {
    QFile lFile(lFolder.filePath(pName));
    return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pText) == pText.size();
  };
  const QByteArray lFolderBytes = EncodeFileName(fFolder);
  // The port is needed before sshd runs because it is written into sshd_config; 0 means none was
  // found and is caught below with the file errors.
  fPort = FreeLoopbackPort();
  const QByteArray lConfig = "Port " + QByteArray::number(fPort) +
                             "\nListenAddress 127.0.0.1\n"
                             "HostKey " +
                             lFolderBytes +
                             "/hostkey\n"
                             "AuthorizedKeysFile " +
                             lFolderBytes +
                             "/authorized_keys\n"
                             "PidFile " +
                             lFolderBytes +
                             "/sshd.pid\n"
                             "PasswordAuthentication no\nUsePAM no\nStrictModes no\n"
                             "Subsystem sftp /usr/lib/openssh/sftp-server\n";
  // With uid and gid 1000 the passwd line reads "korvtest:x:1000:1000::D/home:/bin/sh". The tests
  // run from left to right, so nothing is written without a port.
  if (fPort == 0 ||
      !lWrite(QStringLiteral("passwd"), "korvtest:x:" + QByteArray::number(fUid) + ':' + QByteArray::number(fGid) +
                                            "::" + lFolderBytes + "/home:/bin/sh\n") ||
      !lWrite(QStringLiteral("group"), "korvtest:x:" + QByteArray::number(fGid) + ":\n") ||
      !lWrite(QStringLiteral("sshd_config"), lConfig)) {
    pWhyNot = "the peer's files cannot be written";
    return false;
  }
  // This follows the last file written and precedes sshd: ssh-keygen leaves the private host key
  // readable by its owner alone, so sshd as 65534 could not load it while root owned it.
  if (lRoot && (!GiveToAccount(fFolder) || ::chmod(lFolderBytes.constData(), 0755) != 0)) {
    pWhyNot = "the peer's folder cannot be given to 65534";
    return false;
  }

  TProgramOptions lOptions;
  // These variables go to sshd alone; the agent below gets an environment without them.
  lOptions.Environment = {{"LD_PRELOAD", QByteArray("libnss_wrapper.so")},
                          {"NSS_WRAPPER_PASSWD", lFolderBytes + "/passwd"},
                          {"NSS_WRAPPER_GROUP", lFolderBytes + "/group"}};
  QStringList lSshd = {QStringLiteral("/usr/sbin/sshd"), QStringLiteral("-D"), QStringLiteral("-e"),
                       QStringLiteral("-f"), lFolder.filePath(QStringLiteral("sshd_config"))};
  // setpriv replaces itself with sshd, so the process id that was started is still the server's
  // when it is stopped.
  if (lRoot)
    lSshd = QStringList{QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"),
                        QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
            lSshd;
  // sshd prints this line once its socket is bound, so clients can connect when Start returns.
  // With -e it goes to standard error, and -D keeps sshd in the foreground as the process that was
  // started.
  TPeerReadiness lListening;
  lListening.Printed = "Server listening on";
  std::string lWhyNot;
  if (!fSshd.Start(lSshd, ProgramEnvironment(lOptions), lListening, lWhyNot)) {
    pWhyNot = "sshd did not start: " + lWhyNot;
    return false;
  }

  const QString lSocket = lFolder.filePath(QStringLiteral("agent.sock"));
  TPeerReadiness lAgentReady;
  lAgentReady.Printed = "SSH_AUTH_SOCK";
  if (!fAgent.Start({QStringLiteral("/usr/bin/ssh-agent"), QStringLiteral("-D"), QStringLiteral("-a"), lSocket},
                    ProgramEnvironment({}), lAgentReady, lWhyNot)) {
    pWhyNot = "ssh-agent did not start: " + lWhyNot;
    return false;
  }
  // Set before ssh-add runs, because ssh-add finds the agent through this variable.
  fAgentSocket = std::make_unique<TScopedEnvironmentVariable>("SSH_AUTH_SOCK", EncodeFileName(lSocket));
  if (!RunProgram(QStringLiteral("/usr/bin/ssh-add"),
                  {QStringLiteral("-q"), lFolder.filePath(QStringLiteral("userkey"))})
           .Succeeded()) {
    pWhyNot = "ssh-add failed";
    return false;
  }
  return true;
}

QByteArray TSshTestPeer::KnownHostsLine() const
{
  return PeerKeyLine(QDir(fFolder).filePath(QStringLiteral("hostkey.pub")), fPort);
}

QByteArray TSshTestPeer::WrongKnownHostsLine() const
{
  // Host, port and key type (ed25519) all match the real line and the key alone differs, so a
  // client sees a changed key and not an unknown host.
  return PeerKeyLine(QDir(fFolder).filePath(QStringLiteral("userkey.pub")), fPort);
}

QString TSshTestPeer::HostKeyFingerprint() const
{
  return PeerFingerprint(QDir(fFolder).filePath(QStringLiteral("hostkey.pub")));
}

QString TSshTestPeer::UserKeyFingerprint() const
{
  return PeerFingerprint(QDir(fFolder).filePath(QStringLiteral("userkey.pub")));
}
