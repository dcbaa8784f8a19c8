// The answers of the cloud stores as records: S3 bucket listings, bucket lists, bucket
// locations and error documents; Blob service container and blob listings; WebDAV PROPFIND
// (Depth 1) answers.
//
// Every answer comes from outside, so every reader is bounded (TListingLimits: bytes of the
// answer, nesting depth, number of elements) and refuses a document type declaration, so
// that no entity is declared or expanded (the five predefined entities and character
// references are all XML needs). A document that is malformed, truncated, over a bound or
// of the wrong kind raises EListingParseError with a clear text; nothing of it is handed
// out. ParseBucketListing alone answers "no result" for a well-formed page of another kind
// (its caller then asks again by other means).
//
// Pure code without state: any thread may call, also at the same time.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>

class EListingParseError : public Exception
{
  using Exception::Exception;
};

struct TListingLimits
{
  int64_t MaxBytes = int64_t(32) << 20; // the answer's UTF-8 bytes
  int MaxDepth = 16;                    // nesting of elements, the top element counted
  int MaxElements = 500000;             // elements in all
};

// Name and value pairs in the order they arrived (headers, properties, metadata).
using TNameValueList = QList<std::pair<QString, QString>>;
// The value of pName in pList (without regard to case); empty when missing.
QString ValueOf(const TNameValueList& pList, const QString& pName);

// --- S3 ---------------------------------------------------------------------------------

struct TCloudResponseInfo
{
  int StatusCode = 0;
  QString StatusMessage;
  TNameValueList Headers;

  QString Header(const QString& pName) const { return ValueOf(Headers, pName); }
  // Replaces the header pName (without regard to case) by pValue.
  void SetHeader(const QString& pName, const QString& pValue);
};

struct TAmazonObjectResult
{
  QString Name; // the key
  QString LastModified;
  QString ETag;
  int64_t Size = 0;
  QString OwnerID;
  QString OwnerDisplayName;
  QString VersionId;
  bool IsLatest = false;
  bool IsDeleted = false;
  QString StorageClass;
};

struct TAmazonBucketResult
{
  QString Name;
  bool IsTruncated = false;
  QList<TAmazonObjectResult> Objects;
  QStringList Prefixes; // common prefixes
  QString Marker;
  QString VersionIdMarker;
  QString RequestPrefix;
  QString RequestDelimiter;
  int RequestMaxKeys = 0;
};

// One page of a bucket listing ("ListBucketResult" or "ListVersionsResult"): nullptr for
// an empty text, another document element or a page without "Name". A truncated page
// with two or more objects sets "marker" (or "key-marker" and "version-id-marker" for
// versions) in pResponseInfo, when given, to its last object.
std::unique_ptr<TAmazonBucketResult> ParseBucketListing(const QByteArray& pXML, TCloudResponseInfo* pResponseInfo,
                                                        const TListingLimits& pLimits = {});

// The marker that continues after pPage, which was asked for with pRequestMarker: the
// page's own next marker, else (a truncated page that names none) the greater of its last
// key and its last common prefix. False when that makes no progress (nothing after
// pRequestMarker): the listing must stop with an error instead of asking for the same
// page again. Only for truncated pages.
bool NextBucketMarker(const TAmazonBucketResult& pPage, const QString& pRequestMarker, QString& pMarker);

struct TAmazonBucketItem
{
  QString Name;
  QString CreationDate;
};
// "ListAllMyBucketsResult": the buckets in document order.
QList<TAmazonBucketItem> ParseBucketList(const QByteArray& pXML, const TListingLimits& pLimits = {});
// "LocationConstraint": the bucket's region as the server writes it (empty: the service's
// first region).
QString ParseBucketLocation(const QByteArray& pXML, const TListingLimits& pLimits = {});

// The error document of S3 and the Blob service ("Error" with "Code" and "Message").
struct TCloudError
{
  QString Code;
  QString Message;
};
// False (pError untouched) when pXML is no error document.
bool ParseCloudError(const QByteArray& pXML, TCloudError& pError, const TListingLimits& pLimits = {});

// --- Blob service -----------------------------------------------------------------------

struct TAzureContainerItem
{
  QString Name;
  QString URL;
  TNameValueList Properties;
  TNameValueList Metadata;
};

struct TAzureBlobItem
{
  QString Name;
  QString Url;
  QString Snapshot;
  QString BlobType;
  QString LeaseStatus;
  TNameValueList Properties; // in the service's order (Last-Modified, Etag, Content-Length, ...)
  TNameValueList Metadata;
};

struct TAzureContainerListing
{
  QList<TAzureContainerItem> Containers;
  QString NextMarker; // empty: the last page
};

struct TAzureBlobListing
{
  QString Prefix;
  QString Marker;
  QString Delimiter;
  int MaxResults = 0;
  QList<TAzureBlobItem> Blobs;
  QStringList BlobPrefixes; // the virtual folders below Prefix
  QString NextMarker;       // empty: the last page
};

TAzureContainerListing ParseContainerListing(const QByteArray& pXML, const TListingLimits& pLimits = {});
TAzureBlobListing ParseBlobListing(const QByteArray& pXML, const TListingLimits& pLimits = {});

// --- WebDAV -----------------------------------------------------------------------------

struct TWebDavEntry
{
  QString Href;               // the decoded path of the entry ("/dav/a b/"), without scheme and host
  QString Name;               // its last segment, decoded; empty for the server's root
  QString DisplayName;        // as the server names it (may differ from Name)
  int64_t ContentLength = -1; // -1: not given
  QDateTime LastModified;     // invalid: not given or not readable
  QDateTime CreationDate;
  bool IsCollection = false;
  QString Origin;  // "scheme://authority" of an href given as an absolute address; empty for a path
  QString Refused; // why the href names no entry (not a path, not UTF-8, a "." or ".." segment);
                   // then Href is the href as it came and Name is empty
};

// The "multistatus" answer of a PROPFIND: one entry per "response", in document order,
// with the properties of its propstat blocks whose status is 200 (others are left out). A
// response whose href is no path, does not decode, or has a segment that cannot be a name
// (TPath::ChildNameError) is an entry with Refused set: the caller names it and reads on.
QList<TWebDavEntry> ParseMultiStatus(const QByteArray& pXML, const TListingLimits& pLimits = {});
