// The switch of a list between the plain list and large thumbnails: two buttons side by
// side, the left one with the list's picture and the right one with that of large
// thumbnails (the thumbnail action's pictures, the light variants on a dark palette). At
// most one is down; both may be up. A click on a button reports it (LeftButtonClicked,
// RightButtonClicked) with the button; the list decides which button is down (SetMode).
//
// Main thread.
#pragma once

#include "presenters/framework/Qiv.Presenter.Thumbnails.Interfaces.h"

#include <QWidget>

class QToolButton;

class TQivThumbnailToggleButton : public QWidget
{
  Q_OBJECT

public:
  explicit TQivThumbnailToggleButton(QWidget* pParent = nullptr);

  QToolButton* LeftButton() const { return fLeftButton; }
  QToolButton* RightButton() const { return fRightButton; }
  // The left button is down for the list, the right one for large thumbnails; for another
  // mode both are up.
  void SetMode(TThumbnailMode pMode);
  // The collection indexes of the buttons' pictures as last set.
  int LeftImageIndex() const { return fLeftImageIndex; }
  int RightImageIndex() const { return fRightImageIndex; }

Q_SIGNALS:
  void LeftButtonClicked(QToolButton* pSender);
  void RightButtonClicked(QToolButton* pSender);

protected:
  // A new parent, palette or style (and the program's switch between light and dark): the
  // pictures again.
  void changeEvent(QEvent* pEvent) override;
  bool event(QEvent* pEvent) override;

private:
  void ApplyImages();
  // pDown down, the other button up.
  void Press(QToolButton* pDown);

  QToolButton* fLeftButton;
  QToolButton* fRightButton;
  int fLeftImageIndex = -1;
  int fRightImageIndex = -1;
};
