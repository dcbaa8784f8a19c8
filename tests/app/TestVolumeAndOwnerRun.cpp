// The built korvalin run from outside on a folder the test makes: the reports carry the
// figures of the volume that holds it (file system, cluster size, capacity and free space,
// the drive line of the text and CSV headers, the free space of the snapshot and of the
// history row), checked against statvfs and findmnt of the same folder, and the owner of
// every file and folder, checked against the name of the user the test runs as.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <pwd.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

// What the test itself finds out about the volume of a folder.
struct TVolumeFacts
{
  qint64 Total = 0;
  qint64 Fragment = 0;
  QString MountPoint; // as findmnt names it
  QString Type;       // as findmnt names it ("ext4", "tmpfs", ...)
};

class VolumeAndOwnerRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    fTree = InHome(S("tree"));
    ASSERT_TRUE(QDir().mkpath(fTree + S("/sub/deeper")));
    for (const char* lFile : {"a.txt", "sub/b.dat", "sub/deeper/c"})
      WriteFileOf(fTree + u'/' + S(lFile), QByteArray(100, 'x'));
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  KorvalinRun::TRun RunKorvalin(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  static void WriteFileOf(const QString& pPath, const QByteArray& pData)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
    lFile.write(pData);
  }

  static QByteArray ContentOf(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  TVolumeFacts FactsOfTree() const
  {
    TVolumeFacts lFacts;
    struct statvfs lStat;
    EXPECT_EQ(::statvfs(QFile::encodeName(fTree).constData(), &lStat), 0);
    lFacts.Fragment = qint64(lStat.f_frsize != 0 ? lStat.f_frsize : lStat.f_bsize);
    lFacts.Total = qint64(lStat.f_blocks) * lFacts.Fragment;
    const TProgramRun lFind = RunProgram(S("findmnt"), {S("-n"), S("-o"), S("TARGET,FSTYPE"), S("-T"), fTree});
    EXPECT_TRUE(lFind.Succeeded()) << lFind.Errors.toStdString();
    const QStringList lParts = QString::fromUtf8(lFind.Output).trimmed().split(u' ', Qt::SkipEmptyParts);
    if (lParts.size() == 2) {
      lFacts.MountPoint = lParts[0];
      lFacts.Type = lParts[1];
    }
    return lFacts;
  }

  // The text of one element of a scan file.
  static QString XmlElement(const QByteArray& pText, const char* pName)
  {
    const QRegularExpressionMatch lMatch =
        QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(S(pName))).match(QString::fromUtf8(pText));
    return lMatch.hasMatch() ? lMatch.captured(1) : S("(missing)");
  }

  static QByteArray SqliteValue(const QString& pFile, const char* pQuery)
  {
    const TProgramRun lRun = RunProgram(S("sqlite3"), {S("-readonly"), pFile, S(pQuery)});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    return lRun.Output.trimmed();
  }

  // The CSV report as Python's csv module reads it: the owner of every row by its path.
  static QMap<QString, QString> CsvOwners(const QString& pFile)
  {
    const QString lScript = S("import csv,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
                              "owner=rows[head].index('Owner')\n"
                              "for r in rows[head+1:]:\n"
                              "  if r: print(r[0]+'\\t'+r[owner])\n");
    const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, pFile});
    EXPECT_TRUE(lPython.Succeeded()) << pFile.toStdString() << ": " << lPython.Errors.toStdString();
    QMap<QString, QString> lOwners;
    for (const QString& lRow : QString::fromUtf8(lPython.Output).split(u'\n', Qt::SkipEmptyParts))
      lOwners.insert(lRow.section(u'\t', 0, 0), lRow.section(u'\t', 1));
    return lOwners;
  }

  static QString CurrentUserName()
  {
    const struct passwd* lUser = ::getpwuid(::geteuid());
    return lUser ? QString::fromLocal8Bit(lUser->pw_name) : QString();
  }

  QTemporaryDir fHome;
  QString fTree;
};

// The free space of a volume as the test watches it while the program runs (other programs
// write to it meanwhile): the least and the most it saw, and the largest move between two
// looks in a row, which bounds how far the space may have gone between looks unseen.
class TFreeSpaceWatch
{
public:
  explicit TFreeSpaceWatch(const QString& pPath)
      : fPath(QFile::encodeName(pPath))
  {
    Look();
    fThread = std::thread([this] {
      while (!fStop.load()) {
        Look();
        // A look a millisecond: fStep stays what the volume can move in that time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~TFreeSpaceWatch() { Stop(); }
  // Ends the watch with a last look.
  void Stop()
  {
    if (!fThread.joinable())
      return;
    fStop = true;
    fThread.join();
    Look();
  }
  // Whether pSeen is a free space the volume had while the test watched.
  ::testing::AssertionResult Holds(qint64 pSeen) const
  {
    if (pSeen > 0 && pSeen >= fLeast - fStep && pSeen <= fMost + fStep)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << pSeen << " outside " << fLeast << ".." << fMost << " (moves of up to "
                                         << fStep << " between looks)";
  }

private:
  // On the watch's thread, or on the test's before and after it.
  void Look()
  {
    struct statvfs lStat;
    if (::statvfs(fPath.constData(), &lStat) != 0)
      return;
    const qint64 lFree = qint64(lStat.f_bavail) * qint64(lStat.f_frsize != 0 ? lStat.f_frsize : lStat.f_bsize);
    if (fLooks++ == 0) {
      fLeast = fMost = lFree;
    } else {
      fStep = std::max(fStep, std::abs(lFree - fLast));
      fLeast = std::min(fLeast, lFree);
      fMost = std::max(fMost, lFree);
    }
    fLast = lFree;
  }

  const QByteArray fPath;
  std::thread fThread;
  std::atomic<bool> fStop{false};
  qint64 fLooks = 0;
  qint64 fLast = 0;
  qint64 fLeast = 0;
  qint64 fMost = 0;
  qint64 fStep = 0;
};

TEST_F(VolumeAndOwnerRun, EveryReportCarriesTheVolumeOfTheScannedFolder)
{
  const QString lHistory = InHome(S("history.sqlite"));
  TFreeSpaceWatch lFreeSpace(fTree);
  const KorvalinRun::TRun lRun =
      RunKorvalin({S("/SCAN"), fTree, S("/NOGUI"), S("/NOUNITS"), S("/XML"), InHome(S("a.xml")), S("/SQLITE"),
                   InHome(S("a.sqlite")), S("/CSV"), InHome(S("a.csv")), S("/TEXT"), InHome(S("a.txt")),
                   S("-ScanHistoryDatabase"), lHistory});
  lFreeSpace.Stop();
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const TVolumeFacts lFacts = FactsOfTree();
  ASSERT_FALSE(lFacts.MountPoint.isEmpty());

  const QByteArray lXml = ContentOf(InHome(S("a.xml")));
  // The program names the file systems Windows knows its own way; the others by their type.
  const QString lFileSystem = XmlElement(lXml, "Filesystem");
  static const QSet<QString> cRenamed{S("ntfs"),  S("ntfs3"), S("fuseblk"), S("vfat"),
                                      S("msdos"), S("exfat"), S("iso9660")};
  if (cRenamed.contains(lFacts.Type))
    EXPECT_FALSE(lFileSystem.isEmpty());
  else
    EXPECT_EQ(lFileSystem, lFacts.Type.toUpper());
  EXPECT_EQ(XmlElement(lXml, "BytesPerCluster").toLongLong(), lFacts.Fragment);
  EXPECT_EQ(XmlElement(lXml, "TotalBytesOnDrive").toLongLong(), lFacts.Total);
  // The scan reads the volume's space once: every report carries that figure.
  const qint64 lFree = XmlElement(lXml, "FreeBytesOnDrive").toLongLong();
  EXPECT_TRUE(lFreeSpace.Holds(lFree));
  EXPECT_EQ(SqliteValue(InHome(S("a.sqlite")), "SELECT VALUE FROM ROOT_META_DATA WHERE REFERENCE_ID = 2 AND "
                                               "GUID = '{9B174B35-40FF-11D2-A27E-00C04FC30871}'")
                .toLongLong(),
            lFree)
      << "snapshot";
  EXPECT_EQ(SqliteValue(lHistory, "SELECT FREE_SPACE FROM SCANS").toLongLong(), lFree) << "history";

  // The header's drive line names the mount point (with its delimiter) and the capacity.
  const QString lDrive = lFacts.MountPoint == S("/") ? lFacts.MountPoint : lFacts.MountPoint + u'/';
  for (const char* lReport : {"a.csv", "a.txt"}) {
    SCOPED_TRACE(lReport);
    const QString lText = QString::fromUtf8(ContentOf(InHome(S(lReport))));
    const QRegularExpressionMatch lLine =
        QRegularExpression(S("^Drive: (.*?)\\s+Size: (\\S.*?)\\s+Used: .*Free: (\\S+)"),
                           QRegularExpression::MultilineOption)
            .match(lText);
    ASSERT_TRUE(lLine.hasMatch()) << lText.left(400).toStdString();
    EXPECT_EQ(lLine.captured(1), lDrive);
    EXPECT_NE(lLine.captured(2), S("n/a"));
    EXPECT_NE(lLine.captured(3), S("n/a"));
  }
}

// Owners come from the file system for the files and folders of the report (the "[Files]"
// row names the owners its statistics found, none without them).
TEST_F(VolumeAndOwnerRun, TheCsvAndTextReportsNameTheOwnerOfEveryFileAndFolder)
{
  const QString lUser = CurrentUserName();
  ASSERT_FALSE(lUser.isEmpty());
  const KorvalinRun::TRun lRun = RunKorvalin({S("/SCAN"), fTree, S("/NOGUI"), S("/ExportFiles"), S("/CSV"),
                                              InHome(S("a.csv")), S("/TEXT"), InHome(S("a.txt"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();

  // The CSV report as Python's csv module reads it: path and owner of every row.
  QStringList lCsvRows;
  const QMap<QString, QString> lCsvOwners = CsvOwners(InHome(S("a.csv")));
  for (auto lRow = lCsvOwners.cbegin(); lRow != lCsvOwners.cend(); ++lRow)
    lCsvRows.append(lRow.key() + u'\t' + lRow.value());

  // The text report: each cell of a row begins with a direction mark; the owner is the last.
  QStringList lTextRows;
  for (const QString& lLine : QString::fromUtf8(ContentOf(InHome(S("a.txt")))).split(u'\n')) {
    const QStringList lCells = lLine.split(QChar(0x200E), Qt::SkipEmptyParts);
    if (lLine.startsWith(QChar(0x200E)) && lCells.size() > 2)
      lTextRows.append(lCells.first().trimmed() + u'\t' + lCells.last().trimmed());
  }

  for (const auto& [lReport, lRows] : {std::pair{"CSV", &lCsvRows}, std::pair{"text", &lTextRows}}) {
    SCOPED_TRACE(lReport);
    int lChecked = 0;
    for (const QString& lRow : *lRows) {
      const QString lPath = lRow.section(u'\t', 0, 0);
      if (lPath.endsWith(S("*.*")))
        continue;
      EXPECT_EQ(lRow.section(u'\t', 1), lUser) << lPath.toStdString();
      ++lChecked;
    }
    // The root, its file and its sub-folder (the reports' default depth).
    EXPECT_GE(lChecked, 3) << lRows->join(u'\n').toStdString();
  }
}

// A scan file of a scan with owner statistics holds them: the user the test runs as owns
// every file.
TEST_F(VolumeAndOwnerRun, AScanFileWithOwnerStatisticsNamesTheOwnerOfTheFiles)
{
  const QString lUser = CurrentUserName();
  ASSERT_FALSE(lUser.isEmpty());
  const KorvalinRun::TRun lRun =
      RunKorvalin({S("-GroupUsers"), S("True"), S("/SCAN"), fTree, S("/NOGUI"), S("/XML"), InHome(S("a.xml"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const QString lXml = QString::fromUtf8(ContentOf(InHome(S("a.xml"))));
  const QRegularExpression lArray(S("<TUserSizeArray>(.*?)</TUserSizeArray>"),
                                  QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression lItem(S("<Item name=\"([^\"]*)\""));
  QSet<QString> lOwners;
  for (QRegularExpressionMatchIterator lArrays = lArray.globalMatch(lXml); lArrays.hasNext();)
    for (QRegularExpressionMatchIterator lItems = lItem.globalMatch(lArrays.next().captured(1)); lItems.hasNext();)
      lOwners.insert(lItems.next().captured(1));
  EXPECT_EQ(lOwners, QSet<QString>{lUser}) << lXml.left(2000).toStdString();
}

// A saved scan keeps the owners: the reports of a reopened scan file and of a reopened
// snapshot name the owner of every row as the report of the live scan does. Run as root, a
// sub-folder and a file belong to another user (uid 1234, a number without a name).
TEST_F(VolumeAndOwnerRun, AReopenedScanFileOrSnapshotNamesTheOwnersOfTheLiveScan)
{
  const bool lOtherOwner = ::geteuid() == 0;
  if (lOtherOwner) {
    for (const char* lItem : {"sub", "sub/b.dat"})
      ASSERT_EQ(::lchown(QFile::encodeName(fTree + u'/' + S(lItem)).constData(), 1234, 1234), 0) << lItem;
  } else {
    std::cout << "[ NOTE     ] not root: every item keeps the owner the test runs as; the rows of "
                 "another owner are not tried\n";
  }
  const KorvalinRun::TRun lScan =
      RunKorvalin({S("/SCAN"), fTree, S("/NOGUI"), S("/ExportFiles"), S("/CSV"), InHome(S("live.csv")), S("/XML"),
                   InHome(S("t.xml")), S("/SQLITE"), InHome(S("t.sqlite"))});
  ASSERT_EQ(lScan.ExitCode, 0) << lScan.Error.toStdString();
  const QMap<QString, QString> lLive = CsvOwners(InHome(S("live.csv")));
  const QString lSub = fTree + S("/sub/");
  ASSERT_TRUE(lLive.contains(lSub)) << QStringList(lLive.keys()).join(u'\n').toStdString();
  ASSERT_EQ(lLive.value(fTree + u'/'), CurrentUserName());
  ASSERT_FALSE(lLive.value(lSub).isEmpty());
  ASSERT_EQ(lLive.value(lSub) == CurrentUserName(), !lOtherOwner) << lLive.value(lSub).toStdString();

  for (const char* lSaved : {"t.xml", "t.sqlite"}) {
    SCOPED_TRACE(lSaved);
    const QString lCsv = InHome(S(lSaved) + S(".csv"));
    const KorvalinRun::TRun lOpen =
        RunKorvalin({S("/NOGUI"), S("/OPEN"), InHome(S(lSaved)), S("/ExportFiles"), S("/CSV"), lCsv});
    ASSERT_EQ(lOpen.ExitCode, 0) << lOpen.Error.toStdString();
    const QMap<QString, QString> lOpened = CsvOwners(lCsv);
    int lCompared = 0;
    for (auto lRow = lOpened.cbegin(); lRow != lOpened.cend(); ++lRow) {
      // A "[Files]" row names the owners its statistics found, which a scan file keeps
      // as totals only.
      if (lRow.key().endsWith(S("*.*")))
        continue;
      ASSERT_TRUE(lLive.contains(lRow.key())) << lRow.key().toStdString();
      EXPECT_EQ(lRow.value(), lLive.value(lRow.key())) << lRow.key().toStdString();
      ++lCompared;
    }
    // At least the scanned folder and the sub-folder of another owner.
    EXPECT_TRUE(lOpened.contains(fTree + u'/') && lOpened.contains(lSub))
        << QStringList(lOpened.keys()).join(u'\n').toStdString();
    EXPECT_GE(lCompared, 2);
  }
}

} // namespace
