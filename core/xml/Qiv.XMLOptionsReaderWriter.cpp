/*
 * Keeps a tree of named settings in a DOM document that is loaded whole from a file, read and
 * changed through a cursor, and saved whole. Load runs ReadFileBytes and then ParseFileBytes;
 * content that is refused or unreadable leaves an empty document and a mark that makes the next
 * save move the file aside first. Value and section methods work on Current(): the cursor node or,
 * while that is null, the document element. EnsureWriteSettings turns the document into bytes
 * before it touches a file, then gives up the lock, keeps a damaged file, makes backups and
 * replaces the target by a rename.
 */
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QDateTime>
#include <QDomNamedNodeMap>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

const QString cTypeAttribute = QStringLiteral("Type");

// --- Characters ---------------------------------------------------------------------------

bool IsForbiddenXMLChar(const QString& pText, qsizetype i)
{
  // Judges one UTF-16 unit, not one character; i must be a valid index of pText. The neighbours
  // are looked at only for surrogates.
  const char16_t c = pText.at(i).unicode();
  if (c < 0x20)
    return c != u'\t' && c != u'\n' && c != u'\r';
  if (c == 0xFFFE || c == 0xFFFF)
    return true;
  // A surrogate passes only beside its partner. U+1F600 is stored as D83D DE00 and both units
  // pass; D83D before an "A" or at the end of the text is forbidden.
  if (QChar::isHighSurrogate(c))
    return i + 1 >= pText.size() || !pText.at(i + 1).isLowSurrogate();
  if (QChar::isLowSurrogate(c))
    return i == 0 || !pText.at(i - 1).isHighSurrogate();
  return false;
}

// Characters XML 1.0 cannot hold, not even as references, become "?".
QString ReplaceForbiddenXMLChars(const QString& pText)
{
  QString lResult = pText;
  // One unit is exchanged for one unit, so an index means the same place in pText and in lResult.
  // QString shares its data until it is written to, so a text without such characters is not
  // copied.
  for (qsizetype i = 0; i < lResult.size(); ++i)
    if (IsForbiddenXMLChar(pText, i))
      lResult[i] = QLatin1Char('?');
  return lResult;
}

// True for an empty text too, which is why WriteText tests for that case first. Only the four
// white space characters of XML count; a no-break space does not.
bool IsBlankOnly(const QString& pText)
{
  return std::all_of(pText.begin(), pText.end(), [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
  });
}

// --- The document's text form ------------------------------------------------------------

// Writes a document or one node as text. Deterministic: attribute order is "Type" first,
// then by name; see the header for the rules that keep every text value readable.
class TXMLTextWriter
{
public:
  // pIndent is used by WriteDocument alone; a direct caller of WriteNode states the formatting
  // with pFormatted.
  explicit TXMLTextWriter(bool pIndent)
      : fIndent(pIndent)
  {
  }

  // pNode and everything below it. Elements are walked with a stack of their own, not by
  // recursion, so the depth of a document costs no call stack. An element deeper than
  // TXMLUtils::cMaxElementDepth (counted from pNode) raises EInvalidOperation: such a
  // document could not be read back.
  void WriteNode(const QDomNode& pNode, int pDepth, bool pFormatted)
  {
    // The stack holds the path from pNode to the element being written. For "a" with the empty
    // children "b" and "c": StartNode writes "<a>" and pushes it with Next = b; round one sets
    // Next = c and writes "<b/>", round two writes "<c/>", round three finds Next null, writes
    // "</a>" and pops.
    std::vector<TOpenElement> lOpen;
    // A text, a comment or an element without content is written whole here and pushes nothing, so
    // the loop does not run.
    StartNode(pNode, pDepth, pFormatted, lOpen);
    while (!lOpen.empty()) {
      TOpenElement& lTop = lOpen.back();
      if (lTop.Next.isNull()) {
        // The end tag gets a line of its own only where the children did; elsewhere the line break
        // would become part of the element's text.
        if (lTop.FormatChildren)
          NewLine(lTop.Depth);
        fOut += QStringLiteral("</") + lTop.Element.tagName() + QLatin1Char('>');
        lOpen.pop_back();
        continue;
      }
      const QDomNode lChild = lTop.Next;
      // Next is advanced, and depth and formatting are copied, before StartNode runs: its push can
      // reallocate the vector, and lTop would then be a dangling reference.
      lTop.Next = NextWritten(lChild.nextSibling());
      const int lDepth = lTop.Depth + 1;
      const bool lFormatted = lTop.FormatChildren;
      if (lFormatted)
        NewLine(lDepth);
      StartNode(lChild, lDepth, lFormatted, lOpen); // may move lTop
    }
  }

  // The declaration, then every top-level node but an old declaration, each on a line.
  void WriteDocument(const QDomDocument& pDocument)
  {
    // The encoding named here holds because DocumentBytes converts the text with toUtf8.
    fOut += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    for (QDomNode lNode = pDocument.firstChild(); !lNode.isNull(); lNode = lNode.nextSibling()) {
      // Qt's DOM keeps an XML declaration as a processing instruction named "xml". Copying it
      // would give the text a second declaration, which XML does not allow.
      if (lNode.isProcessingInstruction() && lNode.nodeName().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        continue;
      // A document type declaration is among the nodes dropped here, so it does not survive a
      // save.
      if (!lNode.isElement() && !lNode.isComment() && !lNode.isProcessingInstruction())
        continue;
      // Each top-level node starts with an empty stack, so the nesting limit counts from the
      // document element.
      WriteNode(lNode, 0, fIndent);
      fOut += QLatin1Char('\n');
    }
  }

  const QString& Text() const { return fOut; }

private:
  // An element whose start tag is written and whose content is being written.
  struct TOpenElement
  {
    // QDom objects are handles to shared nodes: keeping them on the stack copies no part of the
    // tree.
    QDomElement Element;
    QDomNode Next; // the next child to write; null when all are written
    int Depth;
    // False when this element or one above it holds text.
    bool FormatChildren;
  };

  // Writes pNode whole, or, for an element with content, its start tag, and pushes it.
  void StartNode(const QDomNode& pNode, int pDepth, bool pFormatted, std::vector<TOpenElement>& pOpen)
  {
    // CDATA sections must be tested first, because isText() is true for them as well and they
    // would be written as escaped text.
    if (pNode.isCDATASection())
      WriteCDATA(pNode.nodeValue());
    else if (pNode.isText())
      WriteText(pNode.nodeValue());
    else if (pNode.isElement()) {
      // The stack size is the number of open ancestors. With a limit of N, an element with N - 1
      // ancestors is still written and one with N raises, even when it has no content.
      if (pOpen.size() >= size_t(TXMLUtils::cMaxElementDepth))
        throw EInvalidOperation(
            QStringLiteral("The XML document nests elements deeper than %1 levels.").arg(TXMLUtils::cMaxElementDepth));
      const QDomElement lElement = pNode.toElement();
      fOut += QLatin1Char('<') + lElement.tagName();
      WriteAttributes(lElement);
      // Asking for the first child that will be written, not for any child, makes an element that
      // holds only empty texts come out as "<a/>".
      const QDomNode lFirst = NextWritten(lElement.firstChild());
      if (lFirst.isNull()) {
        fOut += QStringLiteral("/>"); // no content
        return;
      }
      fOut += QLatin1Char('>');
      // Formatting can be switched off on the way down but not on again. In <p>x<b><c/></b></p>
      // the text in "p" turns it off, and "b" inherits that although it has no text itself, so no
      // white space is added anywhere inside "p".
      pOpen.push_back(TOpenElement{lElement, lFirst, pDepth, pFormatted && !HasTextChild(lElement)});
    } else if (pNode.isComment())
      fOut += QStringLiteral("<!--") + ReplaceForbiddenXMLChars(pNode.nodeValue()) + QStringLiteral("-->");
    else if (pNode.isProcessingInstruction())
      fOut += QStringLiteral("<?") + pNode.nodeName() + QLatin1Char(' ') + pNode.nodeValue() + QStringLiteral("?>");
  }

  // pNode or the first of its following siblings that the text holds; null when none.
  static QDomNode NextWritten(QDomNode pNode)
  {
    // Node kinds StartNode would write nothing for, such as entity references, are passed over
    // here. Otherwise formatted output would get an empty line for them, and an element holding
    // nothing else would not be closed as "<a/>".
    while (!pNode.isNull() && (IsEmptyText(pNode) || !(pNode.isText() || pNode.isElement() || pNode.isComment() ||
                                                       pNode.isProcessingInstruction())))
      pNode = pNode.nextSibling();
    return pNode;
  }

  // Empty texts (and empty CDATA sections) write nothing.
  static bool IsEmptyText(const QDomNode& pNode) { return pNode.isText() && pNode.nodeValue().isEmpty(); }

  // Line breaks and blanks put between the children would change an element that holds text, so
  // one non-empty text child is enough to keep its whole content unformatted. Blank-only text
  // counts as well.
  static bool HasTextChild(const QDomElement& pElement)
  {
    for (QDomNode lChild = pElement.firstChild(); !lChild.isNull(); lChild = lChild.nextSibling())
      if (lChild.isText() && !IsEmptyText(lChild)) // CDATA sections too
        return true;
    return false;
  }

  void WriteAttributes(const QDomElement& pElement)
  {
    // QDomNamedNodeMap promises no order. The attributes are collected and sorted so that an
    // unchanged document gives the same bytes at each save.
    const QDomNamedNodeMap lMap = pElement.attributes();
    QList<QDomAttr> lAttributes;
    for (int i = 0; i < lMap.count(); ++i)
      lAttributes.append(lMap.item(i).toAttr());
    std::sort(lAttributes.begin(), lAttributes.end(), [](const QDomAttr& a, const QDomAttr& b) {
      const bool lTypeA = a.name() == cTypeAttribute;
      const bool lTypeB = b.name() == cTypeAttribute;
      // When exactly one of the two is "Type" it goes first, otherwise the names decide by their
      // UTF-16 values: "Name", "Type", "Age" are written as Type, Age, Name.
      if (lTypeA != lTypeB)
        return lTypeA;
      return a.name() < b.name();
    });
    for (const QDomAttr& lAttribute : lAttributes) {
      fOut += QLatin1Char(' ') + lAttribute.name() + QStringLiteral("=\"");
      Escape(lAttribute.value(), true);
      fOut += QLatin1Char('"');
    }
  }

  void WriteText(const QString& pText)
  {
    if (!pText.isEmpty() && IsBlankOnly(pText)) {
      WriteCDATA(pText); // a reader would drop blank-only text
      return;
    }
    Escape(pText, false);
  }

  // A reader turns CR into LF inside CDATA: a section holding CR (and more than blanks)
  // is written as text. "]]>" ends one section and starts the next.
  void WriteCDATA(const QString& pText)
  {
    // Inside a section nothing can be escaped, while Escape writes CR as a reference that a reader
    // turns back into CR.
    if (pText.contains(QLatin1Char('\r')) && !IsBlankOnly(pText)) {
      Escape(pText, false);
      return;
    }
    QString lText = ReplaceForbiddenXMLChars(pText);
    // "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>: the first section holds "a]]", the second
    // ">b", and together they give the value again.
    lText.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    fOut += QStringLiteral("<![CDATA[") + lText + QStringLiteral("]]>");
  }

  void Escape(const QString& pText, bool pAttribute)
  {
    const QString lText = ReplaceForbiddenXMLChars(pText);
    // Works unit by unit; both halves of a surrogate pair reach the default case and are copied in
    // order, so the pair stays whole.
    for (const QChar c : lText) {
      switch (c.unicode()) {
      case u'&': fOut += QStringLiteral("&amp;"); break;
      case u'<': fOut += QStringLiteral("&lt;"); break;
      // Escaped in each case, so that "]]>" cannot appear in plain text, where XML forbids it.
      case u'>': fOut += QStringLiteral("&gt;"); break;
      // A raw CR would be read back as LF; the reference is exempt from line end normalisation.
      case u'\r': fOut += QStringLiteral("&#13;"); break;
      case u'"': fOut += pAttribute ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
      // In an attribute value a reader turns a raw tab or line end into a blank, so both are
      // written as references there. In text they survive as they are.
      case u'\t': fOut += pAttribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
      case u'\n': fOut += pAttribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
      default: fOut += c;
      }
    }
  }

  void NewLine(int pDepth)
  {
    fOut += QLatin1Char('\n');
    // Two blanks for each level: depth 3 is indented by six.
    fOut += QString(pDepth * 2, QLatin1Char(' '));
  }

  bool fIndent;
  QString fOut;
};

// --- Files ----------------------------------------------------------------------------------

QString ParentFolderOf(const QString& pFileName)
{
  // "/etc/a.xml" gives "/etc", "/a.xml" gives "/" and "a.xml" gives an empty string, which the
  // callers take as the current folder.
  const qsizetype lSlash = pFileName.lastIndexOf(QLatin1Char('/'));
  return lSlash > 0 ? pFileName.left(lSlash) : (lSlash == 0 ? QStringLiteral("/") : QString());
}

[[noreturn]] void RaiseErrno(int pErrno, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(pErrno), pPath);
}

bool LStat(const QString& pPath, struct statx& pStat)
{
  // Judges a symbolic link itself, not its target. False stands for any failure of the call, not
  // just for a missing file.
  return StatDeepPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID, pStat) == 0;
}

// The file a save replaces: symbolic links are followed (also dangling ones, whose target
// the save creates), so that the link stays a link.
QString SaveTarget(const QString& pFileName)
{
  QString lPath = pFileName;
  struct statx lStat;
  // The limit of 40 steps ends the walk when links form a circle. A path that is no link, or does
  // not exist, ends it at once and is the result.
  for (int lDepth = 0; lDepth < 40 && LStat(lPath, lStat) && S_ISLNK(lStat.stx_mode); ++lDepth) {
    TAtPath lLink(lPath);
    char lBuffer[PATH_MAX];
    const ssize_t lLength = ::readlinkat(lLink.Dir(), lLink.Name(), lBuffer, sizeof lBuffer);
    // readlinkat adds no terminating zero and cuts a target that does not fit, so a completely
    // filled buffer is not trusted. The path reached so far is then returned.
    if (lLength <= 0 || size_t(lLength) >= sizeof lBuffer)
      break;
    const QString lTarget = DecodeFileName(lBuffer, lLength);
    // A relative target counts from the folder of the link: "/home/u/a.xml" pointing to
    // "../cfg/a.xml" gives "/home/u/../cfg/a.xml". The ".." is left for the system to resolve.
    lPath = lTarget.startsWith(QLatin1Char('/')) || ParentFolderOf(lPath).isEmpty()
                ? lTarget
                : ParentFolderOf(lPath) + QLatin1Char('/') + lTarget;
  }
  return lPath;
}

// Returns 0 or an errno value. KeepDamagedFileAside relies on EEXIST for a taken name, as that
// makes it try the next one.
int RenameNoReplace(const QString& pFrom, const QString& pTo)
{
  TAtPath lFrom(pFrom);
  TAtPath lTo(pTo);
  if (lFrom.Error() != 0)
    return lFrom.Error();
  if (lTo.Error() != 0)
    return lTo.Error();
  // With this flag the kernel tests for an existing target and renames in one step.
  if (::renameat2(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name(), RENAME_NOREPLACE) == 0)
    return 0;
  // EINVAL and ENOSYS mean that the file system or the kernel does not know the flag. Every other
  // error, EEXIST included, is a real answer and goes to the caller.
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system without the flag: test, then rename.
  struct statx lStat;
  if (LStat(pTo, lStat))
    return EEXIST;
  return ::renameat(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name()) == 0 ? 0 : errno;
}

int OpenAt(const QString& pPath, int pFlags, mode_t pMode = 0666)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0) {
    // The path's own error is put into errno, so callers find the reason in one place whether the
    // path or openat failed. pMode matters only together with O_CREAT.
    errno = lPath.Error();
    return -1;
  }
  return ::openat(lPath.Dir(), lPath.Name(), pFlags | O_CLOEXEC, pMode);
}

// Returns 0 or an errno value. write may take fewer bytes than offered: if it takes 4 of 10, the
// next round offers the remaining 6 from offset 4. A call interrupted by a signal is repeated.
int WriteAll(int pHandle, const QByteArray& pBytes)
{
  qsizetype lDone = 0;
  while (lDone < pBytes.size()) {
    const ssize_t lWritten = ::write(pHandle, pBytes.constData() + lDone, size_t(pBytes.size() - lDone));
    if (lWritten < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    lDone += lWritten;
  }
  return 0;
}

// Writes pBytes to a new temporary file beside pTarget, syncs it and renames it over
// pTarget. Raises EOSError; the target is untouched unless the rename happened. A private
// file is never open to group or others, not even while it is written.
void WriteFileAtomically(const QString& pTarget, const QByteArray& pBytes, bool pPrivate)
{
  const QString lFolder = ParentFolderOf(pTarget);
  // Without a slash lastIndexOf gives -1, so mid(0) takes the whole name.
  const QString lName = pTarget.mid(pTarget.lastIndexOf(QLatin1Char('/')) + 1);
  struct statx lOld;
  // Only a regular file hands down its mode and owner. LStat does not follow links, so a caller
  // that wants a link kept resolves it first, as SaveToFile does with SaveTarget.
  const bool lHadOld = LStat(pTarget, lOld) && S_ISREG(lOld.stx_mode);
  // The mode the saved file gets; the temporary file is created with it (narrowed by the
  // umask), and set to it exactly once it is open.
  mode_t lMode = lHadOld ? (lOld.stx_mode & 07777) : 0666;
  // Only the owner's bits of the old file remain: 0644 becomes 0600 and 0700 stays 0700. A new
  // private file gets 0600.
  if (pPrivate)
    lMode = lHadOld ? (lOld.stx_mode & 0700) : 0600;
  QString lTemporary;
  TDescriptor lFile;
  // The temporary file lies in the target's folder because a rename cannot cross file systems. For
  // "/cfg/a.xml" it is "/cfg/.a.xml.", a random number in base 36, and ".tmp".
  for (int lAttempt = 0; lFile.Get() < 0; ++lAttempt) {
    lTemporary = (lFolder.isEmpty() ? QString() : lFolder + QLatin1Char('/')) + QLatin1Char('.') + lName +
                 QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36) +
                 QStringLiteral(".tmp");
    // O_EXCL makes the open fail on an existing name, so no other file is written into. A taken
    // name leads to a new random one, up to 101 tries; any other error is raised at once.
    lFile.Reset(OpenAt(lTemporary, O_WRONLY | O_CREAT | O_EXCL, lMode));
    if (lFile.Get() < 0 && (errno != EEXIST || lAttempt >= 100))
      RaiseErrno(errno, pTarget);
  }
  // Does not return. The error number comes in by value, so closing and deleting the temporary
  // file cannot overwrite it, and the message names the target rather than the temporary file.
  auto Fail = [&](int pErrno) {
    lFile.Close();
    TAtPath lPath(lTemporary);
    ::unlinkat(lPath.Dir(), lPath.Name(), 0);
    RaiseErrno(pErrno, pTarget);
  };
  if (lHadOld) {
    // The old file's owner; changing it needs privileges, so a refusal is no failure.
    if (lOld.stx_uid != ::geteuid() || lOld.stx_gid != ::getegid())
      (void)!::fchown(lFile.Get(), lOld.stx_uid, lOld.stx_gid);
  }
  // Must follow fchown, which can clear the set-user-ID and set-group-ID bits. A new file that is
  // not private skips this call and keeps what the umask left: 0666 under umask 022 gives 0644.
  if (lHadOld || pPrivate)
    ::fchmod(lFile.Get(), lMode);
  if (const int lError = WriteAll(lFile.Get(), pBytes))
    Fail(lError);
  // The data must be on disk before the rename. Otherwise a crash could leave the target's name on
  // a file with missing content, with the old content already gone.
  if (::fsync(lFile.Get()) != 0)
    Fail(errno);
  // Closing can report a write error that was held back, for instance on a network file system, so
  // its result is checked while the old file is still in place.
  if (const int lError = lFile.Close())
    Fail(lError);
  TAtPath lFrom(lTemporary);
  TAtPath lTo(pTarget);
  if (lTo.Error() != 0)
    Fail(lTo.Error());
  // The rename swaps the file in one step: whoever opens the target gets the whole old content or
  // the whole new one.
  if (::renameat(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name()) != 0)
    Fail(errno);
  // Make the rename itself durable; a folder that cannot be synced changes nothing.
  TDescriptor lDirectory(OpenAt(lFolder.isEmpty() ? QStringLiteral(".") : lFolder, O_RDONLY | O_DIRECTORY));
  if (lDirectory.Get() >= 0)
    ::fsync(lDirectory.Get());
}

// "//srv/share/a.xml" and the same path written with backslashes both give "srv"; a path without
// two leading separators gives an empty string.
QString ServerPart(const QString& pPath)
{
  if (!pPath.startsWith(QStringLiteral("//")) && !pPath.startsWith(QStringLiteral("\\\\")))
    return QString();
  qsizetype lEnd = 2;
  while (lEnd < pPath.size() && pPath.at(lEnd) != QLatin1Char('/') && pPath.at(lEnd) != QLatin1Char('\\'))
    ++lEnd;
  return pPath.mid(2, lEnd - 2);
}

} // namespace

// --- The locked file of exclusive usage ------------------------------------------------------

// The settings file held open with an exclusive flock. flock belongs to the open file, so
// a second open of the same file, also in this process, cannot take it.
class TXMLOptionsReaderWriter::TFileLock
{
public:
  // Raises EFOpenError when the file cannot be opened or another holds the lock.
  explicit TFileLock(const QString& pFileName)
  {
    int lHandle = -1;
    if (const uint32_t lCode = TFile::TryOpenRegularFile(pFileName, lHandle))
      Raise(pFileName, lCode);
    // From here fFile owns the descriptor. It is closed, and the lock with it, when this object
    // goes or when the constructor raises further down.
    fFile.Reset(lHandle);
    // LOCK_NB makes the call answer at once instead of waiting for the other holder.
    if (::flock(fFile.Get(), LOCK_EX | LOCK_NB) == 0)
      return;
    const int lError = errno;
    if (lError == EWOULDBLOCK || lError == EINTR) {
      SetLastError(ERROR_SHARING_VIOLATION);
      Raise(pFileName, ERROR_SHARING_VIOLATION);
    }
    // No locks on this file system (ENOLCK, or EBADF where locks need write access): the
    // file is used without one.
    TMessageManager::Write(QStringLiteral("Settings file \"%1\" cannot be locked: %2")
                               .arg(pFileName, SystemErrorText(WindowsErrorFromErrno(lError))),
                           mlDebug);
  }

  // The descriptor stays owned by the lock; closing it elsewhere would release the lock.
  int Handle() const { return fFile.Get(); }

  // All bytes from the start, at most the settings-file limit; raises EOSError.
  QByteArray ReadAll(const QString& pFileName) const
  {
    return TFile::ReadAllBytesByHandle(fFile.Get(), pFileName, TXMLUtils::cMaxSettingsFileSize);
  }

private:
  [[noreturn]] static void Raise(const QString& pFileName, uint32_t pCode)
  {
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(pFileName, SystemErrorText(pCode)), pCode);
  }

  TDescriptor fFile;
};

// --- Construction and loading -----------------------------------------------------------------

TXMLOptionsReaderWriter::TXMLOptionsReaderWriter(const QString& pXMLFileName, const QString& pRootTagName,
                                                 bool pExclusiveUsage, bool pRaiseFileReadWriteError,
                                                 int32_t pNumberOfBackupFiles, bool pXMLIndent)
    : fXMLFileName(pXMLFileName)
    , fRootTagName(pRootTagName.isEmpty() ? QStringLiteral("TXMLOptionsReaderWriter") : pRootTagName)
    , fXMLIndent(pXMLIndent)
    , fUseCDATA(!pXMLIndent)
    , fNumberOfBackupFiles(pNumberOfBackupFiles)
    , fExclusiveUsage(pExclusiveUsage)
    , fRaiseFileWriteError(pRaiseFileReadWriteError)
{
  // Loads the file as part of construction, so the fields set above must be complete by now. In
  // exclusive usage a file that is locked elsewhere makes the constructor raise.
  Reset();
}

TXMLOptionsReaderWriter::~TXMLOptionsReaderWriter()
{
  ReleaseDocument();
}

void TXMLOptionsReaderWriter::Reset()
{
  // Goes back to what the file holds: changes that were not saved are lost. File name,
  // indentation, CDATA choice and the private mark stay.
  fClearCollectionsOnReading = false;
  fOnConvertException = &DefaultConvertExceptionHandler;
  fXMLStream.reset();
  Load();
}

void TXMLOptionsReaderWriter::ReleaseDocument()
{
  // The old lock has to go before a new one is taken. ReadFileBytes opens the file anew, and a
  // lock still held through the earlier open would refuse it, even within this object.
  fXMLStream.reset();
  fCurrentXMLNode = QDomNode();
  fXMLRootNode = QDomElement();
  fXMLDOMDocument = QDomDocument();
}

void TXMLOptionsReaderWriter::Load()
{
  // All traces of the previous document are cleared first, so each early return below leaves an
  // empty document without an error text or a damage mark.
  ReleaseDocument();
  fLastXMLParseError.clear();
  fXMLFileLastChange = TFileStamp();
  fKeepDamagedFile = false;
  fLoadedFileForeign = false;
  // A missing file is no error: the document starts empty, and no lock is taken, in exclusive
  // usage either.
  if (fXMLFileName.isEmpty() || !TFile::Exists(fXMLFileName))
    return;
  QByteArray lBytes;
  if (!ReadFileBytes(lBytes))
    return;
  // Decided before parsing, so the content of a refused file never reaches the document.
  if (fPrivateFile && fLoadedFileForeign)
    RefuseForeignFile();
  else
    ParseFileBytes(lBytes);
}

void TXMLOptionsReaderWriter::SetPrivateFile(bool pValue)
{
  // The constructor has loaded the file before a caller can get here, so the load only notes what
  // it found and the refusal is made up for now. That also drops changes made in the meantime;
  // switching the mark off again does not bring the document back.
  fPrivateFile = pValue;
  if (fPrivateFile && fLoadedFileForeign)
    RefuseForeignFile();
}

// What another user could have written is not taken for this user's secrets and settings;
// the file is kept aside before the next save, as a damaged one.
void TXMLOptionsReaderWriter::RefuseForeignFile()
{
  ReleaseDocument();
  // Cleared so that setting the mark again does not refuse, and report, the same file twice.
  fLoadedFileForeign = false;
  fKeepDamagedFile = true;
  TDialog::ShowError(
      QString(),
      ResStr("The settings file \"%1\" is not read: another user owns it or can write to it.").arg(fXMLFileName));
}

// Exclusive usage opens and locks outside the handled part: its failure reaches the
// caller. A read failure is shown to the user and leaves the document empty.
bool TXMLOptionsReaderWriter::ReadFileBytes(QByteArray& pBytes)
{
  if (fExclusiveUsage)
    fXMLStream = std::make_unique<TFileLock>(fXMLFileName);
  try {
    // An injected error code is thrown like a real one and takes the same way through the handler
    // below.
    if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Read, fXMLFileName))
      throw EOSError::CreateFromCodeWithInfo(lInjected, fXMLFileName);
    // Owns the descriptor in normal usage and closes it on every way out. In exclusive usage it
    // stays empty, and the lock's descriptor is read and remains open.
    TDescriptor lOpened;
    if (!fXMLStream) {
      int lHandle = -1;
      if (const uint32_t lCode = TFile::TryOpenRegularFile(fXMLFileName, lHandle))
        throw EOSError::CreateFromCodeWithInfo(lCode, fXMLFileName);
      lOpened.Reset(lHandle);
    }
    const int lHandle = fXMLStream ? fXMLStream->Handle() : lOpened.Get();
    pBytes = TFile::ReadAllBytesByHandle(lHandle, fXMLFileName, TXMLUtils::cMaxSettingsFileSize);
    // The descriptor read is the one judged: renaming another file into place afterwards
    // does not change what was read.
    struct stat lStat;
    // Foreign means: another owner than the effective user, or write permission for group or
    // others. An own file with 0644 is not foreign, with 0664 it is. If fstat fails, the file
    // counts as foreign.
    fLoadedFileForeign =
        ::fstat(lHandle, &lStat) != 0 || lStat.st_uid != ::geteuid() || (lStat.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return true;
  } catch (const EOSError& e) {
    // Without this mark the next save would replace a file whose content was never seen.
    fKeepDamagedFile = true;
    TDialog::ShowError(QString(),
                       ResStr("An error occurred while opening file \"%1\".").arg(fXMLFileName) + e.Message());
    return false;
  }
}

void TXMLOptionsReaderWriter::ParseFileBytes(const QByteArray& pBytes)
{
  QString lMessage;
  int lLine = 0;
  int lColumn = 0;
  // Parsed into a local document, so a failure cannot leave half a tree in fXMLDOMDocument.
  QDomDocument lDocument;
  if (TXMLUtils::SetContent(lDocument, pBytes, &lMessage, &lLine, &lColumn)) {
    fXMLDOMDocument = lDocument;
    return;
  }
  fLastXMLParseError = QStringLiteral("%1 (line %2, column %3)").arg(lMessage).arg(lLine).arg(lColumn);
  // An empty file fails to parse as well but holds nothing worth keeping, so the next save simply
  // replaces it.
  fKeepDamagedFile = !pBytes.isEmpty();
}

void TXMLOptionsReaderWriter::Assign(const QString& pXMLString)
{
  // Loads the file first, although its document is replaced right after. The damage mark and, in
  // exclusive usage, the lock of that load remain in force for the next save, which writes the
  // assigned text to the file.
  Reset();
  fCurrentXMLNode = QDomNode();
  fXMLRootNode = QDomElement();
  QString lMessage;
  int lLine = 0;
  int lColumn = 0;
  QDomDocument lDocument;
  if (TXMLUtils::SetContent(lDocument, pXMLString, &lMessage, &lLine, &lColumn))
    fXMLDOMDocument = lDocument;
  else {
    // A text that cannot be parsed leaves an empty document, not the one from the file.
    fXMLDOMDocument = QDomDocument();
    fLastXMLParseError = QStringLiteral("%1 (line %2, column %3)").arg(lMessage).arg(lLine).arg(lColumn);
  }
}

TXMLOptionsReaderWriter::TFileStamp TXMLOptionsReaderWriter::CurrentFileStamp() const
{
  // Time of change, device and inode together tell whether two names lead to the same unchanged
  // file. Links are followed, so a link and its target give the same stamp.
  struct statx lStat;
  if (StatDeepPath(fXMLFileName, TFollowLinks::Yes, STATX_TYPE | STATX_MTIME | STATX_INO, lStat) != 0 ||
      S_ISDIR(lStat.stx_mode))
    return TFileStamp{TQivFileTime::Now(), 0, 0};
  return TFileStamp{TQivFileTime::FromUnixTime(lStat.stx_mtime.tv_sec, lStat.stx_mtime.tv_nsec),
                    makedev(lStat.stx_dev_major, lStat.stx_dev_minor), lStat.stx_ino};
}

void TXMLOptionsReaderWriter::SetXMLFileName(const QString& pValue)
{
  // Setting the same name again does nothing, even if the file has changed; Reset reads it anew.
  if (pValue == fXMLFileName)
    return;
  const QString lFolder = ParentFolderOf(pValue);
  if (!lFolder.isEmpty())
    TFile::ForceDirectories(lFolder);
  fXMLFileName = pValue;
  const TFileStamp lStamp = CurrentFileStamp();
  // The new name leads to the file already loaded, for example through a link: the document and
  // its unsaved changes are kept.
  if (lStamp == fXMLFileLastChange)
    return;
  // Load clears the stamp, so it is stored afterwards. It was taken before the load: if the file
  // changes while it is read, the stored stamp is the older one and a later comparison shows the
  // difference.
  Load();
  fXMLFileLastChange = lStamp;
}

void TXMLOptionsReaderWriter::SetXMLIndent(bool pValue)
{
  // Indentation and CDATA are never switched on together, but both can be off: switching one off
  // does not switch the other on.
  fXMLIndent = pValue;
  if (pValue)
    fUseCDATA = false;
}

void TXMLOptionsReaderWriter::SetUseCDATA(bool pValue)
{
  fUseCDATA = pValue;
  if (pValue)
    fXMLIndent = false;
}

bool TXMLOptionsReaderWriter::IsRemote()
{
  const QString lServer = ServerPart(fXMLFileName);
  if (lServer.isEmpty())
    return false;
  // A path that names this computer as its server counts as local; case is ignored.
  return !SameText(lServer, TSystem::GetComputerName(ComputerNameDnsHostname));
}

// --- The document -------------------------------------------------------------------------------

QDomElement TXMLOptionsReaderWriter::RootNode()
{
  // Creates the document element when there is none, so even a reading call can add an empty one.
  // The cached handle has to be cleared whenever fXMLDOMDocument is replaced, or changes would go
  // into the old tree.
  if (fXMLRootNode.isNull()) {
    fXMLRootNode = fXMLDOMDocument.documentElement();
    if (fXMLRootNode.isNull())
      fXMLRootNode = fXMLDOMDocument.appendChild(fXMLDOMDocument.createElement(fRootTagName)).toElement();
  }
  return fXMLRootNode;
}

QDomNode TXMLOptionsReaderWriter::Current()
{
  // A null cursor is a valid state and stands for the document element.
  return fCurrentXMLNode.isNull() ? QDomNode(RootNode()) : fCurrentXMLNode;
}

QByteArray TXMLOptionsReaderWriter::DocumentBytes(bool pIndent) const
{
  TXMLTextWriter lWriter(pIndent);
  lWriter.WriteDocument(fXMLDOMDocument);
  return lWriter.Text().toUtf8();
}

QByteArray TXMLOptionsReaderWriter::GetXMLBytes() const
{
  // Does not call RootNode, so an untouched empty document gives the declaration alone.
  return DocumentBytes(fXMLIndent);
}

QString TXMLOptionsReaderWriter::GetXMLString(bool pLineBreak, const QString& pTagName)
{
  const QDomElement lRoot = RootNode();
  // Without a tag name this is the first child of the document element, not the element itself.
  // With one, the section is looked up but not created, and a missing one gives an empty string.
  // No XML declaration is written in either case.
  const QDomNode lNode =
      pTagName.isEmpty() ? lRoot.firstChild() : TQIVXMLDomElement::GetSubNode(pTagName, lRoot, fXMLDOMDocument, false);
  if (lNode.isNull())
    return QString();
  TXMLTextWriter lWriter(pLineBreak);
  lWriter.WriteNode(lNode, 0, pLineBreak);
  return lWriter.Text();
}

// --- Cursor -------------------------------------------------------------------------------------

bool TXMLOptionsReaderWriter::MoveToFirstChild()
{
  // Takes any kind of node, texts and comments included. When there is no child the cursor stays
  // where it is.
  const QDomNode lChild = Current().firstChild();
  if (lChild.isNull())
    return false;
  fCurrentXMLNode = lChild;
  return true;
}

bool TXMLOptionsReaderWriter::MoveToNextSibling()
{
  const QDomNode lSibling = Current().nextSibling();
  if (lSibling.isNull())
    return false;
  fCurrentXMLNode = lSibling;
  return true;
}

bool TXMLOptionsReaderWriter::MoveToChildSection(const QString& pSectionName, TCreationOption pCreationOptions)
{
  // "A\B\C" is walked as "A", then "B\C", and so on, each part below the one before. If "B" is
  // missing and may not be created, the result is false and the cursor stays on "A". With coAlways
  // each part is a new section.
  const qsizetype lBackslash = pSectionName.indexOf(QLatin1Char('\\'));
  if (lBackslash >= 0)
    return MoveToChildSection(pSectionName.left(lBackslash), pCreationOptions) &&
           MoveToChildSection(pSectionName.mid(lBackslash + 1), pCreationOptions);
  // While the cursor is null a path may start with the document element's own name: in a document
  // with the root "Settings", "Settings\View" goes to the root and then to "View". coAlways is
  // left out because it has to create a section.
  if (fCurrentXMLNode.isNull() && pCreationOptions != coAlways && SameText(RootNode().nodeName(), pSectionName)) {
    fCurrentXMLNode = RootNode();
    return true;
  }
  const QDomNode lCurrent = Current();
  QDomNode lNode;
  // coAlways adds a section even beside one of the same name, which lists need; coIfNotExists
  // takes an existing one first.
  if (pCreationOptions == coAlways)
    lNode = TQIVXMLDomElement::CreateSubNode(pSectionName, lCurrent, fXMLDOMDocument);
  else
    lNode = TQIVXMLDomElement::GetSubNode(pSectionName, lCurrent, fXMLDOMDocument, pCreationOptions == coIfNotExists);
  if (lNode.isNull())
    return false;
  fCurrentXMLNode = lNode;
  return true;
}

void TXMLOptionsReaderWriter::MoveToParentSection() noexcept
{
  if (fCurrentXMLNode.isNull())
    return;
  // The parent of the document element is the document itself. The cursor then becomes null, so
  // Current() gives the document element again and further calls do nothing.
  fCurrentXMLNode = fCurrentXMLNode.parentNode();
  if (fCurrentXMLNode.isDocument() || fCurrentXMLNode.nodeName() == QLatin1String("#document"))
    fCurrentXMLNode = QDomNode();
}

void TXMLOptionsReaderWriter::MoveToFirstLevelSection()
{
  // Sets the cursor to the element itself instead of null. MoveToChildSection then looks for the
  // root's name among its children and no longer takes it for the root.
  fCurrentXMLNode = RootNode();
}

bool TXMLOptionsReaderWriter::SectionExists(const QString& pSectionName)
{
  // An empty name means the current section, which exists.
  return pSectionName.isEmpty() || TQIVXMLDomElement::SubNodeExists(pSectionName, Current(), fXMLDOMDocument);
}

void TXMLOptionsReaderWriter::EraseCurrentSection()
{
  TQIVXMLDomElement::RemoveSubNodes(Current());
}

void TXMLOptionsReaderWriter::DeleteOption(const QString& pVarName)
{
  TQIVXMLDomElement::RemoveSubNode(Current(), pVarName);
}

// --- Values -------------------------------------------------------------------------------------

void TXMLOptionsReaderWriter::DefaultConvertExceptionHandler(TObject* pSender, const QString& pPropertyName,
                                                             const EConvertError& pException)
{
  // A sender of another class gives an empty file name in the message. The handler only logs, so
  // reading goes on with the next value.
  const auto* lStore = dynamic_cast<TXMLOptionsReaderWriter*>(pSender);
  const QString lFileName = lStore ? lStore->XMLFileName() : QString();
  TWindowsEventLog::LogError(ResStr("Error while reading settings from configuration file \"%1\".").arg(lFileName) +
                                 QStringLiteral("\r\n") + pException.Message() + QStringLiteral("\r\nProperty name: ") +
                                 pPropertyName,
                             EVENTLOG_ERROR_TYPE, 0);
}

template <typename T, typename TRead>
bool TXMLOptionsReaderWriter::ReadConverted(const QString& pVarName, T& pValue, TRead pRead)
{
  // A value that cannot be converted is treated as absent: pValue becomes zero or false, the
  // handler is told, and the result is false. Exceptions of other kinds pass through to the
  // caller.
  try {
    return pRead();
  } catch (const EConvertError& e) {
    pValue = T();
    if (fOnConvertException)
      fOnConvertException(this, pVarName, e);
    return false;
  }
}

bool TXMLOptionsReaderWriter::ReadBool(const QString& pVarName, bool& pValue)
{
  return ReadConverted(pVarName, pValue, [&] {
    return TQIVXMLDomElement::ReadBool(pVarName, Current(), fXMLDOMDocument, pValue, false);
  });
}

bool TXMLOptionsReaderWriter::ReadInteger(const QString& pVarName, int32_t& pValue)
{
  return ReadConverted(pVarName, pValue,
                       [&] { return TQIVXMLDomElement::ReadInteger(pVarName, Current(), fXMLDOMDocument, pValue, 0); });
}

bool TXMLOptionsReaderWriter::ReadInt64(const QString& pVarName, int64_t& pValue)
{
  return ReadConverted(pVarName, pValue,
                       [&] { return TQIVXMLDomElement::ReadInt64(pVarName, Current(), fXMLDOMDocument, pValue, 0); });
}

bool TXMLOptionsReaderWriter::ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData)
{
  // ReadConverted returns false both for a missing value and for an unreadable one. This flag
  // tells them apart: it is lowered before the read and raised again only if nothing was thrown.
  bool lConverted = true;
  const bool lResult = ReadConverted(pVarName, pValue, [&] {
    lConverted = false;
    const bool lFound = pReadFromMetaData
                            ? TQIVXMLDomElement::ReadFloatAttribute(pVarName, Current(), pValue)
                            : TQIVXMLDomElement::ReadFloat(pVarName, Current(), fXMLDOMDocument, pValue, 0);
    lConverted = true;
    return lFound;
  });
  // After a failed conversion the version remembered earlier is kept, instead of the zero that
  // ReadConverted put into pValue.
  if (lConverted && SameText(pVarName, QStringLiteral("AppVersion")))
    fLastReadAppVersion = pValue;
  return lResult;
}

bool TXMLOptionsReaderWriter::ReadString(const QString& pVarName, QString& pValue)
{
  return TQIVXMLDomElement::ReadString(pVarName, Current(), fXMLDOMDocument, pValue);
}

bool TXMLOptionsReaderWriter::ReadStrings(QStringList& pStrings)
{
  return TQIVXMLDomElement::ReadStrings(pStrings, Current(), fXMLDOMDocument);
}

void TXMLOptionsReaderWriter::WriteBool(const QString& pVarName, bool pValue)
{
  TQIVXMLDomElement::WriteBool(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteInteger(const QString& pVarName, int32_t pValue)
{
  TQIVXMLDomElement::WriteInteger(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteInt64(const QString& pVarName, int64_t pValue)
{
  TQIVXMLDomElement::WriteInt64(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData)
{
  // Metadata means an attribute of the current element instead of a section below it; it has to be
  // read back with the same choice in ReadFloat.
  if (pWriteToMetaData)
    TQIVXMLDomElement::WriteFloatAttribute(pVarName, Current(), pValue);
  else
    TQIVXMLDomElement::WriteFloat(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteString(const QString& pVarName, const QString& pValue)
{
  // Replaced here and not just by the text writer, so the document in memory does not differ from
  // what a save will hold.
  const QString lValue = ReplaceForbiddenXMLChars(ReplaceUnsafeXMLChars(pValue, QStringLiteral("?")));
  const QDomNode lNode = TQIVXMLDomElement::GetSubNode(pVarName, Current(), fXMLDOMDocument, true);
  // A CDATA section is appended: the old value goes first, so that writing replaces.
  if (fUseCDATA)
    TQIVXMLDomElement::RemoveSubNodes(lNode);
  TQIVXMLDomElement::WriteNodeText(lValue, lNode, fXMLDOMDocument, fUseCDATA);
}

void TXMLOptionsReaderWriter::WriteStrings(const QStringList& pStrings)
{
  // Without this, items of an earlier, longer list would remain among the new ones.
  EraseCurrentSection();
  WriteObjectType(QStringLiteral("TStringList"));
  for (const QString& lLine : pStrings) {
    // coAlways gives each line an "Item" of its own; finding an existing one would write every
    // line into the first. The scope ends with each round, so the items become siblings.
    TSectionScope lItem(this, QStringLiteral("Item"), coAlways);
    WriteString(QString(), lLine);
  }
}

void TXMLOptionsReaderWriter::WriteObjectType(const QString& pType)
{
  TQIVXMLDomElement::WriteAttribute(cTypeAttribute, Current(), pType);
}

QString TXMLOptionsReaderWriter::ReadObjectType()
{
  QString lType;
  // A section without the attribute gives cNoClassName rather than an empty string.
  if (!TQIVXMLDomElement::ReadAttribute(cTypeAttribute, Current(), lType))
    return cNoClassName;
  return lType;
}

QString TXMLOptionsReaderWriter::ReadCurrentName()
{
  return Current().nodeName();
}

// --- Saving ---------------------------------------------------------------------------------------

void TXMLOptionsReaderWriter::ReportWriteError(const QString& pMessage, uint32_t pErrorCode)
{
  // Either raises or only logs. In the second case control comes back, so a caller that must not
  // go on has to return by itself.
  if (fRaiseFileWriteError) {
    EOleException lError(pMessage, int32_t(pErrorCode), 0);
    // Carries the cause along when called from a catch block; elsewhere current_exception gives
    // null.
    lError.SetInnerException(std::current_exception());
    throw lError;
  }
  TWindowsEventLog::LogError(pMessage, EVENTLOG_WARNING_TYPE, 0);
}

// Renames the file that gave no document to "<name>.damaged-<stamp>" (then "-1", "-2",
// ... when taken). False when it could not be kept aside (the error was reported).
bool TXMLOptionsReaderWriter::KeepDamagedFileAside()
{
  const QString lBase = fXMLFileName + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString lAside = lBase;
  int lError = 0;
  // Goes on only while the name is taken, so copies kept earlier are not overwritten.
  for (int lNumber = 1; (lError = RenameNoReplace(fXMLFileName, lAside)) == EEXIST; ++lNumber)
    lAside = lBase + QLatin1Char('-') + QString::number(lNumber);
  // ENOENT alone does not tell what was missing, so the file is looked up again. If it is still
  // there, the failure is reported below.
  if (lError == ENOENT) {
    struct statx lStat;
    if (!LStat(fXMLFileName, lStat))
      return true; // gone meanwhile: nothing left to keep
  }
  if (lError != 0) {
    const uint32_t lCode = SetLastErrorFromErrno(lError);
    ReportWriteError(
        ResStr("The damaged settings file \"%1\" could not be kept aside; it was not overwritten. ").arg(fXMLFileName) +
            EOSError::CreateFromCodeWithInfo(lCode, lAside).Message(),
        lCode);
    return false;
  }
  QString lMessage = ResStr("The settings file \"%1\" could not be read and was kept as \"%2\"; new settings are "
                            "written in its place.")
                         .arg(fXMLFileName, lAside);
  // Empty when the file could not be read or was refused: then there is no parse error to name.
  if (!fLastXMLParseError.isEmpty())
    lMessage += QStringLiteral(" ") + ResStr("Reason: %1").arg(fLastXMLParseError);
  TMessageManager::Write(lMessage, mlWarning);
  TWindowsEventLog::LogError(lMessage, EVENTLOG_WARNING_TYPE, 0);
  return true;
}

// Writes to pTarget as given: a link is not resolved here, and errors go to the caller as EOSError
// instead of through ReportWriteError.
void TXMLOptionsReaderWriter::SaveFileAtomically(const QString& pTarget, const QByteArray& pBytes, bool pPrivate)
{
  ::WriteFileAtomically(pTarget, pBytes, pPrivate);
}

void TXMLOptionsReaderWriter::SaveToFile(const QByteArray& pBytes)
{
  try {
    // The link is resolved first, because a rename onto its name would replace the link itself.
    WriteFileAtomically(SaveTarget(fXMLFileName), pBytes, fPrivateFile);
  } catch (const EOSError& e) {
    ReportWriteError(ResStr("An error occurred while saving file \"%1\".").arg(fXMLFileName) + e.Message(),
                     e.ErrorCode);
  }
}

void TXMLOptionsReaderWriter::EnsureWriteSettings(bool pBackUpIfNeeded)
{
  if (fXMLFileName.isEmpty())
    return;
  RootNode(); // a document that was never touched still gets its document element
  QByteArray lBytes;
  try {
    // The bytes are complete before any file is touched, so a document that cannot be written
    // costs neither the old file nor a backup.
    lBytes = DocumentBytes(fXMLIndent);
  } catch (const EInvalidOperation& e) {
    // Nested too deeply to be read back: the file stays as it is.
    ReportWriteError(ResStr("An error occurred while saving file \"%1\".").arg(fXMLFileName) + QLatin1Char(' ') +
                         e.Message(),
                     ERROR_INVALID_DATA);
    return;
  } catch (const std::exception& e) {
    // Any other failure is answered with a second try without indentation; what that one throws
    // goes to the caller.
    TMessageManager::Write(ResStr("Failed to indent XML document."), &e);
    lBytes = DocumentBytes(false);
  }
  // The lock belongs to the open file, not to its name: after the rename it would sit on the
  // replaced file. It is taken again with the next load.
  fXMLStream.reset();
  if (fKeepDamagedFile) {
    // When this fails the mark stays set: nothing is overwritten now, and the next save tries
    // again to keep the file.
    if (!KeepDamagedFileAside())
      return;
    fKeepDamagedFile = false;
  }
  if (pBackUpIfNeeded && fNumberOfBackupFiles > 0) {
    // A failed backup is passed over and the settings are still saved.
    try {
      TFile::CreateBackup(fXMLFileName, fNumberOfBackupFiles, nullptr);
    } catch (const EOSError&) {
    }
  }
  const QString lFolder = ParentFolderOf(fXMLFileName);
  if (!lFolder.isEmpty()) {
    // The folder was made when the name was set through SetXMLFileName, but it may be gone since,
    // or the name may come from the constructor.
    try {
      TFile::ForceDirectories(lFolder);
    } catch (const EOSError& e) {
      const QString lDirectory = FormatText(ResStr("Error during directory creation: \"{0}\"."), lFolder);
      const QString lPath = FormatText(ResStr("XML file path: \"{0}\""), fXMLFileName);
      // The raised message stays on one line, the logged one is spread over several. When raising,
      // ReportWriteError does not come back, so the return below serves the logging case.
      if (fRaiseFileWriteError)
        ReportWriteError(lDirectory + QLatin1Char(' ') + e.Message() + QLatin1Char(' ') + lPath, e.ErrorCode);
      else
        ReportWriteError(lDirectory + QStringLiteral("\r\n") + e.Message() + QStringLiteral("\r\n") + lPath,
                         e.ErrorCode);
      return;
    }
  }
  SaveToFile(lBytes);
}
