// The object-store peers of the cloud targets' tests, checked with the curl program: each
// serves what a client of it relies on, the Azure and WebDAV peers refuse what they must,
// and every fault of the fault proxy shows as configured.
#include "tests/support/CloudTestPeers.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What one curl run answered.
struct TAnswer
{
  // Stays -1 when curl could not be started at all, which no expected exit code in these tests
  // equals.
  int Exit = -1;   // curl's exit code
  int Status = 0;  // the HTTP status (0: none)
  QByteArray Head; // the response headers
  QByteArray Body;
};

// Runs curl and gathers its answer from two files in a temporary folder of its own. Each run
// writes to the same two names, so one object serves one request at a time; the answer itself is
// held in memory and outlives both files.
class TCurl
{
public:
  // Runs curl with pArguments (and the address among them).
  TAnswer Run(const QStringList& pArguments) const
  {
    const QString lHead = fFolder.filePath(QStringLiteral("head"));
    const QString lBody = fFolder.filePath(QStringLiteral("body"));
    // Without the removal, a run that writes no body, such as one whose TLS check fails, would
    // hand back the body of the run before it.
    QFile::remove(lHead);
    QFile::remove(lBody);
    // -q first: no .curlrc of the caller; no proxy of the environment for 127.0.0.1.
    const TProgramRun lRun = RunProgram(
        QStringLiteral("curl"), QStringList{QStringLiteral("-q"), QStringLiteral("-sS"), QStringLiteral("--noproxy"),
                                            QStringLiteral("*"), QStringLiteral("-D"), lHead, QStringLiteral("-o"),
                                            lBody, QStringLiteral("-w"), QStringLiteral("%{http_code}")} +
                                    pArguments);
    TAnswer lAnswer;
    lAnswer.Exit = lRun.Started ? lRun.ExitCode : -1;
    // The body goes to a file, so standard output holds just the text of %{http_code}. Without any
    // HTTP answer curl prints 000, which becomes 0, as does empty output.
    lAnswer.Status = lRun.Output.trimmed().toInt();
    QFile lHeadFile(lHead);
    // A file that curl did not create leaves its field empty; that is no error here, since the
    // exit code and the status tell what happened.
    if (lHeadFile.open(QIODevice::ReadOnly))
      lAnswer.Head = lHeadFile.readAll();
    QFile lBodyFile(lBody);
    if (lBodyFile.open(QIODevice::ReadOnly))
      lAnswer.Body = lBodyFile.readAll();
    return lAnswer;
  }

private:
  QTemporaryDir fFolder;
};

// Signal 0 delivers nothing and only asks whether the process exists. An ended child that its
// parent has not yet waited for still exists in this sense, so true also shows that it was reaped.
bool ProcessGone(pid_t pProcess)
{
  return ::kill(pProcess, 0) != 0 && errno == ESRCH;
}

// Waits until the process pEnded (a process descriptor) has ended; a guard against hangs only.
bool Ended(int pEnded)
{
  // A process descriptor becomes readable when its process ends, and that works for processes that
  // are not children of this one, where waitpid would fail.
  pollfd lWait{pEnded, POLLIN, 0};
  // Poll answers 1 when the process has ended, 0 after 30 seconds and -1 on an error, so the last
  // two both give false. The descriptor is closed either way and must not be used by the caller
  // again.
  const bool lEnded = ::poll(&lWait, 1, 30000) == 1;
  ::close(pEnded);
  return lEnded;
}

// A SharedKey-signed Azure Blob request as curl arguments: pVerb on pPath (below the account,
// "" for the account) with pQuery ("comp=list"; its names in order), signed with pKey (base64).
QStringList AzureSigned(const TAzuriteTestPeer& pPeer, const QByteArray& pVerb, const QString& pPath,
                        const QString& pQuery, const QString& pKey)
{
  // The C locale keeps the day and month names English on every machine, as HTTP dates require.
  // The same text is signed and sent; taking the time a second time for the header could break the
  // signature.
  const QByteArray lDate =
      QLocale::c()
          .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
          .toLatin1();
  const QByteArray lVersion = "2021-08-06";
  // The account stands here twice: once as the owner that the signing rules put first, and once
  // because the path of the peer's address itself begins with it. With the account "acc" and the
  // path "files" this gives "/acc/acc/files".
  QByteArray lResource = "/" + TAzuriteTestPeer::Account().toLatin1() + "/" + TAzuriteTestPeer::Account().toLatin1() +
                         (pPath.isEmpty() ? QByteArray() : "/" + pPath.toLatin1());
  // Each pair goes on a line of its own with a colon: "comp=list" adds "\ncomp:list". Nothing is
  // sorted, lower-cased or percent-decoded here, so the caller must pass the names in signing
  // order and in plain form.
  for (const QString& lPair : pQuery.split(u'&', Qt::SkipEmptyParts))
    lResource += "\n" + lPair.section(u'=', 0, 0).toLatin1() + ":" + lPair.section(u'=', 1).toLatin1();
  // Verb, eleven standard headers (all empty: no body, Content-Length 0 signs as empty), the
  // x-ms- headers in order, the resource.
  const QByteArray lToSign =
      pVerb + "\n\n\n\n\n\n\n\n\n\n\n\nx-ms-date:" + lDate + "\nx-ms-version:" + lVersion + "\n" + lResource;
  // The HMAC is keyed with the decoded bytes; the base64 text itself would give another signature.
  const QByteArray lKey = QByteArray::fromBase64(pKey.toLatin1());
  unsigned char lMac[EVP_MAX_MD_SIZE];
  unsigned int lMacLength = 0;
  HMAC(EVP_sha256(), lKey.constData(), int(lKey.size()), reinterpret_cast<const unsigned char*>(lToSign.constData()),
       size_t(lToSign.size()), lMac, &lMacLength);
  // HMAC-SHA256 yields 32 bytes, so lMacLength is 32 and the signature 44 characters of base64.
  // The rest of the larger buffer is not used.
  const QByteArray lSignature = QByteArray(reinterpret_cast<const char*>(lMac), int(lMacLength)).toBase64();
  QString lAddress = pPeer.Endpoint() + (pPath.isEmpty() ? QString() : QStringLiteral("/") + pPath);
  if (!pQuery.isEmpty())
    lAddress += QStringLiteral("?") + pQuery;
  // The date and version headers repeat the signed values exactly. Content-Length is given by hand
  // because curl adds none to a request whose verb is set by -X and that has no data.
  return {QStringLiteral("-X"),
          QString::fromLatin1(pVerb),
          QStringLiteral("-H"),
          QStringLiteral("x-ms-date: ") + QString::fromLatin1(lDate),
          QStringLiteral("-H"),
          QStringLiteral("x-ms-version: ") + QString::fromLatin1(lVersion),
          QStringLiteral("-H"),
          QStringLiteral("Content-Length: 0"),
          QStringLiteral("-H"),
          QStringLiteral("Authorization: SharedKey ") + TAzuriteTestPeer::Account() + QStringLiteral(":") +
              QString::fromLatin1(lSignature),
          lAddress};
}

} // namespace

// The peer process helper ---------------------------------------------------------------

TEST(TestPeerProcess, APeerThatEndsBeforeItIsReadyIsReportedWithWhatItPrinted)
{
  // The shell prints a line that is not the awaited one and exits, so Start has to notice the end
  // of the process and not just wait for "listening". The reason must carry both what happened and
  // the peer's own output.
  TPeerProcess lPeer;
  TPeerReadiness lReady;
  lReady.Printed = "listening";
  std::string lWhyNot;
  EXPECT_FALSE(lPeer.Start({QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("echo no port; exit 3")},
                           ProgramEnvironment({}), lReady, lWhyNot));
  EXPECT_NE(lWhyNot.find("ended before it was ready"), std::string::npos) << lWhyNot;
  EXPECT_NE(lWhyNot.find("no port"), std::string::npos) << lWhyNot;
  EXPECT_FALSE(lPeer.Running());
}

// A peer whose port another program took in between is started again; any other failure,
// and a port taken on every try, fail the fixture with the peer's own words.
TEST(TestPeerProcess, StartPeerTriesAgainOnlyWhenThePortWasTaken)
{
  struct TScriptedPeer
  {
    // The script of the outcomes: with two entries the first two calls of Start fail and the third
    // succeeds.
    std::vector<std::string> Failures; // one per Start; past the end, Start succeeds
    int Starts = 0;
    // An empty reason means that the peer can run here, so StartPeer has to go on to Start and
    // leave Missing empty.
    static std::string UnavailableReason() { return {}; }
    bool Start(std::string& pWhyNot)
    {
      // The call is counted before its outcome is looked up, so Starts includes the failed tries
      // and the first call reads entry 0.
      const size_t lIndex = size_t(Starts++);
      if (lIndex >= Failures.size())
        return true;
      pWhyNot = Failures[lIndex];
      return false;
    }
  };
  // Two programs word the same failure differently: this text has the error code EADDRINUSE and a
  // lower-case "address", the sshd text below has no code and a capital "Address". Both have to be
  // recognised as a taken port.
  const std::string cTaken = "the peer ended before it was ready (node): listen EADDRINUSE: address already in use";
  const std::string cTakenSshd =
      "the peer ended before it was ready (sshd): Bind to port 4242 failed: Address already in use.";
  const struct
  {
    const char* Name;
    std::vector<std::string> Failures;
    // How often Start must have been called. The last case lists six failures but expects 5 calls,
    // so a sixth try would show as a wrong count and not as a success.
    int Starts;
    bool Fails;
  } cCases[] = {
      {"taken twice, then free", {cTaken, cTakenSshd}, 3, false},
      {"another failure", {"the peer was not ready in time (node): "}, 1, true},
      {"taken on every try", {cTaken, cTaken, cTaken, cTaken, cTaken, cTaken}, 5, true},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TScriptedPeer lPeer{lCase.Failures};
    const TFixtureOutcome lOutcome = StartPeer(lPeer);
    EXPECT_EQ(lPeer.Starts, lCase.Starts);
    // A peer that can run here but did not start belongs in Failure; Missing is for one that is
    // not available.
    EXPECT_TRUE(lOutcome.Missing.empty());
    EXPECT_EQ(!lOutcome.Failure.empty(), lCase.Fails) << lOutcome.Failure;
    if (lCase.Fails) {
      // The reason reported is the one of the last try: entry 0 after a single call, entry 4 after
      // five.
      EXPECT_EQ(lOutcome.Failure, lCase.Failures[size_t(lCase.Starts - 1)]);
    }
  }
}

// The shell writes four million characters without a line break before the awaited line. A peer
// helper that did not keep reading would leave the shell blocked on a full pipe, and one that kept
// everything would grow with the output. The final exec turns the shell into the sleep, so the
// peer stays alive under the same process id.
TEST(TestPeerProcess, APeerThatPrintsMuchBeforeItIsReadyIsSeenReadyWithItsOutputBounded)
{
  TPeerProcess lPeer;
  TPeerReadiness lReady;
  lReady.Printed = "listening";
  std::string lWhyNot;
  ASSERT_TRUE(
      lPeer.Start({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' x; echo; echo listening; exec sleep 600")},
                  ProgramEnvironment({}), lReady, lWhyNot))
      << lWhyNot;
  // The text kept must be the end of the output; keeping the first bytes would satisfy the size
  // limit below but lose the awaited line.
  EXPECT_TRUE(lPeer.Printed().endsWith("listening\n"));
  EXPECT_LE(lPeer.Printed().size(), 128 * 1024);
  lPeer.Stop();
  EXPECT_FALSE(lPeer.Running());
}

TEST(TestPeerProcess, StopEndsAPeerThatIgnoresTermAndWhatItStarted)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lMarker = lFolder.filePath(QStringLiteral("ready"));
  TPeerProcess lPeer;
  TPeerReadiness lReady;
  // Readiness is a file this time. The script writes the child's process id before it creates this
  // marker, so the id can be read as soon as Start returns.
  lReady.File = lMarker;
  std::string lWhyNot;
  // The shell ignores SIGTERM and starts a child of its own, then says it is ready.
  ASSERT_TRUE(
      lPeer.Start({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   QStringLiteral("trap '' TERM; sleep 600 & echo $! > \"$0.child\"; echo up > \"$0\"; wait"), lMarker},
                  ProgramEnvironment({}), lReady, lWhyNot))
      << lWhyNot;
  QFile lChildFile(lMarker + QStringLiteral(".child"));
  ASSERT_TRUE(lChildFile.open(QIODevice::ReadOnly));
  const pid_t lChild = lChildFile.readAll().trimmed().toInt();
  // Taken before Stop, for the check that follows it.
  const pid_t lShell = lPeer.ProcessId();
  ASSERT_GT(lChild, 0);
  // Not our child: its end is seen through a process descriptor.
  const int lChildEnded = static_cast<int>(::syscall(SYS_pidfd_open, lChild, 0));
  // The descriptor has to be opened while the child still runs: after Stop its id may be gone or
  // belong to another process.
  ASSERT_GE(lChildEnded, 0);
  // An ignored signal stays ignored in the processes a shell starts, so neither the shell nor its
  // sleep ends on SIGTERM. Both must be gone although neither reacts to it.
  lPeer.Stop(std::chrono::seconds(1));
  EXPECT_FALSE(lPeer.Running());
  // The shell is a child of this process, so its id vanishes once it is reaped. The sleep is
  // reaped elsewhere at a time unknown here, which is why it is checked through its descriptor.
  EXPECT_TRUE(ProcessGone(lShell));
  EXPECT_TRUE(Ended(lChildEnded));
}

// S3 -------------------------------------------------------------------------------------

TEST(TestCloudTestPeers, S3PeerStoresServesAndListsObjectsAndLeavesNothingBehind)
{
  // Both are declared outside the block because they are compared after the peer has been
  // destroyed at its end.
  QString lData;
  pid_t lProcess = -1;
  {
    TS3TestPeer lPeer({QStringLiteral("b1"), QStringLiteral("b2")});
    ASSERT_FIXTURE(StartPeer(lPeer));
    lData = lPeer.DataFolder();
    const TCurl lCurl;
    // The address carries the blank as %20; the listing below must show the key decoded, as "dir/x
    // y.txt".
    const QString lObject = lPeer.Endpoint() + QStringLiteral("/b1/dir/x%20y.txt");
    EXPECT_EQ(lCurl
                  .Run({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("--data-binary"),
                        QStringLiteral("hello s3"), lObject})
                  .Status,
              200);
    const TAnswer lGet = lCurl.Run({lObject});
    EXPECT_EQ(lGet.Status, 200);
    EXPECT_EQ(lGet.Body, "hello s3");
    const TAnswer lListing = lCurl.Run({lPeer.Endpoint() + QStringLiteral("/b1?list-type=2")});
    EXPECT_EQ(lListing.Status, 200);
    EXPECT_TRUE(lListing.Body.contains("<Key>dir/x y.txt</Key>")) << lListing.Body.toStdString();
    // "hello s3" is 8 bytes long.
    EXPECT_TRUE(lListing.Body.contains("<Size>8</Size>")) << lListing.Body.toStdString();
    // The second bucket must stay empty, which shows that the object went into b1 alone.
    const TAnswer lOther = lCurl.Run({lPeer.Endpoint() + QStringLiteral("/b2?list-type=2")});
    EXPECT_EQ(lOther.Status, 200);
    EXPECT_TRUE(lOther.Body.contains("<KeyCount>0</KeyCount>")) << lOther.Body.toStdString();
    EXPECT_EQ(lCurl.Run({lPeer.Endpoint() + QStringLiteral("/nosuchbucket?list-type=2")}).Status, 404);
    EXPECT_TRUE(QDir(lData + QStringLiteral("/b1")).exists());
    lProcess = lPeer.ProcessId();
  }
  // The peer's destructor has run by now: its process must be ended and reaped, and its data
  // folder removed.
  EXPECT_TRUE(ProcessGone(lProcess));
  EXPECT_FALSE(QDir(lData).exists());
}

// Azure Blob -------------------------------------------------------------------------------

TEST(TestCloudTestPeers, AzuritePeerTakesOnlyRequestsSignedWithTheAccountKey)
{
  TAzuriteTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  const TCurl lCurl;
  // The key with its first character changed is still valid base64 of the same length.
  QString lWrongKey = TAzuriteTestPeer::Key();
  // Changing an "A" to "B" and any other character to "A" guarantees a different key. As it still
  // decodes, the refusals below come from the signature and not from a malformed key.
  lWrongKey[0] = lWrongKey[0] == u'A' ? u'B' : u'A';

  EXPECT_EQ(lCurl.Run({lPeer.Endpoint() + QStringLiteral("?comp=list")}).Status, 403);
  EXPECT_EQ(lCurl.Run(AzureSigned(lPeer, "GET", {}, QStringLiteral("comp=list"), lWrongKey)).Status, 403);
  // The refused request must also have no effect: had it created the container, the same request
  // with the right key would be answered with 409 and not 201.
  const TAnswer lWrongCreate =
      lCurl.Run(AzureSigned(lPeer, "PUT", QStringLiteral("files"), QStringLiteral("restype=container"), lWrongKey));
  EXPECT_EQ(lWrongCreate.Status, 403) << lWrongCreate.Body.toStdString();
  const TAnswer lCreate = lCurl.Run(
      AzureSigned(lPeer, "PUT", QStringLiteral("files"), QStringLiteral("restype=container"), TAzuriteTestPeer::Key()));
  EXPECT_EQ(lCreate.Status, 201) << lCreate.Body.toStdString();
  // The empty path addresses the account itself, so the answer lists its containers.
  const TAnswer lListing =
      lCurl.Run(AzureSigned(lPeer, "GET", {}, QStringLiteral("comp=list"), TAzuriteTestPeer::Key()));
  EXPECT_EQ(lListing.Status, 200);
  EXPECT_TRUE(lListing.Body.contains("<Name>files</Name>")) << lListing.Body.toStdString();
}

// WebDAV -----------------------------------------------------------------------------------

TEST(TestCloudTestPeers, WebDavPeerServesTheFolderToItsUserOverHttpAndHttps)
{
  TWebDavTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  QFile lFile(lPeer.DavFolder() + QStringLiteral("/report.txt"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write("twelve bytes");
  // Closing writes the buffered bytes out; without it the server could report a size other than
  // 12.
  lFile.close();
  const TCurl lCurl;
  const QString lRight = TWebDavTestPeer::User() + QStringLiteral(":") + TWebDavTestPeer::Password();
  const QString lWrong = TWebDavTestPeer::User() + QStringLiteral(":wrong");
  // Depth 1 asks for the folder and its direct entries; with depth 0 the report file would not
  // appear in the answer.
  const QStringList lPropfind = {QStringLiteral("-X"), QStringLiteral("PROPFIND"), QStringLiteral("-H"),
                                 QStringLiteral("Depth: 1")};
  const QStringList lCa = {QStringLiteral("--cacert"), lPeer.CertificateFile()};
  struct TCase
  {
    const char* Name;
    QStringList Arguments;
    // Curl runs without -f, so a 401 still ends with exit code 0. The exit code tells about the
    // connection, the status about the server's decision.
    int Exit;
    int Status;
  };
  const TCase lCases[] = {
      {"http, right password", lPropfind + QStringList{QStringLiteral("-u"), lRight, lPeer.HttpUrl()}, 0, 207},
      {"http, wrong password", lPropfind + QStringList{QStringLiteral("-u"), lWrong, lPeer.HttpUrl()}, 0, 401},
      {"http, no sign-in", lPropfind + QStringList{lPeer.HttpUrl()}, 0, 401},
      {"https with the CA file", lPropfind + lCa + QStringList{QStringLiteral("-u"), lRight, lPeer.HttpsUrl()}, 0, 207},
      {"https, wrong password", lPropfind + lCa + QStringList{QStringLiteral("-u"), lWrong, lPeer.HttpsUrl()}, 0, 401},
      // curl's 60: the peer's certificate cannot be verified.
      {"https without the CA file", lPropfind + QStringList{QStringLiteral("-u"), lRight, lPeer.HttpsUrl()}, 60, 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TAnswer lAnswer = lCurl.Run(lCase.Arguments);
    EXPECT_EQ(lAnswer.Exit, lCase.Exit);
    EXPECT_EQ(lAnswer.Status, lCase.Status);
    // Only a successful listing has entries to look for. The size check compares the raw text with
    // its lp1 prefix, so a server that picks another prefix for the same namespace fails it.
    if (lCase.Status == 207) {
      EXPECT_TRUE(lAnswer.Body.contains("/dav/report.txt")) << lAnswer.Body.toStdString();
      EXPECT_TRUE(lAnswer.Body.contains("<lp1:getcontentlength>12</lp1:getcontentlength>"))
          << lAnswer.Body.toStdString();
    }
  }
  // A file put through the server lands in the served folder.
  EXPECT_EQ(lCurl
                .Run({QStringLiteral("-u"), lRight, QStringLiteral("-T"), lPeer.CertificateFile(),
                      lPeer.HttpUrl() + QStringLiteral("uploaded.pem")})
                .Status,
            201);
  // The target name is appended to the address without a slash between them, so HttpUrl has to end
  // in one. The file must arrive in the folder itself, not merely be answered with 201.
  EXPECT_TRUE(QFile::exists(lPeer.DavFolder() + QStringLiteral("/uploaded.pem")));
}

// The fault proxy --------------------------------------------------------------------------

TEST(TestCloudTestPeers, FaultProxyInjectsEachFaultAsConfiguredAndCountsRequests)
{
  // The object is stored directly at the S3 peer, past any proxy, so it does not enter the request
  // counts checked later.
  TS3TestPeer lS3;
  ASSERT_FIXTURE(StartPeer(lS3));
  const TCurl lCurl;
  ASSERT_EQ(lCurl
                .Run({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("--data-binary"),
                      QStringLiteral("abc"), lS3.Endpoint() + QStringLiteral("/b1/k1")})
                .Status,
            200);
  using TKind = TFaultProxy::TKind;
  // Builds one fault: pFirst is the number of matching requests it hits, -1 for all of them, and
  // pMatch a text the address must contain, empty for any address.
  const auto lFault = [](TKind pKind, int pFirst, const QString& pMatch = {}, int pRetryAfter = 1) {
    TFaultProxy::TFault lFault;
    lFault.Kind = pKind;
    lFault.First = pFirst;
    lFault.Match = pMatch;
    lFault.RetryAfter = pRetryAfter;
    return lFault;
  };
  // This address contains "prefix=" and the object's does not, which is how the two cases with
  // that match tell listings from objects.
  const QString lListing = QStringLiteral("/b1?prefix=k");
  const QString lObject = QStringLiteral("/b1/k1");
  struct TCase
  {
    const char* Name;
    TFaultProxy::TFault Fault;
    // Asking twice shows both sides of a fault that hits the first request only: the second must
    // get through untouched.
    QString Path;            // what is asked twice
    int Exit[2];             // curl's exit codes of the two requests
    int Status[2];           // and the HTTP statuses
    const char* Contains[2]; // a text of the answer; nullptr: not checked
    int Faulted;             // the counts after both
  };
  const TCase lCases[] = {
      {"none", lFault(TKind::None, -1), lObject, {0, 0}, {200, 200}, {"abc", "abc"}, 0},
      {"slowdown, first 1",
       lFault(TKind::SlowDown, 1),
       lObject,
       {0, 0},
       {503, 200},
       {"<Code>SlowDown</Code>", "abc"},
       1},
      {"throttle, first 1",
       lFault(TKind::Throttle, 1, {}, 7),
       lObject,
       {0, 0},
       {429, 200},
       {"Retry-After: 7", "abc"},
       1},
      {"slowdown of listings only",
       lFault(TKind::SlowDown, -1, QStringLiteral("prefix=")),
       lListing,
       {0, 0},
       {503, 503},
       {"SlowDown", "SlowDown"},
       2},
      {"slowdown of objects does not touch listings",
       lFault(TKind::SlowDown, -1, QStringLiteral("prefix=")),
       lObject,
       {0, 0},
       {200, 200},
       {"abc", "abc"},
       0},
      {"truncated listing",
       lFault(TKind::Truncate, 1),
       lListing,
       {0, 0},
       {200, 200},
       {"<IsTruncated>true</IsTruncated><NextMarker></NextMarker>", "<IsTruncated>false</IsTruncated>"},
       1},
      // curl's 56: the connection was reset while the answer was awaited.
      {"reset", lFault(TKind::Reset, 1), lObject, {56, 0}, {0, 200}, {nullptr, "abc"}, 1},
      // curl's 28: the time-out below passed with the body missing.
      {"stall", lFault(TKind::Stall, 1), lObject, {28, 0}, {200, 200}, {nullptr, "abc"}, 1},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // A new proxy for each case starts its counts and its number of faults afresh, while the S3
    // peer behind it is shared.
    TFaultProxy lProxy;
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(lS3.Port(), lCase.Fault, lWhyNot)) << lWhyNot;
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      // The limit of 3 seconds is what ends the stalled request: its status line has arrived by
      // then, hence status 200 together with exit code 28.
      const TAnswer lAnswer =
          lCurl.Run({QStringLiteral("--max-time"), QStringLiteral("3"), lProxy.Endpoint() + lCase.Path});
      EXPECT_EQ(lAnswer.Exit, lCase.Exit[i]);
      EXPECT_EQ(lAnswer.Status, lCase.Status[i]);
      if (lCase.Contains[i]) {
        // Both parts are searched because the expected text may be in either: "Retry-After: 7" is
        // a header, "abc" the body.
        EXPECT_TRUE(lAnswer.Head.contains(lCase.Contains[i]) || lAnswer.Body.contains(lCase.Contains[i]))
            << lAnswer.Head.toStdString() << lAnswer.Body.toStdString();
      }
      // A truncated listing must still hold its key, so the fault changes the paging marks and not
      // the entries. Listings answered with 503 are passed over.
      if (lCase.Path == lListing && lAnswer.Status == 200) {
        EXPECT_TRUE(lAnswer.Body.contains("<Key>k1</Key>")) << lAnswer.Body.toStdString();
      }
    }
    const TFaultProxy::TCounts lCounts = lProxy.Counts();
    // Curl is not told to retry, so two runs make exactly two requests. A faulted request does not
    // count as forwarded: with one fault the counts are 2, 1 and 1.
    EXPECT_EQ(lCounts.Requests, 2);
    EXPECT_EQ(lCounts.Faulted, lCase.Faulted);
    EXPECT_EQ(lCounts.Forwarded, 2 - lCase.Faulted);
  }
}
