// The contract between the preview presenter and the pane it drives (the details pane with
// its file preview, in gui/shell/preview): the rows the pane lists, the object it shows, the
// choice of preview when a load starts, and the search phrases highlighted in the preview.
// Header only; main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QString>
#include <cstdint>
#include <functional>

// What a load of the pane's preview is about to show, and what the presenter makes of it.
struct TPreviewLoadChoice
{
  QString Path;               // the display path of the item
  bool IsFolder = false;      // the item is a folder
  bool IsPlaceholder = false; // a cloud file whose content is not here
  // The presenter's answers: the built-in PDF preview for this file; no preview of its own
  // (only the thumbnail, when LoadThumbnail).
  bool UsePdfPreview = false;
  bool NoPreview = false;
  bool LoadThumbnail = true;
};

// How a search phrase is found and coloured in the preview; colours are $00BBGGRR.
struct TPreviewSearchOptions
{
  uint32_t BackColor = 0x00FFFF;
  bool IgnoreCase = false;
  bool WholeWord = false;
  bool RegEx = false;
};

class IPreviewPaneView : public virtual IInterface
{
public:
  virtual void SetHeaderMetaData(const TShellColumnId& pColumn) = 0;
  virtual void SetMetaData(const TShellColumnIdArray& pColumns) = 0;
  virtual void SetCurrentObject(const Ref<IInterface>& pObject) = 0;
  // The path of the object shown; empty while none.
  virtual QString Path() const = 0;
  // The pane's width in device-independent pixels, and widening it.
  virtual int Width() const = 0;
  virtual void SetWidth(int pWidth) = 0;
  // A dark style colours hits differently.
  virtual bool IsDarkStyle() const = 0;
  // ---- the preview
  virtual void UnselectAll() = 0;
  // The character position of the first hit, or -1 (also without a preview that highlights).
  virtual int SelectString(const QString& pPhrase, const TPreviewSearchOptions& pOptions) = 0;
  virtual void ScrollTo(int pPosition) = 0;
  // Shows a text snippet under the preview, pPhrase marked.
  virtual void AddSnippet(const QString& pSnippet, const QString& pPhrase, bool pCaseSensitive) = 0;
  // pOnLoad runs when a load of the preview starts, pOnLoaded when it ended.
  virtual void SetPreviewHooks(std::function<void(TPreviewLoadChoice&)> pOnLoad, std::function<void()> pOnLoaded) = 0;
};
