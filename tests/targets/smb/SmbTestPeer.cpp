/*
 * Runs a private smbd from a temporary folder and later takes down both the server and the RPC
 * helper it leaves behind. Start makes the folder tree, picks the port, writes a configuration
 * with one section per share name, and returns once smbd prints that it waits for connections. The
 * folder path ties the two ends together: it is stored as soon as the folder exists, and Stop uses
 * it to find the helper and to recognise it, so a Start that failed halfway can be stopped too.
 */
#include "tests/targets/smb/SmbTestPeer.h"

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

void TSmbTestPeer::Stop() noexcept
{
  fSmbd.Stop();
  // No folder means that Start never got as far as a configuration, so there is no helper to look
  // for.
  if (fFolder.isEmpty())
    return;
  // smbd started samba-dcerpcd for the share list's RPC; it and its workers form a group
  // of their own, which the stop of smbd's group does not reach.
  QFile lPidFile(fFolder + QStringLiteral("/pid/samba-dcerpcd.pid"));
  // Without the PID file no helper ran, or an earlier Stop dealt with it; the destructor may thus
  // call Stop again.
  if (!lPidFile.open(QIODevice::ReadOnly))
    return;
  bool lNumber = false;
  const pid_t lHelper = static_cast<pid_t>(lPidFile.readAll().trimmed().toInt(&lNumber));
  lPidFile.close();
  // Removed before any signal, so that a second Stop does not act on a number that may by then
  // belong to another process.
  lPidFile.remove();
  // The number is negated for kill() below: 1 would signal every process that root may signal, and
  // 0 this process's own group.
  if (!lNumber || lHelper <= 1)
    return;
  // Only the helper of this peer: its command line names this peer's configuration.
  QFile lCommand(QStringLiteral("/proc/%1/cmdline").arg(lHelper));
  if (!lCommand.open(QIODevice::ReadOnly) || !lCommand.readAll().contains(EncodeFileName(fFolder)))
    return;
  // The helper is not a child of this process, so waitpid() cannot wait for it. The descriptor is
  // opened before the signal, while the number still means the helper.
  const int lEnded = static_cast<int>(::syscall(SYS_pidfd_open, lHelper, 0));
  ::kill(-lHelper, SIGTERM);
  // If the descriptor cannot be had, the wait is left out and SIGKILL follows at once.
  if (lEnded >= 0) {
    // A process descriptor becomes readable when its process ends; the wait lasts up to 10 seconds
    // and starts anew after an interrupting signal.
    pollfd lWait{lEnded, POLLIN, 0};
    while (::poll(&lWait, 1, 10000) < 0 && errno == EINTR) {
    }
    ::close(lEnded);
  }
  // Workers that outlived it go with the group.
  ::kill(-lHelper, SIGKILL);
}

// An empty result means that the peer can run; otherwise the text names the first thing that is
// lacking.
std::string TSmbTestPeer::UnavailableReason()
{
  if (::access("/usr/sbin/smbd", X_OK) != 0)
    return "/usr/sbin/smbd is not installed (scripts/setup installs samba)";
  if (::access("/usr/bin/smbclient", X_OK) != 0)
    return "/usr/bin/smbclient is not installed (scripts/setup installs smbclient)";
  if (::geteuid() != 0)
    return "smbd runs only as root here";
  return {};
}

QStringList TSmbTestPeer::Shares()
{
  // The last name has 40 + 39 + 1 = 80 characters but 119 bytes in UTF-8, as each "ü" takes two.
  return {PlainShare(), QStringLiteral("data$"), QStringLiteral("50%off"), QStringLiteral("Größe"),
          QStringLiteral("s").repeated(40) + QStringLiteral("ü").repeated(39) + QStringLiteral("$")};
}

bool TSmbTestPeer::Start(std::string& pWhyNot)
{
  QString lTemp = EnvironmentPath("TMPDIR");
  if (lTemp.isEmpty())
    lTemp = QDir::tempPath();
  // mkdtemp() writes the chosen letters over the six X in place, so the buffer must be its own and
  // is read back afterwards.
  QByteArray lMade = EncodeFileName(lTemp + QStringLiteral("/smbpeer-XXXXXX"));
  // mkdtemp() gives the folder mode 0700; 0755 lets the guest account "nobody" reach the share
  // inside it.
  if (::mkdtemp(lMade.data()) == nullptr || ::chmod(lMade.constData(), 0755) != 0) {
    pWhyNot = "the peer's folder cannot be made";
    return false;
  }
  fFolder = DecodeFileName(lMade);
  for (const char* lSub : {"private", "lock", "pid", "state", "cache", "share"})
    if (!QDir().mkpath(fFolder + QLatin1Char('/') + QLatin1String(lSub))) {
      pWhyNot = "the peer's folders cannot be made";
      return false;
    }
  // Chosen before the configuration is put together, since "smb ports" must name it.
  fPort = FreeLoopbackPort();
  const QByteArray lD = fFolder.toUtf8();
  QByteArray lConfig = "[global]\n"
                       "  smb ports = " +
                       QByteArray::number(fPort) +
                       "\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
                       "  private dir = " +
                       lD + "/private\n  lock directory = " + lD + "/lock\n  pid directory = " + lD +
                       "/pid\n  state directory = " + lD + "/state\n  cache directory = " + lD +
                       "/cache\n  ncalrpc dir = " + lD + "/lock/ncalrpc\n  log file = " + lD +
                       "/smbd.log\n  max log size = 0\n"
                       "  server role = standalone server\n  map to guest = Bad User\n  guest account = nobody\n"
                       "  restrict anonymous = 0\n  load printers = no\n  printcap name = /dev/null\n"
                       "  disable spoolss = yes\n  usershare path =\n  server min protocol = SMB2\n";
  // All sections point to the same folder, so one file placed there is seen under every share
  // name.
  for (const QString& lShare : Shares())
    lConfig += "[" + lShare.toUtf8() + "]\n  path = " + lD + "/share\n  guest ok = yes\n  read only = yes\n";
  QFile lFile(fFolder + QStringLiteral("/smb.conf"));
  if (!lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || lFile.write(lConfig) != lConfig.size()) {
    pWhyNot = "the peer's configuration cannot be written";
    return false;
  }
  // Closing flushes the buffered text to disk before smbd reads it.
  lFile.close();
  TPeerReadiness lListening;
  lListening.Printed = "waiting for connections";
  std::string lWhyNot;
  if (!fSmbd.Start({QStringLiteral("/usr/sbin/smbd"), QStringLiteral("--foreground"),
                    QStringLiteral("--no-process-group"), QStringLiteral("--debug-stdout"), QStringLiteral("-d"),
                    QStringLiteral("2"), QStringLiteral("-s"), fFolder + QStringLiteral("/smb.conf")},
                   ProgramEnvironment({}), lListening, lWhyNot)) {
    pWhyNot = "smbd did not start: " + lWhyNot;
    return false;
  }
  return true;
}
