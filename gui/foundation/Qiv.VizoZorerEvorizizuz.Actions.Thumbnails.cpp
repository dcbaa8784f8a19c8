/*
 * Keeps a checkable action's icon and check mark in step with one thumbnail mode of a list.
 * Changing the mode goes through ApplyImage, which turns the mode into an image index for the
 * current palette and sets the icon when that index differs from the last one. Running the action
 * pushes the mode into the presenter's view and reads it back for the mark; the periodic update
 * refreshes icon and mark without changing the view.
 */
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Thumbnails.h"

#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Resources.h"

namespace {

constexpr int cIconSize = 16;

} // namespace

TShowThumbnailsAction::TShowThumbnailsAction(QObject* pOwner)
    : TQivCustomPresenterAction(pOwner)
{
  setCheckable(true);
  // The field already holds this mode; the call is there for the picture.
  SetThumbnailMode(TThumbnailMode::disabled);
}

int TShowThumbnailsAction::GetImageIndexForThumbnailMode(TThumbnailMode pMode)
{
  int lIndex = -1;
  switch (pMode) {
  case TThumbnailMode::disabled: lIndex = TQivResources::cViewDetailsIndex; break;
  case TThumbnailMode::verySmall:
  case TThumbnailMode::small: lIndex = TQivResources::cViewSmallIconsIndex; break;
  case TThumbnailMode::medium: lIndex = TQivResources::cViewMediumIconsIndex; break;
  case TThumbnailMode::large: lIndex = TQivResources::cViewLargeIconsIndex; break;
  case TThumbnailMode::veryLarge: lIndex = TQivResources::cViewExtraLargeIndex; break;
  }
  return lIndex < 0 ? -1 : TQivResources::Instance().GetIndexForCurrentTheme(lIndex);
}

void TShowThumbnailsAction::SetThumbnailMode(TThumbnailMode pValue)
{
  fThumbnailMode = pValue;
  ApplyImage();
}

void TShowThumbnailsAction::SetThumbnailModeOrdinal(int pValue)
{
  if (pValue >= int(TThumbnailMode::disabled) && pValue <= int(TThumbnailMode::veryLarge))
    SetThumbnailMode(TThumbnailMode(pValue));
}

void TShowThumbnailsAction::ApplyImage()
{
  const int lIndex = GetImageIndexForThumbnailMode(fThumbnailMode);
  // Compares pictures, not modes: verySmall and small share one, so switching between them leaves
  // the icon alone, while a palette change can replace it for an unchanged mode.
  if (lIndex == fImageIndex)
    return;
  fImageIndex = lIndex;
  setIcon(lIndex < 0 ? QIcon() : TQivResources::Instance().GetImageListForSize(cIconSize)->Icon(lIndex));
}

bool TShowThumbnailsAction::Execute()
{
  if (HasExecuteHandler())
    return TQivCustomPresenterAction::Execute();
  const Ref<IThumbnailView> lView = FindPresenter<IThumbnailView>();
  if (lView)
    lView->SetThumbnailMode(fThumbnailMode);
  // Triggering a checkable action flips its mark; the mark is what the list shows.
  setChecked(lView && lView->GetThumbnailMode() == fThumbnailMode);
  return bool(lView);
}

void TShowThumbnailsAction::UpdateTarget()
{
  TQivCustomPresenterAction::UpdateTarget();
  ApplyImage();
  if (const Ref<IThumbnailView> lView = FindPresenter<IThumbnailView>())
    setChecked(lView->GetThumbnailMode() == fThumbnailMode);
}
