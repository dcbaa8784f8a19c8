/*
 * Registers the command and carries it through: its handler asks for a folder and passes the
 * choice to CreateAt, which makes the copy and reports how it went. CreateAt needs only settings
 * and a path, so it also works without the folder browser.
 */
#include "gui/mainwindow/Korvalin.UI.Main.PortableAction.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/shell/dialogs/QIVDialogs.BrowseForFolder.h"
#include "settings/Korvalin.Options.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"

bool PortableAction::CreateAt(TQIVDiskSpaceGlobalOptions& pSettings, const QString& pFolder)
{
  // A failed copy ends here with the settings' own error text, so the success dialog below implies
  // that the copy exists.
  if (!pSettings.CreatePortableInstance(pFolder)) {
    TDialog::ShowError(ResStr("Creating portable installation"), pSettings.PortableCopyError());
    return false;
  }
  TTaskDialogProperties lDialog;
  lDialog.Title = ResStr("Created Portable Installation");
  lDialog.Text =
      ResStr("Successfully created Portable Installation at \"{0}\".").replace(QStringLiteral("{0}"), pFolder);
  lDialog.IconType = diInformation;
  lDialog.DefaultButton = cContinue;
  lDialog.CommandButtons = {
      {ResStr("Continue"), QString(), cContinue},
      {ResStr("Open"), ResStr("Opens the location of the Portable Installation in the file manager"), cOpen}};
  // Escape answers like the default button, so the folder opens only when Open is chosen.
  lDialog.EscapeAnswer = cContinue;
  if (TDialog::ShowTaskDialog(lDialog) == cOpen) {
    // A file manager that fails to open is reported by itself; the result stays true because the
    // copy was made.
    QString lError;
    if (!TDesktopApplications::OpenFolder(pFolder, &lError))
      TDialog::ShowError(QString(), lError);
  }
  return true;
}

void CreatePortableAction(IMainWindowContext& pForm)
{
  // The handler outlives this call, so it captures a pointer; the window context must live as long
  // as the action.
  IMainWindowContext* const lForm = &pForm;
  pForm.AddAction(
      QStringLiteral("PortableAction"), ResStr("Create &portable installation..."), ResStr("Tools"),
      ResStr("Copy the program with its settings to a removable drive or another folder, so that it runs there "
             "with settings and scan history of its own."),
      [lForm](TQivCustomAction*) {
        TGlobalOptions* lSettings = MainSettings();
        if (!lSettings)
          return;
        TQivBrowseForFolder lBrowser;
        lBrowser.SetTitle(ResStr("Select removable device for portable installation ..."));
        TQivBrowseFlags lOptions = lBrowser.Options();
        lOptions.Include(bfNewDialogStyle);
        lOptions.Include(bfFileSystemOnly);
        lBrowser.SetOptions(lOptions);
        // A cancelled browser or an empty path ends the command without a message.
        if (!lBrowser.Execute(lForm->Window()) || lBrowser.Path().isEmpty())
          return;
        PortableAction::CreateAt(*lSettings, lBrowser.Path());
      });
}
