/*
 * Paints a tool button in one of two ways: Qt's own painting for the Normal style, otherwise a
 * rounded face with the label and arrow of the widget style on top. SetStyle stores the choice and
 * asks for a repaint, in which paintEvent acts on it. CreateForAction makes a button for an action
 * and places it beside its siblings.
 */
#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>

TQivSpeedButton::TQivSpeedButton(QWidget* pParent)
    : QToolButton(pParent)
{
  setAutoRaise(true);
}

TQivSpeedButton* TQivSpeedButton::CreateForAction(QAction* pAction, QWidget* pParent)
{
  // Measured before the new button exists, so that it does not count itself. QRect::right is the
  // last pixel inside: a button at 0 with width 24 gives 23, and the next one starts at 24.
  int lRight = 0;
  for (const TQivSpeedButton* lButton : pParent->findChildren<TQivSpeedButton*>(Qt::FindDirectChildrenOnly))
    lRight = std::max(lRight, lButton->geometry().right() + 1);
  auto* lButton = new TQivSpeedButton(pParent);
  lButton->setDefaultAction(pAction);
  lButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  lButton->setAccessibleName(pAction->iconText());
  lButton->adjustSize();
  // A box layout sets the position itself; otherwise the button is moved by hand.
  if (auto* lLayout = qobject_cast<QBoxLayout*>(pParent->layout()))
    lLayout->addWidget(lButton);
  else
    lButton->move(lRight, 0);
  lButton->show();
  return lButton;
}

void TQivSpeedButton::SetStyle(TPanelStyle pStyle)
{
  fStyle = pStyle;
  update();
}

void TQivSpeedButton::paintEvent(QPaintEvent* pEvent)
{
  if (fStyle == TPanelStyle::Normal) {
    QToolButton::paintEvent(pEvent);
    return;
  }
  QPainter lPainter(this);
  const TColor lColor = FromQColor(palette().color(QPalette::Button));
  const bool lHot = underMouse() && isEnabled();
  // Under the mouse a dark face gets lighter and a light one darker, so the change shows in both.
  const TColor lFace = lHot ? TColorHelper::ChangeLuminance(lColor, TColorHelper::IsDark(lColor) ? 0.1 : -0.1) : lColor;
  lPainter.fillRect(rect(), palette().color(QPalette::Button));
  lPainter.setRenderHint(QPainter::Antialiasing, true);
  lPainter.setPen(ResolvedColor(clActiveBorder, palette()));
  lPainter.setBrush(ToQColor(lFace));
  // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp under
  // antialiasing.
  lPainter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  QStyleOptionToolButton lOption;
  initStyleOption(&lOption);
  // The face already shows the hover, so the style draws the label without its own hover or
  // pressed look.
  lOption.state &= ~(QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_Sunken);
  const bool lDropDown =
      popupMode() == QToolButton::MenuButtonPopup && (menu() || (defaultAction() && defaultAction()->menu()));
  if (lDropDown)
    lOption.rect.setRight(lOption.rect.right() - 18);
  style()->drawControl(QStyle::CE_ToolButtonLabel, &lOption, &lPainter, this);
  if (lDropDown) {
    QStyleOption lArrow;
    lArrow.initFrom(this);
    // The arrow gets the inner 8 of the 18 pixels kept free of the label: at width 60, x 47 to 54.
    lArrow.rect = QRect(width() - 18, 0, 18, height()).adjusted(5, 0, -5, 0);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &lArrow, &lPainter, this);
  }
}
