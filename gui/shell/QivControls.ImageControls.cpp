/*
 * Draws one picture of an image list in a widget, and renders single characters into an image. In
 * the widget, index setters, enabled changes and mouse events feed UpdateCurrentImage, which picks
 * one current index and asks for a repaint; paintEvent then draws the border, the image where
 * ImageRect puts it, and the overlay above. In the character picture SetSize must come first,
 * because Clear and Paint do nothing while there is no image.
 */
#include "gui/shell/QivControls.ImageControls.h"

#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

TCustomQivImageFromImageList::TCustomQivImageFromImageList(QWidget* pParent)
    : QWidget(pParent)
{
  setAttribute(Qt::WA_Hover);
}

QString TCustomQivImageFromImageList::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + cVersion;
}

// The indexes stay as they are; Paints checks the current one against the new list's count at
// paint time, so list and indexes can be set in either order.
void TCustomQivImageFromImageList::SetImageList(TQivVirtualImageList* pValue)
{
  if (fImageList == pValue)
    return;
  fImageList = pValue;
  update();
}

void TCustomQivImageFromImageList::SetImageIndex(int pValue)
{
  fImageIndex = pValue;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::SetHotImageIndex(int pValue)
{
  fHotImageIndex = pValue;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::SetPressedImageIndex(int pValue)
{
  fPressedImageIndex = pValue;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::SetDisabledImageIndex(int pValue)
{
  fDisabledImageIndex = pValue;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::SetOverlayIndex(int pValue)
{
  fOverlayIndex = pValue;
  update();
}

void TCustomQivImageFromImageList::SetStretch(bool pValue)
{
  fStretch = pValue;
  update();
}

void TCustomQivImageFromImageList::SetCenterVertically(bool pValue)
{
  fCenterVertically = pValue;
  update();
}

void TCustomQivImageFromImageList::SetBorderStyle(TBorderStyle pValue)
{
  if (fBorderStyle == pValue)
    return;
  fBorderStyle = pValue;
  ApplyBorder();
}

void TCustomQivImageFromImageList::SetBorderWidth(int pValue)
{
  fBorderWidth = std::max(0, pValue);
  ApplyBorder();
}

void TCustomQivImageFromImageList::ApplyBorder()
{
  // A single frame takes one pixel on each side: with fBorderWidth 3 the margin is 4, without a
  // frame 3.
  const int lMargin = fBorderWidth + (fBorderStyle == bsSingle ? 1 : 0);
  setContentsMargins(lMargin, lMargin, lMargin, lMargin);
  update();
}

void TCustomQivImageFromImageList::PaintBorder(QPainter& pPainter) const
{
  if (fBorderStyle != bsSingle)
    return;
  pPainter.setPen(ResolvedColor(clWindowFrame, palette()));
  pPainter.setBrush(Qt::NoBrush);
  pPainter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Priority is disabled, pressed, hot, normal, and a negative index means that the state has no
// image. Pressed counts only while the mouse is over and a hot image is set: with normal 0, hot -1
// and pressed 2, a press keeps showing 0.
void TCustomQivImageFromImageList::UpdateCurrentImage()
{
  if (isEnabled() || fDisabledImageIndex < 0) {
    fCurrentImageIndex = fImageIndex;
    if (fIsHot && fHotImageIndex >= 0) {
      fCurrentImageIndex = fHotImageIndex;
      if (fPressed && fPressedImageIndex >= 0)
        fCurrentImageIndex = fPressedImageIndex;
    }
  } else
    fCurrentImageIndex = fDisabledImageIndex;
  update();
}

// A disabled control without a disabled image paints nothing, although fCurrentImageIndex then
// holds the normal index. fImageList is a QPointer, so it reads as null once the list is
// destroyed.
bool TCustomQivImageFromImageList::Paints() const
{
  return fImageList && (isEnabled() || fDisabledImageIndex >= 0) && fCurrentImageIndex >= 0 &&
         fCurrentImageIndex < fImageList->Count();
}

QRect TCustomQivImageFromImageList::ImageRect(const QSize& pClient) const
{
  if (!Paints())
    return {};
  int lWidth = fImageList->Size();
  int lHeight = fImageList->Size();
  if (fStretch && lWidth > 0) {
    // The smaller ratio keeps the image square and inside the client area. Size 16 in 32 x 24
    // gives 1.5, so 24 x 24 at x 4, y 0; in 18 x 18 the ratio 1.125 is left alone and the image
    // stays 16 at offset 1.
    const double lRatio = std::min(double(pClient.width()) / lWidth, double(pClient.height()) / lHeight);
    if (lRatio >= 1.2 || lRatio < 0.98) {
      lWidth = int(std::nearbyint(lWidth * lRatio));
      lHeight = int(std::nearbyint(lHeight * lRatio));
    }
  }
  const int lX = int(std::nearbyint(std::max(0.0, (pClient.width() - lWidth) / 2.0)));
  const int lY = fCenterVertically ? int(std::nearbyint(std::max(0.0, (pClient.height() - lHeight) / 2.0))) : 0;
  return {lX, lY, lWidth, lHeight};
}

void TCustomQivImageFromImageList::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  PaintBorder(lPainter);
  const QRect lClient = contentsRect();
  const QRect lRect = ImageRect(lClient.size()).translated(lClient.topLeft());
  if (lRect.isEmpty())
    return;
  lPainter.setRenderHint(QPainter::SmoothPixmapTransform);
  lPainter.drawImage(lRect, fImageList->Image(fCurrentImageIndex));
  if (fOverlayIndex >= 0 && fOverlayIndex < fImageList->Count())
    lPainter.drawImage(lRect, fImageList->Image(fOverlayIndex));
}

void TCustomQivImageFromImageList::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  if (pEvent->type() == QEvent::EnabledChange)
    UpdateCurrentImage();
}

void TCustomQivImageFromImageList::enterEvent(QEnterEvent* pEvent)
{
  QWidget::enterEvent(pEvent);
  fIsHot = true;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::leaveEvent(QEvent* pEvent)
{
  QWidget::leaveEvent(pEvent);
  fIsHot = false;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::mousePressEvent(QMouseEvent* pEvent)
{
  QWidget::mousePressEvent(pEvent);
  fPressed = pEvent->button() == Qt::LeftButton;
  UpdateCurrentImage();
}

void TCustomQivImageFromImageList::mouseReleaseEvent(QMouseEvent* pEvent)
{
  QWidget::mouseReleaseEvent(pEvent);
  // The flag is read before it is cleared, and the image is reset before the signal, so slots
  // already see the released state. Letting go outside the control cancels the click.
  const bool lWasPressed = fPressed;
  fPressed = false;
  UpdateCurrentImage();
  if (lWasPressed && rect().contains(pEvent->position().toPoint()))
    Q_EMIT Clicked();
}

void TCustomQivImageFromImageList::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  // QWidget's default handler calls mousePressEvent, so the second left press counts as a press
  // and its release inside the control emits Clicked again after DoubleClicked.
  QWidget::mouseDoubleClickEvent(pEvent);
  Q_EMIT DoubleClicked();
}

// ---- TQivImageFromChar ---------------------------------------------------------------------

TQivImageFromChar::TQivImageFromChar(const QWidget* pStyledControl)
    : fStyledControl(pStyledControl)
    , fFont(pStyledControl ? pStyledControl->font() : QApplication::font())
{
}

QPalette TQivImageFromChar::Palette() const
{
  return fStyledControl ? fStyledControl->palette() : QApplication::palette();
}

// The new image's pixels are uninitialised until Clear fills them; an empty size gives a null
// image.
void TQivImageFromChar::SetSize(const QSize& pSize)
{
  fImage = QImage(pSize, QImage::Format_ARGB32_Premultiplied);
  Clear();
}

void TQivImageFromChar::Clear()
{
  if (fImage.isNull())
    return;
  const QColor lColor = ResolvedColor(ColorBackground, Palette());
  if (BrushStyle == Qt::SolidPattern) {
    fImage.fill(lColor);
    return;
  }
  fImage.fill(Qt::transparent);
  if (BrushStyle != Qt::NoBrush) {
    QPainter lPainter(&fImage);
    lPainter.fillRect(fImage.rect(), QBrush(lColor, BrushStyle));
  }
}

QColor TQivImageFromChar::ColorOf(TQivImageFromCharState pState) const
{
  switch (pState) {
  case bsNormal: return ResolvedColor(ColorNormal, Palette());
  case bsHot: return ResolvedColor(ColorHot, Palette());
  case bsPressed: return ResolvedColor(ColorPressed, Palette());
  case bsDisabled: return ResolvedColor(ColorDisabled, Palette());
  }
  return {};
}

void TQivImageFromChar::Paint(QChar pSymbol, TQivImageFromCharState pState, int pTop, int pLeft)
{
  if (fImage.isNull())
    return;
  // Clear may open its own painter on fImage, so it has to finish before lPainter starts; an image
  // takes one painter at a time.
  Clear();
  QPainter lPainter(&fImage);
  lPainter.setFont(fFont);
  lPainter.setPen(ColorOf(pState));
  const QFontMetrics lMetrics(fFont);
  const QString lText(pSymbol);
  int lX = pLeft;
  int lY = pTop;
  if (pTop == 0 && pLeft == 0) {
    lX = (fImage.width() - lMetrics.horizontalAdvance(lText)) / 2;
    lY = (fImage.height() - lMetrics.height()) / 2;
  }
  // drawText takes the baseline, so the ascent is added to the top. A character 10 wide in a font
  // 14 high, centred in 16 x 16, has x 3 and top 1.
  lPainter.drawText(lX, lY + lMetrics.ascent(), lText);
}
