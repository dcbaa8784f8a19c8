// What the paged reports ask of the layers above them, header only:
// - IQivImageListRenderer: the picture of one icon of an image list (the opaque list a view
//   model hands out with an image index). The user interface registers its renderer in
//   the service container; without one the headless renderer answers no picture, and rows
//   are printed without icons.
// A view that writes itself as a picture file (IImageFileExportable, which a paged report
// places on its page) is declared with the export options in model/.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QImage>

class IQivImageListRenderer : public virtual IInterface
{
public:
  // The icon pIndex of pImageList at its natural size on a white background; a null image
  // when there is none. Any thread may call it (an implementation that needs the main
  // thread gets there itself).
  virtual QImage GetAsBitmap(const Ref<IInterface>& pImageList, int pIndex) = 0;
};

// Draws no icons: headless runs and programs without a user interface.
class THeadlessImageListRenderer : public TInterfacedObject, public virtual IQivImageListRenderer
{
public:
  QImage GetAsBitmap(const Ref<IInterface>&, int) override { return QImage(); }
};
