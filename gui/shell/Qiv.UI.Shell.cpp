/*
 * Takes folder paths from the clipboard into a drive list and reports the outcome in a dialog. A
 * failed read or an empty clipboard ends the import before the list is touched.
 */
#include "gui/shell/Qiv.UI.Shell.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "platform/Platform.FileSystem.h"

void ImportPathsFromClipboard(TQivDriveList* pList, bool pChecked,
                              const std::function<void(const QString&)>& pOnPathAdded)
{
  QStringList lPaths;
  try {
    lPaths = ReadClipboardFileNames();
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), false);
    return;
  }
  if (lPaths.isEmpty()) {
    TDialog::Show(ResStr("Clipboard does not contain any valid paths."), dtError, TQivDialogButtons{dbClose}, drClose);
    return;
  }
  // The final message reports the growth of the list since this point, not the number of paths
  // read.
  const int lCount = pList->Model()->Count();
  for (const QString& lPath : lPaths) {
    // Tested against the live list, so a folder named twice on the clipboard is skipped the second
    // time.
    if (pList->Model()->RowOf(lPath) >= 0 || !PathExists(lPath, TItemKind::Folder))
      continue;
    pList->RemoveFromExcludeList(lPath);
    // Add refuses a relative text, which would name a folder of the working folder.
    if (pList->Add(lPath, pChecked) >= 0 && pOnPathAdded)
      pOnPathAdded(lPath);
  }
  TDialog::Show(
      ResStr("A total number of %1 path(s) has been imported from clipboard.").arg(pList->Model()->Count() - lCount),
      dtInformation, TQivDialogButtons{dbOk}, drOk);
}
