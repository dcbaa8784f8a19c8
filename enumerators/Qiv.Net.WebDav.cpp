/*
 * Talks to one WebDAV server: lists, reads, writes, copies and deletes items by their decoded path
 * on that server. The public operations fill in an HTTP request and pass it to Send, directly or
 * through Propfind, which adds the address, the redirect rule and the login and turns error
 * statuses into EOSError. The server address is fixed at construction, while the login may be
 * replaced at any time and is therefore read and written under a lock. Statuses below 400 come
 * back to the caller, so an operation for which 207 or 200 has a special meaning checks it itself.
 */
#include "enumerators/Qiv.Net.WebDav.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The properties a listing asks for: what the items' columns show.
const QByteArray cPropfindBody =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
                      "<D:resourcetype/><D:getcontentlength/><D:getlastmodified/><D:creationdate/><D:displayname/>"
                      "</D:prop></D:propfind>");

// A folder path ends with "/": servers answer a collection without it with a redirect.
QString AsFolderPath(const QString& pPath)
{
  if (pPath.isEmpty())
    return QStringLiteral("/");
  return pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
}

// The size test keeps the root: "/a//" becomes "/a", but "/" stays "/".
QString WithoutTrailingSlash(const QString& pPath)
{
  QString lResult = pPath;
  while (lResult.size() > 1 && lResult.endsWith(QLatin1Char('/')))
    lResult.chop(1);
  return lResult;
}

// Servers may name a folder with or without its last slash, so "/a" and "/a/" count as the same
// item. Case matters.
bool SamePath(const QString& pLeft, const QString& pRight)
{
  return WithoutTrailingSlash(pLeft) == WithoutTrailingSlash(pRight);
}

} // namespace

TWebDavClient::TWebDavClient(const TURL& pAddress)
{
  // Only scheme, host and port are kept here. The credentials go to fLogin, so no address built
  // from fOrigin carries them into an error text.
  fServer = TURL::Construct(pAddress.Host, QString(), pAddress.Port, pAddress.Protocol.toLower(), QString(), QString(),
                            QString());
  fOrigin = fServer.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
  while (fOrigin.endsWith(QLatin1Char('/')))
    fOrigin.chop(1);
  // No lock is needed yet, as no other thread can hold the object during construction.
  fLogin = {pAddress.Username, pAddress.Password};
}

void TWebDavClient::SetLogin(const QString& pUser, const QString& pPassword)
{
  std::lock_guard lGuard(fLoginLock);
  fLogin = {pUser, pPassword};
}

bool TWebDavClient::HasLogin() const
{
  std::lock_guard lGuard(fLoginLock);
  return !fLogin.User.isEmpty();
}

// Returns a copy taken under the lock, so that user and password belong to the same SetLogin call
// and the lock is not held during a request.
TWebDavClient::TLogin TWebDavClient::Login() const
{
  std::lock_guard lGuard(fLoginLock);
  return fLogin;
}

QString TWebDavClient::AddressOf(const QString& pPath) const
{
  return fOrigin + TURL::EncodePath(pPath);
}

bool TWebDavClient::IsOwnAddress(const QString& pAddress, QString& pPath) const
{
  TURL lUrl;
  if (!TURL::TryParse(pAddress, lUrl))
    return false;
  if (lUrl.Protocol.compare(fServer.Protocol, Qt::CaseInsensitive) != 0 ||
      lUrl.Host.compare(fServer.Host, Qt::CaseInsensitive) != 0 || lUrl.Port != fServer.Port)
    return false;
  pPath = lUrl.Path.isEmpty() ? QStringLiteral("/") : lUrl.Path;
  return true;
}

// Changes pRequest in place. With NotFoundIsAnswer a 404 is returned instead of raised; with
// NoReplace a 412 is raised as ERROR_ALREADY_EXISTS, which fits only requests whose precondition
// is that the target is absent.
THTTPResponse TWebDavClient::Send(THTTPRequest& pRequest, const QString& pPath, TSend pHow) const
{
  pRequest.Url = AddressOf(pPath);
  pRequest.Redirects = THTTPRedirects::SameOrigin;
  pRequest.AllowPlainHttp = TNetSettings::Current()->WebDavAllowPlainHttp;
  const TLogin lLogin = Login();
  if (!lLogin.User.isEmpty())
    pRequest.Headers.Set(QByteArrayLiteral("Authorization"),
                         "Basic " + (lLogin.User + QLatin1Char(':') + lLogin.Password).toUtf8().toBase64());
  THTTPResponse lResponse = THTTPClient::Execute(pRequest);
  if (lResponse.Status < 400 || (pHow.NotFoundIsAnswer && lResponse.Status == 404))
    return lResponse;
  const QString lWhat = QString::fromLatin1(pRequest.Method) + QLatin1Char(' ') + pRequest.Url;
  // Must come before the general status handling, which would otherwise raise 412 without telling
  // the caller that the item exists.
  if (pHow.NoReplace && lResponse.Status == 412)
    throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, pRequest.Url);
  if (lResponse.Status == 401)
    throw EOSError(Format(ResStr("The server refused the login for %s (HTTP 401)."), {lWhat}), 1244);
  RaiseHTTPStatusError(lResponse.Status,
                       lWhat + QStringLiteral(": HTTP ") + QString::number(lResponse.Status) +
                           (lResponse.Reason.isEmpty() ? QString() : QLatin1Char(' ') + lResponse.Reason));
  return lResponse; // not reached: the status is an error
}

QList<TWebDavEntry> TWebDavClient::Propfind(const QString& pPath, int pDepth) const
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("PROPFIND");
  lRequest.Headers.Set(QByteArrayLiteral("Depth"), QByteArray::number(pDepth));
  lRequest.Headers.Set(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml; charset=utf-8"));
  lRequest.Body = cPropfindBody;
  const THTTPResponse lResponse = Send(lRequest, pPath, {});
  // A plain web server may answer PROPFIND with 200 and a page; only 207 carries the multi-status
  // body that is parsed below.
  if (lResponse.Status != 207)
    throw EOSError(Format(ResStr("%s is no WebDAV folder: PROPFIND answered HTTP %d."),
                          {AddressOf(pPath), QString::number(lResponse.Status)}),
                   ERROR_BAD_NETPATH);
  try {
    return ParseMultiStatus(lResponse.Body); // bounded in size, depth and element count

  } catch (const EListingParseError& lError) {
    throw EOSError(AddressOf(pPath) + QStringLiteral(": ") + lError.Message(), ERROR_INVALID_DATA);
  }
}

QList<TWebDavEntry> TWebDavClient::ListFolder(const QString& pPath, QStringList* pLeftOut) const
{
  const QString lFolder = AsFolderPath(pPath);
  QList<TWebDavEntry> lEntries = Propfind(lFolder, 1);
  QList<TWebDavEntry> lResult;
  lResult.reserve(lEntries.size());
  for (TWebDavEntry& lEntry : lEntries) {
    // An href that is no path of this server (another host or scheme, "../x", a "." or ".."
    // segment) names no child: it is left out and named, the rest of the folder is read.
    QString lOwnPath;
    // An entry without an origin gave a bare path and belongs to this server. This test has to
    // precede the path comparisons, which look at Href alone and would take "/a/b" of another host
    // for a child of "/a/".
    if (!lEntry.Refused.isEmpty() || (!lEntry.Origin.isEmpty() && !IsOwnAddress(lEntry.Origin + u'/', lOwnPath))) {
      if (pLeftOut)
        pLeftOut->append(lEntry.Refused.isEmpty() ? lEntry.Origin + TURL::EncodePath(lEntry.Href) : lEntry.Href);
      continue;
    }
    if (SamePath(lEntry.Href, lFolder))
      continue; // the folder itself
    // Only the folder's own children: a server that answers more is not believed.
    const QString lParent = WithoutTrailingSlash(lEntry.Href).section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    // For the folder "/a/", the entry "/a/b/" has the parent "/a/" and is kept; "/a/b/c" has the
    // parent "/a/b/" and is dropped.
    if (lParent != lFolder || lEntry.Name.isEmpty())
      continue;
    lResult.append(std::move(lEntry));
  }
  return lResult;
}

// Depth 0 asks for the item alone. A 404 is raised by Send; an answer that doesn't mention the
// path ends in ERROR_FILE_NOT_FOUND as well.
TWebDavEntry TWebDavClient::Stat(const QString& pPath) const
{
  const QList<TWebDavEntry> lEntries = Propfind(pPath, 0);
  for (const TWebDavEntry& lEntry : lEntries)
    if (SamePath(lEntry.Href, pPath))
      return lEntry;
  throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, AddressOf(pPath));
}

// Answers false for 404 only. A refused login or a server error raises, so it is never mistaken
// for a missing item.
bool TWebDavClient::Exists(const QString& pPath) const
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("PROPFIND");
  lRequest.Headers.Set(QByteArrayLiteral("Depth"), QByteArrayLiteral("0"));
  lRequest.Headers.Set(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml; charset=utf-8"));
  lRequest.Body = cPropfindBody;
  TSend lHow;
  lHow.NotFoundIsAnswer = true;
  return Send(lRequest, pPath, lHow).Status != 404;
}

void TWebDavClient::Download(const QString& pPath, const QString& pLocalFile) const
{
  struct stat lStat;
  // lstat doesn't follow links, so a dangling symbolic link also counts as existing. The check
  // stays outside the try block, because the handler there deletes pLocalFile.
  if (::lstat(EncodeFileName(pLocalFile).constData(), &lStat) == 0)
    throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, pLocalFile);
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("GET");
  lRequest.ResponseFile = pLocalFile;
  try {
    Send(lRequest, pPath, {});
  } catch (...) {
    // The file was made by this request: what came before it was not there.
    ::unlink(EncodeFileName(pLocalFile).constData());
    throw;
  }
}

QByteArray TWebDavClient::ReadFile(const QString& pPath, qint64 pMaxSize) const
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("GET");
  QByteArray lContent;
  bool lTooLarge = false;
  lRequest.ResponseWriter = [&](const char* pData, qint64 pSize) {
    // The limit is inclusive: with pMaxSize 10 and 8 bytes held, 2 more are taken, while 3 more
    // stop the transfer.
    if (lContent.size() + pSize > pMaxSize) {
      lTooLarge = true;
      return false;
    }
    lContent.append(pData, pSize);
    return true;
  };
  const THTTPResponse lResponse = Send(lRequest, pPath, {});
  // The flag is what tells a stopped transfer from a complete one; without it the shortened
  // content would be returned as the whole file.
  if (lTooLarge && lResponse.Status < 300)
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_TOO_LARGE, AddressOf(pPath));
  return lContent;
}

void TWebDavClient::Upload(const QString& pLocalFile, const QString& pPath) const
{
  const QFileInfo lInfo(pLocalFile);
  if (!lInfo.isFile())
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pLocalFile);
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("PUT");
  lRequest.BodyFile = pLocalFile;
  // Never over an item that is there.
  lRequest.Headers.Set(QByteArrayLiteral("If-None-Match"), QByteArrayLiteral("*"));
  TSend lHow;
  // Pairs with the If-None-Match header: the server answers 412 when the target exists, and Send
  // reports that as ERROR_ALREADY_EXISTS.
  lHow.NoReplace = true;
  Send(lRequest, pPath, lHow);
}

void TWebDavClient::Delete(const QString& pPath) const
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("DELETE");
  const THTTPResponse lResponse = Send(lRequest, pPath, {});
  // A multi-status answer to a delete lists what could not be deleted.
  if (lResponse.Status == 207)
    throw EOSError(Format(ResStr("%s could only be deleted in part."), {AddressOf(pPath)}), ERROR_ACCESS_DENIED);
}

void TWebDavClient::Copy(const QString& pFrom, const QString& pTo) const
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("COPY");
  lRequest.Headers.Set(QByteArrayLiteral("Destination"), AddressOf(pTo).toUtf8());
  // Without this header a WebDAV server takes overwriting as allowed and would replace the target.
  lRequest.Headers.Set(QByteArrayLiteral("Overwrite"), QByteArrayLiteral("F"));
  TSend lHow;
  lHow.NoReplace = true;
  const THTTPResponse lResponse = Send(lRequest, pFrom, lHow);
  if (lResponse.Status == 207)
    throw EOSError(Format(ResStr("%s could only be copied in part."), {AddressOf(pFrom)}), ERROR_ACCESS_DENIED);
}

void TWebDavClient::MakeFolder(const QString& pPath) const
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("MKCOL");
  TSend lHow;
  lHow.NoReplace = true;
  try {
    Send(lRequest, AsFolderPath(pPath), lHow);
  } catch (const EOSError& lError) {
    // 405: something is there already.
    if (lError.ErrorCode == 1 && Exists(pPath))
      throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, AddressOf(pPath));
    throw;
  }
}
