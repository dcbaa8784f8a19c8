/*
 * Carries out the shell commands that targets share, finds free target names and passes changes on
 * to the roots that hold an item. A command for a selection is either settled as a whole, as for
 * the clipboard, or split into calls of the virtual single-item form, where descendants put their
 * own work. GetUniquePath puts one candidate after another to an operations object's CheckIfValid.
 * A change reported by path is resolved in each root to an element, or else to the folders above
 * it, and then goes through the object form of NotifyViaRoot. The clipboard and the scan roots are
 * resolved from the global container at each call.
 */
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "enumerators/Qiv.Net.URL.h"
#include "fileops/Qiv.FileOperations.Dialogs.h"
#include "model/Korvalin.RootChanges.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "scanning/Qiv.Roots.Base.h"
#include "scanning/Qiv.Roots.List.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QHash>

namespace {

// The folders pRoot holds at the folders above pPath, nearest first: what a look-up of each
// parent folder in turn answers. For a local path in canonical form, whose parent folders
// are its leading parts, one walk of the path finds those below the root folder, so a path
// thousands of folders deep is not walked again for each of them; the few parents about as
// long as the root folder's own path, and any other path or root, are looked up one by one.
QList<Ref<IHierarchicalElement>> FoldersAbove(const Ref<IHierarchicalRoot>& pRoot, const QString& pPath)
{
  QList<Ref<IHierarchicalElement>> lResult;
  const auto lLookUp = [&pRoot, &lResult](const QString& pParent) {
    if (const Ref<IHierarchicalElement> lFolder =
            pRoot->GetElementByPath(pParent, false, THierarchicalObjectTypes{htFolder}, nullptr))
      lResult.append(lFolder);
  };
  const QList<qsizetype> lEnds = TDSMCustomRoots::CanonicalFolderEnds(pPath);
  auto* const lBase = dynamic_cast<TBaseRoot*>(pRoot.get());
  // Keyed by the length of the leading part of pPath that names the folder, the same measure as
  // the values in lEnds, so the loop below can match the two without comparing text.
  QHash<qsizetype, Ref<IHierarchicalElement>> lWalked;
  const bool lWalkedAll =
      !lEnds.isEmpty() && lBase &&
      lBase->VisitFoldersBelowRootFolder(pPath, [&lWalked](const Ref<IHierarchicalElement>& pElement, qsizetype pEnd) {
        lWalked.insert(pEnd, pElement);
      });
  // An unfinished walk may already have filled part of lWalked. That part is dropped and every
  // parent is looked up afresh, so no folder is listed twice.
  if (!lWalkedAll) {
    for (QString lParent = TPath::GetParentFolder(pPath); !lParent.isEmpty(); lParent = TPath::GetParentFolder(lParent))
      lLookUp(lParent);
    return lResult;
  }
  const Ref<IHierarchicalElement> lRootFolder = pRoot->GetRootFolder();
  const qsizetype lNear = lRootFolder ? lRootFolder->GetFullPath().size() : 0;
  for (const qsizetype lEnd : lEnds.mid(1)) {
    // The root folder's path may differ by one character from the leading part of pPath, as with a
    // closing "/". For a root folder path of 6 characters, the ends 5, 6 and 7 are looked up;
    // without a root folder only ends up to 1 are.
    if (lEnd >= lNear - 1 && lEnd <= lNear + 1) {
      lLookUp(pPath.left(lEnd));
    } else if (const Ref<IHierarchicalElement> lFolder = lWalked.value(lEnd);
               lFolder && lFolder->GetHierarchicalObjectType() == htFolder) {
      // A length the walk did not report gives nil and is skipped, as is an element of another
      // type than htFolder. The result can therefore have gaps where the tree holds no folder.
      lResult.append(lFolder);
    }
  }
  return lResult;
}

Ref<IHierarchicalRoot> RootOfArguments(const QVariantList& pArguments)
{
  // A first argument of another type also gives nil, which the constructor accepts as having no
  // root.
  return pArguments.isEmpty() ? nullptr : pArguments.first().value<Ref<IHierarchicalRoot>>();
}

// Whether something is at pPath for pRootOperations.
bool UniquePathTaken(const QString& pPath, const Ref<IRootOperations>& pRootOperations)
{
  return pRootOperations->CheckIfValid(Make<THierarchicalBaseDummy>(pPath, QString(), nullptr));
}

// pPath with pInFix before the extension of its last part.
QString PathWithNameInFix(const QString& pPath, const QString& pInFix)
{
  // The extension is taken from the last part alone, so a dot in a folder name is not mistaken for
  // one: "/a.b/file" becomes "/a.b/file - Copy", and "/a/x.txt" becomes "/a/x - Copy.txt".
  const QString lExtension = TPath::ExtractFileExtension(TPath::ExtractFileName(pPath), TPath::cMaxExtensionLength);
  return pPath.left(pPath.size() - lExtension.size()) + pInFix + lExtension;
}

// The infix applied to the path part of a URL, or to a plain path.
QString UniquePathCandidate(const QString& pPath, const QString& pInFix)
{
  TURL lUrl;
  if (TURL::IsURL(pPath) && TURL::TryParse(pPath, lUrl) && !lUrl.Path.isEmpty()) {
    // Only the path part is changed, so whatever the URL carries behind its path stays behind the
    // new name. A URL that does not parse or has no path is treated as a plain path below.
    lUrl.Path = PathWithNameInFix(lUrl.Path, pInFix);
    return lUrl.AsUrl();
  }
  return PathWithNameInFix(pPath, pInFix);
}

void TellPathObserver(const Ref<IHierarchicalRoot>& pRoot, TNotificationEvent pEvent, const QString& pPath)
{
  if (pPath.isEmpty())
    return;
  if (const Ref<IPathChangeObserver> lObserver = Supports<IPathChangeObserver>(pRoot))
    lObserver->PathChanged(pEvent, pPath, QString());
}

} // namespace

TBaseRootOperations::TBaseRootOperations(const Ref<IHierarchicalRoot>& pRoot)
    : fRoot(pRoot)
{
}

TBaseRootOperations::TBaseRootOperations(const QVariantList& pArguments)
    : TBaseRootOperations(RootOfArguments(pArguments))
{
}

bool TBaseRootOperations::CanModify()
{
  return !fRoot || (fRoot->GetState() & rsModifiable) != 0;
}

QString TBaseRootOperations::GetActionCaption(TShellAction pAction)
{
  return ShellActionToCaption(pAction, true);
}

void TBaseRootOperations::NotifyObjectsRemoved(const THierarchicalObjects& pObjects)
{
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    NotifyViaRoot(lObject, tvoRemove);
}

void TBaseRootOperations::InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation)
{
  if (pOperation == saCopyPath) {
    SetClipboardText(PathListText(pObjects), false);
    return;
  }
  if ((pOperation == saCopy || pOperation == saCut) && pOperation.Destination.isEmpty()) {
    SetClipboardItems(pObjects, pOperation == saCut);
    return;
  }
  // Asked once for the whole selection and before the loop, so a refusal leaves every item
  // untouched.
  if (pOperation == saDeleteNoUndo && !ConfirmDeleteWithoutUndo(pObjects))
    throw EOSError::CreateFromCode(ERROR_CANCELLED);
  // Runs in list order without a rollback: an exception from one item ends the loop, and the items
  // before it stay done.
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    InvokeOperation(lObject, pOperation);
}

void TBaseRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  if (pOperation == saCopyPath) {
    SetClipboardText(PathListText({pObject}), false);
    return;
  }
  if (pOperation == saDefault || pOperation == saProperties)
    return;
  if (pOperation == saCopy) {
    // The list form settles a copy without destination before its loop, which is why this does not
    // recurse. A descendant that overrides the list form must keep that order. A copy with a
    // destination does nothing here; descendants have to handle it before they call the base.
    if (pOperation.Destination.isEmpty())
      InvokeOperation(THierarchicalObjects{pObject}, pOperation);
    return;
  }
  throw ENotImplemented(pOperation.ToString(true) + QStringLiteral(" is not implemented in ") + ClassName());
}

bool TBaseRootOperations::ConfirmDeleteWithoutUndo(const THierarchicalObjects& pObjects)
{
  return TFileOperationDialogs::ShowDeleteConfirmation(pObjects, true);
}

bool TBaseRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  // A nil item passes and gives true, so a test that a descendant adds after this one has to cope
  // with nil itself.
  if (pObject && pObject->GetHierarchicalObjectType() == htFileCollection)
    throw EInvalidOperation(
        ClassName() + QStringLiteral(".CheckIfValid() does not support THierarchicalObjectType.htFileCollection"));
  return true;
}

bool TBaseRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  (void)pCommand;
  (void)pObject;
  return false;
}

Ref<IStream> TBaseRootOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  (void)pObject;
  (void)pRetrieval;
  return nullptr;
}

bool TBaseRootOperations::CanInvoke(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  // Answered before CanModify, so paths can be copied from a root that is not modifiable, and
  // SupportsCommand is not asked about this command.
  if (pCommand == saCopyPath)
    return true;
  return CanModify() && SupportsCommand(pCommand, pObject);
}

bool TBaseRootOperations::DoBeforeCommand(const TShellCommand& pCommand)
{
  if (!fBeforeCommand)
    return true;
  bool lContinue = true;
  fBeforeCommand(pCommand, lContinue);
  return lContinue;
}

QString TBaseRootOperations::GetUniquePath(const QString& pPath, const Ref<IRootOperations>& pRootOperations)
{
  return GetUniquePath(pPath, pRootOperations, {});
}

QString TBaseRootOperations::GetUniquePath(const QString& pPath, const Ref<IRootOperations>& pRootOperations,
                                           const std::function<bool(const QString&)>& pAlsoTaken)
{
  // pAlsoTaken is asked first, and CheckIfValid is spared for names it already claims. Nothing is
  // reserved: two calls before the first target exists give the same name, unless pAlsoTaken
  // reports the first one.
  const auto lTaken = [&](const QString& pCandidate) {
    return (pAlsoTaken && pAlsoTaken(pCandidate)) || UniquePathTaken(pCandidate, pRootOperations);
  };
  if (!lTaken(pPath))
    return pPath;
  const QString lCopy = UniquePathCandidate(pPath, ResStr(" - Copy"));
  if (!lTaken(lCopy))
    return lCopy;
  // Ends only at a free name, so pRootOperations must be able to answer false; a CheckIfValid that
  // is true for every path would never let it return.
  for (qint64 lNumber = 2;; ++lNumber) {
    // Built from lCopy and not from the previous candidate, so the numbers do not pile up: "x -
    // Copy.txt" gives "x - Copy 2.txt", then "x - Copy 3.txt".
    const QString lNumbered = UniquePathCandidate(lCopy, QLatin1Char(' ') + QString::number(lNumber));
    if (!lTaken(lNumbered))
      return lNumbered;
  }
}

QString TBaseRootOperations::GetUniquePath(const QString& pPath)
{
  // Uses this object's own CheckIfValid, so what counts as taken is decided by the descendant.
  return GetUniquePath(pPath, Ref<IRootOperations>(this));
}

QString TBaseRootOperations::GetUniqueTargetPath(const QString& pSourcePath, const QString& pFolder)
{
  QString lFolder = pFolder;
  // An empty folder gets no "/", which would turn the bare name into a path at the file system's
  // root: "/a/x.txt" gives "x.txt" for "" and "/c/x.txt" for "/c".
  if (!lFolder.isEmpty() && !lFolder.endsWith(QLatin1Char('/')))
    lFolder += QLatin1Char('/');
  return GetUniquePath(lFolder + TPath::ExtractFileName(pSourcePath));
}

QString TBaseRootOperations::PathListText(const THierarchicalObjects& pObjects)
{
  QStringList lLines;
  lLines.reserve(pObjects.size());
  for (const Ref<IHierarchicalObject>& lObject : pObjects) {
    const QString lPath = lObject->GetFullPath();
    lLines.append(TURL::IsURL(lPath) ? TURL::StripCredentials(lPath) : lPath);
  }
  return lLines.join(QStringLiteral("\r\n"));
}

void TBaseRootOperations::SetClipboardText(const QString& pText, bool pMarkForMove)
{
  Ref<IRootOperationsClipboard> lClipboard;
  if (!TQivGlobalContainer::TryResolve(lClipboard))
    throw ENotSupportedException(QStringLiteral("No clipboard is available"));
  lClipboard->SetText(pText, pMarkForMove);
}

void TBaseRootOperations::SetClipboardItems(const THierarchicalObjects& pObjects, bool pCut)
{
  Ref<IRootOperationsClipboard> lClipboard;
  if (!TQivGlobalContainer::TryResolve(lClipboard))
    throw ENotSupportedException(QStringLiteral("No clipboard is available"));
  QStringList lPaths;
  lPaths.reserve(pObjects.size());
  for (const Ref<IHierarchicalObject>& lObject : pObjects) {
    const QString lPath = lObject->GetFullPath();
    // Items of archives, snapshots and remote targets are no files a file manager reaches.
    if (!lPath.startsWith(QLatin1Char('/')) || TURL::IsURL(lPath)) {
      // One such item turns the whole selection into text, and the local paths gathered so far are
      // dropped: two local files and one archive item give three lines of text and no files.
      lClipboard->SetText(PathListText(pObjects), pCut);
      return;
    }
    lPaths.append(WithoutTrailingDelimiter(lPath)); // a folder is named as a file manager names it
  }
  lClipboard->SetFiles(lPaths, pCut);
}

void TBaseRootOperations::NotifyViaRoot(const Ref<IHierarchicalObject>& pObject, TElementOperation pOperation)
{
  if (!pObject)
    return;
  if (pOperation == tvoAdd || pOperation == tvoChanged) {
    if (const Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(pObject))
      lRefreshable->Refresh(false);
    return;
  }
  if (pOperation != tvoRemove)
    return;
  const Ref<IHierarchicalRoot> lRoot = pObject->GetRoot();
  const QString lPath = pObject->GetFullPath();
  // An item that is no folder is reported by path when its root observes paths, and is then not
  // disposed here. Disposing is the fallback for an empty path or a root that does not observe.
  if (!pObject->IsFolder()) {
    if (!lPath.isEmpty() && Supports<IPathChangeObserver>(lRoot))
      TellPathObserver(lRoot, neFileDelete, lPath);
    else if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(pObject))
      lDisposable->Dispose();
    return;
  }
  // A folder that is not an element of the tree, in a root with rsPreviousState set, skips this
  // block and is reported by its path alone.
  if (Supports<IHierarchicalElement>(pObject) || !lRoot || (lRoot->GetState() & rsPreviousState) == 0) {
    // The observer is told before the item is disposed, so it still receives an intact object.
    if (const Ref<IObserver<Ref<IHierarchicalObject>>> lObserver = Supports<IObserver<Ref<IHierarchicalObject>>>(lRoot))
      lObserver->Update(pObject, tvoRemove);
    if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(pObject))
      lDisposable->Dispose();
    else
      TellPathObserver(lRoot, neFolderDelete, lPath);
    return;
  }
  TellPathObserver(lRoot, neFolderDelete, lPath);
}

void TBaseRootOperations::NotifyViaRoot(const QString& pPath, TElementOperation pOperation)
{
  if (pPath.isEmpty())
    return;
  Ref<IScanRoots> lScanRoots;
  // Without scan roots there is no tree to tell, so this returns quietly, whereas a missing
  // clipboard raises.
  if (!TQivGlobalContainer::TryResolve(lScanRoots))
    return;
  for (const Ref<IHierarchicalRoot>& lRoot : TDSMCustomRoots::GetRootsWithPath(lScanRoots, pPath)) {
    const Ref<IHierarchicalElement> lElement =
        lRoot->GetElementByPath(pPath, pOperation == tvoAdd, THierarchicalObjectTypes{htFolder, htFile}, nullptr);
    if (lElement) {
      NotifyViaRoot(Ref<IHierarchicalObject>(lElement), pOperation);
      continue;
    }
    // The parents are refreshed whatever pOperation was, a removal included. For "/a/b/x.txt" in a
    // root that holds only "/a" and "/a/b", "/a/b" is refreshed first and then "/a".
    for (const Ref<IHierarchicalElement>& lFolder : FoldersAbove(lRoot, pPath))
      NotifyViaRoot(Ref<IHierarchicalObject>(lFolder), tvoChanged);
  }
}
