// The file-name query of the input queries: the open or the save dialog with the program's
// check boxes (Qiv.UI.CheckBoxFileDialog), asked for one file name. It lives with the
// windows because the file kinds it offers belong to the classification layer. Main thread.
#pragma once

#include "classification/Qiv.FileFilters.h"
#include "classification/Qiv.SaveDialogProperties.h"

#include <QString>

class TInputQueryFiles
{
public:
  TInputQueryFiles() = delete;

  // A save dialog (pSaveFileDialog) or an open dialog without owner: title pCaption, its
  // options extended by pAdditionalOptions, the kinds pExtensions with pDefaultExt chosen,
  // and pInitialDir as the start folder when given. Cancel gives an empty text, as does an
  // unattended run (nothing is shown). A name without an extension gets the default
  // extension of pDefaultExt; a name with one comes back unchanged.
  static QString PromptForFileNames(TFileFilters pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                                    TFileDialogOptions pAdditionalOptions, bool pSaveFileDialog,
                                    const QString& pInitialDir);
};
