// The request signers of the cloud stores: AWS Signature Version 4 in its header form for
// S3 and S3-compatible stores, and the Blob service's SharedKey. Pure code: they read a
// request description and add the headers that sign it; nothing is sent.
//
// TSignRequest holds what the signature covers: the method, the Host value, the path and
// the query decoded (the signers encode them as the services expect), and the headers as
// they will be sent. The time is a parameter, so a signature can be computed again.
//
// Secrets: the keys are used and dropped; no text handed out contains them (only the
// signature derived from them). Stateless: any thread may call, also at the same time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <utility>

// One HTTP request as a signer sees it.
struct TSignRequest
{
  QByteArray Method;                                // "GET", "PUT", ...
  QString Host;                                     // the Host header's value: host, with ":port" when not the default
  QString Path;                                     // decoded, from the first "/" on ("/bucket/a b/c")
  QList<std::pair<QString, QString>> Query;         // decoded names and values
  QList<std::pair<QByteArray, QByteArray>> Headers; // as sent; names in any case

  // The value of the header pName (without regard to case); empty when missing.
  QByteArray Header(const QByteArray& pName) const;
  bool HasHeader(const QByteArray& pName) const;
  // Replaces every header pName by one with pValue.
  void SetHeader(const QByteArray& pName, const QByteArray& pValue);
};

// The access key pair of an S3 account.
struct TAwsCredentials
{
  QString AccessKeyId;
  QString SecretAccessKey;
};

class TS3SigV4Signer
{
public:
  // The payload hash of a request whose body is not signed.
  static constexpr char cUnsignedPayload[] = "UNSIGNED-PAYLOAD";
  static constexpr char cAlgorithm[] = "AWS4-HMAC-SHA256";
  static constexpr char cTerminator[] = "aws4_request";

  // S3's URI encoding of UTF-8 bytes: A-Z, a-z, 0-9, "-", ".", "_", "~" stay, every other
  // byte becomes %XX (upper-case digits); "/" stays when pKeepSlash is true.
  static QByteArray UriEncode(const QString& pText, bool pKeepSlash);
  // The hexadecimal SHA-256 of pBody (the payload hash of a signed body).
  static QByteArray PayloadHash(const QByteArray& pBody);
  // "yyyyMMddTHHmmssZ" of pTime in UTC.
  static QByteArray AmzDate(const QDateTime& pTime);

  // The path encoded once per segment, "/" kept; "/" for an empty path.
  static QByteArray CanonicalUri(const QString& pPath);
  // Names and values encoded, sorted by name and then value, joined with "&".
  static QByteArray CanonicalQuery(const QList<std::pair<QString, QString>>& pQuery);
  // The canonical request of pRequest, whose headers already hold host, x-amz-date and
  // x-amz-content-sha256; pSignedHeaders receives the signed header names (";"-joined).
  static QByteArray CanonicalRequest(const TSignRequest& pRequest, QByteArray& pSignedHeaders);
  static QByteArray StringToSign(const QByteArray& pCanonicalRequest, const QDateTime& pTime, const QString& pRegion,
                                 const QString& pService);
  // The key chain: date, region, service, "aws4_request".
  static QByteArray SigningKey(const QString& pSecretAccessKey, const QDateTime& pTime, const QString& pRegion,
                               const QString& pService);

  // Signs pRequest at pTime: sets host (when missing), x-amz-date, x-amz-content-sha256
  // (pPayloadHash: PayloadHash of the body or cUnsignedPayload) and Authorization. An empty
  // key id, secret or region raises EArgumentException.
  static void Sign(TSignRequest& pRequest, const TAwsCredentials& pCredentials, const QString& pRegion,
                   const QDateTime& pTime, const QByteArray& pPayloadHash,
                   const QString& pService = QStringLiteral("s3"));
};

class TAzureSharedKeySigner
{
public:
  // The service version the requests ask for (x-ms-version).
  static constexpr char cServiceVersion[] = "2021-08-06";

  // "ddd, dd MMM yyyy HH:mm:ss GMT" of pTime in UTC, with English names.
  static QByteArray HttpDate(const QDateTime& pTime);
  // The string to sign of pRequest for pAccount (the headers already hold x-ms-date and
  // x-ms-version): the verb, twelve standard headers (Content-Length empty when 0), the
  // x-ms- headers and the canonical resource, one a line.
  static QByteArray StringToSign(const TSignRequest& pRequest, const QString& pAccount);
  // Signs pRequest at pTime: sets x-ms-date, x-ms-version (when missing) and Authorization
  // "SharedKey account:signature". pKey is the account key in Base64; a key that does not
  // decode, or an empty account, raises EArgumentException (whose text quotes neither).
  static void Sign(TSignRequest& pRequest, const QString& pAccount, const QString& pKey, const QDateTime& pTime);
};
