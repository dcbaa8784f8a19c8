// HTTP statuses as errors, the address texts of hosts, the progress steps of a download
// and the masking of secrets in HTTP traces.
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/net/Qiv.Net.Download.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "core/threading/Qiv.Progress.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// The exact wording expected for statuses 429 and 503. The comparison is for equality, so a change
// of one character in the raised text fails both rows. The rows append the caller's message in
// parentheses, so the full text ends in "transferred. (Listing failed)".
const QString cThrottled = QStringLiteral(
    "The request failed because the connection has been throttled by the server. Please try to perform the operation "
    "again later. Please consider to deactivate unused statistics as well to decrease the overall amount of data "
    "transferred.");

// The outcome of one call as plain values. The defaults mean that nothing was thrown, which is
// what the rows for 200 and 399 compare against.
struct TRaised
{
  bool Raised = false;
  bool Threshold = false;
  uint32_t Code = 0;
  QString Message;
};

// Turns the exception into a value, so that one table can hold both the statuses that throw and
// those that return. An exception of another type is not caught here and fails the test.
TRaised Raise(int pStatus, const QString& pMessage, const std::optional<QString>& pBody)
{
  TRaised lResult;
  try {
    // An absent body is passed as a null pointer, which is distinct from a body that is present
    // but empty. The pointer refers into pBody and is valid for this call only.
    RaiseHTTPStatusError(pStatus, pMessage, pBody ? &*pBody : nullptr);
  } catch (const EThresholdError& lError) {
    // Handlers are tried in order. This one stands before the EOSError one, so a threshold error
    // is recorded as such even where it would match both.
    lResult = {true, true, lError.ErrorCode, lError.Message()};
  } catch (const EOSError& lError) {
    lResult = {true, false, lError.ErrorCode, lError.Message()};
  }
  return lResult;
}

} // namespace

TEST(HTTPStatusError, StatusesBecomeCodedErrors)
{
  struct TCase
  {
    int Status;
    std::optional<QString> Body;
    bool Raised;
    bool Threshold;
    uint32_t Code;
    QString Message;
  };
  const QString m = QStringLiteral("Listing failed");
  // Code and message of the body are appended as " - CODE: MESSAGE", and the code ends at a comma
  // or at the closing tag. "-1, X" therefore gives "Listing failed - -1", where the first dash is
  // the separator and the second the sign. Without a body, 500 shares code 2 with 404, and 502
  // shares code 1 with 400.
  const TCase cCases[] = {
      {200, std::nullopt, false, false, 0, {}},
      {399, std::nullopt, false, false, 0, {}},
      {400, std::nullopt, true, false, 1, m},
      {401, std::nullopt, true, false, 1244, m},
      {403, std::nullopt, true, false, 5, m},
      {404, std::nullopt, true, false, 2, m},
      {500, std::nullopt, true, false, 2, m},
      {502, std::nullopt, true, false, 1, m},
      {429, std::nullopt, true, false, 170, cThrottled + QStringLiteral(" (") + m + QLatin1Char(')')},
      {503, std::nullopt, true, false, 170, cThrottled + QStringLiteral(" (") + m + QLatin1Char(')')},
      // the threshold error wins over every error status
      {404,
       QStringLiteral("<m:error><m:code>-2147024860, Microsoft.SharePoint.SPQueryThrottledException</m:code>"
                      "<m:message xml:lang=\"en-US\">Too many items.</m:message></m:error>"),
       true, true, 68, m + QStringLiteral(" - -2147024860: Too many items.")},
      {500, QStringLiteral("<m:code>-2147024860</m:code>"), true, true, 68, m + QStringLiteral(" - -2147024860")},
      // up to 399 the body is not looked at
      {200, QStringLiteral("<m:code>-2147024860</m:code>"), false, false, 0, {}},
      // a message without a code: only ": " and the message
      {403, QStringLiteral("<m:message>No access</m:message>"), true, false, 5, m + QStringLiteral(": No access")},
      // a code ended by "</m:code>"; no message element
      {401, QStringLiteral("<m:code>-1, X</m:code>"), true, false, 1244, m + QStringLiteral(" - -1")},
      {400, QStringLiteral("<m:code>42</m:code>"), true, false, 1, m + QStringLiteral(" - 42")},
      // a body without either element changes nothing
      {400, QStringLiteral("<error>plain</error>"), true, false, 1, m},
  };
  for (const TCase& c : cCases) {
    // Several rows share a status (400 stands in three), so the expected values in the failure
    // tell which row it was.
    SCOPED_TRACE(c.Status);
    const TRaised lRaised = Raise(c.Status, m, c.Body);
    EXPECT_EQ(lRaised.Raised, c.Raised);
    EXPECT_EQ(lRaised.Threshold, c.Threshold);
    EXPECT_EQ(lRaised.Code, c.Code);
    EXPECT_EQ(lRaised.Message, c.Message);
  }
}

TEST(HostAddresses, AddressTextsAndLoopback)
{
  struct TCase
  {
    const char* Text;
    bool V4, V6, Loopback;
  };
  const TCase cCases[] = {
      {"10.0.0.1", true, false, false},
      {"256.1.1.1", false, false, false},
      {"127.0.0.1", true, false, true},
      {"127.1.2.3", true, false, true},
      {"1.2.3", false, false, false},
      {"  ::1%lo  ", false, true, false},
      {"::1", false, true, true},
      {"[::1]", false, false, true},
      {"FE80::0202:B3FF:FE1E:8329", false, true, false},
      {"::ffff:192.0.2.1", false, true, false},
      {"1::2::3", false, false, false},
      {"localhost", false, false, true},
      {"LOCALHOST", false, false, true},
      {"example.com", false, false, false},
      {"127.0.0.1.example.com", false, false, false},
      {"127.0.0.+1", false, false, false},
  };
  for (const TCase& c : cCases) {
    const QString lText = QString::fromLatin1(c.Text);
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsIPv4Address(lText), c.V4);
    EXPECT_EQ(IsIPv6Address(lText), c.V6);
    // The expected value is derived from the other two columns, so a text that neither family
    // accepts must be refused here too, "localhost" included.
    EXPECT_EQ(IsIPAddress(lText), c.V4 || c.V6);
    EXPECT_EQ(IsLoopbackHost(lText), c.Loopback);
  }
}

TEST(HostAddresses, ResolveHostToIPv4)
{
  EXPECT_EQ(ResolveHostToIPv4(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
  const QString lLocal = ResolveHostToIPv4(QStringLiteral("localhost"));
  EXPECT_TRUE(lLocal.startsWith(QStringLiteral("127."))) << lLocal.toStdString();
  // The reserved top-level domain never resolves.
  EXPECT_EQ(ResolveHostToIPv4(QStringLiteral("no-such-host.invalid")), QString());
  // An empty name gives the same empty result as a failed lookup. QString compares null and empty
  // as equal, so the test does not tell them apart.
  EXPECT_EQ(ResolveHostToIPv4(QString()), QString());
}

// Bytes shown in kilobytes; the maximum is set when it differs, to 0 (indeterminate) when
// the report is the final size; a cancelled control stops the download.
TEST(DownloadProgress, StepsInKilobytes)
{
  const Ref<TDummyProgressControl> lControl = Make<TDummyProgressControl>();
  TDownloadProgress lProgress(lControl.get());
  lProgress.Start();
  EXPECT_TRUE(lProgress.OnProgress(0, 10240));
  EXPECT_EQ(lControl->GetMax(), 10);
  EXPECT_TRUE(lProgress.OnProgress(3000, 10240));
  // Kilobytes are rounded down: 3000 / 1024 is 2.93 and gives 2, and 6000 bytes below give 5.
  // OnProgress takes the running total, so the position becomes 5 and not 2 + 5.
  EXPECT_EQ(lControl->Position(), 2);
  EXPECT_TRUE(lProgress.OnProgress(6000, 10240));
  EXPECT_EQ(lControl->Position(), 5);
  EXPECT_EQ(lControl->GetMax(), 10);
  EXPECT_TRUE(lProgress.OnProgress(10240, 10240));
  // The last report has equal sizes, yet the maximum stays at 10: it already matches 10240 / 1024,
  // so it is not set again.
  EXPECT_EQ(lControl->GetMax(), 10);
  EXPECT_EQ(lControl->Position(), 10);
  // A size that grows with the data (no length announced): the maximum is the final size
  // on each report, so the bar stays indeterminate.
  const Ref<TDummyProgressControl> lGrowing = Make<TDummyProgressControl>();
  TDownloadProgress lGrowingProgress(lGrowing.get());
  lGrowingProgress.Start();
  // Sets a maximum that differs from the 4 KB of the next report. The 0 expected afterwards must
  // then come from OnProgress and cannot be a leftover.
  lGrowing->SetMax(1);
  EXPECT_TRUE(lGrowingProgress.OnProgress(4096, 4096));
  EXPECT_EQ(lGrowing->GetMax(), 0);
  EXPECT_EQ(lGrowing->Position(), 4);
  lControl->Cancel();
  // The same report returned true above, so the cancel alone makes the difference.
  EXPECT_FALSE(lProgress.OnProgress(10240, 10240));
  // Without a control every report goes on.
  TDownloadProgress lSilent(nullptr);
  EXPECT_TRUE(lSilent.OnProgress(1, 2));
}

TEST(LogRedaction, HttpTraceKeepsNoSecret)
{
  struct TCase
  {
    const char* Text;
    const char* Expected;
  };
  // Header names match in any case and keep their spelling, and the value is masked to the end of
  // its line, with one blank after the colon even where the input had none. In a query only the
  // value up to the next "&" goes: "sig=a%2Bb%3D&se=1" becomes "sig=*****&se=1". The x-ms-version
  // and Host rows guard against masking too much.
  const TCase cCases[] = {
      {"Authorization: AWS4-HMAC-SHA256 Credential=AKID/x, Signature=abc", "Authorization: *****"},
      {"authorization:Bearer abc", "authorization: *****"},
      {"x-amz-security-token: FQoG", "x-amz-security-token: *****"},
      {"x-ms-encryption-key: c2VjcmV0", "x-ms-encryption-key: *****"},
      {"x-ms-copy-source-authorization: Bearer t", "x-ms-copy-source-authorization: *****"},
      {"x-ms-version: 2021-08-06", "x-ms-version: 2021-08-06"},
      {"Host: bucket.example", "Host: bucket.example"},
      {"GET /k?X-Amz-Credential=AKID&X-Amz-Signature=f00d&x=1 HTTP/1.1",
       "GET /k?X-Amz-Credential=*****&X-Amz-Signature=*****&x=1 HTTP/1.1"},
      {"GET /c/b?sv=2021&sig=a%2Bb%3D&se=1 HTTP/1.1", "GET /c/b?sv=2021&sig=*****&se=1 HTTP/1.1"},
      {"https://user:pw@host/path", "https://*****@host/path"},
      {"Host: a\r\nAuthorization: Basic dTpw\r\nAccept: */*", "Host: a\r\nAuthorization: *****\r\nAccept: */*"},
  };
  for (const TCase& c : cCases)
    EXPECT_EQ(TLogRedaction::RedactHttpTrace(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Expected)) << c.Text;
}
