/*
 * Holds a current folder and, below it, one current object or a collection of several, and answers
 * names, attributes, icons and commands from them. The object is kept apart from its folder and
 * joined to it on demand in AbsoluteItemIdList, whose cached result is dropped whenever object or
 * folder changes. Next walks the folder by making each entry that passes the filter the current
 * object, so the other queries then speak of that entry. Commands first pass the event handlers,
 * then go to a context menu built over a fresh list of the items.
 */
#include "shellitems/Qiv.Shell.Navlora.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "platform/Platform.Directory.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"

#include <QMimeDatabase>
#include <fcntl.h>

namespace {

// The bytes of an item's path, as the file system has them.
QByteArray PathBytesOf(const Ref<IItemIdList>& pItem)
{
  // The stored bytes are preferred because a Linux file name need not be valid UTF-8, and such a
  // name may not survive the way through QString.
  if (const Ref<TQivItemIdList> lItem = Supports<TQivItemIdList>(pItem))
    return lItem->PathBytes();
  return EncodeFileName(pItem->Path());
}

// Null answers false, so callers may pass a folder that was never set.
bool IsComputer(const Ref<IItemIdList>& pItem)
{
  return pItem && pItem->IsSpecialFolder(SF_DRIVES) && pItem->Path().isEmpty();
}

// "/a/b.txt" gives "b.txt", a text without a slash comes back whole, and "/a/" gives an empty
// text.
QString FileNamePart(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(u'/');
  return lSlash < 0 ? pPath : pPath.mid(lSlash + 1);
}

} // namespace

TNavlora::TNavlora(QObject* pOwner)
    : fOwner(pOwner)
{
}

TNavlora::TNavlora(const QString& aObjectPath)
{
  SetAbsoluteItemIdList(TQivItemIdList::Parse(aObjectPath));
}

// A null or invalid list raises out of the constructor, so no instance without a folder results
// from it.
TNavlora::TNavlora(const Ref<IItemIdList>& pAbsoluteItemIdList)
{
  SetAbsoluteItemIdList(pAbsoluteItemIdList);
}

TNavlora::~TNavlora() = default;

// Settings, event handlers and the folder go over; the current object, the multiple objects and a
// running enumeration do not, so the copy starts on the folder itself.
std::unique_ptr<TNavlora> TNavlora::Copy(const TNavlora& pCopyFrom)
{
  auto lCopy = std::make_unique<TNavlora>(pCopyFrom.fOwner);
  lCopy->fShowErrorMessages = pCopyFrom.fShowErrorMessages;
  lCopy->fFileSystemOnly = pCopyFrom.fFileSystemOnly;
  lCopy->fReadOnly = pCopyFrom.fReadOnly;
  lCopy->fAsyncContextMenuOperations = pCopyFrom.fAsyncContextMenuOperations;
  lCopy->fShowContextMenuOnTop = pCopyFrom.fShowContextMenuOnTop;
  lCopy->fForNavigation = pCopyFrom.fForNavigation;
  lCopy->fAcceptSearchFolderPaths = pCopyFrom.fAcceptSearchFolderPaths;
  lCopy->fFilter = pCopyFrom.fFilter;
  lCopy->fFolderIdList = pCopyFrom.fFolderIdList;
  lCopy->OnRename = pCopyFrom.OnRename;
  lCopy->OnContextMenuSelect = pCopyFrom.OnContextMenuSelect;
  lCopy->OnBeforeShellCommand = pCopyFrom.OnBeforeShellCommand;
  lCopy->OnBeforeCommand = pCopyFrom.OnBeforeCommand;
  return lCopy;
}

QString TNavlora::Version() const
{
  return QStringLiteral("TNavlora V12.3.0.931");
}

// ---- Folder and object ---------------------------------------------------------------------

void TNavlora::DropObject()
{
  // The absolute list and the subfolder answer are derived from the object, so all three must go
  // together or later queries would describe the old one.
  fItemIdList = nullptr;
  fAbsoluteIdList = nullptr;
  fHasSubFolders = hsfUnknown;
}

// Clears the reader, the queue of drives and the flag together; the next call of Next then opens
// the folder anew and starts at its first entry.
void TNavlora::DropEnumeration()
{
  fObjects.reset();
  fDriveObjects.clear();
  fEnumerating = false;
}

// Changes the folder and always leaves it without a current object. The checks come before any
// assignment, so a refused folder leaves folder, object and enumeration as they were. Null is
// allowed and empties everything.
void TNavlora::SetFolderIdList(const Ref<IItemIdList>& pFolderIdList)
{
  if (!pFolderIdList) {
    DropEnumeration();
    fMultiObjects = nullptr;
    fFolderIdList = nullptr;
    DropObject();
    return;
  }
  if (pFolderIdList->IsInvalid())
    throw ENavloraError(QStringLiteral("\n") + pFolderIdList->DisplayPath(), ERROR_PATH_NOT_FOUND);
  // Search paths are refused only below the first level: depth 1 passes, depth 2 raises unless
  // fAcceptSearchFolderPaths is set.
  if (!fAcceptSearchFolderPaths && pFolderIdList->DisplayPath().startsWith(QStringLiteral("search-ms:")) &&
      pFolderIdList->Depth() > 1)
    throw ENavloraError(QStringLiteral("\n") + pFolderIdList->DisplayPath(), ERROR_PATH_NOT_FOUND);
  // Setting the same folder again restarts the enumeration but keeps the multiple objects, which
  // belong to that folder; a different folder discards them.
  if (fFolderIdList && fFolderIdList->Equals(pFolderIdList, ilcExact)) {
    DropEnumeration();
  } else {
    DropEnumeration();
    fMultiObjects = nullptr;
    fFolderIdList = pFolderIdList;
  }
  DropObject();
}

QString TNavlora::Folder() const
{
  if (!fFolderIdList)
    return QString();
  const QString lPath = fFolderIdList->Path();
  if (lPath.isEmpty() || lPath.endsWith(u'/'))
    return lPath;
  // The result ends in a slash so that a name can be appended directly: "/home" becomes "/home/",
  // while "/" and an empty path stay as they are.
  return lPath + u'/';
}

void TNavlora::SetFolder(const QString& pFolder)
{
  if (!pFolder.isEmpty() && pFolder.compare(Folder(), Qt::CaseInsensitive) == 0)
    return;
  SetFolderIdList(Make<TQivItemIdList>(pFolder));
}

TQivShellFolder TNavlora::SpecialFolder() const
{
  return fFolderIdList ? fFolderIdList->SpecialFolder() : SF_INVALID;
}

void TNavlora::SetSpecialFolder(TQivShellFolder pSpecialFolder)
{
  if (fFolderIdList && SpecialFolder() == pSpecialFolder) {
    DropObject();
    return;
  }
  SetFolderIdList(TQivItemIdList::CreateForSpecialFolder(pSpecialFolder));
}

// Sets the object without checking it or touching the folder. Every change of the object has to
// clear the two derived fields as done here.
void TNavlora::SetItemIdList(const Ref<IItemIdList>& pItemIdList)
{
  fItemIdList = pItemIdList;
  fAbsoluteIdList = nullptr;
  fHasSubFolders = hsfUnknown;
}

// Without an object this answers the folder itself, so a caller that means only the object must
// test fItemIdList first, as GetAttributes does. The joined list is built once and kept until the
// object changes.
Ref<IItemIdList> TNavlora::AbsoluteItemIdList() const
{
  if (!fItemIdList)
    return fFolderIdList;
  // An object that is already absolute, such as a drive listed under Computer, is used as it is;
  // joining it to the folder would be wrong.
  if (!fAbsoluteIdList)
    fAbsoluteIdList = fItemIdList->IsAbsolute() || !fFolderIdList ? fItemIdList : fFolderIdList->Concat(fItemIdList);
  return fAbsoluteIdList;
}

// Splits an absolute list into folder and object: "/home/docs/a.txt" gives the folder "/home/docs"
// and the object "a.txt". Null and invalid lists raise before anything changes.
void TNavlora::SetAbsoluteItemIdList(const Ref<IItemIdList>& pItemIdList)
{
  if (!pItemIdList)
    throw EArgumentException(
        QStringLiteral("\"nil\" is not a valid value that can be assigned to TNavlora.AbsoluteItemIdList"));
  if (pItemIdList->IsInvalid())
    throw ENavloraError(QStringLiteral("\n") + pItemIdList->Path(), ERROR_PATH_NOT_FOUND);
  if (pItemIdList->Depth() == 0) {
    // Computer and the root: they are folders of their own with no object.
    SetFolderIdList(pItemIdList);
    return;
  }
  const Ref<IItemIdList> lParent = pItemIdList->GetParent();
  // A parent of depth 0 with an empty path is replaced by "/", so an item such as "/etc" gets the
  // root directory as its folder and can be enumerated beside its neighbours.
  SetFolderIdList(lParent->Depth() == 0 && lParent->Path().isEmpty() ? Make<TQivItemIdList>(QStringLiteral("/"))
                                                                     : lParent);
  // The order matters: SetFolderIdList drops the object, so the object is set after it, and
  // SetItemIdList clears the absolute list, so the known one is stored last.
  SetItemIdList(pItemIdList->GetLastPart());
  fAbsoluteIdList = pItemIdList;
}

QString TNavlora::ObjectName() const
{
  if (!fFolderIdList || !fItemIdList || AbsoluteItemIdList()->IsInvalid())
    return QString();
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  const QString lPath = lAbsolute->Path();
  // Under Computer the whole mount point is the name, for example "/mnt/data"; its last segment
  // alone would not identify the drive.
  if (lPath == QStringLiteral("/") || IsComputer(fFolderIdList))
    return lPath;
  return FileNamePart(lPath);
}

// Selects an object by name. A name with a slash is taken as a path and may change the folder; any
// other is tried as a file name first, and only when that is invalid is the folder searched by
// display name, ignoring case. An empty or unknown name raises and leaves no current object.
void TNavlora::SetObjectName(const QString& pName)
{
  if (pName.isEmpty()) {
    DropObject();
    throw ENavloraError(QStringLiteral("Cannot find Object with empty name"));
  }
  if (pName.contains(u'/')) {
    SetAbsoluteItemIdList(TQivItemIdList::Parse(pName));
    return;
  }
  if (!fFolderIdList)
    throw ENavloraError(QStringLiteral("No active folder was set."));
  const Ref<IItemIdList> lCandidate = TQivItemIdList::FromBytes(EncodeFileName(pName), false);
  SetItemIdList(lCandidate);
  if (!AbsoluteItemIdList()->IsInvalid())
    return;
  // The search runs through Next, so it ends any enumeration in progress, and a file that the
  // filter hides is not found by it.
  DropEnumeration();
  bool lFound = false;
  while (Next())
    if (GetShellObjectName(true).compare(pName, Qt::CaseInsensitive) == 0) {
      lFound = true;
      break;
    }
  // Ends the enumeration early after a hit but keeps the object that Next made current.
  DropEnumeration();
  if (!lFound) {
    DropObject();
    throw ENavloraError(QStringLiteral("Error: Cannot find Object \"%1\" in Folder \"%2\"").arg(pName, Folder()));
  }
}

// Falls back to the folder's path when there is no object.
QString TNavlora::FullPath() const
{
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  return lAbsolute ? lAbsolute->Path() : QString();
}

TQivShellFolder TNavlora::SpecialObject() const
{
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  return lAbsolute ? lAbsolute->SpecialFolder() : SF_INVALID;
}

// Moves up one level with the former folder as object: folder "/home/docs" becomes folder "/home"
// with object "docs". At the root the folder stays and has no object; the answer is still true.
// Raises when no folder is set.
bool TNavlora::SelectParent()
{
  SetAbsoluteItemIdList(FolderIdList());
  return true;
}

// Enters the current object. When SetFolderIdList refuses it, folder and object are unchanged,
// since that check precedes any assignment.
bool TNavlora::BrowseObject()
{
  if (!IsFolder())
    return false;
  try {
    SetFolderIdList(AbsoluteItemIdList());
  } catch (const ENavloraError&) {
    return false;
  }
  return true;
}

QString TNavlora::Filter() const
{
  return fFilter.isEmpty() ? QStringLiteral("*") : fFilter.join(u';');
}

// Splits at semicolons: "*.cpp;*.h" gives two masks. Empty text and "*" leave the list empty,
// which the matching functions take as no filter.
void TNavlora::SetFilter(const QString& pFilter)
{
  fFilter.clear();
  if (pFilter.isEmpty() || pFilter == QStringLiteral("*"))
    return;
  QString lText = pFilter;
  // The closing semicolon lets the loop find the last mask like the others; text that already ends
  // in one gets no second, so no empty mask is added at the end.
  if (!lText.endsWith(u';'))
    lText += u';';
  qsizetype lStart = 0;
  for (qsizetype lEnd = lText.indexOf(u';'); lEnd >= 0; lStart = lEnd + 1, lEnd = lText.indexOf(u';', lStart))
    fFilter.append(lText.mid(lStart, lEnd - lStart));
}

// Created on first use for the current folder. A change of folder lets go of this collection, so a
// reference kept by a caller then no longer affects the commands.
Ref<IItemIdListCollection> TNavlora::MultiObjects()
{
  if (!fMultiObjects)
    fMultiObjects = Make<TItemIdListCollection>(fFolderIdList);
  return fMultiObjects;
}

bool TNavlora::HasMultiObjects() const
{
  return fMultiObjects && fMultiObjects->Count() > 0;
}

// ---- Enumeration -----------------------------------------------------------------------------

bool TNavlora::NextEntry()
{
  if (IsComputer(fFolderIdList)) {
    if (!fEnumerating) {
      // The drives are queued once, at the start; each call takes the first until the queue is
      // empty.
      for (const TMountEntry& lDrive : ListDrives())
        fDriveObjects.append(TQivItemIdList::Parse(lDrive.MountPoint));
      fEnumerating = true;
    }
    if (fDriveObjects.isEmpty())
      return false;
    SetItemIdList(fDriveObjects.takeFirst());
    return true;
  }
  if (!fEnumerating) {
    fObjects = std::make_unique<TDirectoryReader>();
    const QByteArray lPath = PathBytesOf(fFolderIdList);
    if (const int lError = fObjects->Open(AT_FDCWD, lPath.constData()); lError != 0) {
      fObjects.reset();
      throw ENavloraError(fFolderIdList->DisplayPath(), WindowsErrorFromErrno(lError));
    }
    fEnumerating = true;
  }
  // At the end the reader is gone but fEnumerating stays set, so a further call answers false
  // instead of reopening the folder; DropEnumeration is what permits a restart.
  if (!fObjects || !fObjects->Next()) {
    // The error is read before the reader is released, and tells a failed read from the plain end
    // of the folder.
    const int lError = fObjects ? fObjects->Error() : 0;
    fObjects.reset();
    if (lError != 0)
      throw ENavloraError(fFolderIdList->DisplayPath(), WindowsErrorFromErrno(lError));
    return false;
  }
  SetItemIdList(TQivItemIdList::FromBytes(QByteArray(fObjects->Name(), qsizetype(fObjects->NameLength())), false));
  return true;
}

// Advances to the next entry that passes the filter. At the end there is no current object, and
// calling again starts over from the first entry.
bool TNavlora::Next()
{
  if (!fFolderIdList)
    return false;
  try {
    while (NextEntry())
      if (FilterMatch())
        return true;
  } catch (...) {
    // After a failure both are reset, so a later call begins cleanly and no entry of the broken
    // walk stays current.
    DropEnumeration();
    DropObject();
    throw;
  }
  DropEnumeration();
  DropObject();
  return false;
}

bool TNavlora::FilterMatch() const
{
  // Folders pass whatever the masks say, so a filter such as "*.txt" still leaves the way into
  // subfolders visible.
  if (fFilter.isEmpty() || IsFolder() || SpecialFolder() == SF_LINKS)
    return true;
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  if (!lAbsolute)
    return false;
  return NameMatchesFilter(FileNamePart(lAbsolute->DisplayName(dnfPreferPhysical)));
}

bool TNavlora::NameMatchesFilter(QStringView pName) const
{
  if (fFilter.isEmpty())
    return true;
  for (const QString& lMask : fFilter)
    if (MatchesFileMask(pName, lMask))
      return true;
  return false;
}

// Decides whether a view shows the current object. Each test may refuse it; only an object that
// passes all of them is shown. Something not browsable needs soShowFiles, except in the SF_LINKS
// folder.
bool TNavlora::ShowObjectAccordingShowOptions(TQivShellShowOptions pShowOptions) const
{
  if (!(IsBrowsable() || pShowOptions.Contains(soShowFiles) || SpecialFolder() == SF_LINKS))
    return false;
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  // Only items of depth 0 or 1 are asked for their special folder here; deeper ones count as
  // SF_INVALID.
  const TQivShellFolder lSpecial = lAbsolute && lAbsolute->Depth() < 2 ? lAbsolute->SpecialFolder() : SF_INVALID;
  if (IsHidden() && !pShowOptions.Contains(soShowHidden))
    return false;
  if ((lSpecial == SF_NETHOOD || lSpecial == SF_NETWORK) && !pShowOptions.Contains(soShowNethood))
    return false;
  if (!pShowOptions.Contains(soShowRecycleBin)) {
    if (lSpecial == SF_BITBUCKET || (lAbsolute && lAbsolute->IsSpecialFolder(SF_BITBUCKET)))
      return false;
    if (IsHidden() && ObjectName().startsWith(QStringLiteral("RECYCL"), Qt::CaseInsensitive))
      return false;
  }
  const bool lStream = GetAttributes(SFGAO_STREAM) != 0;
  if (pShowOptions.Contains(soHideZips) && !pShowOptions.Contains(soFileSystemOnly) && IsFolder() && lStream)
    return false;
  // With this option files need soShowFiles as well, and a folder that is also a stream, as an
  // archive can be, is refused by none of these tests unless IsFolder denies it.
  if (pShowOptions.Contains(soFileSystemOnly)) {
    if (GetAttributes(SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM) == 0)
      return false;
    if (lStream && !IsFolder())
      return false;
    if (!pShowOptions.Contains(soShowFiles) && GetAttributes(SFGAO_FOLDER) == 0)
      return false;
  }
  return true;
}

// With pFolderOnly a valid folder is enough. Otherwise there must be a valid object, a non-empty
// multiple selection, or the desktop as folder; the selection counts even when the folder is
// missing.
bool TNavlora::CheckIfValid(bool pFolderOnly) const
{
  if (!fFolderIdList || fFolderIdList->IsInvalid())
    return !pFolderOnly && HasMultiObjects();
  if (pFolderOnly)
    return true;
  if (fItemIdList && !AbsoluteItemIdList()->IsInvalid())
    return true;
  if (fFolderIdList->IsSpecialFolder(SF_DESKTOP))
    return true;
  return HasMultiObjects();
}

// ---- Names -------------------------------------------------------------------------------

QString TNavlora::GetShellObjectName(bool pInFolderName) const
{
  if (!fItemIdList)
    throw EInvalidOperation(
        QStringLiteral("TNavlora cannot return the current object's name if there is no current object."));
  const QString lName = AbsoluteItemIdList()->DisplayName(pInFolderName ? dnfInFolder : dnfNormal);
  // An item without a display name still gets a name, taken from its path.
  return lName.isEmpty() ? ObjectName() : lName;
}

QString TNavlora::GetDesktopName() const
{
  return TQivItemIdList::CreateForSpecialFolder(SF_DRIVES)->DisplayName(dnfNormal);
}

QString TNavlora::GetInfoTip(bool UseSlowInfoTip) const
{
  (void)UseSlowInfoTip;
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  if (!fItemIdList || !lAbsolute || lAbsolute->IsInvalid())
    return QString();
  QList<TShellColumnId> lColumns{TShellColumns::ElementType()};
  if (!lAbsolute->IsFolder())
    lColumns.append(TShellColumns::Size());
  lColumns.append(TShellColumns::WriteTime());
  return lAbsolute->GetShellInformation(lColumns, false);
}

// Answers -1 for no object, an invalid one or one without a size, so that 0 always means a size of
// zero.
int64_t TNavlora::GetFileSize() const
{
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  if (!fItemIdList || !lAbsolute || lAbsolute->IsInvalid())
    return -1;
  const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(lAbsolute);
  const int64_t lSize = lFormatter ? lFormatter->GetPlainValue(TShellColumns::Size()) : NoPlainValue;
  return lSize == NoPlainValue ? -1 : lSize;
}

// ---- Attributes --------------------------------------------------------------------------

uint32_t TNavlora::GetAttributes(uint32_t pAttributes) const
{
  if (!CheckIfValid(false))
    return 0;
  const Ref<IItemIdList> lAbsolute = fItemIdList ? AbsoluteItemIdList() : nullptr;
  if (!lAbsolute)
    return 0;
  // Asked alone, this attribute follows fFileSystemOnly through IsBrowsable; asked together with
  // others it is taken straight from the item in the loop below.
  if (pAttributes == SFGAO_BROWSABLE)
    return IsBrowsable() ? uint32_t(SFGAO_BROWSABLE) : 0u;
  uint32_t lResult = 0;
  // Each bit is asked separately so that the result holds exactly those present. The shift past
  // bit 31 gives 0 and ends the loop.
  for (uint32_t lBit = 1; lBit != 0; lBit <<= 1)
    if ((pAttributes & lBit) != 0 && lAbsolute->HasAttributes(lBit))
      lResult |= lBit;
  return lResult;
}

bool TNavlora::IsFolder() const
{
  if (!fItemIdList)
    return false;
  const uint32_t lAttributes = GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM | SFGAO_STREAM);
  if (!fFileSystemOnly)
    return (lAttributes & SFGAO_FOLDER) != 0;
  // In file system mode a folder that is also a stream, such as an archive, does not count as a
  // folder.
  return (lAttributes & SFGAO_FOLDER) != 0 && (lAttributes & (SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM)) != 0 &&
         (lAttributes & SFGAO_STREAM) == 0;
}

bool TNavlora::IsBrowsable() const
{
  // Asks the item directly, because GetAttributes calls this method for SFGAO_BROWSABLE and the
  // two would otherwise call each other without end.
  const Ref<IItemIdList> lAbsolute = fItemIdList ? AbsoluteItemIdList() : nullptr;
  if (!lAbsolute || lAbsolute->IsInvalid() || !lAbsolute->HasAttributes(SFGAO_BROWSABLE))
    return false;
  return !(fFileSystemOnly && lAbsolute->HasAttributes(SFGAO_STREAM));
}

// Speaks of the current folder, not of the object.
bool TNavlora::IsFileSystemFolder() const
{
  if (!fFolderIdList || fFolderIdList->IsSpecialFolder(SF_DESKTOP) || IsComputer(fFolderIdList))
    return false;
  return !fFolderIdList->Path().isEmpty() && !fFolderIdList->HasAttributes(SFGAO_STREAM);
}

bool TNavlora::HasSubFolders()
{
  if (!fItemIdList || AbsoluteItemIdList()->IsInvalid()) {
    if (fFolderIdList && (fFolderIdList->IsSpecialFolder(SF_DESKTOP) || IsComputer(fFolderIdList)))
      return true;
    throw EInvalidOperation(QStringLiteral("No valid folder is currently assigned"));
  }
  // The answer is worked out once per object and kept until SetItemIdList or DropObject resets it.
  // For a name ending in ".zip" the name alone decides.
  if (fHasSubFolders == hsfUnknown) {
    if (ObjectName().endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
      fHasSubFolders = fFileSystemOnly ? hsfNo : hsfYes;
    else if (fFileSystemOnly)
      fHasSubFolders =
          GetAttributes(SFGAO_HASSUBFOLDER) != 0 && GetAttributes(SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR) != 0
              ? hsfYes
              : hsfNo;
    else
      fHasSubFolders = GetAttributes(SFGAO_HASSUBFOLDER) != 0 ? hsfYes : hsfNo;
  }
  return fHasSubFolders == hsfYes;
}

bool TNavlora::IsDrive() const
{
  const QString lPath = FullPath();
  if (lPath.isEmpty())
    return false;
  for (const TMountEntry& lDrive : ListDrives())
    if (lDrive.MountPoint == lPath)
      return true;
  return false;
}

bool TNavlora::CanRename() const
{
  if (fItemIdList && !AbsoluteItemIdList()->IsInvalid())
    return GetAttributes(SFGAO_CANRENAME) != 0;
  if (!HasMultiObjects())
    throw EInvalidOperation(
        QStringLiteral("No valid shell objects is currently assigned in this instance of TNavlora"));
  // Of several objects only the first is asked.
  return fMultiObjects->GetItem(0)->HasAttributes(SFGAO_CANRENAME);
}

// ---- Icons ---------------------------------------------------------------------------------

QString TNavlora::IconName() const
{
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  if (!lAbsolute || lAbsolute->IsInvalid())
    return QString();
  if (IsComputer(lAbsolute))
    return QStringLiteral("computer");
  // The special folders are tested before IsFolder, which would give them the plain folder icon.
  if (lAbsolute->IsSpecialFolder(SF_BITBUCKET))
    return QStringLiteral("user-trash");
  if (lAbsolute->IsSpecialFolder(SF_PROFILE))
    return QStringLiteral("user-home");
  if (lAbsolute->IsFolder())
    return QStringLiteral("folder");
  static const QMimeDatabase sDatabase;
  // MatchExtension goes by the name alone, so files are not opened for their icon.
  return sDatabase.mimeTypeForFile(lAbsolute->Path(), QMimeDatabase::MatchExtension).iconName();
}

QString TNavlora::SelectedIconName() const
{
  const QString lName = IconName();
  return lName == QStringLiteral("folder") ? QStringLiteral("folder-open") : lName;
}

int TNavlora::GetOverlayIndex() const
{
  if (!fItemIdList || AbsoluteItemIdList()->IsInvalid())
    return -1;
  return IsLink() ? 1 : -1;
}

// Returns 0 or the system error code; other exceptions pass through. NewName then holds the name
// the object really has, which after a failure is the old one.
uint32_t TNavlora::RenameObject(QString& NewName)
{
  const Ref<IItemIdList> lAbsolute = AbsoluteItemIdList();
  if (!fItemIdList || !lAbsolute || lAbsolute->IsInvalid())
    return ERROR_FILE_NOT_FOUND;
  // Renaming works on a separately parsed list, and the current object is replaced only after
  // success.
  const Ref<IItemIdList> lRenamed = TQivItemIdList::Parse(lAbsolute->Path());
  uint32_t lResult = 0;
  try {
    lRenamed->Rename(NewName, 0, true);
    SetItemIdList(lRenamed->GetLastPart());
  } catch (const EOSError& lError) {
    lResult = lError.ErrorCode;
  }
  NewName = ObjectName();
  return lResult;
}

QObject* TNavlora::Sender() const
{
  return fOwner ? fOwner : const_cast<TNavlora*>(this);
}

// ---- Commands ----------------------------------------------------------------------------

Ref<IItemIdListCollection> TNavlora::CommandItems()
{
  if (HasMultiObjects()) {
    const Ref<TItemIdListCollection> lResult = Make<TItemIdListCollection>(fFolderIdList);
    for (const Ref<IItemIdList>& lItem : fMultiObjects->Items())
      lResult->Add(lItem->IsAbsolute() || !fFolderIdList ? lItem : fFolderIdList->Concat(lItem));
    return lResult;
  }
  const Ref<TItemIdListCollection> lResult = Make<TItemIdListCollection>(fFolderIdList);
  if (fItemIdList)
    lResult->Add(AbsoluteItemIdList());
  return lResult;
}

Ref<IContextMenu> TNavlora::GetUIObject()
{
  // The desktop folder is valid even without an object, hence the second test: this menu needs at
  // least one item.
  if (!CheckIfValid(false) || (!fItemIdList && !HasMultiObjects()))
    throw EInvalidOperation(
        QStringLiteral("No valid shell objects is currently assigned in this instance of TNavlora"));
  return Make<TQivShellContextMenu>(CommandItems(), fFolderIdList);
}

Ref<IContextMenu> TNavlora::GetBackgroundMenu()
{
  if (!CheckIfValid(true))
    throw EInvalidOperation(QStringLiteral("No valid folder is currently assigned"));
  // The empty collection is what makes this the menu of the folder's background.
  return Make<TQivShellContextMenu>(Make<TItemIdListCollection>(fFolderIdList), fFolderIdList);
}

// Both events run in turn. OnBeforeCommand is called even after OnBeforeShellCommand refused,
// finds that in fCancel and may change it, so its decision is the last.
bool TNavlora::BeforeInvokeCommand(TBeforeCommandEventArgs& pEventArgs) const
{
  QObject* lSender = Sender();
  if (OnBeforeShellCommand) {
    bool lAllowExecute = true;
    OnBeforeShellCommand(lSender, pEventArgs.fCommand.ToCommand(), pEventArgs.fItems, lAllowExecute);
    pEventArgs.fCancel = !lAllowExecute;
  }
  if (OnBeforeCommand)
    OnBeforeCommand(lSender, pEventArgs);
  return !pEventArgs.fCancel;
}

bool TNavlora::DoBeforeShellCommand(const QString& pCommand, const TBeforeCommandFunc& pBeforeCommand,
                                    TCommandSource pSource)
{
  if (OnContextMenuSelect) {
    bool lExecute = true;
    OnContextMenuSelect(pCommand, lExecute);
    if (!lExecute)
      return false;
  }
  // A function given by the caller takes the place of BeforeInvokeCommand, so the two events
  // raised there are not raised from here.
  const TBeforeCommandFunc lFunction =
      pBeforeCommand ? pBeforeCommand : [this](TBeforeCommandEventArgs& pArgs) { return BeforeInvokeCommand(pArgs); };
  if (!HasMultiObjects())
    return TShellControlHelper::DoBeforeShellCommand(lFunction, TShellCommand(pCommand), AbsoluteItemIdList(), pSource);
  return TShellControlHelper::DoBeforeShellCommand(lFunction, TShellCommand(pCommand), fMultiObjects, pSource);
}

// Empties the multiple objects on every way out of a command, exceptions included. The test is
// needed because a handler may have changed the folder and so released the collection.
TNavlora::TMultiObjectsReset::~TMultiObjectsReset()
{
  if (Browser->fMultiObjects)
    Browser->fMultiObjects->Clear();
}

bool TNavlora::InvokeContextMenuCommand(const TShellCommand& pCommand)
{
  const QString lVerb = pCommand.ToCommand().isEmpty() ? QStringLiteral("default") : pCommand.ToCommand();
  // Declared before the first check, so a refused command clears the multiple objects too.
  const TMultiObjectsReset lClear{this};
  // A single object that may not be deleted is refused before any handler is asked; with no object
  // GetAttributes gives 0, which refuses as well.
  if (lVerb.compare(QStringLiteral("DELETE"), Qt::CaseInsensitive) == 0 && !HasMultiObjects() &&
      GetAttributes(SFGAO_CANDELETE) == 0)
    return false;
  if (!DoBeforeShellCommand(lVerb, {}, TCommandSource::Call))
    return false;
  if (lVerb.compare(QStringLiteral("rename"), Qt::CaseInsensitive) == 0) {
    if (!OnRename)
      return false;
    OnRename(this);
    return true;
  }
  Ref<IContextMenu> lMenu;
  try {
    lMenu = GetUIObject();
  } catch (const EInvalidOperation&) {
    return false;
  }
  return lMenu->InvokeCommand(lVerb);
}

// Runs a verb chosen from a menu. An empty result means that it was refused or had no valid
// target; the verb itself means that it was passed on, not that it succeeded.
QString TNavlora::RunMenuCommand(const QString& pVerb, const TBeforeCommandFunc& pBeforeCommand)
{
  const TMultiObjectsReset lClear{this};
  if (!DoBeforeShellCommand(pVerb, pBeforeCommand, TCommandSource::ContextMenu))
    return QString();
  if (fReadOnly)
    for (const char* lRefused : {"delete", "cut", "paste", cDeleteNoUndoVerb})
      if (pVerb.compare(QLatin1String(lRefused), Qt::CaseInsensitive) == 0)
        return QString();
  if (pVerb.compare(QStringLiteral("rename"), Qt::CaseInsensitive) == 0 && OnRename) {
    OnRename(this);
    return pVerb;
  }
  Ref<IContextMenu> lMenu;
  try {
    // Without any object the verb goes to the folder's background menu, unlike
    // InvokeContextMenuCommand, which then answers false.
    lMenu = fItemIdList || HasMultiObjects() ? GetUIObject() : GetBackgroundMenu();
  } catch (const EInvalidOperation&) {
    return QString();
  }
  lMenu->InvokeCommand(pVerb);
  return pVerb;
}
