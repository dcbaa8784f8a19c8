// What an open or save dialog with check boxes is asked and answers (TQivSaveDialogProperties):
// the file name, up to two check boxes with their states, the options, the file kinds offered
// and the one chosen, the default extension, the title and the folder it starts in. The
// dialogs themselves are windows (gui/foundation/Qiv.UI.CheckBoxFileDialog.h); exports fill the record
// and read the answer. A plain value; any thread.
#pragma once

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QString>
#include <cstdint>

// The options of a file dialog, in the order of the platform's set.
enum TFileDialogOption : uint8_t {
  fdoOverWritePrompt,
  fdoStrictFileTypes,
  fdoNoChangeDir,
  fdoPickFolders,
  fdoForceFileSystem,
  fdoAllNonStorageItems,
  fdoNoValidate,
  fdoAllowMultiSelect,
  fdoPathMustExist,
  fdoFileMustExist,
  fdoCreatePrompt,
  fdoShareAware,
  fdoNoReadOnlyReturn,
  fdoNoTestFileCreate,
  fdoHideMRUPlaces,
  fdoHidePinnedPlaces,
  fdoNoDereferenceLinks,
  fdoDontAddToRecent,
  fdoForceShowHidden,
  fdoDefaultNoMiniMode,
  fdoForcePreviewPaneOn
};
using TFileDialogOptions = TEnumSet<TFileDialogOption, 21>;

struct TQivSaveDialogProperties
{
  QString FileName;
  // An empty caption: that check box is not shown.
  QString CheckBoxCaption1;
  QString CheckBoxCaption2;
  bool CheckState1 = false;
  bool CheckState2 = false;
  bool ShowFileTypeExtensions = false;
  TFileDialogOptions Options;
  TFileFilters FileFilters;
  TFileFilter FileFilterSelected = ffUndefined;
  QString DefaultExtension;
  QString Title;
  bool IsSubComponent = false;
  QString DefaultFolder;

  // Title and kinds from the arguments; the file name the application title followed by
  // " Export"; no check boxes, no options, no default extension. DefaultFolder is kept.
  void Create(const QString& pTitle, TFileFilters pFileFilters, TFileFilter pFileFilterSelected)
  {
    Title = pTitle;
    FileName = TPath::ApplicationTitle() + QLatin1Char(' ') + ResStr("Export");
    CheckBoxCaption1.clear();
    CheckBoxCaption2.clear();
    CheckState1 = false;
    CheckState2 = false;
    ShowFileTypeExtensions = false;
    Options = {};
    FileFilters = pFileFilters;
    FileFilterSelected = pFileFilterSelected;
    DefaultExtension.clear();
    IsSubComponent = false;
  }

  // The export of a picture: PNG first, JPEG, BMP and GIF, and "Open file after saving".
  static TQivSaveDialogProperties GraphicExport(const QString& pFileName, bool pOpenAfterSavingChecked)
  {
    TQivSaveDialogProperties lProperties;
    lProperties.Create(TPath::ApplicationTitle() + QLatin1Char(' ') + ResStr("Export"),
                       {ffAllFiles, ffPng, ffJpeg, ffBmp, ffGif}, ffPng);
    lProperties.FileName = pFileName;
    lProperties.CheckBoxCaption1 = ResStr("O&pen file after saving");
    lProperties.CheckState1 = pOpenAfterSavingChecked;
    lProperties.ShowFileTypeExtensions = true;
    return lProperties;
  }
};
