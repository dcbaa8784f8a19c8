/*
 * Asks for a file name with an open or save dialog and returns it, completed with a default
 * extension where it has none, or an empty string when no name was chosen.
 */
#include "gui/foundation/Qiv.UI.InputQuery.Files.h"

#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"

#include <memory>

QString TInputQueryFiles::PromptForFileNames(TFileFilters pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                                             TFileDialogOptions pAdditionalOptions, bool pSaveFileDialog,
                                             const QString& pInitialDir)
{
  // An unattended run shows no dialog; the caller gets the same empty result as after a cancel.
  if (TRunMode::Unattended()) {
    TCommonMessageManager::WriteInformation(pCaption);
    return QString();
  }
  const std::unique_ptr<TQIVCheckBoxOpenDialog> lDialog =
      pSaveFileDialog ? std::make_unique<TQIVCheckBoxSaveDialog>() : std::make_unique<TQIVCheckBoxOpenDialog>();
  lDialog->setWindowTitle(pCaption);
  // The masks are combined by OR, so the caller can add options but not clear the dialog's own.
  lDialog->SetOptions(TFileDialogOptions::FromMask(lDialog->Options().ToMask() | pAdditionalOptions.ToMask()));
  lDialog->SetFileFilters(pExtensions);
  lDialog->SetFileType(pDefaultExt);
  if (!pInitialDir.isEmpty())
    lDialog->SetDefaultFolder(pInitialDir);
  if (!lDialog->Execute())
    return QString();
  QString lFileName = lDialog->FileName();
  if (lFileName.isEmpty())
    return QString();
  // The extension is looked for in the last name of the path only.
  const QString lName = lFileName.mid(lFileName.lastIndexOf(u'/') + 1);
  // With the default extension xml, C:/a.b/report becomes C:/a.b/report.xml, while a name such as
  // report.txt stays as it is.
  const QString lDefault = TFileFilterHelper::GetDefaultExtension(pDefaultExt);
  if (!lName.contains(u'.') && !lDefault.isEmpty() && lDefault != QLatin1String("*"))
    lFileName += u'.' + lDefault;
  return lFileName;
}
