/*
 * Builds two task dialogs through the program's own builders from sample input, each with its
 * check box tied to a static flag.
 */
#include "tests/gui/mainwindow/MainDialogsSample.h"

#include "gui/mainwindow/Korvalin.UI.Main.Dialogs.h"
#include "settings/Korvalin.Options.h"

TTaskDialogProperties SampleRestartQuestion()
{
  // Static because the returned properties still point to it after this function ends.
  static bool sChecked = false;
  TTaskDialogProperties lDialog = TKorvalinDialog::RestartQuestion(QStringLiteral("/var/lib/docker/volumes"));
  lDialog.VerificationChecked = &sChecked;
  return lDialog;
}

TTaskDialogProperties SampleLongScanHint()
{
  static bool sChecked = false;
  const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  // Keeps these sample values from being saved when the settings object goes away.
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  lSettings->SetGroupUsers(true);
  lSettings->SetTrackHardLinksAndADS(true);
  lSettings->SetMaximumThreads(1);
  QList<TLongScanChange> lChanges;
  TTaskDialogProperties lDialog = TLongScanHint::Dialog(*lSettings, lChanges);
  lDialog.VerificationChecked = &sChecked;
  return lDialog;
}
