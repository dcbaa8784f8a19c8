#include "fileops/Qiv.FileOperations.WorkItem.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "core/threading/ThreadPool.h"
#include "enumerators/Qiv.Net.URL.h"
#include "fileops/Qiv.FileOperations.MoveCopy.h"
#include "fileops/Qiv.FileOperations.ThreadPool.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

// The options of the progress of an operation: its own time estimate, no minimize button,
// shown at once.
constexpr TProgressDialogOptions cFileOperationProgressOptions = 0x080A;

bool SingleThreadedFileOperationsSetting()
{
  Ref<IFileOperationEngineSettings> lSettings;
  return TQivGlobalContainer::TryResolve(lSettings) && lSettings->GetSingleThreadedFileOperations();
}

// The information task dialog of the engine (answered at once without a window).
void ShowFileOperationInformation(const QString& pText)
{
  TTaskDialogProperties lProperties;
  lProperties.Text = pText;
  lProperties.IconType = diInformation;
  TDialog::ShowTaskDialog(lProperties);
}

// The progress of one operation, shared by its work items on several workers: every call
// is made under one lock, so a control that keeps plain fields (the silent one) is safe.
class TSharedOperationProgress : public TInterfacedObject, public virtual IQivProgressControl
{
  // pCall under the lock.
  template <class F>
  auto Locked(F&& pCall)
  {
    std::lock_guard lGuard(fLock);
    return pCall();
  }

public:
  explicit TSharedOperationProgress(Ref<IQivProgressControl> pProgress)
      : fProgress(std::move(pProgress))
  {
  }
  int32_t GetMax() override
  {
    return Locked([this] { return fProgress->GetMax(); });
  }
  QString GetCaption() override
  {
    return Locked([this] { return fProgress->GetCaption(); });
  }
  void SetMax(int32_t pValue) override
  {
    Locked([&] { fProgress->SetMax(pValue); });
  }
  void SetCaption(const QString& pValue) override
  {
    Locked([&] { fProgress->SetCaption(pValue); });
  }
  void SetPosition(int32_t pPosition) override
  {
    Locked([&] { fProgress->SetPosition(pPosition); });
  }
  void SetMarquee(bool pValue) override
  {
    Locked([&] { fProgress->SetMarquee(pValue); });
  }
  bool GetMarquee() override
  {
    return Locked([this] { return fProgress->GetMarquee(); });
  }
  void StepIt(int32_t pDelta, const QString& pLine1, const QString& pLine2) override
  {
    Locked([&] { fProgress->StepIt(pDelta, pLine1, pLine2); });
  }
  void Show() override
  {
    Locked([this] { fProgress->Show(); });
  }
  void Close() override
  {
    Locked([this] { fProgress->Close(); });
  }
  void Cancel() override
  {
    Locked([this] { fProgress->Cancel(); });
  }
  bool IsCancellationRequested() override
  {
    return Locked([this] { return fProgress->IsCancellationRequested(); });
  }

private:
  const Ref<IQivProgressControl> fProgress;
  std::recursive_mutex fLock; // a control may call back into itself (a cancel from a step)
};

// The progress of every operation under way, for a cancel that comes from outside the
// operation (the signal that interrupts a run). Once that cancel came, every operation that
// starts later is cancelled at its start: the run is ending, and an operation queued before
// the signal (or started by a search that ends meanwhile) must not hold it up.
std::mutex gRunningLock;
std::vector<Ref<IQivProgressControl>> gRunning;
bool gCancelAll = false; // under gRunningLock

// Keeps pProgress among the running operations while it lives; cancels it at once when the
// running operations were cancelled before it started.
class TRunningOperation
{
public:
  explicit TRunningOperation(Ref<IQivProgressControl> pProgress)
      : fProgress(std::move(pProgress))
  {
    bool lCancel = false;
    {
      std::lock_guard lGuard(gRunningLock);
      gRunning.push_back(fProgress);
      lCancel = gCancelAll;
    }
    if (lCancel)
      fProgress->Cancel();
  }
  ~TRunningOperation()
  {
    std::lock_guard lGuard(gRunningLock);
    gRunning.erase(std::find(gRunning.begin(), gRunning.end(), fProgress));
  }
  TRunningOperation(const TRunningOperation&) = delete;
  TRunningOperation& operator=(const TRunningOperation&) = delete;

private:
  const Ref<IQivProgressControl> fProgress;
};

// Deletes the pool after its shut-down (its threads end while the whole object exists).
struct TOperationPoolDeleter
{
  void operator()(TFileOperationThreadPool* pPool) const
  {
    pPool->ShutDownBeforeFree();
    delete pPool;
  }
};

// The first line of the question about pObject's target, empty when there is nothing to
// ask: no destination, RenameNewIfExisting, or a target that is neither the object itself
// nor (for a folder) inside it.
QString SourceConflictText(const Ref<IHierarchicalObject>& pObject, const TFileOperationOptions& pOptions)
{
  if (pOptions.Destination.isEmpty() || pOptions.CollisionBehavior == RenameNewIfExisting)
    return QString();
  const QString lSource = pObject->GetFullPath();
  const QString lTarget = TFileOperation::CombinePath(
      lSource, pOptions.Destination, TFileOperation::GetPreserveDirLevel(pObject, pOptions.PreserveDirLevel));
  if (TPath::Equals(lSource, lTarget))
    return ResStr("Source and destination file are equal.");
  if (pObject->IsFolder() && TPath::IsSubPathOf(lSource, lTarget))
    return ResStr("The destination directory is a sub directory of the source directory.");
  return QString();
}

// An address as Destination of an operation that needs one, with no destination root:
// the root is made for it. A root of file-system kind has a local path here, so an address
// that makes one (or none) is no place this run can write to: refused with an error (its
// credentials left out), so that nothing is written under a local name built from it.
// False when refused.
bool ResolveAddressDestination(TFileOperationOptions& pOptions)
{
  const TFileOperationType lType = pOptions.OperationType;
  const bool lNeedsDestination =
      lType == MoveOperation || lType == CopyOperation || lType == ZipOperation || lType == ExecOperation;
  if (!lNeedsDestination || pOptions.DestinationRoot || !TURL::IsURL(pOptions.Destination))
    return true;
  QString lWhy;
  Ref<IHierarchicalRoot> lRoot;
  try {
    lRoot = TDSMCustomRoots::CreateRoot(pOptions.Destination, nullptr);
  } catch (const Exception& lError) {
    lWhy = lError.Message();
  }
  if (lRoot && !TFileOperation::IsFileSystemRoot(lRoot)) {
    lRoot->SetState(lRoot->GetState() & ~rsInitializing);
    pOptions.DestinationRoot = lRoot;
    return true;
  }
  if (lWhy.isEmpty())
    lWhy = EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pOptions.Destination).Message();
  TDialog::ShowError(QString(),
                     TTextLog::WithoutCredentials(ResStr("Invalid destination path") + QStringLiteral(": ") + lWhy));
  return false;
}

// The items in an order that takes turns among the folders of their objects (pFolders, one
// per item), each folder's items in their own order. The workers take the items one after
// the other; in this order they work in different folders at once, rather than queue on
// the one folder's lock as each of them makes its files there.
void TakeTurnsAmongFolders(IWorkItems& pItems, const QStringList& pFolders)
{
  QHash<QString, qsizetype> lGroupOf;
  std::vector<std::vector<qsizetype>> lGroups;
  for (qsizetype lIndex = 0; lIndex < qsizetype(pItems.size()); ++lIndex) {
    auto lGroup = lGroupOf.constFind(pFolders[lIndex]);
    if (lGroup == lGroupOf.constEnd()) {
      lGroup = lGroupOf.insert(pFolders[lIndex], qsizetype(lGroups.size()));
      lGroups.emplace_back();
    }
    lGroups[size_t(*lGroup)].push_back(lIndex);
  }
  if (lGroups.size() < 2)
    return;
  IWorkItems lOrdered;
  lOrdered.reserve(pItems.size());
  for (size_t lRound = 0; lOrdered.size() < pItems.size(); ++lRound)
    for (const std::vector<qsizetype>& lGroup : lGroups)
      if (lRound < lGroup.size())
        lOrdered.push_back(std::move(pItems[size_t(lGroup[lRound])]));
  pItems = std::move(lOrdered);
}

// What a run with an undo script says of a delete for good, on standard error and in its log.
QString NoUndoForDeleteText()
{
  return ResStr("No undo script is written for /DELETE: what is deleted for good cannot be put back.");
}

} // namespace

// ---- The entry ----------------------------------------------------------------------------------

void TFileOperation::Execute(const THierarchicalObjects& pHierarchicalObjects,
                             const TFileOperationOptions& pFileOperationOptions,
                             const TOnOperationFinishedEvent& pOnOperationFinished)
{
  TDebugLog::LogMessage(QStringLiteral("TFileOperation.Execute. Operation + \"") +
                        TFileOperationTypeHelper::GetCaption(pFileOperationOptions.OperationType) +
                        QStringLiteral("\". Destination: \"") +
                        TTextLog::WithoutCredentials(pFileOperationOptions.Destination) + QLatin1Char('"'));
  if (pFileOperationOptions.OperationType == NoOperation)
    return;
  if (pFileOperationOptions.OperationType == PasteOperation) {
    // Without a window there is no clipboard to paste from: refused, nothing changes.
    TDialog::ShowError(TFileOperationTypeHelper::GetCaption(PasteOperation),
                       TFileOperation::ClipboardRefusalText().trimmed());
    if (pOnOperationFinished)
      pOnOperationFinished(pFileOperationOptions, {}, {}, true);
    return;
  }
  if (pHierarchicalObjects.isEmpty()) {
    ShowFileOperationInformation(
        ResStr("No items are selected. Please select at least one file or folder to execute this operation."));
    if (pOnOperationFinished)
      pOnOperationFinished(pFileOperationOptions, {}, {}, false);
    return;
  }
  TFileOperationOptions lOptions = pFileOperationOptions;
  if (!ResolveAddressDestination(lOptions)) {
    if (pOnOperationFinished)
      pOnOperationFinished(pFileOperationOptions, {}, {}, true);
    return;
  }
  const Ref<IWorkItem> lItem = Make<TFileOperationWorkItem>(pHierarchicalObjects, lOptions, pOnOperationFinished);
  TWorkerThreadPool::Instance()->AddWorkItem(lItem, TPriority::Normal);
}

void TFileOperationEngine::Execute(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
                                   const TOnOperationFinishedEvent& pOnFinished)
{
  TFileOperation::Execute(pObjects, pOptions, pOnFinished);
}

void RegisterFileOperationEngine()
{
  TQivGlobalContainer::RegisterType<IFileOperationEngine, TFileOperationEngine>().AsSingleton();
}

// ---- TFileOperationWorkItem ---------------------------------------------------------------------

TFileOperationWorkItem::TFileOperationWorkItem(const THierarchicalObjects& pHierarchicalObjects,
                                               const TFileOperationOptions& pFileOperationOptions,
                                               const TOnOperationFinishedEvent& pOnOperationFinished)
    : fHierarchicalObjects(pHierarchicalObjects)
    , fFileOperationOptions(pFileOperationOptions)
    , fOnOperationFinished(pOnOperationFinished)
    , fErrors(TConcurrentList<Ref<IHierarchicalObject>>::CreateList())
    , fAffectedElements(TConcurrentList<Ref<IHierarchicalObject>>::CreateList())
{
  fRootDictionary = TMetaRootOperations::SplitByRoot(fHierarchicalObjects, true);
}

void TFileOperationWorkItem::InvokeFinishEvent(bool pCancelled)
{
  const TOnOperationFinishedEvent lEvent = std::exchange(fOnOperationFinished, nullptr);
  if (!lEvent)
    return;
  THierarchicalObjects lHandled;
  THierarchicalObjects lFailed;
  for (int lIndex = 0; lIndex < fAffectedElements->GetCount(); ++lIndex)
    lHandled.append(fAffectedElements->GetItem(lIndex));
  for (int lIndex = 0; lIndex < fErrors->GetCount(); ++lIndex)
    lFailed.append(fErrors->GetItem(lIndex));
  lEvent(fFileOperationOptions, lHandled, lFailed, pCancelled);
}

void TFileOperationWorkItem::InvokeCancelFinishEvent()
{
  InvokeFinishEvent(true);
}

bool TFileOperationWorkItem::InitializeLogFile(Ref<IFileOperationLogFile>& pLogFile)
{
  pLogFile = nullptr;
  if (!fFileOperationOptions.CreateLogFile || fFileOperationOptions.LogFileName.isEmpty())
    return true;
  const QString lName = fFileOperationOptions.LogFileName;
  try {
    pLogFile = TTextLog::Open(lName);
    TDebugLog::LogMessage(QStringLiteral("TFileOperationWorkItem.InitializeLogFile: ") + lName);
    return true;
  } catch (const Exception& lError) {
    pLogFile = nullptr;
    return TFileOperationDialogs::AskToContinueAfterError(
               ResStr("Error while creating log file \"%s\":").replace(QStringLiteral("%s"), lName) +
               QStringLiteral("\r\n") + lError.Message() + QStringLiteral("\r\n\r\n") +
               ResStr("Press \"OK\" to continue.")) == drOk;
  }
}

bool TFileOperationWorkItem::InitializeUndoStreamWriter(Ref<IUndoStreamWriter>& pUndoStreamWriter)
{
  pUndoStreamWriter = nullptr;
  const TFileOperationType lType = fFileOperationOptions.OperationType;
  if (!fFileOperationOptions.CreateUndoScript || fFileOperationOptions.UndoScriptName.isEmpty())
    return true;
  if (lType == DeleteNoUndoOperation) {
    // No script at all: an empty one would end with status 0, as if everything were undone.
    // The run says so before anything is deleted (the log gets it after its header).
    TConsole::WriteError(NoUndoForDeleteText());
    return true;
  }
  // A copy without destination goes to the clipboard: nothing to undo.
  const bool lTransfer =
      (lType == MoveOperation || lType == CopyOperation) && !fFileOperationOptions.Destination.isEmpty();
  if (!lTransfer && lType != DeleteOperation && lType != ZipOperation)
    return true;
  const QString lName = fFileOperationOptions.UndoScriptName;
  bool lReplace = false;
  if (PathExists(lName, TItemKind::Any, TFollowLinks::No)) {
    const TFileOperationDialogs::TUndoScriptAnswer lAnswer = TFileOperationDialogs::AskUndoScriptExists(lName);
    if (lAnswer == TFileOperationDialogs::usCancel)
      return false;
    lReplace = lAnswer == TFileOperationDialogs::usReplace; // replaced in place, a link never followed
  }
  try {
    pUndoStreamWriter = TFileOperationsUndoStreamWriter::Open(lName, lReplace);
    return true;
  } catch (const Exception& lError) {
    pUndoStreamWriter = nullptr;
    const QString lCaption = lReplace ? ResStr("Error while replacing undo script file \"%s\":")
                                      : ResStr("Error while creating undo script file \"%s\":");
    return TFileOperationDialogs::AskToContinueAfterError(
               QString(lCaption).replace(QStringLiteral("%s"), lName) + QStringLiteral("\r\n") + lError.Message() +
               QStringLiteral("\r\n\r\n") + ResStr("Press \"OK\" to continue.")) == drOk;
  }
}

void TFileOperationWorkItem::RemoveNestedSources(THierarchicalObjects& pList, const Ref<IQivProgressControl>& pProgress)
{
  if (pList.isEmpty())
    return;
  // The order of TSubfolderComparer, with each object's key made once: the keys come from
  // the metadata cache, and a sort asks for each of them many times. The sort of the
  // logical order collates each key at most once (the paths of found files share long
  // folder names and differ in numbers, which a comparison of its own collates again and
  // again); a cancelled run does not sort.
  std::vector<QString> lKeys;
  lKeys.reserve(size_t(pList.size()));
  for (const Ref<IHierarchicalObject>& lObject : pList)
    lKeys.push_back(TSubfolderComparer::GetKey(lObject));
  std::vector<size_t> lOrder(lKeys.size());
  std::iota(lOrder.begin(), lOrder.end(), size_t(0));
  if (!pProgress || !pProgress->IsCancellationRequested())
    SortPlacesByTextLogical(lOrder, lKeys, 1);
  // One pass: an object that lies inside the last one kept, or equals it, goes.
  THierarchicalObjects lKept;
  lKept.reserve(pList.size());
  QString lLastPath;
  size_t lIndex = 0;
  for (; lIndex < lOrder.size(); ++lIndex) {
    if (lIndex > 0 && pProgress && pProgress->IsCancellationRequested())
      break;
    const Ref<IHierarchicalObject>& lObject = pList[qsizetype(lOrder[lIndex])];
    QString lPath = lObject->GetFullPath();
    if (lIndex > 0 && (TPath::IsSubPathOf(lLastPath, lPath) || TPath::Equals(lLastPath, lPath)))
      continue;
    lKept.append(lObject);
    lLastPath = std::move(lPath);
  }
  // Cancelled: what was not looked at stays, in its sorted place.
  for (; lIndex < lOrder.size(); ++lIndex)
    lKept.append(pList[qsizetype(lOrder[lIndex])]);
  pList = std::move(lKept);
}

int TFileOperationWorkItem::CountSources(const Ref<IQivProgressControl>& pProgress)
{
  int lCount = 0;
  for (TRootShare& lShare : fRootDictionary) {
    RemoveNestedSources(lShare.Objects, pProgress);
    lCount += int(lShare.Objects.size());
  }
  return lCount;
}

bool TFileOperationWorkItem::UseRootWorkItem(const TFileOperationOptions& pOptions, const Ref<IHierarchicalRoot>& pRoot,
                                             bool pSingleThreaded)
{
  switch (pOptions.OperationType) {
  case ExecOperation: return pSingleThreaded;
  case DeleteOperation: return !pRoot || TFileOperation::IsFileSystemRoot(pRoot);
  case CopyOperation: {
    if (pOptions.Destination.isEmpty())
      return true; // a copy to the clipboard
    const Ref<IRootOperations> lOperations = Supports<IRootOperations>(pRoot);
    return lOperations && Supports<ISingleThreaded>(lOperations);
  }
  default: return false;
  }
}

bool TFileOperationWorkItem::ConfirmOperation()
{
  switch (fFileOperationOptions.OperationType) {
  case MoveOperation: return TFileOperationDialogs::WarnForSystemFolders(fHierarchicalObjects, MoveOperation);
  case DeleteOperation:
    for (const TRootShare& lShare : fRootDictionary)
      if (lShare.Root && !TFileOperation::IsFileSystemRoot(lShare.Root) &&
          !TFileOperationDialogs::ShowForceDeleteConfirmation(fRootDictionary))
        return false;
    return true;
  case DeleteNoUndoOperation: return TFileOperationDialogs::ShowDeleteConfirmation(fHierarchicalObjects, true);
  default: return true;
  }
}

TQivDialogResult TFileOperationWorkItem::CheckSourceAndDestination(const Ref<IHierarchicalObject>& pObject,
                                                                   const TFileOperationOptions& pOptions,
                                                                   bool pYesToAll)
{
  const QString lFirstLine = SourceConflictText(pObject, pOptions);
  if (lFirstLine.isEmpty())
    return drOk;
  if (pYesToAll)
    return drYesToAll;
  const QString lTarget =
      TFileOperation::CombinePath(pObject->GetFullPath(), pOptions.Destination,
                                  TFileOperation::GetPreserveDirLevel(pObject, pOptions.PreserveDirLevel));
  return TFileOperationDialogs::ConfirmSkip(lFirstLine + QStringLiteral("\r\n\"") + lTarget +
                                            QStringLiteral("\"\r\n\r\n") + ResStr("Ignore this file?"));
}

void TFileOperationWorkItem::CancelRunningOperations()
{
  std::vector<Ref<IQivProgressControl>> lRunning;
  {
    std::lock_guard lGuard(gRunningLock);
    gCancelAll = true;
    lRunning = gRunning;
  }
  // Outside the lock: a control's cancel may end its operation, which leaves the list.
  for (const Ref<IQivProgressControl>& lProgress : lRunning)
    lProgress->Cancel();
}

void TFileOperationWorkItem::AllowOperationsAgain()
{
  std::lock_guard lGuard(gRunningLock);
  gCancelAll = false;
}

void TFileOperationWorkItem::DoWork()
{
  Ref<IFileOperationLogFile> lLogFile;
  Ref<IUndoStreamWriter> lUndoStreamWriter;
  // The log is open before the confirmation is asked.
  if (!InitializeLogFile(lLogFile) || !ConfirmOperation() || !InitializeUndoStreamWriter(lUndoStreamWriter)) {
    InvokeCancelFinishEvent();
    return;
  }
  const TFileOperationType lType = fFileOperationOptions.OperationType;
  const QString lCaption = TFileOperationTypeHelper::GetCaption(lType);
  const Ref<IQivProgressControl> lProgress = Make<TSharedOperationProgress>(
      CreateProgressControl(cFileOperationProgressOptions, TProgressDialogStrings(), nullptr));
  const TRunningOperation lRunning(lProgress);
  lProgress->SetCaption(lCaption);
  lProgress->SetMarquee(true);
  QString lPreparing = ResStr("Preparing to %s").replace(QStringLiteral("%s"), lCaption.toLower());
  if (!lPreparing.isEmpty())
    lPreparing[0] = lPreparing[0].toUpper();
  lProgress->StepIt(0, lPreparing, ResStr("Collecting") + QLatin1Char(' ') + ResStr("Items"));
  lProgress->SetMax(lType == ExecOperation ? int(fHierarchicalObjects.size()) : CountSources(lProgress));
  if (lProgress->IsCancellationRequested()) {
    if (lLogFile)
      lLogFile->WriteAborted();
    InvokeCancelFinishEvent();
    return;
  }

  TOperationWorkItemSettings lSettings;
  lSettings.FileOperationOptions = fFileOperationOptions;
  lSettings.Logging.Progress = lProgress;
  lSettings.Logging.Logfile = lLogFile;
  lSettings.Logging.AffectedElements = fAffectedElements;
  lSettings.Logging.Errors = fErrors;
  Ref<IQivZIP> lContainer;
  if (lType == ZipOperation) {
    const Ref<TFileOperationsZip> lZip = Make<TFileOperationsZip>(lSettings);
    lZip->SetUndoScript(lUndoStreamWriter);
    lContainer = lZip;
    lSettings.FileOperationOptions = lContainer->GetFileOperationOptions();
  } else if (lType != CompressOperation && lType != DeCompressOperation)
    lProgress->SetMarquee(false);
  if (lLogFile) {
    lLogFile->WriteHeader(lSettings.FileOperationOptions);
    if (lType == DeleteNoUndoOperation && fFileOperationOptions.CreateUndoScript &&
        !fFileOperationOptions.UndoScriptName.isEmpty())
      lLogFile->WriteEntry(true, lCaption, QString(), QString(), NoUndoForDeleteText());
    lLogFile->WriteColumnHeader();
  }

  std::unique_ptr<TFileOperationThreadPool, TOperationPoolDeleter> lPool(new TFileOperationThreadPool(
      fRootDictionary, lSettings.FileOperationOptions, lSettings.Logging, lUndoStreamWriter, lContainer));
  lPool->SetPaused(true);
  const bool lSingleThreaded = SingleThreadedFileOperationsSetting();
  IWorkItems lPending;
  QStringList lPendingFolders; // the folder of each per-object item
  // The folders that the moves and copies of single files (found files) make take their
  // source folders' times once the whole operation has written them (a folder source sees
  // to its own).
  TMoveCopyOperation::TFolderTimes lMadeFolderTimes;
  QHash<QString, bool> lTimedFolders; // the source folders whose files' target folders were looked at
  THierarchicalObjects lRootObjects;
  Ref<IHierarchicalRoot> lRootItemRoot;
  for (const TRootShare& lShare : fRootDictionary) {
    if (UseRootWorkItem(lSettings.FileOperationOptions, lShare.Root, lSingleThreaded)) {
      lRootObjects.append(lShare.Objects);
      if (!lRootItemRoot)
        lRootItemRoot = lShare.Root;
      continue;
    }
    TQivDialogResult lAnswer = drNone;
    for (const Ref<IHierarchicalObject>& lObject : lShare.Objects) {
      lAnswer = CheckSourceAndDestination(lObject, lSettings.FileOperationOptions, lAnswer == drYesToAll);
      if (lAnswer == drCancel) {
        lProgress->Close();
        InvokeCancelFinishEvent();
        return;
      }
      if (lAnswer == drYes || lAnswer == drYesToAll) {
        // Skipped at the user's word: reported once, like a target that is kept.
        TOperationWorkItemSettings lSkipped = lSettings;
        lSkipped.SetSource(lObject);
        TMoveCopyOperation::ReportSuccess(lSkipped, lObject, lSettings.FileOperationOptions.Destination,
                                          ResStr("Skipped") + QStringLiteral(". ") +
                                              SourceConflictText(lObject, lSettings.FileOperationOptions));
        continue;
      }
      lProgress->StepIt(0, QString(), QString());
      if (lProgress->IsCancellationRequested()) {
        InvokeCancelFinishEvent();
        return;
      }
      TOperationWorkItemSettings lItemSettings = lSettings;
      lItemSettings.SetSource(lObject);
      // The files of one folder go into one folder: the first of them stands for all.
      if (!lObject->IsFolder() && TMoveCopyOperation::KeepsMadeFolderTimes(lItemSettings) &&
          (!lObject->GetRoot() || TFileOperation::IsFileSystemRoot(lObject->GetRoot())) &&
          !std::exchange(lTimedFolders[TPath::GetParentFolder(lObject->GetFullPath())], true))
        TMoveCopyOperation::CollectMadeFolderTimes(lItemSettings, {lObject}, lMadeFolderTimes);
      lPending.push_back(Make<TInvokeOperationWorkItem>(lItemSettings, lUndoStreamWriter, lContainer));
      lPendingFolders.append(TPath::GetParentFolder(lObject->GetFullPath()));
    }
  }
  // Only where the order leaves the result alone: a move or copy whose targets cannot meet
  // (a ZIP file's entries and the flattened targets that the collision rule decides in turn
  // keep the selection's order).
  const TFileOperationOptions& lChosen = lSettings.FileOperationOptions;
  if ((lType == MoveOperation || lType == CopyOperation) && !TMoveCopyOperation::NeedsSerializedTransfer(lChosen) &&
      lPool->MaxRunningThreads() > 1)
    TakeTurnsAmongFolders(lPending, lPendingFolders);
  if (!lRootObjects.isEmpty()) {
    // The objects of every root handled as a whole go to one work item; the per-object
    // items of the other roots run beside it.
    TOperationWorkItemSettings lItemSettings = lSettings;
    lItemSettings.Sources = lRootObjects;
    lPending.push_back(Make<TInvokeMultiOperationWorkItem>(lItemSettings, lRootItemRoot, lUndoStreamWriter));
  }
  if (lPending.empty()) {
    lProgress->Close();
    if (lLogFile)
      lLogFile->Dispose();
    if (lUndoStreamWriter)
      lUndoStreamWriter->Dispose();
    InvokeFinishEvent(false);
    return;
  }
  TOnOperationFinishedEvent lOnFinished = std::exchange(fOnOperationFinished, nullptr);
  if (!lMadeFolderTimes.empty())
    lOnFinished = [lTimes = std::move(lMadeFolderTimes), lDestination = lSettings.FileOperationOptions.Destination,
                   lThen = std::move(lOnFinished)](const TFileOperationOptions& pOptions,
                                                   const THierarchicalObjects& pHandled,
                                                   const THierarchicalObjects& pFailed, bool pCancelled) {
      TMoveCopyOperation::ApplyFolderTimes(lDestination, lTimes);
      if (lThen)
        lThen(pOptions, pHandled, pFailed, pCancelled);
    };
  lPool->SetOnOperationFinished(lOnFinished);
  lPool->AddWorkItems(lPending, TPriority::Highest);
  lPending.clear();
  lContainer = nullptr;
  lUndoStreamWriter = nullptr;
  lLogFile = nullptr;
  lSettings.Clear();
  lPool->SetPaused(false);
  lPool->WaitForOperationFinished();
}
