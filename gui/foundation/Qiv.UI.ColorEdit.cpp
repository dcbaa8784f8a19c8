/*
 * A tool button that shows the selected colour as a swatch and opens a menu with a grid of
 * standard colours and, if wanted, an entry for the colour dialog. Grid and dialog both end in
 * SetSelectedColor, which stores the value, repaints and calls OnChange. Colours are kept as
 * TColor and turned into a QColor with the current palette at drawing time, so a palette change
 * rebuilds the menu.
 */
#include "gui/foundation/Qiv.UI.ColorEdit.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QWidgetAction>

namespace {

// The side of one colour of the drop-down grid and of the swatch's inset, in pixels.
constexpr int cColorCellSize = 18;
// Sixteen standard colours in eight columns give two rows.
constexpr int cColorGridColumns = 8;

// TColor ($00BBGGRR) of a QColor.
TColor ColorEditTColorOf(const QColor& pColor)
{
  return static_cast<TColor>(pColor.red() | (pColor.green() << 8) | (pColor.blue() << 16));
}

} // namespace

TQivColorEdit::TQivColorEdit(QWidget* pParent)
    : QToolButton(pParent)
    , fMenu(new QMenu(this))
{
  setPopupMode(QToolButton::InstantPopup);
  setMenu(fMenu);
  setFocusPolicy(Qt::StrongFocus);
  // The callbacks are tested when the menu opens or closes, so they can be assigned or removed
  // after construction.
  connect(fMenu, &QMenu::aboutToShow, this, [this] {
    if (OnDropDown)
      OnDropDown();
  });
  connect(fMenu, &QMenu::aboutToHide, this, [this] {
    if (OnCloseUp)
      OnCloseUp();
  });
  RebuildDropDown();
}

const QList<TColor>& TQivColorEdit::StandardColors()
{
  // The byte order is blue, green, red: 0x0000FF is red and 0xFF0000 is blue. The list order is
  // the grid order, row by row.
  static const QList<TColor> sColors = {
      0x000000, 0x808080, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
      0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
  };
  return sColors;
}

void TQivColorEdit::SetSelectedColor(TColor pColor)
{
  // Choosing the current colour again does not call OnChange. Otherwise the new value is stored
  // first, so the callback already reads it.
  if (pColor == fSelectedColor)
    return;
  fSelectedColor = pColor;
  update();
  if (OnChange)
    OnChange();
}

void TQivColorEdit::SetShowCustomColor(bool pShow)
{
  if (pShow == fShowCustomColor)
    return;
  fShowCustomColor = pShow;
  RebuildDropDown();
}

void TQivColorEdit::RebuildDropDown()
{
  // The menu owns its actions, so clearing deletes them, and the former grid goes with its widget
  // action.
  fMenu->clear();
  auto* lGrid = new QWidget(fMenu);
  auto* lLayout = new QGridLayout(lGrid);
  lLayout->setSpacing(2);
  lLayout->setContentsMargins(4, 4, 4, 4);
  const QList<TColor>& lColors = StandardColors();
  for (int i = 0; i < lColors.size(); ++i) {
    const TColor lColor = lColors.at(i);
    auto* lCell = new QToolButton(lGrid);
    lCell->setAutoRaise(true);
    lCell->setFixedSize(cColorCellSize + 4, cColorCellSize + 4);
    QPixmap lSwatch(cColorCellSize, cColorCellSize);
    lSwatch.fill(ResolvedColor(lColor, palette()));
    lCell->setIcon(QIcon(lSwatch));
    lCell->setIconSize(lSwatch.size());
    const QColor lRgb = ResolvedColor(lColor, palette());
    lCell->setAccessibleName(lRgb.name(QColor::HexRgb));
    lCell->setToolTip(lRgb.name(QColor::HexRgb));
    // A button inside a widget action does not close the menu by itself, hence the hide. It comes
    // first, so OnCloseUp runs before OnChange.
    connect(lCell, &QToolButton::clicked, this, [this, lColor] {
      fMenu->hide();
      SetSelectedColor(lColor);
    });
    // Index 9 lands in row 1, column 1.
    lLayout->addWidget(lCell, i / cColorGridColumns, i % cColorGridColumns);
  }
  auto* lGridAction = new QWidgetAction(fMenu);
  // The action takes ownership of the grid, which ties the grid's life to the menu entry.
  lGridAction->setDefaultWidget(lGrid);
  fMenu->addAction(lGridAction);
  if (fShowCustomColor) {
    fMenu->addSeparator();
    fMenu->addAction(ResStr("More Colors..."), this, [this] { PickCustomColor(); });
  }
}

void TQivColorEdit::PickCustomColor()
{
  const QColor lColor = QColorDialog::getColor(ResolvedColor(fSelectedColor, palette()), this);
  // A cancelled dialog returns an invalid colour, and the selection stays as it was.
  if (lColor.isValid())
    SetSelectedColor(ColorEditTColorOf(lColor));
}

void TQivColorEdit::paintEvent(QPaintEvent* pEvent)
{
  (void)pEvent;
  QStylePainter lPainter(this);
  QStyleOptionToolButton lOption;
  initStyleOption(&lOption);
  // Text and icon are removed so that the style draws just the frame and arrow, leaving room for
  // the swatch.
  lOption.text.clear();
  lOption.icon = QIcon();
  lPainter.drawComplexControl(QStyle::CC_ToolButton, lOption);
  // The swatch inside the button's frame, left of the drop-down arrow.
  const QRect lArrow = style()->subControlRect(QStyle::CC_ToolButton, &lOption, QStyle::SC_ToolButtonMenu, this);
  QRect lSwatch = rect().adjusted(4, 4, -4, -4);
  // A style may give no separate arrow area, or one as wide as the button; then 10 more pixels are
  // kept free. At width 60 the swatch ends at 55 - 10 = 45; with an arrow starting at 44 it ends
  // at 42.
  if (lArrow.isValid() && lArrow.width() < width())
    lSwatch.setRight(lArrow.left() - 2);
  else
    lSwatch.setRight(lSwatch.right() - 10);
  // A disabled button hides the selected colour behind the plain button colour.
  const QColor lFill = isEnabled() ? ResolvedColor(fSelectedColor, palette()) : palette().color(QPalette::Button);
  lPainter.fillRect(lSwatch, lFill);
  lPainter.setPen(palette().color(isEnabled() ? QPalette::WindowText : QPalette::Mid));
  // drawRect with a one-pixel pen reaches one pixel further right and down than the rectangle, so
  // it is shrunk to keep the outline on the swatch.
  lPainter.drawRect(lSwatch.adjusted(0, 0, -1, -1));
}

void TQivColorEdit::changeEvent(QEvent* pEvent)
{
  QToolButton::changeEvent(pEvent);
  // The cell icons are pixmaps filled with already resolved colours and would otherwise keep the
  // old palette; the button's own swatch is resolved at each paint.
  if (pEvent->type() == QEvent::PaletteChange)
    RebuildDropDown();
}
