/*
 * Implements a button that paints its own background and shows a picture and a caption in two
 * child labels. Changes of size, image list or image position run through Arrange, which places
 * both labels and ends in UpdatePicture; changes of hover, focus, checked state or colour run
 * through UpdateColors, which picks the picture again and repaints. An attached action feeds
 * caption, tooltip, checked and enabled state through ActionChanged, and Click triggers it before
 * emitting Clicked.
 */
#include "gui/foundation/Qiv.UI.Controls.ImageButton.h"

#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Room kept below the picture for the caption.
constexpr int cCaptionRoom = 42;
constexpr int cMostImageMargin = 10;

} // namespace

TTouchImageButton::TTouchImageButton(QWidget* pParent)
    : QWidget(pParent)
    , fImage(new QLabel(this))
    , fLabel(new QLabel(QStringLiteral("Dummy"), this))
{
  fImageWidth = width();
  fImageHeight = height();
  fImage->setAlignment(Qt::AlignCenter);
  fImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  fLabel->setAlignment(Qt::AlignCenter);
  fLabel->setWordWrap(true);
  fLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(fLabel->text());
  Arrange();
}

QString TTouchImageButton::Caption() const
{
  return fLabel->text();
}

void TTouchImageButton::SetCaption(const QString& pCaption)
{
  fLabel->setText(pCaption);
  setAccessibleName(pCaption);
}

void TTouchImageButton::SetImageList(const QList<QIcon>& pImages, const QSize& pListSize)
{
  fImageList = pImages;
  fImageListSize = pListSize;
  Arrange();
}

void TTouchImageButton::SetImageIndex(int pIndex)
{
  fImageIndex = pIndex;
  UpdatePicture();
}

void TTouchImageButton::SetHotImageIndex(int pIndex)
{
  fHotImageIndex = pIndex;
  UpdatePicture();
}

// The hot picture belongs to the checked state; hovering alone changes only the background. A hot
// index of -1 keeps the normal picture when checked.
int TTouchImageButton::ShownImageIndex() const
{
  return fChecked && fHotImageIndex != -1 ? fHotImageIndex : fImageIndex;
}

void TTouchImageButton::SetChecked(bool pChecked)
{
  if (fChecked == pChecked)
    return;
  fChecked = pChecked;
  UpdateColors();
}

void TTouchImageButton::SetHotColor(TColor pColor)
{
  fHotColor = pColor;
  UpdateColors();
}

void TTouchImageButton::SetCheckedColor(TColor pColor)
{
  fCheckedColor = pColor;
  UpdateColors();
}

void TTouchImageButton::SetColor(TColor pColor)
{
  fColor = pColor;
  UpdateColors();
}

QColor TTouchImageButton::BackgroundColor() const
{
  return ToQColor(fChecked ? fCheckedColor : fHot ? fHotColor : fColor);
}

void TTouchImageButton::SetImagePosition(TImageAlignment pPosition)
{
  fImagePosition = pPosition;
  Arrange();
}

void TTouchImageButton::SetImageWidth(int pWidth)
{
  fImageWidth = pWidth;
  Arrange();
}

void TTouchImageButton::SetImageHeight(int pHeight)
{
  fImageHeight = pHeight;
  Arrange();
}

void TTouchImageButton::SetShowCaption(bool pShowCaption)
{
  fShowCaption = pShowCaption;
  // Both flags must hold, here and in SetPartsVisible, so showing the parts again does not bring
  // back a caption that was turned off.
  fLabel->setVisible(pShowCaption && fPartsVisible);
  Arrange();
}

bool TTouchImageButton::WordWrap() const
{
  return fLabel->wordWrap();
}

void TTouchImageButton::SetWordWrap(bool pWordWrap)
{
  fLabel->setWordWrap(pWordWrap);
}

bool TTouchImageButton::PartsVisible() const
{
  return fPartsVisible;
}

void TTouchImageButton::SetPartsVisible(bool pVisible)
{
  if (pVisible == fPartsVisible)
    return;
  fPartsVisible = pVisible;
  fImage->setVisible(pVisible);
  fLabel->setVisible(pVisible && fShowCaption);
  Q_EMIT ChangeVisibility();
}

bool TTouchImageButton::CaptionFitsButton() const
{
  if (!PartsVisible())
    return true;
  // The caption is measured as a single line, whatever the word wrap: on a button 200 wide with
  // the label at x 60, up to 137 pixels fit.
  return fLabel->fontMetrics().horizontalAdvance(fLabel->text()) <= width() - fLabel->x() - 3;
}

QRect TTouchImageButton::PictureRect() const
{
  return fImage->geometry();
}

QRect TTouchImageButton::CaptionRect() const
{
  return fLabel->geometry();
}

// Null detaches the action; caption, checked state and visibility then stay as the last action
// left them.
void TTouchImageButton::SetAction(QAction* pAction)
{
  if (fAction)
    disconnect(fAction, nullptr, this, nullptr);
  fAction = pAction;
  if (fAction) {
    connect(fAction, &QAction::changed, this, &TTouchImageButton::ActionChanged);
    ActionChanged();
  }
}

void TTouchImageButton::ActionChanged()
{
  SetCaption(fAction->text());
  SetChecked(fAction->isChecked());
  setToolTip(fAction->toolTip());
  fImage->setToolTip(fAction->toolTip());
  setEnabled(fAction->isEnabled());
  // A disabled or hidden action takes away picture and caption only; the button keeps its place
  // and still paints its background.
  SetPartsVisible(fAction->isVisible() && fAction->isEnabled());
}

void TTouchImageButton::Arrange()
{
  const int lWidth = width(), lHeight = height();
  int lPictureHeight = fImageHeight < 1 ? lHeight : fImageHeight;
  // The caption's room is taken from the picture: at height 80 and image height 48, 80 is less
  // than 90, which leaves 80 - 42 = 38.
  if (fShowCaption && lHeight < lPictureHeight + cCaptionRoom)
    lPictureHeight = lHeight - cCaptionRoom;
  int lPictureWidth = fImageWidth < 1 ? lWidth : fImageWidth;
  if (fShowCaption && lWidth < lPictureWidth + cCaptionRoom)
    lPictureWidth = lWidth - cCaptionRoom;
  // On a button smaller than the caption's room the results are negative: height 30 gives -12,
  // which becomes 0.
  lPictureHeight = std::max(lPictureHeight, 0);
  lPictureWidth = std::max(lPictureWidth, 0);
  double lLeftHeight = lPictureWidth - lPictureHeight, lLeftWidth = lPictureHeight - lPictureWidth;
  if (!fImageList.isEmpty() && !fImageListSize.isEmpty()) {
    // The picture keeps its proportions, so one remainder is 0. With 32 x 32 images in an area of
    // 48 x 40 the scale is min(1.5, 1.25) = 1.25, the remainders are 0 in height and 8 in width,
    // and the margin becomes 4.
    const double lScale =
        std::min(double(lPictureWidth) / fImageListSize.width(), double(lPictureHeight) / fImageListSize.height());
    lLeftHeight = lPictureHeight - lScale * fImageListSize.height();
    lLeftWidth = lPictureWidth - lScale * fImageListSize.width();
  }
  const int lMargin = std::min(static_cast<int>(std::max(lLeftHeight, lLeftWidth) / 2), cMostImageMargin);
  switch (fImagePosition) {
  case iaLeft:
    fImage->setGeometry(lMargin, 0, lPictureWidth, lHeight);
    // QRect's corner points are inclusive, hence the - 1.
    fLabel->setGeometry(QRect(QPoint(lMargin * 2 + lPictureWidth, 0), QPoint(lWidth - 1, lHeight - 1)));
    fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    break;
  case iaRight:
    fImage->setGeometry(lWidth - lMargin - lPictureWidth, 0, lPictureWidth, lHeight);
    fLabel->setGeometry(0, 0, std::max(lWidth - lMargin * 2 - lPictureWidth, 0), lHeight);
    fLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    break;
  case iaTop:
    fImage->setGeometry(0, lMargin, lWidth, lPictureHeight);
    fLabel->setGeometry(0, lMargin + lPictureHeight, lWidth, std::max(lHeight - lMargin - lPictureHeight, 0));
    fLabel->setAlignment(Qt::AlignCenter);
    break;
  case iaCenter:
    fImage->setGeometry(0, 0, lWidth, lPictureHeight);
    fLabel->setGeometry(rect());
    fLabel->setAlignment(Qt::AlignCenter);
    break;
  case iaBottom:
    fImage->setGeometry(0, 0, lWidth, lPictureHeight);
    fLabel->setGeometry(0, lPictureHeight + lMargin, lWidth, std::max(lHeight - lPictureHeight - lMargin, 0));
    fLabel->setAlignment(Qt::AlignCenter);
    break;
  }
  // The pixmap is rendered for the label's size, so it is made again once the label has its new
  // geometry.
  UpdatePicture();
}

void TTouchImageButton::UpdatePicture()
{
  const int lIndex = ShownImageIndex();
  if (lIndex < 0 || lIndex >= fImageList.size() || fImage->size().isEmpty()) {
    fImage->clear();
    return;
  }
  const QSize lSide = fImageListSize.scaled(fImage->size(), Qt::KeepAspectRatio);
  // lSide is in logical pixels; the ratio makes the icon deliver enough physical pixels for a
  // scaled screen.
  fImage->setPixmap(fImageList.at(lIndex).pixmap(lSide, devicePixelRatio()));
}

void TTouchImageButton::SetHot(bool pHot)
{
  if (fHot == pHot)
    return;
  fHot = pHot;
  UpdateColors();
}

void TTouchImageButton::UpdateColors()
{
  UpdatePicture();
  update();
}

void TTouchImageButton::Click()
{
  if (fAction) {
    // The focus policy is TabFocus, so a click gives no focus by itself.
    setFocus(Qt::MouseFocusReason);
    fAction->trigger();
  }
  Q_EMIT Clicked();
}

void TTouchImageButton::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  lPainter.fillRect(rect(), BackgroundColor());
}

void TTouchImageButton::showEvent(QShowEvent* pEvent)
{
  QWidget::showEvent(pEvent);
  Arrange();
}

void TTouchImageButton::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // Arranged before the signal, so that receivers find PictureRect and CaptionRect up to date.
  Arrange();
  Q_EMIT BoundsSet();
}

void TTouchImageButton::moveEvent(QMoveEvent* pEvent)
{
  QWidget::moveEvent(pEvent);
  Q_EMIT BoundsSet();
}

void TTouchImageButton::enterEvent(QEnterEvent* pEvent)
{
  SetHot(true);
  QWidget::enterEvent(pEvent);
}

void TTouchImageButton::leaveEvent(QEvent* pEvent)
{
  SetHot(false);
  QWidget::leaveEvent(pEvent);
}

void TTouchImageButton::focusInEvent(QFocusEvent* pEvent)
{
  // Focus uses the same flag as the mouse, so the highlight also follows the Tab key; whichever
  // event comes last decides.
  if (focusPolicy() & Qt::TabFocus)
    SetHot(true);
  QWidget::focusInEvent(pEvent);
}

void TTouchImageButton::focusOutEvent(QFocusEvent* pEvent)
{
  if (focusPolicy() & Qt::TabFocus)
    SetHot(false);
  QWidget::focusOutEvent(pEvent);
}

void TTouchImageButton::mouseReleaseEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint()))
    Click();
  QWidget::mouseReleaseEvent(pEvent);
}

void TTouchImageButton::keyPressEvent(QKeyEvent* pEvent)
{
  // Enter triggers the action directly, so Clicked is not emitted here; without an action the key
  // goes on to the base class.
  if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && fAction) {
    fAction->trigger();
    return;
  }
  QWidget::keyPressEvent(pEvent);
}
