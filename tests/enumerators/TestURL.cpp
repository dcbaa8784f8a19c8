// Scan-target addresses: parsing every address form into its parts, the text form built
// back, parse errors (with credentials masked), encoding, wildcards, browser addresses and
// comparison.
#include "core/base/Qiv.Exceptions.h"
#include "enumerators/Qiv.Net.URL.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The message of the EConvertError that parsing pAddress raises ("" when it parses).
QString ParseError(const QString& pAddress)
{
  try {
    TURL::Create(pAddress);
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return QString();
}

TURL Make(const char* pProtocol, const char* pHost, const char* pPath, uint32_t pPort = 0, const char* pParams = "")
{
  return TURL::Construct(S(pHost), S(pPath), pPort, S(pProtocol), QString(), QString(), S(pParams));
}

// --- Recognising addresses ---------------------------------------------------------------

TEST(TURLTest, IsURLTellsAddressesFromPaths)
{
  const struct
  {
    const char* Text;
    bool Expected;
  } cCases[] = {
      {"C:\\Data", false},
      {"\\\\server\\share", false},
      {"/home/user", false},
      {"relative/dir", false},
      {"ab:", false},
      {"ab: x", false},
      {"x://host", false},
      {"192.168.1.*", false},
      {"", false},
      {"ab:c", true},
      {"ssh:", false},
      {"ssh://", true},
      {"file:\\x", true},
      {"s3://", true},
      {"ftp:/x", true},
      {"ab:<x", false},
      {"https://host/x", true},
      {"mtp:Phone", true},
      {"shell:Downloads", true},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::IsURL(S(c.Text)), c.Expected) << c.Text;
}

// --- Parsing: every prefix, with user, password, port and encoded characters --------------

struct TParseCase
{
  const char* Address;
  const char* Protocol;
  const char* Username;
  const char* Password;
  const char* Host;
  uint32_t Port;
  const char* Path;
  const char* Params;
  bool UseSSL;
  const char* Text; // AsUrl() of the parsed record
};

const TParseCase cParseCases[] = {
    {"sqlite:/home/u/scan.sqlite", "sqlite", "", "", "", 0, "/home/u/scan.sqlite", "", false,
     "sqlite:/home/u/scan.sqlite"},
    {"zip:/home/u/a%20b.zip", "zip", "", "", "", 0, "/home/u/a b.zip", "", false, "zip:/home/u/a%20b.zip"},
    {"sharepoint://contoso.sharepoint.com/sites/Team/Shared%20Documents", "sharepoint", "", "",
     "contoso.sharepoint.com", 0, "/sites/Team/Shared Documents", "", false,
     "sharepoint://contoso.sharepoint.com/sites/Team/Shared%20Documents"},
    {"azureblob://account/container/dir%C3%A4", "azureblob", "", "", "account", 0, "/container/dir\xC3\xA4", "", false,
     "azureblob://account/container/dir%C3%A4"},
    {"s3://AKID:se%2Fcret@s3.example.com/bucket/key+1.txt", "s3", "AKID", "se/cret", "s3.example.com", 0,
     "/bucket/key+1.txt", "", false, "s3://AKID:se%2Fcret@s3.example.com/bucket/key+1.txt"},
    {"s3://", "s3", "", "", "*", 0, "", "", false, "s3://*/"},
    // A key pair without "@" is user information, not host and port.
    {"s3://KEY:SECRET/bucket", "s3", "KEY", "SECRET", "*", 0, "/bucket", "", false, "s3://KEY:SECRET@*/bucket"},
    {"s3c://minio.local:9000/bucket/dir", "s3c", "", "", "minio.local", 9000, "/bucket/dir", "", false,
     "s3c://minio.local:9000/bucket/dir"},
    // User and host of an Outlook address move into the path.
    {"outlook://john@contoso.com/Inbox", "outlook", "", "", "", 0, "\\john@contoso.com\\Inbox", "", false, nullptr},
    {"file:///home/u/a+b", "file", "", "", "", 0, "/home/u/a+b", "", false, "file:///home/u/a+b"},
    {"file:\\\\server\\share\\dir", "file", "", "", "server", 0, "/share/dir", "", false, nullptr},
    {"mtp:Phone/Internal%20storage", "mtp", "", "", "", 0, "Phone/Internal storage", "", false,
     "mtp:/Phone/Internal%20storage"},
    {"vdisk:/mnt/disk.vhdx", "vdisk", "", "", "", 0, "/mnt/disk.vhdx", "", false, "vdisk:/mnt/disk.vhdx"},
    {"webdav://user:pw@host:8080/dav/a%20b", "webdav", "user", "pw", "host", 8080, "/dav/a b", "", false,
     "webdav://user:pw@host:8080/dav/a%20b"},
    {"shell:Downloads", "shell", "", "", "", 0, "Downloads", "", false, "shell:/Downloads"},
    {"ssh://user:p%40ss@host:2222/home/a%20b", "ssh", "user", "p@ss", "host", 2222, "/home/a b", "", false,
     "ssh://user:p%40ss@host:2222/home/a%20b"},
    {"ssh://host:22/dir", "ssh", "", "", "host", 22, "/dir", "", false, "ssh://host/dir"},
    {"ssh://", "ssh", "", "", "", 0, "//", "", false, "ssh://"},
    {"ssh://host/a+b%2Bc", "ssh", "", "", "host", 0, "/a+b+c", "", false, "ssh://host/a+b+c"},
    {"https://user@host/dav/folder?x=1#frag", "https", "user", "", "host", 443, "/dav/folder", "?x=1#frag", true,
     "https://user@host/dav/folder?x=1#frag"},
    {"http://host:8080/a", "http", "", "", "host", 8080, "/a", "", false, "http://host:8080/a"},
    {"https://[fe80::1]:8443/x", "https", "", "", "[fe80::1]", 8443, "/x", "", true, "https://[fe80::1]:8443/x"},
    {"https://[::1]/x", "https", "", "", "[::1]", 443, "/x", "", true, "https://[::1]/x"},
    {"ftp://host/pub", "ftp", "", "", "host", 21, "/pub", "", false, "ftp://host/pub"},
    {"ftps://host/pub", "ftps", "", "", "host", 0, "/pub", "", true, "ftps://host/pub"},
    {"gdrive://", "gdrive", "", "", "", 0, "//", "", false, "gdrive://"},
    {"ab:c", "ab", "", "", "", 0, "c", "", false, "ab:/c"},
};

TEST(TURLTest, CreateSplitsEveryAddressFormAndAsUrlBuildsItBack)
{
  for (const TParseCase& c : cParseCases) {
    SCOPED_TRACE(c.Address);
    const TURL lUrl = TURL::Create(S(c.Address));
    EXPECT_EQ(lUrl.Protocol, S(c.Protocol));
    EXPECT_EQ(lUrl.Username, S(c.Username));
    EXPECT_EQ(lUrl.Password, S(c.Password));
    EXPECT_EQ(lUrl.Host, S(c.Host));
    EXPECT_EQ(lUrl.Port, c.Port);
    EXPECT_EQ(lUrl.Path, S(c.Path));
    EXPECT_EQ(lUrl.Params, S(c.Params));
    EXPECT_EQ(lUrl.UseSSL, c.UseSSL);
    if (c.Text) {
      EXPECT_EQ(lUrl.AsUrl(), S(c.Text));
    }
  }
}

TEST(TURLTest, TryParseAnswersFalseAndKeepsTheRecordForPlainPaths)
{
  for (const char* lPath : {"C:\\Data", "\\\\server\\share", "/home/user", "ssh:"}) {
    TURL lUrl = Make("keep", "h", "/p");
    EXPECT_FALSE(TURL::TryParse(S(lPath), lUrl)) << lPath;
    EXPECT_EQ(lUrl.Protocol, S("keep"));
  }
  TURL lUrl;
  ASSERT_TRUE(TURL::TryParse(S("ssh://host/x"), lUrl));
  EXPECT_EQ(lUrl.Host, S("host"));
}

// --- Parse errors -------------------------------------------------------------------------

TEST(TURLTest, ParseErrorsNameTheAddressWithCredentialsMasked)
{
  const struct
  {
    const char* Address;
    const char* Message;
  } cCases[] = {
      {"C:\\Data", "Failure parsing URL \"C:\\Data\": Input has to be a URL"},
      {"x://user:secret@host", "Failure parsing URL \"x://user:*****@host\": Input has to be a URL"},
      // Two "@" in the authority: the user name holds an unencoded "@".
      {"ssh://us@er:secret@host/x", "Failure parsing URL \"ssh://us@er:*****@host/x\": Reserved characters in "
                                    "the username or password (\"@\", \":\") have to be encoded"},
      {"ssh://user:p@secret@host/x", "Failure parsing URL \"ssh://user:*****@host/x\": Reserved characters in the "
                                     "username or password (\"@\", \":\") have to be encoded"},
      {"ssh://user:pa:ss@host/x", "Failure parsing URL \"ssh://user:*****@host/x\": Reserved characters in the "
                                  "username or password (\"@\", \":\") have to be encoded"},
      // A port that is no number, with "@" already present: no second attempt.
      {"ssh://user:se+cret@host:abc/x",
       "Failure parsing URL \"ssh://user:*****@host:abc/x\" (Origin: + \"ssh://user:*****@host:abc/x\")"},
      // A user name alone is no secret.
      {"ssh://user@host:abc/x", "Failure parsing URL \"ssh://user@host:abc/x\" (Origin: + \"ssh://user@host:abc/x\")"},
  };
  for (const auto& c : cCases) {
    const QString lMessage = ParseError(S(c.Address));
    EXPECT_EQ(lMessage, S(c.Message)) << c.Address;
    EXPECT_FALSE(lMessage.contains(S("secret"))) << c.Address;
    EXPECT_FALSE(lMessage.contains(S("cret"))) << c.Address;
  }
}

TEST(TURLTest, FileAddressesFailWhenAPartExceedsItsFixedBuffer)
{
  // Capacities include the terminating NUL: host 256, path 2048, user 128, extra 1024.
  const QString lHost255(255, QLatin1Char('h'));
  const QString lHost256(256, QLatin1Char('h'));
  EXPECT_EQ(TURL::Create(S("file://") + lHost255 + S("/x")).Host, lHost255);
  const QString lTooLongHost = S("file://") + lHost256 + S("/x");
  EXPECT_EQ(ParseError(lTooLongHost),
            S("Failure parsing URL \"") + lTooLongHost + S("\" (Origin: + \"") + lTooLongHost + S("\")"));

  const QString lPath2047 = S("/") + QString(2046, QLatin1Char('p'));
  EXPECT_EQ(TURL::Create(S("file://") + lPath2047).Path, lPath2047);
  EXPECT_FALSE(ParseError(S("file://") + lPath2047 + S("p")).isEmpty());

  const QString lUser127(127, QLatin1Char('u'));
  EXPECT_EQ(TURL::Create(S("file://") + lUser127 + S("@h/x")).Username, lUser127);
  EXPECT_FALSE(ParseError(S("file://") + lUser127 + S("u@h/x")).isEmpty());

  EXPECT_TRUE(ParseError(S("file:///x?") + QString(1022, QLatin1Char('q'))).isEmpty());
  EXPECT_FALSE(ParseError(S("file:///x?") + QString(1023, QLatin1Char('q'))).isEmpty());

  // Other schemes are not held to these capacities.
  EXPECT_EQ(TURL::Create(S("ssh://") + lHost256 + S("/x")).Host, lHost256);
}

TEST(TURLTest, MalformedPercentEncodingFailsTheParseWithoutQuotingTheText)
{
  for (const char* lAddress : {"ssh://host/a%zz", "ssh://host/a%4", "ssh://user:secret%FF@host/x"}) {
    const QString lMessage = ParseError(S(lAddress));
    EXPECT_FALSE(lMessage.isEmpty()) << lAddress;
    EXPECT_FALSE(lMessage.contains(S("secret"))) << lAddress;
  }
}

// --- Percent-encoding ---------------------------------------------------------------------

TEST(TURLTest, EncodePathEncodesEachSegment)
{
  const struct
  {
    const char* Path;
    const char* Additional;
    const char* Expected;
  } cCases[] = {
      {"", "", "/"},
      {"/", "", "/"},
      {"a b", "", "/a%20b"},
      {"a//b", "", "/a//b"},
      {"/dir/a#b?c/", "", "/dir/a%23b%3Fc/"},
      {"/\xC3\xA4", "", "/%C3%A4"},
      {"/x!()[]'$=,y", "", "/x%21%28%29%5B%5D%27%24%3D%2Cy"},
      {"/\"<>\\^`{|}", "", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"/100%", "", "/100%25"},
      {"/a+b~c-_.d&e", "", "/a+b~c-_.d&e"},
      {"/a&b", "&", "/a%26b"},
      {"/tab\there", "", "/tab%09here"},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::EncodePath(S(c.Path), S(c.Additional)), S(c.Expected)) << c.Path;
}

TEST(TURLTest, EncodeAuthEncodesTheReservedCharacters)
{
  const struct
  {
    const char* Text;
    const char* Additional;
    const char* Expected;
  } cCases[] = {
      {"us@er:p/w", "", "us%40er%3Ap%2Fw"},
      {"a b%", "", "a%20b%25"},
      {"x;y=z'", "", "x%3By%3Dz%27"},
      {"[a]\\?#<>\"^`{|}", "", "%5Ba%5D%5C%3F%23%3C%3E%22%5E%60%7B%7C%7D"},
      {"\xC3\xA4", "", "%C3%A4"},
      {"!$&()*+,-._~", "", "!$&()*+,-._~"},
      {"a&b", "&", "a%26b"},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::EncodeAuth(S(c.Text), S(c.Additional)), S(c.Expected)) << c.Text;
}

TEST(TURLTest, DecodeIsStrictAndKeepsPlusSigns)
{
  EXPECT_EQ(TURL::Decode(S("%41%c3%a4+b")), S("A\xC3\xA4+b"));
  EXPECT_EQ(TURL::Decode(S("%EF%BB%BFx")), QString(QChar(0xFEFF)) + S("x"));
  for (const char* lBad : {"%", "%4", "%zz", "a%g0", "%FF", "%C3"})
    EXPECT_THROW(TURL::Decode(S(lBad)), EConvertError) << lBad;
  // Encoding and decoding are inverse over any text.
  const QString lText = S("/a b/\xC3\xA4%#?+/\xF0\x9F\x98\x80");
  EXPECT_EQ(TURL::Decode(TURL::EncodePath(lText)), lText);
  EXPECT_EQ(TURL::Decode(TURL::EncodeAuth(lText)), lText);
}

// The paths of ssh addresses are a Unix host's file names: bytes, carried as themselves in
// both directions, while other schemes keep their UTF-8 form.
TEST(TURLTest, SshPathsCarryTheFileNamesBytes)
{
  const QString lName = DecodeFileName(QByteArray("/d/\x80\x81\x82/caf\xC3\xA9 \xFF"));
  EXPECT_EQ(TURL::EncodeFileNamePath(lName), S("/d/%80%81%82/caf%C3%A9%20%FF"));
  EXPECT_EQ(TURL::DecodeFileNamePath(S("/d/%80%81%82/caf%C3%A9%20%FF")), lName);
  // A character of the codec's block that stands in the text itself is its byte too.
  EXPECT_EQ(TURL::DecodeFileNamePath(S("/x") + QChar(0xEFFF)), S("/x") + QChar(0xEFFF));
  EXPECT_THROW(TURL::DecodeFileNamePath(S("/a%g0")), EConvertError);

  const TURL lSsh = TURL::Create(S("ssh://user@host:2222/d/%80%81%82/%FF"));
  EXPECT_EQ(EncodeFileName(lSsh.Path), QByteArray("/d/\x80\x81\x82/\xFF"));
  EXPECT_EQ(lSsh.AsUrl({TURLCompareOption::IgnoreCredentials}), S("ssh://host:2222/d/%80%81%82/%FF"));
  EXPECT_TRUE(TURL::IsFileNameAddress(S("SSH://host/")));
  EXPECT_FALSE(TURL::IsFileNameAddress(S("https://host/")));
  // Other schemes stay strict UTF-8.
  EXPECT_THROW(TURL::Create(S("https://host/%FF")), EConvertError);
  TURL lWeb = TURL::Create(S("https://host/a"));
  lWeb.Path = S("/") + QChar(0xEF80);
  EXPECT_EQ(lWeb.AsUrl(), S("https://host/%EE%BE%80"));
}

// --- Text forms ---------------------------------------------------------------------------

TEST(TURLTest, AsUrlFollowsItsOptions)
{
  using O = TURLCompareOption;
  const TURL lSsh = TURL::Create(S("ssh://user:pw@host:2222/a%20b?q=1"));
  const struct
  {
    TURLCompareOptions Options;
    const char* Expected;
  } cCases[] = {
      {{}, "ssh://user:pw@host:2222/a%20b?q=1"},
      {{O::IgnoreCredentials}, "ssh://host:2222/a%20b?q=1"},
      {{O::IgnoreProtocol, O::IgnoreCredentials}, "host:2222/a%20b?q=1"},
      {{O::IgnorePort}, "ssh://user:pw@host/a%20b?q=1"},
      {{O::IgnoreParams}, "ssh://user:pw@host:2222/a%20b"},
      {{O::DontEncodePath}, "ssh://user:pw@host:2222/a b?q=1"},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(lSsh.AsUrl(c.Options), S(c.Expected)) << c.Expected;

  EXPECT_EQ(Make("ssh", "host", "/x", 22).AsUrl(), S("ssh://host/x"));
  EXPECT_EQ(Make("ssh", "host", "/x", 2222).AsUrl(), S("ssh://host:2222/x"));
  EXPECT_EQ(Make("ssh", "host", "/x", 2).AsUrl(), S("ssh://host:2/x"));
  EXPECT_EQ(Make("https", "host", "", 0, "?q").AsUrl(), S("https://host/?q"));
  EXPECT_EQ(Make("file", "", "/home/u/a b").AsUrl(), S("file:///home/u/a b"));
  EXPECT_EQ(Make("gdrive", "", "//").AsUrl(), S("gdrive://"));
  EXPECT_EQ(Make("gdrive", "", "/My Drive/x").AsUrl(), S("gdrive://My%20Drive/x"));
  // A SharePoint target's path: "sharepoint:" before the web address, which stays as it is.
  EXPECT_EQ(TURL::StripCredentials(S("sharepoint:http://127.0.0.1:8080/sites/a%20b/")),
            S("sharepoint:http://127.0.0.1:8080/sites/a%20b/"));
  EXPECT_EQ(TURL::Create(S("sharepoint:https://host/x/")).AsUrl(), S("sharepoint:https://host/x/"));
  EXPECT_EQ(
      TURL::Create(S("sharepoint:https://host/a%20b")).AsUrl(TURLCompareOptions{TURLCompareOption::DontEncodePath}),
      S("sharepoint:https://host/a b"));
  EXPECT_EQ(Make("sharepoint", "", "/x").AsUrl(), S("sharepoint:/x"));
  // A login inside the web address goes too, wherever the address is shown.
  EXPECT_EQ(TURL::StripCredentials(S("sharepoint:https://user:pw@host/sites/a%20b/")),
            S("sharepoint:https://host/sites/a%20b/"));
  EXPECT_EQ(TURL::StripCredentials(S("sharepoint:http://user@127.0.0.1:8080/x")),
            S("sharepoint:http://127.0.0.1:8080/x"));
  EXPECT_EQ(TURL::StripCredentials(S("ssh://user:pw@host:2222/x")), S("ssh://host:2222/x"));
  EXPECT_EQ(TURL::StripCredentials(S("/home/u")), S("/home/u"));
}

TEST(TURLTest, AsUncGivesTheWebDavShareForm)
{
  const struct
  {
    const char* Address;
    const char* Expected;
  } cCases[] = {
      {"https://host/folder/sub", "\\\\host@SSL\\folder\\sub"},
      {"https://host", "\\\\host@SSL\\DavWWWRoot\\"},
      {"http://host/x", "\\\\host\\x"},
      {"http://host:8080/", "\\\\host@8080\\DavWWWRoot\\"},
      {"https://[fe80::1]:8443/x", "\\\\fe80--1.ipv6-literal.net@SSL@8443\\x"},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::Create(S(c.Address)).AsUnc(), S(c.Expected)) << c.Address;
}

TEST(TURLTest, StripProtocolRemovesTheScheme)
{
  const struct
  {
    const char* Text;
    const char* Expected;
  } cCases[] = {
      {"ssh://host/x", "host/x"},
      {"mtp:dev/x", "dev/x"},
      {"file:///home/u", "///home/u"},
      {"file:////server/share", "//server/share"},
      {"file://C:/x", "C:/x"},
      {"file:\\\\C:\\x", "C:\\x"},
      {"C:\\x", "C:\\x"},
      {"/home/u", "/home/u"},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::StripProtocol(S(c.Text)), S(c.Expected)) << c.Text;
}

// --- Wildcards ----------------------------------------------------------------------------

TEST(TURLTest, CreateWithWildcardsKeepsAQuestionMarkInThePath)
{
  const struct
  {
    const char* Address;
    const char* Path;
    const char* Params;
  } cCases[] = {
      {"https://host/dir/page.aspx?id=5", "/dir/page.aspx", "?id=5"},
      {"https://host/dir/file?.txt", "/dir/file?.txt", ""},
      {"https://host/page.html?a", "/page.html?a", ""},
      {"https://host/page.PHP?a=b&c=d", "/page.PHP", "?a=b&c=d"},
      {"ssh://host/dir/a?c.txt", "/dir/a?c.txt", ""},
  };
  for (const auto& c : cCases) {
    const TURL lUrl = TURL::CreateWithWildcards(S(c.Address));
    EXPECT_EQ(lUrl.Path, S(c.Path)) << c.Address;
    EXPECT_EQ(lUrl.Params, S(c.Params)) << c.Address;
  }
}

TEST(TURLTest, SplitPathWithWildCardsSeparatesTheTrailingPattern)
{
  const struct
  {
    const char* Address;
    const char* Folder;
    const char* Wildcard;
  } cCases[] = {
      {"ssh://user@host:2222/dir/*.txt", "ssh://user@host:2222/dir/", "*.txt"},
      {"ssh://host/dir", "ssh://host/dir", ""},
      {"https://host/dir/file?.txt", "https://host/dir/", "file?.txt"},
      {"https://host/dir/page.aspx?id=5", "https://host/dir/page.aspx?id=5", ""},
      {"s3://bucket/*", "s3://bucket/", "*"},
      {"sftp://host/a/b*/c*.log", "sftp://host/a/", "b*/c*.log"},
  };
  for (const auto& c : cCases) {
    QString lWildcard = S("stale");
    EXPECT_EQ(TURL::SplitPathWithWildCards(S(c.Address), lWildcard), S(c.Folder)) << c.Address;
    EXPECT_EQ(lWildcard, S(c.Wildcard)) << c.Address;
  }
  QString lWildcard;
  EXPECT_THROW(TURL::SplitPathWithWildCards(S("ssh://us@er:pw@host/*"), lWildcard), EConvertError);
}

// --- Browser addresses --------------------------------------------------------------------

TEST(TURLTest, TrimBrowserURLFindsTheFolderBehindAPage)
{
  const struct
  {
    const char* Path;
    const char* Params;
    const char* Expected;
  } cCases[] = {
      {"/sites/Team/Shared Documents/Forms/AllItems.aspx", "?id=%2Fsites%2FTeam%2FShared%20Documents%2FSub&viewid=x",
       "/sites/Team/Shared Documents/Sub"},
      {"/sites/Team/Docs/Forms/AllItems.aspx", "?RootFolder=%2Fsites%2FTeam%2FDocs%2FA", "/sites/Team/Docs/A"},
      {"/sites/Team/Docs/AllItems.aspx", "", "/sites/Team/Docs"},
      {"/sites/Team/Docs/Forms/AllItems.aspx", "?id=%2Fother", "/sites/Team/Docs"},
      {"/sites/Team/Docs/Forms/AllItems.aspx", "?id=%2Fsites%2FTeam%2FDocs%zz", "/sites/Team/Docs"},
      {"/personal/u_c_com/_layouts/15/onedrive.aspx", "", "/personal/u_c_com/Documents"},
      {"/personal/u_c_com/_layouts/15/onedrive.aspx", "?id=%2Fpersonal%2Fu_c_com%2FDocuments%2FX",
       "/personal/u_c_com/Documents/X"},
      {"/:f:/r/personal/u/Documents", "?e=abc", "/personal/u/Documents"},
      {"/:f:/s/Team/Eabc", "", "/sites/Team/Eabc"},
      {"/:f/s/Team/x", "", "/sites/Team/x"},
      {"/sites/Team/_layouts/15/start.aspx", "?x=1", "/sites/Team"},
  };
  for (const auto& c : cCases) {
    const TURL lTrimmed = TURL::TrimBrowserURL(Make("https", "contoso.sharepoint.com", c.Path, 443, c.Params));
    EXPECT_EQ(lTrimmed.Path, S(c.Expected)) << c.Path << c.Params;
    EXPECT_EQ(lTrimmed.Params, QString()) << c.Path << c.Params;
    EXPECT_EQ(lTrimmed.Host, S("contoso.sharepoint.com"));
  }
  const TURL lOther = TURL::TrimBrowserURL(Make("https", "h", "/sites/Team/Docs", 443, "?a=b"));
  EXPECT_EQ(lOther.Path, S("/sites/Team/Docs"));
  EXPECT_EQ(lOther.Params, S("?a=b"));
}

TEST(TURLTest, GetParameterValueByNamePrefersTheAmpersandForm)
{
  const struct
  {
    const char* Params;
    const char* Name;
    const char* Expected;
  } cCases[] = {
      {"?id=%2Fsites&x=1", "id", "%2Fsites"},
      {"?id=%2Fsites&x=1", "x", "1"},
      {"?id=1", "ID", ""},
      {"?xid=1&id=2", "id", "2"},
      {"?id=1&id=2", "id", "2"},
      {"?a=1&id==v=&b", "id", "v"},
      {"?a=1", "id", ""},
      {"?a=1", "", ""},
      {"", "id", ""},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(Make("https", "h", "/", 0, c.Params).GetParameterValueByName(S(c.Name)), S(c.Expected))
        << c.Params << " " << c.Name;
}

// --- Ports, comparison and the other queries ----------------------------------------------

TEST(TURLTest, IsDefaultPortKnowsTheSchemesDefaults)
{
  const struct
  {
    const char* Protocol;
    uint32_t Port;
    bool Expected;
  } cCases[] = {
      {"ssh", 22, true},  {"SSH", 22, true},    {"ssh", 2, false},    {"sh", 22, false},
      {"ssh", 0, false},  {"http", 80, true},   {"https", 443, true}, {"ftp", 21, true},
      {"http", 0, false}, {"http", 443, false}, {"s3", 443, false},   {"webdav", 80, false},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::IsDefaultPort(S(c.Protocol), c.Port), c.Expected) << c.Protocol << ":" << c.Port;
  EXPECT_THROW(TURL::IsDefaultPort(S("x"), 5), EConvertError);
}

TEST(TURLTest, EqualsComparesWhatTheOptionsLeave)
{
  using O = TURLCompareOption;
  const struct
  {
    const char* Left;
    const char* Right;
    TURLCompareOptions Options;
    bool Expected;
  } cCases[] = {
      {"https://Host/Dir/", "https://host/dir", {}, true},
      {"https://Host/Dir/", "https://host/dir", {O::ComparePathCaseSensitive}, false},
      {"https://host/a", "https://host/b", {}, false},
      {"https://host1/a", "https://host2/a", {O::IgnoreProtocol, O::IgnorePort}, false},
      {"ssh://u:p@h/x", "ssh://u:q@h/x", {}, false},
      {"ssh://u:p@h/x", "ssh://U:P@h/x", {}, true},
      {"ssh://u:p@h/x", "ssh://v:q@h/x", {O::IgnoreCredentials}, true},
      {"ssh://h:22/x", "ssh://h:2222/x", {}, false},
      {"ssh://h:22/x", "ssh://h:2222/x", {O::IgnorePort}, true},
      {"https://h/x?a", "https://h/x?b", {}, false},
      {"https://h/x?a", "https://h/x?b", {O::IgnoreParams}, true},
      {"http://h/x", "https://h/x", {O::IgnoreProtocol, O::IgnorePort, O::IgnoreSSL}, true},
      {"http://h/x", "https://h/x", {O::IgnoreProtocol, O::IgnorePort}, false},
      {"webdav://h/x", "sftp://h/x", {}, false},
      {"webdav://h/x", "sftp://h/x", {O::IgnoreProtocol}, true},
      // Local paths are exact; a trailing delimiter does not count.
      {"file:///home/A", "file:///home/a", {}, false},
      {"file:///home/a/", "file:///home/a", {}, true},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::Equals(S(c.Left), S(c.Right), c.Options), c.Expected) << c.Left << " " << c.Right;

  // Windows forms of a file path ignore case and both delimiters at the end.
  EXPECT_TRUE(Make("file", "", "C:\\Data\\").Equals(Make("file", "", "c:\\data")));
  EXPECT_THROW(TURL::Equals(S("/home/a"), S("ssh://h/x")), EConvertError);
}

TEST(TURLTest, LooksLikeWebDavOrHTTP)
{
  const struct
  {
    const char* Text;
    bool Expected;
  } cCases[] = {
      {"/home/u", false},
      {"C:\\x", false},
      {"https://h/x", true},
      {"http://h", true},
      {"ssh://h/x", false},
      {"webdav://h/x", false},
      {"\\\\host@SSL\\DavWWWRoot\\x", true},
      {"\\\\host@8080\\x", true},
      {"\\\\host\\DavWWWRoot", true},
      {"\\\\host\\davwwwroot\\x", true},
      {"\\\\host\\share", false},
  };
  for (const auto& c : cCases)
    EXPECT_EQ(TURL::LooksLikeWebDavOrHTTP(S(c.Text)), c.Expected) << c.Text;
}

TEST(TURLTest, GetComputerNameIsTheFirstLabelOfAHostName)
{
  EXPECT_EQ(TURL::Create(S("https://server.example.com/x")).GetComputerName(), S("server"));
  EXPECT_EQ(TURL::Create(S("https://server/x")).GetComputerName(), S("server"));
  EXPECT_EQ(TURL::Create(S("https://192.168.1.5/x")).GetComputerName(), QString());
  EXPECT_EQ(TURL::Create(S("https://[fe80::1]/x")).GetComputerName(), QString());
  EXPECT_EQ(Make("ssh", "", "/x").GetComputerName(), QString());
}

TEST(TURLTest, IsEmptyByProtocol)
{
  TURL lNoProtocol;
  EXPECT_TRUE(lNoProtocol.IsEmpty());
  EXPECT_TRUE(TURL::Empty().IsEmpty());
  EXPECT_EQ(TURL::Empty().Protocol, S("file"));
  EXPECT_FALSE(Make("s3", "", "").IsEmpty());
  EXPECT_FALSE(TURL::Create(S("s3://")).IsEmpty());
  EXPECT_FALSE(TURL::Create(S("gdrive://")).IsEmpty());
  EXPECT_FALSE(Make("file", "", "/home").IsEmpty());
  EXPECT_FALSE(Make("outlook", "*", "").IsEmpty());
  EXPECT_TRUE(Make("outlook", "", "//").IsEmpty());
  EXPECT_FALSE(Make("outlook", "", "/Inbox").IsEmpty());
  EXPECT_TRUE(TURL::Create(S("ssh://")).IsEmpty());
  EXPECT_FALSE(TURL::Create(S("ssh://host")).IsEmpty());
}

TEST(TURLTest, ConstructAssignAndParentFolder)
{
  const TURL lHttps = Make("HTTPS", "h", "/x");
  EXPECT_TRUE(lHttps.UseSSL);
  EXPECT_TRUE(Make("ftps", "h", "/x").UseSSL);
  EXPECT_FALSE(Make("http", "h", "/x").UseSSL);
  const TURL lS3 = Make("s3", "", "//");
  EXPECT_EQ(lS3.Host, S("*"));
  EXPECT_EQ(lS3.Path, QString());
  EXPECT_EQ(Make("S3", "", "//").Host, QString()); // protocol compared with case

  TURL lUrl = TURL::Create(S("https://user:pw@host/dav?x"));
  lUrl.Assign(S("/home/u"));
  EXPECT_EQ(lUrl.Protocol, S("file"));
  EXPECT_EQ(lUrl.Path, S("/home/u"));
  EXPECT_EQ(lUrl.Host, QString());
  EXPECT_EQ(lUrl.Params, QString());
  EXPECT_EQ(lUrl.Port, 0u);
  EXPECT_FALSE(lUrl.UseSSL);
  EXPECT_EQ(lUrl.Username, S("user"));
  EXPECT_EQ(lUrl.Password, S("pw"));

  EXPECT_EQ(TURL::Create(S("ssh://u@host:2222/a/b/")).GetParentFolderURL().AsUrl(), S("ssh://u@host:2222/a"));
  EXPECT_EQ(TURL::Create(S("ssh://host/a")).GetParentFolderURL().Path, S("/"));
  const TURL lNoPath = TURL::Create(S("ssh://host")).GetParentFolderURL();
  EXPECT_EQ(lNoPath.Protocol, S("file"));
  EXPECT_TRUE(lNoPath.IsEmpty());
}

} // namespace
