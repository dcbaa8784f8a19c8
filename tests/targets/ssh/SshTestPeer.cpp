#include "tests/targets/ssh/SshTestPeer.h"

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A free TCP port on 127.0.0.1 at this moment.
int FreeLoopbackPort()
{
  const int lSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lSocket < 0)
    return 0;
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t lLength = sizeof(lAddress);
  int lPort = 0;
  if (::bind(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) == 0 &&
      ::getsockname(lSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength) == 0)
    lPort = ntohs(lAddress.sin_port);
  ::close(lSocket);
  return lPort;
}

// Starts pArguments[0] with pEnvironment, its standard output and error on a pipe, and
// waits (woken by the pipe, at most 20 s) until pReady has been printed. The pipe's read
// end stays with the caller in pOutput, so the child never writes into a closed pipe.
pid_t StartPeerProcess(const QStringList& pArguments, const std::vector<QByteArray>& pEnvironment,
                       const QByteArray& pReady, int& pOutput, QByteArray& pPrinted)
{
  int lPipe[2];
  if (::pipe2(lPipe, O_CLOEXEC) != 0)
    return -1;
  std::vector<QByteArray> lArguments;
  for (const QString& lArgument : pArguments)
    lArguments.push_back(EncodeFileName(lArgument));
  std::vector<char*> lArgv;
  for (QByteArray& lArgument : lArguments)
    lArgv.push_back(lArgument.data());
  lArgv.push_back(nullptr);
  std::vector<QByteArray> lEnvironment = pEnvironment;
  std::vector<char*> lEnvp;
  for (QByteArray& lEntry : lEnvironment)
    lEnvp.push_back(lEntry.data());
  lEnvp.push_back(nullptr);
  const pid_t lChild = ::fork();
  if (lChild == 0) {
    ::dup2(lPipe[1], 1);
    ::dup2(lPipe[1], 2);
    const int lNull = ::open("/dev/null", O_RDONLY);
    ::dup2(lNull, 0);
    ::setpgid(0, 0);
    ::execve(lArgv[0], lArgv.data(), lEnvp.data());
    _exit(127);
  }
  ::close(lPipe[1]);
  if (lChild < 0) {
    ::close(lPipe[0]);
    return -1;
  }
  pOutput = lPipe[0];
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pPrinted.contains(pReady)) {
    const auto lLeft =
        std::chrono::duration_cast<std::chrono::milliseconds>(lDeadline - std::chrono::steady_clock::now()).count();
    pollfd lWait{pOutput, POLLIN, 0};
    if (lLeft <= 0 || ::poll(&lWait, 1, int(lLeft)) <= 0)
      break;
    char lBuffer[4096];
    const ssize_t lCount = ::read(pOutput, lBuffer, sizeof(lBuffer));
    if (lCount <= 0)
      break;
    pPrinted.append(lBuffer, lCount);
  }
  if (!pPrinted.contains(pReady)) {
    ::kill(lChild, SIGTERM);
    ::waitpid(lChild, nullptr, 0);
    ::close(pOutput);
    pOutput = -1;
    return -1;
  }
  return lChild;
}

void StopPeerProcess(pid_t& pChild, int& pOutput) noexcept
{
  if (pChild > 0) {
    ::kill(pChild, SIGTERM);
    ::waitpid(pChild, nullptr, 0);
    pChild = -1;
  }
  if (pOutput >= 0) {
    ::close(pOutput);
    pOutput = -1;
  }
}

QString PeerFingerprint(const QString& pPublicKey)
{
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
  StopPeerProcess(fSshd, fSshdOutput);
  StopPeerProcess(fAgent, fAgentOutput);
  fAgentSocket.reset();
}

bool TSshTestPeer::GiveToAccount(const QString& pPath) const
{
  if (::geteuid() != 0)
    return true;
  return RunProgram(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(fUid).arg(fGid), pPath})
      .Succeeded();
}

bool TSshTestPeer::Start(std::string& pWhyNot)
{
  for (const char* lTool : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen", "/usr/bin/ssh-agent", "/usr/bin/ssh-add",
                            "/usr/lib/openssh/sftp-server"}) {
    if (::access(lTool, X_OK) != 0) {
      pWhyNot = std::string(lTool) + " is not installed (scripts/setup installs openssh-server)";
      return false;
    }
  }
  const QString lNssWrapper = QStringLiteral("/usr/lib/x86_64-linux-gnu/libnss_wrapper.so");
  if (!QFile::exists(lNssWrapper)) {
    pWhyNot = "libnss_wrapper is not installed (scripts/setup installs libnss-wrapper)";
    return false;
  }
  const bool lRoot = ::geteuid() == 0;
  fUid = lRoot ? 65534 : ::getuid();
  fGid = lRoot ? 65534 : ::getgid();
  fFolder = EnvironmentPath("TMPDIR");
  if (fFolder.isEmpty())
    fFolder = QDir::tempPath();
  fFolder += QStringLiteral("/sshpeer-%1").arg(::getpid());
  fFolder += QStringLiteral("-%1").arg(FreeLoopbackPort());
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
  if (fPort == 0 ||
      !lWrite(QStringLiteral("passwd"), "korvtest:x:" + QByteArray::number(fUid) + ':' + QByteArray::number(fGid) +
                                            "::" + lFolderBytes + "/home:/bin/sh\n") ||
      !lWrite(QStringLiteral("group"), "korvtest:x:" + QByteArray::number(fGid) + ":\n") ||
      !lWrite(QStringLiteral("sshd_config"), lConfig)) {
    pWhyNot = "the peer's files cannot be written";
    return false;
  }
  if (lRoot && (!GiveToAccount(fFolder) || ::chmod(lFolderBytes.constData(), 0755) != 0)) {
    pWhyNot = "the peer's folder cannot be given to 65534";
    return false;
  }

  TProgramOptions lOptions;
  lOptions.Environment = {{"LD_PRELOAD", QByteArray("libnss_wrapper.so")},
                          {"NSS_WRAPPER_PASSWD", lFolderBytes + "/passwd"},
                          {"NSS_WRAPPER_GROUP", lFolderBytes + "/group"}};
  QStringList lSshd = {QStringLiteral("/usr/sbin/sshd"), QStringLiteral("-D"), QStringLiteral("-e"),
                       QStringLiteral("-f"), lFolder.filePath(QStringLiteral("sshd_config"))};
  if (lRoot)
    lSshd = QStringList{QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"),
                        QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
            lSshd;
  QByteArray lPrinted;
  fSshd = StartPeerProcess(lSshd, ProgramEnvironment(lOptions), "Server listening on", fSshdOutput, lPrinted);
  if (fSshd < 0) {
    pWhyNot = "sshd did not start: " + lPrinted.toStdString();
    return false;
  }

  const QString lSocket = lFolder.filePath(QStringLiteral("agent.sock"));
  lPrinted.clear();
  fAgent = StartPeerProcess({QStringLiteral("/usr/bin/ssh-agent"), QStringLiteral("-D"), QStringLiteral("-a"), lSocket},
                            ProgramEnvironment({}), "SSH_AUTH_SOCK", fAgentOutput, lPrinted);
  if (fAgent < 0) {
    pWhyNot = "ssh-agent did not start: " + lPrinted.toStdString();
    return false;
  }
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
