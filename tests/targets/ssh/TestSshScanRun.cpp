// The built korvalin scanning "ssh:" addresses of the test peer without a window: the
// scan's report, a host key that is not known, and that a password given in the address
// reaches none of the files the run wrote nor its output.
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/ScanManifest.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/ssh/SshTestPeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SshScanRunTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FIXTURE(StartPeer(fPeer));
    fHome = EnvironmentPath("TMPDIR") + QStringLiteral("/run-%1").arg(fPeer.Port());
    ASSERT_TRUE(QDir().mkpath(fHome));
    fTree = fPeer.Folder() + QStringLiteral("/tree");
    const TGeneratedTree lBuilt =
        BuildGeneratedTree(fTree, {S("--files"), S("40"), S("--dirs"), S("5"), S("--seed"), S("5"), S("--hostile")});
    ASSERT_FIXTURE(lBuilt.Outcome());
    for (const char* lName : {"-x", "$(touch PWNED)"}) {
      QFile lFile(fTree + QLatin1Char('/') + QString::fromUtf8(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    }
    QDir(fTree).mkdir(QStringLiteral("$(touch PWNED) d"));
    ASSERT_TRUE(fPeer.GiveToAccount(fTree));
  }

  QString KnownHosts() const { return fHome + QStringLiteral("/config/korvalin/ssh/known_hosts"); }
  void TrustPeer() const
  {
    ASSERT_TRUE(QDir().mkpath(fHome + QStringLiteral("/config/korvalin/ssh")));
    QFile lFile(KnownHosts());
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(fPeer.KnownHostsLine());
  }
  QString Address(const QString& pLogin) const
  {
    return QStringLiteral("ssh://%1@127.0.0.1:%2%3").arg(pLogin).arg(fPeer.Port()).arg(fTree);
  }
  // The run's environment: its own home, and the peer's agent (SSH_AUTH_SOCK is set).
  TProgramOptions Options() const { return KorvalinRun::Options(fHome); }

  TSshTestPeer fPeer;
  QString fHome;
  QString fTree;
};

bool PwnedAnywhere(const QStringList& pFolders)
{
  for (const QString& lFolder : pFolders) {
    const TProgramRun lRun =
        RunProgram(QStringLiteral("find"), {lFolder, QStringLiteral("-name"), QStringLiteral("PWNED")});
    if (!lRun.Succeeded() || !lRun.Output.isEmpty())
      return true;
  }
  return false;
}

} // namespace

// A password in the address signs nobody in here (the agent does), and it is found in no
// file the run wrote (report, settings, history, logs) nor in its output.
TEST_F(SshScanRunTest, ScanReportsTheTreeAndKeepsThePasswordOut)
{
  TrustPeer();
  const QString lPassword = QStringLiteral("Zq8pW0rdX");
  const QString lReport = fHome + QStringLiteral("/report.csv");
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({QStringLiteral("/SCAN"), Address(TSshTestPeer::User() + QLatin1Char(':') + lPassword),
                        QStringLiteral("/NOGUI"), QStringLiteral("/CSV"), lReport},
                       Options());
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QFile lFile(lReport);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lCsv = lFile.readAll();
  const QByteArray lShown = QStringLiteral("ssh://127.0.0.1:%1%2").arg(fPeer.Port()).arg(fTree).toUtf8();
  EXPECT_TRUE(lCsv.contains("\"" + lShown + "\",")) << lCsv.toStdString();
  // Names in addresses are percent-encoded.
  EXPECT_TRUE(lCsv.contains(lShown + "/%24%28touch%20PWNED%29%20d/")) << lCsv.toStdString();
  EXPECT_FALSE(PwnedAnywhere({fPeer.Folder(), fHome}));

  const QByteArray lSecret = lPassword.toUtf8();
  EXPECT_FALSE(lRun.Output.contains(lSecret));
  EXPECT_FALSE(lRun.Error.contains(lSecret));
  int lFilesRead = 0;
  QDirIterator lWritten(fHome, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (lWritten.hasNext()) {
    const QString lPath = lWritten.next();
    QFile lWrittenFile(lPath);
    ASSERT_TRUE(lWrittenFile.open(QIODevice::ReadOnly)) << lPath.toStdString();
    EXPECT_FALSE(lWrittenFile.readAll().contains(lSecret)) << lPath.toStdString();
    ++lFilesRead;
  }
  EXPECT_GE(lFilesRead, 2) << "the report and the known hosts at least";
}

// Without a stored host key an unattended scan refuses the host, names its key and stores
// nothing.
TEST_F(SshScanRunTest, UnknownHostKeyEndsTheRunAndStoresNothing)
{
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({QStringLiteral("/SCAN"), Address(TSshTestPeer::User()), QStringLiteral("/NOGUI"),
                        QStringLiteral("/CSV"), fHome + QStringLiteral("/report.csv")},
                       Options());
  EXPECT_NE(lRun.ExitCode, 0);
  const QString lErrors = QString::fromUtf8(lRun.ErrorText());
  EXPECT_TRUE(lErrors.contains(fPeer.HostKeyFingerprint())) << lErrors.toStdString();
  EXPECT_TRUE(lErrors.contains(QStringLiteral("[127.0.0.1]:%1").arg(fPeer.Port()))) << lErrors.toStdString();
  EXPECT_FALSE(QFile::exists(KnownHosts()));
}

// A key file that needs a pass phrase, and no agent: the run ends naming that key as the
// reason of the refused sign-in, not only that nobody signed in.
TEST_F(SshScanRunTest, AnEncryptedKeyWithoutAnAgentIsNamed)
{
  TrustPeer();
  const QString lKey = fHome + S("/.ssh/id_ed25519");
  ASSERT_TRUE(QDir().mkpath(fHome + S("/.ssh")));
  const TProgramRun lKeygen = RunProgram(
      S("ssh-keygen"), {S("-q"), S("-t"), S("ed25519"), S("-N"), S("pass"), S("-C"), S("encrypted"), S("-f"), lKey});
  if (!lKeygen.Started)
    GTEST_SKIP() << "ssh-keygen is not installed (scripts/setup installs openssh-client)";
  ASSERT_TRUE(lKeygen.Succeeded()) << lKeygen.Errors.toStdString();
  TProgramOptions lOptions = Options();
  lOptions.Environment.emplace_back(QByteArray("SSH_AUTH_SOCK"), std::nullopt);
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      {S("/SCAN"), Address(TSshTestPeer::User()), S("/NOGUI"), S("/CSV"), fHome + S("/report.csv")}, lOptions);
  EXPECT_NE(lRun.ExitCode, 0);
  const QString lErrors = QString::fromUtf8(lRun.ErrorText());
  EXPECT_TRUE(lErrors.contains(S("the key \"%1\" is encrypted and no agent holds it").arg(lKey)))
      << lErrors.toStdString();
}

namespace {

// tests/peers/tcp-fault-proxy.py in front of the test peer: it cuts or stalls connections
// once a number of bytes came from the host.
class TTcpFaultProxy
{
public:
  // pFault "cut", "stall" or "none"; pFirst: the connections faulted (-1: every one).
  bool Start(int pUpstreamPort, const char* pFault, qint64 pAfter, int pFirst, std::string& pWhyNot)
  {
    if (::access("/usr/bin/python3", X_OK) != 0) {
      pWhyNot = "/usr/bin/python3 is not installed (scripts/setup installs python3)";
      return false;
    }
    QStringList lCommand = {S("/usr/bin/python3"), ProjectPath(S("tests/peers/tcp-fault-proxy.py")),
                            S("--upstream"),       S("127.0.0.1:%1").arg(pUpstreamPort),
                            S("--fault"),          S(pFault),
                            S("--after"),          QString::number(pAfter)};
    if (pFirst >= 0)
      lCommand << S("--first") << QString::number(pFirst);
    TPeerReadiness lReady;
    lReady.Printed = "tcp-fault-proxy ready\n";
    if (!fProcess.Start(lCommand, ProgramEnvironment({}), lReady, pWhyNot))
      return false;
    const QByteArray lListening = "tcp-fault-proxy listening on 127.0.0.1:";
    const QByteArray& lPrinted = fProcess.Printed();
    const qsizetype lLine = lPrinted.indexOf(lListening);
    const qsizetype lEnd = lPrinted.indexOf('\n', lLine);
    fPort =
        lLine < 0 || lEnd < 0 ? 0 : lPrinted.mid(lLine + lListening.size(), lEnd - lLine - lListening.size()).toInt();
    if (fPort <= 0)
      pWhyNot = "the proxy printed no port: " + lPrinted.toStdString();
    return fPort > 0;
  }
  int Port() const { return fPort; }

private:
  TPeerProcess fProcess;
  int fPort = 0;
};

// A scan of a tree of cFolders folders, each with files and a sub-folder with files, through
// the proxy.
class SshConnectionFaultTest : public SshScanRunTest
{
protected:
  static constexpr int cFolders = 60;

  void SetUp() override
  {
    SshScanRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    fBig = fPeer.Folder() + S("/big");
    const QByteArray lContent(100, 'x');
    for (int i = 0; i < cFolders; ++i) {
      const QString lFolder = fBig + S("/d%1").arg(i, 2, 10, QLatin1Char('0'));
      ASSERT_TRUE(QDir().mkpath(lFolder + S("/sub")));
      for (int j = 0; j < 8; ++j)
        WriteFileOf(lFolder + S("/file-with-a-longer-name-%1.txt").arg(j), lContent.left(10 + j));
      for (int j = 0; j < 4; ++j)
        WriteFileOf(lFolder + S("/sub/inner-%1.dat").arg(j), lContent.left(20 + j));
    }
    ASSERT_TRUE(fPeer.GiveToAccount(fBig));
    TrustPeer();
  }
  static void WriteFileOf(const QString& pPath, const QByteArray& pContent)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(pContent), pContent.size());
  }
  QString ShownRoot(int pPort) const { return S("ssh://127.0.0.1:%1%2").arg(pPort).arg(fBig); }

  // A scan of the big tree through pProxy with a short command time-out, recorded in the
  // scan history pHistory.
  KorvalinRun::TRun Scan(const TTcpFaultProxy& pProxy, const QString& pReport, const QString& pHistory) const
  {
    const QString lAddress = S("ssh://%1@127.0.0.1:%2%3").arg(TSshTestPeer::User()).arg(pProxy.Port()).arg(fBig);
    return KorvalinRun::Run({S("/SCAN"), lAddress, S("/NOGUI"), S("/NOUNITS"), S("-SSHTimeOut"), S("3000"), S("/CSV"),
                             pReport, S("-ScanHistoryDatabase"), pHistory},
                            Options());
  }
  // The answer of pQuery on the database pFile, a line a row.
  static QByteArray Sqlite(const QString& pFile, const char* pQuery)
  {
    const TProgramRun lRun = RunProgram(S("sqlite3"), {S("-readonly"), pFile, S(pQuery)});
    EXPECT_TRUE(lRun.Succeeded()) << pQuery << ": " << lRun.Errors.toStdString();
    return lRun.Output.trimmed();
  }
  // The folders the history pHistory names as unread by its one scan, each as a run
  // without a window names it: "path: error".
  static QSet<QString> UnreadInHistory(const QString& pHistory)
  {
    EXPECT_EQ(Sqlite(pHistory, "SELECT COUNT(*) FROM SCANS"), QByteArray("1"));
    QSet<QString> lFolders;
    for (const QByteArray& lRow :
         Sqlite(pHistory, "SELECT u.PATH || ': ' || u.ERROR FROM UNREAD_FOLDERS u JOIN SCANS s ON s.ID = u.SCAN_ID")
             .split('\n'))
      if (!lRow.isEmpty())
        lFolders.insert(QString::fromUtf8(lRow));
    return lFolders;
  }
  // The known host is the proxy's address: the peer's key under the proxy's port.
  void TrustProxy(int pPort) const
  {
    QByteArray lLine = fPeer.KnownHostsLine();
    lLine.replace(QByteArray("[127.0.0.1]:") + QByteArray::number(fPeer.Port()),
                  QByteArray("[127.0.0.1]:") + QByteArray::number(pPort));
    QFile lFile(KnownHosts());
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(lLine);
  }

  // The root row of the CSV report: files, folders.
  static std::pair<qint64, qint64> CsvRootTotals(const QString& pFile, const QString& pRoot)
  {
    const QString lScript = S("import csv,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(r for r in rows if r and r[0]=='Path')\n"
                              "row=next(r for r in rows if r and r[0].rstrip('/')==sys.argv[2])\n"
                              "print(row[head.index('Files')],row[head.index('Folders')])\n");
    const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, pFile, pRoot});
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    const QList<QByteArray> lParts = lPython.Output.trimmed().split(' ');
    if (lParts.size() != 2)
      return {-1, -1};
    return {lParts[0].toLongLong(), lParts[1].toLongLong()};
  }

  QString fBig;
};

struct TConnectionFault
{
  const char* Kind;
  qint64 After;
};

} // namespace

// Every connection cut or stalled after a number of bytes (the one reconnect too): the run
// fails, names every folder it could not read on standard error, its totals are those of
// the folders it read, and the scan history records the scan as incomplete, naming the same
// folders with the same errors.
TEST_F(SshConnectionFaultTest, LostConnectionNamesEveryUnreadFolderAndFailsTheRun)
{
  const TConnectionFault cFaults[] = {{"cut", 12000}, {"cut", 30000}, {"cut", 60000}, {"stall", 30000}};
  for (const TConnectionFault& lFault : cFaults) {
    SCOPED_TRACE(std::string(lFault.Kind) + " after " + std::to_string(lFault.After));
    TTcpFaultProxy lProxy;
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(fPeer.Port(), lFault.Kind, lFault.After, -1, lWhyNot)) << lWhyNot;
    TrustProxy(lProxy.Port());
    const QString lReport = fHome + S("/%1-%2.csv").arg(S(lFault.Kind)).arg(lFault.After);
    const QString lHistory = fHome + S("/%1-%2.sqlite").arg(S(lFault.Kind)).arg(lFault.After);
    const KorvalinRun::TRun lRun = Scan(lProxy, lReport, lHistory);
    const QString lErrors = QString::fromUtf8(lRun.ErrorText());
    EXPECT_NE(lRun.ExitCode, 0) << lErrors.toStdString();

    // The folders named on standard error, relative to the root ("d07", "d07/sub").
    const QString lPrefix = ShownRoot(lProxy.Port()) + u'/';
    QSet<QString> lFailed;
    QSet<QString> lNamed; // the lines as written, without their line end ("\r\n")
    for (const QString& lLine : lErrors.split(u'\n')) {
      if (!lLine.startsWith(lPrefix))
        continue;
      const qsizetype lColon = lLine.indexOf(S(": "), lPrefix.size());
      ASSERT_GT(lColon, 0) << lLine.toStdString();
      lNamed.insert(lLine.endsWith(u'\r') ? lLine.chopped(1) : lLine);
      QString lFolder = lLine.mid(lPrefix.size(), lColon - lPrefix.size());
      if (lFolder.endsWith(u'/'))
        lFolder.chop(1);
      EXPECT_TRUE(QFileInfo(fBig + u'/' + lFolder).isDir()) << lLine.toStdString();
      lFailed.insert(lFolder);
    }
    EXPECT_FALSE(lFailed.isEmpty()) << lErrors.toStdString();
    EXPECT_FALSE(lFailed.contains(QString())) << "the root was read before the fault";

    // What the folders that were read hold: a folder is read when neither it nor a folder
    // above it failed; a failed folder still counts as a folder of its parent.
    qint64 lFiles = 0;
    qint64 lFolders = 0;
    for (int i = 0; i < cFolders; ++i) {
      const QString lName = S("d%1").arg(i, 2, 10, QLatin1Char('0'));
      ++lFolders;
      if (lFailed.contains(lName))
        continue;
      lFiles += 8;
      ++lFolders;
      if (!lFailed.contains(lName + S("/sub")))
        lFiles += 4;
    }
    const std::pair<qint64, qint64> lTotals = CsvRootTotals(lReport, ShownRoot(lProxy.Port()));
    EXPECT_EQ(lTotals.first, lFiles) << lErrors.toStdString();
    EXPECT_EQ(lTotals.second, lFolders) << lErrors.toStdString();
    EXPECT_EQ(UnreadInHistory(lHistory), lNamed) << lErrors.toStdString();
  }
}

// One cut connection: the listings it took along are sent again on the connection opened
// once more, the run reads the whole tree, and the history records a complete scan.
TEST_F(SshConnectionFaultTest, OneCutIsRecoveredByOneReconnect)
{
  for (const qint64 lAfter : {qint64(12000), qint64(60000)}) {
    SCOPED_TRACE("cut after " + std::to_string(lAfter));
    TTcpFaultProxy lProxy;
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(fPeer.Port(), "cut", lAfter, 1, lWhyNot)) << lWhyNot;
    TrustProxy(lProxy.Port());
    const QString lReport = fHome + S("/once-%1.csv").arg(lAfter);
    const QString lHistory = fHome + S("/once-%1.sqlite").arg(lAfter);
    const KorvalinRun::TRun lRun = Scan(lProxy, lReport, lHistory);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(fBig);
    const std::pair<qint64, qint64> lTotals = CsvRootTotals(lReport, ShownRoot(lProxy.Port()));
    EXPECT_EQ(lTotals.first, lExpected.Files) << lRun.ErrorText().toStdString();
    EXPECT_EQ(lTotals.second, lExpected.Folders) << lRun.ErrorText().toStdString();
    EXPECT_EQ(UnreadInHistory(lHistory), QSet<QString>()) << lRun.ErrorText().toStdString();
  }
}

namespace {

// A tree whose names are no text: a folder of bytes that are not UTF-8 holding a file, and a
// file named with control characters (an escape sequence).
class SshNamesScanTest : public SshScanRunTest
{
protected:
  void SetUp() override
  {
    SshScanRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    fNames = fPeer.Folder() + S("/names");
    const QByteArray lRoot = EncodeFileName(fNames);
    ASSERT_TRUE(MakeHostileTree(lRoot));
    WriteBytes(lRoot + "/ctl\x01\x1b[31m", "control");
    ASSERT_TRUE(fPeer.GiveToAccount(fNames));
    TrustPeer();
  }
  static void WriteBytes(const QByteArray& pPath, const QByteArray& pContent)
  {
    const int lFile = ::open(pPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ASSERT_GE(lFile, 0) << pPath.toStdString();
    EXPECT_EQ(::write(lFile, pContent.constData(), size_t(pContent.size())), pContent.size());
    ::close(lFile);
  }

  QString fNames;
};

} // namespace

// The ssh scan's scan file, report and snapshot name every folder and file, with its size
// and counts, as a local scan of the same tree does: a folder whose name is no UTF-8 (its
// bytes in the address, "%80"), names with wildcards, a line break, quotes and control
// characters, a name of 255 bytes, an empty and a sparse file.
TEST_F(SshNamesScanTest, NamesAreWrittenAsALocalScanWritesThem)
{
  const QString lSshRoot = S("ssh://127.0.0.1:%1%2").arg(fPeer.Port()).arg(fNames);
  const QString lSshAddress = S("ssh://%1@127.0.0.1:%2%3").arg(TSshTestPeer::User()).arg(fPeer.Port()).arg(fNames);
  const auto lScan = [&](const QString& pWhat, const QString& pRoot, const QString& pName) {
    const KorvalinRun::TRun lRun = KorvalinRun::Run(
        {S("/SCAN"), pWhat, S("/NOGUI"), S("/NOUNITS"), S("/EXPAND"), S("/XML"), fHome + u'/' + pName + S(".xml"),
         S("/CSV"), fHome + u'/' + pName + S(".csv"), S("/SQLITE"), fHome + u'/' + pName + S(".sqlite")},
        Options());
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    return ScanManifest(fHome + u'/' + pName + S(".xml"), fHome + u'/' + pName + S(".csv"),
                        fHome + u'/' + pName + S(".sqlite"), pRoot);
  };
  const QStringList lSshNames = lScan(lSshAddress, lSshRoot, S("ssh"));
  const QStringList lLocalNames = lScan(fNames, fNames, S("local"));
  // The folder of bytes that are no UTF-8 and the file with control characters are there.
  const QString lBytesFolder = S("xml-folder ") + QString::fromLatin1(QByteArray("dirs/\x80\x81\x82").toHex()) +
                               S(" name 808182 size 6 files 1 folders 0");
  EXPECT_TRUE(lLocalNames.contains(lBytesFolder)) << lLocalNames.join(u'\n').toStdString();
  const QByteArray lControlName("ctl\xee\x80\x80"
                                "0001\xee\x80\x80"
                                "001B[31m");
  EXPECT_TRUE(lLocalNames.contains(S("xml-file ") + QString::fromLatin1(lControlName.toHex()) + S(" size 7")))
      << lLocalNames.join(u'\n').toStdString();
  EXPECT_EQ(lSshNames.join(u'\n').toStdString(), lLocalNames.join(u'\n').toStdString());
}

namespace {

// A tree of two owners: run as root, the folder "sub" and the file "a.txt" belong to
// 65534 (the peer's account), the rest to root; else every item is the test's own.
class SshOwnersScanTest : public SshScanRunTest
{
protected:
  void SetUp() override
  {
    SshScanRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    fOwned = fPeer.Folder() + S("/owned");
    ASSERT_TRUE(QDir().mkpath(fOwned + S("/sub/deeper")));
    for (const char* lFile : {"a.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"}) {
      QFile lOut(fOwned + u'/' + S(lFile));
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(QByteArray(int(std::strlen(lFile)) * 100, 'x'));
    }
    fTwoOwners = ::geteuid() == 0;
    if (fTwoOwners) {
      for (const char* lItem : {"sub", "sub/deeper/d.txt", "a.txt"})
        ASSERT_EQ(::lchown(QFile::encodeName(fOwned + u'/' + S(lItem)).constData(), 65534, 65534), 0) << lItem;
    } else {
      std::cout << "[ NOTE     ] not root: every item keeps the owner the test runs as; items of "
                   "another owner are not tried\n";
    }
    TrustPeer();
  }

  // The owners a scan wrote, one sorted line per row: "csv REL OWNER" of the report's rows
  // below pRoot, "sql-folder REL OWNER", "sql-file REL OWNER" of the snapshot's and
  // "xml-owner REL ATTRIBUTES" of each owner in the scan file's owner statistics.
  static QStringList Owners(const QString& pXml, const QString& pCsv, const QString& pSqlite, const QString& pRoot)
  {
    const QString lScript = S("import csv,sys,sqlite3,urllib.parse\n"
                              "import xml.etree.ElementTree as ET\n"
                              "xml,rep,snap,root=sys.argv[1:5]\n"
                              "def rel(p):\n"
                              "  assert p.startswith(root),(p,root)\n"
                              "  return urllib.parse.unquote(p[len(root):].strip('/')) or '.'\n"
                              "out=[]\n"
                              "doc=ET.parse(xml).getroot()\n"
                              "up={c:p for p in doc.iter() for c in p}\n"
                              "for a in doc.iter('TUserSizeArray'):\n"
                              "  f=up[a]\n"
                              "  while f.tag!='Folder': f=up[f]\n"
                              "  for i in a.iter('Item'):\n"
                              "    out.append('xml-owner %s %s'%(rel(f.get('fullpath')),' '.join('%s=%s'%kv "
                              "for kv in sorted(i.attrib.items()))))\n"
                              "rows=list(csv.reader(open(rep,encoding='utf-8-sig',newline='')))\n"
                              "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
                              "col=rows[head].index('Owner')\n"
                              "for r in rows[head+1:]:\n"
                              "  if r and r[0].startswith(root):\n"
                              "    out.append('csv %s %s'%(rel(r[0]),r[col]))\n"
                              "db=sqlite3.connect('file:%s?mode=ro'%snap,uri=True)\n"
                              "for p,o in db.execute('SELECT FULL_PATH,OWNER FROM FOLDERS'):\n"
                              "  out.append('sql-folder %s %s'%(rel(p),o))\n"
                              "for p,n,o in db.execute('SELECT d.FULL_PATH,f.FILE_NAME,f.OWNER FROM FILES f JOIN "
                              "FOLDERS d ON d.FO_ID=f.PARENT_ID'):\n"
                              "  out.append('sql-file %s/%s %s'%(rel(p),n,o))\n"
                              "print('\\n'.join(sorted(out)))\n");
    const TProgramRun lPython = RunProgram(S("/usr/bin/python3"), {S("-c"), lScript, pXml, pCsv, pSqlite, pRoot});
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    return QString::fromUtf8(lPython.Output).split(u'\n', Qt::SkipEmptyParts);
  }

  QString fOwned;
  bool fTwoOwners = false;
};

} // namespace

// The ssh scan's report, snapshot and scan file name the owner of every folder and file as a local
// scan of the same tree does.
TEST_F(SshOwnersScanTest, OwnersAreWrittenAsALocalScanWritesThem)
{
  const QString lSshRoot = S("ssh://127.0.0.1:%1%2").arg(fPeer.Port()).arg(fOwned);
  const QString lSshAddress = S("ssh://%1@127.0.0.1:%2%3").arg(TSshTestPeer::User()).arg(fPeer.Port()).arg(fOwned);
  const auto lScan = [&](const QString& pWhat, const QString& pRoot, const QString& pName) {
    const QString lCsv = fHome + u'/' + pName + S(".csv");
    const QString lSqlite = fHome + u'/' + pName + S(".sqlite");
    const QString lXml = fHome + u'/' + pName + S(".xml");
    const KorvalinRun::TRun lRun =
        KorvalinRun::Run({S("-GroupUsers"), S("True"), S("/SCAN"), pWhat, S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"),
                          S("/CSV"), lCsv, S("/SQLITE"), lSqlite, S("/XML"), lXml},
                         Options());
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    return Owners(lXml, lCsv, lSqlite, pRoot);
  };
  const QStringList lSsh = lScan(lSshAddress, lSshRoot, S("ssh"));
  const QStringList lLocal = lScan(fOwned, fOwned, S("local"));
  // The local scan names every owner, and, run as root, both.
  EXPECT_FALSE(lLocal.isEmpty());
  for (const QString& lLine : lLocal) {
    if (lLine.section(u' ', 1, 1) != S("*.*")) {
      EXPECT_FALSE(lLine.section(u' ', 2).isEmpty()) << lLine.toStdString();
    }
  }
  if (fTwoOwners) {
    EXPECT_TRUE(lLocal.contains(S("sql-file ./b.txt root"))) << lLocal.join(u'\n').toStdString();
    EXPECT_FALSE(lLocal.contains(S("sql-file ./a.txt root"))) << lLocal.join(u'\n').toStdString();
    EXPECT_FALSE(lLocal.filter(S("xml-owner sub/deeper ")).isEmpty()) << lLocal.join(u'\n').toStdString();
  }
  EXPECT_EQ(lSsh.join(u'\n').toStdString(), lLocal.join(u'\n').toStdString());
}
