// The thumbnail mode of a list presenter: whether the list shows its rows as the list or as
// pictures of one of five sizes (IThumbnailView), and the view that shows them, which the
// presenter hands the mode to (IThumbnailViewHost). A list presenter answers IThumbnailView
// only while a view that can show thumbnails is attached. Header only.
//
// Threads: main thread only.
#pragma once

#include "core/base/Qiv.Core.h"

#include <cstdint>

// disabled is the ordinary list.
enum class TThumbnailMode : uint8_t { disabled, verySmall, small, medium, large, veryLarge };

class IThumbnailView : public virtual IInterface
{
public:
  // disabled while the list shows no pictures.
  virtual TThumbnailMode GetThumbnailMode() const = 0;
  // Nothing when the view cannot show thumbnails or the mode is the current one.
  virtual void SetThumbnailMode(TThumbnailMode pMode) = 0;
};

// A presenter whose rows a view can show as thumbnails: the view attaches itself while it
// exists (nil detaches), and the presenter's IThumbnailView is that view's.
class IThumbnailViewHost : public virtual IInterface
{
public:
  virtual void SetThumbnailView(const Ref<IThumbnailView>& pView) = 0;
  virtual Ref<IThumbnailView> GetThumbnailView() const = 0;
};
