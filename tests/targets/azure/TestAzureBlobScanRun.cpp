// The built korvalin scanning a container of azurite without a window, the endpoint setting
// given as a switch: the report's totals against what the test uploaded, the key given
// encrypted on the command line found in no file the run wrote (report, settings, debug
// log) nor in its output, and a wrong key ending the run with the sign-in error.
#include "core/crypto/Qiv.CryptProvider.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/ScanManifest.h"
#include "tests/targets/azure/AzureBlobTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

namespace {

class AzureBlobScanRun : public AzureBlobPeerTest
{
protected:
  void SetUp() override
  {
    AzureBlobPeerTest::SetUp();
    if (IsSkipped())
      return;
    ASSERT_TRUE(fHome.isValid());
  }
  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }
  KorvalinRun::TRun Run(const QString& pContainer, const QStringList& pLogin, const QString& pCsv,
                        const QString& pLog) const
  {
    return KorvalinRun::Run(QStringList{S("/SCAN"), S("azureblob://devstoreaccount1@") + pContainer + u'/', S("/NOGUI"),
                                        S("/NOUNITS"), S("/CSV"), pCsv, S("-AzureBlobEndpoint"), fPeer.Endpoint(),
                                        S("-DEBUGLOG"), pLog} +
                                pLogin,
                            KorvalinRun::Options(fHome.path()));
  }
  // Every file the run wrote below its home holds no pSecret.
  void ExpectSecretNowhere(const KorvalinRun::TRun& pRun, const QByteArray& pSecret) const
  {
    KorvalinRun::ExpectSecretNowhere(pRun, fHome.path(), pSecret);
  }

  QTemporaryDir fHome;
};

QString EncryptedKey()
{
  QString lText;
  Make<TCryptProvider>()->Encrypt(TAzuriteTestPeer::Key(), QString::fromLatin1(cDefaultCommandLinePassPhrase), lText);
  return lText;
}

} // namespace

TEST_F(AzureBlobScanRun, TheReportHoldsTheSizesAndCountsOfTheUploadedTree)
{
  // 3,000 blobs in nested prefixes, put by four clients at once.
  constexpr int cBlobs = 3000;
  const auto lNameOf = [](int i) {
    return i % 7 == 0 ? QStringLiteral("top %1.bin").arg(i)
                      : QStringLiteral("d%1/e%2/f %3.bin").arg(i % 10).arg((i / 10) % 6).arg(i);
  };
  const auto lSizeOf = [](int i) { return (i * 37) % 1000 + 1; };
  {
    TCloudResponseInfo lResponse;
    TAzureBlobService(Account()).CreateContainer(S("c3k"), lResponse);
    ASSERT_EQ(lResponse.StatusCode, 201);
  }
  std::atomic<int> lFailed{0};
  std::vector<std::thread> lUploaders;
  for (int lPart = 0; lPart < 4; ++lPart)
    lUploaders.emplace_back([&, lPart] {
      const TAzureBlobService lClient(Account());
      for (int i = lPart; i < cBlobs; i += 4) {
        TCloudResponseInfo lResponse;
        lClient.PutBlockBlob(S("c3k"), lNameOf(i), QByteArray(lSizeOf(i), 'x'), lResponse);
        if (lResponse.StatusCode != 201)
          ++lFailed;
      }
    });
  for (std::thread& lUploader : lUploaders)
    lUploader.join();
  ASSERT_EQ(lFailed.load(), 0);
  qint64 lTotal = 0;
  QSet<QString> lFolders;
  for (int i = 0; i < cBlobs; ++i) {
    lTotal += lSizeOf(i);
    const QStringList lParts = lNameOf(i).split(u'/');
    QString lPrefix;
    for (qsizetype p = 0; p + 1 < lParts.size(); ++p)
      lFolders.insert(lPrefix += lParts[p] + u'/');
  }
  ASSERT_EQ(BlobsOf(S("c3k")).size(), cBlobs);

  const QString lCsv = InHome(S("r.csv"));
  const KorvalinRun::TRun lRun =
      Run(S("c3k"), {S("-USERNAME"), TAzuriteTestPeer::Account(), S("-ENCRYPTEDPASSWORD"), EncryptedKey()}, lCsv,
          InHome(S("debug.txt")));
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QFile lFile(lCsv);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lReport = lFile.readAll();
  EXPECT_TRUE(lReport.contains(QStringLiteral("\"azureblob://c3k/\",%1,").arg(lTotal).toUtf8()))
      << lReport.toStdString();
  EXPECT_TRUE(lReport.contains(QStringLiteral(",%1,%2,").arg(cBlobs).arg(lFolders.size()).toUtf8()))
      << lFolders.size() << " folders\n"
      << lReport.toStdString();
  ExpectSecretNowhere(lRun, TAzuriteTestPeer::Key().toUtf8());
  QFile lLog(InHome(S("debug.txt")));
  ASSERT_TRUE(lLog.open(QIODevice::ReadOnly));
  const QByteArray lLogText = lLog.readAll();
  EXPECT_TRUE(lLogText.contains("HTTP > GET")) << "the requests are in the debug log";
  EXPECT_FALSE(lLogText.contains(TAzuriteTestPeer::Key().toUtf8()));
}

TEST_F(AzureBlobScanRun, AWrongKeyEndsTheRunWithTheSignInError)
{
  MakeContainer(S("wrongkey"), {{S("a.txt"), "a"}});
  QByteArray lOtherKey = QByteArray::fromBase64(TAzuriteTestPeer::Key().toLatin1());
  lOtherKey[5] = char(lOtherKey[5] ^ 0x40);
  const QString lWrong = QString::fromLatin1(lOtherKey.toBase64());
  const QString lCsv = InHome(S("r.csv"));
  const KorvalinRun::TRun lRun =
      Run(S("wrongkey"), {S("-USERNAME"), TAzuriteTestPeer::Account(), S("-PASSWORD"), lWrong}, lCsv,
          InHome(S("debug.txt")));
  // ERROR_NOT_AUTHENTICATED by the table of exit codes.
  EXPECT_EQ(lRun.ExitCode, 102) << lRun.ErrorText().toStdString();
  EXPECT_TRUE(QString::fromUtf8(lRun.ErrorText())
                  .contains(S("The connection to the chosen container could not be established")))
      << lRun.ErrorText().toStdString();
  ExpectSecretNowhere(lRun, lWrong.toUtf8());
}

// Answers to the container check at sign-in that the listing reader refuses: each ends the
// run with its code and names the error (the run's time-out is only a guard against a run
// that would not end).
TEST_F(AzureBlobScanRun, AnUnreadableAnswerAtSignInEndsTheRunWithItsCode)
{
  MakeContainer(S("hostile"), {{S("a.txt"), "a"}});
  struct TCase
  {
    const char* Name;
    TFaultProxy::TKind Fault;
    uint32_t Code;
    QString Text;
  };
  const TCase cCases[] = {
      {"entities expanding to each other", TFaultProxy::TKind::EntityBomb, ERROR_INVALID_DATA,
       S("The blob service gave an answer that cannot be read")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TFaultProxy lProxy;
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(fPeer.Port(), {lCase.Fault, -1, S("comp=list"), 1}, lWhyNot)) << lWhyNot;
    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    lOptions.Timeout = std::chrono::seconds(60);
    const KorvalinRun::TRun lRun = KorvalinRun::Run(
        {S("/SCAN"), S("azureblob://devstoreaccount1@hostile/"), S("/NOGUI"), S("/NOUNITS"), S("/CSV"),
         InHome(S("hostile.csv")), S("-AzureBlobEndpoint"), lProxy.Endpoint() + u'/' + TAzuriteTestPeer::Account(),
         S("-USERNAME"), TAzuriteTestPeer::Account(), S("-PASSWORD"), TAzuriteTestPeer::Key()},
        lOptions);
    // A code below 126 is its own exit code.
    EXPECT_EQ(lRun.ExitCode, int(lCase.Code)) << lRun.ErrorText().toStdString();
    EXPECT_TRUE(QString::fromUtf8(lRun.ErrorText()).contains(lCase.Text)) << lRun.ErrorText().toStdString();
    EXPECT_GE(lProxy.Counts().Faulted, 1);
  }
}

// Blobs whose names hold an empty segment ("/leading-slash.txt", "dbl//slash.txt") are
// files of the folder their other segments give, with their sizes, in the report and in
// the snapshot's FILES table; no folder has an empty name.
TEST_F(AzureBlobScanRun, BlobsNamedWithEmptySegmentsAreFilesOfTheirFolders)
{
  const QMap<QString, QByteArray> lBlobs{{S("/leading-slash.txt"), QByteArray(17, 'l')},
                                         {S("dbl//slash.txt"), QByteArray(29, 's')},
                                         {S("dbl/plain.txt"), "plain"}};
  MakeContainer(S("emptyseg"), lBlobs);
  // The service keeps the names as they were put.
  ASSERT_EQ(BlobsOf(S("emptyseg")).keys(), lBlobs.keys());
  const QString lCsv = InHome(S("emptyseg.csv"));
  const QString lSnapshot = InHome(S("emptyseg.sqlite"));
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SCAN"), S("azureblob://devstoreaccount1@emptyseg/"), S("/NOGUI"), S("/NOUNITS"), S("/CSV"),
                        lCsv, S("/SQLITE"), lSnapshot, S("-AzureBlobEndpoint"), fPeer.Endpoint(), S("-USERNAME"),
                        TAzuriteTestPeer::Account(), S("-PASSWORD"), TAzuriteTestPeer::Key()},
                       KorvalinRun::Options(fHome.path()));
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QFile lFile(lCsv);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lReport = lFile.readAll();
  // The top: 51 bytes in 3 files and 1 folder.
  EXPECT_TRUE(lReport.contains("\"azureblob://emptyseg/\",51,")) << lReport.toStdString();
  EXPECT_TRUE(lReport.contains(",3,1,")) << lReport.toStdString();
  EXPECT_FALSE(lReport.contains("//\"")) << lReport.toStdString();
  const TProgramRun lFiles =
      RunProgram(S("sqlite3"), {S("-readonly"), lSnapshot,
                                S("SELECT f.FILE_NAME || ' ' || f.REAL_SIZE || ' ' || d.FOLDER_NAME FROM FILES f "
                                  "JOIN FOLDERS d ON d.FO_ID = f.PARENT_ID ORDER BY 1")});
  ASSERT_TRUE(lFiles.Succeeded()) << lFiles.Errors.toStdString();
  const QStringList lRows = QString::fromUtf8(lFiles.Output).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lRows.size(), 3) << lFiles.Output.toStdString();
  EXPECT_TRUE(lRows[0].startsWith(S("leading-slash.txt 17 ")) && !lRows[0].endsWith(S(" dbl")))
      << lFiles.Output.toStdString();
  EXPECT_EQ(lRows[1], S("plain.txt 5 dbl"));
  EXPECT_EQ(lRows[2], S("slash.txt 29 dbl"));
  const TProgramRun lEmpty =
      RunProgram(S("sqlite3"), {S("-readonly"), lSnapshot, S("SELECT count(*) FROM FOLDERS WHERE FOLDER_NAME = ''")});
  ASSERT_TRUE(lEmpty.Succeeded()) << lEmpty.Errors.toStdString();
  EXPECT_EQ(lEmpty.Output.trimmed(), "0");
}

// The hostile tree put as blobs is written as a local scan of the tree writes it: the same
// names, sizes and counts in the scan file, the report and the snapshot.
TEST_F(AzureBlobScanRun, AHostileTreeOfBlobsIsWrittenAsALocalScanWritesIt)
{
  // What the Blob service cannot hold, left out of the tree scanned locally too.
  struct TCannotHold
  {
    QByteArray Path;
    const char* Reason;
  };
  const QList<TCannotHold> cCannotHold{
      {"dirs/\x80\x81\x82/inner.txt", "a blob's name is Unicode text: bytes that are no UTF-8 are no name"},
  };
  // The scan file's largest files are ranked by the space a file takes on its storage: on
  // the disk an empty file and a sparse one take none and are not ranked, a blob takes its
  // size.
  const QList<TManifestException> cExceptions{
      {"xml-file", "empty.txt", "no space on the disk, its size as a blob"},
      {"xml-file", "sparse.bin", "no space on the disk, its size as a blob"},
  };
  QList<QByteArray> lLeftOut;
  for (const TCannotHold& lFile : cCannotHold)
    lLeftOut << lFile.Path;
  QMap<QString, QByteArray> lBlobs;
  for (const THostileFile& lFile : HostileTreeFiles())
    if (!lLeftOut.contains(lFile.Path))
      lBlobs.insert(QString::fromUtf8(lFile.Path), HostileFileContent(lFile));
  MakeContainer(S("hostiletree"), lBlobs);
  ASSERT_EQ(BlobsOf(S("hostiletree")).keys(), lBlobs.keys()) << "the service keeps the names as they were put";
  const QString lTree = InHome(S("tree"));
  ASSERT_TRUE(MakeHostileTree(EncodeFileName(lTree), lLeftOut));

  const auto lScan = [&](const QStringList& pWhat, const QString& pRoot, const QString& pName) {
    const KorvalinRun::TRun lRun = KorvalinRun::Run(
        pWhat + QStringList{S("/NOGUI"), S("/NOUNITS"), S("/EXPAND"), S("/XML"), InHome(pName + S(".xml")), S("/CSV"),
                            InHome(pName + S(".csv")), S("/SQLITE"), InHome(pName + S(".sqlite"))},
        KorvalinRun::Options(fHome.path()));
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    return ScanManifest(InHome(pName + S(".xml")), InHome(pName + S(".csv")), InHome(pName + S(".sqlite")), pRoot);
  };
  const QStringList lLocal = lScan({S("/SCAN"), lTree}, lTree, S("local"));
  const QStringList lBlob =
      lScan({S("/SCAN"), S("azureblob://devstoreaccount1@hostiletree/"), S("-AzureBlobEndpoint"), fPeer.Endpoint(),
             S("-USERNAME"), TAzuriteTestPeer::Account(), S("-PASSWORD"), TAzuriteTestPeer::Key()},
            S("azureblob://hostiletree"), S("blob"));
  // The file named with a line break and the one with wildcards in its folder are there.
  EXPECT_TRUE(
      lLocal.contains(S("sql-file ") + QString::fromLatin1(QByteArray("line\nbreak.txt").toHex()) + S(" size 11")))
      << lLocal.join(u'\n').toStdString();
  EXPECT_TRUE(
      lLocal.contains(S("sql-file ") + QString::fromLatin1(QByteArray("star*q?/inner.txt").toHex()) + S(" size 117")))
      << lLocal.join(u'\n').toStdString();
  EXPECT_EQ(ManifestWithout(lBlob, cExceptions).join(u'\n').toStdString(),
            ManifestWithout(lLocal, cExceptions).join(u'\n').toStdString());
}
