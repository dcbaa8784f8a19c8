/*
 * Number boxes that hold their own limits, and an edit that joins such a box with a unit list into
 * one 64-bit value. A change in either part runs through OnPartChanged, which applies the limits
 * and then reports once. fInValueHandler marks that code is changing the parts, so the signals
 * this causes are not handled again. Derived edits supply their units through FillUnits, which
 * passes a table to FillUnitsFrom.
 */
#include "gui/foundation/Qiv.UI.SpinEdit.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.SysUtils.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {

// The numbers a double holds exactly: the range the number boxes accept as typed.
constexpr double cExactDoubleRange = 9007199254740992.0; // 2^53

// With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int64_t RoundedNumberOf(double pValue)
{
  return int64_t(std::nearbyint(pValue)); // ties to even
}

} // namespace

TQivSpinEditEx::TQivSpinEditEx(QWidget* pParent)
    : QDoubleSpinBox(pParent)
{
  setDecimals(0);
  setRange(-cExactDoubleRange, cExactDoubleRange);
  setAlignment(Qt::AlignRight);
  setAccessibleName(ResStr("Number"));
  // Clicks into the text go to the inner line edit, not to the spin box, so the filter has to sit
  // there.
  lineEdit()->installEventFilter(this);
  connect(this, &QDoubleSpinBox::valueChanged, this, &TQivSpinEditEx::OnValueChanged);
  // What the user does in the box checks its check box; values set by code do not.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { SetCheckboxChecked(true); });
}

void TQivSpinEditEx::OnValueChanged(double pValue)
{
  // A limit of 0 means none. With a maximum of 100 and 250 entered, setValue calls this method
  // again with 100, which emits; the outer call returns without reporting 250.
  if (fMax != 0 && pValue > fMax) {
    setValue(fMax); // the nested change reports the maximum
    MoveCaretToEndLater();
    return;
  }
  if (fMin != 0 && pValue < fMin) {
    setValue(fMin);
    return;
  }
  Q_EMIT ValueChanged(pValue);
}

void TQivSpinEditEx::SetStyle(TPanelStyle pStyle)
{
  fStyle = pStyle;
  setFrame(pStyle == TPanelStyle::Normal);
  UpdateRoundedRegion();
  update();
}

void TQivSpinEditEx::UpdateRoundedRegion()
{
  if (fStyle == TPanelStyle::Rounded)
    TControlHelper::SetRoundedCorners(this, 4);
  else
    clearMask();
}

void TQivSpinEditEx::resizeEvent(QResizeEvent* pEvent)
{
  // The mask is cut for one size, so it has to be made anew after each resize.
  QDoubleSpinBox::resizeEvent(pEvent);
  UpdateRoundedRegion();
}

void TQivSpinEditEx::paintEvent(QPaintEvent* pEvent)
{
  QDoubleSpinBox::paintEvent(pEvent);
  if (fStyle != TPanelStyle::Rounded)
    return;
  // The field's own colour over the edge, in a rounded line: what is left is a rounded field.
  QPainter lPainter(this);
  lPainter.setRenderHint(QPainter::Antialiasing);
  const int lPen = ScaleValue(this, 3);
  lPainter.setPen(QPen(palette().color(QPalette::Base), lPen));
  lPainter.setBrush(Qt::NoBrush);
  const qreal lCorner = ScaleValue(this, 6) / 2.0;
  // Inset by half the pen, so the whole line stays inside: a pen of 3 moves the rectangle in by
  // 1.5.
  lPainter.drawRoundedRect(QRectF(rect()).adjusted(lPen / 2.0, lPen / 2.0, -lPen / 2.0, -lPen / 2.0), lCorner, lCorner);
}

void TQivSpinEditEx::MoveCaretToEndLater()
{
  ExecuteLater(this, [this] { lineEdit()->end(false); });
}

void TQivSpinEditEx::stepBy(int pSteps)
{
  // Arrow buttons, keys and the wheel change the value through here without a textEdited signal,
  // so the check box is set here too.
  QDoubleSpinBox::stepBy(pSteps);
  SetCheckboxChecked(true);
}

void TQivSpinEditEx::SetCheckBox(QAbstractButton* pCheckBox)
{
  // Without this the former check box would go on updating the look. Passing null detaches it and
  // brings back the normal colours.
  if (fCheckBox)
    disconnect(fCheckBox, nullptr, this, nullptr);
  fCheckBox = pCheckBox;
  if (pCheckBox)
    // The look follows the box once the current event is done, as an idle update would.
    connect(pCheckBox, &QAbstractButton::toggled, this,
            [this] { ExecuteLater(this, [this] { UpdateCheckBoxLook(); }); });
  UpdateCheckBoxLook();
}

void TQivSpinEditEx::SetCheckboxChecked(bool pChecked)
{
  // A disabled check box keeps its state, whatever the user does in the number box.
  if (fCheckBox && fCheckBox->isEnabled())
    fCheckBox->setChecked(pChecked);
}

void TQivSpinEditEx::UpdateCheckBoxLook()
{
  // Starts from the application's palette instead of the current one, so the grey of an unchecked
  // state does not remain after checking. The field looks disabled but can still be used, and
  // using it checks the box.
  QPalette lPalette = QApplication::palette(this);
  if (fCheckBox && !fCheckBox->isChecked()) {
    for (const QPalette::ColorGroup lGroup : {QPalette::Active, QPalette::Inactive}) {
      lPalette.setBrush(lGroup, QPalette::Text, lPalette.brush(QPalette::Disabled, QPalette::Text));
      lPalette.setBrush(lGroup, QPalette::Base, lPalette.brush(lGroup, QPalette::Button));
    }
  }
  setPalette(lPalette);
}

bool TQivSpinEditEx::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // The event is passed on, so the click still places the caret.
  if (pWatched == lineEdit() && pEvent->type() == QEvent::MouseButtonPress)
    SetCheckboxChecked(true);
  return QDoubleSpinBox::eventFilter(pWatched, pEvent);
}

// Shows millimetres or inches, while the internal value is in tenths of a millimetre: 10 to a
// millimetre, 254 to an inch. 8.50 in is 2159.
TQivMeasureEdit::TQivMeasureEdit(QWidget* pParent)
    : TQivSpinEditEx(pParent)
    , fTenthsPerUnit(TSystem::CurrentLocaleIsMetric() ? 10.0 : 254.0)
{
  setMinimum(0);
  const bool lMetric = TSystem::CurrentLocaleIsMetric();
  setDecimals(lMetric ? 0 : 2);
  setSingleStep(lMetric ? 1.0 : 0.01);
  setSuffix(lMetric ? ResStr(" mm") : ResStr(" in"));
}

double TQivMeasureEdit::InternalValue() const
{
  return value() * fTenthsPerUnit;
}

void TQivMeasureEdit::SetInternalValue(double pValue)
{
  // The box rounds to its decimals, so a value need not come back unchanged: in metric, 2159
  // becomes 215.9, is held as 216 mm and reads back as 2160.
  setValue(pValue / fTenthsPerUnit);
}

// Leaves the unit list empty: a virtual call from this constructor would not reach the derived
// FillUnits, so the derived constructors make it.
TCustomInt64Edit::TCustomInt64Edit(QWidget* pParent)
    : QWidget(pParent)
    , fSpinEdit(new TQivSpinEditEx(this))
    , fComboBox(new TQivComboBox(this))
{
  fSpinEdit->setMinimum(0);
  fComboBox->setEditable(false);
  fComboBox->setAccessibleName(ResStr("Unit"));
  fComboBox->installEventFilter(this);
  fSpinEdit->installEventFilter(this);
  setFocusProxy(fSpinEdit);
  QWidget::setTabOrder(fSpinEdit, fComboBox);
  connect(fSpinEdit, &TQivSpinEditEx::ValueChanged, this, &TCustomInt64Edit::OnPartChanged);
  connect(fComboBox, &QComboBox::currentIndexChanged, this, &TCustomInt64Edit::OnPartChanged);
}

void TCustomInt64Edit::OnPartChanged()
{
  if (fInValueHandler)
    return;
  // SetValue below changes both parts; the flag keeps their signals from starting this method
  // again.
  fInValueHandler = true;
  if (fMaxValue != 0 && Value() > fMaxValue) {
    SetValue(fMaxValue);
    fSpinEdit->MoveCaretToEndLater();
  }
  if (fMinValue != 0 && Value() < fMinValue)
    SetValue(fMinValue);
  // Cleared before the report, so a receiver of Changed that sets a value gets the full handling,
  // limits included.
  fInValueHandler = false;
  DoChange();
}

void TCustomInt64Edit::DoChange()
{
  Q_EMIT Changed();
}

void TCustomInt64Edit::SetMin(int64_t pMin)
{
  fMinValue = pMin;
  if (pMin != 0 && Value() < pMin)
    SetValue(pMin);
}

void TCustomInt64Edit::SetMax(int64_t pMax)
{
  fMaxValue = pMax;
  // The value is lowered first, then the units are rebuilt, because their choice depends on the
  // new maximum. In the date edit a maximum of 100 leaves days, weeks and months.
  if (pMax != 0 && Value() > pMax)
    SetValue(pMax);
  FillUnits();
}

int64_t TCustomInt64Edit::FactorAt(int pIndex) const
{
  // Covers index -1, the combo box without a selection. 0 tells the callers that there is no unit.
  if (pIndex < 0 || pIndex >= fComboBox->count())
    return 0;
  return fComboBox->itemData(pIndex).toLongLong();
}

double TCustomInt64Edit::GetUnitFactor() const
{
  return double(FactorAt(fComboBox->currentIndex()));
}

int64_t TCustomInt64Edit::Value() const
{
  const int64_t lFactor = FactorAt(fComboBox->currentIndex());
  if (lFactor == 0)
    return 0;
  const int64_t lNumber = RoundedNumberOf(fSpinEdit->value());
  // Compared by division, since the product itself could overflow. For TB the bound is 8388607, so
  // 8388608 TB, which would be 2^63, gives the largest int64 instead.
  if (lNumber > std::numeric_limits<int64_t>::max() / lFactor)
    return std::numeric_limits<int64_t>::max();
  if (lNumber < std::numeric_limits<int64_t>::min() / lFactor)
    return std::numeric_limits<int64_t>::min();
  return lNumber * lFactor;
}

void TCustomInt64Edit::SetValue(int64_t pValue)
{
  // Both parts change first; the value handler then sees the new value once.
  const bool lOuter = !fInValueHandler;
  fInValueHandler = true;
  if (fComboBox->count() == 0)
    fSpinEdit->setValue(double(pValue));
  else {
    // Searched from the largest unit down for one that divides the value evenly: 14 days become 2
    // weeks, 60 become 2 months, 10 stay days. Zero takes the first unit.
    int lUnit = 0;
    if (pValue != 0)
      for (int i = fComboBox->count() - 1; i >= 0; --i)
        if (const int64_t lFactor = FactorAt(i); lFactor != 0 && pValue % lFactor == 0) {
          lUnit = i;
          break;
        }
    // Divides by the factor, so the first unit must not have factor 0. FillUnitsFrom keeps a unit
    // of factor 1 under any maximum.
    fSpinEdit->setValue(double(pValue / FactorAt(lUnit)));
    fComboBox->setCurrentIndex(lUnit);
  }
  // A nested call leaves the flag and the report to its caller. An outer call applies the limits
  // and sends Changed even if the value is the same as before.
  if (lOuter) {
    fInValueHandler = false;
    OnPartChanged();
  }
}

void TCustomInt64Edit::FillUnitsFrom(std::span<const TUnit> pUnits)
{
  const bool lOuter = !fInValueHandler;
  fInValueHandler = true;
  // Read before clear, which takes away the factor the number is counted in.
  const int64_t lValue = Value();
  fComboBox->clear();
  for (const TUnit& lUnit : pUnits)
    if (lUnit.Factor == 1 || fMaxValue == 0 || fMaxValue > lUnit.Factor)
      fComboBox->addItem(ResStr(lUnit.Caption).trimmed(), QVariant::fromValue(qlonglong(lUnit.Factor)));
  // Runs with the flag set, so refilling the list keeps the value, perhaps in another unit, and
  // sends no Changed.
  SetValue(lValue);
  if (lOuter)
    fInValueHandler = false;
}

QString TCustomInt64Edit::DisplayText() const
{
  return fSpinEdit->cleanText() + u' ' + fComboBox->currentText();
}

void TCustomInt64Edit::SetGap(int pGap)
{
  if (pGap == fGap)
    return;
  fGap = pGap;
  UpdateLayout();
}

QAbstractButton* TCustomInt64Edit::CheckBox() const
{
  return fSpinEdit->CheckBox();
}

void TCustomInt64Edit::SetCheckBox(QAbstractButton* pCheckBox)
{
  fSpinEdit->SetCheckBox(pCheckBox);
}

void TCustomInt64Edit::UpdateLayout()
{
  const int lNumberWidth = int(std::nearbyint(double(width()) * double(fAspectRatio)));
  const int lHeight = height();
  fSpinEdit->setGeometry(0, 0, lNumberWidth, lHeight);
  // The gap is taken from the unit list: at width 200, ratio 0.5 and gap 4 the number gets 100,
  // and the list starts at 104 with 96.
  fComboBox->setGeometry(lNumberWidth + fGap, 0, width() - lNumberWidth - fGap, lHeight);
  UpdateRoundedRegion();
}

QSize TCustomInt64Edit::sizeHint() const
{
  // As high as the unit list (the binder's rule), wide enough for both parts.
  const QSize lUnit = fComboBox->sizeHint();
  // Solves the layout's split for the whole width, so the ratio must be below 1: a list of 80 at
  // ratio 0.5 needs 160 plus the gap.
  const int lWidth = int(std::ceil(double(lUnit.width()) / (1.0 - double(fAspectRatio)))) + fGap;
  return {lWidth, lUnit.height()};
}

QSize TCustomInt64Edit::minimumSizeHint() const
{
  return {fComboBox->minimumSizeHint().width() * 2, fComboBox->sizeHint().height()};
}

void TCustomInt64Edit::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  UpdateLayout();
}

QComboBox* TCustomInt64Edit::UnitPart() const
{
  return fComboBox;
}

void TCustomInt64Edit::SetStyle(TPanelStyle pStyle)
{
  fStyle = pStyle;
  fSpinEdit->SetStyle(pStyle);
  fComboBox->SetPanelStyle(pStyle);
  const bool lRounded = pStyle == TPanelStyle::Rounded;
  // An editable combo box has a line edit, a fixed one has none, so lineEdit may be used only
  // after this call. Read-only then keeps the user from typing a unit.
  fComboBox->setEditable(lRounded);
  if (lRounded)
    fComboBox->lineEdit()->setReadOnly(true);
  UpdateRoundedRegion();
}

void TCustomInt64Edit::UpdateRoundedRegion()
{
  if (fStyle != TPanelStyle::Rounded) {
    clearMask();
    return;
  }
  // Joins the shapes of both parts, moved to their places in this widget; a part without a mask
  // counts with its full rectangle. The gap between them is cut out.
  QRegion lShape;
  for (QWidget* lPart : std::initializer_list<QWidget*>{fSpinEdit, fComboBox})
    lShape += (lPart->mask().isEmpty() ? QRegion(lPart->rect()) : lPart->mask()).translated(lPart->pos());
  setMask(lShape);
}

bool TCustomInt64Edit::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Opening the unit list counts as using the edit, as a click into the number does.
  if (pWatched == fComboBox && pEvent->type() == QEvent::MouseButtonPress)
    fSpinEdit->SetCheckboxChecked(true);
  // A part's shape is set when it gets its size, which a hidden part gets only when shown.
  if ((pWatched == fComboBox || pWatched == fSpinEdit) && pEvent->type() == QEvent::Resize)
    ExecuteLater(this, [this] { UpdateRoundedRegion(); });
  return QWidget::eventFilter(pWatched, pEvent);
}

TDateValueEdit::TDateValueEdit(QWidget* pParent)
    : TCustomInt64Edit(pParent)
{
  setAccessibleName(ResStr("Age"));
  FillUnits();
}

void TDateValueEdit::FillUnits()
{
  // Months and years are fixed numbers of days, so 360 shows as 12 months and 365 as one year.
  static const TUnit cDateUnits[] = {{"days", 1}, {"weeks", 7}, {"months", 30}, {"years", 365}};
  FillUnitsFrom(cDateUnits);
}

void TDateValueEdit::SetComboBoxItemIndex(int pIndex)
{
  // Keeps the number and so changes the value: 3 days become 3 weeks, 21. The list's signal leads
  // to OnPartChanged, which applies the limits.
  UnitPart()->setCurrentIndex(pIndex);
}
