/*
 * Decides whether a scan's error or long duration leads to a dialog, and turns the answer into
 * changed settings or a result for the caller. Both dialogs take the same path: early returns rule
 * the dialog out, a static builder fills its properties, and the button id that comes back is
 * mapped to an action. The mark that the restart question or the hint was shown is set before the
 * dialog opens, so a dialog that fails does not come back with the next error or timer tick.
 */
#include "gui/mainwindow/Korvalin.UI.Main.Dialogs.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.SysUtils.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Desktop.h"
#include "platform/Platform.Errors.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "settings/Korvalin.Options.h"

namespace {

// The root states under which a running scan gets no hint: initializing, comparing, closed,
// terminated, a previous state, the aggregate root.
constexpr TRootStates cNoHintStates =
    rsInitializing | rsComparing | rsDisposed | rsTerminated | rsPreviousState | rsVirtual;

// The text is looked up on the first call, not during static initialization, and then kept for the
// whole run.
const QString& DoNotShowAgainText()
{
  static const QString cText = ResStr("&Do not show again");
  return cText;
}

bool LevelOffersRestart(const TGlobalOptions& pSettings)
{
  // Missing level options count as not offering the restart.
  IUIOptions* lOptions = pSettings.UILevelOptions();
  return lOptions && lOptions->Contains(TUIOption::ShowStartAsAdminOnScanError);
}

} // namespace

// ---- the situation -----------------------------------------------------------------------------

TScanDialogSituation TScanDialogSituation::Current()
{
  TScanDialogSituation lResult;
  lResult.Silent = TRunMode::Unattended();
  lResult.ModalWindowOpen = TDialog::ModalLevel() > 0;
  lResult.Terminating = TApplicationHelper::Terminated();
  lResult.UserIsAdministrator = IsUserAnAdmin();
  lResult.Now = TQivFileTime::Now();
  return lResult;
}

// ---- the scan error dialog ---------------------------------------------------------------------

bool TKorvalinDialog::IsAccessError(uint32_t pErrorCode) noexcept
{
  return TSystem::IsAccessDeniedError(pErrorCode);
}

TTaskDialogProperties TKorvalinDialog::RestartQuestion(const QString& pPath)
{
  const QString lTitle = TPath::ApplicationTitle();
  TTaskDialogProperties lDialog;
  lDialog.Caption = lTitle;
  lDialog.IconType = diShield;
  lDialog.Title = Format(ResStr("Restart %s and request admin privileges so that folders can be scanned that are "
                                "otherwise not accessible?"),
                         {lTitle});
  lDialog.Text = Format(ResStr("An \"access denied\" error occurred while trying to access \"%s\". Would you like to "
                               "restart all scans as administrator?"),
                        {pPath});
  lDialog.DefaultButton = cRestartAsAdministrator;
  // These ids come back from ShowTaskDialog and are what the switch in ShowErrorMessage compares,
  // so both have to change together.
  lDialog.CommandButtons = {
      {ResStr("Restart as administrator"), Format(ResStr("Restart %s now with administrator privileges."), {lTitle}),
       cRestartAsAdministrator},
      {ResStr("Always start as administrator"),
       Format(ResStr("Always start %s with administrator privileges. Restart %s now."), {lTitle, lTitle}),
       cAlwaysStartAsAdministrator},
      {ResStr("Continue"), ResStr("Continue the scan with the current access permissions."), cContinue}};
  lDialog.VerificationText = DoNotShowAgainText();
  return lDialog;
}

QString TKorvalinDialog::ScanErrorText(const QString& pMessage, const QString& pPath)
{
  // Example: for the path "/data/x/" the message "Cannot open /data/X" stays as it is, because
  // "/data/x" is found in it without regard to case. "Cannot open" alone becomes Path "/data/x/":
  // Cannot open.
  if (pPath.isEmpty() || pMessage.contains(TPathUtils::ExcludeTrailingPathDelimiter(pPath), Qt::CaseInsensitive))
    return pMessage;
  return Format(QStringLiteral("%s \"%s\": %s"), {ResStr("Path"), pPath, pMessage});
}

TQivDialogResult TKorvalinDialog::ShowErrorMessage(uint32_t pErrorCode, const QString& pPath)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return drNone;
  return ShowErrorMessage(*lSettings, pErrorCode, pPath, TScanDialogSituation::Current());
}

TQivDialogResult TKorvalinDialog::ShowErrorMessage(TGlobalOptions& pSettings, uint32_t pErrorCode, const QString& pPath,
                                                   const TScanDialogSituation& pSituation)
{
  const bool lAccessError = IsAccessError(pErrorCode);
  // Access errors pass here even with ShowErrors off or in a silent run, since they lead to a
  // question with conditions of its own below. Every other error needs ShowErrors and a run that
  // is not silent.
  if (!lAccessError && !(pSettings.ShowErrors() && !pSituation.Silent))
    return drNone;
  if (pSituation.ModalWindowOpen || pSituation.Terminating)
    return drNone;
  if (pErrorCode == 0)
    return drNone;

  if (lAccessError) {
    // This answers drNo (go on) and not drNone, so the caller can tell a level that does not offer
    // the restart from a question that was held back.
    if (!LevelOffersRestart(pSettings))
      return drNo;
    // Any one of these holds the question back: it was asked before, nobody is there to answer,
    // the user has declined it for good, the rights are already there, or the settings are
    // restricted.
    if (pSettings.RestartAsAdminDialogShown() || pSituation.Silent || !pSettings.AskForRestartAsAdministrator() ||
        pSituation.UserIsAdministrator || pSettings.RestrictedMode())
      return drNone;
    TTaskDialogProperties lDialog = RestartQuestion(pPath);
    bool lDoNotShowAgain = false;
    // The dialog writes the check box's state through this pointer, so the local has to outlive
    // the ShowTaskDialog call.
    lDialog.VerificationChecked = &lDoNotShowAgain;
    // Set before the dialog opens, so further access errors that arrive while it is open or later
    // return drNone above.
    pSettings.SetRestartAsAdminDialogShown(true);
    const int lAnswer = TDialog::ShowTaskDialog(lDialog);
    // Stored whichever button was chosen. An unchecked box writes true, which the setting already
    // was, as the test above let only that value through.
    pSettings.SetAskForRestartAsAdministrator(!lDoNotShowAgain);
    switch (lAnswer) {
    case cRestartAsAdministrator: return drRetry;
    case cAlwaysStartAsAdministrator: pSettings.SetAlwaysStartAsAdministrator(true); return drRetry;
    // "Continue" and any other id end here, so only the two restart buttons lead to drRetry.
    default: return drNo;
    }
  }

  if (!pSettings.ShowErrors())
    return drNone;
  return TDialog::Show(QString(), ScanErrorText(SystemErrorText(pErrorCode), pPath), dtError,
                       TQivDialogButtons{dbClose}, drClose);
}

void TKorvalinDialog::CheckForLongRunningScan(const Ref<IHierarchicalRoot>& pRoot)
{
  if (TGlobalOptions* lSettings = MainSettings())
    TLongScanHint::Program().Check(*lSettings, pRoot, TScanDialogSituation::Current());
}

// ---- the long-scan hint ------------------------------------------------------------------------

TLongScanHint& TLongScanHint::Program()
{
  static TLongScanHint sHint;
  return sHint;
}

// Buttons and pChanges grow together, so button 100 + i stands for pChanges[i]. Example: with user
// statistics on, hard link tracking off and one thread, 100 turns off the statistics, 101 raises
// the threads, and the closing button gets 102.
TTaskDialogProperties TLongScanHint::Dialog(const TGlobalOptions& pSettings, QList<TLongScanChange>& pChanges)
{
  pChanges.clear();
  TTaskDialogProperties lDialog;
  int lId = 100;
  const auto Add = [&](const char* pCaption, const char* pNote, TLongScanChange pChange) {
    lDialog.CommandButtons.append({ResStr(pCaption), ResStr(pNote), lId++});
    pChanges.append(pChange);
  };
  if (pSettings.GroupUsers())
    Add("Turn off users statistics", "Querying the owner of a file is a slow operation.",
        TLongScanChange::TurnOffUserStatistics);
  if (pSettings.TrackHardLinksAndADS())
    Add("Turn off tracking NTFS hardlinks / Alternate Data Streams",
        "Retrieving this information is slow, as it requires accessing each file.", TLongScanChange::TurnOffHardLinks);
  if (pSettings.GetMaximumThreads() < 2)
    Add("Increase maximum number of threads",
        "Performing the scans with more parallel threads may decrease the time needed for a scan to complete",
        TLongScanChange::IncreaseThreads);
  // With nothing to offer, the dialog would hold only its closing button. Callers have to test
  // pChanges before they show the result.
  if (pChanges.isEmpty())
    return {};
  lDialog.CommandButtons.append(
      {ResStr("Do not change any options."), ResStr("Continues the scan without changing any options."), lId});
  lDialog.Title = Format(ResStr("This scan has been running for more than %d minutes."), {QString::number(cMinutes)}) +
                  QLatin1Char('\n') + ResStr("Changing certain options might improve the scan performance.");
  lDialog.Text = ResStr("Please note: ") + ResStr("Changes will not take effect until the next scan.") +
                 QLatin1Char(' ') + ResStr("You can modify the following settings in the options dialog at any time.");
  lDialog.Caption = ResStr("Long Running Scan");
  lDialog.IconType = diInformation;
  // After the last Add, lId is the id of the "Do not change any options." button, so confirming
  // the default alters no setting.
  lDialog.DefaultButton = lId;
  lDialog.VerificationText = DoNotShowAgainText();
  return lDialog;
}

// A rule that fails just returns and records nothing, so the next call tests everything again.
// Only an attempt that reaches the dialog, or fails while building it, sets fShown and ends the
// hint for good.
void TLongScanHint::Check(TGlobalOptions& pSettings, const Ref<IHierarchicalRoot>& pRoot,
                          const TScanDialogSituation& pSituation)
{
  if (!pRoot || !pSettings.ShowLongScanHint() || fShown || pSituation.Silent)
    return;
  const TRootStates lState = pRoot->GetState();
  // The scanning flag has to be set and none of the excluded states may accompany it; a root that
  // is scanning and comparing at once gets no hint.
  if ((lState & rsScanning) == 0 || (lState & cNoHintStates) != 0)
    return;
  if (!TBaseHierarchicalEnumerator::IsFileSystemProtocol(pRoot))
    return;
  const int64_t lStart = pRoot->GetPlainValue(RootScanTimeColumn);
  // Without a valid start time the difference below would be meaningless; a start of 0 would look
  // like an enormously long scan.
  if (lStart <= 0 || lStart == NoPlainValue)
    return;
  // Both times are in ticks, and the integer division drops part milliseconds: 599999 ms still
  // returns below, 600000 ms is the first value that passes. A start later than Now gives a
  // negative duration and returns as well.
  const int64_t lRunningMs = (int64_t(pSituation.Now.Date) - lStart) / int64_t(TQivFileTime::TicksPerMilliSecond);
  if (lRunningMs <= cRunningLongerThanMs || pSituation.ModalWindowOpen)
    return;
  const Ref<IHierarchicalElement> lFolder = pRoot->GetRootFolder();
  // The root can still count as scanning when its folder has finished all subfolders; then the
  // hint is left out. A root without a folder object does not block it.
  if (lFolder && lFolder->GetFolderState().Contains(fsSubFolderScanningFinished))
    return;

  QList<TLongScanChange> lChanges;
  TTaskDialogProperties lDialog;
  // Building the dialog has its own try block because the test for an empty list has to come
  // between it and the dialog, and that test must leave fShown untouched.
  try {
    lDialog = Dialog(pSettings, lChanges);
  } catch (const std::exception& lError) {
    fShown = true; // a hint that fails is not tried again on every tick
    TDebug::LogException(QStringLiteral("Long-scan hint"), &lError);
    return;
  }
  if (lChanges.isEmpty())
    return; // asked again on the next tick: a setting may have changed meanwhile
  // Set before the dialog: a failure of the dialog must not bring it back on every tick.
  fShown = true;
  try {
    bool lDoNotShowAgain = false;
    lDialog.VerificationChecked = &lDoNotShowAgain;
    const int lAnswer = TDialog::ShowTaskDialog(lDialog);
    // Stored before the button is looked at, so the check box counts also when the user changes no
    // option.
    pSettings.SetShowLongScanHint(!lDoNotShowAgain);
    // Turns the button id back into a position in lChanges. With two changes, 101 gives index 1,
    // while the closing button 102 gives 2, which equals the size and returns. An id below 100
    // gives a negative index and returns too.
    const qsizetype lIndex = lAnswer - 100;
    if (lIndex < 0 || lIndex >= lChanges.size())
      return;
    switch (lChanges.at(lIndex)) {
    case TLongScanChange::TurnOffUserStatistics: pSettings.SetGroupUsers(false); break;
    case TLongScanChange::TurnOffHardLinks: pSettings.SetTrackHardLinksAndADS(false); break;
    case TLongScanChange::IncreaseThreads: pSettings.SetMaximumThreads(TGlobalOptions::DefaultMaxThreadCount()); break;
    }
  } catch (const std::exception& lError) {
    TDebug::LogException(QStringLiteral("Long-scan hint"), &lError);
  }
}
