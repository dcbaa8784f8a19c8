// A large picture-and-caption button for touch-friendly tool bars (drive list, toggle
// actions). The picture and the caption are two parts of the button; hiding the button
// through Visible hides the parts and keeps the button, so the row around it keeps its
// place. Main thread.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QAction;
class QLabel;

class TTouchImageButton : public QWidget
{
  Q_OBJECT

public:
  explicit TTouchImageButton(QWidget* pParent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& pCaption);
  // The pictures, all drawn from icons of pListSize; ImageIndex picks the normal one and
  // HotImageIndex (-1: the normal one) the one shown while checked.
  void SetImageList(const QList<QIcon>& pImages, const QSize& pListSize);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int pIndex);
  int HotImageIndex() const { return fHotImageIndex; }
  void SetHotImageIndex(int pIndex);
  // The picture index shown now.
  int ShownImageIndex() const;
  bool Checked() const { return fChecked; }
  void SetChecked(bool pChecked);
  bool Hot() const { return fHot; }
  TColor HotColor() const { return fHotColor; }
  void SetHotColor(TColor pColor);
  TColor CheckedColor() const { return fCheckedColor; }
  void SetCheckedColor(TColor pColor);
  TColor Color() const { return fColor; }
  void SetColor(TColor pColor);
  // The colour painted behind the parts now: checked, else hot, else the plain colour.
  QColor BackgroundColor() const;
  TImageAlignment ImagePosition() const { return fImagePosition; }
  void SetImagePosition(TImageAlignment pPosition);
  // The requested picture size; below 1 means the button's own.
  void SetImageWidth(int pWidth);
  void SetImageHeight(int pHeight);
  bool ShowCaption() const { return fShowCaption; }
  void SetShowCaption(bool pShowCaption);
  bool WordWrap() const;
  void SetWordWrap(bool pWordWrap);
  // True while the picture or the caption part is shown.
  bool PartsVisible() const;
  void SetPartsVisible(bool pVisible);
  // Whether the caption fits the button's width (always when the parts are hidden).
  bool CaptionFitsButton() const;
  // Where the parts are, in the button's coordinates.
  QRect PictureRect() const;
  QRect CaptionRect() const;

  // The action whose caption, checked state, hint, picture and visibility the button
  // shows; its enabled state shows or hides the parts. A click or Enter runs it.
  void SetAction(QAction* pAction);
  QAction* Action() const { return fAction; }

Q_SIGNALS:
  void Clicked();
  void ChangeVisibility();
  void BoundsSet();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void moveEvent(QMoveEvent* pEvent) override;

private:
  void Arrange();
  void SetHot(bool pHot);
  void UpdateColors();
  void UpdatePicture();
  void ActionChanged();
  void Click();

  QLabel* fImage;
  QLabel* fLabel;
  QList<QIcon> fImageList;
  QSize fImageListSize;
  int fImageIndex = -1;
  int fHotImageIndex = -1;
  bool fChecked = false;
  bool fHot = false;
  TColor fHotColor = 0xFF00001A;
  TColor fCheckedColor = 0xFF000014;
  TColor fColor = 0xFF00000F;
  TImageAlignment fImagePosition = iaTop;
  int fImageWidth = 0;
  int fImageHeight = 0;
  bool fShowCaption = true;
  bool fPartsVisible = true;
  QPointer<QAction> fAction;
};
