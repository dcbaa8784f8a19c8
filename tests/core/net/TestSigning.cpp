// The request signers: S3's Signature Version 4 against botocore's S3SigV4Auth and the Blob
// service's SharedKey against the Azure storage SDK's policy, both run under Debian's
// python3 with the time fixed, and the layout of both canonical texts.
#include "core/base/Qiv.Exceptions.h"
#include "core/net/Qiv.Net.Signing.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The one clock of the signing tests. Expected texts below contain it written out, as
// 20260314T092653Z for S3 and as "Sat, 14 Mar 2026 09:26:53 GMT" for the Blob service, so a new
// value here has to be carried into those literals too.
const QDateTime cTime = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc());

// The development account of the Blob service emulator: a published test key.
const QString cAzureAccount = QStringLiteral("devstoreaccount1");
// Stays in its base64 form, because Sign takes the key as text and raises EArgumentException for
// text that is not base64.
const QString cAzureKey =
    QStringLiteral("Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw==");

// Builds an array of two-element arrays instead of a JSON object: a QJsonObject sorts its names
// and keeps one value per name, which would lose the order and any repeated name before the peer
// sees them.
QJsonArray Pairs(const QList<std::pair<QString, QString>>& pPairs)
{
  QJsonArray lResult;
  for (const auto& [lName, lValue] : pPairs)
    lResult.append(QJsonArray{lName, lValue});
  return lResult;
}

// The same form for headers. JSON strings are Unicode, so the bytes are read as UTF-8; a header
// value in a test case has to be valid UTF-8 to reach the peer unchanged.
QJsonArray Pairs(const QList<std::pair<QByteArray, QByteArray>>& pPairs)
{
  QJsonArray lResult;
  for (const auto& [lName, lValue] : pPairs)
    lResult.append(QJsonArray{QString::fromUtf8(lName), QString::fromUtf8(lValue)});
  return lResult;
}

// Runs pScript (the peer's script, by its path in the checkout) with pCases on stdin: the
// Authorization headers it computed, or nothing when its library is not installed (exit
// code 3).
std::optional<QStringList> RunPeer(const QString& pScript, const QJsonArray& pCases)
{
  QProcess lProcess;
  lProcess.start(QStringLiteral("/usr/bin/python3"), {ProjectPath(pScript)});
  // A missing interpreter counts like a missing library: the caller gets nothing and skips its
  // comparison.
  if (!lProcess.waitForStarted())
    return std::nullopt;
  lProcess.write(QJsonDocument(pCases).toJson(QJsonDocument::Compact));
  // Closing the channel gives the script the end of its input; a script that reads stdin to the
  // end would otherwise wait until the timeout below.
  lProcess.closeWriteChannel();
  // Two minutes at most. The EXPECT form is needed because the ASSERT macros return without a
  // value and do not compile in a function that returns one, so a timeout is recorded and the
  // function goes on.
  EXPECT_TRUE(lProcess.waitForFinished(120000));
  // Tested before the exit code is expected to be 0, so that a missing library leads to a skip and
  // not to a failure.
  if (lProcess.exitCode() == 3)
    return std::nullopt;
  EXPECT_EQ(lProcess.exitCode(), 0) << lProcess.readAllStandardError().toStdString();
  QStringList lResult;
  // Output that is not a JSON array gives an empty list here, which the callers notice when they
  // compare the sizes. An element that is not a string becomes an empty string and fails the
  // comparison of its own row.
  for (const QJsonValue& lValue : QJsonDocument::fromJson(lProcess.readAllStandardOutput()).array())
    lResult.append(lValue.toString());
  return lResult;
}

// One request to be signed by both sides. Path and Query hold plain, unescaped text, so the
// escaping is part of what is compared.
struct TS3Case
{
  const char* Title;
  QByteArray Method;
  QString Path;
  QList<std::pair<QString, QString>> Query;
  QList<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  // True signs the hash of Body, also when Body is empty; false puts the constant cUnsignedPayload
  // in place of the hash, and Body then has no influence on our signature.
  bool SignedPayload;
};

QList<TS3Case> S3Cases()
{
  using Q = QList<std::pair<QString, QString>>;
  using H = QList<std::pair<QByteArray, QByteArray>>;
  // Some rows list their query names out of order, such as prefix before marker, so that they
  // agree with the peer only if the signer sorts them. The rows with an empty Body and a signed
  // payload cover the hash of nothing.
  return {
      {"list with prefix, marker and delimiter",
       "GET",
       QStringLiteral("/bucket"),
       Q{{QStringLiteral("delimiter"), QStringLiteral("/")},
         {QStringLiteral("prefix"), QStringLiteral("photos/2020/")},
         {QStringLiteral("marker"), QStringLiteral("photos/2020/b c.jpg")}},
       H{},
       {},
       false},
      {"probe of one entry",
       "GET",
       QStringLiteral("/bucket"),
       Q{{QStringLiteral("max-keys"), QStringLiteral("1")},
         {QStringLiteral("delimiter"), QStringLiteral("/")},
         {QStringLiteral("prefix"), QString()}},
       H{},
       {},
       false},
      {"query escaping",
       "GET",
       QStringLiteral("/bucket"),
       Q{{QStringLiteral("prefix"), QStringLiteral("a+b c&d=e/f%g~h*i'j")},
         {QStringLiteral("marker"), QStringLiteral("ü/ß")}},
       H{},
       {},
       false},
      {"unicode key", "GET", QStringLiteral("/bucket/Fotos/Ärger über Öl/日本語.txt"), Q{}, H{}, {}, false},
      {"plus and space in a key", "GET", QStringLiteral("/bucket/a+b c/d  e+.txt"), Q{}, H{}, {}, false},
      {"reserved characters in a key",
       "GET",
       QStringLiteral("/bucket/x?y#z&w=v;u:t@s!r$q,p(o)n'm*l"),
       Q{},
       H{},
       {},
       false},
      {"empty signed payload", "PUT", QStringLiteral("/bucket/folder/"), Q{}, H{}, {}, true},
      {"signed body with a content type", "PUT", QStringLiteral("/bucket/notes.txt"), Q{},
       H{{"Content-Type", "text/plain"}, {"x-amz-acl", "private"}}, "hello, world\n", true},
      {"range header", "GET", QStringLiteral("/bucket/big.bin"), Q{}, H{{"Range", "bytes=0-1023"}}, {}, false},
      {"copy source header",
       "PUT",
       QStringLiteral("/bucket/target/a b.txt"),
       Q{},
       H{{"x-amz-copy-source", "/bucket/source/a%20b.txt"}, {"x-amz-metadata-directive", "COPY"}},
       {},
       true},
      {"header value with inner blanks",
       "GET",
       QStringLiteral("/bucket/k"),
       Q{},
       H{{"x-amz-meta-note", "  two   blanks  "}},
       {},
       false},
      {"bucket list at the root", "GET", QStringLiteral("/"), Q{}, H{}, {}, false},
      {"bucket location", "GET", QStringLiteral("/bucket"), Q{{QStringLiteral("location"), QString()}}, H{}, {}, false},
      {"delete", "DELETE", QStringLiteral("/bucket/gone/file.txt"), Q{}, H{}, {}, true},
  };
}

// Carries over everything but Body and SignedPayload, which the caller turns into the payload hash
// for Sign. The host is only signed, never contacted, and the same name is handed to the peer.
TSignRequest S3Request(const TS3Case& pCase)
{
  TSignRequest lRequest;
  lRequest.Method = pCase.Method;
  lRequest.Host = QStringLiteral("s3.eu-central-1.example.com");
  lRequest.Path = pCase.Path;
  lRequest.Query = pCase.Query;
  lRequest.Headers = pCase.Headers;
  return lRequest;
}

TEST(S3SigV4Signer, EqualsBotocoreForATableOfRequests)
{
  const TAwsCredentials lCredentials{QStringLiteral("AKIDEXAMPLE"),
                                     QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY")};
  const QList<TS3Case> lCases = S3Cases();
  QJsonArray lInput;
  QStringList lOurs;
  for (const TS3Case& lCase : lCases) {
    // A fresh request for each row, because Sign writes its results into the headers of the
    // request it is given.
    TSignRequest lRequest = S3Request(lCase);
    TS3SigV4Signer::Sign(lRequest, lCredentials, QStringLiteral("eu-central-1"), cTime,
                         lCase.SignedPayload ? TS3SigV4Signer::PayloadHash(lCase.Body)
                                             : QByteArray(TS3SigV4Signer::cUnsignedPayload));
    lOurs.append(QString::fromUtf8(lRequest.Header("Authorization")));
    // The peer gets the headers of the case, not those of the signed request, and works out its
    // own additions from the time and the payload flag. Handing over lRequest.Headers would give
    // it our date, hash and Authorization as input.
    lInput.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(lCase.Method)},
                              {QStringLiteral("host"), lRequest.Host},
                              {QStringLiteral("path"), lCase.Path},
                              {QStringLiteral("query"), Pairs(lCase.Query)},
                              {QStringLiteral("headers"), Pairs(lCase.Headers)},
                              {QStringLiteral("body"), QString::fromUtf8(lCase.Body)},
                              {QStringLiteral("signed"), lCase.SignedPayload},
                              {QStringLiteral("region"), QStringLiteral("eu-central-1")},
                              {QStringLiteral("access"), lCredentials.AccessKeyId},
                              {QStringLiteral("secret"), lCredentials.SecretAccessKey},
                              {QStringLiteral("time"), QString::fromLatin1(TS3SigV4Signer::AmzDate(cTime))}});
  }
  const std::optional<QStringList> lTheirs = RunPeer(QStringLiteral("tests/core/net/sigv4_peer.py"), lInput);
  if (!lTheirs)
    GTEST_SKIP() << "python3-botocore is not installed: the S3 signer cannot be compared with it";
  // Has to stop the test on a difference, since the loop below indexes both lists by the same row
  // number.
  ASSERT_EQ(lTheirs->size(), lCases.size());
  for (qsizetype i = 0; i < lCases.size(); ++i)
    EXPECT_EQ(lOurs[i].toStdString(), (*lTheirs)[i].toStdString()) << lCases[i].Title;
}

// Pins the text that gets signed, line by line, so that a wrong rule shows up here even where the
// peer's library is not installed and the comparison above is skipped.
TEST(S3SigV4Signer, CanonicalRequestLayout)
{
  TSignRequest lRequest;
  lRequest.Method = "get";
  lRequest.Host = QStringLiteral("127.0.0.1:9000");
  lRequest.Path = QStringLiteral("/b/a b+c/ü");
  lRequest.Query = {{QStringLiteral("prefix"), QStringLiteral("x y")},
                    {QStringLiteral("delimiter"), QStringLiteral("/")}};
  // The two spellings of x-amz-meta-b are one header after lower-casing: " 1 " is trimmed and
  // joined with "3" in the order given, which makes "x-amz-meta-b:1,3". User-Agent is expected to
  // stay out of the signed headers.
  lRequest.Headers = {
      {"X-Amz-Meta-B", " 1 "}, {"x-amz-meta-a", "2"}, {"User-Agent", "korvalin"}, {"x-amz-meta-b", "3"}};
  // Must come before CanonicalRequest: the expected text holds x-amz-date and
  // x-amz-content-sha256, which this test does not set itself. Authorization is in the request by
  // then as well and must not appear in the text.
  TS3SigV4Signer::Sign(lRequest, {QStringLiteral("id"), QStringLiteral("secret")}, QStringLiteral("us-east-1"), cTime,
                       TS3SigV4Signer::cUnsignedPayload);
  // Needed for the call only; the list of signed names is checked as the line before the payload
  // in the text and again in the Authorization header.
  QByteArray lSigned;
  const QByteArray lCanonical = TS3SigV4Signer::CanonicalRequest(lRequest, lSigned);
  EXPECT_EQ(lCanonical.toStdString(), "GET\n"
                                      "/b/a%20b%2Bc/%C3%BC\n"
                                      "delimiter=%2F&prefix=x%20y\n"
                                      "host:127.0.0.1:9000\n"
                                      "x-amz-content-sha256:UNSIGNED-PAYLOAD\n"
                                      "x-amz-date:20260314T092653Z\n"
                                      "x-amz-meta-a:2\n"
                                      "x-amz-meta-b:1,3\n"
                                      "\n"
                                      "host;x-amz-content-sha256;x-amz-date;x-amz-meta-a;x-amz-meta-b\n"
                                      "UNSIGNED-PAYLOAD");
  // Compares up to "Signature=" only, as the value itself is the matter of the comparison with
  // botocore. The day in the scope, 20260314, comes from cTime.
  EXPECT_TRUE(lRequest.Header("Authorization")
                  .startsWith("AWS4-HMAC-SHA256 Credential=id/20260314/us-east-1/s3/aws4_request, "
                              "SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-meta-a;x-amz-meta-b, "
                              "Signature="));
  // "secret" is the secret key passed to Sign above. The signature is hexadecimal and cannot
  // contain that word by chance.
  EXPECT_FALSE(lRequest.Header("Authorization").contains("secret"));
  // The empty body's hash is SHA-256 of nothing.
  EXPECT_EQ(TS3SigV4Signer::PayloadHash({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Each call leaves out one thing: the access key id, the secret key, then the region. All three
// share one request, so the last check shows that none of them left an Authorization header
// behind.
TEST(S3SigV4Signer, RefusesMissingCredentialsAndRegion)
{
  TSignRequest lRequest;
  lRequest.Method = "GET";
  lRequest.Path = QStringLiteral("/");
  EXPECT_THROW(TS3SigV4Signer::Sign(lRequest, {QString(), QStringLiteral("s")}, QStringLiteral("r"), cTime, "x"),
               EArgumentException);
  EXPECT_THROW(TS3SigV4Signer::Sign(lRequest, {QStringLiteral("i"), QString()}, QStringLiteral("r"), cTime, "x"),
               EArgumentException);
  EXPECT_THROW(TS3SigV4Signer::Sign(lRequest, {QStringLiteral("i"), QStringLiteral("s")}, QString(), cTime, "x"),
               EArgumentException);
  EXPECT_FALSE(lRequest.HasHeader("Authorization"));
}

// Has no body, unlike the S3 case: SharedKey signs the headers that describe the content, such as
// Content-Length, and not the content itself.
struct TAzureCase
{
  const char* Title;
  QByteArray Method;
  QString Path;
  QList<std::pair<QString, QString>> Query;
  QList<std::pair<QByteArray, QByteArray>> Headers;
};

QList<TAzureCase> AzureCases()
{
  using Q = QList<std::pair<QString, QString>>;
  using H = QList<std::pair<QByteArray, QByteArray>>;
  // The paths begin with the account name, as the emulator expects. The signer puts the account in
  // front of the path once more, so "/devstoreaccount1/photos" is signed as
  // "/devstoreaccount1/devstoreaccount1/photos". Content-Length is given as a header where it
  // matters, with "0" as the row for the special rule on empty content.
  return {
      {"list containers", "GET", QStringLiteral("/devstoreaccount1/"),
       Q{{QStringLiteral("comp"), QStringLiteral("list")}}, H{}},
      {"list blobs with prefix, marker and delimiter", "GET", QStringLiteral("/devstoreaccount1/photos"),
       Q{{QStringLiteral("restype"), QStringLiteral("container")},
         {QStringLiteral("comp"), QStringLiteral("list")},
         {QStringLiteral("prefix"), QStringLiteral("2020/a b+c/")},
         {QStringLiteral("delimiter"), QStringLiteral("/")},
         {QStringLiteral("marker"), QStringLiteral("2!32!MDAwMDI4ITIwMjAvYi5qcGch")},
         {QStringLiteral("maxresults"), QStringLiteral("5000")}},
       H{}},
      {"get a blob with a unicode name", "GET", QStringLiteral("/devstoreaccount1/photos/Ärger/日本 語.txt"), Q{},
       H{{"x-ms-range", "bytes=0-99"}}},
      {"put a block blob", "PUT", QStringLiteral("/devstoreaccount1/photos/notes.txt"), Q{},
       H{{"Content-Length", "13"}, {"Content-Type", "text/plain"}, {"x-ms-blob-type", "BlockBlob"}}},
      {"put an empty blob", "PUT", QStringLiteral("/devstoreaccount1/photos/empty"), Q{},
       H{{"Content-Length", "0"}, {"x-ms-blob-type", "BlockBlob"}}},
      {"copy a blob", "PUT", QStringLiteral("/devstoreaccount1/photos/copy.txt"), Q{},
       H{{"x-ms-copy-source", "https://127.0.0.1/devstoreaccount1/photos/a%20b.txt"}}},
      {"delete with conditions", "DELETE", QStringLiteral("/devstoreaccount1/photos/old.txt"), Q{},
       H{{"If-Match", "\"0x8D9\""}, {"x-ms-delete-snapshots", "include"}}},
  };
}

TEST(AzureSharedKeySigner, EqualsTheStorageSdkForATableOfRequests)
{
  const QList<TAzureCase> lCases = AzureCases();
  QJsonArray lInput;
  QStringList lOurs;
  for (const TAzureCase& lCase : lCases) {
    TSignRequest lRequest;
    lRequest.Method = lCase.Method;
    lRequest.Host = QStringLiteral("127.0.0.1:10000");
    lRequest.Path = lCase.Path;
    lRequest.Query = lCase.Query;
    lRequest.Headers = lCase.Headers;
    TAzureSharedKeySigner::Sign(lRequest, cAzureAccount, cAzureKey, cTime);
    lOurs.append(QString::fromUtf8(lRequest.Header("Authorization")));
    // Unlike the S3 test, the peer gets the headers as they are after signing, because x-ms-date
    // and x-ms-version were set by Sign and both sides have to sign the same values; no separate
    // time is sent. Our Authorization is taken out of this copy, as it is the result to be
    // compared.
    auto lHeaders = lRequest.Headers;
    lHeaders.removeIf([](const auto& lHeader) { return lHeader.first == "Authorization"; });
    lInput.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(lCase.Method)},
                              {QStringLiteral("host"), lRequest.Host},
                              {QStringLiteral("path"), lCase.Path},
                              {QStringLiteral("query"), Pairs(lCase.Query)},
                              {QStringLiteral("headers"), Pairs(lHeaders)},
                              {QStringLiteral("account"), cAzureAccount},
                              {QStringLiteral("key"), cAzureKey}});
  }
  const std::optional<QStringList> lTheirs = RunPeer(QStringLiteral("tests/core/net/sharedkey_peer.py"), lInput);
  if (!lTheirs)
    GTEST_SKIP() << "python3-azure-storage is not installed: the SharedKey signer cannot be compared with it";
  // Ends the test when the peer returned too few or too many results, before the loop uses the row
  // numbers on both lists.
  ASSERT_EQ(lTheirs->size(), lCases.size());
  for (qsizetype i = 0; i < lCases.size(); ++i)
    EXPECT_EQ(lOurs[i].toStdString(), (*lTheirs)[i].toStdString()) << lCases[i].Title;
}

// Calls StringToSign directly, without Sign, so the x-ms-date lines come from the headers written
// here and cTime plays no part.
TEST(AzureSharedKeySigner, StringToSignLayout)
{
  struct TCase
  {
    const char* Title;
    TSignRequest Request;
    std::string Expected;
  };
  TSignRequest lAll;
  lAll.Method = "put";
  lAll.Path = QStringLiteral("/c/a b");
  // "Comp" and "comp" become one lower-case name with its values sorted, not kept in the order
  // given: "block" and "a" give "comp:a,block", after "blockid:x=y".
  lAll.Query = {{QStringLiteral("Comp"), QStringLiteral("block")},
                {QStringLiteral("blockid"), QStringLiteral("x=y")},
                {QStringLiteral("comp"), QStringLiteral("a")}};
  // The standard headers have fixed places after the method, whatever their order here. Date is
  // not set, which leaves the empty line after text/plain. The x-ms- headers follow, lower-cased,
  // trimmed and sorted by name, so x-ms-version moves from first to last.
  lAll.Headers = {{"Content-Encoding", "gzip"},
                  {"Content-Language", "de"},
                  {"Content-Length", "42"},
                  {"Content-MD5", "md5=="},
                  {"Content-Type", "text/plain"},
                  {"If-Modified-Since", "IMS"},
                  {"If-Match", "IM"},
                  {"If-None-Match", "INM"},
                  {"If-Unmodified-Since", "IUS"},
                  {"Range", "bytes=1-2"},
                  {"x-ms-version", "2021-08-06"},
                  {"X-MS-Meta-Zeta", "  z  "},
                  {"x-ms-date", "Sat, 14 Mar 2026 09:26:53 GMT"}};
  // Headers that are absent still keep their empty lines, and a Content-Length of "0" is written
  // as an empty line too. Without a query the text ends right after the path.
  TSignRequest lEmpty;
  lEmpty.Method = "PUT";
  lEmpty.Path = QStringLiteral("/c/e");
  lEmpty.Headers = {{"Content-Length", "0"}, {"x-ms-date", "D"}};
  const TCase lCases[] = {
      {"every header and a query with a repeated name", lAll,
       "PUT\ngzip\nde\n42\nmd5==\ntext/plain\n\nIMS\nIM\nINM\nIUS\nbytes=1-2\n"
       "x-ms-date:Sat, 14 Mar 2026 09:26:53 GMT\nx-ms-meta-zeta:z\nx-ms-version:2021-08-06\n"
       "/acct/c/a%20b\nblockid:x=y\ncomp:a,block"},
      {"a length of 0 is left empty", lEmpty, "PUT\n\n\n\n\n\n\n\n\n\n\n\nx-ms-date:D\n/acct/c/e"},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TAzureSharedKeySigner::StringToSign(lCase.Request, QStringLiteral("acct")).toStdString(), lCase.Expected)
        << lCase.Title;
}

TEST(AzureSharedKeySigner, SetsDateVersionAndRefusesBadKeys)
{
  TSignRequest lRequest;
  lRequest.Method = "GET";
  lRequest.Path = QStringLiteral("/devstoreaccount1/c");
  TAzureSharedKeySigner::Sign(lRequest, cAzureAccount, cAzureKey, cTime);
  EXPECT_EQ(lRequest.Header("x-ms-date"), "Sat, 14 Mar 2026 09:26:53 GMT");
  EXPECT_EQ(lRequest.Header("x-ms-version"), TAzureSharedKeySigner::cServiceVersion);
  EXPECT_TRUE(lRequest.Header("Authorization").startsWith("SharedKey devstoreaccount1:"));
  // Shared by all the refused calls below, so that the single check at the end covers each of
  // them.
  TSignRequest lOther;
  lOther.Method = "GET";
  for (const QString& lKey : {QStringLiteral("not base64!"), QString()}) {
    // Written out instead of EXPECT_THROW because the message of the exception is examined.
    // Another type of exception is not caught here and fails the test.
    try {
      TAzureSharedKeySigner::Sign(lOther, cAzureAccount, lKey, cTime);
      ADD_FAILURE() << "a bad key was accepted";
    } catch (const EArgumentException& lError) {
      // Every string contains the empty string, so for the empty key the check below would fail
      // whatever the message says.
      if (!lKey.isEmpty()) {
        // An error message can end up in a log or a dialog, so it must not repeat the key.
        EXPECT_FALSE(lError.Message().contains(lKey));
      }
    }
  }
  // The key is valid here, which leaves the empty account name as the only reason to refuse.
  EXPECT_THROW(TAzureSharedKeySigner::Sign(lOther, QString(), cAzureKey, cTime), EArgumentException);
  EXPECT_FALSE(lOther.HasHeader("Authorization"));
}

} // namespace
