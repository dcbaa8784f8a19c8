// The thumbnail action: switches the list of its presenter to one thumbnail mode (the list,
// or pictures of one of five sizes) through the presenter's IThumbnailView, and is checked
// while the list shows that mode. Its picture is the mode's (the light variant on a dark
// palette). A window points it at the list that is shown through OnGetViewType, as it does
// its other presenter actions.
//
// Main thread.
#pragma once

#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "presenters/framework/Qiv.Presenter.Thumbnails.Interfaces.h"

class TShowThumbnailsAction : public TQivCustomPresenterAction
{
  Q_OBJECT
  Q_PROPERTY(int ThumbnailMode READ ThumbnailModeOrdinal WRITE SetThumbnailModeOrdinal)

public:
  // The list at creation.
  explicit TShowThumbnailsAction(QObject* pOwner = nullptr);

  // The picture of a mode in the program's image collection, for the current palette
  // (the list 361, verySmall and small 357, medium 358, large 359, veryLarge 360); -1 for a
  // value that is no mode.
  static int GetImageIndexForThumbnailMode(TThumbnailMode pMode);

  TThumbnailMode ThumbnailMode() const { return fThumbnailMode; }
  // Also sets the picture.
  void SetThumbnailMode(TThumbnailMode pValue);
  int ThumbnailModeOrdinal() const { return int(fThumbnailMode); }
  // An ordinal no mode has is ignored.
  void SetThumbnailModeOrdinal(int pValue);
  // The collection index of the picture shown (-1: none).
  int ImageIndex() const { return fImageIndex; }

  // The window's handler when it has one; else the presenter's list switches to the mode,
  // and the answer is whether the presenter shows thumbnails at all.
  bool Execute() override;

protected:
  // The picture again for the current palette; checked while the presenter's list shows
  // the mode.
  void UpdateTarget() override;

private:
  void ApplyImage();

  TThumbnailMode fThumbnailMode = TThumbnailMode::disabled;
  int fImageIndex = -1;
};
