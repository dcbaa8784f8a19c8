// The network's computers as Avahi announces them, against a private dbus-daemon that the
// test starts as the system bus (DBUS_SYSTEM_BUS_ADDRESS) and a stand-in for the Avahi
// daemon on it (tests/targets/smb/fake_avahi.py): the browse with and without the
// Prepare/Start pair, resolving, the names deduplicated and filtered, Failure and error
// answers, a missing service or bus, a list without end (the time-out), a stop during the
// wait, and the network root that lists the announced computers before the probed ones.
// Debian's avahi-daemon itself is not run: the stand-in answers exactly the calls made.
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "platform/Platform.FileNames.h"
#include "targets/smb/Qiv.Avahi.Browser.h"
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString cDaemon = QStringLiteral("/usr/bin/dbus-daemon");
const QString cPython = QStringLiteral("/usr/bin/python3");

// A child process stopped by its id when the test ends.
void StopProcess(QProcess& pProcess)
{
  if (pProcess.state() == QProcess::NotRunning)
    return;
  ::kill(static_cast<pid_t>(pProcess.processId()), SIGTERM);
  pProcess.waitForFinished(-1);
}

// The next line the process writes; empty when it ends first.
QString ReadLine(QProcess& pProcess)
{
  while (!pProcess.canReadLine())
    if (!pProcess.waitForReadyRead(-1))
      return pProcess.canReadLine() ? QString::fromUtf8(pProcess.readLine()).trimmed() : QString();
  return QString::fromUtf8(pProcess.readLine()).trimmed();
}

// The services the stand-in announces.
struct TFakeService
{
  QString Name;
  QString Host;
  QString Address;
  QList<int> Interfaces{1};
  bool Removed = false;
};

QString SixtyThreeBytes()
{
  QString lName = QString(31, QChar(0x0416)) + QLatin1Char('x'); // 31 two-byte letters and one
  return lName;
}

std::vector<TFakeService> Services()
{
  return {
      // Announced on two interfaces: resolved and listed once.
      {QStringLiteral("Büro-Rechner"), QStringLiteral("büro.local"), QStringLiteral("127.0.0.1"), {1, 2}},
      // A second service of the same computer.
      {QStringLiteral("Büro-Rechner (Dateien)"), QStringLiteral("büro.local"), QStringLiteral("127.0.0.1")},
      {SixtyThreeBytes(), SixtyThreeBytes() + QStringLiteral(".local"), QStringLiteral("192.0.2.7")},
      // Percent signs stay text in every message.
      {QStringLiteral("pc %1 %s %n"), QStringLiteral("pc-%1-%2-%n.local"), QStringLiteral("192.0.2.8")},
      // A host name that would make a path of its own is dropped.
      {QStringLiteral("sneaky"), QStringLiteral("evil\\share"), QStringLiteral("192.0.2.9")},
      // Gone again before the list ended.
      {QStringLiteral("left"), QStringLiteral("left.local"), QStringLiteral("192.0.2.10"), {1}, true},
  };
}

// The host names the browse must give for Services(), in their order.
QStringList ExpectedHosts()
{
  return {QStringLiteral("büro.local"), SixtyThreeBytes() + QStringLiteral(".local"),
          QStringLiteral("pc-%1-%2-%n.local")};
}

QStringList Hosts(const TAvahiBrowseResult& pResult)
{
  QStringList lHosts;
  for (const TAvahiBrowseResult::TComputer& lComputer : pResult.Computers)
    lHosts.append(lComputer.HostName);
  return lHosts;
}

class AvahiBrowse : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!QFileInfo(cDaemon).isExecutable())
      GTEST_SKIP() << "no " << qPrintable(cDaemon) << " (Debian's dbus-daemon): no private bus to test on";
    if (QProcess::execute(cPython, {QStringLiteral("-c"), QStringLiteral("import dbus, gi.repository.GLib")}) != 0)
      GTEST_SKIP() << "no python3-dbus and python3-gi: the stand-in for the Avahi daemon cannot run";
    ASSERT_TRUE(fFolder.isValid());
    QFile lConfig(fFolder.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(lConfig.open(QIODevice::WriteOnly));
    const QString lSocket = fFolder.filePath(QStringLiteral("bus"));
    lConfig.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>system</type>\n"
                                 "  <listen>unix:path=%1</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow user=\"*\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "    <allow send_destination=\"*\"/>\n"
                                 "    <allow receive_sender=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n")
                      .arg(lSocket)
                      .toUtf8());
    lConfig.close();
    fDaemon.start(cDaemon, {QStringLiteral("--config-file=") + lConfig.fileName(), QStringLiteral("--print-address"),
                            QStringLiteral("--nofork")});
    ASSERT_TRUE(fDaemon.waitForStarted(-1)) << qPrintable(fDaemon.errorString());
    fAddress = ReadLine(fDaemon);
    ASSERT_TRUE(fAddress.startsWith(QStringLiteral("unix:path="))) << qPrintable(fAddress);
    fBusVariable = std::make_unique<TScopedEnvironmentVariable>("DBUS_SYSTEM_BUS_ADDRESS", fAddress.toUtf8());
  }

  void TearDown() override
  {
    StopProcess(fAvahi);
    StopProcess(fDaemon);
  }

  void StartAvahi(const QString& pMode, const std::vector<TFakeService>& pServices = Services())
  {
    QJsonArray lList;
    for (const TFakeService& lService : pServices) {
      QJsonArray lInterfaces;
      for (int lInterface : lService.Interfaces)
        lInterfaces.append(lInterface);
      lList.append(QJsonObject{{QStringLiteral("name"), lService.Name},
                               {QStringLiteral("host"), lService.Host},
                               {QStringLiteral("address"), lService.Address},
                               {QStringLiteral("interfaces"), lInterfaces},
                               {QStringLiteral("removed"), lService.Removed}});
    }
    fAvahi.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fAvahi.start(cPython, {ProjectPath(QStringLiteral("tests/targets/smb/fake_avahi.py")), pMode,
                           QString::fromUtf8(QJsonDocument(lList).toJson(QJsonDocument::Compact)), fAddress});
    ASSERT_TRUE(fAvahi.waitForStarted(-1)) << qPrintable(fAvahi.errorString());
    ASSERT_EQ(ReadLine(fAvahi), QStringLiteral("ready"));
  }

  QTemporaryDir fFolder;
  QProcess fDaemon;
  QProcess fAvahi;
  QString fAddress;
  std::unique_ptr<TScopedEnvironmentVariable> fBusVariable;
};

TEST_F(AvahiBrowse, TheAnnouncedComputersAreResolvedToTheirHostNamesEachOnceAndTheBrowserIsFreed)
{
  // With the Prepare/Start pair, and on a server without it (ServiceBrowserNew, where the
  // signals of another client's browser come in between).
  for (const QString& lMode : {QStringLiteral("complete"), QStringLiteral("old")}) {
    SCOPED_TRACE(qPrintable(lMode));
    StartAvahi(lMode);
    const TAvahiBrowseResult lResult = TAvahiBrowser::Browse(QStringLiteral("_smb._tcp"), 60000, 60000);
    EXPECT_EQ(lResult.Outcome, TAvahiBrowseResult::boComplete) << qPrintable(lResult.Reason);
    EXPECT_TRUE(lResult.Answered());
    EXPECT_EQ(Hosts(lResult), ExpectedHosts());
    ASSERT_EQ(lResult.Computers.size(), 3u);
    EXPECT_EQ(lResult.Computers[0].Address, QStringLiteral("127.0.0.1"));
    // The stand-in wrote both lines before it answered the calls.
    const QString lStarted = ReadLine(fAvahi);
    EXPECT_TRUE(lStarted.startsWith(QStringLiteral("start /Client1/ServiceBrowser"))) << qPrintable(lStarted);
    EXPECT_EQ(ReadLine(fAvahi), QStringLiteral("free ") + lStarted.mid(6));
    StopProcess(fAvahi);
  }
}

TEST_F(AvahiBrowse, AFailureAnErrorAMissingServiceAndAMissingBusEachSayWhy)
{
  struct TCase
  {
    QString Mode; // empty: no Avahi service on the bus
    TAvahiBrowseResult::TOutcome Outcome;
    QString Reason;
  };
  const TCase lCases[] = {
      {QStringLiteral("failure"), TAvahiBrowseResult::boFailed, QStringLiteral("Too many objects")},
      {QStringLiteral("error"), TAvahiBrowseResult::boFailed, QStringLiteral("org.freedesktop.Avahi.BadStateError")},
      {QString(), TAvahiBrowseResult::boNoAvahi, QStringLiteral("no Avahi service")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(qPrintable(lCase.Mode));
    if (!lCase.Mode.isEmpty())
      StartAvahi(lCase.Mode);
    const TAvahiBrowseResult lResult = TAvahiBrowser::Browse(QStringLiteral("_smb._tcp"), 60000, 60000);
    EXPECT_EQ(lResult.Outcome, lCase.Outcome) << qPrintable(lResult.Reason);
    EXPECT_FALSE(lResult.Answered());
    EXPECT_TRUE(lResult.Reason.contains(lCase.Reason)) << qPrintable(lResult.Reason);
    EXPECT_TRUE(lResult.Computers.empty());
    StopProcess(fAvahi);
  }
  const QByteArray lNoBus = "unix:path=" + EncodeFileName(fFolder.filePath(QStringLiteral("no-bus")));
  TScopedEnvironmentVariable lAddress("DBUS_SYSTEM_BUS_ADDRESS", lNoBus);
  const TAvahiBrowseResult lResult = TAvahiBrowser::Browse(QStringLiteral("_smb._tcp"), 60000, 60000);
  EXPECT_EQ(lResult.Outcome, TAvahiBrowseResult::boNoBus) << qPrintable(lResult.Reason);
  EXPECT_TRUE(lResult.Reason.contains(QStringLiteral("no system bus"))) << qPrintable(lResult.Reason);
}

TEST_F(AvahiBrowse, AListWithoutEndIsCutOffByTheTimeOutWithTheNamesSoFar)
{
  StartAvahi(QStringLiteral("silent"));
  const TAvahiBrowseResult lResult = TAvahiBrowser::Browse(QStringLiteral("_smb._tcp"), 300, 60000);
  EXPECT_EQ(lResult.Outcome, TAvahiBrowseResult::boTimedOut) << qPrintable(lResult.Reason);
  EXPECT_TRUE(lResult.Answered());
  EXPECT_EQ(Hosts(lResult), ExpectedHosts());
}

// Browses on a thread of the kind a scan runs on, so that a stop reaches the wait.
class TBrowseThread : public TQivThread
{
public:
  TAvahiBrowseResult Result;

protected:
  void Execute() override { Result = TAvahiBrowser::Browse(QStringLiteral("_smb._tcp"), 600000, 60000); }
};

TEST_F(AvahiBrowse, AStopDuringTheWaitEndsTheBrowseAtOnceAndFreesTheBrowser)
{
  StartAvahi(QStringLiteral("silent"));
  const Ref<TBrowseThread> lThread = Make<TBrowseThread>();
  lThread->Start();
  const QString lStarted = ReadLine(fAvahi);
  ASSERT_TRUE(lStarted.startsWith(QStringLiteral("start "))) << qPrintable(lStarted);
  lThread->Terminate();
  ASSERT_TRUE(lThread->WaitForFinished(UINT32_MAX));
  EXPECT_EQ(lThread->Result.Outcome, TAvahiBrowseResult::boStopped) << qPrintable(lThread->Result.Reason);
  EXPECT_TRUE(lThread->Result.Computers.empty());
  EXPECT_EQ(ReadLine(fAvahi), QStringLiteral("free ") + lStarted.mid(6));
}

// A listener on 127.0.0.1 that stands for an SMB server to the class-C probe.
struct TListener
{
  int Fd = -1;
  uint16_t Port = 0;
  TListener()
  {
    Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lLength = sizeof lAddress;
    if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&lAddress), sizeof lAddress) != 0 || ::listen(Fd, 8) != 0 ||
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&lAddress), &lLength) != 0)
      return;
    Port = ntohs(lAddress.sin_port);
  }
  ~TListener()
  {
    if (Fd >= 0)
      ::close(Fd);
  }
};

QStringList Walk(TNetworkComputerEnumerator& pNetwork, QStringList* pPaths = nullptr)
{
  QStringList lNames;
  while (pNetwork.Next()) {
    lNames.append(pNetwork.GetObjectName());
    if (pPaths)
      pPaths->append(pNetwork.GetFullPath());
  }
  return lNames;
}

TEST_F(AvahiBrowse, TheNetworkRootListsTheAnnouncedComputersThenTheProbedOnesOrSaysWhyItProbesAlone)
{
  TListener lServer;
  ASSERT_NE(lServer.Port, 0);
  TNetworkComputerEnumerator::TSetup lSetup;
  lSetup.Networks = {QStringLiteral("127.0.0.1")};
  lSetup.Port = lServer.Port;
  lSetup.AvahiTimeOutMs = 60000;
  lSetup.AvahiCallTimeOutMs = 60000;

  // No Avahi service: the probe alone, and the note says why.
  {
    TNetworkComputerEnumerator lNetwork(THierarchicalEnumeratorOptions::Empty(), lSetup);
    EXPECT_EQ(Walk(lNetwork), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(lNetwork.BrowseNote().contains(QStringLiteral("no Avahi service")))
        << qPrintable(lNetwork.BrowseNote());
    EXPECT_TRUE(lNetwork.BrowseNote().contains(QStringLiteral("probing the class-C nets of this computer instead")));
  }
  // Avahi's computers first; the probed address that Avahi gave for büro.local is not
  // listed again, another one is.
  std::vector<TFakeService> lServices = Services();
  lServices.push_back({QStringLiteral("elsewhere"), QStringLiteral("elsewhere.local"), QStringLiteral("192.0.2.20")});
  StartAvahi(QStringLiteral("complete"), lServices);
  TNetworkComputerEnumerator lNetwork(THierarchicalEnumeratorOptions::Empty(), lSetup);
  QStringList lPaths;
  QStringList lExpected = ExpectedHosts();
  lExpected.append(QStringLiteral("elsewhere.local"));
  EXPECT_EQ(Walk(lNetwork, &lPaths), lExpected);
  EXPECT_EQ(lPaths.constFirst(), QStringLiteral("\\\\büro.local"));
  EXPECT_TRUE(lNetwork.BrowseNote().contains(QStringLiteral("4 computers announce _smb._tcp through Avahi")))
      << qPrintable(lNetwork.BrowseNote());
  // A computer's children are its shares.
  ASSERT_TRUE(lNetwork.Next());
  EXPECT_TRUE(Supports<TShareEnumerator>(lNetwork.GetChildHierarchicalEnumerator().get()));

  // Without the address Avahi gave, the probed one is a computer of its own.
  StopProcess(fAvahi);
  StartAvahi(QStringLiteral("complete"),
             {{QStringLiteral("elsewhere"), QStringLiteral("elsewhere.local"), QStringLiteral("192.0.2.20")}});
  TNetworkComputerEnumerator lAgain(THierarchicalEnumeratorOptions::Empty(), lSetup);
  EXPECT_EQ(Walk(lAgain), (QStringList{QStringLiteral("elsewhere.local"), QStringLiteral("127.0.0.1")}));
}

} // namespace
