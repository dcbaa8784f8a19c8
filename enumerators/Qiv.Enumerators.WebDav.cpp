/*
 * Lists one folder level of a WebDAV server as a scan target, taking http(s) URLs or UNC-style
 * addresses. The address is parsed into a URL first, then a connection is chosen from the service
 * container, from the root enumerator or from the address's own login. The first Next fetches the
 * whole listing in one request; later calls only move an index, and the getters read the entry it
 * points at. Child enumerators get the same connection, because the login is removed from the
 * stored URL during construction.
 */
#include "enumerators/Qiv.Enumerators.WebDav.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.Errors.h"

#include <QRegularExpression>
#include <utility>

namespace {

// The connection of an address when no storage service is registered: the login the
// address carries, nothing asked.
class TAddressWebDavConnection : public TInterfacedObject, public virtual IWebDavConnection
{
public:
  explicit TAddressWebDavConnection(const TURL& pUrl)
      : fClient(std::make_shared<TWebDavClient>(pUrl))
  {
  }
  // One client serves for the object's lifetime, so there is no sign-in step and no second try: a
  // failure in Request goes straight to the caller.
  std::shared_ptr<const TWebDavClient> SignedInClient() override { return fClient; }
  void Request(const std::function<void(const TWebDavClient&)>& pRequest) override { pRequest(*fClient); }

private:
  std::shared_ptr<const TWebDavClient> fClient;
};

// Falls back to the address's own login when the container raises EContainerException or the
// resolved service offers no IWebDavConnection. Other exceptions pass through to the caller.
Ref<IWebDavConnection> ConnectionFor(const TURL& pUrl)
{
  try {
    // The address with its login: the service signs in with it first.
    const Ref<IRemoteStorageService> lService = TQivGlobalContainer::Resolve<IRemoteStorageService>(
        TWebDavEnumerator::ProtocolPrefix(), {QVariant(pUrl.AsUrl())});
    if (const Ref<IWebDavConnection> lConnection = Supports<IWebDavConnection>(lService))
      return lConnection;
  } catch (const EContainerException&) {
    // no service registered for WebDAV targets
  }
  return Make<TAddressWebDavConnection>(pUrl);
}

// Gives a path the trailing slash that child paths are built on: "" becomes "/", "/docs" becomes
// "/docs/".
QString FolderPath(const QString& pPath)
{
  if (pPath.isEmpty())
    return QStringLiteral("/");
  return pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
}

TQivFileTime FileTimeOf(const QDateTime& pDate)
{
  if (!pDate.isValid())
    return TQivFileTime();
  const qint64 lMilliSeconds = pDate.toMSecsSinceEpoch();
  // Splits milliseconds into whole seconds and nanoseconds: 1500 gives 1 second and 500 * 1000000
  // nanoseconds.
  return TQivFileTime::FromUnixTime(lMilliSeconds / 1000, uint32_t(lMilliSeconds % 1000) * 1000000u);
}

} // namespace

TWebDavEnumerator::TWebDavEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions,
                                     Ref<IWebDavConnection> pConnection)
    : TBaseHierarchicalEnumeratorUnix(pOptions)
    , fUrl(pUrl)
    , fConnection(std::move(pConnection))
{
  fUrl.Path = FolderPath(fUrl.Path);
  // An enumerator made from a path below the root's (which no longer carries the login)
  // lists through the root's connection.
  if (!fConnection && !IsRootEnumeratorSelf()) {
    if (const auto* lRoot = dynamic_cast<const TWebDavEnumerator*>(GetRootEnumerator()))
      fConnection = lRoot->Connection();
  }
  // Must run before the login is cleared below, since ConnectionFor needs it to sign in.
  if (!fConnection)
    fConnection = ConnectionFor(fUrl);
  fUrl.Username.clear();
  fUrl.Password.clear();
}

// Writes pUrl only on success, so a caller's value survives a refused address. With or without the
// protocol prefix, the same two forms are accepted: an http(s) URL and a UNC path.
bool TWebDavEnumerator::TryWebDavAddress(const QString& pPath, TURL& pUrl)
{
  QString lText = pPath;
  if (lText.startsWith(ProtocolPrefix(), Qt::CaseInsensitive))
    lText = lText.mid(ProtocolPrefix().size());
  TURL lUrl;
  if (lText.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) && TURL::TryParse(lText, lUrl) &&
      (lUrl.Protocol.compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 ||
       lUrl.Protocol.compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0)) {
    // Both services have targets of their own.
    if (lUrl.Host.endsWith(SharepointOnlineHostSuffix()) || lUrl.Host.endsWith(AzureBlobHostSuffix()))
      return false;
    if (!lUrl.Params.isEmpty())
      return false; // a web page's query is no folder
    lUrl.Protocol = lUrl.Protocol.toLower();
    pUrl = lUrl;
    return true;
  }
  if (!TURL::LooksLikeWebDavOrHTTP(lText) || !lText.startsWith(QStringLiteral("\\\\")))
    return false;
  // "\\host[@SSL][@port]\[DavWWWRoot\]path"
  thread_local const QRegularExpression sUnc(
      QStringLiteral("^\\\\\\\\([^\\\\@]+)(@SSL)?(?:@([0-9]{1,5}))?(?:\\\\(.*))?$"),
      QRegularExpression::CaseInsensitiveOption);
  // For example, "\\host@SSL@8443\DavWWWRoot\docs" yields host "host", SSL set, port 8443 and the
  // path "DavWWWRoot\docs", which ends up as https with "/docs".
  const QRegularExpressionMatch lMatch = sUnc.match(lText);
  if (!lMatch.hasMatch())
    return false;
  const bool lSsl = lMatch.capturedLength(2) > 0;
  QString lPath = lMatch.captured(4);
  lPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Dropped only as a whole first segment, in any case; a folder named "DavWWWRoot2" keeps its
  // name.
  static const QString cDavRoot = QStringLiteral("DavWWWRoot");
  if (lPath.compare(cDavRoot, Qt::CaseInsensitive) == 0)
    lPath.clear();
  else if (lPath.startsWith(cDavRoot + QLatin1Char('/'), Qt::CaseInsensitive))
    lPath = lPath.mid(cDavRoot.size() + 1);
  const QString lProtocol = lSsl ? QStringLiteral("https") : QStringLiteral("http");
  uint32_t lPort = lSsl ? 443 : 80;
  if (lMatch.capturedLength(3) > 0) {
    lPort = lMatch.captured(3).toUInt();
    // The pattern admits five digits, so values such as 70000 get this far and are refused here.
    if (lPort == 0 || lPort > 65535)
      return false;
  }
  pUrl =
      TURL::Construct(lMatch.captured(1), QLatin1Char('/') + lPath, lPort, lProtocol, QString(), QString(), QString());
  return true;
}

Ref<IHierarchicalEnumerator> TWebDavEnumerator::CreateForPath(QString& pPath,
                                                              const THierarchicalEnumeratorOptions& pOptions)
{
  TURL lUrl;
  if (!TryWebDavAddress(pPath, lUrl))
    return nullptr;
  // The null connection leaves the choice to the constructor.
  return Make<TWebDavEnumerator>(lUrl, pOptions, nullptr);
}

void TWebDavEnumerator::Register()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TWebDavEnumerator>(), true);
}

TEnumeratorCapabilities TWebDavEnumerator::GetCapabilities() const
{
  return TBaseHierarchicalEnumeratorUnix::GetCapabilities() + TEnumeratorCapabilities{ecNoSecurityInfo};
}

QString TWebDavEnumerator::GetEnumeratedPath() const
{
  return fUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

QString TWebDavEnumerator::GetFullPath()
{
  return IncludeTrailingPathDelimiter(GetEnumeratedPath()) + TURL::EncodePath(GetObjectName()).mid(1);
}

Ref<IRemoteStorageService> TWebDavEnumerator::GetRemoteStorageService()
{
  // Null when the connection is the plain address one, which does not implement the service
  // interface.
  return Supports<IRemoteStorageService>(fConnection);
}

bool TWebDavEnumerator::Next()
{
  if (!fIsInitialized) {
    fLeftOut.clear();
    fConnection->Request([this](const TWebDavClient& pClient) {
      // Cleared inside the callback as well, so that a connection that runs it more than once does
      // not add up the names of several attempts.
      fLeftOut.clear();
      fEntries = pClient.ListFolder(fUrl.Path, &fLeftOut);
    });
    // Set only after the request succeeded: if it raises, the next call asks the server again.
    fIsInitialized = true;
    fCurrentIndex = -1;
  }
  // The index is not moved at the end, so the last entry stays current. Left-out entries are
  // reported only after the good ones were delivered; the exchange empties the list, so the call
  // after the exception returns false.
  if (fCurrentIndex + 1 >= fEntries.size()) {
    // The entries the server named that cannot be children: the folder's error, once.
    if (!fLeftOut.isEmpty())
      throw ELeftOutEntries(TPath::LeftOutEntriesMessage(GetEnumeratedPath(), std::exchange(fLeftOut, {})),
                            ERROR_INVALID_DATA);
    return false;
  }
  ++fCurrentIndex;
  return true;
}

void TWebDavEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseHierarchicalEnumeratorUnix::Reset(pFlags);
  // Makes the next Next fetch a new listing instead of replaying the old one.
  fIsInitialized = false;
  fEntries.clear();
  fLeftOut.clear();
  fCurrentIndex = -1;
}

// Before the first Next and in an empty folder this is a shared default entry, so the getters need
// no check of their own. The reference points into fEntries and must not be kept across a Reset or
// a new listing.
const TWebDavEntry& TWebDavEnumerator::Current() const
{
  static const TWebDavEntry cNoEntry;
  if (fCurrentIndex < 0 || fCurrentIndex >= fEntries.size())
    return cNoEntry;
  return fEntries[fCurrentIndex];
}

Ref<IHierarchicalEnumerator> TWebDavEnumerator::GetChildHierarchicalEnumerator()
{
  const TWebDavEntry& lEntry = Current();
  if (!lEntry.IsCollection)
    return nullptr;
  TURL lChild = fUrl;
  // Relies on fUrl.Path ending in a slash: "/docs/" and "a" give "/docs/a/".
  lChild.Path = fUrl.Path + lEntry.Name + QLatin1Char('/');
  return Make<TWebDavEnumerator>(lChild, GetOptions(), fConnection);
}

QString TWebDavEnumerator::GetObjectName()
{
  return Current().Name;
}

TAttributes TWebDavEnumerator::GetAttributes()
{
  const TWebDavEntry& lEntry = Current();
  TAttributes lResult = lEntry.IsCollection ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : 0;
  if (IsDotName(lEntry.Name))
    lResult |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used just when neither of the other
  // flags is set.
  return lResult == 0 ? TAttributes(FILE_ATTRIBUTE_NORMAL) : lResult;
}

bool TWebDavEnumerator::IsFolder()
{
  return Current().IsCollection;
}

int64_t TWebDavEnumerator::GetSize()
{
  const TWebDavEntry& lEntry = Current();
  // A negative length counts as 0, which keeps it from lowering the folder totals.
  return lEntry.IsCollection || lEntry.ContentLength < 0 ? 0 : lEntry.ContentLength;
}

TQivFileTime TWebDavEnumerator::GetLastChangeDate()
{
  return FileTimeOf(Current().LastModified);
}

TQivFileTime TWebDavEnumerator::GetCreationDate() const
{
  return FileTimeOf(Current().CreationDate);
}
