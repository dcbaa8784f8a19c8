/*
 * Keeps a push button as wide as its caption and picture need, and paints a small drop-down button
 * through the style. In TButtonEx the setters that can change the width end in UpdateAutoWidth,
 * which resizes to AutoWidth; sizeHint reports that same width to layouts. The text alignment
 * takes another path: showEvent turns it into Qt's flag and paintEvent reads that flag. In
 * TThemeButton the mouse and hover handlers move one state field, which paintEvent turns into
 * style flags.
 */
#include "gui/foundation/Qiv.UI.ButtonEx.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

QIV_ENUM_NAMES(TAlignment, "taLeftJustify", "taRightJustify", "taCenter");

TButtonEx::TButtonEx(QWidget* pParent)
    : QPushButton(pParent)
{
}

TButtonEx::TButtonEx(const QString& pCaption, QWidget* pParent)
    : QPushButton(pCaption, pParent)
{
  UpdateAutoWidth();
}

void TButtonEx::SetAutoSize(bool pAutoSize)
{
  fAutoSize = pAutoSize;
  UpdateAutoWidth();
}

void TButtonEx::SetTextAlign(TAlignment pTextAlign)
{
  fTextAlign = pTextAlign;
}

void TButtonEx::SetImageAlignment(TImageAlignment pImageAlignment)
{
  fImageAlignment = pImageAlignment;
  UpdateAutoWidth();
}

void TButtonEx::SetImageMargins(const QMargins& pImageMargins)
{
  fImageMargins = pImageMargins;
  UpdateAutoWidth();
}

void TButtonEx::SetCaption(const QString& pCaption)
{
  // A direct setText call does not pass through UpdateAutoWidth, so use this method to have the
  // button resized at once.
  setText(pCaption);
  UpdateAutoWidth();
}

void TButtonEx::SetImage(const QIcon& pIcon)
{
  setIcon(pIcon);
  UpdateAutoWidth();
}

// Adds up pixels from the current font, so the result changes with the font. Left margin 4, right
// margin 2, a 16 wide icon on the left and a caption 50 wide give 10 + 26 + 58 = 94.
int TButtonEx::AutoWidth() const
{
  QString lShown = text();
  // Drops each ampersand that no other one follows, as mnemonic marks take no room: "&Open" is
  // measured as "Open" and "A && B" as "A & B".
  lShown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  const int lTextWidth = fontMetrics().horizontalAdvance(lShown) + 8;
  int lImageWidth = 0;
  // The margin on the picture's side counts twice, and it counts even without an icon. Top, bottom
  // and center add no margins.
  if (fImageAlignment == iaLeft)
    lImageWidth = fImageMargins.left() * 2 + fImageMargins.right();
  else if (fImageAlignment == iaRight)
    lImageWidth = fImageMargins.right() * 2 + fImageMargins.left();
  if (!icon().isNull() && (fImageAlignment == iaLeft || fImageAlignment == iaRight || fImageAlignment == iaCenter))
    lImageWidth += iconSize().width() + (text().isEmpty() ? 0 : 10);
  // The minimum width bounds the caption part alone; the picture's room is added on top of it.
  return lImageWidth + std::max(lTextWidth, minimumWidth());
}

QSize TButtonEx::sizeHint() const
{
  QSize lHint = QPushButton::sizeHint();
  if (fAutoSize)
    lHint.setWidth(AutoWidth());
  return lHint;
}

void TButtonEx::UpdateAutoWidth()
{
  if (!fAutoSize)
    return;
  // updateGeometry makes a surrounding layout ask sizeHint again; the resize serves a button that
  // no layout manages. The height stays as it is.
  updateGeometry();
  resize(AutoWidth(), height());
}

void TButtonEx::showEvent(QShowEvent* pEvent)
{
  // The flag is worked out before the base class handles the event, so an unknown value throws
  // before that handling runs.
  switch (fTextAlign) {
  case taLeftJustify: fAppliedTextAlign = Qt::AlignLeft; break;
  case taRightJustify: fAppliedTextAlign = Qt::AlignRight; break;
  case taCenter: fAppliedTextAlign = Qt::AlignHCenter; break;
  default: throw EUnknownEnumException::CreateForValue(fTextAlign);
  }
  QPushButton::showEvent(pEvent);
}

void TButtonEx::paintEvent(QPaintEvent* pEvent)
{
  // Centered text is what the base class draws already; the code below handles left and right
  // only.
  if (fAppliedTextAlign == Qt::AlignHCenter) {
    QPushButton::paintEvent(pEvent);
    return;
  }
  QStylePainter lPainter(this);
  QStyleOptionButton lOption;
  initStyleOption(&lOption);
  // Only the frame is drawn by the style here. Drawing the whole control would add the style's own
  // label under the text painted below.
  lPainter.drawControl(QStyle::CE_PushButtonBevel, lOption);
  QRect lContents = style()->subElementRect(QStyle::SE_PushButtonContents, &lOption, this);
  if (!icon().isNull()) {
    const QRect lIcon =
        QStyle::alignedRect(layoutDirection(), fAppliedTextAlign | Qt::AlignVCenter, iconSize(), lContents);
    icon().paint(&lPainter, lIcon, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // The caption gets what the icon leaves, with a small gap. An icon over pixels 0 to 15 has
    // right() 15, so the text starts at 20.
    if (fAppliedTextAlign == Qt::AlignLeft)
      lContents.setLeft(lIcon.right() + 5);
    else
      lContents.setRight(lIcon.left() - 5);
  }
  lPainter.drawItemText(lContents, int(fAppliedTextAlign | Qt::AlignVCenter | Qt::TextShowMnemonic), palette(),
                        isEnabled(), text(), QPalette::ButtonText);
}

TThemeButton::TThemeButton(QWidget* pParent)
    : QWidget(pParent)
{
  setAttribute(Qt::WA_Hover);
  setAccessibleName(ResStr("Open"));
}

void TThemeButton::SetThemedElement(TThemedElement pElement)
{
  fThemedElement = pElement;
  update();
}

void TThemeButton::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  lPainter.fillRect(rect(), palette().color(QPalette::Base));
  QStyleOptionToolButton lOption;
  lOption.initFrom(this);
  lOption.rect = rect();
  // initFrom sets the hover flag from the real pointer position. Clearing these flags leaves
  // fState alone to decide the look, also when an owner has set it.
  lOption.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_Raised);
  if (fState == bsHot)
    lOption.state |= QStyle::State_MouseOver | QStyle::State_Raised;
  else if (fState == bsPressed)
    lOption.state |= QStyle::State_Sunken | QStyle::State_On;
  // A combo drop-down at rest shows just the arrow on the base color; the split button shows its
  // panel in every state.
  if (fState != bsNormal || fThemedElement == TThemedElement::ToolSplitDropDown)
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &lOption, &lPainter, this);
  QStyleOption lArrow = lOption;
  // The arrow's square is half the shorter side: 8 pixels for a 17 by 21 button.
  const int lSide = std::min(width(), height()) / 2;
  lArrow.rect = QRect(0, 0, lSide, lSide);
  lArrow.rect.moveCenter(rect().center());
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &lArrow, &lPainter, this);
}

void TThemeButton::enterEvent(QEnterEvent* pEvent)
{
  // Only a normal button turns hot, so a toggle button held down keeps its pressed look when the
  // pointer comes back.
  if (fState == bsNormal) {
    fState = bsHot;
    update();
  }
  QWidget::enterEvent(pEvent);
}

void TThemeButton::leaveEvent(QEvent* pEvent)
{
  if (fState == bsHot || (fState == bsPressed && !fIsToggleButton)) {
    fState = bsNormal;
    update();
  }
  QWidget::leaveEvent(pEvent);
}

void TThemeButton::mousePressEvent(QMouseEvent* pEvent)
{
  // A toggle button goes down on the first press and up to hot on the second. The state changes
  // before Clicked is emitted, so a handler that reads State() sees the new one.
  fState = fState == bsPressed ? bsHot : bsPressed;
  update();
  pEvent->accept();
  if (fIsToggleButton)
    Q_EMIT Clicked();
}

void TThemeButton::mouseReleaseEvent(QMouseEvent* pEvent)
{
  // Read before the state is overwritten, since both the new state and the click depend on it. A
  // toggle button that is down stays down on release.
  const bool lWasPressed = fState == bsPressed;
  if (!(fIsToggleButton && lWasPressed))
    fState = bsHot;
  update();
  pEvent->accept();
  // Releasing outside the button cancels the click.
  if (!fIsToggleButton && lWasPressed && rect().contains(pEvent->position().toPoint()))
    Q_EMIT Clicked();
}
