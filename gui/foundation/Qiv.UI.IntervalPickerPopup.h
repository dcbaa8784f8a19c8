// The interval picker: a popup that chooses a time span (a predefined one such as today or
// last month, the last n days, weeks, months or years, or a range picked on two calendars
// with optional times), and the drop-down field that shows the chosen span as text with an
// optional check box in front. The value is always a TTimespan; relative spans are written
// into the calendars as they are on "today", which the owner may replace (tests fix it).
// Main thread.
#pragma once

#include "core/time/Qiv.DateUtils.Timespan.h"
#include "gui/foundation/Qiv.UI.Panel.Popup.h"

#include <QRadioButton>
#include <functional>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;
class QVBoxLayout;

// One choice of the interval picker.
class TIntervalRadioButton : public QRadioButton
{
  Q_OBJECT

public:
  TIntervalRadioButton(QWidget* pParent, TIntervalDefinition pDefinition);

  TIntervalDefinition IntervalDefinition() const { return fIntervalDefinition; }
  const TTimespan& Timespan() const { return fTimespan; }
  void SetTimespan(const TTimespan& pTimespan) { fTimespan = pTimespan; }
  // The description when one is set, else the caption.
  QString IntervalDescription() const;
  void SetIntervalDescription(const QString& pDescription) { fIntervalDescription = pDescription; }

private:
  TTimespan fTimespan;
  QString fIntervalDescription;
  TIntervalDefinition fIntervalDefinition;
};

class TQivIntervalPickerPopup : public QWidget
{
  Q_OBJECT

public:
  explicit TQivIntervalPickerPopup(QWidget* pParent = nullptr);

  // The day the relative spans are computed on; by default the current one.
  void SetToday(std::function<TDateTime()> pToday);
  TDateTime Today() const;

  TIntervalDefinitions PredefinedIntervals() const { return fPredefinedIntervals; }
  void SetPredefinedIntervals(TIntervalDefinitions pIntervals);
  // The span of the checked choice.
  TTimespan Timespan() const;
  void SetTimespan(const TTimespan& pTimespan);
  TDateTime MinDate() const { return fMinDate; }
  void SetMinDate(TDateTime pDate);
  TDateTime MaxDate() const { return fMaxDate; }
  void SetMaxDate(TDateTime pDate);
  QString NothingSelectedCaption() const { return fNothingSelectedCaption; }
  void SetNothingSelectedCaption(const QString& pCaption) { fNothingSelectedCaption = pCaption; }
  QString FullRangeDescription() const { return fFullRangeDescription; }
  void SetFullRangeDescription(const QString& pDescription) { fFullRangeDescription = pDescription; }
  bool ShowCheckboxes() const { return fShowCheckboxes; }
  void SetShowCheckboxes(bool pShow);
  bool ShowTimePickers() const;
  void SetShowTimePickers(bool pShow);
  bool ShowButtons() const { return fShowButtons; }
  void SetShowButtons(bool pShow);

  // The span in words for the field: the description of a relative choice, "No
  // restriction", or "Between ... and ...", "After ...", "Before ..." from the date texts.
  QString GetIntervalCaption(bool pUseCalendarValuesIfInvalid) const;
  // The choices, top to bottom.
  QList<TIntervalRadioButton*> Choices() const { return fChoices; }
  TIntervalRadioButton* CheckedChoice() const;
  // The bounds as the calendars, check boxes and time pickers hold them.
  TDateTime ReadStart() const;
  TDateTime ReadEnd() const;
  bool StartChecked() const;
  bool EndChecked() const;
  bool CalendarsVisible() const;
  bool SpanValid() const { return fSpanValid; }

  QLineEdit* LabelFrom() const { return fLabelFrom; }
  QLineEdit* LabelTo() const { return fLabelTo; }
  QSpinBox* SpinEditSince() const { return fSpinEditSince; }
  QComboBox* ComboboxSince() const { return fComboboxSince; }

Q_SIGNALS:
  void Changed();

protected:
  void showEvent(QShowEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  TIntervalRadioButton* AddChoice(TIntervalDefinition pDefinition);
  void AddTimeSinceRow();
  void PlaceChoice(TIntervalRadioButton* pButton);
  void ChoiceClicked(TIntervalRadioButton* pButton);
  void TimeSinceChanged();
  void SelectionChanged();
  void BoundCheckChanged();
  void WriteStart(TDateTime pValue);
  void WriteEnd(TDateTime pValue);
  void WriteBounds(const TTimespan& pSpan);
  void RewriteLabels();
  void LabelEdited(QLineEdit* pEdit);
  void ApplyChange();
  void UpdateCaptions();
  void Cancel();

  std::function<TDateTime()> fToday;
  QString fNothingSelectedCaption;
  TIntervalDefinitions fPredefinedIntervals;
  TIntervalRadioButton* fRadioButtonCustom = nullptr;
  TIntervalRadioButton* fRadioButtonCustomTimeSince = nullptr;
  QWidget* fTimeSinceRow = nullptr;
  QList<TIntervalRadioButton*> fChoices;
  QSpinBox* fSpinEditSince = nullptr;
  QComboBox* fComboboxSince = nullptr;
  TDateTime fMinDate = 0;
  TDateTime fMaxDate = MaxDateTime;
  QString fFullRangeDescription;
  TTimespan fInitialTimeSpan;
  bool fShowCheckboxes = true;
  bool fLabelsChanging = false;
  bool fShowButtons = false;
  bool fSpanValid = true;
  bool fUpdating = false;

  QLabel* fLabelIntervalStart;
  QLabel* fLabelIntervalEnd;
  QLineEdit* fLabelFrom;
  QLineEdit* fLabelTo;
  TQivRoundablePanel* fMainPanel;
  QWidget* fRadioButtonsPanel;
  QVBoxLayout* fRadioButtonsLayout;
  QWidget* fCalendarPanel;
  QCalendarWidget* fCalendarFrom;
  QCalendarWidget* fCalendarTo;
  QCheckBox* fCheckBoxFrom;
  QCheckBox* fCheckBoxTo;
  QTimeEdit* fDateTimePickerFrom;
  QTimeEdit* fDateTimePickerTo;
  QCheckBox* fTimeCheckFrom;
  QCheckBox* fTimeCheckTo;
  QWidget* fButtonPanel;
};

// The field of the interval picker: the chosen span as text, a check box in front (shown
// by default) that is checked while the span has a bound.
class TQivIntervalPickerPanel : public TQivPopupPanel<TQivIntervalPickerPopup>
{
  Q_OBJECT

public:
  explicit TQivIntervalPickerPanel(QWidget* pParent = nullptr);

  TTimespan Value() const { return Popup()->Timespan(); }
  TIntervalDefinitions PredefinedIntervals() const { return Popup()->PredefinedIntervals(); }
  void SetPredefinedIntervals(TIntervalDefinitions pIntervals) { Popup()->SetPredefinedIntervals(pIntervals); }
  bool ShowCheckbox() const;
  void SetShowCheckbox(bool pShow);
  bool Checked() const;
  void SetChecked(bool pChecked);
  QCheckBox* Checkbox() const { return fCheckbox; }
  void UpdateCaption();

Q_SIGNALS:
  void Changed();
  void CheckboxClicked();

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  void PopupChanged();
  void CheckboxToggled();

  QCheckBox* fCheckbox;
};
