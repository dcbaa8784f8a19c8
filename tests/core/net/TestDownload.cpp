// Downloads into files from the scripted peer behind TLS (THttpTestServer), its
// certificate made by openssl for the test and trusted through the CA file of the net
// settings: a large download reports its progress and ends with no report after its
// progress dialog cancels, also when the peer stalls right after; an error status and a
// stalled peer raise their coded errors with their texts; a download that does not
// complete leaves no file behind.
#include "core/net/Qiv.Net.Download.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/threading/Qiv.Progress.h"
#include "tests/core/net/HttpTestServer.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// The progress control of a download: counts its reports and cancels, as the button of a
// dialog pressed while a report is shown, in the first report from the CancelAfterReports-th
// on that has seen CancelAtKB kilobytes (CancelAtKB 0: never).
class TCountingProgress : public TDummyProgressControl
{
public:
  void StepIt(int32_t pDelta, const QString& pLine1, const QString& pLine2) override
  {
    TDummyProgressControl::StepIt(pDelta, pLine1, pLine2);
    if (IsCancelled()) {
      ++ReportsAfterCancel;
      return;
    }
    ++Reports;
    if (CancelAtKB > 0 && Reports >= CancelAfterReports && Position() >= CancelAtKB) {
      CancelledAt = std::chrono::steady_clock::now();
      Cancel();
    }
  }

  int64_t CancelAtKB = 0;
  int CancelAfterReports = 1;
  int Reports = 0;            // up to and with the one that cancelled
  int ReportsAfterCancel = 0; // none when the cancel ended the transfer at once
  std::chrono::steady_clock::time_point CancelledAt;
};

Ref<TCountingProgress> gProgress;

Ref<IQivProgressControl> CreateCountingProgress(QObject*, TProgressDialogOptions, uint32_t, const QString&)
{
  return gProgress;
}

class DownloadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!QFile::exists(THttpTestServer::cPython))
      GTEST_SKIP() << "no /usr/bin/python3 (package python3)";
    ASSERT_TRUE(fFolder.isValid());
    const QString lCertificates = fFolder.filePath(QStringLiteral("tls"));
    ASSERT_TRUE(QDir().mkpath(lCertificates));
    ASSERT_FIXTURE(MakeLoopbackCertificate(lCertificates));
    fServer = std::make_unique<THttpTestServer>(lCertificates + QStringLiteral("/cert.pem"),
                                                lCertificates + QStringLiteral("/key.pem"));
    ASSERT_GT(fServer->Port(), 0);
    auto lSettings = std::make_shared<TNetSettings>();
    lSettings->CAFile = lCertificates + QStringLiteral("/cert.pem");
    lSettings->StallTimeoutMs = 1000;
    TNetSettings::SetCurrent(lSettings);
    fTargets = fFolder.filePath(QStringLiteral("targets"));
    ASSERT_TRUE(QDir().mkpath(fTargets));
    gProgress = Make<TCountingProgress>();
    RegisterProgressDialogCreator(&CreateCountingProgress, nullptr);
  }
  void TearDown() override
  {
    RegisterProgressDialogCreator(nullptr, nullptr);
    gProgress = nullptr;
    TNetSettings::SetCurrent(nullptr);
  }

  QString Url(const QString& pPath) const { return fServer->Url(QStringLiteral("https"), pPath); }
  QStringList TargetFolderEntries() const
  {
    return QDir(fTargets).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  QTemporaryDir fFolder;
  QString fTargets; // the folder the downloads write into, and nothing else
  std::unique_ptr<THttpTestServer> fServer;
};

} // namespace

TEST_F(DownloadTest, ALargeDownloadReportsItsProgressAndEndsInTheReportThatCancels)
{
  constexpr int64_t cSize = 64 * 1024 * 1024;
  const QString lTarget = fTargets + QStringLiteral("/large.bin");

  // Complete: every kilobyte is reported, the file holds the whole body.
  EXPECT_TRUE(DownloadURLToFile(Url(QStringLiteral("/size/%1").arg(cSize)), lTarget, false, true));
  EXPECT_EQ(QFileInfo(lTarget).size(), cSize);
  EXPECT_GE(gProgress->Reports, 10);
  EXPECT_EQ(gProgress->Position(), cSize / 1024);
  ASSERT_TRUE(QFile::remove(lTarget));

  // Cancelled once 1 MiB has come, in the tenth report or later. The dialog is asked after
  // each report and the cancel is polled in curl's progress callback, which curl calls
  // after every read and at least once a second when no byte comes: the report that
  // cancels is the last. The time from the cancel to the end is recorded, not compared: it
  // measures the machine as much as the download.
  gProgress = Make<TCountingProgress>();
  gProgress->CancelAtKB = 1024;
  gProgress->CancelAfterReports = 10;
  EXPECT_FALSE(DownloadURLToFile(Url(QStringLiteral("/size/%1").arg(cSize)), lTarget, false, true));
  const auto lCancelToEnd = std::chrono::steady_clock::now() - gProgress->CancelledAt;
  RecordProperty("CancelToEndMicroseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(lCancelToEnd).count()));
  EXPECT_TRUE(gProgress->IsCancelled());
  EXPECT_GE(gProgress->Reports, 10);
  EXPECT_EQ(gProgress->ReportsAfterCancel, 0);
  EXPECT_EQ(gProgress->GetMax(), cSize / 1024); // the length was known from the start
  EXPECT_LT(gProgress->Position(), cSize / 1024);
  // No partial file: neither the target nor the temporary file beside it.
  EXPECT_EQ(TargetFolderEntries(), QStringList());
  EXPECT_EQ(fServer->Requests().filter(QStringLiteral("GET /size/")).size(), 2);
}

TEST_F(DownloadTest, ACancelInTheLastReportBeforeThePeerStallsEndsTheDownloadAtOnce)
{
  // 64 KB of 64 KB + 100 bytes come, then nothing. The report of the last bytes cancels:
  // with no byte moving, curl still calls back, and the download ends as cancelled, with no
  // report after the cancel, not by the stall time-out.
  const QString lTarget = fTargets + QStringLiteral("/stalled.bin");
  gProgress->CancelAtKB = 64;
  EXPECT_FALSE(DownloadURLToFile(Url(QStringLiteral("/stall/65536")), lTarget, false, true));
  const auto lCancelToEnd = std::chrono::steady_clock::now() - gProgress->CancelledAt;
  RecordProperty("CancelToEndMicroseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(lCancelToEnd).count()));
  EXPECT_TRUE(gProgress->IsCancelled());
  EXPECT_EQ(gProgress->ReportsAfterCancel, 0);
  EXPECT_EQ(gProgress->Position(), 64);
  EXPECT_EQ(TargetFolderEntries(), QStringList());
}

TEST_F(DownloadTest, ErrorStatusesAndAStalledPeerRaiseTheirCodedErrorsAndLeaveNoFile)
{
  const struct
  {
    const char* Path;
    uint32_t ErrorCode;
    const char* Text; // %1: the address
  } lCases[] = {
      // The error body's code and message are appended to the status line.
      {"/fail/404", 2, "HTTP 404 Not Found (%1) - -1: broken"},
      {"/fail/500", 2, "HTTP 500 Internal Server Error (%1) - -1: broken"},
      {"/status/404", 2, "HTTP 404 Not Found (%1)"},
      {"/status/500", 2, "HTTP 500 Internal Server Error (%1)"},
      // Headers and 10 of 100 bytes, then nothing: the stall time-out of the net settings.
      {"/stall", 1460, "The HTTP request to %1 failed: no byte came or went for 1000 ms."},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Path);
    const QString lUrl = Url(QString::fromLatin1(lCase.Path));
    const QString lTarget = fTargets + QStringLiteral("/target.bin");
    gProgress = Make<TCountingProgress>();
    uint32_t lCode = 0;
    QString lMessage;
    try {
      DownloadURLToFile(lUrl, lTarget, false, true);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
      lMessage = lError.Message();
    }
    EXPECT_EQ(lCode, lCase.ErrorCode) << lMessage.toStdString();
    EXPECT_EQ(lMessage, QString::fromLatin1(lCase.Text).arg(lUrl));
    EXPECT_FALSE(gProgress->IsCancelled());
    EXPECT_EQ(TargetFolderEntries(), QStringList());
  }
}
