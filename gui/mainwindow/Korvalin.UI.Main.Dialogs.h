// The two dialogs of the main module that react to how a scan goes, both task dialogs of the
// program's dialog framework (TDialog::ShowTaskDialog, so unattended runs show nothing):
// - the scan error dialog (TKorvalinDialog::ShowErrorMessage): after an access error it asks
//   once per configuration whether the scans should run again as administrator; other errors
//   are shown only with the ShowErrors setting;
// - the long-scan hint (TLongScanHint, through TKorvalinDialog::CheckForLongRunningScan, which
//   the main window's refresh timer calls): after ten minutes of a local, WebDAV or
//   virtual-disk scan it offers to switch off the settings that make scans slow.
//
// What decides whether a dialog may show at all (silent run, another modal window, the
// program ending, the user's rights, the time) is read once per call into a
// TScanDialogSituation, so callers and tests can state it.
//
// Threads: main thread, where the settings and the windows live.
#pragma once

#include "core/logging/Qiv.Dialogs.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>
#include <cstdint>

class TGlobalOptions;

// The state of the program at the moment a scan dialog is asked for.
struct TScanDialogSituation
{
  bool Silent = false;          // an unattended run (NOGUI, EMBEDDING, ...)
  bool ModalWindowOpen = false; // another modal window is open
  bool Terminating = false;     // the application is ending
  bool UserIsAdministrator = false;
  TQivFileTime Now;

  // What holds now.
  static TScanDialogSituation Current();
};

class TKorvalinDialog
{
public:
  TKorvalinDialog() = delete;

  // The buttons of the restart question.
  static constexpr int cRestartAsAdministrator = 100;
  static constexpr int cAlwaysStartAsAdministrator = 101;
  static constexpr int cContinue = 102;

  // The Windows codes of errors that more rights may cure: access denied (5), bad network
  // path (53), network name deleted (64), network access denied (65), logon failure (1326),
  // file cannot be accessed (1920).
  static bool IsAccessError(uint32_t pErrorCode) noexcept;

  // The error of the folder pPath. drRetry: restart the scans as administrator now (the
  // answer "Always start as administrator" has also set AlwaysStartAsAdministrator); drNo:
  // go on; drNone: nothing was asked. The main settings (MainSettings) and the current
  // situation; drNone without main settings.
  static TQivDialogResult ShowErrorMessage(uint32_t pErrorCode, const QString& pPath);
  static TQivDialogResult ShowErrorMessage(TGlobalOptions& pSettings, uint32_t pErrorCode, const QString& pPath,
                                           const TScanDialogSituation& pSituation);
  // The restart question for pPath as it is shown (without its check box's state).
  static TTaskDialogProperties RestartQuestion(const QString& pPath);
  // The program's scan error dialog: pMessage, prefixed by "Path" and pPath in quotes unless
  // it names the path already (letter case ignored, a trailing "/" of pPath aside).
  static QString ScanErrorText(const QString& pMessage, const QString& pPath);

  // The long-scan hint of the program (TLongScanHint::Program) for pRoot (may be nil), with
  // the main settings and the current situation.
  static void CheckForLongRunningScan(const Ref<IHierarchicalRoot>& pRoot);
};

// One change the long-scan hint offers.
enum class TLongScanChange : uint8_t { TurnOffUserStatistics, TurnOffHardLinks, IncreaseThreads };

// The long-scan hint: shown at most once (the flag stays set until the object goes, also
// when the dialog failed), and not at all while the settings say ShowLongScanHint off.
class TLongScanHint
{
public:
  // A scan must have been running longer than this before the hint shows (ten minutes).
  static constexpr int64_t cRunningLongerThanMs = 599999;
  static constexpr int cMinutes = 10;

  // The hint of the program, for its whole run.
  static TLongScanHint& Program();

  // Shows the hint for pRoot when every rule holds (see the .cpp).
  void Check(TGlobalOptions& pSettings, const Ref<IHierarchicalRoot>& pRoot, const TScanDialogSituation& pSituation);
  bool Shown() const { return fShown; }

  // The dialog for pSettings; pChanges receives the change of each custom button, in the
  // order of the buttons from 100 on (the last button, "Do not change any options.", is not
  // in it). No change applies: empty properties and an empty list.
  static TTaskDialogProperties Dialog(const TGlobalOptions& pSettings, QList<TLongScanChange>& pChanges);

private:
  bool fShown = false;
};
