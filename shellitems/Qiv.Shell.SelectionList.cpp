#include "shellitems/Qiv.Shell.SelectionList.h"

#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString IncludeTrailing(const QString& pPath)
{
  return pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
}

QString ExcludeTrailing(const QString& pPath)
{
  return pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')) ? pPath.chopped(1) : pPath;
}

// Up to and including the last "/"; "" when there is none.
QString ExtractFilePath(const QString& pPath)
{
  return pPath.left(pPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder of pPath: "/a" for "/a/b", "/" for "/a".
QString ExtractFileDir(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  return lSlash <= 0 ? pPath.left(lSlash + 1) : pPath.left(lSlash);
}

bool SamePath(const QString& pLeft, const QString& pRight)
{
  return ExcludeTrailing(pLeft) == ExcludeTrailing(pRight);
}

// pChild lies below pFolder (not pFolder itself); exact comparison.
bool IsBelow(const QString& pFolder, const QString& pChild)
{
  // With the slash added, "/a/bc" is not taken for something below "/a/b".
  const QString lFolder = IncludeTrailing(pFolder);
  return pChild.size() > lFolder.size() && pChild.startsWith(lFolder);
}

struct TChild
{
  QString Path;
  bool Folder;
};

// The children of a folder in listing order ("." and ".." left out), each with whether it
// is a folder (lstat: links are no folders); false when it cannot be listed.
bool ListChildren(const QString& pFolder, QList<TChild>& pChildren)
{
  const QString lFolder = pFolder.isEmpty() ? QStringLiteral("/") : pFolder;
  const TAtPath lAt(lFolder);
  if (lAt.Error() != 0)
    return false;
  const int lHandle = ::openat(lAt.Dir(), lAt.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lHandle < 0)
    return false;
  DIR* lDir = ::fdopendir(lHandle);
  if (!lDir) {
    ::close(lHandle);
    return false;
  }
  while (const dirent* lEntry = ::readdir(lDir)) {
    const QString lName = DecodeFileName(lEntry->d_name);
    if (TQivSelectionList::IsFolderToIgnore(lName))
      continue;
    bool lIsFolder = lEntry->d_type == DT_DIR;
    // Some file systems do not report the type, so it is asked for; an entry that cannot be
    // examined counts as no folder.
    if (lEntry->d_type == DT_UNKNOWN) {
      struct stat lStat;
      lIsFolder = ::fstatat(::dirfd(lDir), lEntry->d_name, &lStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(lStat.st_mode);
    }
    pChildren.append({IncludeTrailing(lFolder) + lName, lIsFolder});
  }
  ::closedir(lDir);
  return true;
}

// Answers 0 or the error of the lookup; pMode is meaningful only with 0. A link is examined
// itself, so one to a folder is no folder.
int LstatMode(const QString& pPath, mode_t& pMode)
{
  struct statx lStat;
  const int lError = StatDeepPath(pPath, TFollowLinks::No, STATX_TYPE, lStat);
  pMode = lStat.stx_mode;
  return lError;
}

// The lines of an ini file; none when it is missing. Raises EOSError for a file that cannot
// be read or is past the limit.
QList<QByteArray> ReadIniLines(const QString& pFileName)
{
  const QByteArray lName = EncodeFileName(pFileName);
  const int lHandle = OpenRegularFileAt(AT_FDCWD, lName.constData());
  if (lHandle < 0) {
    // A missing file counts as empty, so the first save can create it.
    if (errno == ENOENT)
      return {};
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno), pFileName);
  }
  QByteArray lContent;
  const bool lRead = ReadRegularFile(lHandle, cMaxSelectionIniFileSize, lContent);
  const int lError = errno;
  ::close(lHandle);
  if (!lRead)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError), pFileName);
  QList<QByteArray> lLines = lContent.split('\n');
  for (QByteArray& lLine : lLines)
    if (lLine.endsWith('\r'))
      lLine.chop(1);
  // Text that ends in a line feed splits into one empty part too many. Left in, it would add a
  // blank line at each save.
  if (!lLines.isEmpty() && lLines.last().isEmpty())
    lLines.removeLast();
  return lLines;
}

// A section header's name, or false for another line.
bool IsSectionHeader(const QByteArray& pLine, QString& pName)
{
  const QByteArray lLine = pLine.trimmed();
  if (!lLine.startsWith('[') || !lLine.endsWith(']'))
    return false;
  pName = DecodeFileName(lLine.mid(1, lLine.size() - 2)).trimmed();
  return true;
}

} // namespace

bool TQivSelectionList::IsFile(const QString& pPath)
{
  mode_t lMode = 0;
  return !pPath.isEmpty() && LstatMode(ExcludeTrailing(pPath), lMode) == 0 && !S_ISDIR(lMode);
}

bool TQivSelectionList::IsFolder(const QString& pPath)
{
  mode_t lMode = 0;
  return !pPath.isEmpty() && LstatMode(pPath, lMode) == 0 && S_ISDIR(lMode);
}

QString TQivSelectionList::GetParentPathFromPath(const QString& pPath)
{
  return ExtractFilePath(ExcludeTrailing(pPath));
}

bool TQivSelectionList::NormalizeSelectionPath(QString& pPath) const
{
  if (pPath.isEmpty() || IsFolderToIgnore(pPath))
    return false;
  if (pPath.endsWith(QLatin1Char('*')))
    pPath.chop(1);
  if (IsFile(pPath))
    return true;
  if (IsFolder(pPath)) {
    pPath = IncludeTrailing(pPath) + QLatin1Char('*');
    return true;
  }
  return false;
}

bool TQivSelectionList::IsCoveredBySelection(const QString& pPath) const
{
  if (fList.contains(pPath))
    return true;
  QString lCandidate;
  if (!pPath.endsWith(QLatin1Char('*'))) {
    lCandidate = IncludeTrailing(ExtractFileDir(pPath)) + QLatin1Char('*');
  } else {
    const QString lFolder = pPath.chopped(2);
    if (lFolder.isEmpty())
      return false;
    lCandidate = IncludeTrailing(ExtractFileDir(lFolder)) + QLatin1Char('*');
  }
  return lCandidate != pPath && IsCoveredBySelection(lCandidate);
}

// The caller holds fLock and has tried to normalize the path. Coverage is tested first, so grayed
// means that the path is not selected itself but an entry lies below it.
TQivSelectionState TQivSelectionList::GetListedPathState(const QString& pPath, bool& pIsSubItemOf) const
{
  if (IsCoveredBySelection(pPath)) {
    pIsSubItemOf = !fList.contains(pPath);
    return ssChecked;
  }
  pIsSubItemOf = false;
  if (pPath.isEmpty())
    return ssUnChecked;
  // Something below: an entry that starts with the folder's path (not merely contains it).
  const QString lKey = pPath.endsWith(QLatin1Char('*')) ? pPath.chopped(1) : IncludeTrailing(pPath);
  for (const QString& lEntry : fList)
    if (lEntry.startsWith(lKey))
      return ssGrayed;
  return ssUnChecked;
}

TQivSelectionState TQivSelectionList::GetPathState(const QString& pPath, bool& pIsSubItemOf) const
{
  pIsSubItemOf = false;
  QString lPath = pPath;
  std::lock_guard lGuard(fLock);
  if (!NormalizeSelectionPath(lPath))
    return ssDisabled;
  return GetListedPathState(lPath, pIsSubItemOf);
}

TQivSelectionState TQivSelectionList::IsPathSelected(const QString& pPath) const
{
  bool lIsSubItemOf = false;
  return GetPathState(pPath, lIsSubItemOf);
}

TQivSelectionState TQivSelectionList::IsPIDLSelected(const Ref<IItemIdList>& pItem, bool& pIsSubItemOf) const
{
  pIsSubItemOf = false;
  if (!pItem)
    return ssDisabled;
  // The drives folder is judged by the whole list: grayed with a local entry, disabled without
  // one, but not checked.
  if (pItem->IsSpecialFolder(SF_DRIVES))
    return IsLocalPathSelected() ? ssGrayed : ssDisabled;
  return GetPathState(pItem->Path(), pIsSubItemOf);
}

// A folder is complete with an entry of its own, or when each child is complete in turn. Without
// an entry, an empty or unreadable folder is not, nor is a file, for which the listing fails.
bool TQivSelectionList::IsCompletelySelected(const QString& pPath) const
{
  const QString lPath = ExcludeTrailing(pPath);
  if (fList.contains(lPath) || fList.contains(IncludeTrailing(lPath) + QLatin1Char('*')))
    return true;
  QList<TChild> lChildren;
  if (!ListChildren(lPath, lChildren) || lChildren.isEmpty())
    return false;
  for (const TChild& lChild : lChildren) {
    if (lChild.Folder ? !(fList.contains(lChild.Path + QStringLiteral("/*")) || IsCompletelySelected(lChild.Path))
                      : !fList.contains(lChild.Path))
      return false;
  }
  return true;
}

// pPath is taken as complete and not tested; when its siblings in pDir are complete too, the
// search goes one level up. With "/a/x" and "/a/y" selected and "/b" not, the call for "/a/y"
// climbs to "/a", meets "/b" and answers "/a". Empty text means that a folder could not be listed.
QString TQivSelectionList::FindTopCompleteFolder(const QString& pDir, const QString& pPath) const
{
  const QString lDir = pDir.endsWith(QLatin1Char('/')) ? pDir.chopped(1) : pDir; // "/" becomes "", the root
  QList<TChild> lChildren;
  if (!ListChildren(lDir, lChildren))
    return QString();
  for (const TChild& lChild : lChildren)
    if (lChild.Path != pPath && !IsCompletelySelected(lChild.Path))
      return pPath;
  // Past the root's children lDir is empty; the next call then gets two empty arguments, and their
  // equality ends the recursion with "/".
  if (lDir != pPath)
    return FindTopCompleteFolder(ExtractFilePath(lDir), lDir);
  return IncludeTrailing(pPath);
}

QString TQivSelectionList::CompletePathSelected(const QString& pPath) const
{
  std::lock_guard lGuard(fLock);
  return FindTopCompleteFolder(ExtractFilePath(pPath), pPath);
}

void TQivSelectionList::AddPathToSelection(const QString& pPath)
{
  if (pPath.isEmpty())
    return;
  std::lock_guard lGuard(fLock);
  QString lPath = pPath;
  if (!NormalizeSelectionPath(lPath)) {
    if (OnInvalidPath)
      OnInvalidPath(pPath);
    if (RemoveInvalidPaths)
      return;
    lPath = pPath;
  }
  bool lIsSubItemOf = false;
  const TQivSelectionState lState = GetListedPathState(lPath, lIsSubItemOf);
  if (lState == ssChecked)
    return;
  if (lState == ssGrayed)
    RemoveEntriesBelow(lPath);
  fList.append(lPath);
  DoChange(lPath);
  // A folder whose children are now all checked becomes one entry, as far up as that goes.
  const QString lBase = lPath.endsWith(QStringLiteral("/*")) ? lPath.chopped(2) : ExcludeTrailing(lPath);
  if (lBase.isEmpty())
    return; // the root
  const QString lTop = FindTopCompleteFolder(ExtractFilePath(lBase), lBase);
  // The merged folder goes through this same method: it is grayed now, so its children's entries
  // are removed before its own is added. There the search finds the folder itself and stops.
  if (!lTop.isEmpty() && !SamePath(lTop, lBase))
    AddPathToSelection(lTop);
}

void TQivSelectionList::RemoveEntriesBelow(const QString& pPath)
{
  const QString lPath = pPath.endsWith(QLatin1Char('*')) ? pPath.chopped(1) : pPath;
  // Backwards, so that a removal does not shift entries still to be tested.
  for (qsizetype i = fList.size() - 1; i >= 0; --i)
    if (IsBelow(lPath, fList.at(i)))
      DeleteEntry(i);
}

QString TQivSelectionList::ExpandSelectionExcept(const QString& pDir, const QString& pExceptPath)
{
  const QString lDir = ExcludeTrailing(pDir);
  if (lDir == pExceptPath)
    return lDir;
  QList<TChild> lChildren;
  if (ListChildren(lDir, lChildren)) {
    for (const TChild& lChild : lChildren) {
      if (lChild.Path == pExceptPath)
        continue;
      const QString lEntry = lChild.Folder ? lChild.Path + QStringLiteral("/*") : lChild.Path;
      fList.append(lEntry);
      DoChange(lEntry);
    }
  }
  const QString lParent = GetParentPathFromPath(lDir);
  bool lIsSubItemOf = false;
  QString lParentEntry = lParent;
  // The root is its own parent here, so it has to stop the climb by name.
  if (!lParent.isEmpty() && lDir != QStringLiteral("/") && NormalizeSelectionPath(lParentEntry) &&
      GetListedPathState(lParentEntry, lIsSubItemOf) == ssChecked)
    return ExpandSelectionExcept(lParent, lDir);
  return lDir;
}

void TQivSelectionList::RemovePathFromSelection(const QString& pPath)
{
  std::lock_guard lGuard(fLock);
  QString lPath = pPath;
  if (!NormalizeSelectionPath(lPath))
    return;
  bool lIsSubItemOf = false;
  const TQivSelectionState lState = GetListedPathState(lPath, lIsSubItemOf);
  if (lState == ssChecked) {
    if (lIsSubItemOf) {
      // The path is covered by a folder above it: that folder's entry gives way to entries
      // for everything but the path.
      const QString lExcept = lPath.endsWith(QStringLiteral("/*")) ? lPath.chopped(2) : lPath;
      QString lTop = ExpandSelectionExcept(ExtractFilePath(lExcept), lExcept);
      NormalizeSelectionPath(lTop);
      DeleteEntry(fList.indexOf(lTop));
    } else {
      DeleteEntry(fList.indexOf(lPath));
    }
  } else if (lState == ssGrayed) {
    RemoveEntriesBelow(lPath);
  }
}

void TQivSelectionList::AddPIDLToSelection(const Ref<IItemIdList>& pItem)
{
  if (!pItem)
    return;
  // Holds back OnRefreshCheckBoxes while several entries may change; OnChange still runs for each
  // of them.
  BeginUpdate();
  AddPathToSelection(pItem->Path());
  EndUpdate();
}

void TQivSelectionList::RemovePIDLFromSelection(const Ref<IItemIdList>& pItem)
{
  if (!pItem)
    return;
  BeginUpdate();
  RemovePathFromSelection(pItem->Path());
  EndUpdate();
}

void TQivSelectionList::PathWasRenamed(const QString& pOldPath, const QString& pNewPath)
{
  std::lock_guard lGuard(fLock);
  const QString lOldFolder = IncludeTrailing(pOldPath);
  for (QString& lEntry : fList) {
    if (SamePath(lEntry, pOldPath))
      lEntry = pNewPath;
    else if (lEntry.startsWith(lOldFolder))
      lEntry = IncludeTrailing(pNewPath) + lEntry.mid(lOldFolder.size());
  }
}

// An index outside the list is ignored, so callers can pass the -1 of a failed indexOf. The hooks
// run after the removal and see the list without the entry.
void TQivSelectionList::DeleteEntry(qsizetype pIndex)
{
  if (pIndex < 0 || pIndex >= fList.size())
    return;
  const QString lEntry = fList.takeAt(pIndex);
  DoChange(lEntry);
}

void TQivSelectionList::Clear()
{
  std::lock_guard lGuard(fLock);
  while (!fList.isEmpty())
    DeleteEntry(0);
}

void TQivSelectionList::SetPaths(const QStringList& pPaths)
{
  std::lock_guard lGuard(fLock);
  // The old entries go without a hook, unlike in Clear. Each new path takes the usual way of
  // adding, so duplicates and covered paths drop out.
  fList.clear();
  for (const QString& lPath : pPaths)
    AddPathToSelection(lPath);
}

QStringList TQivSelectionList::Paths() const
{
  std::lock_guard lGuard(fLock);
  return fList;
}

void TQivSelectionList::BeginUpdate()
{
  ++fIsUpdating;
}

void TQivSelectionList::EndUpdate()
{
  // Updates can nest; the outermost end alone reports, with an empty path as no single entry is
  // meant.
  if (--fIsUpdating == 0)
    DoChange(QString());
}

void TQivSelectionList::DoChange(const QString& pPath)
{
  if (OnChange)
    OnChange(pPath);
  if (fIsUpdating.load() == 0 && OnRefreshCheckBoxes)
    OnRefreshCheckBoxes(pPath.endsWith(QStringLiteral("/*")) ? pPath.chopped(2) : pPath);
}

int TQivSelectionList::Count() const
{
  std::lock_guard lGuard(fLock);
  return int(fList.size());
}

bool TQivSelectionList::IsLocalPathSelected() const
{
  std::lock_guard lGuard(fLock);
  for (const QString& lEntry : fList)
    if (lEntry.startsWith(QLatin1Char('/')))
      return true;
  return false;
}

QString TQivSelectionList::ToString() const
{
  std::lock_guard lGuard(fLock);
  return fList.join(QLatin1Char('\n'));
}

// Entries for single files come first, then the files of each folder entry, a folder's own before
// those of its subfolders. The walk uses a copy of the list, so slow disk reads do not hold the
// lock.
QStringList TQivSelectionList::GetListOfAllFiles() const
{
  const QStringList lEntries = Paths();
  QStringList lResult;
  for (const QString& lEntry : lEntries)
    if (!lEntry.endsWith(QStringLiteral("/*")))
      lResult.append(lEntry);
  const std::function<void(const QString&, int)> lWalk = [&](const QString& pFolder, int pDepth) {
    QList<TChild> lChildren;
    // Depth is 0 for the entry's own folder; folders past the limit and unreadable ones add
    // nothing. Links count as files and are not entered, so they cannot lead the walk in a circle.
    if (pDepth > cMaxSelectionWalkDepth || !ListChildren(pFolder, lChildren))
      return;
    for (const TChild& lChild : lChildren)
      if (!lChild.Folder)
        lResult.append(lChild.Path);
    for (const TChild& lChild : lChildren)
      if (lChild.Folder)
        lWalk(lChild.Path, pDepth + 1);
  };
  for (const QString& lEntry : lEntries)
    if (lEntry.endsWith(QStringLiteral("/*")))
      lWalk(lEntry.chopped(2).isEmpty() ? QStringLiteral("/") : lEntry.chopped(2), 0);
  return lResult;
}

// Keeps the lines of the other sections and writes this one anew at the end. The old content is
// read completely before the file is replaced.
void TQivSelectionList::SaveToIniFile(const QString& pFileName, const QString& pSection) const
{
  const QList<QByteArray> lLines = ReadIniLines(pFileName);
  QByteArray lResult;
  bool lInSection = false;
  QString lName;
  for (const QByteArray& lLine : lLines) {
    if (IsSectionHeader(lLine, lName))
      lInSection = lName.compare(pSection, Qt::CaseInsensitive) == 0;
    if (!lInSection)
      lResult += lLine + '\n';
  }
  lResult += '[' + EncodeFileName(pSection) + "]\n";
  // An entry with a line break would come back as two keys, so it is left out.
  for (const QString& lEntry : Paths())
    if (!lEntry.contains(QLatin1Char('\n')) && !lEntry.contains(QLatin1Char('\r')))
      lResult += EncodeFileName(lEntry) + "=\n";
  TReportFile lFile(pFileName, TReportFile::TKind::Replace);
  lFile.Write(lResult.constData(), lResult.size());
  lFile.Commit();
}

void TQivSelectionList::LoadFromIniFile(const QString& pFileName, const QString& pSection)
{
  const QList<QByteArray> lLines = ReadIniLines(pFileName);
  QStringList lKeys;
  bool lInSection = false;
  QString lName;
  for (const QByteArray& lLine : lLines) {
    if (IsSectionHeader(lLine, lName)) {
      lInSection = lName.compare(pSection, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!lInSection || lLine.trimmed().isEmpty() || lLine.startsWith(';'))
      continue;
    // The value is empty (see SaveToIniFile): the key ends at the last '=', so that a name
    // holding one comes back whole.
    const qsizetype lEquals = lLine.lastIndexOf('=');
    lKeys.append(DecodeFileName(lEquals < 0 ? lLine : lLine.left(lEquals)));
  }
  // Cleared only after the file was read: when ReadIniLines raises, the selection stays as it was.
  Clear();
  SetPaths(lKeys);
}
