#include "core/net/Qiv.Net.Listings.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/xml/Qiv.XML.Parser.h"

#include <QBuffer>
#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>
#include <vector>

QString ValueOf(const TNameValueList& pList, const QString& pName)
{
  for (const auto& [lName, lValue] : pList)
    if (lName.compare(pName, Qt::CaseInsensitive) == 0)
      return lValue;
  return {};
}

void TCloudResponseInfo::SetHeader(const QString& pName, const QString& pValue)
{
  Headers.removeIf([&](const auto& lHeader) { return lHeader.first.compare(pName, Qt::CaseInsensitive) == 0; });
  Headers.append({pName, pValue});
}

namespace {

// One element of an answer: its local name and namespace, its own text, its children.
struct TNode
{
  QString Name;
  QString NamespaceURI;
  QString Text;
  std::vector<TNode> Children;

  bool Is(QLatin1StringView pName) const { return Name.compare(pName, Qt::CaseInsensitive) == 0; }
  const TNode* Child(QLatin1StringView pName) const
  {
    for (const TNode& lChild : Children)
      if (lChild.Is(pName))
        return &lChild;
    return nullptr;
  }
  QString ChildText(QLatin1StringView pName) const
  {
    const TNode* lChild = Child(pName);
    return lChild ? lChild->Text : QString();
  }
};

[[noreturn]] void Fail(const QString& pMessage)
{
  throw EListingParseError(pMessage);
}

// The document element of pXML, read within pLimits.
TNode ReadDocument(const QByteArray& pXML, const TListingLimits& pLimits)
{
  if (pXML.size() > pLimits.MaxBytes)
    Fail(ResStr("The server's answer is too long (%1 bytes; at most %2 are read).")
             .arg(pXML.size())
             .arg(pLimits.MaxBytes));
  std::vector<TNode> lStack;
  TNode lRoot;
  bool lHasRoot = false;
  int lElements = 0;
  TxmlParserMS lParser;
  lParser.SetRefuseDocumentType(true);
  lParser.OnStartElement = [&](const QString& pNamespaceURI, const QString& pLocalName, const QString&,
                               const QXmlStreamAttributes&) {
    if (++lElements > pLimits.MaxElements)
      Fail(ResStr("The server's answer has too many elements (at most %1 are read).").arg(pLimits.MaxElements));
    if (int(lStack.size()) >= pLimits.MaxDepth)
      Fail(ResStr("The server's answer is nested too deeply (at most %1 levels are read).").arg(pLimits.MaxDepth));
    lStack.push_back(TNode{pLocalName, pNamespaceURI, {}, {}});
  };
  lParser.OnEndElement = [&](const QString&, const QString&, const QString&) {
    TNode lNode = std::move(lStack.back());
    lStack.pop_back();
    if (lStack.empty()) {
      lRoot = std::move(lNode);
      lHasRoot = true;
    } else
      lStack.back().Children.push_back(std::move(lNode));
  };
  lParser.OnCharacters = [&](const QString& pChars) {
    if (!lStack.empty())
      lStack.back().Text += pChars;
  };
  QByteArray lData = pXML;
  QBuffer lBuffer(&lData);
  lBuffer.open(QIODevice::ReadOnly);
  try {
    lParser.Parse(lBuffer);
  } catch (const EXMLParseError&) {
    const TXMLError& lError = lParser.LastError();
    Fail(ResStr("The server's answer is no readable XML (line %1, column %2): %3")
             .arg(lError.Line)
             .arg(lError.Column)
             .arg(lError.ErrorMessage));
  }
  if (!lHasRoot || !lStack.empty())
    Fail(ResStr("The server's answer ends before its document does."));
  return lRoot;
}

void RequireRoot(const TNode& pRoot, QLatin1StringView pName)
{
  if (!pRoot.Is(pName))
    Fail(ResStr("The server's answer is no %1 document but %2.").arg(pName).arg(pRoot.Name));
}

bool ParseBoolean(const QString& pText)
{
  return pText.trimmed().compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}

int64_t ParseSize(const QString& pText, QLatin1StringView pWhat)
{
  bool lOk = false;
  const int64_t lValue = pText.trimmed().toLongLong(&lOk);
  if (!lOk)
    throw EConvertError(ResStr("'%1' is not a valid integer value (%2).").arg(pText, pWhat));
  return lValue;
}

TNameValueList NameValues(const TNode* pNode)
{
  TNameValueList lResult;
  if (pNode)
    for (const TNode& lChild : pNode->Children)
      lResult.append({lChild.Name, lChild.Text});
  return lResult;
}

// --- S3 ---------------------------------------------------------------------------------

TAmazonObjectResult ParseObjectEntry(const TNode& pNode)
{
  TAmazonObjectResult lResult;
  for (const TNode& lChild : pNode.Children) {
    if (lChild.Is(QLatin1StringView("Key")))
      lResult.Name = lChild.Text;
    else if (lChild.Is(QLatin1StringView("LastModified")))
      lResult.LastModified = lChild.Text;
    else if (lChild.Is(QLatin1StringView("ETag")))
      lResult.ETag = lChild.Text;
    else if (lChild.Is(QLatin1StringView("StorageClass")))
      lResult.StorageClass = lChild.Text;
    else if (lChild.Is(QLatin1StringView("VersionId")))
      lResult.VersionId = lChild.Text;
    else if (lChild.Is(QLatin1StringView("IsLatest")))
      lResult.IsLatest = ParseBoolean(lChild.Text);
    else if (lChild.Is(QLatin1StringView("Size")))
      lResult.Size = ParseSize(lChild.Text, QLatin1StringView("Size"));
    else if (lChild.Is(QLatin1StringView("Owner"))) {
      const QString lId = lChild.ChildText(QLatin1StringView("ID"));
      const QString lDisplayName = lChild.ChildText(QLatin1StringView("DisplayName"));
      if (!lId.isEmpty())
        lResult.OwnerID = lId;
      if (!lDisplayName.isEmpty())
        lResult.OwnerDisplayName = lDisplayName;
    }
  }
  return lResult;
}

// --- WebDAV -----------------------------------------------------------------------------

const QLatin1StringView cDavNamespace("DAV:");

bool IsDav(const TNode& pNode, QLatin1StringView pName)
{
  return pNode.NamespaceURI == cDavNamespace && pNode.Name == pName;
}

const TNode* DavChild(const TNode& pNode, QLatin1StringView pName)
{
  for (const TNode& lChild : pNode.Children)
    if (IsDav(lChild, pName))
      return &lChild;
  return nullptr;
}

// "HTTP/1.1 200 OK": the status code, 0 when the line is no status line.
int StatusCode(const QString& pLine)
{
  const QStringList lParts = pLine.simplified().split(QLatin1Char(' '));
  if (lParts.size() < 2 || !lParts[0].startsWith(QLatin1StringView("HTTP/")))
    return 0;
  return lParts[1].toInt();
}

// pEncoded decoded into pName; false when it is not UTF-8.
bool DecodeSegment(const QByteArray& pEncoded, QString& pName)
{
  QStringDecoder lDecoder(QStringDecoder::Utf8);
  pName = lDecoder(QByteArray::fromPercentEncoding(pEncoded));
  return !lDecoder.hasError();
}

// The path of pHref (its origin apart), decoded; an href that names no entry of a folder is
// kept as it came, with the reason in Refused.
void ReadHref(const QString& pHref, TWebDavEntry& pEntry)
{
  const auto lRefuse = [&](const QString& pWhy) {
    pEntry.Href = pHref;
    pEntry.Name.clear();
    pEntry.Origin.clear();
    pEntry.Refused = pWhy;
  };
  QString lPath = pHref.trimmed();
  // An absolute address: its origin is kept for the folder to compare with its own.
  if (const qsizetype lScheme = lPath.indexOf(QLatin1StringView("://")); lScheme > 0) {
    const qsizetype lSlash = lPath.indexOf(QLatin1Char('/'), lScheme + 3);
    pEntry.Origin = lSlash < 0 ? lPath : lPath.left(lSlash);
    lPath = lSlash < 0 ? QStringLiteral("/") : lPath.mid(lSlash);
  }
  if (!lPath.startsWith(QLatin1Char('/')))
    return lRefuse(ResStr("The server names an entry with an address that is no path: %1").arg(pHref));
  const QByteArray lEncoded = lPath.toUtf8();
  QList<QByteArray> lSegments = lEncoded.split('/');
  QStringList lDecoded;
  for (const QByteArray& lSegment : lSegments) {
    QString lName;
    if (!DecodeSegment(lSegment, lName))
      return lRefuse(ResStr("The server names an entry with an address that does not decode: %1").arg(pHref));
    // Empty segments are the path's own delimiters (the root's, a collection's trailing one).
    if (!lName.isEmpty() && !TPath::ChildNameError(lName).isEmpty())
      return lRefuse(ResStr("The server names an entry that is not allowed: %1").arg(pHref));
    lDecoded.append(lName);
  }
  pEntry.Href = lDecoded.join(QLatin1Char('/'));
  for (qsizetype i = lDecoded.size() - 1; i >= 0; --i)
    if (!lDecoded[i].isEmpty()) {
      pEntry.Name = lDecoded[i];
      break;
    }
}

// An HTTP date ("Thu, 02 May 2024 11:12:13 GMT"); invalid when it is none.
QDateTime HttpDate(const QString& pText)
{
  QDateTime lResult = QLocale::c().toDateTime(pText.trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  if (!lResult.isValid())
    return QDateTime::fromString(pText.trimmed(), Qt::RFC2822Date).toUTC();
  lResult.setTimeZone(QTimeZone::utc());
  return lResult;
}

void ReadDavProperties(const TNode& pProp, TWebDavEntry& pEntry)
{
  for (const TNode& lProperty : pProp.Children) {
    if (lProperty.NamespaceURI != cDavNamespace)
      continue;
    if (lProperty.Name == QLatin1StringView("displayname"))
      pEntry.DisplayName = lProperty.Text;
    else if (lProperty.Name == QLatin1StringView("getcontentlength")) {
      if (!lProperty.Text.trimmed().isEmpty())
        pEntry.ContentLength = ParseSize(lProperty.Text, QLatin1StringView("getcontentlength"));
    } else if (lProperty.Name == QLatin1StringView("getlastmodified"))
      pEntry.LastModified = HttpDate(lProperty.Text);
    else if (lProperty.Name == QLatin1StringView("creationdate"))
      pEntry.CreationDate = QDateTime::fromString(lProperty.Text.trimmed(), Qt::ISODateWithMs).toUTC();
    else if (lProperty.Name == QLatin1StringView("resourcetype"))
      pEntry.IsCollection = DavChild(lProperty, QLatin1StringView("collection")) != nullptr;
  }
}

} // namespace

// --- S3 ---------------------------------------------------------------------------------

std::unique_ptr<TAmazonBucketResult> ParseBucketListing(const QByteArray& pXML, TCloudResponseInfo* pResponseInfo,
                                                        const TListingLimits& pLimits)
{
  if (pXML.isEmpty())
    return nullptr;
  const TNode lRoot = ReadDocument(pXML, pLimits);
  const bool lVersions = lRoot.Is(QLatin1StringView("ListVersionsResult"));
  if (!lVersions && !lRoot.Is(QLatin1StringView("ListBucketResult")))
    return nullptr;
  const QString lName = lRoot.ChildText(QLatin1StringView("Name"));
  if (lName.isEmpty())
    return nullptr;
  auto lResult = std::make_unique<TAmazonBucketResult>();
  lResult->Name = lName;
  for (const TNode& lChild : lRoot.Children) {
    if (lChild.Is(QLatin1StringView("Prefix")))
      lResult->RequestPrefix = lChild.Text;
    else if (lChild.Is(QLatin1StringView("Delimiter")))
      lResult->RequestDelimiter = lChild.Text;
    else if (lChild.Is(QLatin1StringView("Marker")) || lChild.Is(QLatin1StringView("KeyMarker")) ||
             lChild.Is(QLatin1StringView("NextMarker"))) {
      if (!lChild.Text.isEmpty())
        lResult->Marker = lChild.Text;
    } else if (lChild.Is(QLatin1StringView("VersionIdMarker"))) {
      if (lVersions)
        lResult->VersionIdMarker = lChild.Text;
    } else if (lChild.Is(QLatin1StringView("MaxKeys")))
      lResult->RequestMaxKeys = lChild.Text.trimmed().toInt();
    else if (lChild.Is(QLatin1StringView("IsTruncated")))
      lResult->IsTruncated = lChild.Text.trimmed().compare(QLatin1StringView("false"), Qt::CaseInsensitive) != 0;
    else if (lChild.Is(QLatin1StringView("Contents")) || lChild.Is(QLatin1StringView("Version"))) {
      TAmazonObjectResult lObject = ParseObjectEntry(lChild);
      if (!lObject.Name.isEmpty())
        lResult->Objects.append(std::move(lObject));
    } else if (lChild.Is(QLatin1StringView("CommonPrefixes"))) {
      for (const TNode& lPrefix : lChild.Children)
        if (lPrefix.Is(QLatin1StringView("Prefix")) && !lPrefix.Text.isEmpty())
          lResult->Prefixes.append(lPrefix.Text);
    }
  }
  if (lResult->IsTruncated && pResponseInfo && lResult->Objects.size() > 1) {
    const TAmazonObjectResult& lLast = lResult->Objects.last();
    if (lVersions) {
      pResponseInfo->SetHeader(QStringLiteral("key-marker"), lLast.Name);
      pResponseInfo->SetHeader(QStringLiteral("version-id-marker"), lLast.VersionId);
    } else
      pResponseInfo->SetHeader(QStringLiteral("marker"), lLast.Name);
  }
  return lResult;
}

bool NextBucketMarker(const TAmazonBucketResult& pPage, const QString& pRequestMarker, QString& pMarker)
{
  QString lNext;
  if (!pPage.Marker.isEmpty() && pPage.Marker != pRequestMarker)
    lNext = pPage.Marker;
  else {
    // Keys and prefixes come in UTF-8 byte order, which QString's comparison keeps for
    // every text without unpaired surrogates.
    if (!pPage.Objects.isEmpty())
      lNext = pPage.Objects.last().Name;
    if (!pPage.Prefixes.isEmpty() && pPage.Prefixes.last().toUtf8() > lNext.toUtf8())
      lNext = pPage.Prefixes.last();
  }
  if (lNext.isEmpty() || lNext.toUtf8() <= pRequestMarker.toUtf8())
    return false;
  pMarker = lNext;
  return true;
}

QList<TAmazonBucketItem> ParseBucketList(const QByteArray& pXML, const TListingLimits& pLimits)
{
  const TNode lRoot = ReadDocument(pXML, pLimits);
  RequireRoot(lRoot, QLatin1StringView("ListAllMyBucketsResult"));
  QList<TAmazonBucketItem> lResult;
  if (const TNode* lBuckets = lRoot.Child(QLatin1StringView("Buckets")))
    for (const TNode& lBucket : lBuckets->Children)
      if (lBucket.Is(QLatin1StringView("Bucket"))) {
        TAmazonBucketItem lItem{lBucket.ChildText(QLatin1StringView("Name")),
                                lBucket.ChildText(QLatin1StringView("CreationDate"))};
        if (!lItem.Name.isEmpty())
          lResult.append(std::move(lItem));
      }
  return lResult;
}

QString ParseBucketLocation(const QByteArray& pXML, const TListingLimits& pLimits)
{
  const TNode lRoot = ReadDocument(pXML, pLimits);
  RequireRoot(lRoot, QLatin1StringView("LocationConstraint"));
  return lRoot.Text.trimmed();
}

bool ParseCloudError(const QByteArray& pXML, TCloudError& pError, const TListingLimits& pLimits)
{
  if (pXML.trimmed().isEmpty())
    return false;
  const TNode lRoot = ReadDocument(pXML, pLimits);
  if (!lRoot.Is(QLatin1StringView("Error")))
    return false;
  pError.Code = lRoot.ChildText(QLatin1StringView("Code")).trimmed();
  pError.Message = lRoot.ChildText(QLatin1StringView("Message")).trimmed();
  return true;
}

// --- Blob service -----------------------------------------------------------------------

TAzureContainerListing ParseContainerListing(const QByteArray& pXML, const TListingLimits& pLimits)
{
  const TNode lRoot = ReadDocument(pXML, pLimits);
  RequireRoot(lRoot, QLatin1StringView("EnumerationResults"));
  TAzureContainerListing lResult;
  lResult.NextMarker = lRoot.ChildText(QLatin1StringView("NextMarker"));
  if (const TNode* lContainers = lRoot.Child(QLatin1StringView("Containers")))
    for (const TNode& lContainer : lContainers->Children) {
      if (!lContainer.Is(QLatin1StringView("Container")))
        continue;
      TAzureContainerItem lItem;
      lItem.Name = lContainer.ChildText(QLatin1StringView("Name"));
      lItem.URL = lContainer.ChildText(QLatin1StringView("Url"));
      lItem.Properties = NameValues(lContainer.Child(QLatin1StringView("Properties")));
      lItem.Metadata = NameValues(lContainer.Child(QLatin1StringView("Metadata")));
      if (!lItem.Name.isEmpty())
        lResult.Containers.append(std::move(lItem));
    }
  return lResult;
}

TAzureBlobListing ParseBlobListing(const QByteArray& pXML, const TListingLimits& pLimits)
{
  const TNode lRoot = ReadDocument(pXML, pLimits);
  RequireRoot(lRoot, QLatin1StringView("EnumerationResults"));
  TAzureBlobListing lResult;
  // A container listing has no Blobs element: it is no blob listing.
  const TNode* lBlobs = lRoot.Child(QLatin1StringView("Blobs"));
  if (!lBlobs && lRoot.Child(QLatin1StringView("Containers")))
    Fail(ResStr("The server's answer is a list of containers, not of blobs."));
  lResult.Prefix = lRoot.ChildText(QLatin1StringView("Prefix"));
  lResult.Marker = lRoot.ChildText(QLatin1StringView("Marker"));
  lResult.Delimiter = lRoot.ChildText(QLatin1StringView("Delimiter"));
  lResult.MaxResults = lRoot.ChildText(QLatin1StringView("MaxResults")).trimmed().toInt();
  lResult.NextMarker = lRoot.ChildText(QLatin1StringView("NextMarker"));
  if (lBlobs)
    for (const TNode& lEntry : lBlobs->Children) {
      if (lEntry.Is(QLatin1StringView("BlobPrefix"))) {
        const QString lName = lEntry.ChildText(QLatin1StringView("Name"));
        if (!lName.isEmpty())
          lResult.BlobPrefixes.append(lName);
        continue;
      }
      if (!lEntry.Is(QLatin1StringView("Blob")))
        continue;
      TAzureBlobItem lItem;
      lItem.Name = lEntry.ChildText(QLatin1StringView("Name"));
      lItem.Url = lEntry.ChildText(QLatin1StringView("Url"));
      lItem.Snapshot = lEntry.ChildText(QLatin1StringView("Snapshot"));
      lItem.Properties = NameValues(lEntry.Child(QLatin1StringView("Properties")));
      lItem.Metadata = NameValues(lEntry.Child(QLatin1StringView("Metadata")));
      lItem.BlobType = ValueOf(lItem.Properties, QStringLiteral("BlobType"));
      lItem.LeaseStatus = ValueOf(lItem.Properties, QStringLiteral("LeaseStatus"));
      const QString lLength = ValueOf(lItem.Properties, QStringLiteral("Content-Length"));
      if (!lLength.isEmpty())
        ParseSize(lLength, QLatin1StringView("Content-Length"));
      if (!lItem.Name.isEmpty())
        lResult.Blobs.append(std::move(lItem));
    }
  return lResult;
}

// --- WebDAV -----------------------------------------------------------------------------

QList<TWebDavEntry> ParseMultiStatus(const QByteArray& pXML, const TListingLimits& pLimits)
{
  const TNode lRoot = ReadDocument(pXML, pLimits);
  if (!IsDav(lRoot, QLatin1StringView("multistatus")))
    Fail(ResStr("The server's answer is no WebDAV multistatus document but %1.").arg(lRoot.Name));
  QList<TWebDavEntry> lResult;
  for (const TNode& lResponse : lRoot.Children) {
    if (!IsDav(lResponse, QLatin1StringView("response")))
      continue;
    const TNode* lHref = DavChild(lResponse, QLatin1StringView("href"));
    if (!lHref)
      Fail(ResStr("The server's answer holds an entry without an address."));
    TWebDavEntry lEntry;
    ReadHref(lHref->Text, lEntry);
    for (const TNode& lPropStat : lResponse.Children) {
      if (!IsDav(lPropStat, QLatin1StringView("propstat")))
        continue;
      const TNode* lStatus = DavChild(lPropStat, QLatin1StringView("status"));
      const TNode* lProp = DavChild(lPropStat, QLatin1StringView("prop"));
      if (lStatus && lProp && StatusCode(lStatus->Text) == 200)
        ReadDavProperties(*lProp, lEntry);
    }
    lResult.append(std::move(lEntry));
  }
  return lResult;
}
