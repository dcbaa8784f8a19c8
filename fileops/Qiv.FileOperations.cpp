/*
 * Works out where the items of a file operation go, expands selected folders into the items to
 * transfer, and checks that source and target folders are still the ones meant. ExpandFolders
 * gives the items, and CombinePath places each below the destination by the level of the settings'
 * source. CheckListedParent (source) and CheckTargetFolder (target) first try the cheap test in
 * TWalkedFolder::OpenNamedAsItIs, fall back on WalkDownTo, and hold the folder found for the next
 * item. TOperationTargets, TOperationFolders and TFolderDescriptors are shared between threads
 * behind a mutex each; TWalkedFolder has no lock. Failures recorded by AddToResults are what
 * ExitCodeOf reads.
 */
#include "fileops/Qiv.FileOperations.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "enumerators/Qiv.Net.URL.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// ---- TOperationWorkItemSettings ---------------------------------------------------------------

bool TOperationTargets::Take(const QString& pPath)
{
  // The test and the insertion share one lock. With a separate IsTaken before an insertion, two
  // work items could both find the path free and write to the same target.
  std::lock_guard lGuard(fLock);
  if (fPaths.contains(pPath))
    return false;
  fPaths.insert(pPath);
  return true;
}

void TOperationTargets::Release(const QString& pPath)
{
  std::lock_guard lGuard(fLock);
  fPaths.remove(pPath);
}

bool TOperationTargets::IsTaken(const QString& pPath) const
{
  // The answer holds only while the lock does, so another item may take the path right after.
  // Claiming a path needs Take.
  std::lock_guard lGuard(fLock);
  return fPaths.contains(pPath);
}

bool TOperationFolders::Contains(const QString& pFolder) const
{
  std::lock_guard lGuard(fLock);
  return fFolders.contains(pFolder);
}

void TOperationFolders::Add(const QString& pFolder)
{
  std::lock_guard lGuard(fLock);
  fFolders.insert(pFolder);
}

// The shared members are replaced by new objects, not emptied: copies of these settings made
// earlier keep the old targets, linked names and folder tables, and this one no longer shares
// them. The options return to NoOperation.
void TOperationWorkItemSettings::Clear()
{
  *this = TOperationWorkItemSettings();
}

Ref<IHierarchicalObject> TOperationWorkItemSettings::GetSource() const
{
  return Sources.isEmpty() ? nullptr : Sources.first();
}

void TOperationWorkItemSettings::SetSource(const Ref<IHierarchicalObject>& pObject)
{
  // A nil object gives a list of one nil entry, so the list is not empty although GetSource
  // returns nil.
  Sources = THierarchicalObjects{pObject};
}

// ---- Target paths -----------------------------------------------------------------------------

namespace {

// The parts of pPath; a folder's path written with its trailing delimiter ("/srv/d/", as a
// path list names a folder) has no empty last part, so its name is its last part.
QStringList PathParts(const QString& pPath)
{
  QStringList lParts = TPath::SplitPathToFolders(pPath);
  if (lParts.size() > 1 && lParts.last().isEmpty())
    lParts.removeLast();
  return lParts;
}

} // namespace

QString TFileOperation::GetPathTail(const QString& pPath, int pLevel, const QString& pDelimiter)
{
  if (pPath.isEmpty())
    return QString();
  const QStringList lParts = PathParts(pPath);
  const int lCount = int(lParts.size());
  // For "/srv/a/b.txt" the parts are srv, a and b.txt: level -1 becomes 2 and gives "b.txt", level
  // 1 gives "a/b.txt".
  int lLevel = pLevel < 0 ? lCount - 1 : pLevel;
  // This is the counterpart of the decrement in GetPreserveDirLevel; the two must change together,
  // or the kept part of a UNC path shifts by one.
  if (pLevel > 0 && TQivPathList::IsUNCPath(pPath))
    ++lLevel;
  // A level beyond the depth falls back to the last part: level 9 on three parts becomes 2. The
  // outer max keeps the index from going negative when there are no parts.
  lLevel = std::max(0, std::min(lLevel, lCount - 1));
  QString lTail;
  for (int i = lLevel; i < lCount; ++i) {
    if (lParts.at(i).isEmpty())
      continue;
    // A part that already ends with the delimiter gets no second one.
    if (!lTail.isEmpty() && !lTail.endsWith(pDelimiter, Qt::CaseInsensitive))
      lTail += pDelimiter;
    lTail += lParts.at(i);
  }
  return lTail;
}

QString TFileOperation::CombinePath(const QString& pSourcePath, const QString& pDestinationFolderPath,
                                    int pPreserveSourceDirLevel)
{
  // The delimiter comes from the destination, so the kept source parts are joined in the style of
  // the place they are written to.
  const QString lDelimiter = TPath::GetPathDelimiter(pDestinationFolderPath);
  const QString lTail = GetPathTail(pSourcePath, pPreserveSourceDirLevel, lDelimiter);
  // Tested before anything is joined, since a name inside an archive must not carry the archive's
  // own path.
  if (TFile::HasExtension(pDestinationFolderPath, QStringLiteral(".zip")))
    return lTail;
  QString lFull = pDestinationFolderPath;
  if (!lFull.endsWith(lDelimiter))
    lFull += lDelimiter;
  lFull += lTail;
  if (!TURL::IsURL(pDestinationFolderPath))
    return lFull;
  // The destination and the tail are encoded together, after joining, so the whole target passes
  // through EncodePath once.
  QString lEncoded = TURL::EncodePath(lFull);
  while (lEncoded.startsWith(lDelimiter))
    lEncoded.remove(0, lDelimiter.size());
  return lEncoded;
}

int TFileOperation::GetPreserveDirLevel(const Ref<IHierarchicalObject>& pObject, int pLevel)
{
  if (pLevel != -1 || !pObject)
    return pLevel;
  // The parts above the object's own name; a UNC path's server is counted by GetPathTail.
  const QString lPath = pObject->GetFullPath();
  // The name itself is not counted: "/srv/a" has two parts and gives level 1, which is the index
  // of "a".
  int lLevel = int(PathParts(lPath).size()) - 1;
  if (TQivPathList::IsUNCPath(lPath))
    --lLevel;
  return std::max(lLevel, 0);
}

QString TFileOperation::CombinePath(const Ref<IHierarchicalObject>& pSource,
                                    const TOperationWorkItemSettings& pSettings)
{
  // The level is taken from the selected source, not from the item being placed. With "/srv/a"
  // selected, level -1 becomes 1, so the item "/srv/a/x/b.txt" keeps "a/x/b.txt" and lands at
  // "/mnt/t/a/x/b.txt" for the destination "/mnt/t". Taken from the item, the level would be 3 and
  // the folders would be lost.
  const int lLevel = GetPreserveDirLevel(pSettings.GetSource(), pSettings.FileOperationOptions.PreserveDirLevel);
  return CombinePath(pSource->GetFullPath(), pSettings.FileOperationOptions.Destination, lLevel);
}

// ---- Objects for paths ------------------------------------------------------------------------

Ref<IHierarchicalObject> TFileOperation::CreateObjectForPath(const QString& pPath, const Ref<IHierarchicalRoot>& pRoot,
                                                             bool pIsFolder)
{
  const QString lPath = TURL::StripCredentials(pPath);
  Ref<IHierarchicalObject> lResult;
  if (pIsFolder && pRoot) {
    const QString lRootPath = pRoot->GetPath();
    // The tree is asked only for the root's folder itself or a folder below it; other paths go
    // straight to the stand-alone object.
    if (TPath::Equals(lPath, lRootPath, true) || TPath::IsSubPathOf(lRootPath, lPath)) {
      try {
        lResult = pRoot->GetElementByPath(lPath, false, THierarchicalObjectTypes{htFolder}, nullptr);
      } catch (const ENotImplemented&) {
        // A root that does not offer the lookup is treated like one that does not hold the folder,
        // and the stand-alone object below serves instead.
        lResult = nullptr;
      }
    }
  }
  if (lResult)
    return lResult;
  const Ref<THierarchicalBaseDummy> lDummy = Make<THierarchicalBaseDummy>(lPath, QString(), pRoot);
  if (pRoot) {
    lDummy->SetValue(RootVolumeNameColumn, pRoot->GetFormattedString(RootVolumeNameColumn));
    lDummy->SetValue(Own(vt_ProtocolPrefix), pRoot->GetFormattedString(Own(vt_ProtocolPrefix)));
  }
  if (pIsFolder) {
    TAttributes lAttributes = lDummy->GetAttributes();
    // The marker for unknown attributes is replaced by 0 first; combined with the directory flag
    // its own bits would be read as real attributes.
    if (lAttributes == AttributesUnknown)
      lAttributes = 0;
    lDummy->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(int32_t(lAttributes | FILE_ATTRIBUTE_DIRECTORY)));
  }
  return lDummy;
}

Ref<IHierarchicalObject> TFileOperation::CreateFileSystemObject(const QString& pPath,
                                                                const Ref<IHierarchicalRoot>& pRoot)
{
  // Passing false for the folder flag skips the tree lookup, so the prefix set below goes onto a
  // new object and cannot change an element of the scanned tree.
  const Ref<IHierarchicalObject> lResult = CreateObjectForPath(pPath, pRoot, false);
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lResult))
    lSetter->SetValue(Own(vt_ProtocolPrefix), QStringLiteral("file:"));
  return lResult;
}

Ref<IHierarchicalObject> TFileOperation::CreateParentFolderObject(const QString& pPath,
                                                                  const Ref<IHierarchicalRoot>& pRoot)
{
  return CreateObjectForPath(TPath::GetParentFolder(pPath), pRoot, true);
}

// ---- Expansion --------------------------------------------------------------------------------

QString TFileOperation::ListedFileIsAFolderText(const QString& pPath)
{
  return Format(ResStr("\"%s\" was a file when it was listed and is a folder now; it is left as it is."), {pPath});
}

namespace {

// "/srv/d//" becomes "/srv/d", while "/" stays as it is. The walks compare folders as strings and
// cut the name off at the last slash, so both sides must be in this form.
QString WithoutTrailingSlashes(QString pPath)
{
  while (pPath.size() > 1 && pPath.endsWith(u'/'))
    pPath.chop(1);
  return pPath;
}

// Walks from the folder pTop (opened as named) down to pFolder, at or below it, a name at a
// time, following a link only where pMayFollow(depth) allows, and checks that the path
// pFolder still leads to the folder walked to. Empty with pParent open (or closed when
// there is nothing to walk: pFolder not below pTop, pTop or a folder on the way gone or not
// to be entered, which the caller's own handling meets); otherwise the folder that a link
// or another item has replaced, pParent closed.
template <class TMayFollow>
QString WalkDownTo(const QString& pTop, const QString& pFolder, const TMayFollow& pMayFollow, TDescriptor& pParent)
{
  pParent.Reset();
  // The delimiter at the end keeps "/srv/data" from counting as lying below "/srv/d". For "/" none
  // is added, since "//" would match no ordinary path.
  const QString lPrefix = pTop == QStringLiteral("/") ? pTop : pTop + u'/';
  if (!pTop.startsWith(u'/') || (pFolder != pTop && !pFolder.startsWith(lPrefix)))
    return QString();
  const QByteArray lRelative =
      pFolder.size() > lPrefix.size() ? EncodeFileName(pFolder.mid(lPrefix.size())) : QByteArray();
  // The top is opened without O_NOFOLLOW, so a root or destination that is itself a link is
  // accepted; only the names below it are subject to pMayFollow. O_PATH needs no read permission
  // on the folder and is enough for walking from it and identifying it.
  const TDescriptor lTop(::open(EncodeFileName(pTop).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (lTop.Get() < 0)
    return QString();
  int lStopped = 0;
  pParent.Reset(OpenFolderBelow(lTop.Get(), lRelative, pMayFollow, &lStopped));
  // Saved at once, because later calls may overwrite errno.
  const int lError = errno;
  if (pParent.Get() < 0) {
    // ELOOP and ENOTDIR tell of a link or a non-folder on the way. Other errors, such as ENOENT
    // for a folder that is gone, count as nothing to walk and are left to the caller.
    if (lError != ELOOP && lError != ENOTDIR)
      return QString();
    // lStopped is the index of the name the walk stopped at: for "a/b/c" below "/srv" and lStopped
    // 1, the folder reported is "/srv/a/b".
    return lPrefix + DecodeFileName(lRelative.split('/').mid(0, lStopped + 1).join('/'));
  }
  // The path is what the operation acts on next: it must still lead to the folder walked.
  // A path longer than the system takes in one call is acted on through the descriptor.
  struct stat lWalked, lNamed;
  if (::fstat(pParent.Get(), &lWalked) == 0) {
    if (::stat(EncodeFileName(pFolder).constData(), &lNamed) != 0 && errno == ENAMETOOLONG)
      return QString();
    if (lWalked.st_dev == lNamed.st_dev && lWalked.st_ino == lNamed.st_ino)
      return QString();
  }
  pParent.Reset();
  return pFolder;
}

} // namespace

// Notes for each folder above the item whether the tree holds it as a link, then lets WalkDownTo
// follow links only there. A return of 0 alone does not tell that pParent is open.
uint32_t TFileOperation::OpenListedParent(const Ref<IHierarchicalObject>& pItem, TDescriptor& pParent,
                                          QString& pMessage)
{
  pParent.Reset();
  const Ref<IHierarchicalRoot> lRoot = pItem ? pItem->GetRoot() : nullptr;
  if (!lRoot || !IsFileSystemRoot(lRoot))
    return 0;
  const QString lTop = WithoutTrailingSlashes(lRoot->GetPath());
  const QString lPath = WithoutTrailingSlashes(pItem->GetFullPath());
  const qsizetype lLastSlash = lPath.lastIndexOf(u'/');
  // The root's own folder has no listed parent inside the root, so there is nothing to check.
  if (lLastSlash < 0 || lPath == lTop)
    return 0;
  // An item directly below "/" would otherwise get an empty folder name.
  const QString lFolder = lLastSlash == 0 ? QStringLiteral("/") : lPath.left(lLastSlash);
  // Where the tree knows the item's folders, a link on the way was followed by the listing
  // only if the tree holds that folder as a link; otherwise only when links are followed.
  QList<bool> lListedAsLink;
  bool lTreeKnown = false;
  if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem)) {
    // The walk goes from the item upwards; prepending turns the order round, so the list runs from
    // the topmost folder down, as the walk by depth needs it.
    for (Ref<IHierarchicalElement> lParent = lElement->GetParent(); lParent; lParent = lParent->GetParent())
      lListedAsLink.prepend(IsLink(lParent));
    lTreeKnown = true;
  }
  // The tree's top folder is the root's own; the names below it follow.
  const qsizetype lNames = lFolder.size() > lTop.size() ? lFolder.mid(lTop.size()).count(u'/') : 0;
  const qsizetype lSkip = lListedAsLink.size() - lNames;
  // If the tree gives fewer folders than the path has names, the two cannot be matched, and the
  // option for following links decides instead.
  lTreeKnown = lTreeKnown && lSkip >= 0;
  const bool lFollowAll =
      !lTreeKnown && TModelSettings::Current()->HierarchicalEnumeratorOptions.Contains(heoFollowLinks);
  const auto lMayFollow = [&](int pDepth) {
    return lTreeKnown ? lSkip + pDepth < lListedAsLink.size() && lListedAsLink.at(lSkip + pDepth) : lFollowAll;
  };
  const QString lChanged = WalkDownTo(lTop, lFolder, lMayFollow, pParent);
  if (lChanged.isEmpty())
    return 0;
  pMessage = Format(ResStr("\"%s\" was a folder when it was listed and has been replaced since (a symbolic link "
                           "or another item is there now); nothing is done through it."),
                    {lChanged});
  return ERROR_CANT_ACCESS_FILE;
}

namespace {

// Whether the system names the folder open at pFolder by pPath (encoded): one byte more
// read than the path has would mean a longer name.
bool FolderNamedAs(int pFolder, const QByteArray& pPath)
{
  // The text of this link is the name the kernel has for the open folder now: it changes when the
  // folder or one above it is renamed, and gets " (deleted)" appended when the folder is removed.
  const QByteArray lLink = "/proc/self/fd/" + QByteArray::number(pFolder);
  QByteArray lNamed(pPath.size() + 1, Qt::Uninitialized);
  const ssize_t lLength = ::readlink(lLink.constData(), lNamed.data(), size_t(lNamed.size()));
  // A failed readlink gives -1, which equals no size, so the result is false and memcmp is not
  // reached with a negative length. The bytes are compared by length because readlink adds no
  // terminating zero.
  return lLength == pPath.size() && std::memcmp(lNamed.constData(), pPath.constData(), size_t(lLength)) == 0;
}

} // namespace

std::shared_ptr<const TDescriptor> TFolderDescriptors::Find(const QString& pFolder) const
{
  std::lock_guard lGuard(fLock);
  // A folder not in the table gives a null pointer. The returned pointer shares ownership, so the
  // descriptor stays open for its user even if Add drops the entry meanwhile.
  return fFolders.value(pFolder);
}

void TFolderDescriptors::Add(const QString& pFolder, const std::shared_ptr<const TDescriptor>& pDescriptor)
{
  std::lock_guard lGuard(fLock);
  // A known folder gets the newer descriptor but keeps its place in fOrder. A second entry there
  // would let the first one, on reaching the front, remove a folder that is still meant to be
  // kept.
  if (fFolders.contains(pFolder)) {
    fFolders.insert(pFolder, pDescriptor);
    return;
  }
  fFolders.insert(pFolder, pDescriptor);
  fOrder.push_back(pFolder);
  // The entry with number 257 pushes out the one added first. Being found does not renew a
  // folder's place.
  if (fOrder.size() > cMost) {
    fFolders.remove(fOrder.front());
    fOrder.pop_front();
  }
}

bool TFileOperation::TWalkedFolder::StillAt(const QString& pFolder) const
{
  return Descriptor() >= 0 && pFolder == fFolder && FolderNamedAs(Descriptor(), fEncoded);
}

int TFileOperation::TWalkedFolder::HeldFor(const QString& pFolder) const
{
  return Descriptor() >= 0 && WithoutTrailingSlashes(pFolder) == fFolder ? Descriptor() : -1;
}

// Takes the descriptor over, leaving pDescriptor without it. The folder is not given to the shared
// table. If it was reached through a link, the kernel's name differs from pFolder, so StillAt
// stays false and the next item walks again, while HeldFor still returns the descriptor.
void TFileOperation::TWalkedFolder::Hold(const QString& pFolder, TDescriptor& pDescriptor)
{
  fFolder = pFolder;
  fEncoded = EncodeFileName(pFolder);
  fDescriptor = std::make_shared<const TDescriptor>(pDescriptor.Release());
}

bool TFileOperation::TWalkedFolder::OpenNamedAsItIs(const QString& pFolder)
{
  if (StillAt(pFolder))
    return true;
  const QByteArray lEncoded = EncodeFileName(pFolder);
  // Another thread of the operation may have opened it; it is checked here as it is now.
  std::shared_ptr<const TDescriptor> lFolder = fShared ? fShared->Find(pFolder) : nullptr;
  // A shared descriptor may have been opened before the folder was moved or replaced. One that no
  // longer bears the path is passed over, and Add below puts the fresh one in its place.
  if (!lFolder || !FolderNamedAs(lFolder->Get(), lEncoded)) {
    // This open follows links anywhere on the path. The name check after it finds that out: if
    // "/srv/a" is a link to "/data/a", the kernel names the folder "/data/a" and the result is
    // false.
    lFolder = std::make_shared<const TDescriptor>(::open(lEncoded.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (lFolder->Get() < 0 || !FolderNamedAs(lFolder->Get(), lEncoded))
      return false;
    if (fShared)
      fShared->Add(pFolder, lFolder);
  }
  // The members change only on success; after a false return the folder held before is still the
  // one held.
  fFolder = pFolder;
  fEncoded = lEncoded;
  fDescriptor = std::move(lFolder);
  return true;
}

uint32_t TFileOperation::CheckListedParent(const Ref<IHierarchicalObject>& pItem, TWalkedFolder& pWalked,
                                           QString& pMessage)
{
  const QString lPath = pItem ? WithoutTrailingSlashes(pItem->GetFullPath()) : QString();
  const qsizetype lLastSlash = lPath.lastIndexOf(u'/');
  // The folder stays empty for an item directly below "/" or a path without a slash; such an item
  // goes through OpenListedParent each time and nothing is held for it.
  const QString lFolder = lLastSlash <= 0 ? QString() : lPath.left(lLastSlash);
  if (!lFolder.isEmpty() && pWalked.OpenNamedAsItIs(lFolder))
    return 0;
  TDescriptor lParent;
  if (const uint32_t lCode = OpenListedParent(pItem, lParent, pMessage))
    return lCode;
  // A walk that found nothing to open passes a closed descriptor on. That replaces the folder held
  // before, so HeldFor cannot offer a folder of an earlier item for this one.
  if (!lFolder.isEmpty())
    pWalked.Hold(lFolder, lParent);
  return 0;
}

uint32_t TFileOperation::CheckTargetFolder(const QString& pDestination, const QString& pFolder, QString& pMessage,
                                           TWalkedFolder* pWalked)
{
  const QString lFolderPath = WithoutTrailingSlashes(pFolder);
  if (pWalked && pWalked->OpenNamedAsItIs(lFolderPath))
    return 0;
  TDescriptor lFolder;
  // No link is followed below the destination, whatever the options say. The destination itself
  // may be one, as WalkDownTo opens its top as named.
  const QString lChanged = WalkDownTo(
      WithoutTrailingSlashes(pDestination), lFolderPath, [](int) { return false; }, lFolder);
  if (lChanged.isEmpty()) {
    if (pWalked)
      pWalked->Hold(lFolderPath, lFolder);
    return 0;
  }
  pMessage = Format(ResStr("\"%s\" is no folder of the target (a symbolic link or another item is there); nothing "
                           "is written through it."),
                    {lChanged});
  return ERROR_CANT_ACCESS_FILE;
}

bool TFileOperation::IsLink(const Ref<IHierarchicalBase>& pItem)
{
  const TAttributes lAttributes = pItem->GetAttributes();
  // Unknown attributes count as no link; the marker is ruled out before its bits are tested as
  // flags.
  return lAttributes != AttributesUnknown && (lAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool TFileOperation::IsFileSystemRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    return false;
  const QString lPrefix = pRoot->GetFormattedString(Own(vt_ProtocolPrefix));
  for (const char* lKind : {"file:", "webdav:", "vdisk:"})
    if (lPrefix.compare(QLatin1String(lKind), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void TFileOperation::CollectFiles(const Ref<IHierarchicalObject>& pFolder,
                                  const Ref<IHierarchicalEnumerator>& pEnumerator, THierarchicalObjects& pResult)
{
  // A folder without an enumerator adds nothing, not even itself, unlike an empty folder, whose
  // enumerator exists but yields no item.
  if (!pEnumerator)
    return;
  // This call already moves to the first item, which is why the loop below tests Next at its end;
  // testing it at the start would skip that item.
  if (!pEnumerator->Next()) {
    pResult.append(pFolder); // an empty folder is made again at the target
    return;
  }
  const Ref<IHierarchicalRoot> lRoot = pFolder->GetRoot();
  do {
    // The enumerator itself stands for its current item and changes with Next, so each item is
    // copied before moving on. Appending the enumerator would leave entries that all show the same
    // item.
    const Ref<IHierarchicalObject> lCopy = Make<THierarchicalObject>(Ref<IHierarchicalBase>(pEnumerator), lRoot);
    // A link is transferred as itself: whatever it points at is no part of the source.
    if (pEnumerator->IsFolder() && !IsLink(pEnumerator))
      CollectFiles(lCopy, pEnumerator->GetChildHierarchicalEnumerator(), pResult);
    else
      pResult.append(lCopy);
  } while (pEnumerator->Next());
}

THierarchicalObjects TFileOperation::ExpandFolders(const Ref<IHierarchicalObject>& pHierarchicalObject,
                                                   const Ref<IQivProgressControl>& pProgress)
{
  THierarchicalObjects lResult;
  if (pHierarchicalObject->IsFolder() && !IsLink(pHierarchicalObject)) {
    if (const Ref<IHierarchicalRoot> lRoot = pHierarchicalObject->GetRoot())
      CollectFiles(pHierarchicalObject,
                   lRoot->CreateEnumerator(THierarchicalEnumeratorFlags{heoNoCaching},
                                           Ref<IHierarchicalBase>(pHierarchicalObject)),
                   lResult);
  } else {
    lResult.append(pHierarchicalObject);
  }
  // The maximum grows by one less than the count: three items add 2, a single one adds nothing,
  // and none takes 1 away.
  if (pProgress)
    pProgress->SetMax(pProgress->GetMax() + int32_t(lResult.size()) - 1);
  return lResult;
}

void TFileOperation::CollectTreeElements(const Ref<IHierarchicalElement>& pElement, THierarchicalObjects& pResult,
                                         bool pCollectFileNodes, bool pCollectFolders,
                                         const Ref<IQivProgressControl>& pProgress)
{
  // Only the outermost call has a progress to step, since the recursion passes none. The step of 0
  // reports without advancing.
  if (pProgress)
    pProgress->StepIt(0, QString(), QString());
  if (pCollectFolders)
    pResult.append(pElement);
  auto lChildren = [&](THierarchicalObjectTypes pTypes) {
    const TRecursionLevel lFilter =
        TRecursionLevel::Create(Own(vt_DirLevel), double(std::numeric_limits<int32_t>::max()), false, pTypes, nullptr);
    // Either the future or its value may be nil; the loops below treat both as no children of that
    // type.
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = pElement->GetEnumeratorFiltered(lFilter);
    return lFuture ? lFuture->GetValue() : nullptr;
  };
  if (const Ref<IHierarchicalElementEnumerator> lFiles = lChildren({htFile}))
    while (lFiles->MoveNext())
      pResult.append(lFiles->GetCurrent());
  bool lHasFolder = false;
  if (const Ref<IHierarchicalElementEnumerator> lFolders = lChildren({htFolder}))
    while (lFolders->MoveNext()) {
      // Set for a linked sub-folder too: a folder that holds only a link is not empty, so the
      // check on disk is not needed.
      lHasFolder = true;
      const Ref<IHierarchicalElement> lFolder = lFolders->GetCurrent();
      if (IsLink(lFolder))
        pResult.append(lFolder);
      else
        CollectTreeElements(lFolder, pResult, pCollectFileNodes, pCollectFolders, nullptr);
    }
  // A folder with a sub-folder cannot be empty, and with pCollectFolders it is in the result
  // already, where a second entry would transfer it twice. In the remaining case the disk is
  // asked, because having no sub-folder in the tree does not show that the folder has no files.
  if (!lHasFolder && !pCollectFolders) {
    // A leaf folder is made again at the target only when it is empty on disk.
    if (const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot())
      if (const Ref<IHierarchicalEnumerator> lEnumerator =
              lRoot->CreateEnumerator(THierarchicalEnumeratorFlags{heoNoCaching}, Ref<IHierarchicalBase>(pElement)))
        if (!lEnumerator->Next())
          pResult.append(pElement);
  }
  if (pCollectFileNodes)
    if (const Ref<IHierarchicalElementEnumerator> lNodes = lChildren({htFileCollection}))
      while (lNodes->MoveNext())
        CollectTreeElements(lNodes->GetCurrent(), pResult, pCollectFileNodes, pCollectFolders, nullptr);
}

THierarchicalObjects TFileOperation::ExpandFolders(const Ref<IHierarchicalElement>& pHierarchicalElement,
                                                   const Ref<IQivProgressControl>& pProgress, bool pCollectFileNodes,
                                                   bool pCollectFolders)
{
  THierarchicalObjects lResult;
  if (pHierarchicalElement->IsFolder() && !IsLink(pHierarchicalElement))
    CollectTreeElements(pHierarchicalElement, lResult, pCollectFileNodes, pCollectFolders, pProgress);
  else
    lResult.append(pHierarchicalElement);
  // The full count is added here, so three items raise the maximum by 3, where the overload for
  // plain objects raises it by 2.
  if (pProgress)
    pProgress->SetMax(pProgress->GetMax() + int32_t(lResult.size()));
  return lResult;
}

QString TFileOperation::AbortedText()
{
  return ResStr("Operation aborted by user.");
}

QString TFileOperation::ClipboardRefusalText()
{
  // The code stands in brackets at the start of the text, the form from which ExitCodeOf can read
  // it when no separate error code is set.
  return QStringLiteral(" (") + QString::number(ERROR_NOT_SUPPORTED) + QStringLiteral(") ") +
         ResStr("Operation is not supported.");
}

void TFileOperation::AddToResults(const TFileOperationLogging& pLogging, const Ref<IHierarchicalObject>& pObject,
                                  bool pSucceeded, const QString& pMessage, uint32_t pErrorCode)
{
  // On success pMessage and pErrorCode are ignored, and without a list to add to nothing is
  // recorded.
  if (pSucceeded) {
    if (pLogging.AffectedElements)
      pLogging.AffectedElements->Add(pObject);
    return;
  }
  if (!pLogging.Errors)
    return;
  // The error text and code go onto a copy, so the caller's object, which may be an element of the
  // scanned tree, does not carry them afterwards.
  const Ref<THierarchicalObject> lCopy = Make<THierarchicalObject>(Ref<IHierarchicalBase>(pObject), pObject->GetRoot());
  lCopy->SetFullPath(pObject->GetFullPath());
  lCopy->SetValue(Own(vt_Error), pMessage);
  // Without a code the value is left unset, and ExitCodeOf then looks at the start of the message.
  if (pErrorCode != 0)
    lCopy->SetValue(Own(vt_ErrorCode), QVariant(qint64(pErrorCode)));
  pLogging.Errors->Add(lCopy);
}

int TFileOperation::ExitCodeOf(const THierarchicalObjects& pFailed, bool pCancelled)
{
  // Cancelling matters only when nothing failed; with failures listed, their codes decide.
  if (pFailed.isEmpty())
    return pCancelled ? 1 : 0;
  // A failure handed in by another engine may carry its code only at the start of its text,
  // as the engine's own texts begin: " (5) Access is denied.".
  static const QRegularExpression cLeadingCode(QStringLiteral("^\\s*\\((\\d{1,9})\\)"));
  for (const Ref<IHierarchicalObject>& lFailed : pFailed) {
    if (!lFailed)
      continue;
    // A code outside 1 to INT32_MAX cannot be returned as a positive int, so the text is tried
    // next.
    if (const int64_t lCode = lFailed->GetPlainValue(Own(vt_ErrorCode)); lCode > 0 && lCode <= INT32_MAX)
      return int(lCode);
    // " (5) Access is denied." gives 5. The pattern takes at most nine digits, so the number fits
    // an int, and a 0 is passed over because it would report success for a failed run. Failures
    // without a code are skipped: if the first has none and the next two carry 5 and 32, the
    // result is 5.
    const QRegularExpressionMatch lMatch = cLeadingCode.match(lFailed->GetFormattedString(Own(vt_Error)));
    if (lMatch.hasMatch())
      if (const int lCode = lMatch.captured(1).toInt(); lCode > 0)
        return lCode;
  }
  return 1;
}

uint32_t TFileOperation::ReplaceFileByHardLink(const QString& pSource, const QString& pKept,
                                               bool pSymbolicLinksOnOtherVolumes,
                                               const Ref<IQivProgressControl>& pProgress,
                                               const Ref<IFileOperationLogFile>& pLog, QString* pMessage,
                                               const TLinkPairIdentity* pCompared)
{
  const uint32_t lResult =
      TDeleteOperations::ReplaceFileByHardLink(pSource, pKept, pSymbolicLinksOnOtherVolumes, pLog, pMessage, pCompared);
  // The step is made whether or not the link could be created, so a failed duplicate does not hold
  // the progress back.
  if (pProgress)
    pProgress->StepIt(1, TPath::ExtractFileName(pSource), QString());
  return lResult;
}
