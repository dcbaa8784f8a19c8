/*
 * Holds the logic behind the move dialog without any window: labels, totals, checks before the
 * start and messages after the end. ShowFileOperationDialog is the main path: it loads the options
 * into the frame, lets pShow run the window on this object, writes the choices back and starts the
 * file operation. The frame's controls hold the destination and the ticked options, and the checks
 * read them from there. CheckExecute, DestinationRefused, LoadRememberedDestination and Closing
 * are not called on that path itself, so a window that needs them calls them from pShow.
 */
#include "windows/fileops/QIV.UI.MoveDialog.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"
#include "settings/Qiv.GlobalOptions.Common.h"

namespace {

// The caption of a box without its accelerator.
QString Plain(const QString& pCaption)
{
  QString lText = pCaption;
  return lText.remove(u'&');
}

bool IsLocalPrefix(const QString& pPrefix)
{
  // The colon is part of the prefix. webdav: and vdisk: count as local here, so a source root with
  // one of them does not bring up the options check.
  for (const char* lLocal : {"file:", "webdav:", "vdisk:"})
    if (pPrefix.compare(QLatin1String(lLocal), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

QString TUnsupportedOptions::Instruction() const
{
  return PrivilegesOnly ? ResStr("The following options require specific privileges and won't be taken into account "
                                 "if they are missing:")
                        : ResStr("The following options are not supported and won't be taken into account when "
                                 "executing the operation:");
}

QString TUnsupportedOptions::Text() const
{
  // Each entry in Lines ends with a line break, so this one leaves a blank line before the
  // question.
  return Lines + u'\n' + ResStr("Do you want to continue anyway?");
}

TMoveToDialogCore::TMoveToDialogCore(const THierarchicalObjects& pObjects, const Ref<IMoveDestinationStore>& pStore)
    : fObjects(pObjects)
    , fFrame(pStore)
    , fNumberLabel(ResStr("Number of checked items:"))
    , fSizeLabel(ResStr("Total size of checked items:"))
{
}

void TMoveToDialogCore::SetMarkState(TMarkState pState)
{
  fMarkState = pState;
  // Any other state keeps the labels already set, at first those for checked items.
  if (pState == ms_Selected) {
    fNumberLabel = ResStr("Number of selected items:");
    fSizeLabel = ResStr("Total size of selected items:");
  } else if (pState == ms_Checked) {
    fNumberLabel = ResStr("Number of checked items:");
    fSizeLabel = ResStr("Total size of checked items:");
  }
}

QString TMoveToDialogCore::CountText() const
{
  return TSizeFormat::FormatNumber(fNumberOfFiles, QString()).trimmed();
}

QString TMoveToDialogCore::SizeText() const
{
  return fSizeFormat.Format(fTotalSizeOfFiles);
}

QString TMoveToDialogCore::NoItemsText()
{
  return QStringLiteral("- ") + ResStr("No items have been checked.") + QStringLiteral("- ");
}

QString TMoveToDialogCore::ExecuteHint() const
{
  return ExecuteEnabled() ? QString() : ResStr("No items to move");
}

int64_t TMoveToDialogCore::SumOfSizes(const THierarchicalObjects& pObjects)
{
  int64_t lSum = 0;
  for (const Ref<IHierarchicalObject>& lItem : pObjects) {
    if (!lItem)
      continue;
    const int64_t lSize = lItem->GetSize();
    // NoPlainValue stands for a missing size, and adding it would falsify the total. Sizes 10,
    // NoPlainValue and 5 give 15.
    if (lSize != NoPlainValue)
      lSum += lSize;
  }
  return lSum;
}

void TMoveToDialogCore::LoadRememberedDestination()
{
  if (!TQivGlobalOptions::Instance())
    return;
  // The remembered path depends on the operation, so the frame must have its operation before this
  // runs. An operation without a remembered name keeps the path it has.
  const TMoveChoice lOp = fFrame.Controls().Operation;
  if (!TMoveOptionsFrameCore::RememberedName(lOp).isEmpty())
    fFrame.SetPath(fFrame.RememberedDestination(lOp));
}

TUnsupportedOptions TMoveToDialogCore::GetUnsupportedOptions() const
{
  TUnsupportedOptions lResult;
  const TMoveOptionsLook lLook = fFrame.Look();
  const TMoveOptionsControls& lControls = fFrame.Controls();
  // One line that is not about privileges clears PrivilegesOnly for the whole list, and so changes
  // the wording of Instruction.
  const auto lAdd = [&lResult](const QString& pLine, bool pPrivilegesOnly) {
    lResult.Lines += pLine + u'\n';
    if (!pPrivilegesOnly)
      lResult.PrivilegesOnly = false;
  };
  // An option counts only when its control is shown and ticked; permissions must be enabled as
  // well.
  if (lLook.LeaveShortcutShown && lControls.LeaveShortcut)
    lAdd(lControls.LeaveShortcutIndex == 0 ? ResStr("Leave shortcut") : ResStr("Leave link"), false);
  if (lLook.PermissionsShown && lControls.PreservePermissions && lLook.PermissionsEnabled)
    lAdd(Plain(lLook.PermissionsCaption), false);
  if (lLook.TimestampsShown && lControls.PreserveTimestamps) {
    const QString lCaption = Plain(ResStr("Preserve &timestamps of the original items"));
    TURL lUrl;
    // The URL must parse before its prefix is read. For sharepoint: the timestamps are a matter of
    // privileges; elsewhere they are listed as unsupported.
    if (TURL::TryParse(lControls.Path, lUrl) &&
        TBaseHierarchicalEnumerator::GetPrefixFromUrl(lUrl).compare(u"sharepoint:", Qt::CaseInsensitive) == 0)
      lAdd(lCaption + QStringLiteral(" - ") + ResStr("Requires AllSites.FullControl privilege!"), true);
    else
      lAdd(lCaption, false);
  }
  if (lLook.UndoScriptShown && lControls.UndoScript)
    lAdd(Plain(ResStr("Create &Undo script (if possible):")), false);
  if (lResult.Lines.isEmpty())
    lResult.PrivilegesOnly = false;
  return lResult;
}

TExecuteCheck
TMoveToDialogCore::CheckExecute(const std::function<void(const Ref<IRemoteStorageService>&)>& pAuthenticate)
{
  TExecuteCheck lCheck;
  const QString lDestination = fFrame.Controls().Path;
  // A URL destination calls for the options check by itself, and the source roots are then not
  // walked. For other destinations, one root with a remote service and a non-local prefix is
  // enough.
  bool lCheckOptions = TURL::IsURL(lDestination);
  if (!lCheckOptions && !fObjects.isEmpty()) {
    for (const TRootShare& lShare : TMetaRootOperations::SplitByRoot(fObjects, false)) {
      const Ref<IRemoteStorageServiceProvider> lProvider = Supports<IRemoteStorageServiceProvider>(lShare.Root);
      const Ref<IRemoteStorageService> lService = lProvider ? lProvider->GetRemoteStorageService() : nullptr;
      if (!lService)
        continue;
      if (!IsLocalPrefix(lShare.Root->GetFormattedString(Own(vt_ProtocolPrefix))))
        lCheckOptions = true;
      try {
        if (pAuthenticate)
          pAuthenticate(lService);
        else
          lService->Authenticate(false);
      } catch (const EOSError& lError) {
        // The first failed authentication ends the check: later roots are not tried and
        // Unsupported is not filled.
        lCheck.Error = ResStr("Authentication error") + QStringLiteral(": ") + lError.Message();
        return lCheck;
      }
    }
  }
  if (lCheckOptions)
    lCheck.Unsupported = GetUnsupportedOptions();
  if (fFrame.Controls().Operation == TMoveChoice::Zip && !lDestination.endsWith(QStringLiteral(".zip"))) {
    // This error does not end the check early. Unsupported may be filled as well, so a caller has
    // to look at both.
    lCheck.ErrorCaption = ResStr("Invalid path");
    lCheck.ErrorInstruction = ResStr("Invalid destination path");
    lCheck.Error = Format(ResStr("The destination path '%s' is not a zip file path.\nA valid zip file path must end "
                                 "with '.zip'."),
                          {lDestination});
  }
  return lCheck;
}

bool TMoveToDialogCore::IsDestinationPathValid(const QString& pText)
{
  return TPath::IsPath(pText) || TURL::IsURL(pText);
}

QString TMoveToDialogCore::InvalidDestinationText()
{
  return ResStr("The destination path is not valid.");
}

bool TMoveToDialogCore::DestinationRefused() const
{
  return fFrame.DestinationPathNeeded() && !IsDestinationPathValid(fFrame.Controls().Path);
}

void TMoveToDialogCore::Closing(TMoveDialogResult pResult)
{
  // Cancel leaves the remembered destination alone; every other result stores the path, for the
  // current operation only.
  if (pResult == TMoveDialogResult::Cancel || !TQivGlobalOptions::Instance())
    return;
  const TMoveChoice lOp = fFrame.Controls().Operation;
  fFrame.RememberDestination(lOp, fFrame.Controls().Path);
}

QString TMoveToDialogCore::FinishedText(const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled)
{
  // Only handled objects are counted and summed; failed ones are shown separately by the
  // completion handler.
  return Format(ResStr("%s operation finished:\n%s objects have been processed\nTotal size: %s"),
                {TFileOperationTypeHelper::GetCaption(pOptions.OperationType), QString::number(pHandled.size()),
                 TSizeFormat::Default().Format(SumOfSizes(pHandled))});
}

TOnOperationFinishedEvent TMoveToDialogCore::CompletionHandler(const Ref<IFileOperationFeedback>& pFeedback,
                                                               const TOnOperationFinishedEvent& pFinished)
{
  // The handler holds its own copies of the feedback and the callback and does not refer to the
  // dialog object, which is a local of ShowFileOperationDialog. Silent mode is asked when the
  // operation ends, not when the handler is made.
  return [pFeedback, pFinished](const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled,
                                const THierarchicalObjects& pFailed, bool pCancelled) {
    if (pFeedback && !TQIVCommonGlobalOptions::SilentMode()) {
      // A cancelled operation gets no finished message, but its errors are still shown.
      if (!pCancelled)
        pFeedback->Notify(TPath::ApplicationTitle() + u' ', FinishedText(pOptions, pHandled));
      if (!pFailed.isEmpty())
        pFeedback->ShowErrors(pFailed, ResStr("Errors detected within the last file operation:"));
    }
    if (pFinished)
      pFinished(pOptions, pHandled, pFailed, pCancelled);
  };
}

TMoveDialogResult
TMoveToDialogCore::ShowFileOperationDialog(const THierarchicalObjects& pObjects, TFileOperationOptions& pOptions,
                                           TMarkState pMarkState, const TOnOperationFinishedEvent& pFinished,
                                           const std::function<TMoveDialogResult(TMoveToDialogCore&)>& pShow,
                                           const Ref<IMoveDestinationStore>& pStore)
{
  TMoveToDialogCore lDialog(pObjects, pStore);
  lDialog.Frame().Apply(pOptions);
  lDialog.SetNumberOfFiles(int(pObjects.size()));
  lDialog.SetTotalSizeOfFiles(SumOfSizes(pObjects));
  lDialog.SetMarkState(pMarkState);
  // Silent mode or a missing pShow counts as a confirmed dialog.
  const TMoveDialogResult lResult =
      TQIVCommonGlobalOptions::SilentMode() || !pShow ? TMoveDialogResult::Execute : pShow(lDialog);
  // Must come before the operation starts, as that runs with pOptions. A result that is neither
  // Cancel nor Execute still hands the choices back, without starting anything.
  if (lResult != TMoveDialogResult::Cancel)
    lDialog.Frame().AssignTo(pOptions);
  if (lResult == TMoveDialogResult::Execute) {
    Ref<IFileOperationFeedback> lFeedback;
    // The feedback is optional: with an empty lFeedback the completion handler only calls
    // pFinished.
    TQivGlobalContainer::TryResolve(lFeedback);
    TFileOperation::Execute(pObjects, pOptions, CompletionHandler(lFeedback, pFinished));
  }
  return lResult;
}
