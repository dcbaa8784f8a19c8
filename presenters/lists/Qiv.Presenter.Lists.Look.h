// How a window draws a list presenter's rows, as the presenter decides it: first-level
// parent rows as group rows (bold, on the settings' group background), alternating row
// colours, and the presenter id under which a window keeps the list's own view settings
// (the thumbnail mode), and the view that draws the list's picture. TQivBaseListPresenter<T>
// answers it; a list view asks its model's presenter for it when it paints. Header only.
//
// Threads: main thread only (the tree's thread); GetPictureView any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.PresenterIDs.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

class IListPresenterLook : public virtual IInterface
{
public:
  // A top-level row with children is a group row.
  virtual bool GetHighlightFirstLevelNodes() const = 0;
  // Rows alternate between the list's colour and a tint of it.
  virtual bool GetEnableRowColors() const = 0;
  virtual TPresenterID GetListPresenterID() const = 0;
  // The view that draws the list's picture: while one is set, the presenter answers its
  // IImageFileExportable (the picture export of the list); nil when none is.
  virtual void SetPictureView(const Ref<IImageFileExportable>& pView) = 0;
  virtual Ref<IImageFileExportable> GetPictureView() const = 0;
};
