// The picture of an item view (the directory tree, a list) as it shows: the visible
// columns and rows, drawn by the view itself at the size asked for with its palette, and
// written as a picture file through WritePictureFile (Qiv.GraphicsUtils.Images.h), the
// one writer the charts use too.
//
// The view is drawn on the main thread; from another thread the drawing and the write are
// handed to it and waited for (an error raised there is raised here).
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QImage>
#include <QSize>
#include <functional>
#include <utility>

class QAbstractScrollArea;

// pView drawn at pSize: laid out at that size for the drawing and given its former size
// back after it. The background is the palette's base colour.
QImage RenderViewPicture(QAbstractScrollArea* pView, const QSize& pSize);

// The picture of the view pView gives (asked on the main thread) into pOptions.FilePath at
// pOptions.ImageWidth x ImageHeight (a side of -1 is the view's own), the format from the
// extension. False without a view; raises what WritePictureFile raises.
bool ExportViewPicture(const std::function<QAbstractScrollArea*()>& pView, const TExportOptions& pOptions);

// The picture export of a shown list, which its view hands to the list's presenter
// (IListPresenterLook::SetPictureView): ExportViewPicture over the view pView gives.
class TViewPictureSource : public TInterfacedObject, public virtual IImageFileExportable
{
public:
  explicit TViewPictureSource(std::function<QAbstractScrollArea*()> pView)
      : fView(std::move(pView))
  {
  }
  bool ExportToImageFile(const TExportOptions& pOptions) override { return ExportViewPicture(fView, pOptions); }

private:
  std::function<QAbstractScrollArea*()> fView;
};
