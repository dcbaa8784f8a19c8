// The listing records and their bounded parsers: S3 pages, bucket lists, locations and
// error documents; Blob service listings; WebDAV multistatus answers; and the hostile
// documents every reader refuses.
#include "core/base/Qiv.Exceptions.h"
#include "core/net/Qiv.Net.Listings.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QByteArray cS3Page = R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Name>photos</Name><Prefix>2020/</Prefix><Marker></Marker><NextMarker>2020/b.jpg</NextMarker>
  <MaxKeys>1000</MaxKeys><Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>
  <Contents><Key>2020/a &amp; b.jpg</Key><LastModified>2021-06-09T10:18:14.000Z</LastModified>
    <ETag>"9b2cf535f27731c974343645a3985328"</ETag><Size>5000000000</Size>
    <Owner><ID>o1</ID><DisplayName>Ann</DisplayName></Owner><StorageClass>STANDARD</StorageClass></Contents>
  <Contents><Key></Key><Size>1</Size></Contents>
  <Contents><Key>2020/b.jpg</Key><Size>7</Size><Owner><ID></ID></Owner></Contents>
  <CommonPrefixes><Prefix>2020/raw/</Prefix></CommonPrefixes>
  <CommonPrefixes><Prefix></Prefix><Prefix>2020/x/</Prefix></CommonPrefixes>
</ListBucketResult>)";

const QByteArray cS3Versions = R"(<ListVersionsResult><Name>b</Name><KeyMarker>k0</KeyMarker>
  <VersionIdMarker>v0</VersionIdMarker><IsTruncated>TRUE</IsTruncated>
  <Version><Key>k1</Key><VersionId>v1</VersionId><IsLatest>true</IsLatest><Size>1</Size></Version>
  <Version><Key>k2</Key><VersionId>v2</VersionId><IsLatest>false</IsLatest><Size>2</Size></Version>
</ListVersionsResult>)";

TEST(S3Listings, ParsesAPageAsItsAlgorithmReadsIt)
{
  TCloudResponseInfo lInfo;
  const auto lPage = ParseBucketListing(cS3Page, &lInfo);
  ASSERT_TRUE(lPage);
  EXPECT_EQ(lPage->Name, QStringLiteral("photos"));
  EXPECT_EQ(lPage->RequestPrefix, QStringLiteral("2020/"));
  EXPECT_EQ(lPage->RequestDelimiter, QStringLiteral("/"));
  EXPECT_EQ(lPage->RequestMaxKeys, 1000);
  EXPECT_TRUE(lPage->IsTruncated);
  EXPECT_EQ(lPage->Marker, QStringLiteral("2020/b.jpg")); // the empty Marker does not overwrite
  ASSERT_EQ(lPage->Objects.size(), 2);                    // the entry without a key is left out
  const TAmazonObjectResult& lFirst = lPage->Objects[0];
  EXPECT_EQ(lFirst.Name, QStringLiteral("2020/a & b.jpg"));
  EXPECT_EQ(lFirst.Size, 5000000000LL);
  EXPECT_EQ(lFirst.ETag, QStringLiteral("\"9b2cf535f27731c974343645a3985328\""));
  EXPECT_EQ(lFirst.LastModified, QStringLiteral("2021-06-09T10:18:14.000Z"));
  EXPECT_EQ(lFirst.OwnerID, QStringLiteral("o1"));
  EXPECT_EQ(lFirst.OwnerDisplayName, QStringLiteral("Ann"));
  EXPECT_EQ(lFirst.StorageClass, QStringLiteral("STANDARD"));
  EXPECT_TRUE(lPage->Objects[1].OwnerID.isEmpty());
  EXPECT_EQ(lPage->Prefixes, (QStringList{QStringLiteral("2020/raw/"), QStringLiteral("2020/x/")}));
  EXPECT_EQ(lInfo.Header(QStringLiteral("marker")), QStringLiteral("2020/b.jpg"));
}

TEST(S3Listings, VersionPagesAndTheMarkerHeaders)
{
  TCloudResponseInfo lInfo;
  const auto lPage = ParseBucketListing(cS3Versions, &lInfo);
  ASSERT_TRUE(lPage);
  EXPECT_EQ(lPage->Marker, QStringLiteral("k0"));
  EXPECT_EQ(lPage->VersionIdMarker, QStringLiteral("v0"));
  ASSERT_EQ(lPage->Objects.size(), 2);
  EXPECT_TRUE(lPage->Objects[0].IsLatest);
  EXPECT_FALSE(lPage->Objects[1].IsLatest);
  EXPECT_EQ(lInfo.Header(QStringLiteral("key-marker")), QStringLiteral("k2"));
  EXPECT_EQ(lInfo.Header(QStringLiteral("version-id-marker")), QStringLiteral("v2"));
  EXPECT_TRUE(lInfo.Header(QStringLiteral("marker")).isEmpty());

  // A truncated page with exactly one object sets no marker header.
  TCloudResponseInfo lOne;
  ASSERT_TRUE(ParseBucketListing("<ListBucketResult><Name>b</Name><IsTruncated>true</IsTruncated>"
                                 "<Contents><Key>k</Key><Size>1</Size></Contents></ListBucketResult>",
                                 &lOne));
  EXPECT_TRUE(lOne.Headers.isEmpty());
}

TEST(S3Listings, PagesOfAnotherKindGiveNoResult)
{
  for (const QByteArray& lXML :
       {QByteArray(), QByteArray("<ListAllMyBucketsResult><Name>b</Name></ListAllMyBucketsResult>"),
        QByteArray("<ListBucketResult><Prefix>p</Prefix></ListBucketResult>"),
        QByteArray("<ListBucketResult><Name></Name></ListBucketResult>")})
    EXPECT_FALSE(ParseBucketListing(lXML, nullptr)) << lXML.toStdString();
  EXPECT_THROW(ParseBucketListing("<ListBucketResult><Name>b</Name><Contents><Key>k</Key><Size>big</Size>"
                                  "</Contents></ListBucketResult>",
                                  nullptr),
               EConvertError);
}

TEST(S3Listings, NextMarkerContinuesAfterTheLastKeyOrStops)
{
  struct TCase
  {
    const char* Title;
    QByteArray XML;
    QString RequestMarker;
    bool Continues;
    QString Next;
  };
  const TCase lCases[] = {
      {"the page's own next marker", cS3Page, QString(), true, QStringLiteral("2020/b.jpg")},
      {"an empty NextMarker: after the last key",
       "<ListBucketResult><Name>b</Name><IsTruncated>true</IsTruncated><NextMarker></NextMarker>"
       "<Contents><Key>a</Key><Size>1</Size></Contents><Contents><Key>c</Key><Size>1</Size></Contents>"
       "</ListBucketResult>",
       QStringLiteral("0"), true, QStringLiteral("c")},
      {"a common prefix after the last key",
       "<ListBucketResult><Name>b</Name><IsTruncated>true</IsTruncated><Marker>a</Marker>"
       "<Contents><Key>b</Key><Size>1</Size></Contents><CommonPrefixes><Prefix>d/</Prefix></CommonPrefixes>"
       "</ListBucketResult>",
       QStringLiteral("a"), true, QStringLiteral("d/")},
      {"only the echo of the request marker and nothing listed",
       "<ListBucketResult><Name>b</Name><IsTruncated>true</IsTruncated><Marker>m</Marker>"
       "<NextMarker></NextMarker></ListBucketResult>",
       QStringLiteral("m"), false, QString()},
      {"a server that hands the same page again",
       "<ListBucketResult><Name>b</Name><IsTruncated>true</IsTruncated><Marker>m</Marker>"
       "<Contents><Key>k</Key><Size>1</Size></Contents></ListBucketResult>",
       QStringLiteral("m"), false, QString()},
  };
  for (const TCase& lCase : lCases) {
    const auto lPage = ParseBucketListing(lCase.XML, nullptr);
    ASSERT_TRUE(lPage) << lCase.Title;
    QString lNext = QStringLiteral("unchanged");
    EXPECT_EQ(NextBucketMarker(*lPage, lCase.RequestMarker, lNext), lCase.Continues) << lCase.Title;
    EXPECT_EQ(lNext, lCase.Continues ? lCase.Next : QStringLiteral("unchanged")) << lCase.Title;
  }
}

TEST(S3Listings, BucketListLocationAndErrors)
{
  const auto lBuckets = ParseBucketList(
      "<ListAllMyBucketsResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Owner><ID>x</ID></Owner><Buckets>"
      "<Bucket><Name>alpha</Name><CreationDate>2020-01-02T03:04:05.000Z</CreationDate></Bucket>"
      "<Bucket><Name>beta</Name><CreationDate>2021-01-02T03:04:05.000Z</CreationDate></Bucket>"
      "</Buckets></ListAllMyBucketsResult>");
  ASSERT_EQ(lBuckets.size(), 2);
  EXPECT_EQ(lBuckets[1].Name, QStringLiteral("beta"));
  EXPECT_EQ(lBuckets[0].CreationDate, QStringLiteral("2020-01-02T03:04:05.000Z"));
  EXPECT_THROW(ParseBucketList("<Error><Code>AccessDenied</Code></Error>"), EListingParseError);

  EXPECT_EQ(ParseBucketLocation("<LocationConstraint xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">eu-west-1"
                                "</LocationConstraint>"),
            QStringLiteral("eu-west-1"));
  EXPECT_EQ(ParseBucketLocation("<LocationConstraint/>"), QString());

  TCloudError lError;
  ASSERT_TRUE(ParseCloudError("<?xml version=\"1.0\"?><Error><Code>SignatureDoesNotMatch</Code><Message>The request "
                              "signature we calculated does not match</Message><RequestId>1</RequestId></Error>",
                              lError));
  EXPECT_EQ(lError.Code, QStringLiteral("SignatureDoesNotMatch"));
  EXPECT_EQ(lError.Message, QStringLiteral("The request signature we calculated does not match"));
  TCloudError lUntouched{QStringLiteral("c"), QStringLiteral("m")};
  EXPECT_FALSE(ParseCloudError("", lUntouched));
  EXPECT_FALSE(ParseCloudError("<ListBucketResult/>", lUntouched));
  EXPECT_EQ(lUntouched.Code, QStringLiteral("c"));
}

TEST(AzureListings, ContainersAndBlobsWithPrefixesAndMarkers)
{
  const auto lContainers = ParseContainerListing(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><EnumerationResults ServiceEndpoint=\"http://127.0.0.1/a/\">"
      "<Prefix/><MaxResults>2</MaxResults><Containers>"
      "<Container><Name>photos</Name><Properties><Last-Modified>Wed, 09 Jun 2021 10:18:14 GMT</Last-Modified>"
      "<Etag>\"0x1\"</Etag></Properties><Metadata><owner>ann</owner></Metadata></Container>"
      "<Container><Name>docs</Name><Properties/></Container>"
      "</Containers><NextMarker>/a/more</NextMarker></EnumerationResults>");
  ASSERT_EQ(lContainers.Containers.size(), 2);
  EXPECT_EQ(lContainers.Containers[0].Name, QStringLiteral("photos"));
  EXPECT_EQ(ValueOf(lContainers.Containers[0].Properties, QStringLiteral("last-modified")),
            QStringLiteral("Wed, 09 Jun 2021 10:18:14 GMT"));
  EXPECT_EQ(ValueOf(lContainers.Containers[0].Metadata, QStringLiteral("owner")), QStringLiteral("ann"));
  EXPECT_EQ(lContainers.NextMarker, QStringLiteral("/a/more"));

  const auto lBlobs = ParseBlobListing(
      "<EnumerationResults ServiceEndpoint=\"http://127.0.0.1/a/\" ContainerName=\"photos\">"
      "<Prefix>2020/</Prefix><Marker>m0</Marker><MaxResults>5000</MaxResults><Delimiter>/</Delimiter><Blobs>"
      "<Blob><Name>2020/a b.jpg</Name><Properties><Last-Modified>Wed, 09 Jun 2021 10:18:14 GMT</Last-Modified>"
      "<Etag>0x2</Etag><Content-Length>1234</Content-Length><Content-Type>image/jpeg</Content-Type>"
      "<Content-Encoding/><Content-Language/><Content-MD5>1B2M2Y8AsgTpgAmY7PhCfg==</Content-MD5>"
      "<BlobType>BlockBlob</BlobType><LeaseStatus>unlocked</LeaseStatus></Properties><Metadata/></Blob>"
      "<BlobPrefix><Name>2020/raw/</Name></BlobPrefix>"
      "</Blobs><NextMarker/></EnumerationResults>");
  EXPECT_EQ(lBlobs.Prefix, QStringLiteral("2020/"));
  EXPECT_EQ(lBlobs.Marker, QStringLiteral("m0"));
  EXPECT_EQ(lBlobs.Delimiter, QStringLiteral("/"));
  EXPECT_EQ(lBlobs.MaxResults, 5000);
  EXPECT_TRUE(lBlobs.NextMarker.isEmpty());
  ASSERT_EQ(lBlobs.Blobs.size(), 1);
  const TAzureBlobItem& lBlob = lBlobs.Blobs[0];
  EXPECT_EQ(lBlob.Name, QStringLiteral("2020/a b.jpg"));
  EXPECT_EQ(lBlob.BlobType, QStringLiteral("BlockBlob"));
  EXPECT_EQ(lBlob.LeaseStatus, QStringLiteral("unlocked"));
  // The properties keep the service's order: Last-Modified, Etag, Content-Length, ...
  ASSERT_GE(lBlob.Properties.size(), 7);
  EXPECT_EQ(lBlob.Properties[0].first, QStringLiteral("Last-Modified"));
  EXPECT_EQ(lBlob.Properties[2].second, QStringLiteral("1234"));
  EXPECT_EQ(lBlob.Properties[6].second, QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg=="));
  EXPECT_EQ(lBlobs.BlobPrefixes, QStringList{QStringLiteral("2020/raw/")});

  EXPECT_THROW(ParseBlobListing("<EnumerationResults><Containers/></EnumerationResults>"), EListingParseError);
  EXPECT_THROW(ParseBlobListing("<EnumerationResults><Blobs><Blob><Name>n</Name><Properties>"
                                "<Content-Length>x</Content-Length></Properties></Blob></Blobs></EnumerationResults>"),
               EConvertError);
  TCloudError lError;
  ASSERT_TRUE(ParseCloudError("<?xml version=\"1.0\" encoding=\"utf-8\"?><Error><Code>AuthenticationFailed</Code>"
                              "<Message>Server failed to authenticate the request.\nRequestId:1</Message></Error>",
                              lError));
  EXPECT_EQ(lError.Code, QStringLiteral("AuthenticationFailed"));
}

const QByteArray cMultiStatus = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:ns1="http://apache.org/dav/props/">
<D:response><D:href>/dav/</D:href><D:propstat><D:prop>
  <D:creationdate>2024-05-01T10:00:00Z</D:creationdate><D:getlastmodified>Wed, 01 May 2024 10:00:00 GMT</D:getlastmodified>
  <D:resourcetype><D:collection/></D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>http://127.0.0.1:8080/dav/a%20b%2Bc.txt</D:href>
  <D:propstat><D:prop><D:displayname>A B</D:displayname><D:getcontentlength>5000000000</D:getcontentlength>
  <D:getlastmodified>Thu, 02 May 2024 11:12:13 GMT</D:getlastmodified><D:resourcetype/></D:prop>
  <D:status>HTTP/1.1 200 OK</D:status></D:propstat>
  <D:propstat><D:prop><D:getcontentlength>1</D:getcontentlength><D:resourcetype><D:collection/></D:resourcetype>
  </D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>
<D:response><D:href>/dav/%C3%84rger/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>
  <ns1:executable>F</ns1:executable></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
</D:multistatus>)";

TEST(WebDavListings, MultiStatusTakesOnlyTheSuccessfulProperties)
{
  const QList<TWebDavEntry> lEntries = ParseMultiStatus(cMultiStatus);
  ASSERT_EQ(lEntries.size(), 3);
  EXPECT_EQ(lEntries[0].Href, QStringLiteral("/dav/"));
  EXPECT_EQ(lEntries[0].Name, QStringLiteral("dav"));
  EXPECT_TRUE(lEntries[0].IsCollection);
  EXPECT_EQ(lEntries[0].CreationDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()));
  EXPECT_EQ(lEntries[0].ContentLength, -1);

  const TWebDavEntry& lFile = lEntries[1];
  EXPECT_EQ(lFile.Href, QStringLiteral("/dav/a b+c.txt"));
  EXPECT_EQ(lFile.Name, QStringLiteral("a b+c.txt"));
  EXPECT_EQ(lFile.DisplayName, QStringLiteral("A B"));
  EXPECT_EQ(lFile.ContentLength, 5000000000LL); // the 404 block's length is not taken
  EXPECT_FALSE(lFile.IsCollection);             // nor its resource type
  EXPECT_EQ(lFile.LastModified, QDateTime(QDate(2024, 5, 2), QTime(11, 12, 13), QTimeZone::utc()));

  EXPECT_EQ(lEntries[2].Name, QString::fromUtf8("Ärger"));
  EXPECT_TRUE(lEntries[2].IsCollection);
}

TEST(WebDavListings, HrefsThatLeaveTheirFolderAreRefusedEntriesAndTheRestIsRead)
{
  const char* const cHrefs[] = {"/dav/..",  "/dav/%2E%2E/", "/dav/a%2Fb",    "/dav/a%00b",
                                "/dav/%FF", "relative",     "../escape.txt", "/dav/./x"};
  for (const char* lHref : cHrefs) {
    const QByteArray lXML = QByteArray("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>") + lHref +
                            "</D:href></D:response><D:response><D:href>/dav/next.txt</D:href></D:response>"
                            "</D:multistatus>";
    QList<TWebDavEntry> lEntries;
    ASSERT_NO_THROW(lEntries = ParseMultiStatus(lXML)) << lHref;
    ASSERT_EQ(lEntries.size(), 2) << lHref;
    EXPECT_FALSE(lEntries[0].Refused.isEmpty()) << lHref;
    EXPECT_EQ(lEntries[0].Href, QString::fromUtf8(lHref));
    EXPECT_TRUE(lEntries[0].Name.isEmpty()) << lHref;
    EXPECT_TRUE(lEntries[1].Refused.isEmpty()) << lHref;
    EXPECT_EQ(lEntries[1].Name, QStringLiteral("next.txt")) << lHref;
  }
  // An absolute address keeps its origin for the folder to compare with its own.
  const QList<TWebDavEntry> lForeign = ParseMultiStatus(
      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>file:///etc/passwd</D:href></D:response></D:multistatus>");
  ASSERT_EQ(lForeign.size(), 1);
  EXPECT_EQ(lForeign[0].Origin, QStringLiteral("file://"));
  EXPECT_EQ(lForeign[0].Href, QStringLiteral("/etc/passwd"));
  // Elements outside the DAV namespace are no multistatus answer.
  EXPECT_THROW(ParseMultiStatus("<multistatus><response/></multistatus>"), EListingParseError);
}

TEST(ListingParsers, HostileDocumentsAreRefusedByEveryReader)
{
  QByteArray lDeep;
  for (int i = 0; i < 40; ++i)
    lDeep += "<a>";
  for (int i = 0; i < 40; ++i)
    lDeep += "</a>";
  const QByteArray lWideButShallow =
      "<ListBucketResult><Name>b</Name>" + QByteArray("<Contents/>").repeated(50) + "</ListBucketResult>";
  struct TCase
  {
    const char* Title;
    QByteArray XML;
    TListingLimits Limits;
  };
  const TCase lCases[] = {
      {"over-deep", "<ListBucketResult>" + lDeep + "</ListBucketResult>", {}},
      {"over-long",
       "<ListBucketResult><Name>" + QByteArray(2000, 'x') + "</Name></ListBucketResult>",
       {.MaxBytes = 1024}},
      {"too many elements", lWideButShallow, {.MaxElements = 20}},
      {"a DOCTYPE with entities",
       "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
       "<ListBucketResult><Name>&lol2;</Name></ListBucketResult>",
       {}},
      {"an external entity",
       "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><ListBucketResult><Name>&x;</Name></ListBucketResult>",
       {}},
      {"a DOCTYPE that declares nothing", "<!DOCTYPE Error><Error><Code>c</Code><Message>m</Message></Error>", {}},
      {"an undeclared entity", "<ListBucketResult><Name>&x;</Name></ListBucketResult>", {}},
      {"a truncated document", "<ListBucketResult><Name>b</Name><Contents><Key>k</Key>", {}},
      {"two top elements", "<ListBucketResult><Name>b</Name></ListBucketResult><Error/>", {}},
  };
  using TReader = std::function<void(const QByteArray&, const TListingLimits&)>;
  const std::pair<const char*, TReader> cReaders[] = {
      {"bucket listing", [](const QByteArray& p, const TListingLimits& l) { ParseBucketListing(p, nullptr, l); }},
      {"bucket list", [](const QByteArray& p, const TListingLimits& l) { ParseBucketList(p, l); }},
      {"blob listing", [](const QByteArray& p, const TListingLimits& l) { ParseBlobListing(p, l); }},
      {"container listing", [](const QByteArray& p, const TListingLimits& l) { ParseContainerListing(p, l); }},
      {"error document",
       [](const QByteArray& p, const TListingLimits& l) {
         TCloudError lError;
         ParseCloudError(p, lError, l);
       }},
      {"multistatus", [](const QByteArray& p, const TListingLimits& l) { ParseMultiStatus(p, l); }},
  };
  for (const TCase& lCase : lCases)
    for (const auto& [lReader, lRead] : cReaders)
      EXPECT_THROW(lRead(lCase.XML, lCase.Limits), EListingParseError) << lCase.Title << " / " << lReader;

  // The same page within its bounds is read.
  EXPECT_TRUE(ParseBucketListing(lWideButShallow, nullptr, {.MaxElements = 60}));
}

} // namespace
