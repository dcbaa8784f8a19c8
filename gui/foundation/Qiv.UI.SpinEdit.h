// The numeric inputs of the option pages, filters and input dialogs. TQivSpinEditEx is a
// number box whose limits apply only when they are not 0 and which may be tied to a check
// box: working in it checks the box, and an unchecked box greys it. TQivMeasureEdit shows a
// page measure in millimetres or inches by the user's locale and keeps it in tenths of a
// millimetre. TCustomInt64Edit pairs a number with a unit list to edit one 64-bit value;
// its kinds are the size edit (Qiv.UI.SizeValueEdit) and TDateValueEdit, a number of days.
// Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.h" // TPanelStyle

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <span>

class QComboBox;
class TQivComboBox;

class TQivSpinEditEx : public QDoubleSpinBox
{
  Q_OBJECT

public:
  explicit TQivSpinEditEx(QWidget* pParent = nullptr);

  // The limits the box applies; 0 means none. A value above the maximum becomes the maximum
  // (the caret then goes to the end of the text), one below the minimum the minimum.
  double Min() const { return fMin; }
  void SetMin(double pMin) { fMin = pMin; }
  double Max() const { return fMax; }
  void SetMax(double pMax) { fMax = pMax; }

  // The check box this edit works for (not owned); null for none.
  QAbstractButton* CheckBox() const { return fCheckBox; }
  void SetCheckBox(QAbstractButton* pCheckBox);
  // Checks or clears the check box, when there is one and it is enabled.
  void SetCheckboxChecked(bool pChecked);
  // Rounded: no frame of the style; the box paints a rounded field and is clipped to
  // rounded corners.
  TPanelStyle Style() const { return fStyle; }
  void SetStyle(TPanelStyle pStyle);

  // Puts the caret at the end of the text once the current event is done (after a value
  // was replaced by the maximum).
  void MoveCaretToEndLater();
  // The spin buttons and arrow keys: a step checks the check box.
  void stepBy(int pSteps) override;

Q_SIGNALS:
  // After every change of the value, once the limits are applied.
  void ValueChanged(double pValue);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  void OnValueChanged(double pValue);
  void UpdateCheckBoxLook();
  void UpdateRoundedRegion();

  double fMin = 0;
  double fMax = 0;
  QPointer<QAbstractButton> fCheckBox;
  TPanelStyle fStyle = TPanelStyle::Normal;
};

class TQivMeasureEdit : public TQivSpinEditEx
{
  Q_OBJECT

public:
  explicit TQivMeasureEdit(QWidget* pParent = nullptr);

  // The shown value in tenths of a millimetre: × 10 in a metric locale (millimetres), × 254
  // in any other (inches).
  double InternalValue() const;
  void SetInternalValue(double pValue);

private:
  double fTenthsPerUnit;
};

// A number on the left (FAspectRatio of the width) and a unit list filling the rest, Gap
// pixels apart, as high as the unit list. The value is the whole number times the unit's
// factor; a change in either part applies the limits (0: none) and emits Changed.
class TCustomInt64Edit : public QWidget
{
  Q_OBJECT

public:
  static constexpr int64_t cDefaultMax = 9223372036854775806; // one less than the largest

  int64_t Min() const { return fMinValue; }
  virtual void SetMin(int64_t pMin);
  int64_t Max() const { return fMaxValue; }
  // Also lists the units again: a unit is listed only when the maximum exceeds its factor.
  virtual void SetMax(int64_t pMax);

  // The rounded number times the selected unit's factor; 0 without a selected unit, the
  // largest 64-bit value when the product is larger.
  virtual int64_t Value() const;
  // Shows the value in the largest unit whose factor divides it (0 in the first unit).
  virtual void SetValue(int64_t pValue);
  double GetUnitFactor() const;
  // What the edit shows: the number, a blank and the unit ("2 KB").
  QString DisplayText() const;

  int Gap() const { return fGap; }
  void SetGap(int pGap);
  QAbstractButton* CheckBox() const;
  void SetCheckBox(QAbstractButton* pCheckBox);
  // Given to both parts; a rounded edit shows only its two rounded parts, the unit part
  // as a drop-down whose text is not typed.
  TPanelStyle Style() const { return fStyle; }
  void SetStyle(TPanelStyle pStyle);

  TQivSpinEditEx* NumberPart() const { return fSpinEdit; }
  QComboBox* UnitPart() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  void Changed();

protected:
  struct TUnit
  {
    const char* Caption; // a resource string
    int64_t Factor;
  };

  explicit TCustomInt64Edit(QWidget* pParent);

  virtual void FillUnits() = 0;
  // Lists the units of the table that the maximum allows, in table order; the value stays.
  void FillUnitsFrom(std::span<const TUnit> pUnits);
  virtual void UpdateLayout();
  virtual void DoChange();
  // The factor of a list index; 0 outside the list.
  int64_t FactorAt(int pIndex) const;

  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void OnPartChanged();
  // A rounded edit: the union of its parts' shapes, each at its place.
  void UpdateRoundedRegion();

  TQivSpinEditEx* fSpinEdit;
  TQivComboBox* fComboBox;
  int64_t fMinValue = 0;
  int64_t fMaxValue = cDefaultMax;
  float fAspectRatio = 0.4F;
  int fGap = 1;
  bool fInValueHandler = false;
  TPanelStyle fStyle = TPanelStyle::Normal;
};

// A number of days in days, weeks (7), months (30) or years (365).
class TDateValueEdit : public TCustomInt64Edit
{
  Q_OBJECT

public:
  explicit TDateValueEdit(QWidget* pParent = nullptr);
  // Selects a unit directly.
  void SetComboBoxItemIndex(int pIndex);

protected:
  void FillUnits() override;
};
