/*
 * Maintains and reads the desktop's recently used list along two separate paths. AddToRecentFiles
 * loads the whole file into a DOM tree, finds or appends the bookmark of the given file, updates
 * its times and use count, and writes the tree back through ReplaceFile, so elements it does not
 * know survive. ReadRecentFiles builds no tree: it streams the XML and collects the local
 * bookmarks, each with its own error text. Both take the location from RecentFilesPath at each
 * call and share one size limit; nothing is kept between calls.
 */
#include "platform/Platform.RecentFiles.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDomDocument>
#include <QMimeDatabase>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Marks the metadata block this code extends; EnsureChild passes over blocks of other owners below
// the same info element.
const QString cMetadataOwner = QStringLiteral("http://freedesktop.org");
// The most the recently used list may hold; a larger file is left alone.
constexpr qint64 cMaxRecentFilesSize = 16 * 1024 * 1024;

// AddToRecentFiles takes this text once per call, so the added, modified and visited times of a
// new bookmark are equal.
QString TimeText()
{
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The file's bytes; pExists false when there is no file. False when it cannot be read, is
// no regular file or is larger than cMaxRecentFilesSize.
bool ReadFile(const QByteArray& pFile, QByteArray& pContent, bool& pExists)
{
  const int lFile = OpenRegularFileAt(AT_FDCWD, pFile.constData());
  // errno is still that of the open here. ENOENT alone counts as absent: the call answers true
  // with pContent untouched, which the caller treats as an empty list. Another error, such as
  // EACCES, answers false.
  pExists = lFile >= 0 || errno != ENOENT;
  if (lFile < 0)
    return errno == ENOENT;
  const bool lRead = ReadRegularFile(lFile, cMaxRecentFilesSize, pContent);
  close(lFile);
  return lRead;
}

// Creates pFolder and its missing parents (mode 0700).
bool ForceFolder(const QByteArray& pFolder)
{
  return MakeFolderPath(DecodeFileName(pFolder), 0700) == 0;
}

// write may take only part of the bytes, so the loop goes on from lDone. A result of 0 counts as
// failure, or the loop could spin for ever.
bool WriteAll(int pFile, const QByteArray& pContent)
{
  qsizetype lDone = 0;
  while (lDone < pContent.size()) {
    const ssize_t lWritten = write(pFile, pContent.constData() + lDone, size_t(pContent.size() - lDone));
    if (lWritten < 0 && errno == EINTR)
      continue;
    if (lWritten <= 0)
      return false;
    lDone += lWritten;
  }
  return true;
}

// Writes a temporary file beside pFile, flushes it and renames it over pFile.
bool ReplaceFile(const QByteArray& pFile, const QByteArray& pContent)
{
  // mkostemp puts the unique name into this buffer in place, so concurrent writers get different
  // temporary files. It has to lie beside the target because rename cannot cross file systems.
  QByteArray lTemporary = pFile + ".XXXXXX";
  const int lFile = mkostemp(lTemporary.data(), O_CLOEXEC);
  if (lFile < 0)
    return false;
  // Flushing comes before the rename; otherwise a crash could leave the final name on content that
  // never reached the disk.
  const bool lWritten = WriteAll(lFile, pContent) && fsync(lFile) == 0;
  const bool lClosed = close(lFile) == 0;
  if (lWritten && lClosed && rename(lTemporary.constData(), pFile.constData()) == 0)
    return true;
  unlink(lTemporary.constData());
  return false;
}

// The first child element pTag of pParent whose attribute pAttribute is pValue (any
// pTag child when pAttribute is empty); created and appended when missing.
QDomElement EnsureChild(QDomElement pParent, const QString& pTag, const QString& pAttribute = QString(),
                        const QString& pValue = QString())
{
  // Only direct children are searched. A QDomElement is a handle to a shared node, so changes
  // through pParent or the result reach the document although both are passed by value.
  for (QDomElement lChild = pParent.firstChildElement(pTag); !lChild.isNull(); lChild = lChild.nextSiblingElement(pTag))
    if (pAttribute.isEmpty() || lChild.attribute(pAttribute) == pValue)
      return lChild;
  QDomElement lChild = pParent.ownerDocument().createElement(pTag);
  if (!pAttribute.isEmpty())
    lChild.setAttribute(pAttribute, pValue);
  pParent.appendChild(lChild);
  return lChild;
}

// Compares the href as exact text among the direct children of the root. A null element tells
// AddToRecentFiles to make a new bookmark.
QDomElement FindBookmark(const QDomElement& pRoot, const QString& pHref)
{
  for (QDomElement lBookmark = pRoot.firstChildElement(QStringLiteral("bookmark")); !lBookmark.isNull();
       lBookmark = lBookmark.nextSiblingElement(QStringLiteral("bookmark")))
    if (lBookmark.attribute(QStringLiteral("href")) == pHref)
      return lBookmark;
  return QDomElement();
}

// Declares the two prefixes the bookmarks use, where the root does not yet.
void DeclarePrefixes(QDomElement pRoot)
{
  // The document is parsed without namespace processing, so prefixed names are plain tag names
  // here. Readers that do process namespaces need these declarations to make sense of the
  // prefixes.
  const std::pair<QString, QString> lPrefixes[] = {
      {QStringLiteral("xmlns:bookmark"), QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks")},
      {QStringLiteral("xmlns:mime"), QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info")}};
  for (const auto& [lAttribute, lNamespace] : lPrefixes)
    if (!pRoot.hasAttribute(lAttribute))
      pRoot.setAttribute(lAttribute, lNamespace);
}

// The XML declaration has to be appended before the root element to come first in the file.
void NewDocument(QDomDocument& pDocument)
{
  pDocument.appendChild(pDocument.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement lRoot = pDocument.createElement(QStringLiteral("xbel"));
  lRoot.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  pDocument.appendChild(lRoot);
}

QDomElement NewBookmark(QDomElement pRoot, const QString& pFilePath, const QString& pHref, const QString& pNow)
{
  QDomElement lBookmark = EnsureChild(pRoot, QStringLiteral("bookmark"), QStringLiteral("href"), pHref);
  lBookmark.setAttribute(QStringLiteral("added"), pNow);
  QDomElement lMetadata = EnsureChild(EnsureChild(lBookmark, QStringLiteral("info")), QStringLiteral("metadata"),
                                      QStringLiteral("owner"), cMetadataOwner);
  // MatchExtension looks at the name alone, so the file need not exist or be readable; an unknown
  // extension gives application/octet-stream.
  const QString lMimeType = QMimeDatabase().mimeTypeForFile(pFilePath, QMimeDatabase::MatchExtension).name();
  EnsureChild(lMetadata, QStringLiteral("mime:mime-type")).setAttribute(QStringLiteral("type"), lMimeType);
  return lBookmark;
}

// Sets the times of pBookmark and counts one more use by pApplication.
void TouchBookmark(QDomElement pBookmark, const QString& pApplication, const QString& pNow)
{
  pBookmark.setAttribute(QStringLiteral("modified"), pNow);
  pBookmark.setAttribute(QStringLiteral("visited"), pNow);
  // A bookmark of another program may lack the info element or this owner's metadata, so the chain
  // is ensured again; after NewBookmark it just finds what is there.
  QDomElement lMetadata = EnsureChild(EnsureChild(pBookmark, QStringLiteral("info")), QStringLiteral("metadata"),
                                      QStringLiteral("owner"), cMetadataOwner);
  QDomElement lApplications = EnsureChild(lMetadata, QStringLiteral("bookmark:applications"));
  QDomElement lApplication =
      EnsureChild(lApplications, QStringLiteral("bookmark:application"), QStringLiteral("name"), pApplication);
  // An exec already present is kept. arg replaces only %1, so the text keeps its %u: korvalin
  // gives 'korvalin %u', quotes included.
  if (!lApplication.hasAttribute(QStringLiteral("exec")))
    lApplication.setAttribute(QStringLiteral("exec"), QStringLiteral("'%1 %u'").arg(pApplication));
  lApplication.setAttribute(QStringLiteral("modified"), pNow);
  // A missing or unreadable count reads as 0 and a negative one is raised to 0, so the next use
  // gives 1; a count of 4 becomes 5.
  const int lCount = lApplication.attribute(QStringLiteral("count")).toInt();
  lApplication.setAttribute(QStringLiteral("count"), QString::number(qMax(lCount, 0) + 1));
}

QString ApplicationName(const QString& pApplicationName)
{
  if (!pApplicationName.isEmpty())
    return pApplicationName;
  const QString lName = QCoreApplication::applicationName();
  return lName.isEmpty() ? QStringLiteral("korvalin") : lName;
}

} // namespace

QString RecentFilesPath()
{
  return DataHomeFolder() + QStringLiteral("/recently-used.xbel");
}

bool AddToRecentFiles(const QString& pFilePath, const QString& pApplicationName)
{
  const QByteArray lFolder = EncodeFileName(DataHomeFolder());
  const QByteArray lFile = EncodeFileName(RecentFilesPath());
  QByteArray lContent;
  bool lExists = false;
  if (FileNameHasNul(pFilePath) || !ReadFile(lFile, lContent, lExists))
    return false;
  QDomDocument lDocument;
  // A missing, empty or blank file starts a new document, while content that is no xbel document
  // is refused and stays on disk as it was.
  if (lContent.trimmed().isEmpty())
    NewDocument(lDocument);
  else if (!lDocument.setContent(lContent) || lDocument.documentElement().tagName() != QStringLiteral("xbel"))
    return false;

  const QString lNow = TimeText();
  const QString lHref = LocalFileUri(pFilePath);
  QDomElement lRoot = lDocument.documentElement();
  DeclarePrefixes(lRoot);
  QDomElement lBookmark = FindBookmark(lRoot, lHref);
  if (lBookmark.isNull())
    lBookmark = NewBookmark(lRoot, pFilePath, lHref, lNow);
  TouchBookmark(lBookmark, ApplicationName(pApplicationName), lNow);
  // The folder is made only after everything else has succeeded, so a refused call creates
  // nothing.
  return ForceFolder(lFolder) && ReplaceFile(lFile, lDocument.toByteArray(2));
}

namespace {

// The local path of a bookmark's href; pError says why there is none.
QString LocalPathOfHref(const QString& pHref, QString& pError)
{
  const QByteArray lHref = pHref.toUtf8();
  if (!lHref.startsWith("file://")) {
    pError = QStringLiteral("The bookmark \"%1\" names no local file").arg(pHref);
    return QString();
  }
  // Without the 7 characters of the prefix, localhost/tmp/a%20b splits at the first slash into the
  // host localhost and the path /tmp/a%20b, decoded below to /tmp/a b.
  const QByteArray lRest = lHref.mid(7);
  const qsizetype lSlash = lRest.indexOf('/');
  const QByteArray lHost = lSlash < 0 ? lRest : lRest.left(lSlash);
  if (lSlash < 0 || !(lHost.isEmpty() || lHost == "localhost")) {
    pError = QStringLiteral("The bookmark \"%1\" names a file of another host or no absolute path").arg(pHref);
    return QString();
  }
  // Decoding follows the split, so an encoded slash cannot move the end of the host. The NUL test
  // has to follow decoding, since %00 becomes a zero byte only there.
  const QByteArray lPath = QByteArray::fromPercentEncoding(lRest.mid(lSlash));
  if (lPath.contains('\0')) {
    pError = QStringLiteral("The bookmark \"%1\" names a path with a NUL byte").arg(pHref);
    return QString();
  }
  return DecodeFileName(lPath);
}

} // namespace

TRecentFilesList ReadRecentFiles()
{
  TRecentFilesList lResult;
  const TDescriptor lFile(OpenRegularFileAt(AT_FDCWD, EncodeFileName(RecentFilesPath()).constData(), nullptr, false));
  if (lFile.Get() < 0) {
    if (errno != ENOENT) {
      lResult.Error = errno;
      lResult.Message = QStringLiteral("The list of recently used files \"%1\" cannot be opened (error %2)")
                            .arg(RecentFilesPath())
                            .arg(lResult.Error);
    }
    return lResult;
  }
  QByteArray lContent;
  if (!ReadRegularFile(lFile.Get(), cMaxRecentFilesSize, lContent)) {
    lResult.Error = errno;
    lResult.Message = QStringLiteral("The list of recently used files \"%1\" cannot be read (error %2)")
                          .arg(RecentFilesPath())
                          .arg(lResult.Error);
    return lResult;
  }
  if (lContent.trimmed().isEmpty())
    return lResult;
  // A stream reader resolves no external entity and keeps entity expansion bounded.
  QXmlStreamReader lReader(lContent);
  // 1 inside the top element and 2 inside its direct children, so a bookmark nested deeper, for
  // example in a folder element, is not listed.
  int lDepth = 0;
  bool lTopSeen = false;
  while (!lReader.atEnd()) {
    const QXmlStreamReader::TokenType lToken = lReader.readNext();
    if (lToken == QXmlStreamReader::StartElement) {
      ++lDepth;
      if (lDepth == 1) {
        if (lReader.name() != QStringLiteral("xbel")) {
          lReader.raiseError(QStringLiteral("the top element is no xbel"));
          break;
        }
        lTopSeen = true;
      } else if (lDepth == 2 && lReader.name() == QStringLiteral("bookmark")) {
        TRecentFile lEntry;
        lEntry.Href = lReader.attributes().value(QStringLiteral("href")).toString();
        lEntry.Modified = lReader.attributes().value(QStringLiteral("modified")).toString();
        // The loose test lets forms such as file:name through on purpose of reporting:
        // LocalPathOfHref then puts the reason into the entry. A bookmark without an href is
        // listed with an error too.
        if (lEntry.Href.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) || lEntry.Href.isEmpty()) {
          lEntry.Path = LocalPathOfHref(lEntry.Href, lEntry.Error);
          lResult.Files.append(lEntry);
        }
      }
    } else if (lToken == QXmlStreamReader::EndElement) {
      --lDepth;
    }
  }
  // The error may come after entries were collected, as in a file that is cut off, so the list is
  // emptied: callers get the whole list or none of it.
  if (lReader.hasError() || !lTopSeen) {
    lResult.Files.clear();
    lResult.Error = EINVAL;
    lResult.Message = QStringLiteral("The list of recently used files \"%1\" is no bookmark file: %2")
                          .arg(RecentFilesPath(),
                               lTopSeen || lReader.hasError() ? lReader.errorString() : QStringLiteral("it is empty"));
  }
  return lResult;
}
