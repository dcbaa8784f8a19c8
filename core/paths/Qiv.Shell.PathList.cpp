/*
 * Keeps paths sorted by a comparison key, so that lookups are binary searches and equal keys are
 * stored once. An incoming path is normalised, offered to AcceptPath, turned into its key and
 * inserted at its lower bound; searches and removals by path repeat the same normalising and key
 * steps, so a change to one must hold for the other. The NUL-separated block is built on first
 * demand and dropped by Changed, which insertion, deletion and clearing call. The static
 * predicates judge the text of a path alone and touch no list state.
 */
#include "core/paths/Qiv.Shell.PathList.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.FileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// UNC path or UNC server (Linux has no mapped network drives).
bool IsNetworkPath(const QString& pPath)
{
  return TQivPathList::IsUNCPath(pPath) || TQivPathList::IsUncServer(pPath);
}

// Removes one trailing "\" or "/" for the same-path test.
QString WithoutTrailingPathDelimiter(const QString& pPath)
{
  return TPathUtils::ExcludeTrailingPathDelimiter(pPath);
}

// The drive part: "X:", "\\server\share", or "/" for an absolute local path.
QString ExtractFileDrive(const QString& pPath)
{
  if (TQivPathList::StartsWithDriveLetter(pPath))
    return pPath.left(2);
  if (pPath.startsWith(QStringLiteral("\\\\"))) {
    // The search starts behind the leading pair. In "\\srv\share\dir" the server ends at index 5
    // and the share at index 11, so the first 11 characters come back; "\\srv" and "\\srv\share"
    // come back whole.
    const qsizetype lServerEnd = pPath.indexOf(QLatin1Char('\\'), 2);
    if (lServerEnd < 0)
      return pPath;
    const qsizetype lShareEnd = pPath.indexOf(QLatin1Char('\\'), lServerEnd + 1);
    return lShareEnd < 0 ? pPath : pPath.left(lShareEnd);
  }
  if (pPath.startsWith(QLatin1Char('/')))
    return QStringLiteral("/");
  return QString();
}

} // namespace

// --- TWideStringBuilder ----------------------------------------------------------------

void TWideStringBuilder::Append(const QString& s)
{
  // Counted in bytes, as fAllocated is, whereas fLength and fString count UTF-16 units. "ab" into
  // an empty buffer needs 2 x 0 + 2 x 2 + 2 = 6; the final 2 are for the NUL written below.
  const int lNeeded = 2 * fLength + 2 * int(s.size()) + 2;
  if (lNeeded >= fAllocated) {
    // A loop, because one string may need more than a single step. The resize keeps the content
    // but can move it, so a pointer taken from StringPointer before an Append must not be used
    // after it.
    while (lNeeded >= fAllocated)
      fAllocated += cAllocBy;
    fString.resize(size_t(fAllocated / 2), u'\0');
  }
  std::memcpy(fString.data() + fLength, s.utf16(), size_t(s.size()) * 2);
  // The NUL is written in either mode but counted only with IncludeTrailingZeroCharacter. Without
  // the flag the next Append starts on top of it, so the strings run together into one.
  fString[size_t(fLength + s.size())] = u'\0';
  fLength += int(s.size()) + (IncludeTrailingZeroCharacter ? 1 : 0);
}

void TWideStringBuilder::Append(const QStringList& pStrings)
{
  for (const QString& lString : pStrings)
    Append(lString);
  Append(QString());
}

// --- TQivPathList ----------------------------------------------------------------------

TQivPathList::TQivPathList(const QStringList& CopyFrom)
{
  // OnAdd is empty and CheckIfExists false at this point, so the initial paths are neither
  // reported nor tested for existence.
  AddStrings(CopyFrom);
}

TQivPathList::TQivPathList(const QString& InitialValue)
{
  SetDelimitedText(InitialValue);
}

// A leading "-" is set aside only to judge the form of the path and stays part of the key. "-C:\A"
// therefore gets the key "-c:\a" and is a different entry from "C:\A", while "/A" and "/a" keep
// separate keys.
QString TQivPathList::KeyOf(const QString& pPath)
{
  QString lPath = pPath.startsWith(QLatin1Char('-')) ? pPath.mid(1) : pPath;
  return TPathUtils::IsWindowsForm(lPath) ? pPath.toCaseFolded() : pPath;
}

// Relies on fItems being ordered by Key under the same comparison. The result may equal Count(),
// so callers check the range before they read the item.
int TQivPathList::LowerBound(const QString& pKey) const
{
  const auto lIt = std::lower_bound(fItems.begin(), fItems.end(), pKey,
                                    [](const TItem& pItem, const QString& pValue) { return pItem.Key < pValue; });
  return int(lIt - fItems.begin());
}

QString TQivPathList::NormalizePath(const QString& pPath) const
{
  // The "-" is taken off while the path is unified, as the drive and UNC tests look at the first
  // characters; "-C:" thus becomes "-C:\".
  if (pPath.startsWith(QLatin1Char('-')))
    return QLatin1Char('-') + TPathUtils::UnifyPath(pPath.mid(1));
  return TPathUtils::UnifyPath(pPath);
}

bool TQivPathList::AcceptPath(const QString& pPath) const
{
  return !CheckIfExists || PathExists(pPath, TItemKind::Any, TFollowLinks::No);
}

void TQivPathList::DoAdd(const QString& pPath, int Index)
{
  if (OnAdd)
    OnAdd(pPath, Index);
}

void TQivPathList::DoRemove(const QString& pPath, int Index)
{
  if (OnRemove)
    OnRemove(pPath, Index);
}

int TQivPathList::Add(const QString& S)
{
  return AddObject(S, nullptr);
}

// Returns -1 for a refused path. For a duplicate it returns the index of the existing entry, which
// keeps its own spelling and object: AObject is then dropped and no event fires.
int TQivPathList::AddObject(const QString& S, void* AObject)
{
  const QString lPath = NormalizePath(S);
  if (!AcceptPath(lPath))
    return -1;
  const QString lKey = KeyOf(lPath);
  const int lIndex = LowerBound(lKey);
  if (lIndex < Count() && fItems[size_t(lIndex)].Key == lKey)
    return lIndex;
  fItems.insert(fItems.begin() + lIndex, TItem{lPath, lKey, AObject});
  // The cached block goes before the event, so a handler that asks for StringPointer gets one that
  // includes the new path.
  Changed();
  DoAdd(lPath, lIndex);
  fContainsNetworkPath = fContainsNetworkPath || IsNetworkPath(lPath);
  return lIndex;
}

void TQivPathList::AddStrings(const QStringList& pStrings)
{
  for (const QString& lPath : pStrings)
    AddObject(lPath, nullptr);
}

void TQivPathList::SetDelimitedText(const QString& pText)
{
  Clear();
  // Splitting an empty text would yield one empty string and so add an empty path; the test keeps
  // the list empty instead.
  if (!pText.isEmpty())
    AddStrings(pText.split(QLatin1Char(';')));
}

QString TQivPathList::DelimitedText() const
{
  return ToStringList().join(QLatin1Char(';'));
}

void TQivPathList::AddRange(const QStringList& pSource, int pFromIndex, int pToIndex)
{
  // Both ends are inclusive. -1 stands for the last index, a negative start is raised to 0 and an
  // end beyond the source stops at its last string.
  const int lTo = pToIndex == -1 ? int(pSource.size()) - 1 : pToIndex;
  for (int i = std::max(pFromIndex, 0); i <= lTo && i < pSource.size(); ++i)
    AddObject(pSource[i], nullptr);
}

int TQivPathList::IndexOfPath(const QString& aPath) const
{
  // Normalised just as on insertion, so "/a/" finds the entry stored as "/a".
  const QString lKey = KeyOf(NormalizePath(aPath));
  const int lIndex = LowerBound(lKey);
  return lIndex < Count() && fItems[size_t(lIndex)].Key == lKey ? lIndex : -1;
}

bool TQivPathList::ContainsPath(const QString& aPath) const
{
  return IndexOfPath(aPath) >= 0;
}

bool TQivPathList::Remove(const QString& pPath)
{
  const int lIndex = IndexOfPath(pPath);
  if (lIndex < 0)
    return false;
  Delete(lIndex);
  return true;
}

bool TQivPathList::Remove(const QStringList& pPaths)
{
  bool lAll = true;
  // The removal stands left of && so that it still runs after an earlier path was not found;
  // swapped, the first miss would end all further removals.
  for (const QString& lPath : pPaths)
    lAll = Remove(lPath) && lAll;
  return lAll;
}

void TQivPathList::Delete(int Index)
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  // Reported while the entry is still in the list. The handler receives a reference into fItems,
  // so it must not change the list itself.
  DoRemove(fItems[size_t(Index)].Path, Index);
  fItems.erase(fItems.begin() + Index);
  Changed();
}

void TQivPathList::Put(int Index, const QString& S)
{
  // The list is always sorted: replacing an entry in place would break its order, so the
  // request is refused before any event fires.
  Q_UNUSED(Index);
  Q_UNUSED(S);
  throw EListError(QStringLiteral("Operation not allowed on sorted list"));
}

void TQivPathList::Clear()
{
  fItems.clear();
  // fContainsNetworkPath is left as it is, since it tells whether such a path was ever added.
  Changed();
}

bool TQivPathList::AllItemsSubpathOf(const QString& aPath) const
{
  QString lPrefix = aPath;
  // The delimiter at the end keeps "/ab" from passing as an item below "/a". It also means that an
  // item equal to "/a" itself fails the test. An empty list passes.
  if (lPrefix.isEmpty() || !TPathUtils::IsDelimiterIn(lPrefix, lPrefix.back()))
    lPrefix += TPathUtils::DelimiterOf(lPrefix);
  for (const TItem& lItem : fItems)
    if (!TPathUtils::StartsWithPathText(lItem.Path, lPrefix))
      return false;
  return true;
}

QStringList TQivPathList::ToStringList() const
{
  QStringList lResult;
  lResult.reserve(qsizetype(fItems.size()));
  for (const TItem& lItem : fItems)
    lResult.append(lItem.Path);
  return lResult;
}

const char16_t* TQivPathList::StringPointer()
{
  if (!fWideStringBuilder) {
    fWideStringBuilder = std::make_unique<TWideStringBuilder>();
    fWideStringBuilder->IncludeTrailingZeroCharacter = true;
    // For "/a" and "/b" the list adds 3 + 3 units and a lone NUL, and the next call one more NUL:
    // 8 units, which StringPointerSize reports as 16 bytes.
    fWideStringBuilder->Append(ToStringList());
    fWideStringBuilder->Append(QString());
  }
  return fWideStringBuilder->StringPointer();
}

int TQivPathList::StringPointerSize()
{
  // Called for its effect: it makes sure the builder exists before its size is read.
  StringPointer();
  return fWideStringBuilder->Size();
}

// --- Predicates ------------------------------------------------------------------------

bool TQivPathList::IsUNCPath(const QString& pFullPath)
{
  if (pFullPath.size() <= 2 || !pFullPath.startsWith(QStringLiteral("\\\\")))
    return false;
  // In the "\\?\" form only "\\?\UNC\" is a network path; "\\?\C:\a" has backslashes too but names
  // a local drive.
  if (pFullPath.startsWith(QStringLiteral("\\\\?\\")))
    return pFullPath.size() >= 8 && pFullPath.mid(4, 3).compare(QStringLiteral("UNC"), Qt::CaseInsensitive) == 0 &&
           pFullPath[7] == QLatin1Char('\\');
  return pFullPath.indexOf(QLatin1Char('\\'), 2) >= 0;
}

bool TQivPathList::IsUncServer(const QString& pPath)
{
  if (pPath.size() <= 2 || !pPath.startsWith(QStringLiteral("\\\\")))
    return false;
  QString lPath = pPath;
  // One trailing backslash is allowed, so "\\srv\" is a server as "\\srv" is, while a backslash
  // further inside means that a share follows.
  if (lPath.endsWith(QLatin1Char('\\')))
    lPath.chop(1);
  return lPath.indexOf(QLatin1Char('\\'), 2) < 0 && !pPath.contains(QLatin1Char('*')) &&
         !pPath.contains(QLatin1Char('?'));
}

bool TQivPathList::StartsWithDriveLetter(const QString& pPath)
{
  return TPathUtils::StartsWithDriveLetter(pPath);
}

bool TQivPathList::IsFolderClassId(const QString& pName)
{
  return pName.startsWith(QStringLiteral("::{"));
}

bool TQivPathList::IsUSBDevicePath(const QString& pName)
{
  return pName.startsWith(QStringLiteral("\\\\?\\usb#vid"), Qt::CaseInsensitive);
}

bool TQivPathList::IsSubPathOf(const QString& p_SuperiorPath, const QString& p_PossibleSubPath)
{
  if (p_PossibleSubPath.isEmpty())
    return false;
  QString lPrefix = p_SuperiorPath;
  if (lPrefix.isEmpty() || !TPathUtils::IsDelimiterIn(lPrefix, lPrefix.back()))
    lPrefix += TPathUtils::DelimiterOf(lPrefix);
  if (!TPathUtils::StartsWithPathText(p_PossibleSubPath, lPrefix))
    return false;
  // The prefix test lets "/a/" through as lying below "/a"; comparing both without their trailing
  // delimiter rules out a path being its own subpath.
  return !TPathUtils::SamePathText(WithoutTrailingPathDelimiter(p_SuperiorPath),
                                   WithoutTrailingPathDelimiter(p_PossibleSubPath));
}

bool TQivPathList::ShareSameRoot(const QStringList& pPaths)
{
  if (pPaths.size() < 2)
    return true;
  QString lReference;
  bool lHaveReference = false;
  for (const QString& lPath : pPaths) {
    const QString lDrive = ExtractFileDrive(lPath);
    if (!lHaveReference) {
      if (!lDrive.isEmpty()) {
        lReference = lDrive;
        lHaveReference = true;
      }
      continue;
    }
    // Absolute local paths all yield "/" and so match each other; "C:\a" and "c:\b" match because
    // Windows forms ignore case.
    if (!TPathUtils::SamePathText(lDrive, lReference))
      return false;
  }
  return true;
}

QString TQivPathList::SplitPath(const QString& pFullPath, QString& pFilePath)
{
  // "/a/b.txt" gives "/a/" in pFilePath and returns "b.txt". Without a delimiter k stays -1, so
  // pFilePath is empty and the whole text is returned. Backslash and colon separate only in
  // Windows forms, as both are ordinary characters in a Linux file name.
  qsizetype k = pFullPath.lastIndexOf(QLatin1Char('/'));
  if (TPathUtils::IsWindowsForm(pFullPath))
    k = std::max({k, pFullPath.lastIndexOf(QLatin1Char('\\')), pFullPath.lastIndexOf(QLatin1Char(':'))});
  pFilePath = pFullPath.left(k + 1);
  return pFullPath.mid(k + 1);
}

QStringList TQivPathList::SplitPathByDelimiter(const QString& pFullPath, const QString& pDelimiter)
{
  // Qt splits at every character when the separator is empty, so that case is answered here.
  if (pDelimiter.isEmpty())
    return pFullPath.isEmpty() ? QStringList() : QStringList{pFullPath};
  return pFullPath.split(pDelimiter, Qt::SkipEmptyParts);
}

QString TQivPathList::GetShortcutTarget(const QString& filepath)
{
  // Shell links (.lnk files) do not exist here; a symbolic link is not a shortcut (its
  // target is reached by the file system itself).
  Q_UNUSED(filepath);
  return QString();
}

void TQivPathList::AdaptPathOnWow64Systems(QString&) {}
