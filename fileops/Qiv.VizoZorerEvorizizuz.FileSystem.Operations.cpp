/*
 * Carries out shell commands on the items of a root. A list of items enters through one
 * InvokeOperation overload, which sends deletes and pastes to the file operation engine as one
 * batch; the overload for a single item works directly on the file layer. The file system class
 * takes the commands it handles itself and hands the rest to the shell base class, which passes
 * what it does not know to its own base. Work on disk comes first and notification after it, so
 * views hear of changes that took place. Existence checks do not follow links, so a link counts as
 * an item itself.
 */
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.ChangeOwner.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Gives the reason why a name cannot be used, or an empty text when it can. Renames and new
// folders both go through this rule before they touch the disk.
QString RenameTargetNameError(const QString& pName)
{
  if (const QString lError = TPath::ChildNameError(pName); !lError.isEmpty())
    return lError;
  // The limit counts bytes of the encoded name, not characters. With UTF-8 names and a NAME_MAX of
  // 255, 200 Cyrillic letters take 400 bytes and are refused.
  if (const qsizetype lBytes = EncodeFileName(pName).size(); lBytes > NAME_MAX)
    return Format(ResStr("The name is %d bytes long; a name may have at most %d bytes."),
                  {QString::number(lBytes), QString::number(NAME_MAX)});
  return QString();
}

namespace {

// A name that a rename may give: one path component.
bool IsRenameTargetName(const QString& pName)
{
  return RenameTargetNameError(pName).isEmpty();
}

// The plain move: never over an existing item, across file systems by copy and delete.
void MoveWithoutReplacing(const QString& pFrom, const QString& pTo, bool pCreateTargetFolder)
{
  TFileMoveOptions lOptions;
  lOptions.CreateTargetFolder = pCreateTargetFolder;
  // A move that is denied fails as such; it does not change the owner of anything in order to
  // succeed.
  lOptions.TakeOwnershipOnAccessDenied = false;
  TFile::Move(pFrom, pTo, lOptions);
}

// The content of a local regular file, read only; the descriptor is closed with the last
// reference.
class TLocalFileReadStream : public TInterfacedObject, public virtual IStream
{
public:
  // Takes over an open descriptor. The destructor closes it, so whoever passes it in must not
  // close it as well.
  explicit TLocalFileReadStream(int pHandle)
      : fHandle(pHandle)
  {
  }
  ~TLocalFileReadStream() override { ::close(fHandle); }

  qint64 Read(char* pBuffer, qint64 pCount) override
  {
    // Loops only when a signal interrupted the read before any data came. Otherwise the count is
    // returned as it is: 0 at the end of the file, and possibly less than pCount before it, so a
    // caller needing a full buffer has to read again.
    for (;;) {
      const ssize_t lRead = ::read(fHandle, pBuffer, static_cast<size_t>(pCount));
      if (lRead >= 0)
        return lRead;
      if (errno != EINTR)
        throw EOSError::CreateFromCode(WindowsErrorFromErrno(errno));
    }
  }
  // The stream is for reading only, so writing and SetSize are refused with an error instead of
  // reporting 0 bytes done.
  qint64 Write(const char*, qint64) override { throw EOSError::CreateFromCode(ERROR_ACCESS_DENIED); }
  qint64 Seek(qint64 pOffset, int pOrigin) override
  {
    // Origin 0 is the start, 1 the current position and 2 the end; other numbers count as the
    // start. In a file of 100 bytes, offset -10 from origin 2 returns 90, and offset 0 from origin
    // 1 tells the position without moving it.
    const int lWhence = pOrigin == 2 ? SEEK_END : pOrigin == 1 ? SEEK_CUR : SEEK_SET;
    const off_t lPosition = ::lseek(fHandle, static_cast<off_t>(pOffset), lWhence);
    if (lPosition < 0)
      throw EOSError::CreateFromCode(WindowsErrorFromErrno(errno));
    return lPosition;
  }
  qint64 Size() override
  {
    // Asks the descriptor rather than the path, so the answer fits the open file even after a
    // rename, and the read position stays where it is.
    struct stat lStat;
    if (::fstat(fHandle, &lStat) != 0)
      throw EOSError::CreateFromCode(WindowsErrorFromErrno(errno));
    return lStat.st_size;
  }
  void SetSize(qint64) override { throw EOSError::CreateFromCode(ERROR_ACCESS_DENIED); }

private:
  const int fHandle;
};

} // namespace

// ---- TBaseShellRootOperations -----------------------------------------------------------------

void TBaseShellRootOperations::InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation)
{
  // Has to come before the log line, which reads the first item.
  if (pObjects.isEmpty())
    return;
  TDebugLog::LogMessage(ClassName() + QStringLiteral(".InvokeOperation(") + pOperation.ToString(true) +
                        QStringLiteral("). Items: ") + QString::number(pObjects.size()) +
                        QStringLiteral("   First Item: ") + pObjects.first()->GetFullPath());
  // A false answer calls the whole command off for all items, without an error.
  if (!DoBeforeCommand(pOperation))
    return;
  // Items are copied one after another. If one raises, those before it stay copied and those after
  // it are not tried. A copy without a destination falls through to the base class.
  if (pOperation == saCopy && !pOperation.Destination.isEmpty()) {
    for (const Ref<IHierarchicalObject>& lObject : pObjects)
      InvokeOperation(lObject, pOperation);
    return;
  }
  if (pOperation == saDelete || pOperation == saDeleteNoUndo) {
    DeleteThroughEngine(pObjects, pOperation == saDeleteNoUndo);
    return;
  }
  if (pOperation == saRename) {
    // The command holds a single new name, which cannot serve several items.
    if (pObjects.size() > 1)
      throw ENotSupportedException(ClassName() + QStringLiteral(" cannot handle renames of multiple objects"));
    InvokeOperation(pObjects.first(), pOperation);
    return;
  }
  if (pOperation == saPaste) {
    // The list names the folder to paste into, not the items to be pasted; those come from the
    // command or the clipboard.
    if (pObjects.size() != 1 || !pObjects.first()->IsFolder())
      throw EInvalidArgumentValue(QStringLiteral("pObjects must contain exactly one folder to paste into"));
    PasteInto(pObjects.first(), pOperation);
    return;
  }
  TBaseRootOperations::InvokeOperation(pObjects, pOperation);
}

void TBaseShellRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  if (pOperation == saRename) {
    Rename(pObject, pOperation.Destination, pOperation.OperationOptions);
    return;
  }
  if (pOperation == saPaste) {
    if (!pObject || !pObject->IsFolder())
      throw EInvalidArgumentValue(QStringLiteral("pObject must be a folder to paste into"));
    PasteInto(pObject, pOperation);
    return;
  }
  if (pOperation == saCopy && !pOperation.Destination.isEmpty()) {
    // Checked without following links, so a link whose target is gone still counts as there to be
    // copied.
    if (!PathExists(pObject->GetFullPath(), TItemKind::Any, TFollowLinks::No))
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pObject->GetFullPath());
    // The destination is a folder here: "/b" with the item "/a/x.txt" gives "/b/x.txt". Adding the
    // slash only when it is missing keeps "/b/" from becoming "/b//x.txt".
    QString lFolder = pOperation.Destination;
    if (!lFolder.endsWith(QLatin1Char('/')))
      lFolder += QLatin1Char('/');
    CopyOrMoveItem(pObject->GetFullPath(), lFolder + pObject->GetObjectName(), false);
    return;
  }
  TBaseRootOperations::InvokeOperation(pObject, pOperation);
}

// Only paste and rename depend on the item. Other commands are reported as supported, and
// InvokeOperation may still raise for them.
bool TBaseShellRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  if (pCommand == saPaste)
    return CanPaste(pObject);
  if (pCommand == saRename)
    return pObject && CanRename(pObject);
  return true;
}

bool TBaseShellRootOperations::CanPaste(const Ref<IHierarchicalObject>& pFolder)
{
  if (!pFolder || !pFolder->IsFolder() || pFolder->GetHierarchicalObjectType() == htFileCollection)
    return false;
  // A clipboard that cannot be read counts as one with nothing to paste, so asking whether a paste
  // is possible gives false instead of an error.
  try {
    return !ReadRemoteClipboard(QString()).Files.isEmpty();
  } catch (const Exception&) {
    return false;
  }
}

void TBaseShellRootOperations::PasteInto(const Ref<IHierarchicalObject>& pFolder, const TShellCommand& pOperation)
{
  // In a paste, Destination holds the sources, one path per line, and pFolder is the target.
  // "/a/x" and "/a/y" joined by CR LF give two sources; with an empty Destination the clipboard
  // supplies them.
  const QStringList lPaths = pOperation.Destination.isEmpty()
                                 ? ReadRemoteClipboard(QString()).Files
                                 : pOperation.Destination.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // All paths are tested before the engine gets any of them, so a single relative path refuses the
  // whole paste and nothing is half copied. The error quotes at most 200 characters of it.
  for (const QString& lPath : lPaths)
    if (!lPath.startsWith(QLatin1Char('/')))
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_PARAMETER, lPath.left(200));
  if (lPaths.isEmpty())
    return;
  Ref<IFileOperationEngine> lEngine;
  // The engine comes from the container at the time of use. When none is registered, the paste
  // fails with an error rather than silently doing nothing.
  if (!TQivGlobalContainer::TryResolve(lEngine))
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pOperation.ToString(false));
  const Ref<IHierarchicalRoot> lRoot = pFolder->GetRoot();
  THierarchicalObjects lSources;
  // The sources are bare paths without objects, so each gets one under the target folder's root. A
  // link to a folder is not marked as a folder, since the check does not follow it.
  for (const QString& lPath : lPaths)
    lSources.append(
        TFileOperation::CreateObjectForPath(lPath, lRoot, PathExists(lPath, TItemKind::Folder, TFollowLinks::No)));
  // Level -1 stands for "not given", and KeepExisting is the behaviour requested for names already
  // in the folder.
  lEngine->Execute(lSources, TFileOperationOptions::Create(pFolder->GetFullPath(), CopyOperation, {}, KeepExisting, -1),
                   {});
}

void TBaseShellRootOperations::DeleteThroughEngine(const THierarchicalObjects& pObjects, bool pNoUndo)
{
  Ref<IFileOperationEngine> lEngine;
  if (!TQivGlobalContainer::TryResolve(lEngine))
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED,
                                           TShellCommand(pNoUndo ? saDeleteNoUndo : saDelete).ToString(false));
  // The engine asks the question of a delete without undo itself, once, before anything
  // goes; its end tells the tree and the lists what went and the user what did not.
  const Ref<TBaseShellRootOperations> lSelf(this);
  // The callback holds lSelf, so this object stays alive until the engine has reported, even if
  // the caller lets go of it earlier.
  lEngine->Execute(
      pObjects,
      TFileOperationOptions::Create(QString(), pNoUndo ? DeleteNoUndoOperation : DeleteOperation, {}, KeepExisting, 0),
      [lSelf](const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled,
              const THierarchicalObjects& pFailed, bool) {
        // Comes before the test for failures: when only some items went, those still have to leave
        // the views, while the rest are listed in the dialog.
        lSelf->NotifyObjectsRemoved(pHandled);
        if (pFailed.isEmpty())
          return;
        QStringList lLines;
        // Each failed item gives one line of its path, a colon and its error column text; empty
        // references are passed over.
        for (const Ref<IHierarchicalObject>& lFailed : pFailed)
          if (lFailed)
            lLines.append(lFailed->GetFullPath() + QStringLiteral(": ") +
                          lFailed->GetFormattedString(Own(vt_Error)).trimmed());
        TDialog::ShowError(TFileOperationTypeHelper::GetCaption(pOptions.OperationType), lLines.join(u'\n'));
      });
}

bool TBaseShellRootOperations::CanRename(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject || pObject->GetHierarchicalObjectType() == htFileCollection)
    return false;
  // Looks at the item itself, so a broken link can still be renamed.
  return PathExists(pObject->GetFullPath(), TItemKind::Any, TFollowLinks::No);
}

void TBaseShellRootOperations::Rename(const Ref<IHierarchicalObject>& pObject, const QString& pNewName,
                                      TOperationOptions pOptions)
{
  (void)pOptions; // no window asks anything here
  // Without this exit the move below would find the item itself under the new name and refuse. The
  // comparison heeds letter case, so "a.txt" to "A.txt" is still a rename.
  if (pNewName == pObject->GetObjectName())
    return;
  // Must precede the building of the path: the name has to be a single component, or the move
  // could lead into another folder.
  if (!IsRenameTargetName(pNewName))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pNewName);
  const QString lOldPath = pObject->GetFullPath();
  // "/a/old.txt" with "new.txt" gives "/a/new.txt". The old path is kept in its own variable
  // because the setter below may change the object, and the notification needs both.
  const QString lNewPath = TPath::ReplaceLastPart(lOldPath, pNewName);
  MoveWithoutReplacing(lOldPath, lNewPath, false);
  // An object that can take its new name gets it directly; for others the root is told the old and
  // new paths. Both come after the move, so a move that raises leaves the shown name alone.
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pObject))
    lSetter->SetValue(Own(vt_Name), pNewName);
  else
    ShellNotify(pObject->IsFolder() ? neFolderRename : neFileRename, lOldPath, lNewPath);
}

void TBaseShellRootOperations::CopyOrMoveItem(const QString& pSourcePath, const QString& pDestinationPath, bool pMove)
{
  const QString lParent = TPath::GetParentFolder(pDestinationPath);
  // The target's folder is created along with missing parents. For "/b/c/x.txt" that is "/b/c"; a
  // path without a parent skips the step.
  if (!lParent.isEmpty())
    TFile::ForceDirectories(lParent);
  if (pMove) {
    MoveWithoutReplacing(pSourcePath, pDestinationPath, true);
    return;
  }
  if (PathExists(pSourcePath, TItemKind::Folder, TFollowLinks::No))
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pSourcePath); // folders are copied by the engine
  // Whatever is at the target, a link included, stays: the copy is refused before the
  // file layer could take an existing folder (or a link to one) as the folder to copy into.
  if (PathExists(pDestinationPath, TItemKind::Any, TFollowLinks::No))
    throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, pDestinationPath);
  TFile::Copy(pSourcePath, pDestinationPath, true);
}

void TBaseShellRootOperations::ShellNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pPath2)
{
  // Without a path there is no change to report. A root that does not observe path changes is
  // passed over as well, so callers need not test for either.
  if (pPath.isEmpty())
    return;
  if (const Ref<IPathChangeObserver> lObserver = Supports<IPathChangeObserver>(fRoot))
    lObserver->PathChanged(pEvent, pPath, pPath2);
}

// ---- TFileSystemRootOperations ----------------------------------------------------------------

void TFileSystemRootOperations::InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation)
{
  // The file system's compression is the engine's work, as from a shell menu.
  if (pOperation.fCommand == saUnknown &&
      (pOperation.Equals(QStringLiteral("compress")) || pOperation.Equals(QStringLiteral("decompress")))) {
    TMetaRootOperations::Invoke(fRoot, pObjects, pOperation, TOnOperationFinishedEvent());
    return;
  }
  if (pOperation == saCreateNewFolder) {
    // The one item is the parent, and the command's Destination is just the name of the new
    // folder, not a path.
    if (pObjects.size() != 1 || !pObjects.first()->IsFolder())
      throw EInvalidArgumentValue(QStringLiteral("pFolders must contain exactly one folder"));
    CreateNewFolderOrRaise(pObjects.first(), pOperation.Destination);
    return;
  }
  TBaseShellRootOperations::InvokeOperation(pObjects, pOperation);
}

void TFileSystemRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject,
                                                const TShellCommand& pOperation)
{
  // Folders are left to the base class, whose way through CopyOrMoveItem refuses them. Unlike the
  // base class, this branch also accepts a full new path as destination.
  if (pOperation == saCopy && !pOperation.Destination.isEmpty() && !pObject->IsFolder()) {
    // The destination is the new path, or a folder (not a link to one) to copy into.
    QString lTarget = pOperation.Destination;
    // With "/b" an existing folder, x.txt goes to "/b/x.txt"; with nothing at "/b", the copy
    // itself is named "/b".
    if (PathExists(lTarget, TItemKind::Folder, TFollowLinks::No))
      lTarget = (lTarget.endsWith(QLatin1Char('/')) ? lTarget : lTarget + QLatin1Char('/')) + pObject->GetObjectName();
    CopyOrMoveItem(pObject->GetFullPath(), lTarget, false);
    return;
  }
  // A single item is deleted here and now through DeleteItem; the engine with its callback serves
  // the list form.
  if (pOperation == saDelete || pOperation == saDeleteNoUndo) {
    DeleteItem(pObject, pOperation == saDeleteNoUndo);
    return;
  }
  if (pOperation == saCreateNewFolder) {
    CreateNewFolderOrRaise(pObject, pOperation.Destination);
    return;
  }
  // This command has no number of its own: it arrives as saUnknown and is told by its verb, with
  // the new owner in Destination.
  if (pOperation == saUnknown && pOperation.Equals(QString::fromLatin1(cSetOwnerVerb))) {
    // the item itself gets the owner, a link in its place included (no link is followed)
    TFile::SetOwner(pObject->GetFullPath(), pOperation.Destination);
    ShellNotify(neAttributesChange, pObject->GetFullPath(), QString());
    return;
  }
  TBaseShellRootOperations::InvokeOperation(pObject, pOperation);
}

bool TFileSystemRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  TBaseShellRootOperations::CheckIfValid(pObject);
  // The answer rests on the disk alone; the result of the base class is not used, though an
  // exception from it would still pass through.
  return PathExists(pObject->GetFullPath(), TItemKind::Any, TFollowLinks::No);
}

Ref<IStream> TFileSystemRootOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  // No stream is a normal answer for folders and missing items, so callers must test for nullptr;
  // a file that cannot be opened raises instead.
  if (!pObject || pObject->IsFolder())
    return nullptr;
  const TAttributes lAttributes = pObject->GetAttributes();
  // AttributesUnknown has to be ruled out first, as it is a marker whose bits say nothing about
  // the file. An unknown state therefore does not block the reading.
  if (pRetrieval == TStreamRetrieval::NoRecall && lAttributes != AttributesUnknown &&
      (lAttributes & FILE_ATTRIBUTE_OFFLINE) != 0)
    return nullptr; // reading would bring the content back from where the target keeps it
  int lHandle = -1;
  // 0 means success with lHandle filled in. Another code raises before a stream exists; on success
  // the stream takes over the descriptor.
  if (const uint32_t lCode = TFile::TryOpenRegularFile(pObject->GetFullPath(), lHandle))
    throw EOSError::CreateFromCodeWithInfo(lCode, pObject->GetFullPath());
  return Make<TLocalFileReadStream>(lHandle);
}

bool TFileSystemRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  // The literal is two backslashes. Under a root with exactly this path no command is offered, not
  // even those the base class always grants.
  if (fRoot && fRoot->GetPath() == QStringLiteral("\\\\"))
    return false;
  return TBaseShellRootOperations::SupportsCommand(pCommand, pObject);
}

bool TFileSystemRootOperations::CreateNewFolder(const Ref<IHierarchicalObject>& pParentFolder, const QString& pName)
{
  // Stands outside the try on purpose: an unusable name raises, while a failure of the creation
  // itself gives false. Inside it, both would end up as false.
  if (!IsRenameTargetName(pName))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pName);
  try {
    CreateNewFolderOrRaise(pParentFolder, pName);
  } catch (const EOSError&) {
    return false;
  }
  return true;
}

void TFileSystemRootOperations::CreateNewFolderOrRaise(const Ref<IHierarchicalObject>& pParentFolder,
                                                       const QString& pName)
{
  // Needed again because InvokeOperation comes here directly, without passing through
  // CreateNewFolder.
  if (!IsRenameTargetName(pName))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pName);
  QString lPath = pParentFolder->GetFullPath();
  // The top folder "/" already ends in a slash, so the name x gives "/x" and not "//x"; "/a" gets
  // its slash here.
  if (!lPath.endsWith(QLatin1Char('/')))
    lPath += QLatin1Char('/');
  lPath += pName;
  TFile::ForceDirectories(lPath);
  ShellNotify(neFolderCreate, lPath, QString());
}

void TFileSystemRootOperations::DeleteItem(const Ref<IHierarchicalObject>& pObject, bool pNoUndo)
{
  const TDeleteItemResult lResult = TDeleteOperations::DeleteListedItem(pObject, pNoUndo, nullptr);
  // A skipped item was not deleted, so it is reported as not found and does not reach the
  // notification below.
  if (lResult.Skipped)
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pObject->GetFullPath());
  // A message from the delete explains more than the code and is preferred; without one the error
  // is built from the code and the path.
  if (lResult.Error != 0)
    throw lResult.Message.isEmpty() ? EOSError::CreateFromCodeWithInfo(lResult.Error, pObject->GetFullPath())
                                    : EOSError::CreateWithCode(lResult.Message, lResult.Error);
  // Reached only after a successful delete, so an item that is still there does not vanish from
  // the views.
  NotifyObjectsRemoved({pObject});
}
