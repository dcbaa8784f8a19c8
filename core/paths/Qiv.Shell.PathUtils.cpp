/*
 * Works out what kind of path a text is and tests, combines and normalises it accordingly. Nearly
 * everything rests on IsWindowsForm, which decides by the first characters whether backslash is a
 * delimiter and whether letter case counts; addresses recognised by IsURL are handled apart.
 * Combine joins two parts, RemoveRelativeParts resolves "." and "..", and MakeCanonic uses both
 * before it collapses repeated delimiters. Most functions only transform text; IsReparsePoint,
 * HasFileAttribute and GetCurrentDir ask the system. No state is shared except regular expressions
 * that are built once.
 */
#include "core/paths/Qiv.Shell.PathUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Once base and relative part together reach this many characters, Combine joins Windows paths
// without resolving "." and "..".
constexpr int cMaxPath = 260;

// The suffix Windows gives IPv6 literals written as UNC host names.
const char* const cIPv6LiteralSuffix = ".ipv6-literal.net";

bool StatNoFollow(const QString& pPath, struct statx& pResult)
{
  // A symbolic link is described itself, not its target, which IsReparsePoint needs in order to
  // see links at all.
  return StatPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS, pResult) == 0;
}

bool IsMountRoot(const struct statx& pStat)
{
  // The mask says whether the attribute is supported here; without that bit, a cleared attribute
  // would not prove that the path is no mount point.
  return (pStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (pStat.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

bool IsHexGroup(QStringView pGroup)
{
  // The empty check also catches stray single colons: "1:" splits into "1" and an empty group,
  // which makes the whole address invalid.
  if (pGroup.isEmpty() || pGroup.size() > 4)
    return false;
  for (QChar lChar : pGroup) {
    const char16_t lCode = lChar.toLower().unicode();
    if (!((lCode >= u'0' && lCode <= u'9') || (lCode >= u'a' && lCode <= u'f')))
      return false;
  }
  return true;
}

// Dotted IPv4 for the last 32 bits of an IPv6 text: parts 0..255 without leading zeros.
bool IsEmbeddedIPv4(QStringView pText)
{
  const QList<QStringView> lParts = pText.split(QLatin1Char('.'));
  if (lParts.size() != 4)
    return false;
  for (QStringView lPart : lParts) {
    // Three digits at most also keep lValue at 999 or below, so it cannot overflow. "0" is
    // accepted, "01" is not.
    if (lPart.isEmpty() || lPart.size() > 3 || (lPart.size() > 1 && lPart[0] == QLatin1Char('0')))
      return false;
    int lValue = 0;
    for (QChar lChar : lPart) {
      if (lChar < QLatin1Char('0') || lChar > QLatin1Char('9'))
        return false;
      lValue = lValue * 10 + (lChar.unicode() - u'0');
    }
    if (lValue > 255)
      return false;
  }
  return true;
}

// Counts the 16-bit groups of one side of "::" (an IPv4 tail counts 2); -1 when invalid.
int CountGroups(QStringView pSide, bool pMayEndInIPv4)
{
  // An empty side is valid and counts 0, as on the left of "::1".
  if (pSide.isEmpty())
    return 0;
  const QList<QStringView> lGroups = pSide.split(QLatin1Char(':'));
  int lCount = 0;
  for (qsizetype i = 0; i < lGroups.size(); ++i) {
    if (pMayEndInIPv4 && i == lGroups.size() - 1 && lGroups[i].contains(QLatin1Char('.'))) {
      if (!IsEmbeddedIPv4(lGroups[i]))
        return -1;
      lCount += 2;
    } else if (IsHexGroup(lGroups[i]))
      ++lCount;
    else
      return -1;
  }
  return lCount;
}

// The text before the n-th occurrence of pSub (1-based), or the whole text.
QString CopyBeforeNthOccurrence(const QString& pText, const QString& pSub, int pN)
{
  qsizetype lFrom = 0;
  for (int i = 1; i <= pN; ++i) {
    const qsizetype lPos = pText.indexOf(pSub, lFrom);
    if (lPos < 0)
      return pText;
    if (i == pN)
      return pText.left(lPos);
    // Going on behind the match keeps occurrences from overlapping. For the third backslash of
    // "\\srv\x" the matches are at 0, 1 and 5, so "\\srv" is returned.
    lFrom = lPos + pSub.size();
  }
  return pText;
}

QString RemoveLeadingString(const QString& pText, const QString& pPrefix)
{
  return pText.startsWith(pPrefix) ? pText.mid(pPrefix.size()) : pText;
}

// Windows form: runs of backslashes become one, a UNC path keeps its leading pair, and a
// UNC host given as an IPv6 literal is rewritten to Windows' host-name form.
QString CollapseBackslashes(const QString& pPath)
{
  if (!pPath.contains(QStringLiteral("\\\\")))
    return pPath;
  static const QRegularExpression sRuns(QStringLiteral("\\\\+"));
  QString lResult = pPath;
  // This shortens the leading pair of a UNC path as well, which is why one backslash is put back
  // below. Callers pass Windows forms only, so a result that starts with a backslash was a UNC
  // path.
  lResult.replace(sRuns, QStringLiteral("\\"));
  if (!lResult.startsWith(cBackslash))
    return lResult;
  lResult.prepend(cBackslash);
  // The text up to the third backslash is the server with its leading pair. "\\fe80::1\share"
  // gives the host "fe80::1" and becomes "\\fe80--1.ipv6-literal.net\share", as a colon cannot
  // stand in a UNC host name.
  const QString lHost = CopyBeforeNthOccurrence(lResult, QStringLiteral("\\"), 3);
  const QString lHostName = lHost.mid(2);
  if (TPathUtils::IsValidIPv6(lHostName)) {
    QString lLiteral = lHostName;
    lLiteral.replace(QLatin1Char(':'), QLatin1Char('-'));
    lResult =
        QStringLiteral("\\\\") + lLiteral + QLatin1String(cIPv6LiteralSuffix) + RemoveLeadingString(lResult, lHost);
  }
  return lResult;
}

// Local form: runs of "/" become one (Linux treats "//x" as "/x" too).
QString CollapseSlashes(const QString& pPath)
{
  if (!pPath.contains(QStringLiteral("//")))
    return pPath;
  static const QRegularExpression sRuns(QStringLiteral("/{2,}"));
  QString lResult = pPath;
  lResult.replace(sRuns, QStringLiteral("/"));
  return lResult;
}

// Joins a rooted base and a relative part the way the shell's path combination does:
// a rooted relative part wins; "." and ".." are resolved.
QString CombineRooted(const QString& pBase, const QString& pRelative, QChar pDelimiter)
{
  // A rooted relative part is returned as it is, without resolving "." or ".." in it.
  if (TPathUtils::IsRooted(pRelative) || (pDelimiter == cSlash && pRelative.startsWith(cSlash)))
    return pRelative;
  QString lJoined = pBase;
  if (!pRelative.isEmpty()) {
    // A delimiter is added only where the base has none: "/a/b" and "../c" join to "/a/b/../c",
    // which resolves to "/a/c".
    if (!lJoined.isEmpty() && !TPathUtils::IsDelimiterIn(lJoined, lJoined.back()))
      lJoined += pDelimiter;
    lJoined += pRelative;
  }
  return TPathUtils::RemoveRelativeParts(lJoined, pDelimiter);
}

// Joins text only: apart from one leading "." with its delimiter nothing is resolved, so ".."
// stays in the result. If one part is empty the other is returned, and a rooted relative part
// replaces the base.
QString CombinePlain(const QString& pBase, const QString& pRelative, QChar pDelimiter)
{
  if (pRelative.isEmpty())
    return pBase;
  if (pBase.isEmpty() || TPathUtils::IsRooted(pRelative))
    return pRelative;
  QString lRelative = pRelative;
  if (lRelative.startsWith(QLatin1Char('.') + QString(pDelimiter)))
    lRelative.remove(0, 2);
  if (lRelative.startsWith(pDelimiter))
    lRelative.remove(0, 1);
  if (pBase.endsWith(pDelimiter))
    return pBase + lRelative;
  return pBase + pDelimiter + lRelative;
}

} // namespace

// --- Path model ------------------------------------------------------------------------

bool TPathUtils::IsWindowsForm(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\")) || StartsWithDriveLetter(pPath);
}

bool TPathUtils::IsDelimiterIn(const QString& pPath, QChar pChar)
{
  // Backslash counts only in Windows forms, because a Linux file name may contain one; treating it
  // as a delimiter there would cut such names apart.
  return pChar == cSlash || (pChar == cBackslash && IsWindowsForm(pPath));
}

QChar TPathUtils::DelimiterOf(const QString& pPath)
{
  return IsWindowsForm(pPath) ? cBackslash : cSlash;
}

Qt::CaseSensitivity TPathUtils::PathCase(const QString& pPath)
{
  return IsWindowsForm(pPath) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

bool TPathUtils::SamePathText(const QString& pPath1, const QString& pPath2)
{
  // Case is ignored only if both texts are Windows forms. If just one is, the comparison is exact.
  const bool lWindows = IsWindowsForm(pPath1) && IsWindowsForm(pPath2);
  return QString::compare(pPath1, pPath2, lWindows ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool TPathUtils::StartsWithPathText(const QString& pPath, const QString& pPrefix)
{
  const bool lWindows = IsWindowsForm(pPath) && IsWindowsForm(pPrefix);
  return pPath.startsWith(pPrefix, lWindows ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool TPathUtils::TryParseAddress(const QString& pPath, TAddress& pAddress)
{
  if (!IsURL(pPath))
    return false;
  const qsizetype lSchemeEnd = pPath.indexOf(QStringLiteral("://"));
  if (lSchemeEnd <= 0)
    return false;
  pAddress.Protocol = pPath.left(lSchemeEnd);
  const qsizetype lHostStart = lSchemeEnd + 3;
  qsizetype lHostEnd = pPath.indexOf(cSlash, lHostStart);
  if (lHostEnd < 0)
    lHostEnd = pPath.size();
  QString lAuthority = pPath.mid(lHostStart, lHostEnd - lHostStart);
  // The last "@" is taken, so that one inside the user info does not end up in the host.
  const qsizetype lAt = lAuthority.lastIndexOf(QLatin1Char('@'));
  if (lAt >= 0)
    lAuthority = lAuthority.mid(lAt + 1);
  const qsizetype lColon = lAuthority.lastIndexOf(QLatin1Char(':'));
  bool lOk = false;
  // What follows the last colon is a port only if it is a number. In "[::1]" the rest is "1]", so
  // the conversion fails, the host stays whole and Port is 0, the value for no port given.
  const int lPort = lColon >= 0 ? lAuthority.mid(lColon + 1).toInt(&lOk) : 0;
  pAddress.Host = lOk ? lAuthority.left(lColon) : lAuthority;
  pAddress.Port = lOk ? lPort : 0;
  // Keeps its leading slash and runs to the end of the text, or is empty if nothing follows the
  // host. MakeCanonic counts on this when it takes the path's length off the whole address.
  pAddress.Path = pPath.mid(lHostEnd);
  return true;
}

// --- Tests -----------------------------------------------------------------------------

bool TPathUtils::StartsWithDriveLetter(const QString& pPath)
{
  if (pPath.size() < 2 || pPath[1] != QLatin1Char(':'))
    return false;
  const QChar lLetter = pPath[0].toUpper();
  return lLetter >= QLatin1Char('A') && lLetter <= QLatin1Char('Z');
}

bool TPathUtils::IsUnicodeAPICallPath(const QString& pPath)
{
  return pPath.size() > 3 && pPath.startsWith(QStringLiteral("\\\\?\\"));
}

bool TPathUtils::IsPathDelimiter(const QString& pPath, int pIndex)
{
  // pIndex counts from 1, hence the - 1 on access; an index outside the text gives false.
  return pIndex >= 1 && pIndex <= pPath.size() && IsDelimiterIn(pPath, pPath[pIndex - 1]);
}

bool TPathUtils::IsURL(const QString& pUrl)
{
  // Drive paths and UNC paths leave here at once: "C:\a" has the colon and "\\srv" the backslash
  // as second character.
  if (pUrl.size() <= 3 || pUrl[1] == QLatin1Char(':') || pUrl[1] == cBackslash)
    return false;
  // A scheme of two or more ASCII letters or digits and its colon, followed by a character
  // an address may hold there, or "file:\\". Asked for every node's path: no expression.
  const auto lIsSchemeChar = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
  };
  qsizetype lColon = 0;
  while (lColon < pUrl.size() && lIsSchemeChar(pUrl[lColon]))
    ++lColon;
  // The length test comes before pUrl[lColon] is read, as the loop may have run to the end of the
  // text. It also guarantees a character behind the colon, which the reads below depend on.
  if (lColon < 2 || lColon + 1 >= pUrl.size() || pUrl[lColon] != QLatin1Char(':'))
    return false;
  const char16_t lNext = pUrl[lColon + 1].unicode();
  // A mailbox file's address ("outlook:/home/ann/mail.pst/...") is a path of this system
  // with a prefix; only "outlook://" addresses the stores of a running mail program.
  if (lColon == 7 && QStringView(pUrl).first(7).compare(QLatin1StringView("outlook"), Qt::CaseInsensitive) == 0 &&
      !QStringView(pUrl).sliced(8).startsWith(QStringLiteral("//")))
    return false;
  if (lNext == u'\\')
    return lColon == 4 && QStringView(pUrl).first(4).compare(QLatin1StringView("file"), Qt::CaseInsensitive) == 0;
  return !QStringView(u"{}|^~[]`<>#%\"").contains(QChar(lNext));
}

bool TPathUtils::IsRooted(const QString& pPath)
{
  if (pPath.isEmpty())
    return false;
  if (pPath.startsWith(cSlash) || pPath.startsWith(QStringLiteral("\\\\")) || IsURL(pPath))
    return true;
  // Counts the path as if it ended in a backslash, so "C:" has length 3 and is rooted like "C:\".
  const int lLengthWithDelimiter = pPath.size() + (pPath.endsWith(cBackslash) ? 0 : 1);
  if (StartsWithDriveLetter(pPath))
    return lLengthWithDelimiter >= 3;
  // A volume name is "Volume{" with 7 characters, 36 of GUID text and "}", so the closing brace is
  // at index 43 and the name 44 long.
  return lLengthWithDelimiter > 44 && pPath.startsWith(QStringLiteral("Volume{")) && pPath.size() >= 44 &&
         pPath[43] == QLatin1Char('}');
}

bool TPathUtils::IsValidIPv4(const QString& pAddress)
{
  if (!pAddress.contains(QLatin1Char('.')))
    return false;
  static const QRegularExpression sIPv4(
      QStringLiteral("^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
                     "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"));
  return sIPv4.match(pAddress).hasMatch();
}

bool TPathUtils::IsValidIPv6(const QString& pAddress)
{
  if (!pAddress.contains(QLatin1Char(':')))
    return false;
  QString lText = pAddress.trimmed();
  // The zone is cut off before counting, so "fe80::1%eth0" is judged as "fe80::1"; a "%" with
  // nothing behind it makes the address invalid.
  const qsizetype lZone = lText.indexOf(QLatin1Char('%'));
  if (lZone >= 0) {
    if (lZone == lText.size() - 1)
      return false;
    lText.truncate(lZone);
  }
  const qsizetype lCompressed = lText.indexOf(QStringLiteral("::"));
  if (lCompressed < 0)
    return CountGroups(lText, true) == 8;
  // Searching from one character further on also finds an overlapping match, so ":::" is refused
  // along with a second "::".
  if (lText.indexOf(QStringLiteral("::"), lCompressed + 1) >= 0)
    return false;
  const int lLeft = CountGroups(QStringView(lText).left(lCompressed), false);
  const int lRight = CountGroups(QStringView(lText).mid(lCompressed + 2), true);
  return lLeft >= 0 && lRight >= 0 && lLeft + lRight <= 7;
}

bool TPathUtils::IsValidIP(const QString& pAddress)
{
  return IsValidIPv4(pAddress) || IsValidIPv6(pAddress);
}

bool TPathUtils::IsReparsePoint(const QString& pPath)
{
  QString lPath = pPath;
  // With a slash at the end the system would follow the link and report its target, so the
  // delimiter has to go first. The length test leaves "/" alone.
  if (lPath.size() > 1 && IsDelimiterIn(lPath, lPath.back()))
    lPath.chop(1);
  struct statx lStat
  {
  };
  if (!StatNoFollow(lPath, lStat))
    return false;
  return S_ISLNK(lStat.stx_mode) || IsMountRoot(lStat);
}

bool TPathUtils::HasFileAttribute(const QString& pPath, uint32_t pFileAttribute)
{
  struct statx lStat
  {
  };
  // A path that cannot be read gives false, the same answer as an attribute that is not set.
  if (!StatNoFollow(pPath, lStat))
    return false;
  // If pFileAttribute holds several bits, one of them being set is enough.
  return (FileAttributesFromStatx(pPath, lStat) & pFileAttribute) != 0;
}

// --- Conversions -----------------------------------------------------------------------

QString TPathUtils::ExcludeTrailingPathDelimiter(const QString& pPath)
{
  // Removes a single delimiter, so "/a//" becomes "/a/". "/" is kept, as cutting it would leave an
  // empty path.
  if (pPath.isEmpty() || pPath == QStringLiteral("/") || !IsDelimiterIn(pPath, pPath.back()))
    return pPath;
  return pPath.left(pPath.size() - 1);
}

QString TPathUtils::GetCurrentDir()
{
  std::vector<char> lBuffer(4096);
  for (;;) {
    if (::getcwd(lBuffer.data(), lBuffer.size()))
      return DecodeFileName(lBuffer.data());
    // ERANGE means that the buffer is too small, so it is doubled and the call repeated. Other
    // errors, such as a working directory that has been deleted, give an empty string.
    if (errno != ERANGE)
      return QString();
    lBuffer.resize(lBuffer.size() * 2);
  }
}

QString TPathUtils::GetCurrentDrive()
{
  return QStringLiteral("/");
}

QString TPathUtils::GetSpecialFolderRoot(const QString&)
{
  return QString();
}

QString TPathUtils::UnifyPath(const QString& pPath)
{
  if (pPath == QStringLiteral("\\\\*") || pPath.trimmed().endsWith(QStringLiteral("://")))
    return pPath;
  // "C:" and "C:\" both become "C:\", so a drive root has one spelling. This has to come before
  // the last line, which would shorten "C:\" to "C:".
  if (StartsWithDriveLetter(pPath) && (pPath.size() == 2 || (pPath.size() == 3 && pPath[2] == cBackslash)))
    return pPath.left(2) + cBackslash;
  return ExcludeTrailingPathDelimiter(pPath);
}

// --- Long-path forms -------------------------------------------------------------------

QString TPathUtils::GetUnicodeAPICallPath(const QString& pPath, bool, bool)
{
  return pPath;
}

QString TPathUtils::RevertUnicodeAPICallPath(const QString& pPath)
{
  if (!IsUnicodeAPICallPath(pPath))
    return pPath;
  // "\\?\UNC\srv\x" drops its first 8 characters and gets the pair back, giving "\\srv\x". Without
  // UNC only the 4 characters of the prefix go: "\\?\C:\a" gives "C:\a".
  if (pPath.size() > 7 && pPath.mid(4, 3).compare(QStringLiteral("UNC"), Qt::CaseInsensitive) == 0 &&
      pPath[7] == cBackslash)
    return QStringLiteral("\\\\") + pPath.mid(8);
  return pPath.mid(4);
}

// --- Combining and canonical form ------------------------------------------------------

QString TPathUtils::Combine(const QString& pBasePath, const QString& pRelativePath)
{
  if (pBasePath.isEmpty() && pRelativePath.isEmpty())
    throw EArgumentException(ResStr("Both parameters (BasePath and RelativePath) are empty."));
  const QChar lDelimiter = DelimiterOf(pBasePath);
  // An address or unrooted base is joined as plain text. This includes an empty base, for which
  // the relative part comes back unchanged.
  if (IsURL(pBasePath) || !IsRooted(pBasePath))
    return CombinePlain(pBasePath, pRelativePath, IsURL(pBasePath) ? cSlash : lDelimiter);
  if (lDelimiter == cSlash)
    return CombineRooted(pBasePath, pRelativePath, cSlash);
  if (pBasePath.size() + pRelativePath.size() >= cMaxPath)
    return CombinePlain(pBasePath, pRelativePath, cBackslash);
  QString lRelative = pRelativePath;
  // One leading backslash is dropped, so "C:\a" and "\b" give "C:\a\b". A local base differs: "/a"
  // and "/b" give "/b". A relative part starting with "\\" keeps its pair and replaces the base.
  if (lRelative.startsWith(cBackslash) && !lRelative.startsWith(QStringLiteral("\\\\")))
    lRelative.remove(0, 1);
  return CombineRooted(pBasePath, lRelative, cBackslash);
}

QString TPathUtils::Combine(const QStringList& pPaths)
{
  if (pPaths.isEmpty())
    throw EArgumentException(ResStr("Array must not be empty."));
  QString lResult = pPaths.first();
  // Joined from left to right, so a rooted part discards what was collected before it.
  for (qsizetype i = 1; i < pPaths.size(); ++i)
    lResult = Combine(lResult, pPaths[i]);
  return lResult;
}

QString TPathUtils::RemoveRelativeParts(const QString& pPath)
{
  return RemoveRelativeParts(pPath, DelimiterOf(pPath));
}

// Splits at the delimiter and uses lKept as a stack: "." is skipped, ".." takes the last part
// away. "/a/./b/../c" keeps an empty part, "a" and "c", which gives "/a/c".
QString TPathUtils::RemoveRelativeParts(const QString& pPath, QChar pPathDelimiter)
{
  const QStringList lParts = pPath.split(pPathDelimiter);
  QStringList lKept;
  for (qsizetype i = 0; i < lParts.size(); ++i) {
    const QString& lPart = lParts[i];
    if (lPart == QStringLiteral("."))
      continue;
    if (lPart != QStringLiteral("..")) {
      lKept.append(lPart);
      continue;
    }
    // A drive ("X:") or the empty first part of a rooted path is never removed.
    const bool lFirstIsRoot =
        lKept.size() == 1 && ((lKept[0].size() == 2 && lKept[0][1] == QLatin1Char(':')) || lKept[0].isEmpty());
    // A ".." with nothing left to remove is dropped, so "/../x" becomes "/x" and cannot climb
    // above the root.
    if (!lKept.isEmpty() && !lFirstIsRoot)
      lKept.removeLast();
  }
  QString lResult = lKept.join(pPathDelimiter);
  // For "/a/.." only the empty first part is left, which joins to an empty text; the root is put
  // back here.
  if (lKept.size() == 1 && lKept[0].isEmpty() && pPath.startsWith(pPathDelimiter))
    lResult = pPathDelimiter;
  if (IsRooted(lResult))
    return lResult;
  if (lResult.size() == 2 && lResult[1] == QLatin1Char(':'))
    return lResult + pPathDelimiter;
  // An unrooted result gains a delimiter in front: "a/../b" comes out as "/b". Callers with a
  // relative path must join it to a base first, as MakeCanonic does.
  if (!lResult.isEmpty() && !lResult.startsWith(pPathDelimiter))
    return pPathDelimiter + lResult;
  return lResult;
}

QString TPathUtils::MakeCanonic(const QString& pPath)
{
  if (IsURL(pPath)) {
    TAddress lAddress;
    if (!TryParseAddress(pPath, lAddress) || lAddress.Path.isEmpty())
      return pPath;
    const qsizetype lPathStart = pPath.size() - lAddress.Path.size();
    return pPath.left(lPathStart) + RemoveRelativeParts(lAddress.Path, cSlash);
  }
  if (IsWindowsForm(pPath)) {
    QString lPath = pPath;
    // "C:a" becomes "C:\a". Otherwise "C:a" would be a single part, and a later ".." could remove
    // the drive along with the name.
    if (lPath.size() > 2 && StartsWithDriveLetter(lPath) && lPath[2] != cBackslash)
      lPath.insert(2, cBackslash);
    lPath = CollapseBackslashes(RemoveRelativeParts(lPath, cBackslash));
    // The wildcard goes but its delimiter stays: "C:\a\*" becomes "C:\a\". "\\*" is exempt, as
    // UnifyPath also keeps it as a path of its own.
    if (lPath.endsWith(QStringLiteral("\\*")) && lPath != QStringLiteral("\\\\*"))
      lPath.chop(1);
    return lPath;
  }
  // A relative path is resolved against the working directory of the process, so the same text can
  // give different results after that directory changes.
  QString lPath = pPath.startsWith(cSlash) ? RemoveRelativeParts(pPath, cSlash) : Combine(GetCurrentDir(), pPath);
  lPath = CollapseSlashes(lPath);
  if (lPath.endsWith(QStringLiteral("/*")))
    lPath.chop(1);
  return lPath;
}
