/*
 * Carries out one operation on shell items and records how to take it back. Execute turns the
 * stored sources and destination into items and hands them to RunTask, which checks them and then
 * either sends the request to the file-operation engine or acts on the items directly. Engine runs
 * block in RunAndWait unless they are asynchronous, and RecordUndo then compares the disk with
 * what was noted beforehand to fill the list that Undo consumes. Errors travel as exceptions up to
 * Execute or Undo, where HandleFailure stores them before they are rethrown or turned into false.
 * The static shortcuts wrap all this around a temporary object.
 */
#include "shellitems/Qiv.Shell.Dialogs.FileOperation.h"

#include "core/files/Qiv.ZipUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.FileOperations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Trash.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.NewMenu.h"
#include "shellitems/QivItemIdList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QUuid>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The end of one request to the engine.
struct TEngineOutcome
{
  THierarchicalObjects Handled;
  THierarchicalObjects Failed;
  bool Cancelled = false;
};

// Without an application object the caller counts as the main thread, so RunAndWait then runs the
// queue instead of sleeping on the condition.
bool OnMainThread()
{
  QCoreApplication* lApplication = QCoreApplication::instance();
  return !lApplication || QThread::currentThread() == lApplication->thread();
}

// Hands the request to the engine and waits for its end. The engine's end arrives on one of
// its workers; the main thread runs its queue meanwhile (the engine's questions come through
// it), any other thread sleeps on the condition.
TEngineOutcome RunAndWait(const QStringList& pPaths, const TFileOperationOptions& pOptions)
{
  struct TState
  {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;  // guarded by Lock
    TEngineOutcome Outcome; // guarded by Lock
  };
  // Shared between this call and the engine's callback, so the state lives until the last of the
  // two has let go of it.
  const auto lState = std::make_shared<TState>();
  TQivShellClipboard::Execute(pPaths, pOptions,
                              [lState](const TFileOperationOptions&, const THierarchicalObjects& pHandled,
                                       const THierarchicalObjects& pFailed, bool pCancelled) {
                                {
                                  // The outcome and the flag change under one lock, so whoever
                                  // sees Finished also sees the complete outcome. The lock is
                                  // released before the waiters are woken, so they do not wake up
                                  // just to block on it.
                                  std::lock_guard lGuard(lState->Lock);
                                  lState->Outcome = {pHandled, pFailed, pCancelled};
                                  lState->Finished = true;
                                }
                                lState->Done.notify_all();
                                // A main-thread caller does not sleep on the condition variable,
                                // so it needs this second signal besides notify_all.
                                SignalMainThreadWait();
                              });
  const auto lFinished = [&] {
    std::lock_guard lGuard(lState->Lock);
    return lState->Finished;
  };
  if (OnMainThread()) {
    for (;;) {
      // The wait object exists before the queue is run and the flag is read, so a signal sent
      // between that check and Wait falls within its lifetime. Keep this order.
      TMainThreadWait lWait;
      ProcessMainThreadQueue();
      if (lFinished())
        break;
      // The hour does not limit the operation: when it runs out, the loop runs the queue, looks at
      // the flag again and goes on waiting. Finished is the one way out.
      lWait.Wait(std::chrono::steady_clock::now() + std::chrono::hours(1));
    }
  } else {
    std::unique_lock lGuard(lState->Lock);
    // The predicate covers an end that came before this wait began, as well as spurious wake-ups.
    lState->Done.wait(lGuard, [&] { return lState->Finished; });
  }
  std::lock_guard lGuard(lState->Lock);
  return lState->Outcome;
}

// The last component of a path, with one trailing slash ignored: "/a/b/" gives "b", a bare "b"
// stays "b", and "/" gives an empty name.
QString NamePart(const QString& pPath)
{
  const QString lPath = pPath.endsWith(QLatin1Char('/')) && pPath.size() > 1 ? pPath.chopped(1) : pPath;
  return lPath.mid(lPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// Everything before the last slash: "/a/b" gives "/a", "/b" gives "/", and a bare name without a
// slash gives an empty string, which callers treat as no folder.
QString FolderPart(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  return lSlash <= 0 ? (lSlash == 0 ? QStringLiteral("/") : QString()) : pPath.left(lSlash);
}

// Adds a slash only when the folder does not end in one, so the root gives "/x" and not "//x".
QString Child(const QString& pFolder, const QString& pName)
{
  return pFolder.endsWith(QLatin1Char('/')) ? pFolder + pName : pFolder + QLatin1Char('/') + pName;
}

// Looks at the entry itself and not at what a link points to, so a dangling link also counts as a
// taken name.
bool Exists(const QString& pPath)
{
  return PathExists(pPath, TItemKind::Any, TFollowLinks::No);
}

// The text is the system's message for pCode, followed by pExtra (usually a path) when there is
// one; the exception carries pCode unchanged, and HandleFailure later converts it.
[[noreturn]] void RaiseCode(uint32_t pCode, const QString& pExtra = QString())
{
  const QString lText = SystemErrorText(pCode);
  throw ENavloraError(pExtra.isEmpty() ? lText : lText + QLatin1Char(' ') + pExtra, pCode);
}

[[noreturn]] void RaiseInvalidDestination()
{
  RaiseCode(ERROR_PATH_NOT_FOUND, QStringLiteral("Destination is invalid: Parameter 'Destination' contains an invalid "
                                                 "path"));
}

// Unpacks pArchive into pFolder without replacing anything there: the archive goes into a
// private folder made inside pFolder first, then each of its top-level items is renamed
// into pFolder only while the name is free; the private folder goes at the end. The first
// name that was taken raises ERROR_FILE_EXISTS once the others are in place.
void UnzipWithoutReplacing(const QString& pArchive, const QString& pFolder)
{
  // The random name keeps parallel runs apart. The folder lies inside pFolder so that the later
  // renames stay on one file system, since a rename cannot cross to another.
  const QString lStagingName = QStringLiteral(".unzip-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString lStaging = Child(pFolder, lStagingName);
  bool lCreated = false;
  // No error but lCreated still false means that the folder was there already. That is refused
  // too, because the cleanup below would otherwise delete contents that this run did not make.
  if (const int lError = MakeFolderPath(lStaging, 0700, nullptr, &lCreated); lError != 0 || !lCreated)
    RaiseCode(lError != 0 ? WindowsErrorFromErrno(lError) : ERROR_ALREADY_EXISTS, lStaging);
  // The target is held as a descriptor, so the renames and the cleanup keep meaning this folder
  // even if its path is renamed meanwhile. It is declared before the guard and so closes after the
  // guard has run.
  const TDescriptor lFolder(
      ::open(EncodeFileName(pFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Set up before the descriptor is checked, so the private folder also goes when the open failed;
  // in that case it is addressed by its full path instead of by name below the descriptor.
  const auto lRemoveStaging = qScopeGuard([&] {
    int lRemovedFolders = 0;
    RemoveTreeAt(lFolder.Get() >= 0 ? lFolder.Get() : AT_FDCWD,
                 EncodeFileName(lFolder.Get() >= 0 ? lStagingName : lStaging).constData(), TRemoveTreeControl{{}, true},
                 lRemovedFolders);
  });
  if (lFolder.Get() < 0)
    RaiseCode(WindowsErrorFromErrno(errno), pFolder);
  UnzipFile(pArchive, lStaging, true);
  const TDescriptor lStaged(::openat(lFolder.Get(), EncodeFileName(lStagingName).constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lStaged.Get() < 0)
    RaiseCode(WindowsErrorFromErrno(errno), lStaging);
  // The names are collected before anything moves: renaming entries out of a folder while it is
  // being listed leaves it undefined whether the listing still shows the rest.
  std::vector<QByteArray> lNames;
  ListFolderAt(lStaged.Get(), [&lNames](int, const char* pName, unsigned char) {
    lNames.emplace_back(pName);
    return true;
  });
  QString lTaken;
  // The kernel checks the name and moves the item in one step, so nothing can take the name in
  // between. A folder is moved whole and not merged: if "docs" exists in pFolder, the unpacked
  // "docs" stays behind and goes with the private folder.
  for (const QByteArray& lName : lNames)
    if (::renameat2(lStaged.Get(), lName.constData(), lFolder.Get(), lName.constData(), RENAME_NOREPLACE) != 0) {
      // A taken name is remembered and the loop goes on; another error stops at once, and items
      // already moved stay in pFolder. With a, b and c unpacked and b taken, a and c arrive and
      // the run then raises for b.
      if (errno != EEXIST)
        RaiseCode(WindowsErrorFromErrno(errno), Child(pFolder, DecodeFileName(lName)));
      if (lTaken.isEmpty())
        lTaken = Child(pFolder, DecodeFileName(lName));
    }
  if (!lTaken.isEmpty())
    RaiseCode(ERROR_FILE_EXISTS, lTaken);
}

Ref<IItemIdList> ItemOf(const QString& pPath)
{
  return Make<TQivItemIdList>(pPath);
}

// A null item gives an empty collection, so the run later fails with ERROR_PATH_NOT_FOUND for want
// of sources instead of meeting a null entry.
Ref<IItemIdListCollection> CollectionOf(const Ref<IItemIdList>& pItem)
{
  Ref<IItemIdListCollection> lCollection = Make<TItemIdListCollection>();
  if (pItem)
    lCollection->Add(pItem);
  return lCollection;
}

} // namespace

// Codes with the top bit set are already failed HRESULTs and pass through. Others get the Win32
// facility: 1223 is 0x4C7 and becomes 0x800704C7, which is cCancelledResult.
uint32_t TQivFileOperation::HResultOf(uint32_t pCode)
{
  if (pCode == 0 || (pCode & 0x80000000u) != 0)
    return pCode;
  return 0x80070000u | (pCode & 0xFFFFu);
}

// The collection is made once and refilled by SetSourceFiles, never exchanged, so a reference
// obtained from SourceFiles() stays connected to this object.
TQivFileOperation::TQivFileOperation()
    : fSourceFiles(Make<TItemIdListCollection>())
{
}

QString TQivFileOperation::Version() const
{
  return QStringLiteral("TQivFileOperation V12.3.0.931");
}

// A null pValue just empties the collection.
void TQivFileOperation::SetSourceFiles(const Ref<IItemIdListCollection>& pValue)
{
  fSourceFiles->Clear();
  if (pValue)
    fSourceFiles->Add(pValue);
}

// The abort flag can be set here but not cleared; RunTask clears it at the start of a synchronous
// run. The comparison uses the converted code, so a plain ERROR_CANCELLED marks the run as aborted
// even when pCancelled is false.
void TQivFileOperation::HandleFailure(uint32_t pCode, bool pCancelled)
{
  fLastErrorCode = HResultOf(pCode);
  fOperationAborted = fOperationAborted || pCancelled || fLastErrorCode == cCancelledResult;
}

bool TQivFileOperation::Execute()
{
  const QList<Ref<IItemIdList>> lSources = fSourceFiles->Items();
  // The destination is resolved on the object itself.
  if (fOperation == otNewFile || fOperation == otNewFolder) {
    // Destination holds a full path here unless a folder item was given: "/a/b.txt" becomes the
    // folder "/a" and the name "b.txt". A given item wins, and then only the name part of the
    // string counts.
    if (!fDestinationIdList && !fDestination.isEmpty())
      fDestinationIdList = ItemOf(FolderPart(fDestination));
    fDestination = NamePart(fDestination);
  } else if (fOperation != otRename && !fDestinationIdList && !fDestination.isEmpty())
    fDestinationIdList = ItemOf(fDestination);
  // For a rename this may be null: its Destination is a new name and is never turned into an item.
  const Ref<IItemIdList> lDestination = fDestinationIdList;
  const TShellPropertyTable lProperties = fProperties;
  bool lSucceeded = true;
  try {
    RunTask(lSources, lDestination, fDestination, lProperties);
    // Without RaiseExceptions a cancelled run does not count as a failure here; OperationAborted()
    // tells of it and LastErrorCode keeps its value. With it, the code passes through the handler
    // below and is stored as 0x800704C7.
    if (fOperationAborted && fRaiseExceptions)
      RaiseCode(ERROR_CANCELLED);
  } catch (const EOSError& lError) {
    lSucceeded = false;
    HandleFailure(lError.ErrorCode, false);
    // The inputs are consumed on failure as well as on success, so a further Execute cannot pick
    // up an old destination item or old property values.
    fProperties.clear();
    fDestinationIdList = nullptr;
    if (fRaiseExceptions)
      throw;
    return false;
  }
  fProperties.clear();
  fDestinationIdList = nullptr;
  return lSucceeded;
}

void TQivFileOperation::RunTask(const QList<Ref<IItemIdList>>& pSources, const Ref<IItemIdList>& pDestination,
                                const QString& pDestinationName, const TShellPropertyTable& pProperties)
{
  // A zip is run synchronously even when soAsync is set. The option matters only for copy, move
  // and delete, as the other operations do not go through the engine.
  const bool lAsync = fOptions.Contains(soAsync) && fOperation != otZip;
  if (!lAsync)
    fOperationAborted = false;
  // The destination: a folder that is there (never a link to one), or for a zip an archive
  // that is either missing or a regular file.
  if (fOperation != otDelete && fOperation != otRename && fOperation != otSetProperties) {
    const QString lPath = pDestination ? pDestination->Path() : QString();
    if (lPath.isEmpty())
      RaiseInvalidDestination();
    if (fOperation == otZip) {
      struct statx lStat;
      // The type is read without following links, so a link to an archive is refused just like a
      // folder. A missing path passes, as the archive may still have to be made.
      if (Exists(lPath) && (StatPath(lPath, TFollowLinks::No, STATX_TYPE, lStat) != 0 || !S_ISREG(lStat.stx_mode)))
        RaiseInvalidDestination();
    } else if (!PathExists(lPath, TItemKind::Folder, TFollowLinks::No))
      RaiseInvalidDestination();
  }
  const bool lNeedsSources = fOperation != otNewFile && fOperation != otNewFolder;
  if (lNeedsSources && pSources.isEmpty())
    RaiseCode(ERROR_PATH_NOT_FOUND);
  QStringList lPaths;
  // The paths are read once, before anything is moved or renamed.
  for (const Ref<IItemIdList>& lSource : pSources)
    lPaths.append(lSource->Path());

  switch (fOperation) {
  case otCopy:
  case otMove:
  case otDelete:
  case otZip: RunThroughEngine(lPaths, pDestination, lAsync); break;
  case otRename: RunRename(pSources, NamePart(pDestinationName)); break;
  case otNewFile: {
    TQivNewFileTemplate lTemplate;
    // The name is split at its last dot: "notes.tar.gz" becomes "notes.tar" and ".gz".
    const QFileInfo lName(pDestinationName);
    lTemplate.Name = lName.completeBaseName();
    lTemplate.Extension = lName.suffix().isEmpty() ? QString() : QLatin1Char('.') + lName.suffix();
    // A name such as ".profile" has nothing before its only dot, so it is taken whole, without an
    // extension.
    if (lTemplate.Name.isEmpty()) {
      lTemplate.Name = pDestinationName;
      lTemplate.Extension.clear();
    }
    TQivNewMenu::CreateNewFile(pDestination->Path(), lTemplate);
    break;
  }
  case otNewFolder: pDestination->CreateNewFolder(pDestinationName); break;
  case otSetProperties:
    // Items are handled one after the other, and a failure stops the loop with the earlier values
    // already set.
    for (const Ref<IItemIdList>& lSource : pSources)
      for (const auto& [lKey, lValue] : pProperties)
        lSource->SetPropertyValue(lKey, lValue);
    break;
  case otUnzip:
    // The archives are unpacked in turn. One that raises, even just for a taken name, keeps those
    // after it from being unpacked.
    for (const QString& lArchive : lPaths)
      UnzipWithoutReplacing(lArchive, pDestination->Path());
    break;
  }
}

void TQivFileOperation::RunThroughEngine(const QStringList& pPaths, const Ref<IItemIdList>& pDestination, bool pAsync)
{
  TFileOperationType lType = CopyOperation;
  TFileOperationFlags lFlags;
  switch (fOperation) {
  case otCopy: lType = CopyOperation; break;
  case otMove: lType = MoveOperation; break;
  // Without soAllowUndo the delete bypasses the trash, and RecordUndo then records nothing for it.
  case otDelete: lType = fOptions.Contains(soAllowUndo) ? DeleteOperation : DeleteNoUndoOperation; break;
  case otZip:
    lType = ZipOperation;
    lFlags.Include(KeepAfterZip);
    break;
  default: return;
  }
  const QString lDestination = fOperation == otDelete || !pDestination ? QString() : pDestination->Path();
  const TFileCollisionBehavior lCollision = fOptions.Contains(soRenameCollision) ? RenameNewIfExisting : KeepExisting;
  // -1: each selected item keeps its own name below the destination.
  const TFileOperationOptions lOptions = TFileOperationOptions::Create(lDestination, lType, lFlags, lCollision, -1);
  // The empty callback means that no outcome comes back: the undo list and the error code keep the
  // values of earlier runs.
  if (pAsync) {
    TQivShellClipboard::Execute(pPaths, lOptions, {});
    return;
  }
  // Which targets were taken before the run: what the run made is undone, nothing else.
  QList<bool> lTakenBefore;
  // Must run before the engine starts, since afterwards an old target looks the same as a new one.
  // Delete and zip get false for every path, which keeps the list as long as pPaths for the
  // lookups by index below.
  for (const QString& lPath : pPaths)
    lTakenBefore.append(fOperation != otDelete && fOperation != otZip && Exists(Child(lDestination, NamePart(lPath))));
  const TEngineOutcome lOutcome = RunAndWait(pPaths, lOptions);
  // Recorded before any failure is raised, so the part of a failed or cancelled run that was done
  // can still be undone.
  RecordUndo(pPaths, lDestination, lTakenBefore);
  if (lOutcome.Cancelled)
    fOperationAborted = true;
  if (!lOutcome.Failed.isEmpty()) {
    const uint32_t lCode = uint32_t(TFileOperation::ExitCodeOf(lOutcome.Failed, lOutcome.Cancelled));
    // The first failed object supplies the message; the system's text for the code stands in when
    // it has none.
    const QString lWhat = lOutcome.Failed.first()->GetFormattedString(Own(vt_Error));
    throw ENavloraError(lWhat.isEmpty() ? SystemErrorText(lCode) : lWhat.trimmed(), lCode);
  }
  // The engine keeps an existing target and counts that as done; here, with no one to ask,
  // the caller learns that the item did not go.
  if (lCollision == KeepExisting && !lOutcome.Cancelled)
    for (qsizetype lIndex = 0; lIndex < pPaths.size(); ++lIndex)
      if (lTakenBefore[lIndex])
        RaiseCode(ERROR_FILE_EXISTS, Child(lDestination, NamePart(pPaths[lIndex])));
}

// Works from the state of the disk and not from the engine's lists. One run has one operation, so
// all entries share the one fUndoKind. A zip ends up here too and leaves the list empty.
void TQivFileOperation::RecordUndo(const QStringList& pPaths, const QString& pDestinationFolder,
                                   const QList<bool>& pTakenBefore)
{
  fUndo.clear();
  fUndoKind = TUndoKind::None;
  for (qsizetype lIndex = 0; lIndex < pPaths.size(); ++lIndex) {
    const QString& lSource = pPaths[lIndex];
    // For a delete the destination folder is empty and this path is not used.
    const QString lTarget = Child(pDestinationFolder, NamePart(lSource));
    switch (fOperation) {
    case otDelete:
      // A source that is still there was not deleted, so there is nothing to restore for it.
      if (fOptions.Contains(soAllowUndo) && !Exists(lSource)) {
        fUndoKind = TUndoKind::FromTrash;
        fUndo.append({lSource, QString()});
      }
      break;
    case otCopy:
      // A target that existed before the run is not the run's own work and must not land in the
      // trash on undo.
      if (!pTakenBefore[lIndex] && Exists(lTarget)) {
        fUndoKind = TUndoKind::CopiesToTrash;
        fUndo.append({lSource, lTarget});
      }
      break;
    case otMove:
      // The source must also be gone; while it still exists the item did not fully move, and
      // moving it back would meet the original.
      if (!pTakenBefore[lIndex] && Exists(lTarget) && !Exists(lSource)) {
        fUndoKind = TUndoKind::MoveBack;
        fUndo.append({lSource, lTarget});
      }
      break;
    default: break;
    }
  }
}

bool TQivFileOperation::Undo()
{
  // List and kind are taken out first, so an undo that fails halfway is not repeated by a second
  // call, which returns false.
  const QList<TUndoEntry> lEntries = std::exchange(fUndo, {});
  const TUndoKind lKind = std::exchange(fUndoKind, TUndoKind::None);
  try {
    switch (lKind) {
    case TUndoKind::None: return false;
    case TUndoKind::FromTrash: {
      int lFirstError = 0;
      // One failed restore does not stop the others; the first error is raised after all entries
      // have been tried.
      for (const TUndoEntry& lEntry : lEntries) {
        const TTrashRestoreResult lRestored = RestoreFromTrash(lEntry.Original);
        if (lRestored.Error != 0 && lFirstError == 0)
          lFirstError = lRestored.Error;
      }
      if (lFirstError != 0)
        RaiseCode(WindowsErrorFromErrno(lFirstError));
      return true;
    }
    case TUndoKind::CopiesToTrash: {
      QStringList lMade;
      for (const TUndoEntry& lEntry : lEntries)
        lMade.append(lEntry.Made);
      // The copies go through the trash and not through a final delete, so changes made to them
      // since the run are not lost.
      const TEngineOutcome lOutcome =
          RunAndWait(lMade, TFileOperationOptions::Create(QString(), DeleteOperation, {}, KeepExisting, -1));
      if (!lOutcome.Failed.isEmpty())
        RaiseCode(uint32_t(TFileOperation::ExitCodeOf(lOutcome.Failed, lOutcome.Cancelled)));
      return true;
    }
    case TUndoKind::MoveBack: {
      // One request per folder the items came from; nothing there is replaced.
      QMap<QString, QStringList> lByFolder;
      // An engine request has one destination, hence the grouping: /c/x and /c/y that came from
      // /a, and /c/z that came from /b, make one request to /a and one to /b. A failed request
      // raises before the next folder is tried.
      for (const TUndoEntry& lEntry : lEntries)
        lByFolder[FolderPart(lEntry.Original)].append(lEntry.Made);
      for (auto lIt = lByFolder.cbegin(); lIt != lByFolder.cend(); ++lIt) {
        const TEngineOutcome lOutcome =
            RunAndWait(lIt.value(), TFileOperationOptions::Create(lIt.key(), MoveOperation, {}, KeepExisting, -1));
        if (!lOutcome.Failed.isEmpty())
          RaiseCode(uint32_t(TFileOperation::ExitCodeOf(lOutcome.Failed, lOutcome.Cancelled)));
      }
      return true;
    }
    }
  } catch (const EOSError& lError) {
    HandleFailure(lError.ErrorCode, false);
    if (fRaiseExceptions)
      throw;
  }
  return false;
}

// Base and extension are prepared once for the numbering: "photo.jpg" leads to "photo (2).jpg",
// while ".profile" counts as all base and leads to ".profile (2)".
void TQivFileOperation::RunRename(const QList<Ref<IItemIdList>>& pSources, const QString& pName)
{
  const QFileInfo lName(pName);
  const QString lBase = lName.completeBaseName().isEmpty() ? pName : lName.completeBaseName();
  const QString lExtension =
      lName.completeBaseName().isEmpty() || lName.suffix().isEmpty() ? QString() : QLatin1Char('.') + lName.suffix();
  for (const Ref<IItemIdList>& lSource : pSources) {
    // With the collision rule a taken name gets " (2)", " (3)", ... before its extension.
    for (int lNumber = 1;; ++lNumber) {
      // Counting starts anew for each source, so with several sources the names given to earlier
      // ones are found taken and passed over.
      const QString lCandidate = lNumber == 1 ? pName : lBase + QStringLiteral(" (%1)").arg(lNumber) + lExtension;
      try {
        lSource->Rename(lCandidate, 0, true);
        break;
      } catch (const ENavloraError& lError) {
        // Only a taken name under soRenameCollision leads to another try; other errors go straight
        // to the caller. The bound ends the search once " (10000)" is taken too, and that last
        // error is the one raised.
        if (lError.ErrorCode != ERROR_ALREADY_EXISTS || !fOptions.Contains(soRenameCollision) || lNumber >= 10000)
          throw;
      }
    }
  }
}

// ---- shortcuts ----------------------------------------------------------------------------------

void TQivFileOperation::RunShortcut(TQivOperationType pOperation, const Ref<IItemIdListCollection>& pSources,
                                    const QString& pDestination, const Ref<IItemIdList>& pDestinationIdList,
                                    TOperationOptions pOptions)
{
  // The object goes when this returns, and its undo list with it, so a shortcut cannot be undone
  // through Undo. Execute's result can be ignored because failures are raised.
  Ref<TQivFileOperation> lOperation = Make<TQivFileOperation>();
  lOperation->SetOperation(pOperation);
  lOperation->SetSourceFiles(pSources);
  lOperation->SetDestination(pDestination);
  lOperation->SetDestinationIdList(pDestinationIdList);
  lOperation->SetOptions(pOptions);
  lOperation->SetRaiseExceptions(true);
  lOperation->Execute();
}

void TQivFileOperation::Copy(const QString& pSource, const QString& pFolder, TOperationOptions pOptions)
{
  RunShortcut(otCopy, CollectionOf(ItemOf(pSource)), pFolder, nullptr, pOptions);
}

// A null pSource becomes an empty collection and so raises ERROR_PATH_NOT_FOUND.
void TQivFileOperation::Copy(const Ref<IItemIdList>& pSource, const Ref<IItemIdList>& pFolder,
                             TOperationOptions pOptions)
{
  RunShortcut(otCopy, CollectionOf(pSource), QString(), pFolder, pOptions);
}

void TQivFileOperation::Copy(const Ref<IItemIdListCollection>& pSources, const Ref<IItemIdList>& pFolder,
                             TOperationOptions pOptions)
{
  RunShortcut(otCopy, pSources, QString(), pFolder, pOptions);
}

void TQivFileOperation::Move(const QString& pSource, const QString& pFolder, TOperationOptions pOptions)
{
  RunShortcut(otMove, CollectionOf(ItemOf(pSource)), pFolder, nullptr, pOptions);
}

void TQivFileOperation::Move(const Ref<IItemIdList>& pSource, const Ref<IItemIdList>& pFolder,
                             TOperationOptions pOptions)
{
  RunShortcut(otMove, CollectionOf(pSource), QString(), pFolder, pOptions);
}

void TQivFileOperation::Move(const Ref<IItemIdListCollection>& pSources, const Ref<IItemIdList>& pFolder,
                             TOperationOptions pOptions)
{
  RunShortcut(otMove, pSources, QString(), pFolder, pOptions);
}

void TQivFileOperation::Delete(const QString& pSource, TOperationOptions pOptions)
{
  RunShortcut(otDelete, CollectionOf(ItemOf(pSource)), QString(), nullptr, pOptions);
}

void TQivFileOperation::Delete(const Ref<IItemIdList>& pSource, TOperationOptions pOptions)
{
  RunShortcut(otDelete, CollectionOf(pSource), QString(), nullptr, pOptions);
}

void TQivFileOperation::Delete(const Ref<IItemIdListCollection>& pSources, TOperationOptions pOptions)
{
  RunShortcut(otDelete, pSources, QString(), nullptr, pOptions);
}

// The new name travels in the destination string. RunTask keeps just its last component, so a path
// given here does not move the item to another folder.
void TQivFileOperation::Rename(const QString& pSource, const QString& pNewName, TOperationOptions pOptions)
{
  RunShortcut(otRename, CollectionOf(ItemOf(pSource)), pNewName, nullptr, pOptions);
}

void TQivFileOperation::Rename(const Ref<IItemIdList>& pSource, const QString& pNewName, TOperationOptions pOptions)
{
  RunShortcut(otRename, CollectionOf(pSource), pNewName, nullptr, pOptions);
}

void TQivFileOperation::Rename(const Ref<IItemIdListCollection>& pSources, const QString& pNewName,
                               TOperationOptions pOptions)
{
  pOptions.Include(soRenameCollision);
  RunShortcut(otRename, pSources, pNewName, nullptr, pOptions);
}

// The folder part of pPath must already exist, as RunTask checks; it is not created.
void TQivFileOperation::NewFile(const QString& pPath, TOperationOptions pOptions)
{
  RunShortcut(otNewFile, nullptr, pPath, nullptr, pOptions);
}

void TQivFileOperation::NewFile(const Ref<IItemIdList>& pFolder, const QString& pNewName, TOperationOptions pOptions)
{
  RunShortcut(otNewFile, nullptr, pNewName, pFolder, pOptions);
}

void TQivFileOperation::NewFolder(const QString& pPath, TOperationOptions pOptions)
{
  RunShortcut(otNewFolder, nullptr, pPath, nullptr, pOptions);
}

void TQivFileOperation::NewFolder(const Ref<IItemIdList>& pFolder, const QString& pNewName, TOperationOptions pOptions)
{
  RunShortcut(otNewFolder, nullptr, pNewName, pFolder, pOptions);
}

// Does not use RunShortcut, which has no way to pass a property table; the steps are otherwise the
// same, without a destination.
void TQivFileOperation::SetProperty(const Ref<IItemIdListCollection>& pSources, const TShellColumnId& pProperty,
                                    const TShellPropertyValue& pValue, TOperationOptions pOptions)
{
  Ref<TQivFileOperation> lOperation = Make<TQivFileOperation>();
  lOperation->SetOperation(otSetProperties);
  lOperation->SetSourceFiles(pSources);
  lOperation->SetProperties({{pProperty, pValue}});
  lOperation->SetOptions(pOptions);
  lOperation->SetRaiseExceptions(true);
  lOperation->Execute();
}

void TQivFileOperation::Zip(const QString& pSource, const QString& pArchive)
{
  RunShortcut(otZip, CollectionOf(ItemOf(pSource)), pArchive, nullptr, DefaultOptions());
}

void TQivFileOperation::Zip(const Ref<IItemIdListCollection>& pSources, const Ref<IItemIdList>& pArchive)
{
  RunShortcut(otZip, pSources, QString(), pArchive, DefaultOptions());
}

// The archive is the source here, and pFolder must be an existing folder and not a link to one.
void TQivFileOperation::Unzip(const QString& pArchive, const QString& pFolder, TOperationOptions pOptions)
{
  RunShortcut(otUnzip, CollectionOf(ItemOf(pArchive)), pFolder, nullptr, pOptions);
}
