// The HTTP request layer against a scripted peer on 127.0.0.1 (THttpTestServer): status,
// reason, headers and body; the bounded body; a stalled body times out; cancellation;
// plain http only to this machine; redirects handed back or followed only to the same
// origin, never to http; TLS checked against the CA file of the net settings; no secret
// in the debug log's trace; downloads into files (replaced only by a complete success)
// and texts.
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.Curl.h"
#include "core/net/Qiv.Net.Download.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/threading/Qiv.Progress.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/net/HttpTestServer.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

class HTTPClientTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!QFile::exists(THttpTestServer::cPython))
      GTEST_SKIP() << "no /usr/bin/python3 (package python3)";
    ASSERT_TRUE(fFolder.isValid());
    fServer = std::make_unique<THttpTestServer>();
    ASSERT_GT(fServer->Port(), 0);
  }
  void TearDown() override { TNetSettings::SetCurrent(nullptr); }

  QString Url(const QString& pPath) const { return fServer->Url(QStringLiteral("http"), pPath); }

  // The failure of pRequest (nullopt when it succeeded).
  static std::optional<THTTPFailure> FailureOf(const THTTPRequest& pRequest, uint32_t* pCode = nullptr,
                                               QString* pMessage = nullptr)
  {
    try {
      THTTPClient::Execute(pRequest);
    } catch (const EHTTPError& lError) {
      if (pCode)
        *pCode = lError.ErrorCode;
      if (pMessage)
        *pMessage = lError.Message();
      return lError.Failure;
    }
    return std::nullopt;
  }

  QTemporaryDir fFolder;
  std::unique_ptr<THttpTestServer> fServer;
};

} // namespace

TEST_F(HTTPClientTest, StatusReasonHeadersAndBody)
{
  THTTPRequest lRequest;
  lRequest.Url = Url(QStringLiteral("/hello"));
  const THTTPResponse lResponse = THTTPClient::Execute(lRequest);
  EXPECT_EQ(lResponse.Status, 200);
  EXPECT_EQ(lResponse.Reason, QStringLiteral("Fine"));
  EXPECT_EQ(lResponse.Body, QByteArray("hello world"));
  EXPECT_EQ(lResponse.Header("x-test"), QByteArray("Value"));
  EXPECT_EQ(lResponse.Header("X-TEST"), QByteArray("Value"));
  EXPECT_EQ(lResponse.Header("Content-Length"), QByteArray("11"));
  EXPECT_TRUE(lResponse.Header("X-Missing").isEmpty());

  // An error status is an answer, not a failure; the same thread's handle is reused.
  lRequest.Url = Url(QStringLiteral("/status/404"));
  EXPECT_EQ(THTTPClient::Execute(lRequest).Status, 404);

  // Method, headers and body reach the server, from bytes and from a reader.
  lRequest.Url = Url(QStringLiteral("/echo"));
  lRequest.Method = "PUT";
  lRequest.Headers.Add("X-Custom", "a b");
  lRequest.Body = "payload-bytes";
  QByteArray lEcho = THTTPClient::Execute(lRequest).Body;
  EXPECT_TRUE(lEcho.startsWith("PUT /echo\n")) << lEcho.constData();
  EXPECT_TRUE(lEcho.contains("X-Custom: a b")) << lEcho.constData();
  EXPECT_TRUE(lEcho.endsWith("payload-bytes")) << lEcho.constData();
  // A PUT without body still says its length.
  lRequest.Body.clear();
  lEcho = THTTPClient::Execute(lRequest).Body;
  EXPECT_TRUE(lEcho.contains("Content-Length: 0")) << lEcho.constData();
  lRequest.Method = "POST";
  int lCalls = 0;
  lRequest.BodyReader = [&](char* pBuffer, qint64 pMax) -> qint64 {
    if (lCalls++ > 0 || pMax < 4)
      return 0;
    memcpy(pBuffer, "read", 4);
    return 4;
  };
  lRequest.BodySize = 4;
  lEcho = THTTPClient::Execute(lRequest).Body;
  EXPECT_TRUE(lEcho.startsWith("POST /echo\n")) << lEcho.constData();
  EXPECT_TRUE(lEcho.endsWith("read")) << lEcho.constData();
  EXPECT_GE(fServer->Requests().size(), 4);
}

TEST_F(HTTPClientTest, TheBodyIsBounded)
{
  THTTPRequest lRequest;
  lRequest.Url = Url(QStringLiteral("/size/5000"));
  lRequest.MaxResponseSize = 5000;
  EXPECT_EQ(THTTPClient::Execute(lRequest).Body.size(), 5000);
  lRequest.MaxResponseSize = 4999;
  uint32_t lCode = 0;
  EXPECT_EQ(FailureOf(lRequest, &lCode), THTTPFailure::Response);
  EXPECT_EQ(lCode, 12030u);

  // Into a file: a final symbolic link is not followed, and what it points to stays.
  const QString lTarget = fFolder.filePath(QStringLiteral("target"));
  const QString lLink = fFolder.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile(lTarget).open(QIODevice::WriteOnly));
  ASSERT_EQ(::symlink(EncodeFileName(lTarget).constData(), EncodeFileName(lLink).constData()), 0);
  lRequest.ResponseFile = lLink;
  EXPECT_THROW(THTTPClient::Execute(lRequest), EOSError);
  EXPECT_EQ(QFileInfo(lTarget).size(), 0);
  lRequest.ResponseFile = fFolder.filePath(QStringLiteral("body"));
  EXPECT_EQ(THTTPClient::Execute(lRequest).Status, 200);
  EXPECT_EQ(QFileInfo(lRequest.ResponseFile).size(), 5000);
}

TEST_F(HTTPClientTest, AStalledBodyTimesOut)
{
  THTTPRequest lRequest;
  lRequest.Url = Url(QStringLiteral("/stall"));
  lRequest.StallTimeoutMs = 1000;
  uint32_t lCode = 0;
  EXPECT_EQ(FailureOf(lRequest, &lCode), THTTPFailure::Timeout);
  EXPECT_EQ(lCode, 1460u);
}

TEST_F(HTTPClientTest, CancelStopsTheTransfer)
{
  // The flag is set from another thread once the body has begun.
  std::atomic<bool> lCancel{false};
  std::atomic<bool> lStarted{false};
  THTTPRequest lRequest;
  lRequest.Url = Url(QStringLiteral("/trickle"));
  lRequest.CancelFlag = &lCancel;
  lRequest.ResponseWriter = [&](const char*, qint64) {
    lStarted.store(true);
    lStarted.notify_all();
    return true;
  };
  std::thread lCanceller([&] {
    lStarted.wait(false);
    lCancel.store(true);
  });
  uint32_t lCode = 0;
  EXPECT_EQ(FailureOf(lRequest, &lCode), THTTPFailure::Cancelled);
  lCanceller.join();
  EXPECT_EQ(lCode, 995u);

  // A check that answers true at once: nothing is received.
  THTTPRequest lChecked;
  lChecked.Url = Url(QStringLiteral("/trickle"));
  lChecked.CancelCheck = [] { return true; };
  EXPECT_EQ(FailureOf(lChecked), THTTPFailure::Cancelled);
}

TEST_F(HTTPClientTest, AddressesThatAreRefused)
{
  struct TCase
  {
    const char* Url;
    uint32_t Code;
    const char* Why;
  };
  const TCase cCases[] = {
      {"http://192.0.2.1/x", 13, "plain http, which is allowed only to this machine"},
      {"http://example.invalid/x", 13, "plain http, which is allowed only to this machine"},
      {"ftp://127.0.0.1/x", 13, "is no http or https address"},
      {"file:///etc/passwd", 13, "is no http or https address"},
      {"http://user:secret@127.0.0.1/x", 87, "must not hold a user name or password"},
      {"https://:secret@127.0.0.1/x", 87, "must not hold a user name or password"},
  };
  for (const TCase& c : cCases) {
    SCOPED_TRACE(c.Url);
    THTTPRequest lRequest;
    lRequest.Url = QString::fromLatin1(c.Url);
    uint32_t lCode = 0;
    QString lMessage;
    EXPECT_EQ(FailureOf(lRequest, &lCode, &lMessage), THTTPFailure::Refused);
    EXPECT_EQ(lCode, c.Code);
    EXPECT_TRUE(lMessage.contains(QLatin1String(c.Why))) << lMessage.toStdString();
    EXPECT_FALSE(lMessage.contains(QLatin1String("secret")));
  }
  // "localhost" is this machine.
  THTTPRequest lLocal;
  lLocal.Url = QStringLiteral("http://localhost:%1/hello").arg(fServer->Port());
  EXPECT_EQ(THTTPClient::Execute(lLocal).Status, 200);
  // A connection that nobody accepts: the client failed.
  THTTPRequest lClosed;
  lClosed.Url = QStringLiteral("http://127.0.0.1:1/x");
  uint32_t lCode = 0;
  EXPECT_EQ(FailureOf(lClosed, &lCode), THTTPFailure::Client);
  EXPECT_EQ(lCode, 12007u);
}

TEST_F(HTTPClientTest, TlsRedirectsAndTheCAFile)
{
  const QString lCertificates = fFolder.filePath(QStringLiteral("tls"));
  ASSERT_TRUE(QDir().mkpath(lCertificates));
  ASSERT_FIXTURE(MakeLoopbackCertificate(lCertificates));
  THttpTestServer lTls(lCertificates + QStringLiteral("/cert.pem"), lCertificates + QStringLiteral("/key.pem"));
  ASSERT_GT(lTls.Port(), 0);
  THTTPRequest lRequest;
  lRequest.Url = lTls.Url(QStringLiteral("https"), QStringLiteral("/hello"));

  // Nobody vouches for the certificate: refused before any request.
  uint32_t lCode = 0;
  EXPECT_EQ(FailureOf(lRequest, &lCode), THTTPFailure::Client);
  EXPECT_EQ(lCode, 12007u);
  EXPECT_TRUE(lTls.Requests().isEmpty());

  auto lSettings = std::make_shared<TNetSettings>();
  lSettings->CAFile = lCertificates + QStringLiteral("/cert.pem");
  TNetSettings::SetCurrent(lSettings);
  EXPECT_EQ(THTTPClient::Execute(lRequest).Body, QByteArray("hello world"));
  // A trusted certificate of another host: the host check stays on, nothing is sent. The
  // certificate names the address 127.0.0.1 only, not the name "localhost".
  const qsizetype lRequestsBefore = lTls.Requests().size();
  THTTPRequest lOtherHost;
  lOtherHost.Url = QStringLiteral("https://localhost:%1/hello").arg(lTls.Port());
  QString lHostMessage;
  EXPECT_EQ(FailureOf(lOtherHost, &lCode, &lHostMessage), THTTPFailure::Client);
  EXPECT_EQ(lCode, 12007u);
  EXPECT_TRUE(lHostMessage.contains(QLatin1String("localhost"))) << lHostMessage.toStdString();
  EXPECT_TRUE(lHostMessage.contains(QLatin1String("certificate"))) << lHostMessage.toStdString();
  EXPECT_EQ(lTls.Requests().size(), lRequestsBefore);

  // A redirect to http: handed back unfollowed, or refused when following.
  lRequest.Url = lTls.Url(QStringLiteral("https"), QStringLiteral("/to-http/%1").arg(fServer->Port()));
  const THTTPResponse lRedirect = THTTPClient::Execute(lRequest);
  EXPECT_EQ(lRedirect.Status, 302);
  lRequest.Redirects = THTTPRedirects::SameOrigin;
  QString lMessage;
  EXPECT_EQ(FailureOf(lRequest, &lCode, &lMessage), THTTPFailure::Response);
  EXPECT_TRUE(lMessage.contains(QLatin1String("not followed"))) << lMessage.toStdString();
  EXPECT_TRUE(fServer->Requests().isEmpty());
  // Within the same origin the redirect is followed; its own body reaches no one.
  lRequest.Url = lTls.Url(QStringLiteral("https"), QStringLiteral("/to-hello"));
  EXPECT_EQ(THTTPClient::Execute(lRequest).Body, QByteArray("hello world"));
  QByteArray lWritten;
  lRequest.ResponseWriter = [&](const char* pData, qint64 pSize) {
    lWritten.append(pData, pSize);
    return true;
  };
  EXPECT_EQ(THTTPClient::Execute(lRequest).Status, 200);
  EXPECT_EQ(lWritten, QByteArray("hello world"));
}

TEST_F(HTTPClientTest, TheDebugLogHoldsNoSecret)
{
  const QString lLog = fFolder.filePath(QStringLiteral("trace.txt"));
  TDebug::Finalize();
  TDebug::Initialize({QStringLiteral("korvalin"), QStringLiteral("-DEBUGLOG"), lLog});
  ASSERT_TRUE(TDebug::Active());
  THTTPRequest lRequest;
  lRequest.Url = Url(QStringLiteral("/echo?X-Amz-Signature=deadbeef01&sig=c2lnbmF0dXJl&x=1"));
  lRequest.Headers.Add("Authorization", "AWS4-HMAC-SHA256 Credential=AKIDSECRET/x, Signature=feedface02");
  lRequest.Headers.Add("x-amz-security-token", "TOKENSECRET03");
  lRequest.Headers.Add("x-ms-encryption-key", "KEYSECRET04");
  const THTTPResponse lResponse = THTTPClient::Execute(lRequest);
  TDebug::Finalize();
  EXPECT_TRUE(lResponse.Body.contains("TOKENSECRET03")); // the peer got them
  QFile lFile(lLog);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lTrace = lFile.readAll();
  EXPECT_TRUE(lTrace.contains("HTTP > GET /echo?")) << lTrace.constData();
  EXPECT_TRUE(lTrace.contains("x-amz-security-token: *****")) << lTrace.constData();
  for (const char* lSecret : {"deadbeef01", "c2lnbmF0dXJl", "AKIDSECRET", "feedface02", "TOKENSECRET03", "KEYSECRET04"})
    EXPECT_FALSE(lTrace.contains(lSecret)) << lSecret;
}

namespace {

// The progress control of a download that the user cancels once 4 KB have come.
class TCancellingProgress : public TDummyProgressControl
{
public:
  void StepIt(int32_t pDelta, const QString& pLine1, const QString& pLine2) override
  {
    TDummyProgressControl::StepIt(pDelta, pLine1, pLine2);
    if (Position() >= 4)
      Cancel();
  }
};

Ref<IQivProgressControl> CreateCancellingProgress(QObject*, TProgressDialogOptions, uint32_t, const QString&)
{
  return Make<TCancellingProgress>();
}

} // namespace

TEST_F(HTTPClientTest, ADownloadReplacesTheFileOnlyWhenItIsComplete)
{
  struct TCase
  {
    const char* Path;
    bool Cancel;             // the user cancels in the progress control
    bool Written;            // the download answers true, the target holds Content
    QByteArray Content;      // when written
    uint32_t ErrorCode;      // else: the EOSError raised (0: false returned)
    const char* MessagePart; // in the error's text
  };
  const TCase lCases[] = {
      {"/size/3000", false, true, QByteArray(3000, 'x'), 0, ""},
      {"/to-hello", false, true, "hello world", 0, ""}, // followed, the redirect's body is not kept
      {"/fail/404", false, false, {}, 2, "broken"},     // the error body explains the error
      {"/status/503", false, false, {}, 170, "503"},
      {"/status/304", false, false, {}, 1, "304"},    // no success, nothing to write
      {"/cut", false, false, {}, 12030, "127.0.0.1"}, // the connection closed early
      {"/stall/8192", true, false, {}, 0, ""},        // cancelled with 8 KB written
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Path);
    QTemporaryDir lFolder;
    ASSERT_TRUE(lFolder.isValid());
    const QString lTarget = lFolder.filePath(QStringLiteral("target"));
    QFile lOld(lTarget);
    ASSERT_TRUE(lOld.open(QIODevice::WriteOnly));
    ASSERT_EQ(lOld.write("former content"), 14);
    lOld.close();
    RegisterProgressDialogCreator(lCase.Cancel ? &CreateCancellingProgress : nullptr, nullptr);
    uint32_t lCode = 0;
    QString lMessage;
    bool lResult = false;
    try {
      lResult = DownloadURLToFile(Url(QString::fromLatin1(lCase.Path)), lTarget, false, true);
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
      lMessage = lError.Message();
    }
    RegisterProgressDialogCreator(nullptr, nullptr);
    EXPECT_EQ(lResult, lCase.Written);
    EXPECT_EQ(lCode, lCase.ErrorCode) << lMessage.toStdString();
    EXPECT_TRUE(lMessage.contains(QLatin1String(lCase.MessagePart))) << lMessage.toStdString();
    QFile lFile(lTarget);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(lFile.readAll(), lCase.Written ? lCase.Content : QByteArray("former content"));
    // Nothing else is left in the folder: the temporary file went.
    EXPECT_EQ(QDir(lFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("target")});
  }
}

TEST_F(HTTPClientTest, DownloadsIntoFilesAndTexts)
{
  const QString lTarget = fFolder.filePath(QStringLiteral("download.bin"));
  EXPECT_TRUE(DownloadURLToFile(Url(QStringLiteral("/size/3000")), lTarget, false, true));
  EXPECT_EQ(QFileInfo(lTarget).size(), 3000);
  EXPECT_EQ(DownloadURLAsString(Url(QStringLiteral("/hello")), true, 2147483647), QStringLiteral("hello world"));
  // Reading stops beyond the maximum length.
  const QString lCut = DownloadURLAsString(Url(QStringLiteral("/size/200000")), false, 4096);
  EXPECT_GT(lCut.size(), 4096);
  EXPECT_LT(lCut.size(), 200000);
  // The agent is title/version; an error status raises the coded error.
  EXPECT_TRUE(DownloadURLAsString(Url(QStringLiteral("/echo")), false, 65536).contains(QStringLiteral("User-Agent: ")));
  try {
    DownloadURLAsString(Url(QStringLiteral("/status/403")), false, 65536);
    ADD_FAILURE() << "no error for 403";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, 5u);
  }
}

// libcurl is loaded on first use: a library that cannot be loaded, or that lacks one of the
// entry points the client calls, is refused with the loader's reason; the process's own is
// loaded once with every entry point.
TEST(CurlLibrary, ALibraryThatIsMissingOrIncompleteIsRefusedWithTheReason)
{
  const struct
  {
    const char* FileName;
    const char* Reason;
  } lCases[] = {
      {"libkorvalin-test-no-such-curl.so.4", "libkorvalin-test-no-such-curl.so.4"},
      {"libz.so.1", "curl_global_init"}, // loaded, but no libcurl
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.FileName);
    QString lError;
    EXPECT_EQ(TCurlLibrary::Load(lCase.FileName, lError), nullptr);
    EXPECT_TRUE(lError.contains(QLatin1String(lCase.Reason))) << lError.toStdString();
  }
}

TEST(CurlLibrary, TheProcessLibraryIsLoadedOnceWithEveryEntryPoint)
{
  QString lError;
  const TCurlLibrary* lCurl = CurlLibrary(&lError);
  ASSERT_NE(lCurl, nullptr) << lError.toStdString();
  EXPECT_EQ(CurlLibrary(), lCurl);
  for (const bool lResolved :
       {lCurl->GlobalInit != nullptr, lCurl->EasyStrError != nullptr, lCurl->EasyInit != nullptr,
        lCurl->EasyReset != nullptr, lCurl->EasyCleanup != nullptr, lCurl->EasySetOpt != nullptr,
        lCurl->EasyPerform != nullptr, lCurl->ShareInit != nullptr, lCurl->ShareSetOpt != nullptr,
        lCurl->SListAppend != nullptr, lCurl->SListFreeAll != nullptr, lCurl->MimeInit != nullptr,
        lCurl->MimeFree != nullptr, lCurl->MimeAddPart != nullptr, lCurl->MimeDataCallbacks != nullptr,
        lCurl->MimeType != nullptr, lCurl->MimeEncoder != nullptr, lCurl->MimeFileData != nullptr,
        lCurl->MimeFileName != nullptr})
    EXPECT_TRUE(lResolved);
  EXPECT_STREQ(lCurl->EasyStrError(CURLE_OK), "No error");
}
