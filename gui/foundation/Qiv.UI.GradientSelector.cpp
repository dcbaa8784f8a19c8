/*
 * Lets the user pick two colours and shows the gradient between them. The control keeps no colour
 * of its own: the two edits hold them, and the getters read them there. A pick by the user arrives
 * through OnChange, a write by the program through the setters, and both end in
 * UpdateGradientPreview, which copies the colours into the panel. Sizes depend on the scale, so
 * LayoutGradientSelector runs at construction and again when the screen or the style changes.
 */
#include "gui/foundation/Qiv.UI.GradientSelector.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.ColorEdit.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.Panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// The system colour of window frames (the preview's frame).
constexpr TColor cGradientFrameColor = 0xFF000006;
// The width of each colour edit and the preview's top and bottom margin (unscaled pixels).
constexpr int cGradientEditWidth = 38;
constexpr int cGradientPreviewMargin = 4;
constexpr int cGradientSelectorHeight = 24;

} // namespace

// The parts are created from left to right, in the order the members are declared; Qt takes the
// order of creation as the initial Tab order.
TQivGradientSelector::TQivGradientSelector(QWidget* pParent)
    : QWidget(pParent)
    , fColorButton1(new TQivColorEdit(this))
    , fGradientPanel(new TQivPanel(this))
    , fColorButton2(new TQivColorEdit(this))
{
  setAccessibleName(ResStr("Gradient"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  lLayout->addWidget(fColorButton1);
  lLayout->addWidget(fGradientPanel, 1, Qt::AlignVCenter);
  lLayout->addWidget(fColorButton2);
  for (TQivColorEdit* lEdit : {fColorButton1, fColorButton2}) {
    lEdit->OnChange = [this] { UpdateGradientPreview(); };
    // Both edits share this one flag: it goes up when either drop-down opens and down when either
    // closes.
    lEdit->OnDropDown = [this] { fDropdownShowing = true; };
    lEdit->OnCloseUp = [this] { fDropdownShowing = false; };
  }
  const TColor lPanelColor = clBtnFace;
  fColorButton1->SetSelectedColor(lPanelColor);
  fColorButton2->SetSelectedColor(lPanelColor);
  LayoutGradientSelector();
  UpdateGradientPreview();
}

QSize TQivGradientSelector::sizeHint() const
{
  // At scale 1 this is 114 by 24: 38 pixels for each edit and 38 for the preview.
  return QSize(ScaleValue(this, 3 * cGradientEditWidth), ScaleValue(this, cGradientSelectorHeight));
}

void TQivGradientSelector::LayoutGradientSelector()
{
  fColorButton1->setObjectName(QStringLiteral("ColorButton1"));
  fColorButton1->setAccessibleName(ResStr("Start Color"));
  fColorButton1->setToolTip(ResStr("Start Color"));
  fColorButton1->SetShowCustomColor(true);
  fColorButton1->setFixedWidth(ScaleValue(this, cGradientEditWidth));
  fColorButton2->setObjectName(QStringLiteral("ColorButton2"));
  fColorButton2->setAccessibleName(ResStr("End Color"));
  fColorButton2->setToolTip(ResStr("End Color"));
  fColorButton2->SetShowCustomColor(true);
  fColorButton2->setFixedWidth(fColorButton1->width());
  fGradientPanel->setObjectName(QStringLiteral("GradientPanel"));
  fGradientPanel->setToolTip(ResStr("Gradient Preview"));
  fGradientPanel->setAccessibleName(ResStr("Gradient Preview"));
  fGradientPanel->SetDirection(gdHorizontal);
  fGradientPanel->SetGradientActive(true);
  const int lMargin = ScaleValue(this, cGradientPreviewMargin);
  // At scale 1 this is 24 - 2 * 4 = 16 pixels, at scale 1.5 it is 36 - 2 * 6 = 24; the lower bound
  // keeps the height positive.
  fGradientPanel->setFixedHeight(std::max(1, ScaleValue(this, cGradientSelectorHeight) - 2 * lMargin));
  setMinimumHeight(ScaleValue(this, cGradientSelectorHeight));
}

TColor TQivGradientSelector::Color1() const
{
  return fColorButton1->SelectedColor();
}

void TQivGradientSelector::SetColor1(TColor pColor)
{
  fColorButton1->SetSelectedColor(pColor);
  UpdateGradientPreview();
}

TColor TQivGradientSelector::Color2() const
{
  return fColorButton2->SelectedColor();
}

void TQivGradientSelector::SetColor2(TColor pColor)
{
  fColorButton2->SetSelectedColor(pColor);
  UpdateGradientPreview();
}

void TQivGradientSelector::UpdateGradientPreview()
{
  fGradientPanel->SetGradientColor1(Color1());
  fGradientPanel->SetGradientColor2(Color2());
  fGradientPanel->SetGradientColor3(clNone);
}

void TQivGradientSelector::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  if (pEvent->type() == QEvent::EnabledChange) {
    fGradientPanel->setVisible(isEnabled());
    // Qt does not re-enable a child that was disabled by its own setEnabled(false) when the parent
    // is enabled again, so both directions have to be passed on here.
    fColorButton1->setEnabled(isEnabled());
    fColorButton2->setEnabled(isEnabled());
  } else if (pEvent->type() == QEvent::ScreenChangeInternal || pEvent->type() == QEvent::StyleChange) {
    LayoutGradientSelector();
  }
}

void TQivGradientSelector::paintEvent(QPaintEvent* pEvent)
{
  QWidget::paintEvent(pEvent);
  QPainter lPainter(this);
  // The frame colour is a system index, looked up in the widget's palette at each paint, so there
  // is no stored colour to refresh after a palette change.
  lPainter.setPen(ResolvedColor(cGradientFrameColor, palette()));
  const int lLeft = fColorButton1->width() - 1;
  const int lRight = width() - fColorButton2->width();
  lPainter.drawRect(QRect(QPoint(lLeft, 0), QPoint(lRight, height() - 1)));
}
